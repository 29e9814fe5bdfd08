#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/TicketeraEstacion.h"
#include "db/Sql.h"
#include "pos/GuardarVenta.h"
#include "pos/TicketsVenta.h"
#include "pos/Ventas.h"
#include "printing/Report.h"
#include "printing/Ticketera.h"

// Tickets on a station's receipt printer, checked against a fake printer that records
// every byte it receives: on the network (a local port) or as a device file.
namespace {
const QByteArray kInicio("\x1b@", 2);
const QByteArray kCajon("\x1bp\x00\x19\xfa", 5);
const QByteArray kCorte(
    "\x1b"
    "d\x04\x1dV\x01",
    6);

class ImpresoraFalsa : public QObject {
  public:
    ImpresoraFalsa() {
        servidor.listen(QHostAddress::LocalHost);
        connect(&servidor, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = servidor.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { recibido += s->readAll(); });
        });
    }
    QString direccion() const { return "127.0.0.1:" + QString::number(servidor.serverPort()); }
    QTcpServer servidor;
    QByteArray recibido;
};

QByteArray esperarBytes(ImpresoraFalsa& f, const QByteArray& final) {
    for (int i = 0; i < 100 && !f.recibido.endsWith(final); ++i) QTest::qWait(50);
    return f.recibido;
}

void usarTicketera(const QString& destino, int columnas = 48, const QString& pagina = "PC850") {
    ticketera::Ajustes a;
    a.destino = destino;
    a.columnas = columnas;
    a.paginaCodigos = pagina;
    ticketera::guardarAjustes(a);
}

// The printed lines, without the printer's commands.
QList<QByteArray> lineasImpresas(QByteArray b) {
    const int codigo = int(b.indexOf("\x1bt"));
    if (codigo >= 0) b.remove(codigo, 3);
    for (const QByteArray& orden : {kInicio, kCajon, kCorte,
                                    QByteArray("\x1b"
                                               "E\x01",
                                               3),
                                    QByteArray("\x1b"
                                               "E\x00",
                                               3)})
        b.replace(orden, "");
    return b.split('\n');
}

struct Mostrador {
    TiendaDePrueba t{true};
    std::unique_ptr<TFrmVentas> v;
    Mostrador() {
        const int m = t.marca("NISAN");
        t.producto("PIÑÓN DE ARRANQUE ¿ORIGINAL?", 1234.56 / 2, 300, 10, m, t.modelo(m, "TSURU"));
        t.producto("TAPON", 0.5, 0.1, 10);
        v = std::make_unique<TFrmVentas>();
    }
    void vender() {
        for (auto [parte, cantidad] : {std::pair{"PIÑÓN", "2"}, std::pair{"TAPON", "3"}}) {
            auto* d = control<QLineEdit>(v.get(), "TxtDescripcion");
            d->setText(parte);
            auto* q = control<QLineEdit>(v.get(), "TxtCantidad");
            q->setText(cantidad);
            QTest::keyClick(q, Qt::Key_Return);
        }
        t.guion.dialogo = [](QDialog* d) {
            d->findChild<QPushButton*>("BitBtn1")->click();
            return d->result();
        };
        control<QPushButton>(v.get(), "BitBtn7")->click();
    }
};
}  // namespace

class TestTicketera : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void paginasDeCodigos_data();
    void paginasDeCodigos();
    void ventaDeContadoAbreElCajonYCorta();
    void ventaACreditoDosCopiasSinCajonEnUnDispositivo();
    void columnasDeLaImpresora_data();
    void columnasDeLaImpresora();
    void impresoraApagadaImprimeComoSiempre();
    void ajustesDeLaEstacionConPaginaDePrueba();

  private:
    QTemporaryDir config_;
};

void TestTicketera::initTestCase() {
    // The station's settings of this test stay in a folder of its own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
}

void TestTicketera::init() {
    usarTicketera(QString());
}

void TestTicketera::paginasDeCodigos_data() {
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PC850 eñe, acentos y signos") << "PC850"
                                                 << "Piñón ¿Sí? ¡Ñandú! ÁÉÍÓÚ"
                                                 << QByteArray(
                                                        "Pi\xa4\xa2n \xa8S\xa1? \xad\xa5"
                                                        "and\xa3! \xb5\x90\xd6\xe0\xe9");
    QTest::newRow("PC858 con euro") << "PC858"
                                    << "ñ€" << QByteArray("\xa4\xd5");
    QTest::newRow("WPC1252") << "WPC1252"
                             << "Año ¿€?" << QByteArray("A\xf1o \xbf\x80?");
    QTest::newRow("PC437 sin mayúsculas acentuadas") << "PC437"
                                                     << "ÁRBOL ÑOÑO é" << QByteArray("ARBOL \xa5O\xa5O \x82");
    QTest::newRow("lo que no tiene la página") << "PC850"
                                               << "ş→" << QByteArray("s?");
}

void TestTicketera::paginasDeCodigos() {
    QFETCH(QString, pagina);
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ticketera::codificar(texto, pagina), bytes);
}

void TestTicketera::ventaDeContadoAbreElCajonYCorta() {
    Mostrador m;
    ImpresoraFalsa impresora;
    usarTicketera(impresora.direccion());
    m.vender();
    const QByteArray b = esperarBytes(impresora, kCorte);
    QVERIFY(rpt::prueba::impresos().isEmpty());  // not on the system's printer
    QVERIFY2(b.startsWith(kInicio + QByteArray("\x1bt\x02", 3) + kCajon), b.left(12).toHex().constData());
    QVERIFY(b.endsWith(kCorte));
    QCOMPARE(b.count(kCorte), 1);
    const QList<QByteArray> lineas = lineasImpresas(b);
    for (const QByteArray& l : lineas) QVERIFY2(l.size() <= 48, l.constData());
    auto linea = [&](const QByteArray& parte) {
        for (const QByteArray& l : lineas)
            if (l.contains(parte)) return l;
        return QByteArray();
    };
    QVERIFY(!linea("PI\xa5\xe0N DE ARRANQUE \xa8ORIGINAL? NISAN TSURU 00-05").isEmpty());
    const QByteArray total = linea("Total");
    QVERIFY2(total.contains("$1,236.06"), total.constData());
    QVERIFY(total.endsWith("$1,236.06"));  // right-aligned in the last column
    QVERIFY(!linea("Nota de Venta:").isEmpty());
    QVERIFY(linea("Nota de Venta:").contains("No. 1"));
    QVERIFY(!linea("Recib\xa1 la mercanc\xa1"
                   "a en buen estado:")
                 .isEmpty());
    QVERIFY(linea("-----").count('-') == 48);
    // Bold rows (the captions) are set and reset.
    QCOMPARE(b.count(QByteArray("\x1b"
                                "E\x01",
                                3)),
             b.count(QByteArray("\x1b"
                                "E\x00",
                                3)));
    QVERIFY(
        b.contains(QByteArray("\x1b"
                              "E\x01",
                              3)));
}

void TestTicketera::ventaACreditoDosCopiasSinCajonEnUnDispositivo() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN PÉREZ");
    pos::LineaTicket l;
    l.clave = t.producto("BALATA", 100);
    l.cantidad = "1";
    l.parte = "BALATA";
    l.precio = 100;
    pos::DatosVenta v;
    v.lineas = {l};
    v.total = 100;
    v.credito = true;
    v.cliente = c;
    v.diasCredito = 30;
    const int venta = pos::guardarVenta(v, "caja1");
    QTemporaryDir dir;
    const QString dispositivo = dir.filePath("lp0");  // a device file as a USB printer has
    QFile(dispositivo).open(QIODevice::WriteOnly);
    usarTicketera(dispositivo, 48, "WPC1252");
    pos::imprimirNotaDeVenta(venta, {}, true);
    QFile f(dispositivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    QVERIFY(b.startsWith(kInicio + QByteArray("\x1bt\x10", 3)));
    QVERIFY(!b.contains(kCajon));  // a credit sale takes no cash
    QCOMPARE(b.count(kCorte), 2);  // the customer's copy and the store's, each cut
    QCOMPARE(b.count("pagar\xe9 incondicionalmente"), 2);
}

void TestTicketera::columnasDeLaImpresora_data() {
    QTest::addColumn<int>("columnas");
    QTest::newRow("80 mm") << 48;
    QTest::newRow("58 mm") << 32;
}

void TestTicketera::columnasDeLaImpresora() {
    QFETCH(int, columnas);
    Mostrador m;
    ImpresoraFalsa impresora;
    usarTicketera(impresora.direccion(), columnas);
    m.vender();
    const QByteArray b = esperarBytes(impresora, kCorte);
    qInfo().noquote() << QString::fromLatin1(lineasImpresas(b).join('\n'));
    int conTotal = 0;
    for (const QByteArray& l : lineasImpresas(b)) {
        QVERIFY2(l.size() <= columnas, l.constData());
        if (l.contains("Total")) conTotal += l.endsWith("$1,236.06");
    }
    QCOMPARE(conTotal, 1);
    // The description wraps at a word rather than being cut off.
    QVERIFY(b.contains("ARRANQUE"));
    QVERIFY(b.contains("TSURU"));
}

void TestTicketera::impresoraApagadaImprimeComoSiempre() {
    Mostrador m;
    quint16 puerto;
    {
        QTcpServer cerrado;
        cerrado.listen(QHostAddress::LocalHost);
        puerto = cerrado.serverPort();
    }
    usarTicketera("127.0.0.1:" + QString::number(puerto));
    m.vender();
    QCOMPARE(m.t.guion.errores.size(), 1);
    QVERIFY2(m.t.guion.errores.first().startsWith("No se pudo imprimir en la impresora de tickets"),
             qPrintable(m.t.guion.errores.first()));
    QCOMPARE(rpt::prueba::impresos().size(), 1);  // the ticket is not lost
    QCOMPARE(rpt::prueba::impresos().first().layout, QString("RvTicket"));
}

void TestTicketera::ajustesDeLaEstacionConPaginaDePrueba() {
    TiendaDePrueba t;
    ImpresoraFalsa impresora;
    TFrmTicketera d;
    control<QLineEdit>(&d, "txtDestino")->setText(" " + impresora.direccion() + " ");
    control<QSpinBox>(&d, "spnColumnas")->setValue(32);
    control<QComboBox>(&d, "cmbPaginaCodigos")->setCurrentText("PC858");
    control<QCheckBox>(&d, "chkCajon")->setChecked(false);
    control<QPushButton>(&d, "btnProbar")->click();
    const QByteArray b = esperarBytes(impresora, kCorte);
    QVERIFY(b.startsWith(kInicio + QByteArray("\x1bt\x13", 3)));
    QVERIFY(b.contains("12345678901234567890123456789012\n"));
    QVERIFY(
        b.contains("\xa8"
                   "A\xa4o?"));
    QCOMPARE(t.guion.mostrados, QStringList{"Se envió la página de prueba a la impresora de tickets."});
    QCOMPARE(ticketera::ajustesDeLaEstacion().destino, QString());  // tried, not yet kept

    control<QPushButton>(&d, "btnAceptar")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const ticketera::Ajustes a = ticketera::ajustesDeLaEstacion();
    QCOMPARE(a.destino, impresora.direccion());
    QCOMPARE(a.columnas, 32);
    QCOMPARE(a.paginaCodigos, QString("PC858"));
    QVERIFY(!a.cajon);
}

QTEST_MAIN(TestTicketera)
#include "test_ticketera.moc"
