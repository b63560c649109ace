cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix, as a user who installed the package would have it:
# every file in its place, `man pdrchk.exe` finds the page, every relative link of the installed
# documents leads to an installed file, a run in the examples folder cannot stamp the packaged
# example, and the installed program passes and re-verifies a copy of it. Where pdrlint is built
# (PDRLINT), the same holds for it: installed with its page, it passes the copy, then finds the
# stamp verifying.
file(REMOVE_RECURSE "${SCRATCH}")
set(prefix "${SCRATCH}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(doc "${prefix}/share/doc/pdrchk")
foreach(installed bin/pdrchk.exe share/man/man1/pdrchk.1.gz share/man/man1/pdrchk.exe.1.gz
                  share/doc/pdrchk/README.md share/doc/pdrchk/READPDR.FMT
                  share/doc/pdrchk/messages.md share/doc/pdrchk/benchmarks.md
                  share/doc/pdrchk/copyright share/doc/pdrchk/changelog.gz
                  share/doc/pdrchk/examples/README.PDR.example
                  share/doc/pdrchk/examples/TEMPLATE.PDR)
    if(NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
foreach(installed bin/pdrlint share/man/man1/pdrlint.1.gz)
    if(PDRLINT AND NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "not installed: ${installed}")
    elseif(NOT PDRLINT AND EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "installed, though pdrlint is not built: ${installed}")
    endif()
endforeach()
# lintian's overrides speak about the .deb only: an installation into a prefix has none.
if(EXISTS "${prefix}/share/lintian")
    message(FATAL_ERROR "lintian overrides are installed outside the package: ${prefix}/share/lintian")
endif()
file(GLOB_RECURSE descriptions "${doc}/*README.PDR")
if(descriptions)
    message(FATAL_ERROR "a file the program would read and stamp is installed: ${descriptions}")
endif()

# man finds the page under the program's own name.
find_program(MAN man)
if(MAN)
    execute_process(COMMAND "${MAN}" -M "${prefix}/share/man" -w pdrchk.exe
                    OUTPUT_VARIABLE page RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT page MATCHES "pdrchk")
        message(FATAL_ERROR "man pdrchk.exe finds no page (${result}): ${error}")
    endif()
    if(PDRLINT)
        execute_process(COMMAND "${MAN}" -M "${prefix}/share/man" -w pdrlint
                        OUTPUT_VARIABLE page RESULT_VARIABLE result ERROR_VARIABLE error)
        if(NOT result EQUAL 0 OR NOT page MATCHES "pdrlint[.]1")
            message(FATAL_ERROR "man pdrlint finds no page (${result}): ${error}")
        endif()
    endif()
endif()

# Every relative link of the installed documents resolves.
foreach(document README.md messages.md benchmarks.md)
    file(READ "${doc}/${document}" text)
    # Markdown links, [text](target); the bracket goes first, since CMake lists treat brackets
    # as grouping.
    string(REPLACE "](" " LINK-TO:" text "${text}")
    string(REGEX MATCHALL "LINK-TO:[^)# ]*" links "${text}")
    foreach(link IN LISTS links)
        string(REPLACE "LINK-TO:" "" target "${link}")
        if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
            continue()
        endif()
        if(NOT EXISTS "${doc}/${target}")
            message(FATAL_ERROR "${document} links to ${target}, which is not installed")
        endif()
    endforeach()
endforeach()

# A path that the installed README names in code or as a link's text is either installed
# beside it or lies in a folder that its note says is of the source tree.
file(READ "${doc}/README.md" readme)
string(FIND "${readme}" "are\nthose of the source tree" note_at)
if(note_at EQUAL -1)
    string(FIND "${readme}" "those of the source tree" note_at)
endif()
if(note_at EQUAL -1)
    message(FATAL_ERROR "the installed README does not say which paths are of the source tree")
endif()
string(REPLACE "\n" " " flat "${readme}")
# A link's text begins like a code span here, since CMake lists treat brackets as grouping.
string(REPLACE "[" "`" flat "${flat}")
string(REPLACE "]" "`" flat "${flat}")
string(REGEX MATCHALL "`(\\./)?[a-z]+/[^`)( ]*" mentions "${flat}")
foreach(mention IN LISTS mentions)
    string(REGEX REPLACE "^`(\\./)?" "" path "${mention}")
    string(REGEX REPLACE "/.*" "" folder "${path}")
    if(EXISTS "${doc}/${folder}")
        if(NOT EXISTS "${doc}/${path}")
            message(FATAL_ERROR "the installed README names ${path}, which is not installed")
        endif()
    elseif(EXISTS "${prefix}/${folder}")
        # A place under the installation prefix (share/man/man1/).
        if(NOT EXISTS "${prefix}/${path}")
            message(FATAL_ERROR "the installed README names ${path}, which is not installed")
        endif()
    elseif(NOT flat MATCHES "source tree[^.]*`${folder}/`"
           AND NOT flat MATCHES "`${folder}/`[^.]*source tree")
        message(FATAL_ERROR "the installed README names ${path}, which is neither installed "
                            "nor said to be of the source tree")
    endif()
endforeach()

# A run in the examples folder finds nothing to check, so the packaged file stays as it is.
file(READ "${doc}/examples/README.PDR.example" packaged HEX)
execute_process(COMMAND "${prefix}/bin/pdrchk.exe" WORKING_DIRECTORY "${doc}/examples"
                OUTPUT_VARIABLE out)
file(READ "${doc}/examples/README.PDR.example" after HEX)
if(NOT out MATCHES "PDRCHK did NOT find the README.PDR file" OR NOT packaged STREQUAL after)
    message(FATAL_ERROR "a run in the examples folder read a description:\n${out}")
endif()

# The example's file list names what is installed beside it: pdrlint finds nothing to warn of.
if(PDRLINT)
    execute_process(COMMAND "${prefix}/bin/pdrlint" README.PDR.example
                    WORKING_DIRECTORY "${doc}/examples"
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT out STREQUAL "README.PDR.example: passes; pdrchk.exe will stamp it\n")
        message(FATAL_ERROR "pdrlint on the installed example (${result}):\n${out}")
    endif()
endif()

# The installed program passes a copy of the installed example, then re-verifies it.
file(MAKE_DIRECTORY "${SCRATCH}/work")
file(COPY_FILE "${doc}/examples/README.PDR.example" "${SCRATCH}/work/README.PDR")
if(PDRLINT)
    execute_process(COMMAND "${prefix}/bin/pdrlint" WORKING_DIRECTORY "${SCRATCH}/work"
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
    if(NOT result EQUAL 0
       OR NOT out MATCHES "\nREADME.PDR: passes[^\n]*; pdrchk.exe will stamp it\n$")
        message(FATAL_ERROR "the installed pdrlint fails the example (${result}):\n${out}")
    endif()
endif()
execute_process(COMMAND "${prefix}/bin/pdrchk.exe" WORKING_DIRECTORY "${SCRATCH}/work"
                OUTPUT_VARIABLE out RESULT_VARIABLE result)
string(FIND "${out}" "PDRCHK successfuly verified README.PDR" verified)
if(NOT result EQUAL 0 OR verified EQUAL -1)
    message(FATAL_ERROR "the installed program did not verify the example (${result}):\n${out}")
endif()
execute_process(COMMAND "${prefix}/bin/pdrchk.exe" V WORKING_DIRECTORY "${SCRATCH}/work"
                OUTPUT_VARIABLE again)
string(FIND "${again}" "Verification ID is : " reverified)
if(reverified EQUAL -1)
    message(FATAL_ERROR "the installed program did not re-verify the example:\n${again}")
endif()
if(PDRLINT)
    execute_process(COMMAND "${prefix}/bin/pdrlint" README.PDR WORKING_DIRECTORY "${SCRATCH}/work"
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
    if(NOT result EQUAL 0
       OR NOT out MATCHES "\nREADME.PDR: stamped, verification ID PDRV[0-9A-F]+ verifies")
        message(FATAL_ERROR "the installed pdrlint finds no verifying stamp (${result}):\n${out}")
    endif()
endif()
file(REMOVE_RECURSE "${SCRATCH}")
