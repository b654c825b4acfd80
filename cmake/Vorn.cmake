# One library per folder. Libraries are OBJECT libraries so that classes that
# register themselves from static initialisers are never dropped by the linker.
#
#   vorn_library(NAME SOURCES ... DEPS ...)
#   vorn_tests(NAME SOURCES ... DEPS ...)
#
# Test files named *ConcurrencyTests.cpp go into a second executable labelled
# "concurrency": those are the tests the thread-sanitizer build runs.

function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

function(_vorn_test_executable exe label sources deps)
  add_executable(${exe} ${sources} ${CMAKE_SOURCE_DIR}/platform/foundation/tests/TestMain.cpp)
  target_link_libraries(${exe} PRIVATE ${deps} GTest::gtest GTest::gmock)
  set(labels unit)
  if(label)
    set(labels ${label})
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 120)
endfunction()

function(vorn_tests name)
  if(NOT VORN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(plain "")
  set(concurrent "")
  foreach(src ${ARG_SOURCES})
    if(src MATCHES "ConcurrencyTests\\.cpp$")
      list(APPEND concurrent ${src})
    else()
      list(APPEND plain ${src})
    endif()
  endforeach()
  if(plain AND NOT VORN_SANITIZE STREQUAL "thread")
    _vorn_test_executable(${name}_tests "" "${plain}" "${ARG_DEPS}")
  endif()
  if(concurrent)
    _vorn_test_executable(${name}_concurrency_tests concurrency "${concurrent}" "${ARG_DEPS}")
  endif()
endfunction()
