# Runs pdrchk.exe on a fresh copy of the example (so the example itself stays unstamped), then
# once more with the option V to re-verify the stamp it wrote.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${EXAMPLE}" DESTINATION "${SCRATCH}")
message("--- pdrchk.exe (checks README.PDR and stamps it)")
execute_process(COMMAND "${PDRCHK}" WORKING_DIRECTORY "${SCRATCH}")
message("--- pdrchk.exe V (re-verifies the stamp, writes nothing)")
execute_process(COMMAND "${PDRCHK}" V WORKING_DIRECTORY "${SCRATCH}")
message("--- the stamped file: ${SCRATCH}/README.PDR")
