# Run as a script (cmake -DLIBRARY=... -DALLOWED=... -DFILES=... -DSTAMP=... -P CheckLayering.cmake):
# fails when one of FILES includes a header of a folder that is not in ALLOWED, the library's
# own folder and those of the libraries it links. So a library including one above it (the
# grid including the program, the data layer including the GUI) stops the build with the file
# and line, and the layering is kept by the build rather than by review.
#
# An include names its library folder ("core/SysUtils.h", "report/designer/base/frxDesgn.h"); an
# include without a folder is a header beside the file. Angle-bracket includes are outside
# libraries (the standard library, SQLite) and are not looked at: Qt is kept out of the upper
# libraries by their link lines. A header named ...Impl.h or ..._p.h holds a class's private
# state and may be included only from its own folder, the first of ALLOWED, and from libraries
# in folders below it (script/host below script).
#
# A library kept in folders by concern (kelm_library's ORDER) passes RULES, one
# "<folder>=<folder>,<folder>,..." a folder, and ROOT, the folder includes are named from: a
# file of one of those folders may include, of the library's own folders, only those its rule
# names (the engine may include the model, the model not the engine), and a private header only
# of its own folder. A file of the library outside them (in its own folder, the ground they
# stand on: the GUI layer under its metafile player) may include none of their headers. PRIVATE_OF names the folders of other libraries whose private headers the
# library may include (printing, built on the GUI layer's Qt side).
cmake_minimum_required(VERSION 3.25)
set(failures "")
set(ruled "")
foreach(rule IN LISTS RULES)
  string(REGEX REPLACE "=.*$" "" ruledFolder "${rule}")
  string(REGEX REPLACE "^[^=]*=" "" may "${rule}")
  string(REPLACE "," ";" may "${may}")
  list(APPEND ruled ${ruledFolder})
  set("may_${ruledFolder}" ${may})
endforeach()
foreach(file IN LISTS FILES)
  if(file STREQUAL "")
    continue()
  endif()
  # The folder of a file of a ruled folder, as includes name it; "" for any other. A file of
  # the library's own folder (the ground its ruled folders stand on) is "ground".
  set(mine "")
  set(ground FALSE)
  if(ruled)
    get_filename_component(dir "${file}" DIRECTORY)
    file(RELATIVE_PATH dir "${ROOT}" "${dir}")
    string(REGEX REPLACE "^platform/" "" dir "${dir}")
    foreach(candidate IN LISTS ruled)
      if(dir STREQUAL candidate OR dir MATCHES "^${candidate}/")
        set(mine ${candidate})
      endif()
    endforeach()
    list(GET ALLOWED 0 libraryFolder)
    if(dir STREQUAL libraryFolder)
      set(ground TRUE)
    endif()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    string(FIND "${header}" "/" slash REVERSE)
    if(slash LESS 0)
      continue()
    endif()
    string(SUBSTRING "${header}" 0 ${slash} folder)
    # A class's private state ("grid/DBGridEhImpl.h") is for its own library's files: another
    # library including it would rebuild with every change to that state and reach past the
    # class's interface.
    list(GET ALLOWED 0 own)
    if(mine)
      set(own ${mine})
    endif()
    # A library in a folder below another's (script/host below script) is built on its insides.
    string(FIND "${own}/" "${folder}/" within)
    if(header MATCHES "(Impl|_p)\\.h$" AND NOT within EQUAL 0 AND NOT folder IN_LIST PRIVATE_OF)
      file(STRINGS "${file}" all)
      list(FIND all "${line}" index)
      math(EXPR number "${index} + 1")
      list(APPEND failures "${file}:${number}: includes \"${header}\", private to ${folder}")
    elseif(mine AND folder IN_LIST ruled AND NOT folder IN_LIST "may_${mine}")
      file(STRINGS "${file}" all)
      list(FIND all "${line}" index)
      math(EXPR number "${index} + 1")
      list(APPEND failures "${file}:${number}: includes \"${header}\", of ${folder}, which ${mine} may not use")
    elseif(ground AND folder IN_LIST ruled)
      file(STRINGS "${file}" all)
      list(FIND all "${line}" index)
      math(EXPR number "${index} + 1")
      list(APPEND failures "${file}:${number}: includes \"${header}\", of ${folder}, which stands on the rest of ${own}")
    elseif(NOT folder IN_LIST ALLOWED)
      file(STRINGS "${file}" all)  # read whole only to name the line
      list(FIND all "${line}" index)
      math(EXPR number "${index} + 1")
      list(APPEND failures "${file}:${number}: includes \"${header}\", of a library ${LIBRARY} does not link")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN ALLOWED ", " allowed)
  list(JOIN failures "\n" text)
  message(NOTICE "${text}")  # one line each, unwrapped, for editors to jump to
  if(mine OR ruled)
    set(order "")
    foreach(rule IN LISTS RULES)
      string(APPEND order "\n  ${rule}")
    endforeach()
    message(NOTICE "The order of ${LIBRARY}'s folders (each may include those named):${order}")
  endif()
  message(FATAL_ERROR "${LIBRARY} may include only: ${allowed}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
