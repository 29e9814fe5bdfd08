// refaccionaria-cli: what a store runs without a display (a nightly backup, the day's cash
// closing as a PDF, a restore, an import, a copy between engines), linked against the rules
// libraries only. Messages are Spanish; the exit code tells a scheduled job what happened.
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QSqlError>
#include <QTextStream>
#include <functional>

#include "db/DataFolder.h"
#include "db/Fallas.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "printing/Report.h"
#include "reports/Informes.h"
#include "tools/CopiaTienda.h"
#include "tools/Importacion.h"
#include "tools/RespaldoTienda.h"

namespace {

// Exit codes, one per kind of failure, so that a cron job can tell them apart.
enum Salida {
    Bien = 0,
    Uso = 2,              // the command line is wrong
    SinBaseDeDatos = 3,   // the store's database could not be opened
    ArchivoInvalido = 4,  // the file given is not one this program can read
    OtraEstacion = 5,     // another station has the store open (a restore waits for all to close)
    NoSeEscribio = 6,     // the backup, the PDF or the copy could not be written
    FallaBaseDatos = 7,   // the database failed during the operation
};

// A function-local static, built on first use and shared by every command, so that all standard
// output goes through one stream and keeps its order.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Returns Uso, so that any command can end with "return uso();" after printing the help.
int uso() {
    err() << QString::fromUtf8(
        "Uso: refaccionaria-cli [--datos CARPETA] [--servidor CADENA] ORDEN\n"
        "Órdenes:\n"
        "  respaldar CARPETA                    respalda la tienda en un archivo nuevo dentro de CARPETA\n"
        "  restaurar ARCHIVO                    reemplaza la tienda por la del respaldo (todas las "
        "estaciones "
        "cerradas)\n"
        "  importar ARCHIVO                     importa marcas, modelos, familias y productos de otra base "
        "de "
        "datos\n"
        "  copiar-tienda ORIGEN DESTINO         copia la tienda entre un archivo y un servidor "
        "(servidor:<cadena>)\n"
        "  esquema --version                    muestra la versión del esquema de la base de datos\n"
        "  reporte INFORME [--fecha AAAA-MM-DD | --desde AAAA-MM-DD --hasta AAAA-MM-DD] --pdf ARCHIVO\n"
        "                                       escribe un reporte en un PDF:\n"
        "      corte-caja, mercancias (--fecha); ventas, ventas-familia, popularidad-familia (--desde "
        "--hasta);\n"
        "      existencias, maximos-minimos, sugerencia-pedido, sugerencia-pedido-proveedor, "
        "cuentas-por-pagar,\n"
        "      catalogo-partes\n"
        "Códigos de salida: 0 bien; 2 uso incorrecto; 3 no se pudo abrir la base de datos; 4 archivo no "
        "válido;\n"
        "  5 otra estación tiene abierta la tienda; 6 no se pudo escribir el resultado; 7 falla de la base "
        "de datos.\n");
    return Uso;
}

// Opens the store of the data folder (its file, or the server its servidor.conf names).
int abrirTienda() {
    QString error;
    // The data folder is prepared before the connection is opened; if that fails, the command ends
    // with the same code as a database that cannot be opened.
    if (!datos::asegurarCarpetas(&error)) {
        err() << QString::fromUtf8("No se pudo preparar la carpeta de datos: ") << error << "\n";
        return SinBaseDeDatos;
    }
    // An empty server string means the store's local file; any other value is passed to the server
    // connection.
    const QString servidor = datos::servidor();
    const db::Apertura a =
        servidor.isEmpty() ? db::abrirConexion(datos::archivoBaseDatos()) : db::abrirServidor(servidor);
    if (!a.ok) {
        err() << QString::fromUtf8("No se pudo abrir la base de datos de la tienda: ") << a.error << "\n";
        return SinBaseDeDatos;
    }
    // Bien is 0, so callers write "if (const int r = abrirTienda()) return r;" and stop on any
    // nonzero code.
    return Bien;
}

int respaldar(const QStringList& a) {
    if (a.size() != 1) return uso();
    if (const int r = abrirTienda()) return r;
    QString error;
    // The result is the path of the new backup, or empty on failure, with the reason in error.
    const QString archivo = respaldo::respaldar(a[0], {}, &error);
    // The connection is closed before the result is checked, so both the success path and the
    // failure path leave it closed.
    db::cerrarConexion();
    if (archivo.isEmpty()) {
        err() << QString::fromUtf8("No se hizo el respaldo: ") << error << "\n";
        return NoSeEscribio;
    }
    out() << QString::fromUtf8("Respaldo guardado en ") << archivo << "\n";
    return Bien;
}

int restaurar(const QStringList& a) {
    if (a.size() != 1) return uso();
    respaldo::Info info;
    QString error;
    // The file is checked before the store is opened, so a file that is not a backup returns 4
    // without touching the database.
    if (!respaldo::revisar(a[0], &info, &error)) {
        err() << QString::fromUtf8("El archivo no es un respaldo que se pueda restaurar: ") << error << "\n";
        return ArchivoInvalido;
    }
    if (const int r = abrirTienda()) return r;
    const respaldo::Restauracion r = respaldo::restaurar(a[0], {});
    db::cerrarConexion();
    // otraEstacion is tested before ok, so a restore blocked by another open station gets its own
    // code (5) instead of the general database failure (7).
    if (r.otraEstacion) {
        err() << QString::fromUtf8("No se restauró: ") << r.error << "\n";
        return OtraEstacion;
    }
    if (!r.ok) {
        err() << QString::fromUtf8("No se restauró: ") << r.error << "\n";
        return FallaBaseDatos;
    }
    out() << QString::fromUtf8("Tienda restaurada desde ") << a[0] << "\n";
    // The previous store is reported only when the restore left a copy of it.
    if (!r.copiaDeSeguridad.isEmpty())
        out() << QString::fromUtf8("La tienda como estaba quedó en ") << r.copiaDeSeguridad << "\n";
    return Bien;
}

int importar(const QStringList& a) {
    if (a.size() != 1) return uso();
    if (const int r = abrirTienda()) return r;
    // Each step is flushed as soon as it is printed, so someone watching or a log sees progress
    // during a long import.
    const importacion::Resultado r = importacion::importar(a[0], [](const QString& paso) {
        out() << paso << "\n";
        out().flush();
    });
    db::cerrarConexion();
    if (r.ok) {
        out() << r.mensaje << "\n";
        return Bien;
    }
    err() << r.mensaje << "\n";
    // A file the importer cannot read is told apart from a failure of the store's database.
    return r.archivoInvalido ? ArchivoInvalido : FallaBaseDatos;
}

int copiarTienda(const QStringList& a) {
    if (a.size() != 2) return uso();
    // abrirTienda is not called here; both places come only from the two arguments, read by
    // copia::Lugar::desdeTexto.
    const copia::Lugar origen = copia::Lugar::desdeTexto(a[0]);
    const copia::Lugar destino = copia::Lugar::desdeTexto(a[1]);
    out() << QString::fromUtf8("Copiando la tienda desde %1 hacia %2.\n")
                 .arg(origen.descripcion(), destino.descripcion());
    const copia::Resultado r = copia::copiar(origen, destino, [](const QString& l) {
        out() << l << "\n";
        out().flush();
    });
    if (!r.ok) {
        err() << QString::fromUtf8("No se hizo la copia: ") << r.error << "\n";
        return NoSeEscribio;
    }
    return Bien;
}

int versionEsquema(const QStringList& a) {
    // Only the single argument "--version" is accepted; anything else, including no argument,
    // prints the usage.
    if (a != QStringList{"--version"}) return uso();
    out() << esquema::kVersionActual << "\n";
    return Bien;
}

// The management reports the command line writes: by name, what range each takes.
enum class Rango { Ninguno, Dia, Periodo };
// trabajo always receives two dates; each lambda ignores the dates its range does not use, and for
// Rango::Ninguno both arrive invalid.
struct Informe {
    const char* nombre;
    const char* titulo;
    Rango rango;
    std::function<rpt::Trabajo(const QDate& de, const QDate& a)> trabajo;
};
// Built once on first call; the names must be unique, because the lookup in reporte() keeps the
// last match.
const QList<Informe>& informes() {
    static const QList<Informe> lista = {
        {"corte-caja", "Corte de caja", Rango::Dia,
         [](const QDate& d, const QDate&) { return reportes::corteCaja(d); }},
        {"mercancias", "Reporte de mercancías", Rango::Dia,
         [](const QDate& d, const QDate&) { return reportes::balanceGeneral(d); }},
        {"ventas", "Reporte de ventas", Rango::Periodo,
         [](const QDate& de, const QDate& a) { return reportes::ventas(de, a); }},
        {"ventas-familia", "Utilidades por familia", Rango::Periodo,
         [](const QDate& de, const QDate& a) { return reportes::ventasFamilia(de, a); }},
        {"popularidad-familia", "Popularidad por familia", Rango::Periodo,
         [](const QDate& de, const QDate& a) { return reportes::popularidadPorFamilia(de, a); }},
        {"existencias", "Existencias", Rango::Ninguno,
         [](const QDate&, const QDate&) { return reportes::existencias(); }},
        {"maximos-minimos", "Máximos y mínimos", Rango::Ninguno,
         [](const QDate&, const QDate&) { return reportes::maximosMinimos(); }},
        {"sugerencia-pedido", "Sugerencia de pedido", Rango::Ninguno,
         [](const QDate&, const QDate&) { return reportes::sugerenciaPedido(); }},
        {"sugerencia-pedido-proveedor", "Sugerencia de pedido por proveedor", Rango::Ninguno,
         [](const QDate&, const QDate&) { return reportes::sugerenciaPedidoxproveedor(); }},
        {"cuentas-por-pagar", "Cuentas por pagar por vencimiento", Rango::Ninguno,
         [](const QDate&, const QDate&) { return reportes::estadoCuentaXPagarXVencimiento(); }},
        {"catalogo-partes", "Catálogo de partes", Rango::Ninguno,
         [](const QDate&, const QDate&) { return reportes::catalogoDePartes(); }},
    };
    return lista;
}

// "AAAA-MM-DD"; an invalid date (and the message) when it is not one.
QDate leerFecha(const QString& texto) {
    const QDate d = QDate::fromString(texto, Qt::ISODate);
    // An empty text gives an invalid date with no message, so an option that was left out is
    // reported only through the usage text.
    if (!texto.isEmpty() && !d.isValid())
        err() << QString::fromUtf8("La fecha debe ser AAAA-MM-DD: ") << texto << "\n";
    return d;
}

int reporte(const QStringList& a) {
    if (a.isEmpty()) return uso();
    const Informe* informe = nullptr;
    for (const Informe& i : informes())
        if (a[0] == QLatin1String(i.nombre)) informe = &i;
    if (!informe) return uso();
    QString fecha, desde, hasta, pdf;
    for (int i = 1; i < a.size(); ++i) {
        // Every option takes a value. For example, ["corte-caja", "--pdf"] has size 2; at i = 1, i
        // + 1 = 2 >= 2, so the usage is printed.
        if (i + 1 >= a.size()) return uso();
        // An option is accepted only for the range its report takes, so "--fecha" on ventas is
        // refused. An option given twice keeps its last value.
        if (a[i] == "--fecha" && informe->rango == Rango::Dia)
            fecha = a[++i];
        else if (a[i] == "--desde" && informe->rango == Rango::Periodo)
            desde = a[++i];
        else if (a[i] == "--hasta" && informe->rango == Rango::Periodo)
            hasta = a[++i];
        else if (a[i] == "--pdf")
            pdf = a[++i];
        else
            return uso();
    }
    // A day report takes its date from --fecha and a period report from --desde. For a report with
    // no range, desde is empty and de stays invalid and unused.
    const QDate de = leerFecha(informe->rango == Rango::Dia ? fecha : desde);
    const QDate al = leerFecha(hasta);
    // A PDF path is always required, and each date the range needs must be valid before the store
    // is opened.
    if (pdf.isEmpty() || (informe->rango != Rango::Ninguno && !de.isValid()) ||
        (informe->rango == Rango::Periodo && !al.isValid()))
        return uso();
    // The store is opened only after the arguments are fully checked, so wrong use never opens a
    // connection.
    if (const int r = abrirTienda()) return r;
    // The pages are composed as they are written: the connection stays open until the end.
    bool escrito = false;
    try {
        // exportarPdf returns whether the file was written; a read failure surfaces as
        // db::SqlError instead.
        const rpt::Documento d = rpt::preparar(informe->trabajo(de, al));
        escrito = rpt::exportarPdf(d, pdf);
    } catch (const db::SqlError& e) {
        // The connection is closed on this path as well, before the message is printed.
        db::cerrarConexion();
        err() << QString::fromUtf8("No se pudo leer el reporte: ") << e.mensaje() << "\n";
        return FallaBaseDatos;
    }
    db::cerrarConexion();
    if (!escrito) {
        err() << QString::fromUtf8("No se pudo escribir ") << pdf << "\n";
        return NoSeEscribio;
    }
    QString cuando;
    // Dates are shown as dd/MM/yyyy, one date for a day report and "del … al …" for a period.
    if (informe->rango == Rango::Dia) cuando = " del " + de.toString("dd/MM/yyyy");
    if (informe->rango == Rango::Periodo)
        cuando = QString(" del %1 al %2").arg(de.toString("dd/MM/yyyy"), al.toString("dd/MM/yyyy"));
    out() << QString::fromUtf8("%1%2 guardado en %3\n").arg(QString::fromUtf8(informe->titulo), cuando, pdf);
    return Bien;
}

}  // namespace

int main(int argc, char** argv) {
    // QtGui's own application object: the PDF's fonts and page painter need it; no display
    // is opened (the offscreen platform unless another is asked for).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("KAVO_Refaccionaria");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    // Runs before any command is dispatched.
    datos::protegerArchivosNuevos();

    QStringList args = app.arguments().mid(1);
    // Global options come in pairs before the command, in any order and any number of times. A
    // lone "--datos" with no value ends the loop and is then read as an unknown command, which
    // prints the usage.
    while (args.size() >= 2 && (args[0] == "--datos" || args[0] == "--servidor")) {
        if (args[0] == "--datos")
            datos::fijarCarpeta(args[1]);
        else
            datos::fijarServidor(args[1]);
        args = args.mid(2);
    }
    if (args.isEmpty()) return uso();
    // The command word is removed, so each handler sees only its own arguments.
    const QString orden = args.takeFirst();
    if (orden == "respaldar") return respaldar(args);
    if (orden == "restaurar") return restaurar(args);
    if (orden == "importar") return importar(args);
    if (orden == "copiar-tienda") return copiarTienda(args);
    if (orden == "esquema") return versionEsquema(args);
    if (orden == "reporte") return reporte(args);
    return uso();
}
