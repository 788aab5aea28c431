# xxHash, header-only: the read-back's payload digest. Debian's
# libxxhash-dev (scripts/setup) provides the header. The build takes a copy
# of that one header, so that the Windows builds use it without the build
# machine's include directory, which holds Linux headers.
find_path(XXHASH_INCLUDE_DIR xxhash.h HINTS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT XXHASH_INCLUDE_DIR)
  message(FATAL_ERROR "xxhash.h not found: scripts/setup installs libxxhash-dev")
endif()
configure_file(${XXHASH_INCLUDE_DIR}/xxhash.h
  ${CMAKE_BINARY_DIR}/xxhash/xxhash.h COPYONLY)
add_library(tessor_xxhash INTERFACE)
target_include_directories(tessor_xxhash SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/xxhash)
