# Adds every immediate subdirectory of the current source directory that has a CMakeLists.txt,
# so that layers can grow their own tests and benchmarks without editing a shared list.
function(veldar_add_present_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# veldar_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [TSAN_SUPPRESSIONS file])
# One GoogleTest executable whose cases are registered with CTest; its main (tests/support/test_main.cpp)
# switches port scanning off and selects the offscreen Qt platform. LABELS takes one label;
# TSAN_SUPPRESSIONS names a ThreadSanitizer suppression file for its cases.
function(veldar_add_gtest name)
  cmake_parse_arguments(ARG "" "TSAN_SUPPRESSIONS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} veldar_gtest_main GTest::gtest Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(environment "")
  if(ARG_TSAN_SUPPRESSIONS)
    set(environment ENVIRONMENT "TSAN_OPTIONS=suppressions=${ARG_TSAN_SUPPRESSIONS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" ${environment})
endfunction()
