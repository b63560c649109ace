# Installation and packages. On Linux: bin/pdrchk.exe, the man page (compressed, also found as
# `man pdrchk.exe`) and share/doc/pdrchk/ with the README, the layout guide, the message table,
# the benchmark notes, the examples, the copyright and the changelog; `cpack` makes a .deb of it,
# adding lintian's overrides. In the Windows build: one folder with pdrchk.exe and the documents
# beside it as plain CR LF text files (the Markdown ones rendered by pandoc), the licence, the
# examples in examples/; `cpack` makes a .zip of it. Where pdrlint is built (it needs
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

# pdrchk_text(OUTPUT INPUT [CRLF] [NOTE TEXT] [LINKS FROM TO...] [NAMES FROM TO...]): writes
# INPUT to OUTPUT with each link target (FROM) replaced, so that the links of an installed
# document lead to the installed files, and each name of a file in the text (`FROM`, or a link's
# text [FROM]) as well; NOTE goes below the title line; CRLF gives it CR LF line ends. Rerun
# whenever INPUT changes.
function(pdrchk_text output input)
    cmake_parse_arguments(PARSE_ARGV 2 arg "CRLF" "NOTE" "LINKS;NAMES")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
    file(READ ${input} text)
    set(links ${arg_LINKS})
    while(links)
        list(POP_FRONT links from to)
        string(REPLACE "](${from})" "](${to})" text "${text}")
    endwhile()
    set(names ${arg_NAMES})
    while(names)
        list(POP_FRONT names from to)
        string(REPLACE "`${from}`" "`${to}`" text "${text}")
        string(REPLACE "[${from}](" "[${to}](" text "${text}")
    endwhile()
    # The marks of the parts for Unix and for Windows only (packaging/windows-text.lua), which
    # a reader of the Markdown text has no use for.
    set(kept "")
    while(TRUE)
        string(FIND "${text}" "<!--" open)
        if(open EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${text}" ${open} -1 comment)
        string(FIND "${comment}" "-->" close)
        math(EXPR close "${close} + 3")
        string(SUBSTRING "${comment}" ${close} -1 after)
        string(SUBSTRING "${comment}" 0 ${close} comment)
        string(SUBSTRING "${text}" 0 ${open} before)
        if(comment MATCHES "^<!--[ \n]*(/?unix|windows:)")
            string(APPEND kept "${before}")
        else()
            string(APPEND kept "${before}${comment}")
        endif()
        set(text "${after}")
    endwhile()
    set(text "${kept}${text}")
    string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
    if(arg_NOTE)
        string(FIND "${text}" "\n" title_end)
        math(EXPR title_end "${title_end} + 1")
        string(SUBSTRING "${text}" 0 ${title_end} title)
        string(SUBSTRING "${text}" ${title_end} -1 rest)
        set(text "${title}\n${arg_NOTE}\n${rest}")
    endif()
    if(arg_CRLF)
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE "\n" "\r\n" text "${text}")
    endif()
    file(WRITE ${output} "${text}")
endfunction()

# pdrchk_wrap(VARIABLE COLUMNS): breaks each line of the text in VARIABLE that is wider than
# COLUMNS at its last blank that fits, going on below with a deeper indent; for the lines of
# sample output in a rendered man page, which its renderer does not break.
function(pdrchk_wrap variable columns)
    set(text "${${variable}}")
    set(out "")
    while(NOT text STREQUAL "")
        string(FIND "${text}" "\n" end)
        if(end EQUAL -1)
            string(LENGTH "${text}" end)
        endif()
        string(SUBSTRING "${text}" 0 ${end} line)
        math(EXPR next "${end} + 1")
        string(SUBSTRING "${text}" ${next} -1 text)
        string(REGEX MATCH "^ +" indent "${line}")
        string(LENGTH "${indent}" indent_length)
        string(LENGTH "${line}" length)
        while(length GREATER columns)
            string(SUBSTRING "${line}" 0 ${columns} head)
            string(FIND "${head}" " " blank REVERSE)
            # A blank among the line's own leading blanks breaks nothing: the rest would come
            # back as wide, for ever.
            string(REGEX MATCH "^ +" lead "${line}")
            string(LENGTH "${lead}" lead_length)
            if(blank LESS_EQUAL indent_length OR blank LESS lead_length)
                break()  # one word wider than the page: left as it is
            endif()
            string(SUBSTRING "${line}" 0 ${blank} head)
            math(EXPR rest "${blank} + 1")
            string(SUBSTRING "${line}" ${rest} -1 line)
            string(APPEND out "${head}\n")
            set(line "${indent}    ${line}")
            string(LENGTH "${line}" length)
        endwhile()
        string(APPEND out "${line}\n")
    endwhile()
    set(${variable} "${out}" PARENT_SCOPE)
endfunction()

if(WIN32)
    # Unpacked, the folder holds what a Windows user opens with a plain editor: the Markdown
    # documents rendered by pandoc as plain ASCII text of 78 columns, with the Windows parts of
    # the README in place of its Unix set-up and the names of the files in the zip for paths of
    # the source tree (packaging/windows-text.lua), and the licence.
    find_program(PDRCHK_PANDOC pandoc)
    if(NOT PDRCHK_PANDOC)
        message(FATAL_ERROR "pandoc is needed to render README.TXT, MESSAGES.TXT and BENCH.TXT "
                            "for the Windows package (Debian's pandoc; scripts/install-deps all)")
    endif()
    set(pdrchk_plain_texts)
    foreach(pair IN ITEMS README.md:README.TXT docs/messages.md:MESSAGES.TXT
                          bench/README.md:BENCH.TXT)
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 source)
        list(GET pair 1 text_name)
        add_custom_command(OUTPUT ${pdrchk_docs}/${text_name}
            COMMAND ${CMAKE_COMMAND} -DPANDOC=${PDRCHK_PANDOC}
                    -DFILTER=${PROJECT_SOURCE_DIR}/packaging/windows-text.lua
                    -DINPUT=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${pdrchk_docs}/${text_name}
                    -DCOLUMNS=78 -P ${PROJECT_SOURCE_DIR}/cmake/plain_text.cmake
            DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/packaging/windows-text.lua
                    ${PROJECT_SOURCE_DIR}/cmake/plain_text.cmake
            COMMENT "Rendering ${source} as ${text_name}" VERBATIM)
        list(APPEND pdrchk_plain_texts ${pdrchk_docs}/${text_name})
    endforeach()
    add_custom_target(pdrchk_plain_texts ALL DEPENDS ${pdrchk_plain_texts})
    pdrchk_text(${pdrchk_docs}/LICENSE.TXT ${PROJECT_SOURCE_DIR}/packaging/copyright CRLF)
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
        pdrchk_wrap(page 78)
        string(REPLACE "\n" "\r\n" page "${page}")
        file(WRITE ${pdrchk_docs}/${text_name}.TXT "${page}")
        install(FILES ${pdrchk_docs}/${text_name}.TXT DESTINATION .)
    endforeach()

    install(TARGETS pdrchk RUNTIME DESTINATION .)
    if(TARGET pdrlint)
        install(TARGETS pdrlint RUNTIME DESTINATION .)
    endif()
    # The archive reader beside pdrlint.exe, where pdrlint looks first; static like it.
    if(TARGET pdrlint_reader)
        install(TARGETS pdrlint_reader RUNTIME DESTINATION .)
    endif()
    install(FILES ${pdrchk_plain_texts} ${pdrchk_docs}/LICENSE.TXT docs/READPDR.FMT
            DESTINATION .)
    install(FILES examples/README.PDR examples/TEMPLATE.PDR DESTINATION examples)
else()
    # The installed README's links lead to the installed documents; the example is installed
    # under a name the program does not read, so a run in the documentation folder cannot stamp
    # the packaged file.
    # The paths of the source tree that the README names otherwise are said to be that.
    string(JOIN " " pdrchk_installed_note
        "*Installed, this folder (`share/doc/pdrchk/` under the installation prefix,"
        "`/usr/share/doc/pdrchk/` from the .deb) holds this README, `READPDR.FMT`, `messages.md`,"
        "the web page `pdrchk-page.html` where it was built,"
        "`benchmarks.md`, `pdrlint-shards.slurm`, `copyright`, `changelog.gz` and `examples/`,"
        "where the example is"
        "`README.PDR.example`; the man pages are `man pdrchk.exe` and `man pdrlint`. The other"
        "paths below (`docs/`, `scripts/`, `build/`, `src/`, `tests/`, `web/`, `fuzz/`, `bench/`,"
        "`packaging/`, `cmake/`) are"
        "those of the source tree, in a clone of the repository.*\n")
    pdrchk_text(${pdrchk_docs}/README.md ${PROJECT_SOURCE_DIR}/README.md
        NOTE "${pdrchk_installed_note}"
        LINKS docs/READPDR.FMT READPDR.FMT docs/messages.md messages.md
              bench/README.md benchmarks.md
              examples/README.PDR examples/README.PDR.example
              examples/pdrlint-shards.slurm pdrlint-shards.slurm
        NAMES docs/READPDR.FMT READPDR.FMT docs/messages.md messages.md
              bench/README.md benchmarks.md examples/README.PDR examples/README.PDR.example
              examples/pdrlint-shards.slurm pdrlint-shards.slurm)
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
    # The Slurm array job of the README's recipe for shards (submitted, not run, so not
    # executable), beside the README: examples/ holds what the example's file list names.
    install(FILES examples/pdrlint-shards.slurm DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
    # They speak to lintian about the .deb only, so they go into the package and not into an
    # installation: cpack adds this folder to what it packages.
    set(pdrchk_package_only ${pdrchk_docs}/package-only)
    file(REMOVE_RECURSE ${pdrchk_package_only})
    file(WRITE ${pdrchk_package_only}/lintian/overrides/pdrchk "${overrides}")
    set(CPACK_INSTALLED_DIRECTORIES "${pdrchk_package_only};usr/${CMAKE_INSTALL_DATADIR}")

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
# The web page's single file (cmake/web_page.cmake), with the documentation: beside the
# texts in the zip, in the documentation folder of the .deb.
if(PDRCHK_WEB_PAGE AND WIN32)
    install(FILES ${PDRCHK_WEB_PAGE_FILE} DESTINATION . RENAME PDRCHK.HTM OPTIONAL)
elseif(PDRCHK_WEB_PAGE)
    # Optional for an installation of only some targets; the package tests require it.
    install(FILES ${PDRCHK_WEB_PAGE_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
    # Where the package-only folder above lands.
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
