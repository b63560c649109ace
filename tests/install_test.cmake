# Installs the build into a scratch prefix and runs the installed program on the installed
# example, as a user who installed the package would.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${SCRATCH}/prefix"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(installed bin/pdrchk.exe share/man/man1/pdrchk.1 share/doc/pdrchk/READPDR.FMT
                  share/doc/pdrchk/messages.md share/doc/pdrchk/README.md
                  share/doc/pdrchk/examples/README.PDR share/doc/pdrchk/examples/TEMPLATE.PDR)
    if(NOT EXISTS "${SCRATCH}/prefix/${installed}")
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
file(MAKE_DIRECTORY "${SCRATCH}/work")
file(COPY "${SCRATCH}/prefix/share/doc/pdrchk/examples/README.PDR" DESTINATION "${SCRATCH}/work")
execute_process(COMMAND "${SCRATCH}/prefix/bin/pdrchk.exe" WORKING_DIRECTORY "${SCRATCH}/work"
                OUTPUT_VARIABLE out RESULT_VARIABLE result)
string(FIND "${out}" "PDRCHK successfuly verified README.PDR" verified)
if(NOT result EQUAL 0 OR verified EQUAL -1)
    message(FATAL_ERROR "the installed program did not verify the example (${result}):\n${out}")
endif()
execute_process(COMMAND "${SCRATCH}/prefix/bin/pdrchk.exe" V WORKING_DIRECTORY "${SCRATCH}/work"
                OUTPUT_VARIABLE again)
string(FIND "${again}" "Verification ID is : " reverified)
if(reverified EQUAL -1)
    message(FATAL_ERROR "the installed program did not re-verify the example:\n${again}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
