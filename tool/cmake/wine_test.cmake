# GoogleTest programs cross-compiled from Debian's GoogleTest sources. In the
# x86-64 build CTest runs them under wine64, in a wine prefix made afresh by
# the wine_prefix fixture at the start of every test run. The i686 build only
# builds them: this machine cannot run 32-bit code.
#
#   ombra_add_wine_test(<name> SOURCES <files...> [LIBRARIES <targets...>])

set(OMBRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${OMBRA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(OMBRA_RUN_TESTS ON)
else()
  set(OMBRA_RUN_TESTS OFF)
endif()

if(OMBRA_RUN_TESTS)
  enable_testing()
  set(OMBRA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  # Read by every executable target created after this point.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${OMBRA_WINE_PREFIX})
  add_test(NAME wine_prefix COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-prefix ${OMBRA_WINE_PREFIX})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
endif()

function(ombra_add_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gmock gtest_main)
  if(OMBRA_RUN_TESTS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
  endif()
endfunction()
