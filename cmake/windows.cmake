# The Windows build (through cmake/mingw-w64.cmake): the program's core without Qt, its Windows
# platform layer, the unit tests that run on Windows, and a test print engine of our own.
# The Qt shell is not built here: it needs Qt for Windows.
enable_language(RC)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
find_package(Threads REQUIRED)

# nlohmann-json is header-only: Debian's copy serves, without the rest of the host's headers.
set(TAVELIN_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TAVELIN_HOST_HEADERS})
if(NOT EXISTS ${TAVELIN_HOST_HEADERS}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${TAVELIN_HOST_HEADERS}/nlohmann SYMBOLIC)
endif()
add_library(tavelin_json INTERFACE)
target_include_directories(tavelin_json SYSTEM INTERFACE ${TAVELIN_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS tavelin_json)

# Every program declares UTF-8 as its active code page.
set(TAVELIN_UTF8_RC ${CMAKE_SOURCE_DIR}/cmake/windows/utf8.rc)
set_source_files_properties(${TAVELIN_UTF8_RC} PROPERTIES
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/windows/utf8.manifest)
function(tavelin_windows_program target)
  target_sources(${target} PRIVATE ${TAVELIN_UTF8_RC})
endfunction()

# The test engine: records its command line and exits with the code it is told.
add_executable(tavelin_test_engine ${CMAKE_SOURCE_DIR}/tests/windows/test_engine.cpp)
tavelin_windows_program(tavelin_test_engine)
target_link_libraries(tavelin_test_engine PRIVATE tavelin_json shell32)
target_link_options(tavelin_test_engine PRIVATE -municode)
set_target_properties(tavelin_test_engine PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-engine)
set(TAVELIN_TEST_ENGINE_FILE ${CMAKE_BINARY_DIR}/test-engine/tavelin_test_engine.exe)

# The print engine the program writes out as "sm.exe" at start: the real one is given here;
# without it the build carries the test engine.
set(TAVELIN_PRINT_ENGINE "" CACHE FILEPATH "The Windows print engine (sm.exe) the program carries")
if(TAVELIN_PRINT_ENGINE)
  set(TAVELIN_ENGINE_FILE ${TAVELIN_PRINT_ENGINE})
else()
  set(TAVELIN_ENGINE_FILE ${TAVELIN_TEST_ENGINE_FILE})
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/engine_blob.cpp.in
               ${CMAKE_BINARY_DIR}/generated/engine_blob.cpp @ONLY)
add_library(tavelin_engine_blob STATIC ${CMAKE_BINARY_DIR}/generated/engine_blob.cpp)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/engine_blob.cpp PROPERTIES
  OBJECT_DEPENDS ${TAVELIN_ENGINE_FILE})
if(NOT TAVELIN_PRINT_ENGINE)
  add_dependencies(tavelin_engine_blob tavelin_test_engine)
endif()

# The core and the documents offered for printing, from the same lists as the Linux build: each
# folder of src/ picks its *_windows.cpp files itself, and src/ leaves out what is Linux's alone.
add_subdirectory(src)
target_link_libraries(tavelin_os PRIVATE tavelin_engine_blob)

include(CTest)
if(BUILD_TESTING)
  include(${CMAKE_SOURCE_DIR}/tests/windows/tests.cmake)
endif()
