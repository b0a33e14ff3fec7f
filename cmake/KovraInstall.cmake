# `cmake --install` lays the program out as a Linux desktop program: bin/kovra, what it ships
# with under share/kovra/ (found from bin/ by platform/ProgramFolders), a menu entry and an
# icon. `cpack -G DEB` makes the Debian package of the same tree.
install(TARGETS kovra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${KOVRA_DATA_SOURCE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kovra
        PATTERN iptable EXCLUDE)
install(FILES ${KOVRA_BIN_DIR}/ip.dbf DESTINATION ${CMAKE_INSTALL_DATADIR}/kovra)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kovra.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kovra.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The analysis harness beside the installed program, for the installation's own test only:
# `cmake --install build --component harness`; never in the package.
install(TARGETS analyse_log RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kovra
        COMPONENT harness EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME kovra)
set(CPACK_PACKAGE_VENDOR "Kovra")
set(CPACK_PACKAGE_CONTACT "Kovra maintainers <kovra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Web server log analyser with reports (Chinese interface)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# The libraries the program links are found by dpkg-shlibdeps (dpkg-dev); what it only loads
# at run time is named: the Chinese font and Qt's own Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
include(CPack)
