# FFmpeg and Crypto++ for the Windows builds: static libraries that
# scripts/windows-deps builds for the toolchain's arch, linked into the DLL so
# that it needs nothing but system DLLs.
#
#   -DTESSOR_WINDOWS_DEPS="<ffmpeg prefix>;<crypto++ prefix>"
set(TESSOR_WINDOWS_DEPS "" CACHE STRING "Prefixes of the static Windows builds of FFmpeg and Crypto++")
if(NOT TESSOR_WINDOWS_DEPS)
  message(FATAL_ERROR "TESSOR_WINDOWS_DEPS is not set; scripts/windows-deps prints it")
endif()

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
