# Outside code the program links: zlib and minizip (never copied into the
# repository), GoogleTest from the distribution's sources for both toolchains,
# and Google Benchmark for the native build.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

if(VELMORA_WINDOWS)
  # zlib: the distribution's mingw-w64 package, linked statically.
  find_library(VELMORA_MINGW_ZLIB NAMES libz.a REQUIRED)
  find_path(VELMORA_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
  add_library(velmora_zlib INTERFACE)
  target_link_libraries(velmora_zlib INTERFACE ${VELMORA_MINGW_ZLIB})
  target_include_directories(velmora_zlib INTERFACE ${VELMORA_MINGW_ZLIB_INCLUDE})

  # minizip: compiled from contrib/minizip of the distribution's zlib source
  # package, which the setup script fetched into a cache outside the tree.
  set(VELMORA_ZLIB_SOURCE_TARBALL "$ENV{HOME}/.cache/velmora/zlib_1.2.13.dfsg.orig.tar.bz2"
      CACHE FILEPATH "zlib source tarball holding contrib/minizip")
  if(NOT EXISTS ${VELMORA_ZLIB_SOURCE_TARBALL})
    message(FATAL_ERROR "No zlib source at ${VELMORA_ZLIB_SOURCE_TARBALL}: run scripts/setup.sh first")
  endif()
  set(_minizip_root ${CMAKE_BINARY_DIR}/_deps/zlib-source)
  if(NOT EXISTS ${_minizip_root}/zlib-1.2.13.dfsg/contrib/minizip/unzip.c)
    file(MAKE_DIRECTORY ${_minizip_root})
    file(ARCHIVE_EXTRACT INPUT ${VELMORA_ZLIB_SOURCE_TARBALL} DESTINATION ${_minizip_root}
         PATTERNS "zlib-1.2.13.dfsg/contrib/minizip/*")
  endif()
  set(_minizip_dir ${_minizip_root}/zlib-1.2.13.dfsg/contrib/minizip)
  add_library(velmora_minizip STATIC ${_minizip_dir}/ioapi.c ${_minizip_dir}/unzip.c ${_minizip_dir}/zip.c
              ${_minizip_dir}/iowin32.c)
  target_include_directories(velmora_minizip SYSTEM PUBLIC ${_minizip_dir})
  target_compile_options(velmora_minizip PRIVATE -w)
  target_link_libraries(velmora_minizip PUBLIC velmora_zlib)
else()
  find_package(ZLIB REQUIRED)
  add_library(velmora_zlib INTERFACE)
  target_link_libraries(velmora_zlib INTERFACE ZLIB::ZLIB)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  # The native body of the broker's crypto seam (online/CryptoSeam_posix.cpp).
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  add_library(velmora_minizip INTERFACE)
  target_link_libraries(velmora_minizip INTERFACE PkgConfig::MINIZIP velmora_zlib)
endif()

# The fuzz build has neither tests nor benchmarks.
if(VELMORA_FUZZ)
  return()
endif()

# GoogleTest, built by the project from the distribution's sources.
set(VELMORA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${VELMORA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)

if(NOT VELMORA_WINDOWS)
  find_package(benchmark REQUIRED)
endif()
