# Installing vemlink as a desktop program: the three programs, the window's desktop entry and
# icon, the udev rule for the recorder's FTDI chip, a manual page for each program (made from its
# --help by help2man when the programs are built) and bash completion for vemctl.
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
install(FILES data/vemctl.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vemctl)

# Manual pages from each program's --help, made again whenever the program is.
find_program(HELP2MAN help2man REQUIRED)
set(vemlink_summary "the window of the VEM-001 digital recorder's PC link")
set(vemctl_summary "the VEM-001 digital recorder's PC link on the command line")
set(vememu_summary "an emulator of the VEM-001 digital recorder on a pseudo-terminal")
set(VEM_MAN_PAGES)
foreach(program ${VEM_PROGRAMS})
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --version-string=${PROJECT_VERSION} "--name=${${program}_summary}"
            --output=${page} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND VEM_MAN_PAGES ${page})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${VEM_MAN_PAGES})
install(FILES ${VEM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A Debian package of the same tree.
set(CPACK_PACKAGE_NAME vemlink)
set(CPACK_PACKAGE_CONTACT "vemlink developers <vemlink@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC link of the VEM-001 digital recorder (window, command line, emulator)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
