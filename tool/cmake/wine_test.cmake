# GoogleTest programs cross-compiled from Debian's GoogleTest sources, run by
# CTest under wine (wine-run picks the 32- or 64-bit loader by the program)
# in a wine prefix made afresh by the wine_prefix fixture at the start of
# every test run. A GoogleTest program passes only on its own summary line;
# another test program names the last line it prints on success with
# ombra_wine_expect_line.
#
#   ombra_add_wine_test(<name> SOURCES <files...> [LIBRARIES <targets...>])
#   ombra_wine_expect_line(<target> <line>)

set(OMBRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${OMBRA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

option(OMBRA_RUN_TESTS "Run the test programs under wine (off: only build them)" ON)

if(OMBRA_RUN_TESTS)
  enable_testing()
  set(OMBRA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(OMBRA_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run ${OMBRA_WINE_PREFIX})
  # Read by every executable target created after this point.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OMBRA_WINE_RUN} --gtest)
  add_test(NAME wine_prefix COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine-prefix ${OMBRA_WINE_PREFIX})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
endif()

function(ombra_wine_expect_line target line)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "${OMBRA_WINE_RUN};--expect;${line}")
endfunction()

function(ombra_add_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gmock gtest_main)
  if(OMBRA_RUN_TESTS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
  endif()
endfunction()
