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
# Debian's policy files: the copyright as it is, the changelog and the manual page compressed
# as lintian wants them (best compression, no name or time stamp inside).
find_program(KOVRA_GZIP gzip REQUIRED)
set(KOVRA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(KOVRA_COMPRESSED_DOCS "")
foreach(doc kovra.1 changelog)
  add_custom_command(OUTPUT ${KOVRA_PACKAGING_OUT}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/${doc} ${KOVRA_PACKAGING_OUT}/${doc}
    COMMAND ${KOVRA_GZIP} -9nf ${KOVRA_PACKAGING_OUT}/${doc}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${doc} VERBATIM)
  list(APPEND KOVRA_COMPRESSED_DOCS ${KOVRA_PACKAGING_OUT}/${doc}.gz)
endforeach()
add_custom_target(kovra_package_docs ALL DEPENDS ${KOVRA_COMPRESSED_DOCS})
install(FILES ${KOVRA_PACKAGING_OUT}/kovra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${KOVRA_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kovra)
# The analysis harness beside the installed program, for the installation's own test only:
# `cmake --install build --component harness`; never in the package.
install(TARGETS analyse_log RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kovra
        COMPONENT harness EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME kovra)
set(CPACK_PACKAGE_VENDOR "Kovra")
# The project, not a person, answers for the package.
set(CPACK_PACKAGE_CONTACT "Kovra <packages@kovra.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web server log analyser with reports (Chinese interface)")
set(CPACK_PACKAGE_DESCRIPTION "\
Kovra keeps a list of web sites and analyses their access logs (W3C extended,
Netscape, IIS and common or combined logs), read from disk or downloaded from
the site's FTP server. It groups hits into visitors and visits, locates client
addresses by region and provider, and keeps per-day statistics in an SQLite
database of each user's own.
Reports for a day, a month or any period show lists with charts and export as
HTML pages and Excel workbooks. The user interface is in Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# The libraries the program links are found by dpkg-shlibdeps (dpkg-dev); what it only loads
# at run time is named: the Chinese font and Qt's own Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
# Exports and the help page open through xdg-open; a desktop without it is the exception.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
