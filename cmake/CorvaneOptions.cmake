# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings, hardening and sanitizers shared by every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Every program a position-independent executable (-pie as well as -fPIE).
include(CheckPIESupported)
check_pie_supported()

# The distribution's hardening flags (what dpkg-buildflags gives with
# hardening=+all): stack protector, checked string functions, read-only
# relocations bound at start. FORTIFY needs an optimising build, and the
# sanitizers bring checks of their own.
option(CORVANE_HARDENING "Build with the distribution's hardening flags" ON)
if(CORVANE_HARDENING)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  if(CORVANE_SANITIZE STREQUAL "")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

if(CORVANE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CORVANE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CORVANE_SANITIZE must be empty, 'address' or 'thread'")
endif()

# corvane_folder_library(<name> <sources...>): the core library of one folder.
function(corvane_folder_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

include(GNUInstallDirs)
set(CORVANE_GROUP corvane CACHE STRING "The group whose members may run the capture helper")
# Where the package installs the capture helper; the programs look there
# unless a build folder's helper sits beside them.
set(CORVANE_CAPTURE_HELPER_PATH "/usr/${CMAKE_INSTALL_LIBEXECDIR}/corvane/corvane-capture" CACHE STRING
    "The installed capture helper")
