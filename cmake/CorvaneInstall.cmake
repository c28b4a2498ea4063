# SPDX-License-Identifier: GPL-3.0-or-later
# Installing Corvane Utility like a desktop program: the programs, the maker's
# files, the Toolkit tools, the desktop entry, icons, AppStream metadata, man
# pages and the launcher; then the Debian package (packaging/CorvaneCPack.cmake).
# Included at the end of the top CMakeLists, once every target exists.
include(GNUInstallDirs)

set(CORVANE_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/corvane" CACHE STRING
    "Where the maker's files are installed, relative to the prefix")
set(CORVANE_TOOLKIT_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/corvane/toolkit" CACHE STRING
    "Where the Toolkit programs are installed, relative to the prefix")
# The Toolkit tools: every one of these targets that the build defines is
# installed into CORVANE_TOOLKIT_INSTALL_DIR and linked into each user's Toolkit.
set(CORVANE_TOOLKIT_PROGRAMS pcapdevs int6kstat int6krule CACHE STRING
    "Targets of the programs that belong in the Toolkit folder")
set(CORVANE_HOMEPAGE "https://www.example.com/corvane")
set(CORVANE_DESKTOP_ID com.example.corvane)

set(corvane_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(corvane_packaging_out ${CMAKE_BINARY_DIR}/packaging)

# The programs.
set(CORVANE_INSTALLED_PROGRAMS corvane-cli corvane-sim)
if(TARGET corvane)
  list(PREPEND CORVANE_INSTALLED_PROGRAMS corvane)
endif()
install(TARGETS ${CORVANE_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The capture helper: the one file the package gives a capability (postinst).
set(CORVANE_INSTALL_HELPERDIR "${CMAKE_INSTALL_LIBEXECDIR}/corvane")
install(TARGETS corvane-capture RUNTIME DESTINATION ${CORVANE_INSTALL_HELPERDIR})

set(corvane_toolkit_installed "")
foreach(tool IN LISTS CORVANE_TOOLKIT_PROGRAMS)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CORVANE_TOOLKIT_INSTALL_DIR})
    list(APPEND corvane_toolkit_installed ${tool})
  endif()
endforeach()
if(NOT corvane_toolkit_installed)
  message(STATUS "Toolkit programs: none of ${CORVANE_TOOLKIT_PROGRAMS} is built; none installed")
endif()

# The maker's files, seeded into each user's working folder by the launcher.
file(GLOB corvane_maker_pictures ${CMAKE_SOURCE_DIR}/data/*.bmp)
set(corvane_maker_files ${corvane_maker_pictures} ${CMAKE_SOURCE_DIR}/data/OUIList.txt)
if(EXISTS ${CMAKE_SOURCE_DIR}/data/OEMPrefs.dat)
  list(APPEND corvane_maker_files ${CMAKE_SOURCE_DIR}/data/OEMPrefs.dat)  # else built-in defaults
endif()
install(FILES ${corvane_maker_files} DESTINATION ${CORVANE_INSTALL_DATADIR})

# Man pages, compressed as Debian wants them.
set(corvane_man_pages corvane-cli.1 corvane-sim.1)
if(TARGET corvane)
  list(APPEND corvane_man_pages corvane.1 corvane-launch.1)
endif()
set(corvane_man_outputs "")
foreach(page IN LISTS corvane_man_pages)
  set(out ${corvane_packaging_out}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${corvane_packaging_out}/man
    COMMAND gzip -9 -n -c ${corvane_packaging}/man/${page} > ${out}
    DEPENDS ${corvane_packaging}/man/${page}
    COMMENT "Compressing the man page ${page}" VERBATIM)
  list(APPEND corvane_man_outputs ${out})
endforeach()
add_custom_target(corvane_man_pages ALL DEPENDS ${corvane_man_outputs})
install(FILES ${corvane_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Shell completion, the JSON Schema of the command line's output, and the
# package's documents: copyright, changelog and the README.
install(FILES ${corvane_packaging}/completion/corvane-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME corvane-cli)
foreach(alias corvane corvane-launch corvane-sim)
  # bash-completion looks a completion up by the command's name.
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions\")
    file(CREATE_LINK corvane-cli \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/${alias}\" SYMBOLIC)")
endforeach()
install(FILES ${corvane_packaging}/completion/_corvane-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${corvane_packaging}/schema/corvane-cli.schema.json DESTINATION ${CORVANE_INSTALL_DATADIR}/schema)

set(CORVANE_DEB_VERSION "${PROJECT_VERSION}-1")  # upstream version and the package's revision
configure_file(${corvane_packaging}/changelog.in ${corvane_packaging_out}/changelog @ONLY)
add_custom_command(OUTPUT ${corvane_packaging_out}/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${corvane_packaging_out}/changelog > ${corvane_packaging_out}/changelog.Debian.gz
  DEPENDS ${corvane_packaging_out}/changelog
  COMMENT "Compressing the Debian changelog" VERBATIM)
add_custom_target(corvane_changelog ALL DEPENDS ${corvane_packaging_out}/changelog.Debian.gz)
set(corvane_docdir ${CMAKE_INSTALL_DATADIR}/doc/corvane)
install(FILES ${corvane_packaging}/copyright ${corvane_packaging_out}/changelog.Debian.gz
        DESTINATION ${corvane_docdir})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${corvane_docdir})
install(FILES ${corvane_packaging}/lintian/corvane DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

# The desktop side: launcher, menu entry, icons, AppStream metadata.
if(TARGET corvane)
  file(RELATIVE_PATH CORVANE_LAUNCH_TO_DATADIR /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CORVANE_INSTALL_DATADIR})
  file(RELATIVE_PATH CORVANE_LAUNCH_TO_TOOLKITDIR /prefix/${CMAKE_INSTALL_BINDIR}
       /prefix/${CORVANE_TOOLKIT_INSTALL_DIR})
  configure_file(${corvane_packaging}/corvane-launch.in ${corvane_packaging_out}/corvane-launch @ONLY)
  install(PROGRAMS ${corvane_packaging_out}/corvane-launch DESTINATION ${CMAKE_INSTALL_BINDIR})

  install(FILES ${corvane_packaging}/${CORVANE_DESKTOP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${corvane_packaging}/${CORVANE_DESKTOP_ID}.metainfo.xml.in
                 ${corvane_packaging_out}/${CORVANE_DESKTOP_ID}.metainfo.xml @ONLY)
  install(FILES ${corvane_packaging_out}/${CORVANE_DESKTOP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
          FILES_MATCHING PATTERN "corvane.png" PATTERN "corvane.svg")
endif()

include(${corvane_packaging}/CorvaneCPack.cmake)

# The package test: builds the .deb, unpacks it and runs what it installed.
# Only the optimised tree without sanitizers builds what ships (FORTIFY needs
# optimisation, and sanitizer runtimes are no part of the package).
if(CORVANE_BUILD_TESTS AND TARGET corvane AND CORVANE_SANITIZE STREQUAL "" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_test(NAME package
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 RESOURCE_LOCK corvane_package)
endif()
