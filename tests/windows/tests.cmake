# The unit tests of the Windows build, run under Wine by scripts/test-windows.sh. GoogleTest is
# built from Debian's sources for this target.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(TESTS_DIR ${CMAKE_SOURCE_DIR}/tests)
add_library(tavelin_test_support STATIC
  ${TESTS_DIR}/fakes/fake_clock.cpp
  ${TESTS_DIR}/fakes/fake_shell.cpp
  ${TESTS_DIR}/helpers/temp_dir.cpp
  ${TESTS_DIR}/windows/scoped_env_windows.cpp
)
target_include_directories(tavelin_test_support PUBLIC ${TESTS_DIR})
target_link_libraries(tavelin_test_support PUBLIC tavelin_core gtest gmock)

# The groups of tests/unit/ that need no POSIX-only fixture (fork, signals, file modes, links,
# POSIX time-zone rules, a private CUPS started from the test), then the Windows layer's own.
set(PORTABLE_UNIT_TESTS
  foundation_test.cpp
  last_print_test.cpp
  schedule_control_test.cpp
  scheduler_config_test.cpp
  scheduler_loop_test.cpp
  texts_test.cpp
  tray_tooltip_test.cpp
)
list(TRANSFORM PORTABLE_UNIT_TESTS PREPEND ${TESTS_DIR}/unit/)
set(WINDOWS_TESTS
  autostart_windows_test.cpp
  lists_windows_test.cpp
  platform_windows_test.cpp
  print_flow_windows_test.cpp
  printers_windows_test.cpp
  process_windows_test.cpp
  store_windows_test.cpp
)
list(TRANSFORM WINDOWS_TESTS PREPEND ${TESTS_DIR}/windows/)

add_executable(tavelin_tests ${PORTABLE_UNIT_TESTS} ${WINDOWS_TESTS})
tavelin_windows_program(tavelin_tests)
target_link_libraries(tavelin_tests PRIVATE tavelin_test_support gtest_main)
# Wine shows the machine's files as drive Z:.
set(TEST_ENGINE_PATH ${TAVELIN_TEST_ENGINE_FILE})
if(CMAKE_HOST_UNIX)
  set(TEST_ENGINE_PATH "Z:${TEST_ENGINE_PATH}")
endif()
target_compile_definitions(tavelin_tests PRIVATE
  TEST_ENGINE_PATH="${TEST_ENGINE_PATH}"
  NOZZLE_PAGE_PATH="${CMAKE_SOURCE_DIR}/resources/Inkjet Printer Nozzle Test Page.pdf"
  SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(tavelin_tests tavelin_test_engine)
