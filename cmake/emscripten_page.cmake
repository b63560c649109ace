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
