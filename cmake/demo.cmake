# Runs pdrchk.exe on a fresh copy of the example (so the example itself stays unstamped), shows
# the stamp it wrote, then runs it once more with the option V to re-verify that stamp.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${EXAMPLE}" DESTINATION "${SCRATCH}")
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
