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

# veldar_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [TSAN_SUPPRESSIONS file] [SKIPPABLE])
# One GoogleTest executable whose cases are registered with CTest; its main (tests/support/test_main.cpp)
# switches port scanning off and selects the offscreen Qt platform. LABELS takes one label;
# TSAN_SUPPRESSIONS names a ThreadSanitizer suppression file for its cases; SKIPPABLE reports skipped cases
# as skipped.
function(veldar_add_gtest name)
  cmake_parse_arguments(ARG "SKIPPABLE" "TSAN_SUPPRESSIONS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} veldar_gtest_main GTest::gtest Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Only properties with a value: an empty one would shift the rest of the list.
  set(properties "")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_TSAN_SUPPRESSIONS)
    list(APPEND properties ENVIRONMENT "TSAN_OPTIONS=suppressions=${ARG_TSAN_SUPPRESSIONS}")
  endif()
  if(ARG_SKIPPABLE)
    # Cases that skip (a missing server, say) show as skipped, not passed.
    list(APPEND properties SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
  if(properties)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# veldar_install_link_library(<target> <Package> DESCRIPTION <text> HEADERS <files...>)
# Makes a link library usable as C++ programmers expect: C++20 declared on the target, only the
# <target>:: namespace exported (a version script), and its public headers as <target>/<name>.h,
# both installed and in the build tree (build/include/<target>/, which the examples use). Installs
# the versioned shared library (component <target>: the lib<target><SOVERSION> package), and the
# headers, a relocatable pkg-config file <target>.pc and a CMake package <Package> with the imported
# target <Package>::<target> (component <target>_dev: the lib<target>-dev package).
function(veldar_install_link_library target package)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "HEADERS" ${ARGN})
  include(GNUInstallDirs)
  include(CMakePackageConfigHelpers)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  target_compile_features(${target} PUBLIC cxx_std_20)
  add_library(${package}::${target} ALIAS ${target})  # the name a host's find_package gives

  set(LINK_NAME ${target})
  string(TOUPPER "${target}_${PROJECT_VERSION_MAJOR}" LINK_NODE)
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/link.map.in ${version_script} @ONLY)
  target_link_options(${target} PRIVATE -Wl,--version-script=${version_script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})

  set(layout ${CMAKE_BINARY_DIR}/include/${target})
  set(headers)
  foreach(header IN LISTS ARG_HEADERS)
    get_filename_component(name ${header} NAME)
    configure_file(${header} ${layout}/${name} COPYONLY)
    list(APPEND headers ${layout}/${name})
  endforeach()
  target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

  install(TARGETS ${target} EXPORT ${package}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${target} NAMELINK_COMPONENT ${target}_dev)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target} COMPONENT ${target}_dev)

  set(LINK_PACKAGE ${package})
  set(LINK_DESCRIPTION "${ARG_DESCRIPTION}")
  # The prefix is found from the .pc file's own place, so an unpacked or moved tree works as well.
  file(RELATIVE_PATH LINK_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" LINK_PC_TO_PREFIX "${LINK_PC_TO_PREFIX}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/link.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT ${target}_dev)

  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
  install(EXPORT ${package}Targets NAMESPACE ${package}:: DESTINATION ${config_dir} COMPONENT ${target}_dev)
  configure_package_config_file(${CMAKE_SOURCE_DIR}/packaging/LinkConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake ${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    DESTINATION ${config_dir} COMPONENT ${target}_dev)
endfunction()

# veldar_add_fuzz_target(<name> SOURCES ... [LIBS ...])
# A fuzz target whose seed inputs (and kept regression inputs) are in tests/fuzz/corpus/<name>. With
# VELDAR_BUILD_FUZZ it is a libFuzzer executable <name>; with the tests, the same entry point is
# linked to a driver that runs each corpus file through it once, registered as the test
# <name>_corpus.
function(veldar_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(VELDAR_BUILD_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_targets ${name})
  elseif(VELDAR_BUILD_TESTS)
    set(name ${name}_replay)
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name} ${corpus})
  else()
    return()
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
