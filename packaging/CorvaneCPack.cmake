# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by "cpack -G DEB" in the build folder (./dev package).
# Included by cmake/CorvaneInstall.cmake after the install rules.
set(corvane_deb_prefix /usr)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane Labs")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)  # the package's revision: corvane_1.0.0-1
set(CPACK_PACKAGE_CONTACT "Corvane Labs <corvane@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "utility for HomePlug powerline Ethernet adapters")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane Utility finds the HomePlug 1.0, Turbo and AV powerline adapters\n"
    "reachable through this computer's Ethernet cards, lists them with names,\n"
    "vendors, firmware and link rates, puts them on a private network, keeps a\n"
    "device database, writes a diagnostics report, sets QoS priorities and\n"
    "upgrades firmware. It comes with a Qt desktop program, the command line\n"
    "corvane-cli and the simulator corvane-sim.\n"
    "Only the small capture helper holds a capability, and only the members of\n"
    "the group ${CORVANE_GROUP} may run it.")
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

# Maintainer scripts: the capture group, the helper's capability, and the message to the user.
set(CORVANE_CAPTURE_HELPER "${corvane_deb_prefix}/${CORVANE_INSTALL_HELPERDIR}/corvane-capture")
foreach(script postinst postrm)
  configure_file(${corvane_packaging}/${script}.in ${corvane_packaging_out}/deb/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${corvane_packaging_out}/deb/postinst ${corvane_packaging_out}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
