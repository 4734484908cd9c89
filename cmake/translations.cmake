# vemctl's messages in other languages: po/vemctl.pot made by xgettext from the command line's
# sources (the target vemctl_pot, in the build folder), each po/LANG.po compiled by msgfmt into
# locale/LANG/LC_MESSAGES/vemctl.mo of the build (VEM_LOCALEDIR=BUILD/locale runs vemctl on it)
# and installed under share/locale. The program looks for its catalogues beside itself.

find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)

file(RELATIVE_PATH VEM_LOCALEDIR_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LOCALEDIR})
target_compile_definitions(vemctl PRIVATE VEM_LOCALEDIR_FROM_BIN="${VEM_LOCALEDIR_FROM_BIN}")

# The core's reasons are the command line's messages too: their table is read with its sources.
file(GLOB VEM_CLI_MESSAGE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/cli/*.cpp ${PROJECT_SOURCE_DIR}/src/cli/*.h
     ${PROJECT_SOURCE_DIR}/src/model/reasons.cpp)
set(VEM_POT ${PROJECT_BINARY_DIR}/po/vemctl.pot)
add_custom_command(
  OUTPUT ${VEM_POT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/po
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --add-comments=TRANSLATORS:
          --package-name=vemctl --package-version=${PROJECT_VERSION}
          --sort-by-file --output=${VEM_POT} ${VEM_CLI_MESSAGE_SOURCES}
  DEPENDS ${VEM_CLI_MESSAGE_SOURCES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "The messages of vemctl (vemctl.pot)"
  VERBATIM)
add_custom_target(vemctl_pot ALL DEPENDS ${VEM_POT})

file(GLOB VEM_PO_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(VEM_MO_FILES)
foreach(po ${VEM_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  set(mo ${PROJECT_BINARY_DIR}/locale/${lang}/LC_MESSAGES/vemctl.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check --output-file=${mo} ${po}
    DEPENDS ${po}
    COMMENT "The ${lang} messages of vemctl"
    VERBATIM)
  list(APPEND VEM_MO_FILES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(vemctl_catalogues ALL DEPENDS ${VEM_MO_FILES})
