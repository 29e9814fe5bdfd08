// The store's own mail: the SMTP exchange against a stand-in on loopback (each step's
// refusal named with the server's reply, the password never shown), the MIME message as an
// independent parser reads it, header injection refused, and the settings of "Datos de la
// Tienda" with its "Probar envío".
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QtTest>

#include "../support/TestSupport.h"
#include "SmtpPrueba.h"
#include "common/Configuracion.h"
#include "common/Correo.h"
#include "common/DatosTienda.h"
#include "common/Dialogos.h"
#include "db/Schema.h"
#include "db/Secreto.h"

namespace {
// The password has a symbol and a non-ASCII letter. This exercises UTF-8 in the login and lets the
// secrecy checks look for its encoded forms.
const QString kClave = QString::fromUtf8("Clave$ñ2026");

correo::Ajustes hacia(const SmtpPrueba& s, const QString& usuario = "tienda") {
    correo::Ajustes a;
    a.servidor = "127.0.0.1";
    a.puerto = s.puerto();
    a.seguridad = correo::Seguridad::Ninguna;
    a.usuario = usuario;
    a.contrasena = usuario.isEmpty() ? QString() : kClave;
    a.remitente = "facturas@tolvane.example";
    // The sender name holds a comma and an ampersand, so it must be quoted in the From header.
    a.nombreRemitente = QString::fromUtf8("Refacciones Tolvane, Jiménez & Hijos");
    a.segundos = 10;
    return a;
}

correo::Mensaje mensaje() {
    correo::Mensaje m;
    m.remitente = "facturas@tolvane.example";
    m.nombreRemitente = QString::fromUtf8("Refacciones Tolvane, Jiménez & Hijos");
    m.destinatarios = {"ingrid@correo.example", "conta@despacho.example"};
    m.asunto = QString::fromUtf8(
        "Factura A17 de Refacciones Tolvane: balatas, bujías y aceite para el Tsuru "
        "del señor Núñez (pedido especial)");
    // A line that is a single dot and one that starts with one (dot-stuffing), trailing
    // spaces, a line longer than 76 characters, accents and a sign outside Latin-1.
    m.cuerpo = QString::fromUtf8(
        "Estimado cliente:\n.\n.Punto al inicio\nCon espacio al final   \n"
        "Una línea muy larga que pasa de setenta y seis caracteres, con acentos (áéíóú ñ Ñ) y un "
        "signo = en medio, y sigue y sigue hasta el final 🚗.\nGracias.");
    QByteArray binario;
    // 7 and 256 share no factor, so i * 7 % 256 runs through every byte value in each 256 steps.
    for (int i = 0; i < 3000; ++i) binario += char(i * 7 % 256);
    // CRLF dot CRLF is the SMTP end-of-data sequence. The attachment must be encoded so this
    // sequence cannot end the message early.
    binario += "\r\n.\r\n";
    m.adjuntos << correo::Adjunto{"datos.bin", "application/octet-stream", binario}
               << correo::Adjunto{"0FA1B2C3-D4E5-4F60-8A7B-9C0D1E2F3A4B.xml", "application/xml",
                                  QString::fromUtf8("<?xml version=\"1.0\"?>\n<a b=\"ñ\"/>\n").toUtf8()};
    return m;
}

// Sends once and expects a FallaCorreo. It returns the error text and stores the failing step in
// *paso. An empty text with *paso unchanged means the send went through.
QString enviarEsperandoFalla(const correo::Ajustes& a, const correo::Mensaje& m, correo::Paso* paso) {
    try {
        correo::enviar(a, m);
    } catch (const correo::FallaCorreo& e) {
        *paso = e.paso();
        return e.mensaje();
    }
    return {};
}
}  // namespace

class TestCorreo : public QObject {
    Q_OBJECT

  private slots:
    // A message through each way of logging in, read back by Python's own e-mail parser.
    void envia_data() {
        QTest::addColumn<QString>("mecanismos");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("usado");
        // With PLAIN and LOGIN offered, the client is expected to choose PLAIN; with only LOGIN
        // offered it must use LOGIN.
        QTest::newRow("AUTH PLAIN") << "PLAIN LOGIN"
                                    << "tienda"
                                    << "PLAIN";
        QTest::newRow("AUTH LOGIN") << "LOGIN"
                                    << "tienda"
                                    << "LOGIN";
        // With no user, no mechanism is offered and no AUTH is expected.
        QTest::newRow("sin usuario") << ""
                                     << ""
                                     << "";
    }
    void envia() {
        QFETCH(QString, mecanismos);
        QFETCH(QString, usuario);
        QFETCH(QString, usado);
        SmtpPrueba s("aceptar", {"--clave", kClave, "--mecanismos", mecanismos});
        const correo::Mensaje m = mensaje();
        correo::enviar(hacia(s, usuario), m);
        const QList<QJsonObject> r = s.recibidos();
        QCOMPARE(r.size(), 1);
        const QJsonObject o = r.first();
        // The parser's defect list must be empty; a malformed MIME structure would show up here.
        QCOMPARE(o["defectos"].toArray().size(), 0);
        QCOMPARE(o["autenticaciones"].toArray().size(), usado.isEmpty() ? 0 : 1);
        if (!usado.isEmpty()) QCOMPARE(o["autenticaciones"].toArray().first().toString(), usado);
        QCOMPARE(o["remitente"].toString(), m.remitente);
        QCOMPARE(o["destinatarios"].toArray().size(), 2);
        QCOMPARE(o["destinatarios"][1].toString(), QString("conta@despacho.example"));
        QCOMPARE(o["asunto"].toString(), m.asunto);
        // One address whose name (comma and all) the parser quotes when it prints it.
        QCOMPARE(o["de"].toString(),
                 QString::fromUtf8("\"Refacciones Tolvane, Jiménez & Hijos\" <facturas@tolvane.example>"));
        QCOMPARE(o["para"].toArray().size(), 2);
        // The parser returns CRLF line ends, which are turned back into LF for the comparison.
        // This also checks that dot-stuffing was undone and trailing spaces kept.
        QCOMPARE(o["cuerpo"].toString().replace("\r\n", "\n"), m.cuerpo);
        for (const correo::Adjunto& a : m.adjuntos) QCOMPARE(SmtpPrueba::adjunto(o, a.nombre), a.contenido);
        // The raw message: every line within the limits, no 8-bit bytes in it.
        const QByteArray crudo = s.crudo(1);
        // 78 characters is the line limit of the Internet message format, so headers and encoded
        // parts must wrap within it.
        for (const QByteArray& l : crudo.split('\n')) QVERIFY2(l.size() <= 78, l.constData());
        // Only 7-bit bytes are allowed, so accents, the emoji and the binary attachment must all
        // be encoded.
        for (char c : crudo) QVERIFY(uchar(c) < 128);
    }

    // Each refusal names its step and carries the server's reply; the password never shows,
    // neither in clear nor as the encoded credentials a careless server repeats.
    void fallas_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("paso");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("autenticación rechazada")
            << "rechazar-auth" << int(correo::Paso::Autenticacion) << QString::fromUtf8("535 5.7.8");
        QTest::newRow("destinatario rechazado")
            << "rechazar-rcpt" << int(correo::Paso::Destinatario)
            << QString::fromUtf8("destinatario nadie@rechazado.example. Respuesta del servidor: 550 5.1.1");
        QTest::newRow("corte a media entrega")
            << "cortar-data" << int(correo::Paso::Datos) << QString::fromUtf8("cerró la conexión");
        // "lento" together with segundos = 1 makes the wait for the greeting time out.
        QTest::newRow("servidor que no contesta")
            << "lento" << int(correo::Paso::Saludo) << QString::fromUtf8("no respondió en 1 segundo");
        // A server that does not advertise STARTTLS, asked for with StartTls, must stop at the TLS
        // step.
        QTest::newRow("STARTTLS pedido y no ofrecido")
            << "aceptar" << int(correo::Paso::Tls) << QString::fromUtf8("no ofrece STARTTLS");
    }
    void fallas() {
        QFETCH(QString, modo);
        QFETCH(int, paso);
        QFETCH(QString, esperado);
        SmtpPrueba s(modo, {"--clave", kClave});
        correo::Ajustes a = hacia(s);
        a.segundos = modo == "lento" ? 1 : 10;
        if (paso == int(correo::Paso::Tls)) a.seguridad = correo::Seguridad::StartTls;
        correo::Mensaje m = mensaje();
        // The extra recipient is the one the rejecting mode refuses, so the RCPT error names it.
        m.destinatarios << "nadie@rechazado.example";
        // No row expects Configuracion, so a send that throws nothing fails the step comparison.
        correo::Paso p = correo::Paso::Configuracion;
        const QString texto = enviarEsperandoFalla(a, m, &p);
        QVERIFY2(texto.contains(esperado), qPrintable(texto));
        QCOMPARE(int(p), paso);
        QVERIFY2(texto.startsWith("No se pudo enviar el correo ("), qPrintable(texto));
        // These are the AUTH PLAIN credentials: NUL, user, NUL, password. The check also covers
        // the base64 form that a server might echo back.
        const QByteArray plano = QByteArray(1, '\0') + "tienda" + '\0' + kClave.toUtf8();
        for (const QString& secreto :
             {kClave, QString::fromLatin1(kClave.toUtf8().toBase64()), QString::fromLatin1(plano.toBase64())})
            QVERIFY2(!texto.contains(secreto), qPrintable(texto));
        QCOMPARE(s.recibidos().size(), 0);
    }

    // Nobody listening: the connection step says where it tried.
    void sinServidor() {
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost));
        const int puerto = libre.serverPort();
        // Listening and closing at once gives a loopback port with nobody on it, so the connection
        // is refused.
        libre.close();
        correo::Ajustes a;
        a.servidor = "127.0.0.1";
        a.puerto = puerto;
        a.seguridad = correo::Seguridad::Ninguna;
        a.remitente = "facturas@tolvane.example";
        a.segundos = 5;
        correo::Paso p = correo::Paso::Configuracion;
        const QString texto = enviarEsperandoFalla(a, mensaje(), &p);
        QCOMPARE(p, correo::Paso::Conexion);
        // The error must name the host and port it tried.
        QVERIFY2(texto.contains("127.0.0.1:" + QString::number(puerto)), qPrintable(texto));
    }

    // TLS (STARTTLS, or the whole connection) with a certificate the store trusts: the
    // credentials go only after it; a certificate nobody vouches for ends the exchange at the
    // TLS step.
    void tls_data() {
        QTest::addColumn<QString>("modo");
        QTest::newRow("STARTTLS") << "starttls";
        QTest::newRow("SSL/TLS") << "ssl";
    }
    void tls() {
        QFETCH(QString, modo);
        QTemporaryDir d;
        QProcess o;
        o.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                            "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                            "-keyout", d.filePath("llave.pem"), "-out", d.filePath("cert.pem")});
        QVERIFY(o.waitForFinished(60000));
        QCOMPARE(o.exitCode(), 0);
        SmtpPrueba s(
            modo, {"--clave", kClave, "--cert", d.filePath("cert.pem"), "--llave", d.filePath("llave.pem")});
        correo::Ajustes a = hacia(s);
        // localhost matches the certificate's name, so the only problem left on the first try is
        // that no known authority signed it.
        a.servidor = "localhost";
        a.seguridad = modo == "ssl" ? correo::Seguridad::SslTls : correo::Seguridad::StartTls;
        correo::Paso p = correo::Paso::Configuracion;
        QString texto = enviarEsperandoFalla(a, mensaje(), &p);
        QCOMPARE(p, correo::Paso::Tls);
        QVERIFY2(texto.contains("certificado"), qPrintable(texto));
        // Nothing was accepted: the exchange ended before any mail was handed over.
        QCOMPARE(s.recibidos().size(), 0);

        // Trusting the certificate itself as an extra authority lets the second send finish.
        a.autoridadesAdicionales = QSslCertificate::fromPath(d.filePath("cert.pem"));
        QCOMPARE(a.autoridadesAdicionales.size(), 1);
        correo::enviar(a, mensaje());
        QCOMPARE(s.recibidos().size(), 1);
        QVERIFY(s.recibidos().first()["cifrado"].toBool());
        QCOMPARE(s.recibidos().first()["autenticaciones"].toArray().size(), 1);
        QCOMPARE(s.recibidos().first()["asunto"].toString(), mensaje().asunto);
    }

    // Values from the database cannot add a header or an envelope command; a password goes
    // unencrypted only to this same machine.
    void inyeccion_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::newRow("asunto con salto") << "asunto"
                                          << "Factura A1\r\nBcc: otro@espia.example";
        // Both CR LF and a bare LF are tried, because either could start a new header line.
        QTest::newRow("asunto con LF") << "asunto"
                                       << "Factura A1\nBcc: otro@espia.example";
        QTest::newRow("destinatario con salto") << "destino"
                                                << "ingrid@correo.example\r\nBcc: otro@espia.example";
        // The angle brackets would close the address early and open a second one.
        QTest::newRow("destinatario con corchetes") << "destino"
                                                    << "ingrid@correo.example>, <otro@espia.example";
        QTest::newRow("destinatario con espacio") << "destino"
                                                  << "ingrid @correo.example";
        // A domain without a dot is refused.
        QTest::newRow("destinatario sin dominio") << "destino"
                                                  << "ingrid@correo";
        QTest::newRow("remitente con salto") << "remitente"
                                             << "facturas@tolvane.example\nRCPT TO:<x@y.example>";
        QTest::newRow("nombre con salto") << "nombre"
                                          << "Tolvane\r\nBcc: otro@espia.example";
        QTest::newRow("adjunto con ruta") << "adjunto"
                                          << "../../etc/passwd";
        QTest::newRow("adjunto con comillas") << "adjunto"
                                              << "a\".pdf";
    }
    void inyeccion() {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        correo::Mensaje m = mensaje();
        if (campo == "asunto") m.asunto = valor;
        if (campo == "destino") m.destinatarios = {valor};
        if (campo == "remitente") m.remitente = valor;
        if (campo == "nombre") m.nombreRemitente = valor;
        if (campo == "adjunto") m.adjuntos.first().nombre = valor;
        // componer must throw falla::Entrada for each bad field; the date is only the required
        // argument.
        QVERIFY_THROWS_EXCEPTION(falla::Entrada, correo::componer(m, QDateTime::currentDateTime()));
        // Recipients are also checked through direcciones, which parses typed address lists.
        if (campo == "destino") QVERIFY_THROWS_EXCEPTION(falla::Entrada, correo::direcciones(valor));
    }
    void direcciones() {
        // Semicolons and commas both separate, and spaces are trimmed. An empty last entry is
        // dropped, and a repeat differing only in case is kept once, in its first spelling.
        QCOMPARE(
            correo::direcciones(" ingrid@correo.example; conta@despacho.example ,INGRID@correo.example,"),
            QStringList({"ingrid@correo.example", "conta@despacho.example"}));
        // A list with no address at all is refused.
        QVERIFY_THROWS_EXCEPTION(falla::Entrada, correo::direcciones(" ; "));
        try {
            correo::direcciones("ingrid@correo.example; conta(at)despacho");
            QFAIL("aceptada");
        } catch (const falla::Entrada& e) {
            // The error names the bad entry so the user can find it.
            QVERIFY2(e.mensaje().contains("conta(at)despacho"), qPrintable(e.mensaje()));
        }
    }
    void sinCifrarSoloLocal() {
        correo::Ajustes a;
        a.servidor = "smtp.tolvane.example";
        a.puerto = 25;
        a.seguridad = correo::Seguridad::Ninguna;
        a.usuario = "tienda";
        a.contrasena = kClave;
        a.remitente = "facturas@tolvane.example";
        // Datos is only a starting value; it is overwritten if the send fails at the configuration
        // step.
        correo::Paso p = correo::Paso::Datos;
        const QString texto = enviarEsperandoFalla(a, mensaje(), &p);
        // A remote server with a password and no TLS is refused before any connection is made.
        QCOMPARE(p, correo::Paso::Configuracion);
        QVERIFY2(texto.contains("STARTTLS o SSL/TLS"), qPrintable(texto));
        // errorAlGuardar applies the same rule to the settings before they are stored.
        QVERIFY(!correo::errorAlGuardar(a).isEmpty());
        a.usuario.clear();  // no credentials to protect: a plain relay is allowed
        QVERIFY(correo::errorAlGuardar(a).isEmpty());
        a.usuario = "tienda";
        a.servidor = "localhost";
        // localhost may go unencrypted even with a password.
        QVERIFY(correo::errorAlGuardar(a).isEmpty());
    }

    // "Datos de la Tienda": the server saved, the password encrypted and never shown again,
    // "Probar envío" mails the sender with the kept password.
    void datosDeLaTienda() {
        TiendaDePrueba t(true);
        // A new store starts with port 587 and STARTTLS.
        QCOMPARE(config::valor(esquema::kCfgSmtpPuerto), QString("587"));
        QCOMPARE(config::valor(esquema::kCfgSmtpSeguridad), QString("STARTTLS"));
        SmtpPrueba s("aceptar", {"--clave", kClave});
        TFrmDatosTienda* d = dialogos().DatosTienda;
        QStringList vistos;
        t.guion.dialogo = [&](QDialog* dlg) {
            auto* pw = control<QLineEdit>(dlg, "TxtSmtpContrasena");
            vistos << pw->text() + "|" + pw->placeholderText();
            // The spaces around the server name are expected to be trimmed on save.
            control<QLineEdit>(dlg, "TxtSmtpServidor")->setText(" 127.0.0.1 ");
            control<QLineEdit>(dlg, "TxtSmtpPuerto")->setText(QString::number(s.puerto()));
            auto* seg = control<QComboBox>(dlg, "CmbSmtpSeguridad");
            // "Ninguna" is accepted here because the server is 127.0.0.1.
            seg->setCurrentIndex(seg->findText("Ninguna"));
            control<QLineEdit>(dlg, "TxtSmtpUsuario")->setText("tienda");
            control<QLineEdit>(dlg, "TxtSmtpRemitente")->setText("facturas@tolvane.example");
            control<QLineEdit>(dlg, "TxtSmtpNombreRemitente")
                ->setText(QString::fromUtf8("Tolvane Refacciones"));
            // An address without a dotted domain, so the first Save is refused and the dialog
            // stays visible.
            control<QLineEdit>(dlg, "TxtSmtpRemitente")->setText("facturas@tolvane");  // refused
            control<QPushButton>(dlg, "BtnGuardar")->click();
            vistos << QString::number(dlg->isVisible());
            control<QLineEdit>(dlg, "TxtSmtpRemitente")->setText("facturas@tolvane.example");
            // The password is typed only before the second Save, the one that is accepted.
            pw->setText(kClave);
            control<QPushButton>(dlg, "BtnGuardar")->click();
            return dlg->result();
        };
        QVERIFY(d->abrir());
        QCOMPARE(t.guion.mostrados.size(), 2);
        QVERIFY2(t.guion.mostrados[0].contains("remitente no es válida"), qPrintable(t.guion.mostrados[0]));
        QCOMPARE(t.guion.mostrados[1], QString("Cambios Guardados!"));
        QCOMPARE(config::valor(esquema::kCfgSmtpServidor), QString("127.0.0.1"));
        QCOMPARE(config::valor(esquema::kCfgSmtpSeguridad), QString("Ninguna"));
        const QString cifrada = config::valor(esquema::kCfgSmtpContrasena);
        QVERIFY(secreto::estaCifrado(cifrada));
        QVERIFY(!cifrada.contains(kClave));

        // Opened again: the password box is empty; "Probar envío" uses the kept one.
        t.guion.limpiar();
        t.guion.dialogo = [&](QDialog* dlg) {
            auto* pw = control<QLineEdit>(dlg, "TxtSmtpContrasena");
            vistos << pw->text() + "|" + pw->placeholderText();
            control<QPushButton>(dlg, "BtnProbarCorreo")->click();
            // The dialog is left without saving. The stored ciphertext is compared afterwards to
            // show the test send did not rewrite it.
            return 0;
        };
        QVERIFY(d->abrir());
        // In order: the empty box of the first opening, the "1" of the refused save, and the hint
        // shown on the second opening.
        QCOMPARE(vistos,
                 QStringList({"|", "1", QString::fromUtf8("|(guardada; escribe otra para cambiarla)")}));
        QCOMPARE(
            t.guion.mostrados,
            QStringList(
                {"Correo de prueba enviado a facturas@tolvane.example; revisa que haya llegado, gracias"}));
        const QList<QJsonObject> r = s.recibidos();
        QCOMPARE(r.size(), 1);
        // The test mail goes to the sender address itself.
        QCOMPARE(r.first()["destinatarios"].toArray(), QJsonArray({"facturas@tolvane.example"}));
        QCOMPARE(r.first()["asunto"].toString(), QString::fromUtf8("Prueba de envío de correo"));
        QCOMPARE(r.first()["de"].toString(),
                 QString::fromUtf8("Tolvane Refacciones <facturas@tolvane.example>"));
        QCOMPARE(config::valor(esquema::kCfgSmtpContrasena), cifrada);
    }

    // The dialog with its mail page still fits a small screen (800 x 600 less the taskbar);
    // REFA_CAPTURAS=<folder> keeps a picture of each page to look at.
    void datosDeLaTiendaEnPantallaChica() {
        TiendaDePrueba t(true);
        QSize minimo;
        t.guion.dialogo = [&](QDialog* dlg) {
            // Each tab can need a different size, so the minimum is taken on every page and the
            // largest is kept.
            minimo = dlg->minimumSizeHint();
            auto* tabs = control<QTabWidget>(dlg, "TabsDatos");
            dlg->resize(dlg->minimumSizeHint().expandedTo(QSize(680, 0)));
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                minimo = minimo.expandedTo(dlg->minimumSizeHint());
                if (!qEnvironmentVariableIsEmpty("REFA_CAPTURAS"))
                    dlg->grab().save(qEnvironmentVariable("REFA_CAPTURAS") +
                                     QString("/datos-tienda-%1.png").arg(i));
            }
            return 0;
        };
        QVERIFY(dialogos().DatosTienda->abrir());
        // The largest minimum over all pages must fit within 800 by 531.
        QVERIFY2(minimo.width() <= 800 && minimo.height() <= 531,
                 qPrintable(QString("%1x%2").arg(minimo.width()).arg(minimo.height())));
    }
};

REFA_TEST_MAIN(TestCorreo)
#include "test_correo.moc"
