# The Windows build of the tests (see tool/cmake/wine_test.cmake), run under
# wine in both the i686 and the x86-64 build.
include(GoogleTest)

# Every suite of the native build but the fault suite, which needs Linux
# mounts (tmpfs_mount.cc); tests inside the other suites that need what
# only POSIX has (FIFOs, mounts) are left out where they stand. The cipher
# suite checks against recorded answers instead of OpenSSL, which Debian has
# not built for Windows.
add_library(tessor_test_helpers STATIC
  encrypt_run_support.cc encrypted_round_trip.cc fidelity_outcome.cc
  test_support.cc)
target_include_directories(tessor_test_helpers PUBLIC ../src)
target_link_libraries(tessor_test_helpers PUBLIC tessor_objects gmock)
# The objects are linked in, not imported from the DLL.
target_compile_definitions(tessor_test_helpers PUBLIC TESSOR_BUILDING)

file(GLOB unittest_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
list(FILTER unittest_sources EXCLUDE REGEX
  "/(encrypt_run_support|encrypted_round_trip|fidelity_outcome|test_support|codec_table_unittest|faults_unittest|tmpfs_mount)\\.cc$")
add_executable(tessor_unittests ${unittest_sources})
target_link_libraries(tessor_unittests PRIVATE tessor_test_helpers gtest_main)

add_executable(tessor_codec_table codec_table_unittest.cc)
target_link_libraries(tessor_codec_table PRIVATE tessor_test_helpers gtest_main)

# The DLL itself, loaded by a C host that links it by name.
add_executable(c_host_test c_host_test.c)
target_link_libraries(c_host_test PRIVATE TessorLib)

# The DLL loaded and freed again and again by a host that finds it beside
# itself at run time.
add_executable(dll_reload_test dll_reload_test.cc test_support.cc)
target_link_libraries(dll_reload_test PRIVATE tessor_objects gtest_main)
target_include_directories(dll_reload_test PRIVATE ../src)
target_compile_definitions(dll_reload_test PRIVATE TESSOR_BUILDING)
add_dependencies(dll_reload_test TessorLib)

if(OMBRA_RUN_TESTS)
  # Every test in a process of its own, as in the native build: the
  # library's process-wide results start empty in each. Wine maps the build
  # machine's root to drive Z:, where the native tests left the media files.
  set(wine_suite_properties FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT TESSOR_FIXTURES=Z:${TESSOR_FIXTURES})
  gtest_discover_tests(tessor_unittests DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120 PROPERTIES ${wine_suite_properties})
  gtest_discover_tests(tessor_codec_table DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120 PROPERTIES ${wine_suite_properties}
    LABELS codec_table)
  ombra_wine_expect_line(c_host_test "c_host_test: every check passed")
  add_test(NAME c_host_test COMMAND c_host_test)
  set_tests_properties(c_host_test PROPERTIES FIXTURES_REQUIRED wine_prefix)
  add_test(NAME dll_reload_test COMMAND dll_reload_test)
  set_tests_properties(dll_reload_test PROPERTIES FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT TESSOR_FIXTURES=Z:${TESSOR_FIXTURES} TIMEOUT 600)
endif()
add_test(NAME exported_symbols
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh $<TARGET_FILE:TessorLib>)
set_tests_properties(exported_symbols PROPERTIES LABELS no_wine)
