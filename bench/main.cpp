// Measures the counter's operations on a large store: for each, the plain SQL that reads
// every row (where there is one) beside the program's own code path, on the same data in
// one run. Prints median, 95th percentile and their ratio; --json writes the same figures.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Generador.h"
#include "app/Arranque.h"
#include "app/Login.h"
#include "app/Main.h"
#include "app/Respaldos.h"
#include "catalog/BuscaProductos.h"
#include "catalog/ListaPartes.h"
#include "common/ConsultasLineas.h"
#include "common/Dialogos.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "credit/Cobranza.h"
#include "db/CopiaArchivo.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "dialogos/Compartidos.h"
#include "inventory/Ajustes.h"
#include "inventory/ListaAjustes.h"
#include "pos/GuardarVenta.h"
#include "pos/Ventas.h"
#include "printing/ColaPdf.h"
#include "printing/Motor.h"
#include "printing/Report.h"
#include "tools/RespaldoTienda.h"

namespace {

struct Resultado {
    QString operacion;
    qlonglong filas = 0;
    std::optional<QList<double>> literal;
    QList<double> proyecto;
    qlonglong memoriaMb = -1;  // peak resident memory of the report's process, or after the scroll
};

double percentil(QList<double> v, double p) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const double pos = p * (v.size() - 1);
    const int i = int(pos);
    const double f = pos - i;
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}
double mediana(const QList<double>& v) {
    return percentil(v, 0.5);
}
double p95(const QList<double>& v) {
    return percentil(v, 0.95);
}

// With --cpu the time the program's own thread spent on the processor is measured instead of
// the wall clock: on a machine shared with other work it shows what the code costs, without
// the waits for a turn on the processor (nor those for the disk).
bool g_cpu = false;

double ahoraMs() {
    if (!g_cpu) {
        static QElapsedTimer reloj;
        if (!reloj.isValid()) reloj.start();
        return reloj.nsecsElapsed() / 1e6;
    }
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs `f` once to warm the caches, then `n` timed times (ms); `antes` runs untimed
// before each.
QList<double> medir(int n, const std::function<void()>& f, const std::function<void()>& antes = {}) {
    if (antes) antes();
    f();
    QList<double> r;
    for (int i = 0; i < n; ++i) {
        if (antes) antes();
        const double inicio = ahoraMs();
        f();
        r << ahoraMs() - inicio;
    }
    return r;
}

// The plain SQL, every row read with every column.
qlonglong leerTodo(const QString& sql) {
    QSqlQuery q(db::cnn());
    q.setForwardOnly(true);
    if (!q.exec(sql)) qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    qlonglong n = 0;
    const int columnas = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columnas; ++c) q.value(c);
        ++n;
    }
    return n;
}

qlonglong residenteMb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// Runs a program to its end as a child of its own and gives its peak resident memory (MB)
// and its wall-clock time (ms), or with --cpu its processor time; -1 MB when it failed.
std::pair<qlonglong, double> correrHijo(const QString& programa, const QStringList& argumentos) {
    QList<QByteArray> a{QFile::encodeName(programa)};
    for (const QString& x : argumentos) a << x.toLocal8Bit();
    std::vector<char*> v;
    for (QByteArray& x : a) v.push_back(x.data());
    v.push_back(nullptr);
    QElapsedTimer reloj;
    reloj.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(v[0], v.data());
        _exit(127);
    }
    int estado = 0;
    rusage uso{};
    if (pid < 0 || wait4(pid, &estado, 0, &uso) != pid) return {-1, 0};
    // With --cpu: the processor time of the whole child (every thread, user and system).
    const double ms = g_cpu ? (uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1e3 +
                                  (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e3
                            : reloj.nsecsElapsed() / 1e6;
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return {-1, ms};
    return {qlonglong(uso.ru_maxrss) / 1024, ms};  // ru_maxrss is in kB on Linux
}

// The SQL of a list's first page with its values written in, to be read with the engine's
// own tools (EXPLAIN QUERY PLAN, timers).
QString conValores(const partes::Filtro& f) {
    const partes::Pagina p = partes::consultaPagina(f, nullptr, partes::Lista::kPagina);
    QString s = p.sql;
    for (auto it = p.valores.begin(); it != p.valores.end(); ++it) {
        const QVariant& v = it.value();
        const QString literal =
            v.typeId() == QMetaType::QString ? "'" + v.toString().replace("'", "''") + "'" : v.toString();
        s.replace(QRegularExpression(":" + it.key() + "\\b"), literal);
    }
    return s;
}

const char* kVentasLiteral =
    " select *, (select Z.Bodega_Linea || '-' || Z.Bodega_Anaquel || '-' || Z.Bodega_Nivel as Ubicacion "
    "from tblcat_productos as Z where Z.id = A.Id) as Ubi from view_partes2 as A ";

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser op;
    op.setApplicationDescription("Tiempos del mostrador sobre una tienda de 50,000 productos.");
    op.addHelpOption();
    QCommandLineOption json("json", "Escribe los resultados en este archivo JSON.", "archivo");
    QCommandLineOption base(
        "base", "Base de datos de la tienda generada: se reutiliza si existe, si no se crea ahí.", "archivo");
    QCommandLineOption veces("repeticiones", "Mediciones por operación del programa (20).", "n", "20");
    QCommandLineOption vecesLiteral("repeticiones-literal", "Mediciones por consulta literal (5).", "n", "5");
    QCommandLineOption solo("solo", "Sólo las operaciones cuyo nombre contiene este texto.", "texto");
    QCommandLineOption captura("captura", "Guarda la pantalla de ventas con la lista abierta (PNG).",
                               "archivo");
    QCommandLineOption sql("sql", "Escribe la consulta de la primera página de cada lista, con sus valores.");
    QCommandLineOption cpu("cpu", "Mide el tiempo de procesador del programa en lugar del reloj de pared.");
    QCommandLineOption servidor(
        "servidor",
        "Mide sobre esta base de datos de un servidor PostgreSQL (cadena de conexión); "
        "vacía, se genera la tienda en ella.",
        "conexion");
    QCommandLineOption vecesReporte("repeticiones-reporte", "Veces que se escribe cada reporte a PDF (3).",
                                    "n", "3");
    QCommandLineOption tamanos(
        "tamanos",
        "Mide en tiendas de estos números de productos (p. ej. 10000,50000,200000) e imprime cómo crece "
        "cada operación; con --base, la tienda de cada tamaño se guarda en ARCHIVO-<productos>.",
        "lista");
    QCommandLineOption programa(
        "programa",
        "El programa de la tienda que se arranca para medir el arranque hasta la ventana de inicio de "
        "sesión (por omisión, el de la misma compilación).",
        "archivo", QCoreApplication::applicationDirPath() + "/../refaccionaria");
    op.addOptions({json, base, veces, vecesLiteral, vecesReporte, solo, captura, cpu, sql, servidor, tamanos,
                   programa});
    op.process(app);
    g_cpu = op.isSet(cpu);
    const int n = qMax(1, op.value(veces).toInt());
    const int nl = qMax(1, op.value(vecesLiteral).toInt());
    // 0 literal runs: the finished sales are not followed by the plain statement (a profile
    // of the click alone).
    const bool sinLiteral = op.value(vecesLiteral).toInt() == 0;

    QList<int> productos;
    for (const QString& t : op.value(tamanos).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        productos << t.trimmed().toInt(&ok);
        if (!ok || productos.last() < 1000)
            qFatal("--tamanos: %s no es un número de productos", qPrintable(t));
    }
    if (!productos.isEmpty() && op.isSet(servidor))
        qFatal("--tamanos genera una tienda por tamaño: sólo con la base de datos en archivo");

    QTemporaryDir tmp;
    QString archivo = op.isSet(base) ? op.value(base) : tmp.filePath("tienda.sqlite");
    const QString conninfo = op.value(servidor);
    auto abrir = [&] {
        return op.isSet(servidor) ? db::abrirServidor(conninfo) : db::abrirConexion(archivo);
    };
    // Opens the store, generating it with `tam` when it does not exist yet.
    auto preparar = [&](const banco::Tamano& tam) {
        const bool existia = !op.isSet(servidor) && QFileInfo::exists(archivo);
        db::Apertura ap = abrir();
        if (!ap.ok) qFatal("%s", qPrintable(ap.error));
        const bool vacia = db::valorUnico("select count(*) from tblcat_productos").toInt() == 0;
        if (!existia && vacia) {
            std::fprintf(stderr, "Generando la tienda en %s ...\n",
                         qPrintable(op.isSet(servidor) ? db::descripcionServidor(conninfo) : archivo));
            QElapsedTimer t;
            t.start();
            QString e;
            if (!banco::generar(tam, &e)) qFatal("%s", qPrintable(e));
            // The generator writes its own keys: the engine's counters go past them, and a server
            // gathers the statistics its planner needs after a bulk load.
            for (const QString& tabla : esquema::tablasAutonumeradas()) {
                const QString ajuste =
                    dialecto::ajustarAutonumero(tabla, tabla == "tbl_app_cfdis" ? "ID" : "Id");
                if (!ajuste.isEmpty()) db::valorUnico(ajuste);
            }
            if (op.isSet(servidor)) db::ejecutar("analyze");
            std::fprintf(stderr, "Tienda generada en %.1f s\n", t.elapsed() / 1000.0);
        }
    };
    sesion::setIdUsuario(1);
    ui::Guion guion;  // questions answered Yes, messages recorded instead of shown
    ui::usarGuion(&guion);
    QTemporaryDir pdfs;  // the printer path ends in PDF files here
    rpt::salidaDesatendida(pdfs.path());

    qlonglong memoria = -1;  // resident memory with the "B" list open
    // Every operation on the open store.
    auto correr = [&]() -> QList<Resultado> {
        const banco::Muestras m = banco::muestras();
        QList<Resultado> resultados;
        auto medirAhora = [&](const QString& nombre) {
            return !op.isSet(solo) || nombre.contains(op.value(solo), Qt::CaseInsensitive);
        };
        auto lista = [&](const QString& nombre, const QString& literal, const partes::Filtro& f) {
            if (!medirAhora(nombre)) return;
            Resultado r;
            r.operacion = nombre;
            r.literal = medir(nl, [&] { r.filas = leerTodo(literal); });
            r.proyecto = medir(n, [&] { partes::leer(f, nullptr, partes::Lista::kPagina); });
            if (op.isSet(sql)) std::printf("-- %s\n%s;\n", qPrintable(nombre), qPrintable(conValores(f)));
            resultados << r;
            std::fprintf(stderr, "%s\n", qPrintable(nombre));
        };
        const QString modelo = QString::number(m.modelo), familia = QString::number(m.familia);

        // The sales screen's product list.
        {
            const QString w = QString(kVentasLiteral) + " where 1=1 ";
            partes::Filtro f;
            f.modelo = m.modelo;
            f.ano = "2005";
            lista("sales list, model and year, first screenful",
                  w + " and (modeloid = " + modelo + ") and (anodesplegado like '%2005%') order by parte ",
                  f);
            f.ano.clear();
            lista("sales list, model, first screenful",
                  w + " and (modeloid = " + modelo + ") order by parte ", f);
            f = {};
            f.parte = "B";
            lista("sales list, description B, first screenful", w + " and parte like '%B%' order by parte ",
                  f);
            f.parte = "BAL";
            lista("sales list, description BAL, first screenful",
                  w + " and parte like '%BAL%' order by parte ", f);
            f = {};
            f.ano = "2005";
            lista("sales list, year alone, first screenful",
                  w + " and (anodesplegado like '%2005%') order by parte ", f);
            f.parte = "B";
            lista("sales list, year and description B, first screenful",
                  w + " and (anodesplegado like '%2005%') and parte like '%B%' order by parte ", f);
            f = {};
            f.familia = m.familia;
            lista("sales list, family, first screenful", w + " and familia = " + familia + " order by parte ",
                  f);
        }
        // The product search.
        {
            const QString w = " select * from view_partes2  where 1=1 ";
            partes::Filtro f;
            f.marca = m.marca;
            lista("product search, brand, first screenful",
                  w + " and (marcaid = " + QString::number(m.marca) + ") order by parte ", f);
            f.modelo = m.modelo;
            lista("product search, brand and model, first screenful",
                  w + " and (marcaid = " + QString::number(m.marca) + ") and (modeloid = " + modelo +
                      ") order by parte ",
                  f);
            f = {};
            f.ano = "98";
            lista("product search, year 98, first screenful",
                  w + " and (anodesplegado like '%98%') order by parte ", f);
            f = {};
            f.parte = "BAL";
            lista("product search, part BAL, first screenful",
                  w + " and (parte like '%BAL%') order by parte ", f);
            f = {};
            f.familia = m.familia;
            lista("product search, family, first screenful",
                  w + " and (familia = " + familia + ") order by parte ", f);
            f = {};
            f.codigoParte = m.trozoCodigo;
            lista("product search, part code",
                  " select * from view_partes2 where codigoparte like '%" + m.trozoCodigo + "%'", f);
            f = {};
            f.porId = true;
            f.id = m.numero;
            lista("product search, internal code",
                  " select * from view_partes2 where id = " + QString::number(m.numero), f);
        }
        // The sales screen's code search, three ways.
        auto codigo = [&](const QString& nombre, const QString& c) {
            const QString numero = dialecto::numeroEntero(c).isEmpty() ? "99999999999" : c;
            partes::Filtro f;
            f.codigo = c;
            lista(nombre,
                  QString(kVentasLiteral) + " where CodigoDeBarras = '" + c + "' or CodigoParte like '%" + c +
                      "%' or id = " + numero,
                  f);
        };
        codigo("code search, bar code", m.codigoBarras);
        codigo("code search, part code", m.trozoCodigo);
        codigo("code search, number", QString::number(m.numero));

        // The real sales screen, offscreen.
        memoria = -1;
        if (medirAhora("sales screen")) {
            TFrmVentas v;
            v.resize(1024, 768);
            v.show();
            if (!QTest::qWaitForWindowExposed(&v)) qWarning("sales screen not exposed");
            auto* d = v.findChild<QLineEdit*>("TxtDescripcion");
            auto* grid = v.findChild<QTableView*>("prodsgrid");
            Resultado r;
            r.operacion = "sales screen, keystroke B to first rows shown";
            r.proyecto = medir(
                n,
                [&] {
                    QTest::keyClick(d, 'B');
                    QApplication::processEvents();
                },
                [&] { d->clear(); });
            r.filas = grid->model()->rowCount();
            resultados << r;
            memoria = residenteMb();
            if (op.isSet(captura)) v.grab().save(op.value(captura));

            // The "B" list scrolled to its end as a cashier would drag the scroll bar down:
            // each page is fetched as the grid reaches it and painted. Memory afterwards is
            // what the program holds (the list keeps every key and its last pages only).
            {
                Resultado s;
                s.operacion = "sales screen, scroll the description B list to its end (memory after)";
                QElapsedTimer reloj;
                reloj.start();
                auto* modelo = grid->model();
                while (modelo->canFetchMore({})) {
                    grid->scrollToBottom();
                    QApplication::processEvents();
                }
                grid->scrollToBottom();
                QApplication::processEvents();
                s.proyecto = {reloj.nsecsElapsed() / 1e6};
                s.filas = modelo->rowCount();
                s.memoriaMb = residenteMb();
                resultados << s;
                grid->scrollToTop();
                QApplication::processEvents();
            }

            Resultado a;
            a.operacion = "sales screen, add a line (list of description B open)";
            int i = 0;
            a.proyecto = medir(n, [&] {
                grid->setCurrentIndex(grid->model()->index(i++ % 40, 0));
                QTest::keyClick(grid, Qt::Key_Return);
                QApplication::processEvents();
            });
            a.filas = v.ticket().lineas();
            resultados << a;
            v.ticket().quitarTodas();
            d->clear();
            std::fprintf(stderr, "sales screen\n");
        }

        // Storing a 10-line cash sale with its commit and the inventory value snapshot.
        if (medirAhora("store 10-line cash sale")) {
            pos::DatosVenta venta;
            for (int i = 0; i < 10; ++i) {
                pos::LineaTicket l;
                l.clave = 1000 + i * 37;
                l.cantidad = "1";
                l.parte = "PARTE";
                l.precio = 100;
                l.costo = 70;
                venta.ticket.agregar(l);
            }
            // The lines took their stock when they were put on the ticket.
            auto existencias = [&] {
                db::Transaccion t;
                for (const pos::LineaTicket& l : venta.ticket.todas())
                    db::ejecutar("update tblcat_productos set existencia = existencia - 1 where id = :id",
                                 {{"id", l.clave}});
                t.confirmar();
            };
            Resultado r;
            r.operacion = "store 10-line cash sale (commit and snapshot)";
            r.filas = 10;
            // Taken in turns, so that both see the same growth of the history and the log.
            QList<double> literal, proyecto;
            for (int i = 0; i <= n; ++i) {
                const QList<double> l = medir(
                    1,
                    [&] {
                        // The sale as the plain statements store it, its commit, then a row
                        // for every family in a second commit.
                        const QString f = dialecto::fecha(QDateTime::currentDateTime());
                        db::Transaccion t;
                        const int numero = db::siguienteConsecutivo("IdNotaVenta");
                        db::ejecutar(
                            "insert into tblctrl_saldosventas (Id, Fecha, Cliente, Total, Usuario, Credito) "
                            "values (:id, :f, 0, :t, 0, 0)",
                            {{"id", numero}, {"f", f}, {"t", venta.ticket.total().toVariant()}});
                        for (const pos::LineaTicket& l : venta.ticket.todas())
                            db::ejecutar(
                                "insert into tblctrl_kardexventas (Producto, Cantidad, Precio, Costo, "
                                "Fecha, Saldo, TomoExistencia) values (:p, 1, :pr, :c, :f, :s, 1)",
                                {{"p", l.clave}, {"pr", l.precio}, {"c", l.costo}, {"f", f}, {"s", numero}});
                        db::ejecutar("delete from tbltmp_ticketpendiente where Estacion = 'BANCO'");
                        t.confirmar();
                        db::ejecutar(
                            "insert into tbl_hist_mercancias (familia, total, fecha) select familia, total, "
                            ":f "
                            "from View_App_Mercancias",
                            {{"f", f}});
                    },
                    existencias);
                const QList<double> p = medir(
                    1, [&] { pos::guardarVenta(venta, "BANCO"); },  // the snapshot is part of it
                    existencias);
                if (i > 0) {  // the first turn warms up
                    literal << l;
                    proyecto << p;
                }
            }
            r.literal = literal;
            r.proyecto = proyecto;
            resultados << r;
        }

        // A payment that settles 10 debts.
        if (medirAhora("payment over 10 debts")) {
            const int cliente = m.clienteCredito;
            auto deudas = [&] {
                db::Transaccion t;
                for (int i = 0; i < 10; ++i)
                    db::ejecutar(
                        "insert into tblctrl_credito (Cliente, Cantidad, Documento, Fecha, Pagado, "
                        "FechaVencimiento, "
                        "Saldo, Status) values (:c, 100, 0, :f, 0, :v, 100, 'Sin Pago')",
                        {{"c", cliente},
                         {"f", QString("2026-11-%1 10:00:00").arg(10 + i)},
                         {"v", QString("2026-12-%1 10:00:00").arg(10 + i)}});
                t.confirmar();
            };
            Resultado r;
            r.operacion = "payment over 10 debts";
            r.filas = 10;
            r.proyecto = medir(
                n, [&] { cobranza::pagar(cliente, Money::fromDouble(1000)); }, deudas);
            resultados << r;
        }

        // The product search's dialog on the real screen: each keystroke of a part, a year and
        // a code to the rows shown (it used to be timed inside a test).
        if (medirAhora("product search screen")) {
            TFrmMain principal;
            compartidos::crear(&principal);
            TFrmBuscaProductos* b = dialogos().BuscaProductos;
            b->setProposito(2, nullptr, [](int) {});
            guion.dialogo = [&](QDialog*) {
                auto* parte = b->findChild<QLineEdit*>("txtparte");
                auto* ano = b->findChild<QLineEdit*>("TxtAno");
                auto* grid = b->findChild<QTableView*>("prodsgrid");
                auto tecla = [&](const QString& nombre, QLineEdit* campo, const QString& antes, char c) {
                    Resultado r;
                    r.operacion = nombre;
                    r.proyecto = medir(
                        n,
                        [&] {
                            QTest::keyClick(campo, c);
                            QApplication::processEvents();
                        },
                        [&] {
                            campo->setText(antes);
                            QApplication::processEvents();
                        });
                    r.filas = grid->model()->rowCount();
                    campo->clear();
                    resultados << r;
                };
                tecla("product search screen, keystroke L after BA (part)", parte, "BA", 'L');
                tecla("product search screen, keystroke 8 after 9 (year)", ano, "9", '8');
                return int(QDialog::Rejected);
            };
            b->mostrar();
            guion.dialogo = {};
            compartidos::destruir();
            std::fprintf(stderr, "product search screen\n");
        }

        // The adjustments screen opened, ordered by a column title and its second page read (it
        // used to be timed inside a test).
        if (medirAhora("adjustments screen")) {
            for (const auto& [columna, titulo] :
                 {std::pair{int(ListaAjustes::cParte), "part"}, std::pair{int(ListaAjustes::cMarca), "brand"},
                  std::pair{int(ListaAjustes::cAno), "year"}}) {
                Resultado r;
                r.operacion = QString("adjustments screen, open ordered by %1 and two pages").arg(titulo);
                r.proyecto = medir(n, [&] {
                    TFrmAjustes f;
                    f.resize(1024, 700);
                    f.show();
                    f.DBGrid1TitleClick(columna);
                    f.lista()->fetchMore(QModelIndex());
                    r.filas = f.lista()->rowCount();
                });
                resultados << r;
            }
            std::fprintf(stderr, "adjustments screen\n");
        }

        // Finishing a 10-line cash sale on the real screen: "Efectivo", the payment accepted, to
        // the screen ready for the next customer, the ticket composed and written as a PDF (the
        // printer path). In the same turns, alternating which goes first, the ticket's lines of
        // the sale just stored read whole by the plain statement over the product view (literal)
        // and by the program's statement. A second run finishes sales while the day's backup
        // copies the store in the background, as it does after start-up.
        auto finalizarVentas = [&](const QString& nombre, bool conRespaldo) {
            if (!medirAhora(nombre)) return;
            TFrmMain principal;
            compartidos::crear(&principal);
            {
                TFrmVentas v;
                v.resize(1024, 768);
                v.show();
                if (!QTest::qWaitForWindowExposed(&v)) qWarning("sales screen not exposed");
                auto* d = v.findChild<QLineEdit*>("TxtDescripcion");
                auto* grid = v.findChild<QTableView*>("prodsgrid");
                auto* efectivo = v.findChild<QPushButton*>("BitBtn7");
                guion.dialogo = [](QDialog* dlg) {
                    if (auto* b = dlg->findChild<QPushButton*>("BitBtn1")) b->click();
                    return dlg->result();
                };
                auto llenar = [&] {
                    d->clear();
                    QTest::keyClick(d, 'B');
                    QApplication::processEvents();
                    for (int i = 0; i < 10; ++i) {
                        grid->setCurrentIndex(grid->model()->index(i * 3, 0));
                        QTest::keyClick(grid, Qt::Key_Return);
                        QApplication::processEvents();
                    }
                };
                const QString literal =
                    "select (a.cantidad * a.precio) as subtotal, a.id, a.producto, a.cantidad, a.precio, "
                    "a.costo, "
                    "a.fecha, a.cancelado, a.saldo, b.* from tblCtrl_kardexventas A left join view_productos "
                    "B on "
                    "A.producto = B.id where a.saldo = %1 order by a.id";
                std::atomic<bool> respaldando{conRespaldo};
                std::atomic<int> copiasHechas{0};
                std::thread hilo;
                QTemporaryDir copias;
                if (conRespaldo) {
                    const QString origen = archivo;
                    hilo = std::thread([&, origen] {
                        {
                            QSqlDatabase c = db::abrirConexionAdicional(origen, "RespaldoDelBanco");
                            while (respaldando) {
                                respaldo::Diario dia;
                                dia.archivo = copias.filePath("RespaldoDiario_banco.tar.gz");
                                dia.conservar = 1;
                                QString e;
                                if (!respaldo::escribirRespaldoDiario(dia, c, app::pasosDelRespaldoDelDia(),
                                                                       &e))
                                    qWarning("%s", qPrintable(e));
                                ++copiasHechas;
                            }
                        }
                        QSqlDatabase::removeDatabase("RespaldoDelBanco");
                    });
                }
                Resultado clic, ticket;
                clic.operacion = nombre;
                ticket.operacion = "ticket's lines of a 10-line sale (QTicket), read whole";
                QList<double> clics, literales, proyectos;
                for (int i = 0; i <= n; ++i) {
                    llenar();
                    clic.filas = v.ticket().lineas();
                    const double inicio = ahoraMs();
                    efectivo->click();
                    QApplication::processEvents();
                    const double t = ahoraMs() - inicio;
                    // The ticket's PDF is written by the printer path's own thread; it is
                    // finished before the next turn, untimed, as between two customers.
                    rpt::cola::esperar();
                    if (v.ticket().lineas() != 0)
                        qFatal("the sale was not finished: %s", qPrintable(guion.mostrados.join(" / ")));
                    const QString saldo =
                        db::valorUnico("select max(Id) from tblctrl_saldosventas").toString();
                    double tl = 0, tp = 0;
                    auto lit = [&] {
                        const double a = ahoraMs();
                        ticket.filas = leerTodo(literal.arg(saldo));
                        tl = ahoraMs() - a;
                    };
                    auto pro = [&] {
                        const double a = ahoraMs();
                        leerTodo(QString(consultas::QTicket(false)).replace(":saldo", saldo));
                        tp = ahoraMs() - a;
                    };
                    if (sinLiteral) {
                        pro();
                    } else if (i % 2) {
                        lit();
                        pro();
                    } else {
                        pro();
                        lit();
                    }
                    if (i > 0) {  // the first turn warms up
                        clics << t;
                        literales << tl;
                        proyectos << tp;
                    }
                }
                respaldando = false;
                if (hilo.joinable()) hilo.join();
                clic.proyecto = clics;
                resultados << clic;
                if (!conRespaldo) {
                    ticket.literal = literales;
                    ticket.proyecto = proyectos;
                    resultados << ticket;
                } else {
                    std::fprintf(stderr, "%d backups of the store during the sales\n", int(copiasHechas));
                }
                guion.dialogo = {};
            }
            compartidos::destruir();
            std::fprintf(stderr, "%s\n", qPrintable(nombre));
        };
        finalizarVentas("finish 10-line cash sale on the screen (Efectivo to ready, ticket to PDF)", false);
        finalizarVentas("finish 10-line cash sale while the day's backup runs", true);

        // Reports written to PDF by the command-line program (the same composing and writing as
        // the reports screen's "Archivo PDF"), each run a process of its own on a copy of the
        // store: its wall-clock time and its peak resident memory. Rows: the PDF's pages.
        if (medirAhora("report")) {
            QTemporaryDir carpeta;
            QDir().mkpath(carpeta.filePath("Db"));
            if (!op.isSet(servidor)) {
                QString e;
                if (!respaldo::respaldar(db::cnn(), carpeta.filePath("Db/KAVO_Autopartes_DB.sqlite"), &e))
                    qFatal("%s", qPrintable(e));
            }
            const QString cli = QFileInfo(op.value(programa)).absolutePath() + "/src/cli/refaccionaria-cli";
            const int veces = qMax(1, op.value(vecesReporte).toInt());
            for (const auto& [nombre, informe] : QList<std::pair<QString, QString>>{
                     {"report Existencias to PDF", "existencias"},
                     {"report catalogue of parts to PDF", "catalogo-partes"}}) {
                if (!medirAhora(nombre)) continue;
                Resultado r;
                r.operacion = nombre;
                const QString pdf = carpeta.filePath(informe + ".pdf");
                QStringList argumentos{"--datos", carpeta.path()};
                if (op.isSet(servidor)) argumentos << "--servidor" << conninfo;
                argumentos << "reporte" << informe << "--pdf" << pdf;
                for (int i = 0; i < veces; ++i) {
                    const auto [mb, ms] = correrHijo(cli, argumentos);
                    if (mb < 0) qFatal("%s no escribió el reporte %s", qPrintable(cli), qPrintable(informe));
                    r.proyecto << ms;
                    r.memoriaMb = qMax(r.memoriaMb, mb);
                }
                QFile f(pdf);
                if (f.open(QIODevice::ReadOnly)) r.filas = rpt::motor::paginasPdf(f.readAll());
                resultados << r;
                std::fprintf(stderr, "%s\n", qPrintable(nombre));
            }
        }

        // Start-up as the program does it: the connection, then the login window on screen.
        // The main window and the borrowed dialogs, which the program makes once the login
        // window is on screen, are made between turns, untimed.
        if (medirAhora("start-up to the login window")) {
            db::cerrarConexion();
            Resultado r;
            r.operacion = "start-up to the login window";
            r.filas = 0;
            TFrmLogin* login = nullptr;
            auto terminarVuelta = [&] {
                if (!login) return;
                auto* principal = new TFrmMain;
                app::prepararPrincipal(principal);
                delete login;
                login = nullptr;
                compartidos::destruir();
                delete principal;
                db::cerrarConexion();
            };
            r.proyecto = medir(
                n,
                [&] {
                    db::Apertura a = abrir();
                    if (!a.ok) qFatal("%s", qPrintable(a.error));
                    login = new TFrmLogin;
                    login->show();
                    if (!QTest::qWaitForWindowExposed(login)) qWarning("login window not exposed");
                },
                terminarVuelta);
            terminarVuelta();
            resultados << r;
        }
        // The real program started as a user starts it, to its login window painted: the
        // process start, the libraries, the connection (and an upgrade, the first time),
        // the main window and the borrowed dialogs. The program is given a data folder of
        // its own holding a copy of the store made by the engine.
        if (medirAhora("start the program to the login window")) {
            QTemporaryDir carpeta;
            QStringList argumentos{"--datos", carpeta.path(), "--hasta-inicio-de-sesion"};
            if (op.isSet(servidor)) {
                argumentos << "--servidor" << conninfo;
            } else {
                QDir().mkpath(carpeta.filePath("Db"));
                if (!abrir().ok) qFatal("no se abrió la tienda");
                QString e;
                if (!respaldo::respaldar(db::cnn(), carpeta.filePath("Db/KAVO_Autopartes_DB.sqlite"), &e))
                    qFatal("%s", qPrintable(e));
                db::cerrarConexion();
            }
            Resultado r;
            r.operacion = "start the program to the login window (process start included)";
            r.filas = 0;
            QList<double> tiempos;
            for (int i = 0; i <= n; ++i) {  // the first start (an upgrade, cold files) is not counted
                QProcess p;
                QElapsedTimer reloj;
                reloj.start();
                p.start(op.value(programa), argumentos);
                QByteArray salida;
                while (!salida.contains("inicio-de-sesion") && p.waitForReadyRead(60000))
                    salida += p.readAllStandardOutput();
                const double ms = reloj.nsecsElapsed() / 1e6;
                if (!salida.contains("inicio-de-sesion"))
                    qFatal("%s no mostró la ventana de inicio de sesión: %s", qPrintable(op.value(programa)),
                           p.readAllStandardError().constData());
                p.waitForFinished(60000);
                if (i > 0) tiempos << ms;
            }
            r.proyecto = tiempos;
            resultados << r;
        }
        return resultados;
    };

    // The table of one store.
    QJsonArray salida;
    auto tabla = [&](const QList<Resultado>& resultados, int tamano) {
        std::printf("%-66s %7s %12s %12s %12s %12s %8s\n", "operation", "rows", "lit. median", "lit. p95",
                    "proj. median", "proj. p95", "ratio");
        for (const Resultado& r : resultados) {
            const double pm = mediana(r.proyecto), pp = p95(r.proyecto);
            QJsonObject o{{"operation", r.operacion},
                          {"rows", r.filas},
                          {"project_median_ms", pm},
                          {"project_p95_ms", pp},
                          {"literal_median_ms", QJsonValue::Null},
                          {"literal_p95_ms", QJsonValue::Null}};
            if (tamano > 0) o["products"] = tamano;
            if (r.memoriaMb >= 0) o["memory_mb"] = r.memoriaMb;
            if (r.literal) {
                const double lm = mediana(*r.literal), lp = p95(*r.literal);
                o["literal_median_ms"] = lm;
                o["literal_p95_ms"] = lp;
                std::printf("%-66s %7lld %12.2f %12.2f %12.2f %12.2f %7.1fx\n", qPrintable(r.operacion),
                            r.filas, lm, lp, pm, pp, pm > 0 ? lm / pm : 0.0);
            } else {
                std::printf("%-66s %7lld %12s %12s %12.2f %12.2f %8s\n", qPrintable(r.operacion), r.filas,
                            "-", "-", pm, pp, "-");
            }
            if (r.memoriaMb >= 0) std::printf("%-66s %7s memory: %lld MB\n", "", "", r.memoriaMb);
            salida << o;
        }
        if (memoria >= 0)
            std::printf("resident memory with the description B list open on the sales screen: %lld MB\n",
                        memoria);
        std::fflush(stdout);
    };

    if (productos.isEmpty()) {
        preparar(banco::Tamano());
        tabla(correr(), 0);
    } else {
        // One store per size, the same rows otherwise: its catalogue and fitments grow, the
        // customers and the year of sales stay.
        QList<QList<Resultado>> porTamano;
        for (int p : productos) {
            db::cerrarConexion();
            archivo = op.isSet(base) ? QString("%1-%2").arg(op.value(base)).arg(p)
                                     : tmp.filePath(QString("tienda-%1.sqlite").arg(p));
            banco::Tamano t;
            t.productos = p;
            t.semejantes = 3 * p;
            preparar(t);
            std::printf("\n%d products\n", p);
            porTamano << correr();
            tabla(porTamano.last(), p);
        }
        // The growth table: each operation's project median / p95 (and literal median) per size,
        // and the last size's median over the first's.
        std::printf("\ngrowth (ms, project median / p95; literal median in brackets)\n%-66s", "operation");
        for (int p : productos) std::printf(" %22d", p);
        std::printf(" %8s\n", "growth");
        for (const Resultado& r : porTamano.first()) {
            std::printf("%-66s", qPrintable(r.operacion));
            double primero = 0, ultimo = 0;
            for (int i = 0; i < porTamano.size(); ++i) {
                const Resultado* e = nullptr;
                for (const Resultado& x : porTamano[i])
                    if (x.operacion == r.operacion) e = &x;
                if (!e) {
                    std::printf(" %22s", "-");
                    continue;
                }
                const double pm = mediana(e->proyecto);
                if (i == 0) primero = pm;
                ultimo = pm;
                const QString celda =
                    QString("%1 / %2").arg(pm, 0, 'f', 2).arg(p95(e->proyecto), 0, 'f', 2) +
                    (e->literal ? QString(" [%1]").arg(mediana(*e->literal), 0, 'f', 1) : "") +
                    (e->memoriaMb >= 0 ? QString(" {%1 MB}").arg(e->memoriaMb) : "");
                std::printf(" %22s", qPrintable(celda));
            }
            std::printf(" %7.2fx\n", primero > 0 ? ultimo / primero : 0.0);
        }
    }
    if (op.isSet(json)) {
        QFile f(op.value(json));
        if (!f.open(QIODevice::WriteOnly)) qFatal("No se puede escribir %s", qPrintable(op.value(json)));
        f.write(QJsonDocument(salida).toJson());
    }
    rpt::cola::esperar();
    ui::usarGuion(nullptr);
    return 0;
}
