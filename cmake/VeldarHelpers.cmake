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

# veldar_install_link_library(<target> <Package> DESCRIPTION <text> HEADERS <files...>)
# Installs a link library for other programs to build on: the versioned shared library (runtime
# component), and its public headers under include/<target>/link/<target>/, a pkg-config file
# <target>.pc and a CMake package <Package> with the imported target <Package>::<target> (dev).
function(veldar_install_link_library target package)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "HEADERS" ${ARGN})
  include(GNUInstallDirs)
  include(CMakePackageConfigHelpers)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS ${target} EXPORT ${package}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target})
  install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target}/link/${target} COMPONENT dev)

  set(LINK_NAME ${target})
  set(LINK_PACKAGE ${package})
  set(LINK_DESCRIPTION "${ARG_DESCRIPTION}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/link.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
  install(EXPORT ${package}Targets NAMESPACE ${package}:: DESTINATION ${config_dir} COMPONENT dev)
  configure_package_config_file(${CMAKE_SOURCE_DIR}/packaging/LinkConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake ${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    DESTINATION ${config_dir} COMPONENT dev)
endfunction()
