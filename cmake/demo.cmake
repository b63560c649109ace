# Runs the programs on a fresh copy of the example (so the example itself stays unstamped), with
# the template beside it as the example's file list names it: pdrlint first, where it is built
# (PDRLINT), then pdrchk.exe, which stamps the copy; the stamp it wrote; pdrchk.exe V, which
# re-verifies it; and pdrlint once more, which finds the stamp verifying.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${EXAMPLE}" "${TEMPLATE}" DESTINATION "${SCRATCH}")

function(run_pdrlint heading)
    if(PDRLINT)
        message("--- pdrlint: ${heading}")
        execute_process(COMMAND "${PDRLINT}" WORKING_DIRECTORY "${SCRATCH}")
    endif()
endfunction()

run_pdrlint("every finding at once, and whether pdrchk.exe will stamp the file")
message("--- pdrchk.exe: checks README.PDR and stamps it")
execute_process(COMMAND "${PDRCHK}" WORKING_DIRECTORY "${SCRATCH}")

message("--- the last lines of ${SCRATCH}/README.PDR: the stamp")
file(READ "${SCRATCH}/README.PDR" text)
string(FIND "${text}" "     :PDR  Program  Description" at REVERSE)
string(SUBSTRING "${text}" ${at} -1 stamp)
string(REPLACE "\r\n" "\n" stamp "${stamp}")
message("${stamp}")

message("--- pdrchk.exe V: re-verifies the stamp and writes nothing")
execute_process(COMMAND "${PDRCHK}" V WORKING_DIRECTORY "${SCRATCH}")
run_pdrlint("the stamped file")
