#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "TestSupport.h"
#include "common/Estacion.h"
#include "db/Sql.h"
#include "pos/Anulaciones.h"
#include "pos/GuardarVenta.h"
#include "pos/TicketsVenta.h"
#include "pos/Ventas.h"
#include "printing/ColaPdf.h"
#include "printing/Impresoras.h"
#include "printing/Muestra.h"
#include "printing/Report.h"
#include "printing/Ticketera.h"
#include "printing/TicketeraEstacion.h"

Q_DECLARE_METATYPE(std::function<QByteArray(int, char)>)

// Tickets on a station's receipt printer, checked against a fake printer that records
// every byte it receives: on the network (a local port) or as a device file.
namespace {
const QByteArray kInicio("\x1b@", 2);
const QByteArray kCajon("\x1bp\x00\x19\xfa", 5);
const QByteArray kCorte(
    "\x1b"
    "d\x04\x1dV\x01",
    6);

const QByteArray kEstadoBien("\x12", 1);  // a status byte with nothing wrong

// A receipt printer on a local port, on a thread of its own as a real printer would be
// (the screen may be waiting for it). It records what it prints (without the status
// requests) and answers each status request (DLE EOT n) as `comoEsta` says: by default a
// printer with nothing wrong; an empty answer is no answer at all.
class ImpresoraFalsa {
  public:
    enum class Modo { Normal, NoLee };
    using Respuesta = std::function<QByteArray(int consulta, char n)>;
    explicit ImpresoraFalsa(Modo modo = Modo::Normal, Respuesta como = {}) {
        if (como) comoEsta_ = como;
        hilo_.start();
        QMetaObject::invokeMethod(
            &contexto_,
            [this, modo] {
                servidor_ = new QTcpServer(&contexto_);
                servidor_->listen(QHostAddress::LocalHost);
                puerto_ = servidor_->serverPort();
                if (modo == Modo::NoLee) return;  // connections wait in the queue, never read
                QObject::connect(servidor_, &QTcpServer::newConnection, &contexto_, [this] {
                    while (QTcpSocket* s = servidor_->nextPendingConnection())
                        QObject::connect(s, &QTcpSocket::readyRead, &contexto_, [this, s] { leer(s); });
                });
            },
            Qt::BlockingQueuedConnection);
    }
    // The printer stays on until the station's writer is done with it (and its outcome told).
    ~ImpresoraFalsa() {
        ticketera::esperar();
        QMetaObject::invokeMethod(
            &contexto_, [this] { qDeleteAll(contexto_.children()); }, Qt::BlockingQueuedConnection);
        hilo_.quit();
        hilo_.wait();
    }
    QString direccion() const { return "127.0.0.1:" + QString::number(puerto_); }
    QByteArray recibido() const {
        QMutexLocker l(&m_);
        return recibido_;
    }

  private:
    void leer(QTcpSocket* s) {
        pendiente_ += s->readAll();
        for (;;) {
            const int i = int(pendiente_.indexOf(QByteArray("\x10\x04", 2)));
            if (i < 0 || i + 2 >= pendiente_.size()) break;
            {
                QMutexLocker l(&m_);
                recibido_ += pendiente_.left(i);
            }
            const char n = pendiente_.at(i + 2);
            pendiente_.remove(0, i + 3);
            // Answered without the lock: a slow printer may take its time while what it
            // received is looked at.
            s->write(comoEsta_(consultas_ / 3, n));
            ++consultas_;
        }
        // Keep a trailing DLE that may start a request still on its way.
        const int corte = pendiente_.endsWith('\x10') ? int(pendiente_.size()) - 1 : int(pendiente_.size());
        QMutexLocker l(&m_);
        recibido_ += pendiente_.left(corte);
        pendiente_.remove(0, corte);
    }
    struct Hilo : QThread {
        Hilo(QObject* c) { c->moveToThread(this); }
    };
    QObject contexto_;
    Hilo hilo_{&contexto_};
    QTcpServer* servidor_ = nullptr;
    quint16 puerto_ = 0;
    Respuesta comoEsta_ = [](int, char) { return kEstadoBien; };
    mutable QMutex m_;
    QByteArray recibido_, pendiente_;
    int consultas_ = 0;
};

// A FIFO standing for a device (a USB printer's /dev/usb/lp0).
struct Fifo {
    QTemporaryDir dir;
    QString ruta = dir.filePath("lp0");
    int lector = -1, escritor = -1;
    Fifo() { ::mkfifo(QFile::encodeName(ruta).constData(), 0600); }
    // Someone opens the device but never takes data: it is full.
    void atascar() {
        lector = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_NONBLOCK);
        escritor = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_NONBLOCK);
        const QByteArray relleno(4096, 'x');
        while (::write(escritor, relleno.constData(), size_t(relleno.size())) > 0) {
        }
    }
    ~Fifo() {
        if (lector >= 0) ::close(lector);
        if (escritor >= 0) ::close(escritor);
    }
};

QByteArray esperarBytes(ImpresoraFalsa& f, const QByteArray& final) {
    for (int i = 0; i < 100 && !f.recibido().endsWith(final); ++i) QTest::qWait(50);
    return f.recibido();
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
    void cleanup();
    void paginasDeCodigos_data();
    void paginasDeCodigos();
    void ventaDeContadoAbreElCajonYCorta();
    void ventaACreditoDosCopiasSinCajonEnUnDispositivo();
    void columnasDeLaImpresora_data();
    void columnasDeLaImpresora();
    void impresoraApagadaImprimeComoSiempre();
    void impresoraQueNoConfirma_data();
    void impresoraQueNoConfirma();
    void ventasSinEsperarALaImpresora_data();
    void ventasSinEsperarALaImpresora();
    void dispositivoQueNoTomaDatosNoDetieneLaPantalla_data();
    void dispositivoQueNoTomaDatosNoDetieneLaPantalla();
    void estadoDeLaImpresora_data();
    void unSoloArchivoDeLaEstacion();
    void documentosDeRolloALaImpresoraDeTickets_data();
    void documentosDeRolloALaImpresoraDeTickets();
    void estadoDeLaImpresora();
    void ajustesDeLaEstacionConPaginaDePrueba();
    void ticketEnArchivoDespuesDeLaVenta_data();
    void ticketEnArchivoDespuesDeLaVenta();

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
    ticketera::tiempos() = ticketera::Tiempos{};
}

// Nothing a test handed over to the printer's writer outlives the test's store.
void TestTicketera::cleanup() {
    ticketera::esperar();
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
    v.ticket = {l};
    v.credito = true;
    v.cliente = c;
    v.diasCredito = 30;
    const int venta = pos::guardarVenta(v, "caja1");
    QTemporaryDir dir;
    const QString dispositivo = dir.filePath("lp0");  // a device file as a USB printer has
    QFile(dispositivo).open(QIODevice::WriteOnly);
    usarTicketera(dispositivo, 48, "WPC1252");
    pos::imprimirNotaDeVenta(venta, {}, true);
    ticketera::esperar();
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
    QTRY_COMPARE(m.t.guion.errores.size(), 1);
    QVERIFY2(m.t.guion.errores.first().startsWith("No se pudo imprimir en la impresora de tickets"),
             qPrintable(m.t.guion.errores.first()));
    QCOMPARE(rpt::prueba::impresos().size(), 1);  // the ticket is not lost
    QCOMPARE(rpt::prueba::impresos().first().layout, QString("RvTicket"));
    // The message says what was stored and where to print it again.
    QVERIFY2(m.t.guion.errores.first().contains(QString::fromUtf8("La venta No. 1 quedó guardada")) &&
                 m.t.guion.errores.first().contains("Reimprimir"),
             qPrintable(m.t.guion.errores.first()));
}

// A printer that takes the connection but does not confirm the ticket: it never reads,
// never answers its status, has no paper or its cover open (before or after the ticket).
// Each is told, with what was stored, and the ticket goes to the station's roll printer.
void TestTicketera::impresoraQueNoConfirma_data() {
    using Respuesta = std::function<QByteArray(int, char)>;
    QTest::addColumn<bool>("noLee");
    QTest::addColumn<Respuesta>("comoEsta");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<bool>("ticketEnviado");
    const Respuesta sinPapel = [](int, char n) { return QByteArray(1, n == 4 ? '\x72' : '\x12'); };
    QTest::newRow("no lee lo que recibe") << true << Respuesta() << "no responde" << false;
    QTest::newRow("no contesta su estado")
        << false << Respuesta([](int, char) { return QByteArray(); }) << "no responde" << false;
    QTest::newRow("sin papel") << false << sinPapel << "no tiene papel" << false;
    QTest::newRow("tapa abierta") << false << Respuesta([](int, char n) {
        return QByteArray(1, n == 2 ? '\x16' : '\x12');
    }) << "tiene la tapa abierta" << false;
    QTest::newRow("se queda sin papel con el ticket") << false << Respuesta([sinPapel](int consulta, char n) {
        return consulta == 0 ? kEstadoBien : sinPapel(0, n);
    }) << "puede que el ticket no se haya impreso completo: no tiene papel"
                                                      << true;
    QTest::newRow("deja de contestar con el ticket")
        << false << Respuesta([](int consulta, char) { return consulta == 0 ? kEstadoBien : QByteArray(); })
        << "no responde" << true;
}

void TestTicketera::impresoraQueNoConfirma() {
    QFETCH(bool, noLee);
    using Respuesta = std::function<QByteArray(int, char)>;
    QFETCH(Respuesta, comoEsta);
    QFETCH(QString, motivo);
    QFETCH(bool, ticketEnviado);
    ticketera::tiempos().estadoMs = 300;
    Mostrador m;
    ImpresoraFalsa impresora(noLee ? ImpresoraFalsa::Modo::NoLee : ImpresoraFalsa::Modo::Normal, comoEsta);
    usarTicketera(impresora.direccion());
    m.vender();
    QTRY_COMPARE_WITH_TIMEOUT(m.t.guion.errores.size(), 1, 10000);
    const QString e = m.t.guion.errores.first();
    QVERIFY2(e.startsWith("No se pudo imprimir en la impresora de tickets " + impresora.direccion()),
             qPrintable(e));
    QVERIFY2(e.contains(motivo), qPrintable(e));
    QVERIFY2(e.contains(QString::fromUtf8("La venta No. 1 quedó guardada")), qPrintable(e));
    QCOMPARE(rpt::prueba::impresos().size(), 1);  // on the station's roll printer instead
    QCOMPARE(rpt::prueba::impresos().first().layout, QString("RvTicket"));
    QCOMPARE(impresora.recibido().contains("Total"), ticketEnviado);
}

// A printer slow to answer its status never holds the sales screen: two sales are stored
// and the screen is ready for the next customer while the printer has answered nothing yet.
// The tickets reach it in the order they were printed, one after the other, each once; a
// bad answer is told once, with what was stored; and waiting for the writer, as the program
// does before it ends, finds every ticket sent and every failure told.
void TestTicketera::ventasSinEsperarALaImpresora_data() {
    QTest::addColumn<bool>("sinPapel");
    QTest::newRow("contesta bien") << false;
    QTest::newRow("se queda sin papel con el primer ticket") << true;
}

void TestTicketera::ventasSinEsperarALaImpresora() {
    QFETCH(bool, sinPapel);
    ticketera::tiempos().estadoMs = 60000;  // slow, but within its time
    QSemaphore puerta;                      // the printer answers nothing until it opens
    ImpresoraFalsa impresora(ImpresoraFalsa::Modo::Normal, [&puerta, sinPapel](int consulta, char n) {
        puerta.acquire();
        puerta.release();
        // Status requests: 0 before the first ticket, 1 after it, 2 and 3 around the second.
        if (sinPapel && consulta == 1) return QByteArray(1, n == 4 ? '\x72' : '\x12');
        return kEstadoBien;
    });
    struct Abrir {
        QSemaphore& p;
        ~Abrir() {
            if (p.available() == 0) p.release();
        }
    } alSalir{puerta};
    Mostrador m;
    usarTicketera(impresora.direccion());
    for (int venta = 1; venta <= 2; ++venta) {
        m.vender();
        QCOMPARE(m.v->ticket().lineas(), 0);  // ready for the next customer
        QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas").toInt(), venta);
    }
    QCoreApplication::processEvents();
    QVERIFY(m.t.guion.errores.isEmpty());
    QVERIFY(!impresora.recibido().contains("Total"));  // not a ticket printed yet

    puerta.release();
    ticketera::esperar();
    const QByteArray b = impresora.recibido();
    QCOMPARE(b.count(kCorte), 2);
    const qsizetype uno = b.indexOf("No. 1"), dos = b.indexOf("No. 2");
    QVERIFY2(uno >= 0 && dos > b.indexOf(kCorte) && b.indexOf(kCorte) > uno, b.constData());
    // Told by the wait itself, before any event is processed; and only once.
    QCOMPARE(m.t.guion.errores.size(), sinPapel ? 1 : 0);
    QTest::qWait(50);
    QCOMPARE(m.t.guion.errores.size(), sinPapel ? 1 : 0);
    if (sinPapel) {
        const QString e = m.t.guion.errores.first();
        QVERIFY2(
            e.contains("no tiene papel") && e.contains(QString::fromUtf8("La venta No. 1 quedó guardada")),
            qPrintable(e));
        QCOMPARE(rpt::prueba::impresos().size(), 1);  // on the station's roll printer instead
    } else {
        QVERIFY(rpt::prueba::impresos().isEmpty());
    }
}

// A device that nobody reads, or that stopped taking data, never holds the screen: the
// sale's screen is back at once, and the failure is told when it comes, with the ticket on
// the roll printer.
void TestTicketera::dispositivoQueNoTomaDatosNoDetieneLaPantalla_data() {
    QTest::addColumn<bool>("atascado");
    QTest::newRow("nadie atiende el dispositivo") << false;
    QTest::newRow("el dispositivo no toma datos") << true;
}

void TestTicketera::dispositivoQueNoTomaDatosNoDetieneLaPantalla() {
    QFETCH(bool, atascado);
    TiendaDePrueba t;
    pos::LineaTicket l;
    l.clave = t.producto("BALATA", 100);
    l.cantidad = "1";
    l.parte = "BALATA";
    l.precio = 100;
    pos::DatosVenta v;
    v.ticket = {l};
    const int venta = pos::guardarVenta(v, "caja1");
    Fifo fifo;
    if (atascado) fifo.atascar();
    usarTicketera(fifo.ruta);
    ticketera::tiempos().escrituraMs = 4000;
    pos::imprimirNotaDeVenta(venta, {}, true);
    QVERIFY(t.guion.errores.isEmpty());  // back before the printer's outcome
    QTRY_COMPARE_WITH_TIMEOUT(t.guion.errores.size(), 1, 15000);
    const QString e = t.guion.errores.first();
    QVERIFY2(e.startsWith("No se pudo imprimir en la impresora de tickets " + fifo.ruta), qPrintable(e));
    QVERIFY2(e.contains(QString::fromUtf8("quedó guardada")) && e.contains("Reimprimir"), qPrintable(e));
    QCOMPARE(rpt::prueba::impresos().size(), 1);
}

// The printer's answers to the status request, read byte by byte.
void TestTicketera::estadoDeLaImpresora_data() {
    QTest::addColumn<QByteArray>("respuesta");
    QTest::addColumn<QString>("problema");
    QTest::newRow("lista") << QByteArray("\x16\x12\x12", 3) << QString();
    QTest::newRow("casi sin papel aún imprime") << QByteArray("\x12\x12\x1e", 3) << QString();
    QTest::newRow("sin respuesta") << QByteArray()
                                   << QString::fromUtf8("no responde (no contestó al pedirle su estado)");
    QTest::newRow("respuesta a medias")
        << QByteArray("\x12", 1) << QString::fromUtf8("no terminó de contestar al pedirle su estado");
    QTest::newRow("no es una impresora de tickets")
        << QByteArray("HTT", 3) << QString::fromUtf8("no contestó como impresora de tickets");
    QTest::newRow("tapa abierta") << QByteArray("\x1a\x16\x12", 3)
                                  << QString::fromUtf8("tiene la tapa abierta");
    QTest::newRow("sin papel") << QByteArray("\x1a\x32\x72", 3) << QString::fromUtf8("no tiene papel");
    QTest::newRow("error") << QByteArray("\x1a\x52\x12", 3) << QString::fromUtf8("tiene un error");
    QTest::newRow("fuera de línea") << QByteArray("\x1a\x12\x12", 3)
                                    << QString::fromUtf8("está fuera de línea");
}

void TestTicketera::estadoDeLaImpresora() {
    QFETCH(QByteArray, respuesta);
    QFETCH(QString, problema);
    QCOMPARE(ticketera::problemaDeEstado(respuesta), problema);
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
    QTRY_COMPARE(t.guion.mostrados.size(), 1);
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

// The station keeps one settings file, its owner's alone; the receipt printer's settings an
// earlier version saved in a file of their own are moved into it. They are set from
// "Impresoras", beside the station's two printers.
void TestTicketera::unSoloArchivoDeLaEstacion() {
    TiendaDePrueba t;
    QFile::remove(estacion::archivo());
    QString viejo;
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Unknown Organization",
                    QCoreApplication::applicationName());
        s.setValue("ticketera/destino", "192.168.1.50:9100");
        s.setValue("ticketera/columnas", 32);
        s.setValue("respaldos/ultimaCarpeta", "/home/tienda/respaldos");
        s.sync();
        viejo = s.fileName();
    }
    QVERIFY(QFile::exists(viejo));
    QCOMPARE(ticketera::ajustesDeLaEstacion().destino, QString("192.168.1.50:9100"));
    QCOMPARE(ticketera::ajustesDeLaEstacion().columnas, 32);
    QVERIFY(!QFile::exists(viejo));
    rpt::impresoras::guardar("Rollo-Caja1", "Laser-Oficina");
    QCOMPARE(rpt::impresoras::archivoAjustes(), estacion::archivo());
    QSettings uno(estacion::archivo(), QSettings::IniFormat);
    QCOMPARE(uno.value("ticketera/destino").toString(), QString("192.168.1.50:9100"));
    QCOMPARE(uno.value("respaldos/ultimaCarpeta").toString(), QString("/home/tienda/respaldos"));
    QCOMPARE(uno.value("impresoras/rollo").toString(), QString("Rollo-Caja1"));
    QCOMPARE(QFile::permissions(estacion::archivo()) & 0x0077, QFileDevice::Permissions());  // owner only

    rpt::DlgImpresoras dlg;
    control<QPushButton>(&dlg, "btnTicketera")->click();
    QCOMPARE(t.guion.dialogosMostrados, QStringList{"FrmTicketera"});
}

// Every roll document of a station goes to its receipt printer (the cancellation and the
// return receipts too); page documents never do.
void TestTicketera::documentosDeRolloALaImpresoraDeTickets_data() {
    QTest::addColumn<int>("cual");
    QTest::newRow("recibo de cancelación") << 0;
    QTest::newRow("recibo de devolución") << 1;
    QTest::newRow("un documento de hoja") << 2;
}

void TestTicketera::documentosDeRolloALaImpresoraDeTickets() {
    QFETCH(int, cual);
    TiendaDePrueba t;
    ImpresoraFalsa impresora;
    usarTicketera(impresora.direccion());
    if (cual == 2) {
        QVERIFY(ticketera::imprimir(rpt::trabajoMuestra()));
        QCOMPARE(rpt::prueba::impresos().size(), 1);
        QCOMPARE(impresora.recibido(), QByteArray());
        return;
    }
    pos::LineaTicket l;
    l.clave = t.producto("BALATA", 100);
    l.cantidad = "1";
    l.parte = "BALATA";
    l.precio = 100;
    pos::DatosVenta v;
    v.ticket = {l};
    const int venta = pos::guardarVenta(v, "caja1");
    QDialog pantalla;
    t.guion.respuestas = {true};
    pos::anularDesdePantalla(&pantalla, venta,
                             cual == 0 ? pos::Anulacion::Cancelacion : pos::Anulacion::Devolucion);
    const QByteArray b = esperarBytes(impresora, kCorte);
    QVERIFY2(t.guion.errores.isEmpty(), qPrintable(t.guion.errores.join('\n')));
    QVERIFY(rpt::prueba::impresos().isEmpty());  // not on the system's printer
    QVERIFY(b.endsWith(kCorte));
    QVERIFY(b.contains("BALATA"));
}

// A station without a receipt printer whose documents go to PDF files: the sale is stored
// and the screen ready for the next customer before the ticket's file is written; the file
// is written once, and a file that cannot be written is still told to the cashier, with
// where to print the ticket again.
void TestTicketera::ticketEnArchivoDespuesDeLaVenta_data() {
    QTest::addColumn<bool>("falla");
    QTest::newRow("written") << false;
    QTest::newRow("folder that takes no file") << true;
}

void TestTicketera::ticketEnArchivoDespuesDeLaVenta() {
    QFETCH(bool, falla);
    Mostrador m;
    QTemporaryDir dir;
    rpt::prueba::capturar(false);
    rpt::salidaDesatendida(falla ? QString("/proc") : dir.path());
    m.vender();
    QCOMPARE(m.v->ticket().lineas(), 0);
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas").toInt(), 1);
    rpt::cola::esperar();
    QCoreApplication::processEvents();
    if (falla) {
        QCOMPARE(m.t.guion.errores.size(), 1);
        QVERIFY2(m.t.guion.errores.first().contains("puede reimprimir el documento"),
                 qPrintable(m.t.guion.errores.first()));
    } else {
        QVERIFY(m.t.guion.errores.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList({"RvTicket_*.pdf"}).size(), 1);
    }
    rpt::salidaDesatendida(QString());
    rpt::prueba::capturar(true);
}

QTEST_MAIN(TestTicketera)
#include "test_ticketera.moc"
