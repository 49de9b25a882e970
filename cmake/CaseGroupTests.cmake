# Run by CTest before it runs a test program's cases (see kelm_discover_cases in Kelm.cmake):
# lists the program's cases and writes CTEST_FILE, one CTest test per case, named as GoogleTest's
# own discovery names it (Suite.Case, parameterised cases with their pretty parameter). Cases
# go in groups of GROUP_SIZE in the program's order: the group's first case (its leader) runs
# them all in one process through RUNNER, and the others depend on it and answer with the
# verdict it kept for them (tests/common/CaseGroupRunner.cpp).
#
# A case of known cost (COSTS: a file of "<seconds> <Suite.Case>" lines) fills its group as far as
# GROUP_COST seconds, so the slow cases of a program spread over groups that run side by side,
# and a group's leader carries its group's seconds as its COST: CTest starts the costliest
# groups first, where the run would otherwise end waiting on a slow group started last. Other
# cases count nothing.
#
# Inputs: PROGRAM, RUNNER, RESULTS (a folder for the kept verdicts), WORKING_DIR, CTEST_FILE,
# GROUP_SIZE, ENVIRONMENT (the cases' environment); COSTS and GROUP_COST, optional.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${PROGRAM} failed (${result}):\n${output}\n${errors}")
endif()

# A bracket long enough to quote any name of the output.
set(eq "=")
while(output MATCHES "\\]${eq}\\]")
  string(APPEND eq "=")
endwhile()
set(open "[${eq}[")
set(close "]${eq}]")

# Lines one by one; brackets and semicolons would split or end CMake's list items.
string(REPLACE "[" "<osb>" output "${output}")
string(REPLACE "]" "<csb>" output "${output}")
string(REPLACE ";" "<sc>" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

set(raw_names "")     # as gtest filters them
set(ctest_names "")   # as CTest shows them
set(disabled "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    # A suite: "Suite." or "Prefix/Suite/0.  # TypeParam = int".
    string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
    if(line MATCHES "#")
      string(REGEX REPLACE "/.*" "" pretty_suite "${line}")
      string(REGEX REPLACE ".*/[0-9]+[ .#]+TypeParam = (.*)" "\\1" type_parameter "${line}")
      set(type_suffix "<${type_parameter}>")
    else()
      set(pretty_suite "${suite}")
      set(type_suffix "")
    endif()
    string(REGEX REPLACE "^DISABLED_" "" pretty_suite "${pretty_suite}")
  else()
    string(STRIP "${line}" test)
    if(test MATCHES "#")
      string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty_test "${test}")
    else()
      string(REGEX REPLACE " +#.*" "" pretty_test "${test}")
    endif()
    string(REGEX REPLACE "^DISABLED_" "" pretty_test "${pretty_test}")
    string(REGEX REPLACE " +#.*" "" test "${test}")
    list(APPEND raw_names "${suite}.${test}")
    list(APPEND ctest_names "${pretty_suite}.${pretty_test}${type_suffix}")
    if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      list(APPEND disabled "${suite}.${test}")
    endif()
  endif()
endforeach()

function(unescape var text)
  string(REPLACE "<osb>" "[" text "${text}")
  string(REPLACE "<csb>" "]" text "${text}")
  string(REPLACE "<sc>" ";" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(props " ENVIRONMENT ${open}${ENVIRONMENT}${close}")

# The known costs, by the case's name as gtest filters it.
if(COSTS AND EXISTS "${COSTS}")
  file(STRINGS "${COSTS}" cost_lines REGEX "^[0-9]")
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([0-9.]+)[ \t]+([^ \t#]+)")
      set("cost_of_${CMAKE_MATCH_2}" ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()
if(NOT GROUP_COST)
  set(GROUP_COST 0)
endif()
# The seconds of a case, 0 where not known; whole seconds, as CMake's arithmetic takes them.
function(case_cost var raw)
  set(c 0)
  if(DEFINED "cost_of_${raw}")
    string(REGEX REPLACE "\\..*" "" c "${cost_of_${raw}}")
  endif()
  set(${var} ${c} PARENT_SCOPE)
endfunction()

set(script "")
list(LENGTH raw_names count)
set(i 0)
while(i LESS count)
  # The next group: up to GROUP_SIZE cases and GROUP_COST seconds of known cost, a disabled
  # case standing alone.
  set(members "")
  set(group_cost 0)
  set(j ${i})
  while(j LESS count)
    list(GET raw_names ${j} raw)
    if(raw IN_LIST disabled)
      if(j EQUAL i)
        set(members "${raw}")
        math(EXPR j "${j} + 1")
      endif()
      break()
    endif()
    unescape(plain "${raw}")
    case_cost(c "${plain}")
    math(EXPR with "${group_cost} + ${c}")
    if(GROUP_COST GREATER 0 AND NOT j EQUAL i AND with GREATER GROUP_COST)
      break()
    endif()
    set(group_cost ${with})
    list(APPEND members "${raw}")
    math(EXPR j "${j} + 1")
    list(LENGTH members n)
    if(n GREATER_EQUAL GROUP_SIZE)
      break()
    endif()
  endwhile()

  set(k ${i})
  set(leader "")
  while(k LESS j)
    list(GET raw_names ${k} escaped)
    list(GET ctest_names ${k} name)
    unescape(raw "${escaped}")
    unescape(name "${name}")
    set(args "${open}${raw}${close}")
    if(k EQUAL i)
      # The leader names its group after itself.
      foreach(m IN LISTS members)
        if(NOT m STREQUAL escaped)
          unescape(m "${m}")
          string(APPEND args " ${open}${m}${close}")
        endif()
      endforeach()
    endif()
    string(APPEND script "add_test(${open}${name}${close} ${open}${RUNNER}${close} ${open}${RESULTS}${close} "
                         "${open}${PROGRAM}${close} ${args})\n")
    string(APPEND script "set_tests_properties(${open}${name}${close} PROPERTIES WORKING_DIRECTORY ${open}${WORKING_DIR}${close} "
                         "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]${props}")
    if(k EQUAL i)
      set(leader "${name}")
      if(group_cost GREATER 0)
        string(APPEND script " COST ${group_cost}")
      endif()
    else()
      string(APPEND script " DEPENDS ${open}${leader}${close}")
    endif()
    if(escaped IN_LIST disabled)
      string(APPEND script " DISABLED TRUE")
    endif()
    string(APPEND script ")\n")
    math(EXPR k "${k} + 1")
  endwhile()
  set(i ${j})
endwhile()

file(WRITE "${CTEST_FILE}" "${script}")
