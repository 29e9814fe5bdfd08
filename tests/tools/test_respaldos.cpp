#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "app/Main.h"
#include "app/Respaldos.h"
#include "common/Estacion.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Secreto.h"
#include "db/Sql.h"
#include "pos/GuardarVenta.h"
#include "tools/Archivador.h"
#include "tools/Demo.h"
#include "tools/RespaldoTienda.h"

namespace {
QMap<QString, QStringList> contenido() {
    return contenidoDeTablas(db::cnn());
}

void escribe(const QString& ruta, const QByteArray& datos) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

QByteArray lee(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<falta>");
}

// The files of the store's folders and templates, by relative name.
QMap<QString, QByteArray> archivosDeLaTienda() {
    QMap<QString, QByteArray> r;
    QDir raiz(datos::carpeta());
    for (const char* c : {"Imagenes", "CBBs", "Facturas", "CSD"}) {
        QDirIterator it(raiz.filePath(c), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString p = it.next();
            r[raiz.relativeFilePath(p)] = lee(p);
        }
    }
    for (const QString& p : raiz.entryList({"*.fr3"}, QDir::Files)) r[p] = lee(raiz.filePath(p));
    return r;
}

void abrir(const QString& carpeta) {
    datos::fijarCarpeta(carpeta);
    QString e;
    QVERIFY(datos::asegurarCarpetas(&e));
    db::Apertura a = db::abrirConexion(datos::archivoBaseDatos());
    QVERIFY2(a.ok, qPrintable(a.error));
}

int productos() {
    return db::valorUnico("select count(*) from tblcat_productos").toInt();
}
}  // namespace

class TestRespaldos : public QObject {
    Q_OBJECT
  private slots:
    void respaldoYRestauracionDejanLaTiendaIgual();
    void restauracionEsperaAQueCierrenLasDemasEstaciones();
    void archivosQueNoSeRestauran_data();
    void archivosQueNoSeRestauran();
    void respaldoDiarioUnoPorDiaYSoloLosUltimos();
    void respaldoDiarioEnSegundoPlanoNoDetieneLaVenta();
    void respaldoDelDiaAlArrancarSeTerminaAlCerrar();
    void ventasDuranteElRespaldoDelDiaSeGuardan();
    void pantallaRespaldaEnLaCarpetaElegidaConPermiso();
    void pantallaProponeCarpetaQueExisteYRestaurarCierraSinPreguntar();
    void servidorRespaldaYRestauraConSusHerramientas();
    void respaldoDeOtroMotorNoSeRestaura();
    void respaldoHostilNoTocaLaTienda_data();
    void respaldoHostilNoTocaLaTienda();
};

void TestRespaldos::respaldoYRestauracionDejanLaTiendaIgual() {
    TiendaDePrueba nueva;
    escribe(nueva.carpeta() + "/Imagenes/sobra.jpg", "de la tienda nueva");

    // The store to back up: the demonstration's documents of every kind, an electronic
    // invoice, photos (one with an accented name), code images, invoice files, template.
    QTemporaryDir origen, destino;
    QString e;
    QVERIFY2(demo::crearTienda(origen.path(), &e), qPrintable(e));
    abrir(origen.path());
    db::ejecutar(
        "insert into tbl_app_saldoscfdi (Folio, Cliente, Subtotal, IVA, Total, TotalConLetra) "
        "values (1, 1, 100, 16, 116, 'CIENTO DIECISÉIS PESOS 00/100 M.N.')");
    db::ejecutar(
        "insert into tbl_app_kardexcfdi (Folio, Cantidad, Descripcion, PUnitario, Importe, Codigo) "
        "values (1, 1, 'Balata delantera ñ', 100, 100, 7)");
    db::ejecutar(
        "insert into tbl_app_cfdis (Serie, Folio, UUID, CFDI) values ('A', '1', 'ABC-123', '<cfdi/>')");
    escribe(datos::carpetaImagenes() + "/12.jpg", QByteArray(70000, 'x'));
    escribe(datos::carpetaImagenes() + "/Piñón 3.jpg", "foto");
    escribe(datos::carpetaCodigos() + "/A1.png", "codigo");
    escribe(datos::carpeta() + "/Facturas/2026/A1.xml", "<cfdi/>");
    escribe(datos::plantillaFactura(), "plantilla");
    // The store's certificate: its files go with the backup (the key is encrypted by its own
    // password); the PC's key that encrypts that password in the database does not.
    escribe(datos::carpeta() + "/CSD/30001000000500000101.cer", "certificado");
    escribe(datos::carpeta() + "/CSD/30001000000500000101.key", "llave cifrada");
    escribe(secreto::archivoClave(), QByteArray(32, 'k'));
    const auto tablas = contenido();
    const auto archivos = archivosDeLaTienda();
    QVERIFY(tablas["tblctrl_saldosventas"].size() > 10);
    QVERIFY(tablas["tblctrl_kardexcompras"].size() > 0);

    QList<int> avances;
    const QString archivo = respaldo::respaldar(
        destino.path(), [&](int p, const QString&) { avances << p; }, &e);
    QVERIFY2(!archivo.isEmpty(), qPrintable(e));
    QCOMPARE(QFileInfo(archivo).fileName(), QString("Respaldo_2026-01-10_170500.tar.gz"));
    QVERIFY(!avances.isEmpty());
    QCOMPARE(avances.last(), 100);
    QVERIFY(std::is_sorted(avances.begin(), avances.end()));
    respaldo::Info info;
    QVERIFY2(respaldo::revisar(archivo, &info, &e), qPrintable(e));
    QCOMPARE(info.version, esquema::kVersionActual);
    QCOMPARE(info.fecha, QDateTime(QDate(2026, 1, 10), QTime(17, 5, 0)));

    // Restored into the other folder, the store is the same, table by table and file by file.
    abrir(nueva.carpeta());
    const int antes = productos();
    respaldo::Restauracion r = respaldo::restaurar(archivo, {});
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(db::conectada());
    const auto restauradas = contenido();
    for (auto it = tablas.begin(); it != tablas.end(); ++it)
        QCOMPARE(restauradas.value(it.key()), it.value());
    QCOMPARE(archivosDeLaTienda(), archivos);
    QVERIFY(archivos.contains("CSD/30001000000500000101.key"));
    QVERIFY(lee(secreto::archivoClave()) != QByteArray(32, 'k'));
    QVERIFY(!QFile::exists(nueva.carpeta() + "/Imagenes/sobra.jpg"));
    QCOMPARE(QDir(nueva.carpeta()).entryList({".restauracion*"}, QDir::Dirs | QDir::Hidden), QStringList());

    // The store as it was before is kept, and can itself be restored.
    QVERIFY(QFile::exists(r.copiaDeSeguridad));
    QVERIFY2(respaldo::revisar(r.copiaDeSeguridad, &info, &e), qPrintable(e));
    QCOMPARE(info.productos, antes);
    r = respaldo::restaurar(r.copiaDeSeguridad, {});
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(productos(), antes);
    QCOMPARE(lee(nueva.carpeta() + "/Imagenes/sobra.jpg"), QByteArray("de la tienda nueva"));
}

void TestRespaldos::restauracionEsperaAQueCierrenLasDemasEstaciones() {
    if (pruebaServidor::enServidor())
        QSKIP("the other station opens the store's file; on a server see below");
    TiendaDePrueba t;
    t.producto("Balata", 100);
    QTemporaryDir destino;
    QString e;
    const QString archivo = respaldo::respaldar(destino.path(), {}, &e);
    QVERIFY2(!archivo.isEmpty(), qPrintable(e));
    t.producto("Filtro", 50);

    QProcess otra;
    otra.start(REFA_ESTACION_CONECTADA, {t.archivo()});
    QVERIFY(otra.waitForReadyRead(20000));
    QCOMPARE(otra.readLine().trimmed(), QByteArray("conectada"));

    respaldo::Restauracion r = respaldo::restaurar(archivo, {});
    QVERIFY(!r.ok);
    QVERIFY(r.otraEstacion);
    QVERIFY(r.error.contains("otra estación"));
    QVERIFY(db::conectada());
    QCOMPARE(productos(), 2);  // nothing restored
    t.producto("Banda", 80);   // and this station goes on working

    otra.closeWriteChannel();
    QVERIFY(otra.waitForFinished(20000));
    r = respaldo::restaurar(archivo, {});
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(productos(), 1);
}

void TestRespaldos::archivosQueNoSeRestauran_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("texto");
    QTest::newRow("no es un archivo comprimido") << "texto"
                                                 << "No se pudo abrir el respaldo";
    QTest::newRow("archivo sin base de datos") << "sinbase"
                                               << "no es un respaldo de este sistema";
    QTest::newRow("base de datos de otro sistema") << "ajena"
                                                   << "no es un respaldo de este sistema";
    QTest::newRow("base de datos dañada") << "danada"
                                          << "";
    QTest::newRow("de una versión más nueva") << "nueva"
                                              << "versión más nueva";
    QTest::newRow("nombre que sale de la carpeta") << "fuera"
                                                   << "nombre no válido";
}

void TestRespaldos::archivosQueNoSeRestauran() {
    QFETCH(QString, caso);
    QFETCH(QString, texto);
    TiendaDePrueba t;
    t.producto("Balata", 100);
    escribe(datos::carpetaImagenes() + "/1.jpg", "foto");
    QTemporaryDir dir;
    const QString archivo = dir.filePath("r.tar.gz");
    QString e;
    auto conBase = [&](const QString& base) {
        QVERIFY(archivador::escribir(
            archivo, {{"respaldo.ini", dir.filePath("ini")}, {"Db/KAVO_Autopartes_DB.sqlite", base}}, {},
            &e));
    };
    escribe(dir.filePath("ini"), "sistema=KAVO Refaccionaria\n");
    if (caso == "texto") {
        escribe(archivo, "hola");
    } else if (caso == "sinbase") {
        QVERIFY(archivador::escribir(archivo, {{"respaldo.ini", dir.filePath("ini")}}, {}, &e));
    } else if (caso == "ajena" || caso == "nueva") {
        const QString base = dir.filePath("base.sqlite");
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "prueba");
            c.setDatabaseName(base);
            QVERIFY(c.open());
            QSqlQuery q(c);
            if (caso == "ajena") {
                QVERIFY(q.exec("create table clientes (nombre text)"));
            } else {
                QVERIFY(q.exec("create table tbl_app_esquema (Version integer)"));
                QVERIFY(q.exec(
                    QString("insert into tbl_app_esquema values (%1)").arg(esquema::kVersionActual + 1)));
            }
            c.close();
        }
        QSqlDatabase::removeDatabase("prueba");
        conBase(base);
    } else if (caso == "danada") {
        escribe(dir.filePath("base.sqlite"), QByteArray("SQLite format 3\0", 16) + QByteArray(5000, '\x7f'));
        conBase(dir.filePath("base.sqlite"));
    } else if (caso == "fuera") {
        QVERIFY(archivador::escribir(
            archivo, {{"respaldo.ini", dir.filePath("ini")}, {"Imagenes/../../x.jpg", dir.filePath("ini")}},
            {}, &e));
    }

    QVERIFY(!respaldo::revisar(archivo, nullptr, &e) || caso == "fuera");
    respaldo::Restauracion r = respaldo::restaurar(archivo, {});
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(texto, Qt::CaseInsensitive), qPrintable(r.error));
    QVERIFY(r.copiaDeSeguridad.isEmpty());
    QVERIFY(db::conectada());
    QCOMPARE(productos(), 1);
    QCOMPARE(lee(datos::carpetaImagenes() + "/1.jpg"), QByteArray("foto"));
    QVERIFY(!QFile::exists(QDir(t.carpeta()).absoluteFilePath("../x.jpg")));
}

void TestRespaldos::respaldoDiarioUnoPorDiaYSoloLosUltimos() {
    TiendaDePrueba t;
    QVERIFY(respaldo::respaldoDiarioActivo());  // on in a new store
    const QString carpeta = respaldo::carpetaRespaldosDiarios();
    QCOMPARE(carpeta, t.carpeta() + "/Respaldos");
    QString e;
    const QDate primero(2026, 1, 10);
    reloj::fijar(QDateTime(primero, QTime(8, 0)));
    QCOMPARE(QFileInfo(respaldo::respaldoDiario(&e)).fileName(),
             QString("RespaldoDiario_2026-01-10.tar.gz"));
    reloj::fijar(QDateTime(primero, QTime(12, 0)));
    QCOMPARE(respaldo::respaldoDiario(&e), QString());  // one a day: the first start makes it
    QVERIFY(e.isEmpty());

    for (int d = 1; d < 20; ++d) {
        reloj::fijar(QDateTime(primero.addDays(d), QTime(8, 0)));
        QVERIFY2(!respaldo::respaldoDiario(&e).isEmpty(), qPrintable(e));
    }
    QStringList quedan = QDir(carpeta).entryList({"*.tar.gz"}, QDir::Files, QDir::Name);
    QCOMPARE(quedan.size(), 14);
    QCOMPARE(quedan.first(), QString("RespaldoDiario_2026-01-16.tar.gz"));
    QCOMPARE(quedan.last(), QString("RespaldoDiario_2026-01-29.tar.gz"));

    respaldo::activarRespaldoDiario(false);
    reloj::fijar(QDateTime(primero.addDays(30), QTime(8, 0)));
    QCOMPARE(respaldo::respaldoDiario(&e), QString());
    QCOMPARE(QDir(carpeta).entryList({"*.tar.gz"}, QDir::Files).size(), 14);
}

namespace {
// A catalogue of some megabytes, so that a copy a few pages at a time takes many steps.
void catalogoDeVariasPaginas(int n) {
    db::Transaccion tr;
    QSqlQuery q(db::cnn());
    q.prepare("insert into tblcat_productos (Id, Parte, Precio1) values (?, ?, 1)");
    for (int i = 1; i <= n; ++i) {
        q.addBindValue(1000 + i);
        q.addBindValue(QString("PARTE %1 ").arg(i).leftJustified(120, 'X'));
        QVERIFY(q.exec());
    }
    tr.confirmar();
}

// No file of a copy left half made in the folder.
QStringList temporales(const QString& carpeta) {
    return QDir(carpeta).entryList({"*.tmp"}, QDir::Files);
}
}  // namespace

// The daily copy on a connection of its own, a few pages at a time, while the counter goes
// on storing: every write of the counter goes through (none runs into the busy timeout),
// and the archive is a whole store even though the store kept changing under the copy.
void TestRespaldos::respaldoDiarioEnSegundoPlanoNoDetieneLaVenta() {
    TiendaDePrueba t;
    catalogoDeVariasPaginas(20000);
    reloj::fijar(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    QString e;
    const respaldo::Diario d = respaldo::respaldoDiarioPendiente(&e);
    QVERIFY2(!d.archivo.isEmpty(), qPrintable(e));
    const int antes = productos();

    std::atomic<bool> termino{false};
    bool ok = false;
    QString error;
    const QString archivo = datos::archivoBaseDatos();
    std::thread hilo([&] {
        {
            QSqlDatabase c = db::abrirConexionAdicional(archivo, "RespaldoDePrueba");
            ok = respaldo::escribirRespaldoDiario(d, c, respaldo::Pasos{8, 1, {}}, &error);
        }
        QSqlDatabase::removeDatabase("RespaldoDePrueba");
        termino = true;
    });
    int escritas = 0;
    while (!termino) {
        db::Transaccion tr;
        db::ejecutar("insert into tblcat_marcas (Marca) values (:m)", {{"m", QString::number(escritas)}});
        tr.confirmar();
        ++escritas;
        QThread::msleep(2);
    }
    hilo.join();
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(escritas > 0);
    respaldo::Info info;
    QVERIFY2(respaldo::revisar(d.archivo, &info, &e), qPrintable(e));
    QCOMPARE(info.productos, antes);
    QVERIFY(temporales(respaldo::carpetaRespaldosDiarios()).isEmpty());
}

// At start-up the day's copy runs in the background; closing the program while it copies
// stops it and leaves no archive half made, and the next start makes it.
void TestRespaldos::respaldoDelDiaAlArrancarSeTerminaAlCerrar() {
    TiendaDePrueba t;
    catalogoDeVariasPaginas(20000);
    const QString carpeta = respaldo::carpetaRespaldosDiarios();
    reloj::fijar(QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    const QString hoy = carpeta + "/RespaldoDiario_2026-03-03.tar.gz";

    app::respaldoDelDia(nullptr);
    app::terminarRespaldoDelDia();  // closed at once
    QVERIFY(temporales(carpeta).isEmpty());
    QVERIFY(QDir(carpeta).entryList({"*.tar.gz.*"}, QDir::Files).isEmpty());
    if (QFile::exists(hoy)) {  // finished before it was asked to stop
        respaldo::Info info;
        QString e;
        QVERIFY2(respaldo::revisar(hoy, &info, &e), qPrintable(e));
        QFile::remove(hoy);
    }

    app::respaldoDelDia(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hoy), 60000);
    app::terminarRespaldoDelDia();
    respaldo::Info info;
    QString e;
    QVERIFY2(respaldo::revisar(hoy, &info, &e), qPrintable(e));
    QCOMPARE(info.productos, productos());
}

// Cash sales stored at the counter while the day's copy started at start-up runs: every
// sale is stored (stock, snapshot and all), and the copy is a whole store that passes the
// restore's checks.
void TestRespaldos::ventasDuranteElRespaldoDelDiaSeGuardan() {
    TiendaDePrueba t;
    catalogoDeVariasPaginas(20000);
    const int frenos = t.familia("FRENOS");
    const int balata = t.producto("BALATA", 200, 120, 100000, 0, 0, frenos);
    const QString carpeta = respaldo::carpetaRespaldosDiarios();
    reloj::fijar(QDateTime(QDate(2026, 3, 4), QTime(8, 0)));
    const QString hoy = carpeta + "/RespaldoDiario_2026-03-04.tar.gz";

    app::respaldoDelDia(nullptr);
    auto vender = [&] {
        pos::LineaTicket l;
        l.clave = balata;
        l.cantidad = "1";
        l.parte = "BALATA";
        l.precio = 200;
        l.tomoExistencia = true;
        db::ejecutar("update tblcat_productos set Existencia = Existencia - 1 where Id = :p",
                     {{"p", balata}});
        pos::DatosVenta v;
        v.ticket = {l};
        return pos::guardarVenta(v, "CAJA1");
    };
    int ventas = 0;
    do {
        QCOMPARE(vender(), ventas + 1);
        ++ventas;
        QThread::msleep(5);
    } while (!QFile::exists(hoy) && ventas < 5000);
    app::terminarRespaldoDelDia();
    QVERIFY2(QFile::exists(hoy), "the day's copy was not made");
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas").toInt(), ventas);
    QCOMPARE(t.existencia(balata), 100000.0 - ventas);
    QCOMPARE(db::valorUnico("select total from tbl_hist_mercancias where familia = :f order by Id desc",
                            {{"f", frenos}})
                 .toDouble(),
             (100000.0 - ventas) * 120);
    respaldo::Info info;
    QString e;
    QVERIFY2(respaldo::revisar(hoy, &info, &e), qPrintable(e));
    QCOMPARE(info.productos, productos());
    QVERIFY(info.ventas <= ventas);
    QVERIFY(temporales(carpeta).isEmpty());
}

void TestRespaldos::pantallaRespaldaEnLaCarpetaElegidaConPermiso() {
    TiendaDePrueba t;
    QTemporaryDir destino;
    t.guion.archivo = [&](const QString&) { return destino.path(); };
    TFrmRespaldos f;
    control<QPushButton>(&f, "btnRespaldar")->click();
    QCOMPARE(t.guion.dialogosMostrados, QStringList{"Carpeta del respaldo"});
    QCOMPARE(t.guion.mostrados.size(), 1);
    QVERIFY(t.guion.mostrados.first().startsWith("Respaldo terminado: "));
    QCOMPARE(QDir(destino.path()).entryList({"Respaldo_*.tar.gz"}, QDir::Files).size(), 1);

    // A counter clerk without the permission can neither back up nor restore.
    db::ejecutar(
        "insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (2, 'Mostrador', 'm', '')");
    sesion::setIdUsuario(2);
    t.guion.limpiar();
    control<QPushButton>(&f, "btnRestaurar")->click();
    QCOMPARE(t.guion.mostrados, QStringList{"No tienes permiso para restaurar la tienda."});
    QVERIFY(t.guion.dialogosMostrados.isEmpty());
}

// The choosers open at a folder that exists (the data folder's "Respaldos" when the last
// one used is gone); the restore question shows no stale progress of the last backup; after
// a restore the program ends with no question that could keep it running.
void TestRespaldos::pantallaProponeCarpetaQueExisteYRestaurarCierraSinPreguntar() {
    TiendaDePrueba t;
    {
        auto s = estacion::ajustes();
        s->setValue("respaldos/ultimaCarpeta", t.carpeta() + "/ya-no-existe");
        estacion::guardar(*s);
    }
    const QString propia = QDir(t.carpeta()).filePath("Respaldos");
    TFrmMain m;
    m.show();
    m.abrir("Image8");  // another screen open, as a store has them
    QWidget* f = m.abrir("btnRespaldos");
    QVERIFY(f);
    t.guion.archivo = [](const QString&) { return QString(); };  // abandoned
    control<QPushButton>(f, "btnRespaldar")->click();
    QCOMPARE(t.guion.carpetasPropuestas, QStringList{propia});
    QVERIFY(QFileInfo(propia).isDir());
    QCOMPARE(QFile::permissions(propia) & 0x0077, QFileDevice::Permissions());  // nobody else's

    QString respaldo;
    t.guion.archivo = [&](const QString& titulo) {
        return titulo == "Carpeta del respaldo" ? propia : respaldo;
    };
    control<QPushButton>(f, "btnRespaldar")->click();
    respaldo = QDir(propia).filePath(QDir(propia).entryList({"Respaldo_*.tar.gz"}, QDir::Files).value(0));
    QVERIFY(QFileInfo(respaldo).isFile());
    QVERIFY(!control<QLabel>(f, "lblPaso")->text().isEmpty());

    // Asked whether to restore (and answered No): the last backup's progress is gone.
    t.guion.limpiar();
    t.guion.carpetasPropuestas.clear();
    t.guion.respuestas = {false};
    control<QPushButton>(f, "btnRestaurar")->click();
    QCOMPARE(t.guion.carpetasPropuestas, QStringList{propia});  // the folder last used, now that it exists
    QCOMPARE(t.guion.preguntas.size(), 1);
    QCOMPARE(control<QLabel>(f, "lblPaso")->text(), QString());
    QCOMPARE(control<QProgressBar>(f, "pbAvance")->value(), 0);

    // Restored: the program ends, no question about open screens on the way.
    t.guion.limpiar();
    t.guion.respuestas = {true, false, false};
    control<QPushButton>(f, "btnRestaurar")->click();
    QCOMPARE(t.guion.preguntas.size(), 1);
    QVERIFY(t.guion.preguntas.first().startsWith(QString::fromUtf8("¿Restaurar la tienda")));
    QVERIFY(t.guion.mostrados.last().startsWith(QString::fromUtf8("La tienda se restauró.")));
    QVERIFY(!m.isVisible());
}

// A store on a server is backed up as the server's dump with the store's files, and
// restored by the server's restore tool once no other station is connected.
void TestRespaldos::servidorRespaldaYRestauraConSusHerramientas() {
    if (!pruebaServidor::enServidor()) QSKIP("needs a PostgreSQL test server (REFA_PRUEBAS_PG)");
    TiendaDePrueba t;
    const int familia = t.familia("Frenos ñ");
    t.producto("Balata 'delantera'", 100.25, 61.5, 3, 0, 0, familia);
    t.cliente("Cliente Ñuñez");
    escribe(datos::carpetaImagenes() + "/1.jpg", "foto");
    const auto tablas = contenido();
    const auto archivos = archivosDeLaTienda();

    QTemporaryDir destino;
    QString e;
    const QString archivo = respaldo::respaldar(destino.path(), {}, &e);
    QVERIFY2(!archivo.isEmpty(), qPrintable(e));
    respaldo::Info info;
    QVERIFY2(respaldo::revisar(archivo, &info, &e), qPrintable(e));
    QVERIFY(info.servidor);
    QCOMPARE(info.version, esquema::kVersionActual);
    QCOMPARE(info.productos, 1);
    QCOMPARE(info.fecha, QDateTime(QDate(2026, 1, 10), QTime(17, 5, 0)));

    // The store changes after the backup.
    t.producto("Filtro", 50);
    db::ejecutar("delete from tblcat_clientes");
    escribe(datos::carpetaImagenes() + "/1.jpg", "otra foto");
    const int marcaAntes = t.marca("Posterior");

    // While another station is connected, nothing is restored and this one goes on.
    {
        QSqlDatabase otra = db::abrirConexionServidor(db::servidorActual(), "otra_estacion");
        QVERIFY(otra.isOpen());
        respaldo::Restauracion r = respaldo::restaurar(archivo, {});
        QVERIFY(!r.ok);
        QVERIFY(r.otraEstacion);
        QVERIFY(r.error.contains("otra estación"));
        QVERIFY(r.copiaDeSeguridad.isEmpty());
        QVERIFY(db::conectada());
        QCOMPARE(productos(), 2);
        QCOMPARE(lee(datos::carpetaImagenes() + "/1.jpg"), QByteArray("otra foto"));
        otra.close();
    }
    QSqlDatabase::removeDatabase("otra_estacion");

    respaldo::Restauracion r = respaldo::restaurar(archivo, {});
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(db::conectada());
    QCOMPARE(contenido(), tablas);
    QCOMPARE(archivosDeLaTienda(), archivos);
    // The numbering of the tables goes on from the backup's.
    QVERIFY(t.marca("Nueva") < marcaAntes + 1);

    // The store as it was before the restore is itself a server backup.
    QVERIFY2(respaldo::revisar(r.copiaDeSeguridad, &info, &e), qPrintable(e));
    QVERIFY(info.servidor);
    QCOMPARE(info.productos, 2);
}

// A backup of a store in a file does not go into a store on a server, nor the reverse;
// neither store is changed.
void TestRespaldos::respaldoDeOtroMotorNoSeRestaura() {
    if (!pruebaServidor::enServidor()) QSKIP("needs a PostgreSQL test server (REFA_PRUEBAS_PG)");
    TiendaDePrueba t;
    t.producto("En el servidor", 10);
    QTemporaryDir carpeta, respaldosDir;
    QString e;
    const QString deServidor = respaldo::respaldar(respaldosDir.path(), {}, &e);
    QVERIFY2(!deServidor.isEmpty(), qPrintable(e));

    const QString servidor = db::servidorActual();
    abrir(carpeta.path());
    QVERIFY(!dialecto::enServidor());
    reloj::fijar(QDateTime(QDate(2026, 1, 11), QTime(9, 0)));
    const QString deArchivo = respaldo::respaldar(respaldosDir.path(), {}, &e);
    QVERIFY2(!deArchivo.isEmpty(), qPrintable(e));
    respaldo::Info info;
    QVERIFY(respaldo::revisar(deArchivo, &info, &e));
    QVERIFY(!info.servidor);

    respaldo::Restauracion r = respaldo::restaurar(deServidor, {});
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains("Restáurelo desde una estación conectada al servidor"), qPrintable(r.error));
    QVERIFY(db::conectada());
    QCOMPARE(productos(), 0);

    datos::fijarCarpeta(t.carpeta());
    QVERIFY(db::abrirServidor(servidor).ok);
    r = respaldo::restaurar(deArchivo, {});
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains("--copiar-tienda"), qPrintable(r.error));
    QVERIFY(db::conectada());
    QCOMPARE(productos(), 1);
}

namespace {
// `archivo` made again with every entry as it is, the manifest replaced by `manifiesto`
// (when given) and the extra entries `mas` added.
QString rehacer(const QString& archivo, const QString& carpeta, const QByteArray& manifiesto,
                const QList<archivador::Entrada>& mas = {}) {
    const QString dir = carpeta + "/extraido";
    QString e;
    if (!archivador::extraer(archivo, dir, {}, {}, &e)) qFatal("%s", qPrintable(e));
    if (!manifiesto.isEmpty()) escribe(dir + "/respaldo.ini", manifiesto);
    QList<archivador::Entrada> entradas;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        entradas << archivador::Entrada{QDir(dir).relativeFilePath(ruta), ruta};
    }
    entradas += mas;
    const QString nuevo = carpeta + "/hostil.tar.gz";
    if (!archivador::escribir(nuevo, entradas, {}, &e)) qFatal("%s", qPrintable(e));
    return nuevo;
}
}  // namespace

void TestRespaldos::respaldoHostilNoTocaLaTienda_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("texto");  // part of the refusal
    QTest::newRow("un disparador que copia la contraseña") << "disparador"
                                                           << "objetos que este sistema no crea";
    QTest::newRow("manifiesto que miente la versión") << "version"
                                                      << "versión más nueva";
    QTest::newRow("foto que se expande a 60 MB") << "enorme"
                                                 << "no pasa de";
    QTest::newRow("más de lo que cabe en el disco") << "disco"
                                                    << "libres";
}

void TestRespaldos::respaldoHostilNoTocaLaTienda() {
    QFETCH(QString, caso);
    QFETCH(QString, texto);
    TiendaDePrueba t;
    t.producto("Balata", 100);
    escribe(datos::carpetaImagenes() + "/1.jpg", "foto");
    QTemporaryDir dir;
    QString e;
    QString archivo;
    if (caso == "disparador") {
        // Someone's trigger in the store when the backup was made, gone since.
        hacerFallar("copia_clave", "before insert", "tblcat_marcas", "", "copia");
        archivo = respaldo::respaldar(dir.path(), {}, &e);
        dejarDeFallar("copia_clave", "tblcat_marcas");
    } else if (caso == "version") {
        db::ejecutar("update tbl_app_esquema set Version = 9999");
        const QString hecho = respaldo::respaldar(dir.path(), {}, &e);
        db::ejecutar("update tbl_app_esquema set Version = :v", {{"v", esquema::kVersionActual}});
        QVERIFY2(!hecho.isEmpty(), qPrintable(e));
        const QByteArray manifiesto =
            QString("sistema=KAVO Refaccionaria\n%1esquema=10\nfecha=2026-01-10T17:05:00\n")
                .arg(pruebaServidor::enServidor() ? "motor=postgresql\nproductos=1\nventas=0\n" : "")
                .toUtf8();
        archivo = rehacer(hecho, dir.path(), manifiesto);
    } else {
        const QString hecho = respaldo::respaldar(dir.path(), {}, &e);
        QVERIFY2(!hecho.isEmpty(), qPrintable(e));
        QList<archivador::Entrada> mas;
        if (caso == "enorme") {
            QFile grande(dir.filePath("enorme.jpg"));
            QVERIFY(grande.open(QIODevice::WriteOnly));
            QVERIFY(grande.resize(60LL << 20));
            grande.close();
            mas << archivador::Entrada{"Imagenes/enorme.jpg", grande.fileName()};
        }
        archivo = rehacer(hecho, dir.path(), {}, mas);
        if (caso == "disco") archivador::fijarEspacioLibre(archivador::kMargenLibre + 100);
    }
    QVERIFY2(!archivo.isEmpty(), qPrintable(e));
    const auto tablas = contenido();

    // The first look (before asking) reads the database alone: a photo is weighed when restoring.
    if (caso != "enorme") {
        QVERIFY(!respaldo::revisar(archivo, nullptr, &e));
        QVERIFY2(e.contains(texto), qPrintable(e));
    }
    const respaldo::Restauracion r = respaldo::restaurar(archivo, {});
    archivador::fijarEspacioLibre(-1);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(texto), qPrintable(r.error));
    // The store is as it was, still opens, and nothing of the archive reached it.
    QVERIFY(db::conectada());
    QCOMPARE(contenido(), tablas);
    QCOMPARE(lee(datos::carpetaImagenes() + "/1.jpg"), QByteArray("foto"));
    QVERIFY(!QFile::exists(datos::carpetaImagenes() + "/enorme.jpg"));
    db::cerrarConexion();
    const db::Apertura a = pruebaServidor::enServidor() ? db::abrirServidor(datos::servidor())
                                                        : db::abrirConexion(datos::archivoBaseDatos());
    QVERIFY2(a.ok, qPrintable(a.error));
    QCOMPARE(db::valorUnico("select max(Version) from tbl_app_esquema").toInt(), esquema::kVersionActual);
}

REFA_TEST_MAIN(TestRespaldos)
#include "test_respaldos.moc"
