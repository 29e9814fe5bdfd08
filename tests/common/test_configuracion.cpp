/*
 * Tests the store settings kept in tbl_app_configuracion through the config functions. It covers
 * the invoice type in row 69, the keys in rows 71 to 73 with the password encrypted, and missing
 * rows that read as empty and come back on save. It also covers the schema upgrade that restores
 * the store rows, the printed store heading, and the store-data dialog with its permission check.
 * Each test builds a fresh TiendaDePrueba and sets up state with direct SQL. It then reads results
 * both through config and through raw SQL via guardado and filas.
 */
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "../support/TestSupport.h"
#include "common/Configuracion.h"
#include "common/DatosTienda.h"
#include "common/Dialogos.h"
#include "common/Sesion.h"
#include "db/Schema.h"
#include "db/Secreto.h"
#include "db/Sql.h"
#include "printing/Report.h"

namespace {
// Reads the raw stored text of a row without going through config, so the test sees exactly what
// was written, such as the encrypted form of a password.
QString guardado(int id) {
    return db::valorUnico("select Valor from tbl_app_configuracion where Id = :id", {{"id", id}}).toString();
}
// Counts rows with this Id: 0 after a delete, 1 once a save has recreated it; 2 would show a
// duplicate insert.
int filas(int id) {
    return db::valorUnico("select count(*) from tbl_app_configuracion where Id = :id", {{"id", id}}).toInt();
}
// The texts of the store heading as a page and as a ticket print them.
QStringList encabezado(double ancho, QList<rpt::ItemImpreso>* items = nullptr) {
    // A width over 100 picks the letter page and anything narrower picks the ticket page. So 195.9
    // composes the page heading and 70.2 the ticket heading.
    rpt::Trabajo t;
    t.layout.pagina = ancho > 100 ? rpt::Pagina::carta() : rpt::Pagina::ticket(5);
    double y = 0;
    rpt::encabezadoTienda(t.layout.banda(rpt::TipoBanda::Titulo, 0), ancho, y);
    rpt::Documento d = rpt::componer(t);
    // The heading is laid out in the title band, so the items of the first band on the first page
    // are the heading's items.
    if (items) *items = d.paginas.first().bandas.first().items;
    return d.textos();
}
}  // namespace

class TestConfiguracion : public QObject {
    Q_OBJECT
  private slots:
    void tipoDeFactura_data();
    void tipoDeFactura();
    void clavesSeGuardanComoSeEscribieron_data();
    void clavesSeGuardanComoSeEscribieron();
    void filaFaltanteSeLeeVaciaYSeRecrea();
    void actualizacionAgregaLosDatosDeLaTienda();
    void encabezadoSaleDeLosDatosDeLaTienda();
    void dialogoDatosTienda();
    void dialogoDatosTiendaSoloConPermiso();
    void proveedorDeTimbrado40SeGuardaCifrado();
};

void TestConfiguracion::tipoDeFactura_data() {
    QTest::addColumn<QVariant>("valor");  // null: the row is missing
    QTest::addColumn<bool>("electronica");
    // Only the exact text "3" counts as electronic invoicing. A leading space, an empty value and
    // a missing row all read as not electronic.
    QTest::newRow("3") << QVariant("3") << true;
    QTest::newRow("1") << QVariant("1") << false;
    QTest::newRow("0") << QVariant("0") << false;
    QTest::newRow("vacío") << QVariant("") << false;
    QTest::newRow(" 3 con espacios") << QVariant(" 3") << false;
    QTest::newRow("fila faltante") << QVariant() << false;
}

void TestConfiguracion::tipoDeFactura() {
    QFETCH(QVariant, valor);
    QFETCH(bool, electronica);
    TiendaDePrueba t;
    // Keys are stored first so the test can check that tipoYClaves still returns them when row 69
    // is gone or holds an odd value.
    config::guardarClaves({"RFC1", "cta", "pw"});
    if (valor.isNull())
        db::ejecutar("delete from tbl_app_configuracion where Id = 69");
    else
        db::ejecutar("update tbl_app_configuracion set Valor = :v where Id = 69", {{"v", valor}});
    // Both readings must agree: tipoFactura on its own and the tipo returned by tipoYClaves.
    QCOMPARE(config::facturaElectronica(config::tipoFactura()), electronica);
    const config::TipoYClaves tc = config::tipoYClaves();
    QCOMPARE(config::facturaElectronica(tc.tipofac), electronica);
    QCOMPARE(tc.claves.rfc, QString("RFC1"));  // the keys still read without row 69
    QCOMPARE(tc.claves.pass, QString("pw"));
    // Storing the opposite setting checks the write side and shows a missing row is written again.
    // For example, row "3" reads as electronic, fijarFacturaElectronica(false) runs, and the row
    // then holds "1".
    config::fijarFacturaElectronica(!electronica);
    QCOMPARE(guardado(69), QString(electronica ? "1" : "3"));
}

void TestConfiguracion::clavesSeGuardanComoSeEscribieron_data() {
    QTest::addColumn<QString>("rfc");
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<QString>("pass");
    // Quotes and an SQL fragment must be stored literally and must not change the statement. The
    // count on tblcat_clientes at the end shows that table still exists.
    QTest::newRow("comillas") << "O'BRIEN010101"
                              << "cuenta'; drop table tblcat_clientes; --"
                              << "a'b\"c";
    QTest::newRow("vacías") << ""
                            << ""
                            << "";
    // Surrounding spaces in the keys are kept as written; they are not trimmed the way the dialog
    // trims URLs.
    QTest::newRow("acentos y espacios") << " MÉX010101 "
                                        << "Ñandú"
                                        << "contraseña con espacios ";
}

void TestConfiguracion::clavesSeGuardanComoSeEscribieron() {
    QFETCH(QString, rfc);
    QFETCH(QString, cuenta);
    QFETCH(QString, pass);
    TiendaDePrueba t;
    // Saving over earlier values shows the new save replaces them rather than keeping the old
    // ones.
    config::guardarClaves({"viejo", "viejo", "viejo"});
    config::guardarClaves({rfc, cuenta, pass});
    QCOMPARE(guardado(71), rfc);
    QCOMPARE(guardado(72), cuenta);
    // The password is kept encrypted (an empty one stays empty) and read back as written.
    QCOMPARE(guardado(73).isEmpty(), pass.isEmpty());
    // An empty password is stored empty, so only a non-empty one is checked for the encrypted
    // form.
    if (!pass.isEmpty()) QVERIFY(secreto::estaCifrado(guardado(73)));
    const config::Claves c = config::claves();
    QCOMPARE(c.rfc, rfc);
    QCOMPARE(c.cuenta, cuenta);
    QCOMPARE(c.pass, pass);
    QVERIFY(db::valorUnico("select count(*) from tblcat_clientes").isValid());
}

// A store whose file lost a row still reads it as empty, and saving brings it back
// instead of reporting a change that went nowhere.
void TestConfiguracion::filaFaltanteSeLeeVaciaYSeRecrea() {
    TiendaDePrueba t;
    config::guardarClaves({"R", "C", "P"});
    // Rows 72 and 85 are removed to imitate a store file that has lost rows.
    db::ejecutar("delete from tbl_app_configuracion where Id in (72, 85)");
    // The missing account reads as an empty string, while the RFC from row 71 is still returned.
    QCOMPARE(config::claves().cuenta, QString());
    QCOMPARE(config::claves().rfc, QString("R"));
    QCOMPARE(config::valor(85), QString());
    config::guardarClaves({"R2", "C2", "P2"});
    // Exactly one row after saving shows the write inserts a missing row instead of updating
    // nothing.
    QCOMPARE(filas(72), 1);
    QCOMPARE(guardado(72), QString("C2"));
    config::escribir(85, "logo.png");
    QCOMPARE(filas(85), 1);
    QCOMPARE(config::valor(85), QString("logo.png"));
}

void TestConfiguracion::actualizacionAgregaLosDatosDeLaTienda() {
    if (pruebaServidor::enServidor())
        QSKIP("stores on the server start at the current schema; old files are SQLite's");
    TiendaDePrueba t;
    // A store's file as the previous release left it.
    db::ejecutar("delete from tbl_app_configuracion where Id between 75 and 87 and Id <> 80");
    // Row 80 keeps a store's own value, to show the upgrade leaves existing rows untouched.
    db::ejecutar("update tbl_app_configuracion set Valor = 'PROPIO010101' where Id = 80");
    // Module 63 and its permissions are removed, so the upgrade must put them back with parent 40
    // and grant them to the administrator only.
    db::ejecutar("delete from tblctrl_modulos where Id = 63");
    db::ejecutar("delete from tblrel_permisos where Modulo = 63");
    // A second user who holds some other permission shows the upgrade does not grant module 63 to
    // every user.
    db::ejecutar("insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (2, 'Ana', 'ana', 'x')");
    db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (2, 2)");
    // Setting the version back to 2 makes reopening run the upgrade from that version on.
    db::ejecutar("update tbl_app_esquema set Version = 2");
    // Closing and reopening the same file runs the upgrade; creada being false confirms the file
    // already existed.
    db::cerrarConexion();
    db::Apertura a = db::abrirConexion(t.archivo());
    QVERIFY2(a.ok, qPrintable(a.error));
    QVERIFY(!a.creada);
    QCOMPARE(db::valorUnico("select Version from tbl_app_esquema").toInt(), esquema::kVersionActual);
    // Ids 75 to 87 inclusive are 13 rows: the 12 deleted ones recreated plus row 80, which was
    // kept.
    QCOMPARE(db::valorUnico("select count(*) from tbl_app_configuracion where Id between 75 and 87").toInt(),
             13);
    QCOMPARE(config::valor(config::RfcTienda), QString("PROPIO010101"));  // a value of the store's kept
    QCOMPARE(config::valor(config::LugarCFDI), QString());                // no one else's data in a store
    // A recreated row gets its default value.
    QCOMPARE(config::valor(config::TiempoEspera), QString("60"));
    QCOMPARE(db::valorUnico("select Padre from tblctrl_modulos where Id = 63").toInt(), 40);
    QVERIFY(sesion::TienePermiso(1, 63));   // the administrator
    QVERIFY(!sesion::TienePermiso(2, 63));  // a counter clerk
}

void TestConfiguracion::encabezadoSaleDeLosDatosDeLaTienda() {
    TiendaDePrueba t;
    // The test store's defaults give the first three heading lines: name, business name and the
    // RFC line.
    QCOMPARE(encabezado(195.9).mid(0, 3),
             QStringList({"KAVO Refaccionaria", "Casa Tolvane", "RFC: CTO850312KV4"}));
    config::escribir(config::NombreTienda, "Refaccionaria La Curva");
    config::escribir(config::RazonSocial, "Autopartes La Curva, S.A. de C.V.");
    config::escribir(config::RfcTienda, "ALC990101AB1");
    config::escribir(config::RegimenFiscal, "Régimen General de Ley Personas Morales");
    config::escribir(config::Domicilio, "Calz. Independencia 55, Guadalajara, Jal.");
    // The phone is left empty, and the expected list has six lines for seven fields, so an empty
    // value must print no line.
    config::escribir(config::Telefonos, "");
    config::escribir(config::Correo, "contacto@lacurva.mx");
    const QStringList esperado{"Refaccionaria La Curva",
                               "Autopartes La Curva, S.A. de C.V.",
                               "RFC: ALC990101AB1",
                               "Régimen General de Ley Personas Morales",
                               "Calz. Independencia 55, Guadalajara, Jal.",
                               "contacto@lacurva.mx"};
    QList<rpt::ItemImpreso> items;
    QCOMPARE(encabezado(195.9, &items), esperado);
    // The ticket width must print the same texts as the page width.
    QCOMPARE(encabezado(70.2), esperado);
    auto tiene = [&](rpt::Elemento::Tipo tipo) {
        return std::any_of(items.begin(), items.end(),
                           [&](const rpt::ItemImpreso& i) { return i.tipo == tipo; });
    };
    QVERIFY(tiene(rpt::Elemento::Logo));  // no logo file: the drawn mark
    // A logo file in the data folder takes the mark's place; a missing one does not.
    config::escribir(config::Logo, "logo.png");
    encabezado(195.9, &items);
    QVERIFY(tiene(rpt::Elemento::Logo));
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    // A real image saved under the configured name in the store folder switches the heading from
    // the drawn mark to an image item.
    QVERIFY(img.save(t.carpeta() + "/logo.png"));
    encabezado(195.9, &items);
    QVERIFY(!tiene(rpt::Elemento::Logo));
    QVERIFY(tiene(rpt::Elemento::Imagen));
}

void TestConfiguracion::dialogoDatosTienda() {
    TiendaDePrueba t(true);
    TFrmDatosTienda* d = dialogos().DatosTienda;
    QStringList vistos;
    // The script runs while the dialog is open. It records what the dialog shows, types new values
    // and presses Save twice.
    t.guion.dialogo = [&](QDialog* dlg) {
        vistos << control<QLineEdit>(dlg, "TxtNombre")->text()
               << control<QLineEdit>(dlg, "TxtLugarCFDI")->text();
        control<QLineEdit>(dlg, "TxtNombre")->setText("Refaccionaria O'Higgins & Hijos");
        // The spaces around the URL are expected to be trimmed when it is saved.
        control<QLineEdit>(dlg, "TxtServicio")
            ->setText(" https://timbrado.example.mx/ConexionRemotaCFDI32/ConexionRemota32.asmx ");
        // 0 seconds is outside the accepted 1 to 600 range. So this Save must be refused and the
        // dialog must stay visible, recorded as "1".
        control<QLineEdit>(dlg, "TxtSegundos")->setText("0");
        control<QPushButton>(dlg, "BtnGuardar")->click();  // refused: nothing stored
        vistos << QString::number(dlg->isVisible());
        control<QLineEdit>(dlg, "TxtSegundos")->setText("45");
        // The payment receipts' choices: shown as stored, kept as chosen.
        auto* modo = control<QComboBox>(dlg, "CmbComplementoPago");
        auto* forma = control<QComboBox>(dlg, "CmbFormaPagoAbonos");
        vistos << modo->currentData().toString() << forma->currentData().toString();
        // The combos hold stored codes as item data, so choices are made with findData rather than
        // by visible text.
        modo->setCurrentIndex(modo->findData("No emitir"));
        forma->setCurrentIndex(forma->findData("28"));
        control<QPushButton>(dlg, "BtnGuardar")->click();
        return dlg->result();
    };
    QVERIFY(d->abrir());
    // In order: the name and CFDI place as loaded, the "1" from the refused save, then the stored
    // payment-receipt mode and form code.
    QCOMPARE(vistos, QStringList({"KAVO Refaccionaria", "D.F.", "1", "Preguntar", "01"}));
    QCOMPARE(config::valor(esquema::kCfgComplementoPago), QString("No emitir"));
    QCOMPARE(config::valor(esquema::kCfgFormaPagoAbonos), QString("28"));
    // Exactly two messages appear: the range warning from the refused save and the confirmation
    // from the accepted one.
    QCOMPARE(t.guion.mostrados,
             QStringList({"Los segundos de espera deben ser un número entre 1 y 600, gracias",
                          "Cambios Guardados!"}));
    QCOMPARE(config::valor(config::NombreTienda), QString("Refaccionaria O'Higgins & Hijos"));
    QCOMPARE(config::servicio().url,
             QString("https://timbrado.example.mx/ConexionRemotaCFDI32/ConexionRemota32.asmx"));
    QCOMPARE(config::servicio().segundos, 45);
    // The heading shows the new name straight after the save.
    QCOMPARE(encabezado(195.9).first(), QString("Refaccionaria O'Higgins & Hijos"));
}

void TestConfiguracion::proveedorDeTimbrado40SeGuardaCifrado() {
    TiendaDePrueba t(true);
    TFrmDatosTienda* d = dialogos().DatosTienda;
    QStringList marcadores;
    auto guardar = [&](const QString& url, const QString& usuario, const QString& contrasena) {
        // The values are captured by copy because the script stays stored in t.guion after guardar
        // returns.
        t.guion.dialogo = [&, url, usuario, contrasena](QDialog* dlg) {
            auto* pw = control<QLineEdit>(dlg, "TxtContrasenaTimbrado40");
            // A kept password is never shown: the box opens empty.
            marcadores << pw->text() + "|" + pw->placeholderText();
            control<QLineEdit>(dlg, "TxtUrlTimbrado40")->setText(url);
            control<QLineEdit>(dlg, "TxtUsuarioTimbrado40")->setText(usuario);
            pw->setText(contrasena);
            control<QPushButton>(dlg, "BtnGuardar")->click();
            return dlg->result();
        };
        QVERIFY(d->abrir());
    };
    // The URL has spaces around it and the password a non-ASCII letter. This checks trimming, and
    // that encryption keeps UTF-8 text intact.
    guardar(" https://timbra.example.mx/api ", "tienda01", QString::fromUtf8("Señal$2026"));
    QCOMPARE(guardado(esquema::kCfgUrlTimbrado40), QString("https://timbra.example.mx/api"));
    QCOMPARE(guardado(esquema::kCfgUsuarioTimbrado40), QString("tienda01"));
    const QString cifrada = guardado(esquema::kCfgContrasenaTimbrado40);
    QVERIFY(secreto::estaCifrado(cifrada));
    // The stored text must not contain the readable part of the password.
    QVERIFY(!cifrada.contains(QString::fromUtf8("Señal")));
    QString claro;
    QVERIFY(secreto::descifrar(cifrada, &claro));
    QCOMPARE(claro, QString::fromUtf8("Señal$2026"));
    // Saved again without typing a password: the kept one stays.
    guardar("https://timbra.example.mx/api", "tienda02", QString());
    QCOMPARE(guardado(esquema::kCfgUsuarioTimbrado40), QString("tienda02"));
    QCOMPARE(guardado(esquema::kCfgContrasenaTimbrado40), cifrada);
    // First opening: an empty box with no hint. Second opening: an empty box whose hint says a
    // password is kept.
    QCOMPARE(marcadores,
             QStringList({"|", QString::fromUtf8("|(guardada; escribe otra para cambiarla)")}));
}

void TestConfiguracion::dialogoDatosTiendaSoloConPermiso() {
    TiendaDePrueba t(true);
    // Without the administrator's permission for module 63, abrir must refuse.
    db::ejecutar("delete from tblrel_permisos where Usuario = 1 and Modulo = 63");
    bool mostrado = false;
    t.guion.dialogo = [&](QDialog*) {
        mostrado = true;
        return 0;
    };
    QVERIFY(!dialogos().DatosTienda->abrir());
    // The script never ran, so the refusal happens before the dialog is shown.
    QVERIFY(!mostrado);
}

REFA_TEST_MAIN(TestConfiguracion)
#include "test_configuracion.moc"
