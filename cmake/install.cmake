# Installation and packages. On Linux: bin/pdrchk.exe, the man page (compressed, also found as
# `man pdrchk.exe`) and share/doc/pdrchk/ with the README, the layout guide, the message table,
# the benchmark notes, the examples, the copyright and the changelog; `cpack` makes a .deb of it.
# In the Windows build: one folder with pdrchk.exe and the documents beside it as CR LF text
# files, the examples in examples/; `cpack` makes a .zip of it. Where pdrlint is built (it needs
# CLI11 and nlohmann-json), it goes beside pdrchk.exe with its own man page.
include(GNUInstallDirs)

if(TARGET pdrlint)
    set(pdrchk_pages pdrchk pdrlint)
else()
    set(pdrchk_pages pdrchk)
endif()

# The program calls itself 1.0B; the package says the same in a form that sorts correctly.
set(PDRCHK_PACKAGE_VERSION "${PROJECT_VERSION}b")
# The address is a placeholder until the project has a mailing list: set PDRCHK_MAINTAINER.
set(PDRCHK_MAINTAINER "PDRCHK developers <pdrchk-developers@example.org>"
    CACHE STRING "The package's maintainer, name and mail address")

set(pdrchk_docs ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pdrchk_docs})

# pdrchk_text(OUTPUT INPUT [CRLF] [LINKS FROM TO...]): writes INPUT to OUTPUT with each link
# target (FROM) replaced, so that the links of an installed document lead to the installed files;
# CRLF gives it CR LF line ends. Rerun whenever INPUT changes.
function(pdrchk_text output input)
    cmake_parse_arguments(PARSE_ARGV 2 arg "CRLF" "" "LINKS")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
    file(READ ${input} text)
    set(links ${arg_LINKS})
    while(links)
        list(POP_FRONT links from to)
        string(REPLACE "](${from})" "](${to})" text "${text}")
    endwhile()
    if(arg_CRLF)
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE "\n" "\r\n" text "${text}")
    endif()
    file(WRITE ${output} "${text}")
endfunction()

if(WIN32)
    # Unpacked, the folder holds what a Windows user opens with a plain editor.
    pdrchk_text(${pdrchk_docs}/README.TXT ${PROJECT_SOURCE_DIR}/README.md CRLF
        LINKS docs/READPDR.FMT READPDR.FMT docs/messages.md MESSAGES.TXT
              bench/README.md BENCH.TXT)
    pdrchk_text(${pdrchk_docs}/MESSAGES.TXT ${PROJECT_SOURCE_DIR}/docs/messages.md CRLF)
    pdrchk_text(${pdrchk_docs}/BENCH.TXT ${PROJECT_SOURCE_DIR}/bench/README.md CRLF)
    # The man pages as plain text (docs/pdrchk.1 as PDRCHK.TXT): rendered, without the
    # overstrikes of bold and underline.
    find_program(PDRCHK_MANDOC mandoc)
    find_program(PDRCHK_GROFF groff)
    string(ASCII 8 backspace)
    foreach(name IN LISTS pdrchk_pages)
        set(source ${PROJECT_SOURCE_DIR}/docs/${name}.1)
        string(TOUPPER ${name} text_name)
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     ${source})
        if(PDRCHK_MANDOC)
            execute_process(COMMAND ${PDRCHK_MANDOC} -T ascii ${source}
                            OUTPUT_VARIABLE page RESULT_VARIABLE result)
        elseif(PDRCHK_GROFF)
            execute_process(COMMAND ${PDRCHK_GROFF} -man -T ascii -P -c -P -b -P -u ${source}
                            OUTPUT_VARIABLE page RESULT_VARIABLE result)
        else()
            message(FATAL_ERROR
                    "mandoc or groff is needed to render the man page as ${text_name}.TXT")
        endif()
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "could not render docs/${name}.1: ${result}")
        endif()
        string(REGEX REPLACE ".${backspace}" "" page "${page}")
        string(REPLACE "\n" "\r\n" page "${page}")
        file(WRITE ${pdrchk_docs}/${text_name}.TXT "${page}")
        install(FILES ${pdrchk_docs}/${text_name}.TXT DESTINATION .)
    endforeach()

    install(TARGETS pdrchk RUNTIME DESTINATION .)
    if(TARGET pdrlint)
        install(TARGETS pdrlint RUNTIME DESTINATION .)
    endif()
    install(FILES ${pdrchk_docs}/README.TXT docs/READPDR.FMT ${pdrchk_docs}/MESSAGES.TXT
                  ${pdrchk_docs}/BENCH.TXT
            DESTINATION .)
    install(FILES examples/README.PDR examples/TEMPLATE.PDR DESTINATION examples)
else()
    # The installed README's links lead to the installed documents; the example is installed
    # under a name the program does not read, so a run in the documentation folder cannot stamp
    # the packaged file.
    pdrchk_text(${pdrchk_docs}/README.md ${PROJECT_SOURCE_DIR}/README.md
        LINKS docs/READPDR.FMT READPDR.FMT docs/messages.md messages.md
              bench/README.md benchmarks.md
              examples/README.PDR examples/README.PDR.example)
    install(TARGETS pdrchk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(TARGET pdrlint)
        install(TARGETS pdrlint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
    # pdrlint finds its archive reader in ../lib/pdrchk/ beside its own folder.
    if(TARGET pdrlint_reader)
        install(TARGETS pdrlint_reader RUNTIME DESTINATION lib/pdrchk)
    endif()
    install(FILES ${pdrchk_docs}/README.md docs/READPDR.FMT docs/messages.md
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES bench/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME benchmarks.md)
    install(FILES examples/README.PDR DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
            RENAME README.PDR.example)
    install(FILES examples/TEMPLATE.PDR DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # The overrides of pdrchk.exe, and those of pdrlint where it is built.
    file(READ ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides overrides)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
                 ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-pdrlint
                 ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-pdrlint-static)
    if(TARGET pdrlint)
        file(READ ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-pdrlint more)
        string(APPEND overrides "${more}")
        if(PDRLINT_STATIC)
            file(READ ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-pdrlint-static more)
            string(APPEND overrides "${more}")
        endif()
    endif()
    file(WRITE ${pdrchk_docs}/lintian-overrides "${overrides}")
    install(FILES ${pdrchk_docs}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pdrchk)

    # The man pages and the changelog compressed, as Debian keeps them (gzip -n: no name or time
    # inside, so the same sources give the same bytes). pdrchk.exe.1.gz links to the page, so
    # that `man pdrchk.exe` finds it as well as `man pdrchk`.
    find_program(PDRCHK_GZIP gzip REQUIRED)
    set(compressed packaging/changelog)
    set(pages)
    foreach(name IN LISTS pdrchk_pages)
        list(APPEND compressed docs/${name}.1)
        list(APPEND pages ${pdrchk_docs}/${name}.1.gz)
    endforeach()
    foreach(source IN LISTS compressed)
        get_filename_component(name ${source} NAME)
        add_custom_command(OUTPUT ${pdrchk_docs}/${name}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${name}
            COMMAND ${PDRCHK_GZIP} -9 -n -f ${name}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            WORKING_DIRECTORY ${pdrchk_docs} VERBATIM)
    endforeach()
    add_custom_target(pdrchk_compressed_docs ALL DEPENDS ${pages} ${pdrchk_docs}/changelog.gz)
    if(TARGET pdrlint)
        # The demo's build, which the README installs, builds this target: it must hold
        # everything that installing needs.
        add_dependencies(pdrchk_compressed_docs pdrlint)
    endif()
    file(CREATE_LINK pdrchk.1.gz ${pdrchk_docs}/pdrchk.exe.1.gz SYMBOLIC)
    install(FILES ${pages} ${pdrchk_docs}/pdrchk.exe.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${pdrchk_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# Packages: cpack in the build folder.
set(CPACK_PACKAGE_NAME pdrchk)
set(CPACK_PACKAGE_VENDOR "PDRCHK developers")
set(CPACK_PACKAGE_VERSION ${PDRCHK_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "${PDRCHK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checks, stamps and re-verifies README.PDR descriptions")
# The extended description, one line of the control file per line here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "pdrchk.exe checks a program description file, README.PDR, before a program"
    "is handed to distributors and disk vendors: at most 307 lines of at most 75"
    "characters, each indented by at least five spaces, and the 33 fields in"
    "their fixed order, each with the value its rule requires. A file that"
    "passes gets a three-line verification stamp, which the option V"
    "re-verifies without writing."
    "")
if(TARGET pdrlint)
    string(JOIN "\n" lint_paragraph
        "pdrlint reports every finding at once, as file:line:column: severity:"
        "message [code], in text, JSON or SARIF, with an explanation for each code,"
        "and makes the safe fixes (line ends, byte order mark, blanks, punctuation)."
        "Its verdict is that of pdrchk.exe."
        "")
    string(APPEND CPACK_PACKAGE_DESCRIPTION "\n${lint_paragraph}")
endif()
string(APPEND CPACK_PACKAGE_DESCRIPTION "\n"
    "The layout guide READPDR.FMT, the message table, a template and an example\n"
    "are in /usr/share/doc/pdrchk.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PDRCHK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# pdrchk.exe and pdrlint are linked statically and need no other package; the archive reader
# links the system's libarchive, libseccomp and the C++ runtime dynamically, so that the
# distribution's security updates reach it, and dpkg-shlibdeps names their packages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
if(TARGET pdrlint_reader OR (TARGET pdrlint AND NOT PDRLINT_STATIC))
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()
include(CPack)
