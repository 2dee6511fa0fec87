# The release archive for Windows, through CPack: quorvane.exe stripped, the README, our licence,
# and what the LGPL asks of a program with Qt linked in statically: Qt's licence and where both
# sources are.
find_package(Qt6 REQUIRED COMPONENTS Core)
set(QUORVANE_QT_SOURCE_VERSION "" CACHE STRING
  "Version of Debian's qt6-base source package the static Qt was built from")
set(QUORVANE_COMMIT "" CACHE STRING "Commit of Quorvane's source the archive is made from")

install(TARGETS quorvane RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY.txt.in THIRD-PARTY.txt @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY.txt DESTINATION .)
# The licence texts as Debian ships them; Qt's source holds the same.
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION licenses RENAME LGPL-3.txt)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt)
install(FILES /usr/share/doc/libqt6core6/copyright DESTINATION licenses
  RENAME qt6-base-copyright.txt)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses
  RENAME mingw-w64-copyright.txt)

# The installer, quorvane-<version>-windows-x64.msi beside the archive, made by wixl (Debian's
# msitools) from packaging/windows/quorvane.wxs: what the archive holds but the README, stripped.
find_program(QUORVANE_WIXL wixl)
if(QUORVANE_WIXL)
  set(msi_files ${CMAKE_BINARY_DIR}/msi)
  set(QUORVANE_MSI ${CMAKE_BINARY_DIR}/quorvane-${PROJECT_VERSION}-windows-x64.msi)
  set(windows_files ${PROJECT_SOURCE_DIR}/packaging/windows)
  add_custom_command(OUTPUT ${QUORVANE_MSI}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_files}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${msi_files}/stage --strip
    COMMAND ${CMAKE_COMMAND} -E rm ${msi_files}/stage/README.md
    COMMAND ${CMAKE_COMMAND} -DWIXL=${QUORVANE_WIXL} -DSTAGE=${msi_files}/stage
      -DVERSION=${PROJECT_VERSION} -DOUTPUT=${QUORVANE_MSI} -P ${windows_files}/msi.cmake
    DEPENDS quorvane ${windows_files}/quorvane.wxs ${windows_files}/msi.cmake
      ${windows_files}/quorvane.ico ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY.txt
    COMMENT "Building the installer ${QUORVANE_MSI}" VERBATIM)
  add_custom_target(quorvane_msi ALL DEPENDS ${QUORVANE_MSI})
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME quorvane-${PROJECT_VERSION}-windows-x64)
include(CPack)
