# Installation with the usual layout and the Debian packages built from it by CPack:
#   veldar                         the programs, the read-only data in share/veldar, the desktop
#                                  entry, icons, AppStream data, file types and man pages;
#   libtavrix0, libsenvoro0        the link libraries, named after their SONAMEs;
#   libtavrix-dev, libsenvoro-dev  their headers, pkg-config files and CMake packages.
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
# Every package with the component that makes it.
set(package_names veldar libtavrix0 libsenvoro0 libtavrix-dev libsenvoro-dev)
set(package_components runtime tavrix senvoro tavrix_dev senvoro_dev)
set(doc_files)
foreach(package IN LISTS package_names)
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
install(FILES ${CMAKE_SOURCE_DIR}/data/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME veldar.svg COMPONENT runtime)
configure_file(${CMAKE_SOURCE_DIR}/packaging/org.example.veldar.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/org.example.veldar.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.example.veldar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  COMPONENT runtime)
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
foreach(package component IN ZIP_LISTS package_names package_components)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/doc/${package}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/README.Debian DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veldar
  COMPONENT runtime)
foreach(library tavrix senvoro)
  install(FILES ${CMAKE_SOURCE_DIR}/examples/${library}/${library}_example.cpp
    ${CMAKE_SOURCE_DIR}/examples/${library}/CMakeLists.txt
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lib${library}-dev/examples COMPONENT ${library}_dev)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Veldar developers <veldar@example.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${package_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs link the library built beside them: dpkg-shlibdeps finds it there and leaves its
# dependency to the line below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME veldar)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libtavrix0 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "control and automatic testing of DC electronic loads
Veldar drives programmable DC electronic loads over serial ports, one load or
several acting as one larger load: live readings and plots, mode, setpoint and
input control, and automatic tests. The package also holds loadctl, a
command-line host, and loadsim, a simulated load on pseudo-terminals.")

# The libraries: their shlibs entries and the ldconfig trigger are written here, as the generated
# maintainer scripts would call ldconfig instead of triggering it.
set(link_summary_tavrix "one load or several acting as one")
set(link_summary_senvoro "one load per serial port")
set(link_name_tavrix Tavrix)
set(link_name_senvoro Senvoro)
foreach(library tavrix senvoro)
  string(TOUPPER ${library} upper)
  set(LINK_NAME ${library})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/shlibs.in ${CMAKE_BINARY_DIR}/packaging/${library}/shlibs @ONLY)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME lib${library}${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION libs)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/lib-postinst ${CMAKE_BINARY_DIR}/packaging/${library}/postinst COPYONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/lib-postrm ${CMAKE_BINARY_DIR}/packaging/${library}/postrm COPYONLY)
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/${library}/shlibs
    ${CMAKE_SOURCE_DIR}/packaging/triggers ${CMAKE_BINARY_DIR}/packaging/${library}/postinst
    ${CMAKE_BINARY_DIR}/packaging/${library}/postrm)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${link_name_${library}} link library for DC electronic loads
The ${link_name_${library}} library drives programmable DC electronic loads on
serial ports (${link_summary_${library}}): it sends the load protocol's
frames, decodes the replies and hands the host the load's readings and state.")
  set(CPACK_DEBIAN_${upper}_DEV_PACKAGE_NAME lib${library}-dev)
  set(CPACK_DEBIAN_${upper}_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_${upper}_DEV_PACKAGE_DEPENDS "lib${library}${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_${upper}_DEV_DESCRIPTION "development files of the ${link_name_${library}} link library
Headers (<${library}/${library}_ctrl.h>), a pkg-config file (${library}) and a CMake
package (find_package(${link_name_${library}})) for building C++20 programs on
the ${link_name_${library}} library, with an example host.")
endforeach()
include(CPack)
