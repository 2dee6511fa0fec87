# Installing on Linux: the executable, its menu entry, icons and AppStream metadata where desktops
# and software centres look for them, and a Debian package of the same through CPack.
include(GNUInstallDirs)

set(QUORVANE_APP_ID org.quorvane.Quorvane)
set(QUORVANE_CONTACT "${CPACK_PACKAGE_VENDOR} <quorvane@users.noreply.invalid>")
set(linux_files ${PROJECT_SOURCE_DIR}/packaging/linux)
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${linux_files}/${QUORVANE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_files}/${QUORVANE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${linux_files}/${QUORVANE_APP_ID}.svg DESTINATION ${icons}/scalable/apps)
foreach(size 48 256)
  install(FILES ${linux_files}/${QUORVANE_APP_ID}-${size}.png
    DESTINATION ${icons}/${size}x${size}/apps RENAME ${QUORVANE_APP_ID}.png)
endforeach()

# Debian wants the licence as a machine-readable copyright file, and the manual page and the
# changelog compressed the reproducible way.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" license_terms "${license}")
string(STRIP "${license_terms}" license_terms)
string(REGEX REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REGEX REPLACE "\n" "\n " license_terms "${license_terms}")
set(package_doc ${CMAKE_CURRENT_BINARY_DIR}/package-doc)
file(WRITE ${package_doc}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Quorvane\n"
  "Upstream-Contact: ${QUORVANE_CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 ${CPACK_PACKAGE_VENDOR}\n"
  "License: Expat\n"
  " ${license_terms}\n")
configure_file(${linux_files}/quorvane.1.in ${package_doc}/quorvane.1 @ONLY)
find_program(QUORVANE_GZIP gzip REQUIRED)
set(compressed)
foreach(source ${package_doc}/quorvane.1 ${linux_files}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${package_doc}/${name}.gz
    COMMAND ${QUORVANE_GZIP} -9 -n -c ${source} > ${package_doc}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${package_doc}/${name}.gz)
endforeach()
add_custom_target(quorvane_package_doc ALL DEPENDS ${compressed})
install(FILES ${package_doc}/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${package_doc}/copyright ${package_doc}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${QUORVANE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player shop logs, credits and org tax for Anarchy Online")
# Lines of at most 80 columns, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quorvane finds your characters in the Anarchy Online game folder and shows"
  "one character's player shop sales log, or all of them together, cleaned of"
  "the game's markup. It adds up the credits and splits that income into the"
  "organisation's share, at a percentage you set, and the profit."
  ""
  "It only reads the game's files. Its one file of its own, QuorvaneCfg.ini,"
  "lies in ~/.config/Quorvane/; a copy run from a folder of your own keeps it"
  "beside itself instead.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The program knows itself installed by the bin folder of the prefix it was configured with, so
# the package comes from a build configured with this prefix (scripts/package-deb).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt 6 libraries and the C++ runtime, as dpkg-shlibdeps finds them in the executable, and
# Qt's translations, from which the program loads Qt's own texts in German.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
include(CPack)
