cmake_minimum_required(VERSION 3.25)
# The tests' names in a run's log name each case: a row of a table-driven test that GoogleTest
# cannot print shows as "GetParam() = 192-byte object <10-17 ...>", hundreds of characters of
# bytes in every line of the log. Each row type needs a PrintTo that gives its name.
execute_process(COMMAND "${CTEST}" -N WORKING_DIRECTORY "${BUILD_DIR}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest -N failed: ${result}")
endif()
string(REGEX MATCHALL "[^\n]*-byte object[^\n]*" unreadable "${listing}")
if(unreadable)
    list(GET unreadable 0 first)
    list(LENGTH unreadable count)
    message(FATAL_ERROR "${count} tests are named by the bytes of their row, such as:\n${first}")
endif()
