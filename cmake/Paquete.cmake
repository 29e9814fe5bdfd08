# The Debian package of the program (cpack -G DEB in the build folder): the program in
# /usr/bin, its menu entry, icon and manual page, its copyright and changelog. The
# libraries it links are found by dpkg-shlibdeps; what it loads or runs at run time is
# named: Qt's SQLite and PostgreSQL drivers, the SVG plugin of the toolbar icons, the
# window system, the translations, the font, and pg_dump/pg_restore for server backups.
# Installing (and packaging) needs only the program built, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS refaccionaria RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/paquete/kavo-refaccionaria.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/paquete/kavo-refaccionaria.svg DESTINATION share/icons/hicolor/scalable/apps)

# Debian keeps manual pages and changelogs compressed, without a time stamp.
set(REFA_PAQUETE_GZ ${CMAKE_BINARY_DIR}/paquete-gz)
file(MAKE_DIRECTORY ${REFA_PAQUETE_GZ})
foreach(par "refaccionaria.1;refaccionaria.1.gz" "changelog;changelog.gz")
  list(GET par 0 fuente)
  list(GET par 1 destino)
  execute_process(COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/paquete/${fuente}
                  OUTPUT_FILE ${REFA_PAQUETE_GZ}/${destino} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/paquete/refaccionaria.1 ${CMAKE_SOURCE_DIR}/paquete/changelog)
install(FILES ${REFA_PAQUETE_GZ}/refaccionaria.1.gz DESTINATION share/man/man1)
install(FILES ${REFA_PAQUETE_GZ}/changelog.gz ${CMAKE_SOURCE_DIR}/paquete/copyright
        DESTINATION share/doc/kavo-refaccionaria)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavo-refaccionaria)
set(CPACK_PACKAGE_VENDOR "Casa Tolvane")
set(CPACK_PACKAGE_CONTACT "Casa Tolvane <soporte@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Punto de venta, crédito, facturación e inventario para refaccionarias")
# CPack puts the summary first; this is the extended description that follows it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lleva el mostrador de una refaccionaria: ventas con ticket, cotizaciones,
crédito y cobranza, devoluciones, facturas electrónicas (CFDI) y en papel,
compras y cuentas por pagar, catálogo de partes por marca, modelo y año,
existencias, reportes y etiquetas.
.
Trabaja con una base de datos SQLite en el equipo o con un servidor
PostgreSQL compartido por varias estaciones; imprime en las impresoras del
sistema y en impresoras de tickets ESC/POS.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, postgresql-client")
include(CPack)
