# FFmpeg, Crypto++ and winpthreads for the Windows builds: static libraries
# that scripts/windows-deps builds for the toolchain's arch, linked into the
# DLL so that it needs nothing but system DLLs.
#
#   -DTESSOR_WINDOWS_DEPS="<ffmpeg prefix>;<crypto++ prefix>;<winpthreads prefix>"
set(TESSOR_WINDOWS_DEPS "" CACHE STRING "Prefixes of the static Windows builds of FFmpeg, Crypto++ and winpthreads")
list(LENGTH TESSOR_WINDOWS_DEPS deps_count)
if(NOT deps_count EQUAL 3)
  message(FATAL_ERROR "TESSOR_WINDOWS_DEPS needs three prefixes; scripts/windows-deps prints them")
endif()

# The compiler links -lpthread into every program and DLL; searched here
# first, it is the winpthreads that gives its TLS index back when a host
# frees the DLL, in the DLL and in the test programs alike.
list(GET TESSOR_WINDOWS_DEPS 2 winpthreads_prefix)
if(NOT EXISTS ${winpthreads_prefix}/lib/libpthread.a)
  message(FATAL_ERROR "no libpthread.a in ${winpthreads_prefix}/lib")
endif()
add_link_options(-L${winpthreads_prefix}/lib)

# Only these and the mingw sysroot: the build machine's own .pc files describe
# Linux libraries.
set(pkgconfig_dirs)
foreach(prefix IN LISTS TESSOR_WINDOWS_DEPS)
  list(APPEND pkgconfig_dirs ${prefix}/lib/pkgconfig)
endforeach()
list(APPEND pkgconfig_dirs ${CMAKE_FIND_ROOT_PATH}/lib/pkgconfig)
list(JOIN pkgconfig_dirs ":" pkgconfig_libdir)
set(ENV{PKG_CONFIG_LIBDIR} ${pkgconfig_libdir})
set(ENV{PKG_CONFIG_PATH} "")

pkg_check_modules(FFMPEG REQUIRED libavformat libavcodec libavutil)
pkg_check_modules(CRYPTOPP REQUIRED libcrypto++)

add_library(tessor_deps INTERFACE)
target_compile_options(tessor_deps INTERFACE ${FFMPEG_STATIC_CFLAGS} ${CRYPTOPP_STATIC_CFLAGS})
target_link_libraries(tessor_deps INTERFACE ${FFMPEG_STATIC_LDFLAGS} ${CRYPTOPP_STATIC_LDFLAGS})
