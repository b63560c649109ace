# libarchive with zlib, bzip2, liblzma and zstd, and lz4 as the Linux build's libarchive has it,
# for the MinGW-w64 cross build, built statically from Debian's own source packages, which
# `scripts/install-deps all` unpacks with apt-get source into PDRCHK_SOURCE_CACHE. Nothing is downloaded here. Each library is built once into
# PDRCHK_MINGW_ARCHIVE_PREFIX in the build tree; a second build finds its stamps and rebuilds
# nothing. Only the compression libraries: no crypto library, XML parser, iconv or regex.
#
# Defines pdrchk_mingw_archive_FOUND and, when found, the target LibArchive::LibArchive.
include(ExternalProject)

set(PDRCHK_SOURCE_CACHE /var/cache/pdrchk CACHE PATH
    "Where scripts/install-deps unpacks Debian's source packages")

# pdrchk_debian_source(VAR PATTERN): the unpacked source folder matching PATTERN, or empty.
function(pdrchk_debian_source var pattern)
    file(GLOB found LIST_DIRECTORIES true ${PDRCHK_SOURCE_CACHE}/${pattern})
    list(SORT found)
    list(POP_BACK found last)
    set(${var} "${last}" PARENT_SCOPE)
endfunction()

pdrchk_debian_source(pdrchk_zlib_source "mingw-sources/zlib-*")
pdrchk_debian_source(pdrchk_bzip2_source "mingw-sources/bzip2-*")
pdrchk_debian_source(pdrchk_xz_source "mingw-sources/xz-utils-*")
pdrchk_debian_source(pdrchk_zstd_source "mingw-sources/libzstd-*")
pdrchk_debian_source(pdrchk_lz4_source "mingw-sources/lz4-*")
pdrchk_debian_source(pdrchk_libarchive_source "libarchive-source/libarchive-*")
set(pdrchk_mingw_archive_FOUND TRUE)
foreach(source zlib bzip2 xz zstd lz4 libarchive)
    if(NOT IS_DIRECTORY "${pdrchk_${source}_source}")
        message(STATUS "No ${source} source under ${PDRCHK_SOURCE_CACHE} "
                       "(scripts/install-deps all): the Windows pdrlint reads no archives")
        set(pdrchk_mingw_archive_FOUND FALSE)
    endif()
endforeach()
if(NOT pdrchk_mingw_archive_FOUND)
    return()
endif()

set(PDRCHK_MINGW_ARCHIVE_PREFIX ${CMAKE_BINARY_DIR}/mingw-archive)
set(pdrchk_prefix ${PDRCHK_MINGW_ARCHIVE_PREFIX})
# Built only for the reader that links them (EXCLUDE_FROM_ALL). The sub-builds use this build's
# cross toolchain but never run what they build: a configure check that would run a program
# under Wine is answered here instead (zlib is built without ZLIB_WINAPI, so its probe fails).
set(pdrchk_cross_args
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${pdrchk_prefix}
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
    -DBUILD_SHARED_LIBS=OFF
    -DPDRCHK_WINE=PDRCHK_WINE-NOTFOUND)
# The unpacked sources stay untouched: each is copied into the build tree first (zlib's own
# build renames a header in its source folder).
function(pdrchk_copied_source name source)
    set(pdrchk_${name}_copy_command ${CMAKE_COMMAND} -E copy_directory ${source}
        <SOURCE_DIR> PARENT_SCOPE)
endfunction()
foreach(source zlib bzip2 xz zstd lz4)
    pdrchk_copied_source(${source} ${pdrchk_${source}_source})
endforeach()

ExternalProject_Add(pdrchk_mingw_zlib
    EXCLUDE_FROM_ALL TRUE
    DOWNLOAD_COMMAND ${pdrchk_zlib_copy_command}
    CMAKE_ARGS ${pdrchk_cross_args}
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target zlibstatic
    INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${pdrchk_prefix}/lib ${pdrchk_prefix}/include
    COMMAND ${CMAKE_COMMAND} -E copy libzlibstatic.a ${pdrchk_prefix}/lib/libz.a
    COMMAND ${CMAKE_COMMAND} -E copy zconf.h <SOURCE_DIR>/zlib.h ${pdrchk_prefix}/include
    BUILD_BYPRODUCTS ${pdrchk_prefix}/lib/libz.a)

# bzip2's own build is a Makefile for the host; its library is the seven files listed there.
ExternalProject_Add(pdrchk_mingw_bzip2
    EXCLUDE_FROM_ALL TRUE
    DOWNLOAD_COMMAND ${pdrchk_bzip2_copy_command}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/mingw_bzip2/CMakeLists.txt
            <SOURCE_DIR>/CMakeLists.txt
    CMAKE_ARGS ${pdrchk_cross_args}
    BUILD_BYPRODUCTS ${pdrchk_prefix}/lib/libbz2.a)

ExternalProject_Add(pdrchk_mingw_xz
    EXCLUDE_FROM_ALL TRUE
    DOWNLOAD_COMMAND ${pdrchk_xz_copy_command}
    CMAKE_ARGS ${pdrchk_cross_args} -DHAVE_GETOPT_LONG=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target liblzma
    INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${pdrchk_prefix}/lib ${pdrchk_prefix}/include
    COMMAND ${CMAKE_COMMAND} -E copy liblzma.a ${pdrchk_prefix}/lib/liblzma.a
    COMMAND ${CMAKE_COMMAND} -E copy_directory <SOURCE_DIR>/src/liblzma/api/lzma ${pdrchk_prefix}/include/lzma
    COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/src/liblzma/api/lzma.h ${pdrchk_prefix}/include
    BUILD_BYPRODUCTS ${pdrchk_prefix}/lib/liblzma.a)

ExternalProject_Add(pdrchk_mingw_zstd
    EXCLUDE_FROM_ALL TRUE
    DOWNLOAD_COMMAND ${pdrchk_zstd_copy_command}
    SOURCE_SUBDIR build/cmake
    CMAKE_ARGS ${pdrchk_cross_args} -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF
               -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF -DZSTD_LEGACY_SUPPORT=OFF
               -DZSTD_MULTITHREAD_SUPPORT=OFF
    BUILD_BYPRODUCTS ${pdrchk_prefix}/lib/libzstd.a)

ExternalProject_Add(pdrchk_mingw_lz4
    EXCLUDE_FROM_ALL TRUE
    DOWNLOAD_COMMAND ${pdrchk_lz4_copy_command}
    SOURCE_SUBDIR build/cmake
    CMAKE_ARGS ${pdrchk_cross_args} -DBUILD_STATIC_LIBS=ON -DLZ4_BUILD_CLI=OFF
               -DLZ4_BUILD_LEGACY_LZ4C=OFF -DLZ4_POSITION_INDEPENDENT_LIB=OFF
    BUILD_BYPRODUCTS ${pdrchk_prefix}/lib/liblz4.a)

# libarchive's build writes nothing into its source folder, so it is built from it directly.
set(pdrchk_libarchive_static ${pdrchk_prefix}/lib/libarchive_static.a)
ExternalProject_Add(pdrchk_mingw_libarchive
    EXCLUDE_FROM_ALL TRUE
    SOURCE_DIR ${pdrchk_libarchive_source}
    DOWNLOAD_COMMAND ""
    DEPENDS pdrchk_mingw_zlib pdrchk_mingw_bzip2 pdrchk_mingw_xz pdrchk_mingw_zstd
            pdrchk_mingw_lz4
    CMAKE_ARGS ${pdrchk_cross_args}
        -DZLIB_INCLUDE_DIR=${pdrchk_prefix}/include -DZLIB_LIBRARY=${pdrchk_prefix}/lib/libz.a
        -DZLIB_WINAPI_EXITCODE=1
        -DBZIP2_INCLUDE_DIR=${pdrchk_prefix}/include
        -DBZIP2_LIBRARY_RELEASE=${pdrchk_prefix}/lib/libbz2.a
        -DLIBLZMA_INCLUDE_DIR=${pdrchk_prefix}/include
        -DLIBLZMA_LIBRARY=${pdrchk_prefix}/lib/liblzma.a
        -DZSTD_INCLUDE_DIR=${pdrchk_prefix}/include -DZSTD_LIBRARY=${pdrchk_prefix}/lib/libzstd.a
        -DLZ4_INCLUDE_DIR=${pdrchk_prefix}/include -DLZ4_LIBRARY=${pdrchk_prefix}/lib/liblz4.a
        -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF
        -DENABLE_LZ4=ON -DENABLE_LIBB2=OFF -DENABLE_LZO=OFF -DENABLE_LIBXML2=OFF
        -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DENABLE_ICONV=OFF
        -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF
        -DENABLE_TEST=OFF -DENABLE_WERROR=OFF -DENABLE_INSTALL=OFF -DPOSIX_REGEX_LIB=NONE
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target archive_static
    INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${pdrchk_prefix}/lib ${pdrchk_prefix}/include
    COMMAND ${CMAKE_COMMAND} -E copy libarchive/libarchive_static.a ${pdrchk_libarchive_static}
    COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/libarchive/archive.h
            <SOURCE_DIR>/libarchive/archive_entry.h ${pdrchk_prefix}/include
    BUILD_BYPRODUCTS ${pdrchk_libarchive_static})

# The include folder must exist when the target is made, before the libraries are built.
file(MAKE_DIRECTORY ${pdrchk_prefix}/include)
add_library(pdrchk_mingw_archive INTERFACE)
target_include_directories(pdrchk_mingw_archive SYSTEM INTERFACE ${pdrchk_prefix}/include)
target_compile_definitions(pdrchk_mingw_archive INTERFACE LIBARCHIVE_STATIC)
target_link_libraries(pdrchk_mingw_archive INTERFACE
    ${pdrchk_libarchive_static} ${pdrchk_prefix}/lib/libzstd.a ${pdrchk_prefix}/lib/liblz4.a
    ${pdrchk_prefix}/lib/liblzma.a
    ${pdrchk_prefix}/lib/libbz2.a ${pdrchk_prefix}/lib/libz.a)
add_dependencies(pdrchk_mingw_archive pdrchk_mingw_libarchive)
add_library(LibArchive::LibArchive ALIAS pdrchk_mingw_archive)
