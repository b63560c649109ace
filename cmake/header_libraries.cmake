# CLI11 and nlohmann-json, Debian's header-only packages, as the targets CLI11::CLI11 and
# nlohmann_json::nlohmann_json. A native build takes their CMake configs. A cross build must not:
# they put /usr/include on the include path, whose host C library headers break the target's
# build; it gets a copy of only their own folders (CLI/, nlohmann/), staged into the build tree.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(CLI11 QUIET)
    find_package(nlohmann_json 3 QUIET)
    return()
endif()

set(PDRCHK_HOST_INCLUDE /usr/include CACHE PATH "Where the host keeps CLI/ and nlohmann/")
set(pdrchk_staged ${CMAKE_BINARY_DIR}/staged-include)
foreach(folder CLI nlohmann)
    if(EXISTS ${PDRCHK_HOST_INCLUDE}/${folder})
        file(COPY ${PDRCHK_HOST_INCLUDE}/${folder} DESTINATION ${pdrchk_staged})
    endif()
endforeach()
if(EXISTS ${pdrchk_staged}/CLI/CLI.hpp AND NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${pdrchk_staged})
    set(CLI11_FOUND TRUE)
endif()
if(EXISTS ${pdrchk_staged}/nlohmann/json.hpp AND NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${pdrchk_staged})
    set(nlohmann_json_FOUND TRUE)
endif()
