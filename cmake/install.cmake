# Installing vemlink as a desktop program: the three programs, the window's desktop entry and
# icon, the udev rule for the recorder's FTDI chip, a manual page for each program (made from its
# --help by help2man when the programs are built), bash completion for vemctl, and the package's
# copyright file and changelog.
# `cmake --install BUILD --prefix PREFIX`; `cpack -G DEB` in BUILD makes a Debian package of it.

include(GNUInstallDirs)

# udev reads rules under /usr/lib (and /etc), not under /usr/local: a system-wide install puts
# the rule there itself (cmake -DVEM_UDEV_RULES_DIR=/usr/lib/udev/rules.d) or copies it.
set(VEM_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the udev rule goes (relative: under the prefix)")

set(VEM_PROGRAMS vemctl vememu)
if(VEM_WITH_GUI)
  list(APPEND VEM_PROGRAMS vemlink)
endif()
install(TARGETS ${VEM_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(VEM_WITH_GUI)
  install(FILES data/vemlink.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/vemlink.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES data/60-vemlink.rules DESTINATION ${VEM_UDEV_RULES_DIR})
# The folder mounted while the recorder is plugged in, for users who enable it.
set(VEM_SYSTEMD_USER_DIR "lib/systemd/user" CACHE STRING "Where the systemd user unit goes (relative: under the prefix)")
install(FILES "data/vemlink-mount@.service" DESTINATION ${VEM_SYSTEMD_USER_DIR})
install(FILES data/vemctl.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vemctl)

# Manual pages from each program's --help, with the sections help cannot carry (exit status,
# environment, files, examples) from data/man/PROGRAM.h2m; made again whenever the program is,
# and compressed as packages keep them.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(vemlink_summary "the window of the VEM-001 digital recorder's PC link")
set(vemctl_summary "the VEM-001 digital recorder's PC link on the command line")
set(vememu_summary "an emulator of the VEM-001 digital recorder on a pseudo-terminal")
set(VEM_MAN_PAGES)
foreach(program ${VEM_PROGRAMS})
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  set(include ${PROJECT_SOURCE_DIR}/data/man/${program}.h2m)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --version-string=${PROJECT_VERSION} "--name=${${program}_summary}"
            --include=${include} --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND VEM_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${VEM_MAN_PAGES})
install(FILES ${VEM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Who maintains the package: the packager, named as Debian's tools take it (DEBFULLNAME and
# DEBEMAIL), else as git knows them; a build with neither says so in an address that cannot be
# mistaken for a real one.
set(maintainer_name "$ENV{DEBFULLNAME}")
set(maintainer_mail "$ENV{DEBEMAIL}")
find_program(GIT git)
if(GIT AND maintainer_name STREQUAL "")
  execute_process(COMMAND ${GIT} config user.name OUTPUT_VARIABLE maintainer_name OUTPUT_STRIP_TRAILING_WHITESPACE
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} ERROR_QUIET)
endif()
if(GIT AND maintainer_mail STREQUAL "")
  execute_process(COMMAND ${GIT} config user.email OUTPUT_VARIABLE maintainer_mail OUTPUT_STRIP_TRAILING_WHITESPACE
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} ERROR_QUIET)
endif()
if(maintainer_name STREQUAL "")
  set(maintainer_name "vemlink packager")
endif()
if(maintainer_mail STREQUAL "")
  set(maintainer_mail "packager@vemlink.invalid")
endif()
set(VEM_MAINTAINER "${maintainer_name} <${maintainer_mail}>" CACHE STRING "The Debian package's maintainer")

# The package's documents: the copyright file and the changelog, compressed as Debian keeps it.
set(VEM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vemlink)
configure_file(data/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${GZIP} -9nkf ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)

# Everything `cmake --install` (and so `cpack`) takes from the build folder, without the tests:
# what scripts/run.sh builds.
add_custom_target(installable)
add_dependencies(installable ${VEM_PROGRAMS} man_pages package_docs vemctl_catalogues)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz data/copyright DESTINATION ${VEM_DOC_DIR})
install(FILES data/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vemlink)

# A Debian package of the same tree: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME vemlink)
set(CPACK_PACKAGE_CONTACT "${VEM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC link of the VEM-001 digital recorder")
set(CPACK_PACKAGE_DESCRIPTION "The VEM-001 is a portable digital recorder with a PC-card slot and a hard
disk, reached over USB through an FTDI serial chip. This package copies
recordings between the recorder's FAT16 volumes and the PC (long names
included), makes partitions, quick-formats, dumps and restores raw sectors
and wraps raw PCM samples into WAV files.
.
It holds the window (vemlink, Qt 6), the same operations on the command line
(vemctl, with bash completion) and an emulator of the recorder on image files
(vememu), together with a udev rule that gives the person at the desk access
to the recorder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws the window's SVG icon with a plugin no library links to; its Polish texts are data.
# vemctl mount unmounts with fusermount3 (fuse3), the desktop entry's action opens with xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n, fuse3, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
