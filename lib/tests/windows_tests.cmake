# The Windows build of the tests (see tool/cmake/wine_test.cmake): run under
# wine64 in the x86-64 build, only built in the i686 one (this machine runs
# no 32-bit code).
include(GoogleTest)

# The suites that need neither Linux file systems (tmpfs mounts, fault
# injection) nor OpenSSL, which Debian has not built for Windows.
set(windows_suites
  audio_scrambler_unittest.cc av_error_unittest.cc digests_unittest.cc
  encryption_run_unittest.cc extension_tables_unittest.cc input_unittest.cc
  key_frame_detect_unittest.cc library_unittest.cc media_info_unittest.cc
  muxer_options_unittest.cc naming_unittest.cc output_unittest.cc
  packet_loop_unittest.cc platform_unittest.cc processor_unittest.cc
  progress_total_unittest.cc roundtrip_unittest.cc
  encrypt_run_support.cc encrypted_round_trip.cc test_support.cc)
add_executable(tessor_unittests ${windows_suites})
target_link_libraries(tessor_unittests PRIVATE tessor_objects gmock gtest_main)
target_include_directories(tessor_unittests PRIVATE ../src)
# The objects are linked in, not imported from the DLL.
target_compile_definitions(tessor_unittests PRIVATE TESSOR_BUILDING)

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
  # machine's root to drive Z:.
  gtest_discover_tests(tessor_unittests DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120 PROPERTIES FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT TESSOR_FIXTURES=Z:${TESSOR_FIXTURES})
  add_test(NAME c_host_test COMMAND c_host_test)
  set_tests_properties(c_host_test PROPERTIES FIXTURES_REQUIRED wine_prefix)
  add_test(NAME dll_reload_test COMMAND dll_reload_test)
  set_tests_properties(dll_reload_test PROPERTIES FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT TESSOR_FIXTURES=Z:${TESSOR_FIXTURES} TIMEOUT 600)
endif()
add_test(NAME exported_symbols
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh $<TARGET_FILE:TessorLib>)
