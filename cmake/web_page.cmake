# The web page in the build tree: the page's own files copied beside the module, and the one
# self-contained file with the stylesheet, the module and the page's script inlined, for use
# from disk with no server. Included by the Emscripten build, it gives pdrchk_web_page(); run
# with -P, it writes the single file (SOURCE_DIR, PAGE_DIR: the folder of index.html and the one
# of the build's page). Included by a native build, it builds the page for the packages (below).

# The one file's policy: its scripts and style are inline, so they are allowed by that, and
# still nothing may be fetched or connected to.
set(pdrchk_single_file_policy
    "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; img-src data: blob:; connect-src 'none'; form-action 'none'; base-uri 'none'")

if(CMAKE_SCRIPT_MODE_FILE)
    file(READ ${SOURCE_DIR}/index.html page)
    file(READ ${SOURCE_DIR}/page.css style)
    file(READ ${SOURCE_DIR}/page.js script)
    file(READ ${PAGE_DIR}/pdrchk-core.js core)
    foreach(part core script)
        string(FIND "${${part}}" "</script" closing)
        if(NOT closing EQUAL -1)
            message(FATAL_ERROR "${part} holds </script and cannot be inlined")
        endif()
    endforeach()
    string(REGEX MATCH "<meta http-equiv=\"Content-Security-Policy\" content=\"[^\"]*\">" policy
           "${page}")
    if(policy STREQUAL "")
        message(FATAL_ERROR "index.html has no Content-Security-Policy")
    endif()
    # inline(FROM TO): FROM, which the page must hold, replaced by TO.
    function(inline from to)
        string(FIND "${page}" "${from}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "index.html lacks ${from}")
        endif()
        string(REPLACE "${from}" "${to}" page "${page}")
        set(page "${page}" PARENT_SCOPE)
    endfunction()
    inline("${policy}"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"${pdrchk_single_file_policy}\">")
    inline("<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${style}</style>")
    inline("<script src=\"pdrchk-core.js\"></script>" "<script>\n${core}</script>")
    inline("<script type=\"module\" src=\"page.js\"></script>"
           "<script type=\"module\">\n${script}</script>")
    file(WRITE ${PAGE_DIR}/pdrchk-page.html "${page}")
    return()
endif()

# pdrchk_web_page(CORE_TARGET SOURCE_DIR PAGE_DIR): the page's files in PAGE_DIR beside the
# module of CORE_TARGET, and PAGE_DIR/pdrchk-page.html, on every build of the target.
function(pdrchk_web_page core_target source_dir page_dir)
    set(page_files index.html page.js page.css)
    set(copied)
    foreach(name IN LISTS page_files)
        add_custom_command(OUTPUT ${page_dir}/${name}
                           COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/${name} ${page_dir}/${name}
                           DEPENDS ${source_dir}/${name})
        list(APPEND copied ${page_dir}/${name})
    endforeach()
    add_custom_command(OUTPUT ${page_dir}/pdrchk-page.html
                       COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${source_dir} -DPAGE_DIR=${page_dir}
                               -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                       DEPENDS ${copied} ${core_target} ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
    add_custom_target(pdrchk_page_files ALL DEPENDS ${copied} ${page_dir}/pdrchk-page.html)
endfunction()

if(EMSCRIPTEN)
    return()
endif()

# The web page's single file for the packages: built by Emscripten in a build of its own inside
# this one (an ExternalProject), so the .deb and the Windows .zip get it from their own build
# whatever was built before; the web preset builds and tests the same page on its own.
# PDRCHK_WEB_PAGE_FILE names the file when PDRCHK_WEB_PAGE is on.
find_program(PDRCHK_EMCMAKE emcmake)
if(PDRCHK_EMCMAKE AND NOT (PDRCHK_SANITIZE OR PDRCHK_TSAN OR PDRCHK_FUZZ))
    set(pdrchk_web_page_default ON)
else()
    set(pdrchk_web_page_default OFF)
endif()
option(PDRCHK_WEB_PAGE "Build the web page with Emscripten and package its single file"
       ${pdrchk_web_page_default})

if(NOT PDRCHK_WEB_PAGE)
    return()
endif()
include(ExternalProject)
set(pdrchk_web_build ${PROJECT_BINARY_DIR}/web-page)
set(PDRCHK_WEB_PAGE_FILE ${pdrchk_web_build}/page/pdrchk-page.html)
# Debian's emscripten runs its JavaScript tools with Debian's node modules (node-acorn), which a
# Node.js from elsewhere does not look for by itself.
set(pdrchk_web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
ExternalProject_Add(pdrchk_web_page
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${pdrchk_web_build}
    CONFIGURE_COMMAND ${pdrchk_web_env} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
                      -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
                      -DCMAKE_BUILD_TYPE=Release -DPDRCHK_WERROR=${PDRCHK_WERROR}
                      -DPDRCHK_BUILD_TESTS=OFF
    BUILD_COMMAND ${pdrchk_web_env} ${CMAKE_COMMAND} --build <BINARY_DIR> --target pdrchk_page_files
    BUILD_BYPRODUCTS ${PDRCHK_WEB_PAGE_FILE}
    INSTALL_COMMAND ""
    # Its own build knows when the page's sources changed.
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
