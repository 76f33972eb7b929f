# Installation with the usual layout and the Debian packages built from it by CPack:
#   veldar      the programs, the link libraries, the read-only data in share/veldar, the desktop
#               entry, icons, file types and man pages;
#   veldar-dev  the link libraries' headers, pkg-config files and CMake packages.
# The libraries' own rules live beside them (veldar_install_link_library).
include(GNUInstallDirs)

foreach(program veldar loadctl loadsim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  endif()
endforeach()

set(VELDAR_SHARE ${CMAKE_INSTALL_DATADIR}/veldar)
get_property(data_files GLOBAL PROPERTY VELDAR_DATA_FILES)
if(data_files)
  install(FILES ${data_files} DESTINATION ${VELDAR_SHARE} COMPONENT runtime)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/veldar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/veldar-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME veldar.xml COMPONENT runtime)

# The icon in the theme's sizes, and the man pages compressed as Debian wants them.
set(icon_sizes 16 24 32 48 64 128)
set(icon_root ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_files ${icon_root}/${size}x${size}/veldar.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND iconsizes ${CMAKE_SOURCE_DIR}/data/icon.png ${icon_root} ${icon_sizes}
  DEPENDS iconsizes ${CMAKE_SOURCE_DIR}/data/icon.png
  COMMENT "Desktop icon sizes" VERBATIM)
set(man_files)
foreach(page veldar loadctl loadsim)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9 -n -f -k ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 VERBATIM)
  list(APPEND man_files ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
set(doc_files)
foreach(package veldar veldar-dev)
  set(PACKAGE ${package})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/${package}/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${package}/changelog.gz
    COMMAND gzip -9 -n -f -k ${CMAKE_BINARY_DIR}/doc/${package}/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/doc/${package}/changelog VERBATIM)
  list(APPEND doc_files ${CMAKE_BINARY_DIR}/doc/${package}/changelog.gz)
endforeach()
add_custom_target(veldar_install_files ALL DEPENDS ${icon_files} ${man_files} ${doc_files})

foreach(size IN LISTS icon_sizes)
  install(FILES ${icon_root}/${size}x${size}/veldar.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT runtime)
endforeach()
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/doc/veldar/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldar COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/doc/veldar-dev/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldar-dev COMPONENT dev)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Veldar developers <veldar@example.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries' shlibs entries and the ldconfig trigger are written here rather than generated,
# as the generated maintainer scripts call ldconfig instead of triggering it.
configure_file(${CMAKE_SOURCE_DIR}/packaging/shlibs.in ${CMAKE_BINARY_DIR}/packaging/shlibs @ONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/shlibs ${CMAKE_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME veldar)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "control and automatic testing of DC electronic loads
Veldar drives programmable DC electronic loads over serial ports, one load or
several acting as one larger load: live readings and plots, mode, setpoint and
input control, and automatic tests. The package also holds loadctl, a
command-line host, loadsim, a simulated load on pseudo-terminals, and the
Tavrix and Senvoro link libraries.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME veldar-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "veldar (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the Veldar link libraries
Headers, pkg-config files and CMake packages for building programs on the
Tavrix (one or several loads acting as one) and Senvoro (one load per port)
link libraries.")
include(CPack)
