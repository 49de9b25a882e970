# Where this file lies: the checks and the form generator's steps are found beside it.
set(KELM_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The files of a library or a test program share most of their headers, which take most of a
# file's compile time: they compile a batch at a time as one unit, so the headers are read
# once per batch. The files of a batch share one scope, so their file-local names (helpers,
# constants and types in unnamed namespaces, static functions) must differ. A batch of 1
# compiles each file alone. Each unit also makes and optimises its own copies of the templates
# and inline functions its files share: two units of the window library compiled as one took
# 40 processor-seconds where the two alone took 50, so the batches hold 16 files (8 before).
set(KELM_UNITY_BATCH 16 CACHE STRING "Library files compiled as one unit (1: each alone)")
# A test program's units are mostly its own unoptimised code around the same few templates and
# headers; each unit more costs their instances and the reading of the headers again: at 32 the
# test programs compile in 17.8 processor minutes where 8 a unit took 24.2 (precompiled headers
# where a program has three units or more).
set(KELM_TEST_UNITY_BATCH 32 CACHE STRING "Test files compiled as one unit (1: each alone)")
function(kelm_unity target batch)
  if(batch GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # A type in an unnamed namespace is no fault in a file compiled with others (GCC's warning).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# The libraries' own code is optimised by the build type (-O2 in Release) unless
# KELM_LIBRARY_OPTIMIZATION names another level, added after the build type's flags.
# tools/common.sh sets -O1 where CI=true: CI builds the libraries only to run the tests once,
# and two thirds of a library unit's compile time went to optimising its code. Measured without
# the compiler cache, -O1 took the libraries' compile from 25.8 to 18.3 processor-minutes, and
# the whole test run from 657 to 689 processor-seconds. A library whose behaviour depends on
# its optimisation says FULL_OPTIMIZATION in its kelm_library line and keeps the build type's.
set(KELM_LIBRARY_OPTIMIZATION "" CACHE STRING "Optimisation of the libraries' own code, after the build type's (empty: the build type's)")
function(kelm_library_optimization target)
  if(KELM_LIBRARY_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${KELM_LIBRARY_OPTIMIZATION})
  endif()
endfunction()

# kelm_library(<name> [DEPS libs...] [PRIVATE_DEPS libs...] [FORMS window classes...] [NO_UNITY]
# [FULL_OPTIMIZATION]):
# one shared library from every .cpp in the current folder. A library is exactly its folder, so the
# sources are globbed: a file added to the folder belongs to the library, and CONFIGURE_DEPENDS
# notices it at build time. Includes name their library folder ("core/SysUtils.h",
# "grid/DBGridEh.h"): the platform's libraries are found under platform/, the others under the
# source root. PRIVATE_DEPS stay out of the library's users: Qt is one, so nothing above the
# platform layer can include it. FORMS: the windows whose layouts the library holds (kelm_forms).
# The files compile KELM_UNITY_BATCH at a time (kelm_unity); NO_UNITY compiles each alone (for
# folders whose files still share file-local names). FULL_OPTIMIZATION keeps the build type's
# optimisation where KELM_LIBRARY_OPTIMIZATION lowers the others' (kelm_library_optimization).
#
# ORDER: a library kept in folders by concern lists them in the order they build on one
# another, lowest first; folders joined by "+" stand on one level and may use each other, those
# joined by "|" stand on one level apart, neither using the other. A folder's files may include
# its own headers and those of the folders below its level (and on it, when joined by "+");
# BRANCH <folder> <on> <under> adds a folder beside the order that stands on <on> (and what
# <on> may include) and that the folders from <under> up may include. The sources are the .cpp files of these folders. The
# layering check stops the build at an include against the order (kelm_folder_rules), and
# configuring stops at a folder of the library that holds sources and is in neither the order
# nor a branch, nor a library of its own (kelm_refuse_forgotten_folders).
# PRIVATE_OF: the folders of linked libraries whose private headers (...Impl.h, ..._p.h) the
# library may include, being built on their insides.
# HEADERS: the headers most of the library's files include, named as includes name them, which
# KELM_PCH precompiles once for the library instead of once per unit (kelm_test_headers); only
# headers every file of the library may include, so that the layering check's order holds.
function(kelm_library name)
  cmake_parse_arguments(K "NO_UNITY;FULL_OPTIMIZATION" "" "DEPS;PRIVATE_DEPS;SOURCES;FORMS;ORDER;BRANCH;PRIVATE_OF;HEADERS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(K_ORDER)
    kelm_library_folder(folder)
    kelm_folder_rules(rules subfolders "${folder}" "${K_ORDER}" "${K_BRANCH}")
    foreach(sub IN LISTS subfolders)
      # Folders are named as includes name them ("report/engine", "gui/metafile"): below the
      # library's own folder, wherever that lies (the platform's under platform/).
      string(REGEX REPLACE "^${folder}/" "" below "${sub}")
      file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${below}/*.cpp)
      list(APPEND srcs ${more})
    endforeach()
  endif()
  add_library(${name} SHARED ${srcs} ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
  if(K_FORMS)
    kelm_forms(${name} ${K_FORMS})
    list(APPEND K_DEPS ${name}_forms)
  endif()
  target_link_libraries(${name} PUBLIC ${K_DEPS} PRIVATE ${K_PRIVATE_DEPS})
  if(NOT K_NO_UNITY)
    kelm_unity(${name} ${KELM_UNITY_BATCH})
  endif()
  if(NOT K_FULL_OPTIMIZATION)
    kelm_library_optimization(${name})
  endif()
  if(K_ORDER)
    set_target_properties(${name} PROPERTIES KELM_FOLDER_RULES "${rules}" KELM_INCLUDE_SUBFOLDERS "${subfolders}")
  endif()
  if(K_PRIVATE_OF)
    set_target_properties(${name} PROPERTIES KELM_PRIVATE_OF "${K_PRIVATE_OF}")
  endif()
  if(KELM_PCH AND K_HEADERS)
    list(TRANSFORM K_HEADERS REPLACE "(.+)" "<\\1>")
    target_precompile_headers(${name} PRIVATE ${K_HEADERS})
  endif()
  kelm_check_layering(${name})
endfunction()

# kelm_folder_rules(<rules var> <folders var> <library folder> <order> <branch>): the folders of
# ORDER and BRANCH (kelm_library) as includes name them ("report/engine"), and one rule per
# folder, "<folder>=<folder>,<folder>,..." naming the folders its files may include.
function(kelm_folder_rules rules_var folders_var prefix order branch)
  set(folders "")
  set(below "")
  foreach(level IN LISTS order)
    string(REGEX REPLACE "[+|]" ";" members "${level}")
    set(under ${below})
    foreach(m IN LISTS members)
      list(APPEND below ${prefix}/${m})
      list(APPEND folders ${prefix}/${m})
    endforeach()
    foreach(m IN LISTS members)
      if(level MATCHES "\\|")
        set(may_${m} ${under} ${prefix}/${m})
      else()
        set(may_${m} ${below})
      endif()
    endforeach()
  endforeach()
  if(branch)
    list(GET branch 0 side)
    list(GET branch 1 on)
    list(GET branch 2 under)
    if(NOT DEFINED may_${on} OR NOT DEFINED may_${under})
      message(FATAL_ERROR "BRANCH ${side} ${on} ${under}: ${on} and ${under} must be folders of the ORDER")
    endif()
    set(may_${side} ${may_${on}} ${prefix}/${side})
    list(APPEND folders ${prefix}/${side})
    set(above FALSE)
    foreach(level IN LISTS order)
      string(REGEX REPLACE "[+|]" ";" members "${level}")
      if(under IN_LIST members)
        set(above TRUE)
      endif()
      if(above)
        foreach(m IN LISTS members)
          list(APPEND may_${m} ${prefix}/${side})
        endforeach()
      endif()
    endforeach()
  endif()
  set(rules "")
  foreach(f IN LISTS folders)
    string(REGEX REPLACE "^.*/" "" short "${f}")
    list(JOIN may_${short} "," allowed)
    list(APPEND rules "${f}=${allowed}")
  endforeach()
  set(${rules_var} "${rules}" PARENT_SCOPE)
  set(${folders_var} "${folders}" PARENT_SCOPE)
endfunction()

# kelm_forms(<library> <window classes...>): the component headers of the library's windows,
# generated from their layouts (resources/forms/<Class>.txt) by kelm-formgen (tools/) as
# "<library folder>/forms/<Class>.h" in an include folder of the library's own, which the
# target <library>_forms gives. A library sees the windows of the libraries it links and no
# others: the compiler finds no other window's header, and the layering check names an include
# of one. The generated headers are checked with the library's own files. Every layout belongs
# to exactly one library (kelm_check_forms).
function(kelm_forms library)
  kelm_library_folder(folder)
  set(out ${CMAKE_BINARY_DIR}/generated/${library})
  set(layouts "")
  set(headers "")
  # A layout's file is named after its window's class, in any letter case (TCALCULATOREH.txt).
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/forms/*.txt)
  foreach(form IN LISTS ARGN)
    set(found "")
    foreach(layout IN LISTS all)
      get_filename_component(base ${layout} NAME_WE)
      string(TOLOWER "${base}" base)
      string(TOLOWER "${form}" wanted)
      if(base STREQUAL wanted)
        set(found ${layout})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${library}: no layout resources/forms/${form}.txt for the window ${form}")
    endif()
    list(APPEND layouts ${found})
    list(APPEND headers ${out}/${folder}/forms/${form}.h)
  endforeach()
  kelm_component_headers(list components)
  add_custom_command(OUTPUT ${headers}
    COMMAND kelm-formgen --out ${out} --folder ${folder}/forms --headers ${list}
            --include-root ${CMAKE_SOURCE_DIR}/platform --include-root ${CMAKE_SOURCE_DIR} ${layouts}
    DEPENDS kelm-formgen ${layouts} ${components} ${list}
    COMMENT "Generating the component headers of the windows of ${library}"
    VERBATIM)
  add_custom_target(${library}_forms_gen DEPENDS ${headers})
  add_library(${library}_forms INTERFACE)
  target_include_directories(${library}_forms INTERFACE ${out})
  add_dependencies(${library}_forms ${library}_forms_gen)
  set_target_properties(${library}_forms PROPERTIES KELM_INCLUDE_FOLDER "${folder}/forms")
  set_target_properties(${library} PROPERTIES KELM_FORM_HEADERS "${headers}")
  set_property(GLOBAL APPEND PROPERTY KELM_FORM_LAYOUTS ${layouts})
endfunction()

# The headers that may declare a window's components (KELM_CLASS), and a file listing them one
# a line for kelm-formgen; found once. Private headers (*_p.h) declare nothing a window holds.
function(kelm_component_headers list_var headers_var)
  get_property(headers GLOBAL PROPERTY KELM_COMPONENT_HEADERS)
  set(list ${CMAKE_BINARY_DIR}/generated/component-headers.txt)
  if(NOT headers)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/grid/*.h ${CMAKE_SOURCE_DIR}/controls/*.h
         ${CMAKE_SOURCE_DIR}/editors/*.h ${CMAKE_SOURCE_DIR}/report/*.h ${CMAKE_SOURCE_DIR}/report_legacy/*.h)
    list(FILTER headers EXCLUDE REGEX "_p\\.h$")
    list(JOIN headers "\n" lines)
    file(CONFIGURE OUTPUT ${list} CONTENT "${lines}\n")
    set_property(GLOBAL PROPERTY KELM_COMPONENT_HEADERS "${headers}")
  endif()
  set(${list_var} ${list} PARENT_SCOPE)
  set(${headers_var} ${headers} PARENT_SCOPE)
endfunction()

# Every layout under resources/forms/ names a window of exactly one library; set up once every
# library exists.
function(kelm_check_forms)
  get_property(claimed GLOBAL PROPERTY KELM_FORM_LAYOUTS)
  file(GLOB layouts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/forms/*.txt)
  foreach(layout IN LISTS layouts)
    list(LENGTH claimed n)
    list(REMOVE_ITEM claimed ${layout})
    list(LENGTH claimed left)
    math(EXPR owners "${n} - ${left}")
    if(NOT owners EQUAL 1)
      message(FATAL_ERROR "${layout}: the windows of ${owners} libraries name it (FORMS of kelm_library); one must")
    endif()
  endforeach()
  if(claimed)
    message(FATAL_ERROR "No layout for the windows ${claimed}")
  endif()
endfunction()

# The current folder as includes name it: "grid", "core" (the platform's libraries without
# "platform/"), "report/designer".
function(kelm_library_folder var)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^platform/" "" folder "${folder}")
  set(${var} ${folder} PARENT_SCOPE)
endfunction()

# kelm_check_layering(<target> [FOLDER <include folder>] [FILES <files>...]): the target's files
# may include only their own library's headers and those of the libraries it links (directly,
# or through their public links); the build stops on any other include
# (cmake/CheckLayering.cmake), before the target compiles. Every include path is the source
# root, so without this check an include of a library above would compile.
#
# The files are every .cpp and .h in the target's folder and all folders below it, except a
# folder that is a library of its own (report/designer below report), and the target's
# generated window headers; FILES names them instead, where one folder holds several targets
# (tools/). The include folder is the target's folder as includes name it ("core", "grid");
# its subfolders are its own as well ("app/legacy"). A target without sources of its own
# (generated headers) only declares its FOLDER. The check is set up once every target exists,
# since a library may link one defined later.
function(kelm_check_layering name)
  cmake_parse_arguments(K "" "FOLDER" "FILES" ${ARGN})
  if(K_FOLDER)
    set_target_properties(${name} PROPERTIES KELM_INCLUDE_FOLDER "${K_FOLDER}")
    return()
  endif()
  kelm_library_folder(folder)
  set_target_properties(${name} PROPERTIES KELM_INCLUDE_FOLDER "${folder}")
  if(NOT K_FILES)
    set_property(GLOBAL APPEND PROPERTY KELM_LIBRARY_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  list(TRANSFORM K_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  # A deferred call reads its arguments when it runs: the values go in as text now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL kelm_add_layering_check
                 [[${name}]] [[${CMAKE_CURRENT_SOURCE_DIR}]] [[${CMAKE_CURRENT_BINARY_DIR}]] [[${K_FILES}]])")
endfunction()

# The .cpp and .h files of a library's folder and every folder below it that is no library of
# its own.
function(kelm_library_files var source_dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${source_dir}/*.cpp ${source_dir}/*.h)
  get_property(libraries GLOBAL PROPERTY KELM_LIBRARY_DIRS)
  set(others "")
  foreach(dir IN LISTS libraries)
    string(FIND "${dir}/" "${source_dir}/" at)
    if(at EQUAL 0 AND NOT dir STREQUAL source_dir)
      list(APPEND others "${dir}/")
    endif()
  endforeach()
  set(files "")
  foreach(file IN LISTS all)
    set(own TRUE)
    foreach(other IN LISTS others)
      string(FIND "${file}" "${other}" at)
      if(at EQUAL 0)
        set(own FALSE)
      endif()
    endforeach()
    if(own)
      list(APPEND files ${file})
    endif()
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# The source files some target of the project compiles, as full paths; gathered once, when
# every target exists.
function(kelm_compiled_sources var)
  get_property(known GLOBAL PROPERTY KELM_COMPILED_SOURCES SET)
  if(NOT known)
    set(all "")
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
      list(POP_FRONT dirs dir)
      get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
      list(APPEND dirs ${subdirs})
      get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        if(sources)
          list(TRANSFORM sources PREPEND ${dir}/ REGEX "^[^/]")
          list(APPEND all ${sources})
        endif()
      endforeach()
    endwhile()
    set_property(GLOBAL PROPERTY KELM_COMPILED_SOURCES "${all}")
  endif()
  get_property(all GLOBAL PROPERTY KELM_COMPILED_SOURCES)
  set(${var} "${all}" PARENT_SCOPE)
endfunction()

# A library builds only the files it names: a library kept in folders by concern those of the
# folders its ORDER and BRANCH name (not of folders nested in them), a flat library those of its
# own folder (and the subfolders it globs itself, as the program does legacy/). A folder
# forgotten so, that holds sources and is no library of its own, would be left out of the build,
# and its headers would stand outside the order. Configuring stops, naming every such folder:
# for a library kept in folders, any file in a folder that is not its own folder nor one of its
# order; for a flat library, a source file in a subfolder that no target compiles (a program
# of its own, gui/player/, compiles its folder's files).
function(kelm_refuse_forgotten_folders name folder files)
  get_target_property(ordered ${name} KELM_INCLUDE_SUBFOLDERS)
  kelm_compiled_sources(compiled)
  set(forgotten "")
  foreach(file IN LISTS files)
    get_filename_component(dir ${file} DIRECTORY)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "^platform/" "" dir "${dir}")
    if(dir STREQUAL folder OR dir IN_LIST forgotten)
      continue()
    endif()
    if(ordered)
      if(NOT dir IN_LIST ordered)
        list(APPEND forgotten ${dir})
      endif()
    elseif(file MATCHES "\\.cpp$" AND NOT file IN_LIST compiled)
      list(APPEND forgotten ${dir})
    endif()
  endforeach()
  if(forgotten)
    list(JOIN forgotten ", " named)
    if(ordered)
      message(FATAL_ERROR "${name}: ${named} holds sources but is in neither the ORDER nor a BRANCH of "
                          "the library, nor a library of its own: name it in the order, or make it a library")
    endif()
    message(FATAL_ERROR "${name}: ${named} holds sources the library does not compile, and is no library of "
                        "its own: compile them with the library, or make the folder a library")
  endif()
endfunction()

function(kelm_add_layering_check name source_dir binary_dir files)
  get_target_property(folder ${name} KELM_INCLUDE_FOLDER)
  if(NOT files)
    kelm_library_files(files ${source_dir})
    kelm_refuse_forgotten_folders(${name} "${folder}" "${files}")
  endif()
  set(allowed ${folder})
  # The library's own subfolders.
  foreach(file IN LISTS files)
    get_filename_component(dir ${file} DIRECTORY)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "^platform/" "" dir "${dir}")
    if(dir MATCHES "^${folder}/" AND NOT dir IN_LIST allowed)
      list(APPEND allowed ${dir})
    endif()
  endforeach()
  get_target_property(pending ${name} LINK_LIBRARIES)
  set(seen "")
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(libFolder ${lib} KELM_INCLUDE_FOLDER)
    if(libFolder)
      list(APPEND allowed ${libFolder})
    endif()
    get_target_property(libFolders ${lib} KELM_INCLUDE_SUBFOLDERS)
    if(libFolders)
      list(APPEND allowed ${libFolders})
    endif()
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND pending ${next})
    endif()
  endwhile()
  get_target_property(generated ${name} KELM_FORM_HEADERS)
  if(generated)
    list(APPEND files ${generated})
  endif()
  get_target_property(rules ${name} KELM_FOLDER_RULES)
  if(NOT rules)
    set(rules "")
  endif()
  get_target_property(privateOf ${name} KELM_PRIVATE_OF)
  if(NOT privateOf)
    set(privateOf "")
  endif()
  set(stamp ${binary_dir}/${name}.layering)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} "-DALLOWED=${allowed}" "-DFILES=${files}" -DSTAMP=${stamp}
            "-DRULES=${rules}" -DROOT=${CMAKE_SOURCE_DIR} "-DPRIVATE_OF=${privateOf}"
            -P ${KELM_CMAKE_DIR}/CheckLayering.cmake
    DEPENDS ${files} ${KELM_CMAKE_DIR}/CheckLayering.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_layering DEPENDS ${stamp})
  if(generated)
    add_dependencies(${name}_layering ${name}_forms_gen)
  endif()
  add_dependencies(${name} ${name}_layering)
endfunction()

# kelm_discover_cases(<program>): each GoogleTest case of the program becomes a CTest test of
# its own name, listed when CTest starts (so a case added needs no new configure). Cases run in
# groups of KELM_CASE_GROUP_SIZE per process (cmake/CaseGroupTests.cmake): starting a program
# costs more than most cases take. A group size of 1 runs every case in a process of its own.
# The slow cases (tests/case-costs.txt, their seconds) fill a group only as far as
# KELM_CASE_GROUP_SECONDS and make its cost, by which CTest starts the slowest groups first.
set(KELM_CASE_GROUP_SIZE 24 CACHE STRING "Test cases run in one process")
set(KELM_CASE_GROUP_SECONDS 20 CACHE STRING "Seconds of known slow cases run in one process (0: no limit)")
function(kelm_discover_cases name)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name}_cases)
  set(runner $<TARGET_FILE:kelm-case-runner>)
  add_dependencies(${name} kelm-case-runner)
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${base}_tests.cmake]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${runner}]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${CMAKE_SOURCE_DIR}/cmake/CaseGroupTests.cmake]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${CMAKE_SOURCE_DIR}/tests/case-costs.txt]==] OR
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \${CMAKE_CURRENT_LIST_FILE})
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==] -DPROGRAM=$<TARGET_FILE:${name}> -DRUNNER=${runner}
      -DRESULTS=${CMAKE_BINARY_DIR}/tests/case-results/${name} -DWORKING_DIR=${CMAKE_BINARY_DIR}/tests
      -DCTEST_FILE=${base}_tests.cmake -DGROUP_SIZE=${KELM_CASE_GROUP_SIZE}
      -DCOSTS=${CMAKE_SOURCE_DIR}/tests/case-costs.txt -DGROUP_COST=${KELM_CASE_GROUP_SECONDS}
      -DENVIRONMENT=QT_QPA_PLATFORM=offscreen
      -P [==[${CMAKE_SOURCE_DIR}/cmake/CaseGroupTests.cmake]==] RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
      message(FATAL_ERROR \"Listing the cases of ${name} failed\")
    endif()
  endif()
  include([==[${base}_tests.cmake]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# kelm_test(<name> [DEPS libs...] [GUI] [NO_UNITY] [HEADERS headers...]): one GoogleTest program
# from every .cpp in the folder, each test registered with CTest. NO_UNITY compiles each file
# alone (for folders whose files still share file-local names). HEADERS: the headers most of the
# program's files include (the tested library's, the test helpers that bring Qt's), named as
# includes name them, precompiled with the ones every test shares (kelm_test_headers).
function(kelm_test name)
  cmake_parse_arguments(K "GUI;NO_UNITY" "" "DEPS;HEADERS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()  # a library whose tests are not written yet
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(K_GUI)
    target_link_libraries(${name} PRIVATE ${K_DEPS} kelm_test_main_gui GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${K_DEPS} kelm_test_main GTest::gtest GTest::gmock)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(KELM_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/LeakSuppressions.cpp)
  endif()
  # The files of a test program share most of their headers: they compile
  # KELM_TEST_UNITY_BATCH at a time as one unit, so the headers are read once per batch. The
  # files of a batch share one scope, so their file-local names must differ.
  if(NOT K_NO_UNITY)
    kelm_unity(${name} ${KELM_TEST_UNITY_BATCH})
  endif()
  kelm_test_headers(${name} "${K_GUI}" "${srcs}" "${K_HEADERS}")
  kelm_discover_cases(${name})
endfunction()

# The test code compiles unoptimised, so reading the headers most test files share (GoogleTest,
# the standard library's common parts, the platform's core, its window headers for programs of
# windows, the tested library's own and the test helpers': kelm_test's HEADERS) was a third of a
# test unit's time.
# With KELM_PCH they are precompiled once per test program (tests/common/TestHeaders.h,
# TestHeadersGui.h, then HEADERS). A program of fewer than three units would spend more making
# the precompiled header than it saves. Builds through a compiler cache
# leave it off (tools/common.sh turns it on where CI=true): a precompiled header holds its
# build's paths, so the test units of one checkout would no longer hit the cache of another.
option(KELM_PCH "Precompile the headers most test files share" OFF)
function(kelm_test_headers name gui srcs headers)
  list(LENGTH srcs files)
  math(EXPR units "(${files} + ${KELM_TEST_UNITY_BATCH} - 1) / ${KELM_TEST_UNITY_BATCH}")
  if(NOT KELM_PCH OR units LESS 3)
    return()
  endif()
  if(gui)
    set(list ${CMAKE_SOURCE_DIR}/tests/common/TestHeadersGui.h)
  else()
    set(list ${CMAKE_SOURCE_DIR}/tests/common/TestHeaders.h)
  endif()
  foreach(header IN LISTS headers)
    list(APPEND list "<${header}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${list})
endfunction()
