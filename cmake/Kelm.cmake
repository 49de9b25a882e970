# kelm_library(<name> [DEPS libs...] [PRIVATE_DEPS libs...]): one shared library from every .cpp
# in the current folder. A library is exactly its folder, so the sources are globbed: a file
# added to the folder belongs to the library, and CONFIGURE_DEPENDS notices it at build time.
# Includes name their library folder ("core/SysUtils.h", "grid/DBGridEh.h"): the platform's
# libraries are found under platform/, the others under the source root. PRIVATE_DEPS stay
# out of the library's users: Qt is one, so nothing above the platform layer can include it.
function(kelm_library name)
  cmake_parse_arguments(K "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} SHARED ${srcs} ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_DEPS} PRIVATE ${K_PRIVATE_DEPS})
  kelm_check_layering(${name})
endfunction()

# kelm_check_layering(<target> [<include folder>]): the target's folder may include only its own
# headers and those of the libraries it links (directly, or through their public links); the
# build stops on any other include (cmake/CheckLayering.cmake), before the target compiles.
# Every include path is the source root, so without this check an include of a library above
# would compile. The include folder is the target's folder as includes name it ("core",
# "grid"); a target without sources of its own (generated headers) only declares it. The check
# is set up once every target exists, since a library may link one defined later (kelm_forms).
function(kelm_check_layering name)
  if(ARGC GREATER 1)
    set_target_properties(${name} PROPERTIES KELM_INCLUDE_FOLDER "${ARGV1}")
    return()
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^platform/" "" folder "${folder}")
  set_target_properties(${name} PROPERTIES KELM_INCLUDE_FOLDER "${folder}")
  # A deferred call reads its arguments when it runs: the values go in as text now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL kelm_add_layering_check
                 [[${name}]] [[${CMAKE_CURRENT_SOURCE_DIR}]] [[${CMAKE_CURRENT_BINARY_DIR}]])")
endfunction()

function(kelm_add_layering_check name source_dir binary_dir)
  get_target_property(folder ${name} KELM_INCLUDE_FOLDER)
  set(allowed ${folder})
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
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND pending ${next})
    endif()
  endwhile()
  file(GLOB files CONFIGURE_DEPENDS ${source_dir}/*.cpp ${source_dir}/*.h)
  set(stamp ${binary_dir}/${name}.layering)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} "-DALLOWED=${allowed}" "-DFILES=${files}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayering.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_layering DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layering)
endfunction()

# kelm_discover_cases(<program>): each GoogleTest case of the program becomes a CTest test of
# its own name, listed when CTest starts (so a case added needs no new configure). Cases run in
# groups of KELM_CASE_GROUP_SIZE per process (cmake/CaseGroupTests.cmake): starting a program
# costs more than most cases take. A group size of 1 runs every case in a process of its own.
set(KELM_CASE_GROUP_SIZE 24 CACHE STRING "Test cases run in one process")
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
     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \${CMAKE_CURRENT_LIST_FILE})
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==] -DPROGRAM=$<TARGET_FILE:${name}> -DRUNNER=${runner}
      -DRESULTS=${CMAKE_BINARY_DIR}/tests/case-results/${name} -DWORKING_DIR=${CMAKE_BINARY_DIR}/tests
      -DCTEST_FILE=${base}_tests.cmake -DGROUP_SIZE=${KELM_CASE_GROUP_SIZE}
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

# kelm_test(<name> [DEPS libs...] [GUI] [NO_UNITY]): one GoogleTest program from every .cpp in
# the folder, each test registered with CTest. NO_UNITY compiles each file alone (for folders
# whose files still share file-local names).
set(KELM_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled as one unit (1: each alone)")
function(kelm_test name)
  cmake_parse_arguments(K "GUI;NO_UNITY" "" "DEPS" ${ARGN})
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
  # The files of a test program share most of their headers, which take most of a file's
  # compile time: they compile KELM_TEST_UNITY_BATCH at a time as one unit, so the headers are
  # read once per batch. The files of a batch share one scope, so their file-local names
  # (helpers, fixtures in unnamed namespaces) must differ.
  if(KELM_TEST_UNITY_BATCH GREATER 1 AND NOT K_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KELM_TEST_UNITY_BATCH})
    # A fixture in an unnamed namespace is no fault in a file compiled with others.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  kelm_discover_cases(${name})
endfunction()
