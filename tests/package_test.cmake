cmake_minimum_required(VERSION 3.25)
# Makes the package and checks it as its users get it. The .deb: its control fields (version
# 1.0b as the program says 1.0B, a maintainer, an extended description, no dependencies for the
# static program), its files, and lintian without an error or a warning. The Windows .zip: one
# folder with pdrchk.exe and CR LF text documents at the top, the examples below, nothing else.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND cpack --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${out}")
endif()
if(WINDOWS)
    file(GLOB package "${SCRATCH}/*.zip")
else()
    file(GLOB package "${SCRATCH}/*.deb")
endif()
list(LENGTH package count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${SCRATCH}, found: ${package}")
endif()

if(WINDOWS)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${package}" OUTPUT_VARIABLE listing)
    string(REPLACE "\n" ";" listing "${listing}")
    list(FILTER listing EXCLUDE REGEX "(^|/)$")
    list(SORT listing)
    set(top pdrchk-1.0b-win64)
    set(wanted ${top}/BENCH.TXT ${top}/MESSAGES.TXT ${top}/PDRCHK.TXT ${top}/README.TXT
               ${top}/READPDR.FMT ${top}/examples/README.PDR ${top}/examples/TEMPLATE.PDR
               ${top}/pdrchk.exe)
    list(SORT wanted)
    if(NOT listing STREQUAL wanted)
        message(FATAL_ERROR "${package} holds\n  ${listing}\nnot\n  ${wanted}")
    endif()
    file(MAKE_DIRECTORY "${SCRATCH}/unpacked")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${package}"
                    WORKING_DIRECTORY "${SCRATCH}/unpacked")
    foreach(text BENCH.TXT MESSAGES.TXT PDRCHK.TXT README.TXT READPDR.FMT)
        # As hexadecimal byte pairs (a text read drops CR bytes): every 0a follows a 0d.
        file(READ "${SCRATCH}/unpacked/${top}/${text}" bytes HEX)
        string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
        string(REPLACE "0d 0a " "" bare "${bytes}")
        if(bare MATCHES "(^| )0a " OR bare STREQUAL bytes)
            message(FATAL_ERROR "${text} is not a text with CR LF line ends")
        endif()
    endforeach()
    file(READ "${SCRATCH}/unpacked/${top}/PDRCHK.TXT" page)
    string(ASCII 8 backspace)
    if(NOT page MATCHES "SYNOPSIS" OR page MATCHES "${backspace}")
        message(FATAL_ERROR "PDRCHK.TXT is not the man page as plain text:\n${page}")
    endif()
else()
    execute_process(COMMAND dpkg-deb --info "${package}" OUTPUT_VARIABLE info
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb cannot read ${package}")
    endif()
    foreach(field "Package: pdrchk" "Version: 1.0b" "Maintainer: [^<\n]+ <[^@>]+@[^>]+\\.[^>]+>"
                  "Section: utils" "Description: [^\n]+\n [^\n]+\n [^\n]+\n")
        if(NOT info MATCHES "\n ${field}")
            message(FATAL_ERROR "${package}: no field matching '${field}':\n${info}")
        endif()
    endforeach()
    if(STATIC AND info MATCHES "\n Depends:")
        message(FATAL_ERROR "the static pdrchk.exe needs no other package:\n${info}")
    endif()
    execute_process(COMMAND dpkg-deb --contents "${package}" OUTPUT_VARIABLE listing)
    foreach(file ./usr/bin/pdrchk.exe ./usr/share/man/man1/pdrchk.1.gz
                 "./usr/share/man/man1/pdrchk.exe.1.gz -> pdrchk.1.gz"
                 ./usr/share/doc/pdrchk/README.md ./usr/share/doc/pdrchk/READPDR.FMT
                 ./usr/share/doc/pdrchk/messages.md ./usr/share/doc/pdrchk/copyright
                 ./usr/share/doc/pdrchk/changelog.gz
                 ./usr/share/doc/pdrchk/examples/README.PDR.example
                 ./usr/share/lintian/overrides/pdrchk)
        string(FIND "${listing}" "${file}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${package} lacks ${file}:\n${listing}")
        endif()
    endforeach()
    if(NOT STATIC)
        # A sanitizer build links pdrchk.exe dynamically: not a package to ship, and the
        # override for the static link does not apply to it.
        message(STATUS "pdrchk.exe is not static here: lintian is run on the static builds")
    elseif(NOT LINTIAN)
        message(FATAL_ERROR "lintian is needed to check the package (scripts/install-deps all)")
    else()
        execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${package}"
                        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "lintian finds faults in ${package}:\n${out}")
        endif()
    endif()
endif()
file(REMOVE_RECURSE "${SCRATCH}")
