# The Debian package of the program (cpack -G DEB in the build folder): the program in
# /usr/bin, its menu entry and icon; the libraries it links found by dpkg-shlibdeps, and
# what Qt loads at run time (the SQLite driver, the window system, the translations) named.
# Installing (and packaging) needs only the program built, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS refaccionaria RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/paquete/kavo-refaccionaria.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/paquete/kavo-refaccionaria.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavo-refaccionaria)
set(CPACK_PACKAGE_VENDOR "Casa Tolvane")
set(CPACK_PACKAGE_CONTACT "Casa Tolvane <soporte@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Punto de venta, crédito, facturación e inventario para refaccionarias")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
