cmake_minimum_required(VERSION 3.25)
# Renders a Markdown document as plain text for the Windows package: pandoc with the package's
# filter (packaging/windows-text.lua: the Windows parts in place of the Unix ones, the names of
# the files in the zip, tables in columns), wrapped at COLUMNS, ASCII only, CR LF line ends.
#
#   cmake -DPANDOC=... -DFILTER=... -DINPUT=... -DOUTPUT=... -DCOLUMNS=78 -P plain_text.cmake
execute_process(
    COMMAND "${PANDOC}" --from=gfm --to=plain --columns=${COLUMNS} "--lua-filter=${FILTER}"
            "${INPUT}"
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "pandoc could not render ${INPUT} (${result}):\n${errors}")
endif()

# The blanks that pad table cells and code lines at their ends are of no use in a text file.
string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
string(REGEX REPLACE "\n+$" "\n" text "${text}")

math(EXPR too_wide "${COLUMNS} + 1")
string(REPEAT "[^\n]" ${too_wide} wide_line)
string(REGEX MATCH "${wide_line}[^\n]*" wide "${text}")
if(NOT wide STREQUAL "")
    message(FATAL_ERROR "${INPUT}: a line of its text is wider than ${COLUMNS} columns:\n${wide}")
endif()
string(REGEX MATCH "[^\t\n -~]" other "${text}")
if(NOT other STREQUAL "")
    message(FATAL_ERROR "${INPUT}: its text holds a character that is not ASCII: ${other}")
endif()

string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
