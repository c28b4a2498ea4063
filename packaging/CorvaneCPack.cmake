# The Debian package, built by "cpack -G DEB" in the build folder (./dev package).
# Included by cmake/CorvaneInstall.cmake after the install rules.
set(corvane_deb_prefix /usr)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane Labs")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvane Labs <corvane@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "utility for HomePlug powerline Ethernet adapters")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane Utility finds the HomePlug 1.0, Turbo and AV powerline adapters reachable\n"
    "through this computer's Ethernet cards, lists them with names, vendors, firmware and\n"
    "link rates, puts them on a private network, keeps a device database, writes a\n"
    "diagnostics report, sets QoS priorities and upgrades firmware. It comes with a Qt\n"
    "desktop program, the command line corvane-cli and the simulator corvane-sim.\n"
    "Capture on the adapters is given to the members of the group ${CORVANE_GROUP}.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${corvane_deb_prefix})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The package holds no debugging symbols; the build folder keeps them.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CORVANE_HOMEPAGE})
# Libraries from dpkg-shlibdeps; the rest is what the scripts and Qt need at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(corvane_deb_depends "adduser" "libcap2-bin")
if(TARGET corvane)
  list(APPEND corvane_deb_depends "qt6-qpa-plugins")  # Qt's window-system plugins
endif()
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${corvane_deb_depends})
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libnotify-bin")

# Maintainer scripts: the capture group, capabilities, and the message to the user.
set(CORVANE_CAPTURE_PROGRAMS "")
foreach(program IN LISTS CORVANE_INSTALLED_PROGRAMS)
  string(APPEND CORVANE_CAPTURE_PROGRAMS " ${corvane_deb_prefix}/${CMAKE_INSTALL_BINDIR}/${program}")
endforeach()
foreach(tool IN LISTS CORVANE_TOOLKIT_CAPTURE_PROGRAMS)
  if(tool IN_LIST corvane_toolkit_installed)
    string(APPEND CORVANE_CAPTURE_PROGRAMS " ${corvane_deb_prefix}/${CORVANE_INSTALL_TOOLKITDIR}/${tool}")
  endif()
endforeach()
string(STRIP "${CORVANE_CAPTURE_PROGRAMS}" CORVANE_CAPTURE_PROGRAMS)
foreach(script postinst postrm)
  configure_file(${corvane_packaging}/${script}.in ${corvane_packaging_out}/deb/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${corvane_packaging_out}/deb/postinst ${corvane_packaging_out}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
