// refaccionaria-cli: what a store runs without a display (a nightly backup, the day's cash
// closing as a PDF, a restore, an import, a copy between engines), linked against the rules
// libraries only. Messages are Spanish; the exit code tells a scheduled job what happened.
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QSqlError>
#include <QTextStream>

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

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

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
        "  reporte corte-caja --fecha AAAA-MM-DD --pdf ARCHIVO\n"
        "                                       escribe el corte de caja del día en un PDF\n"
        "Códigos de salida: 0 bien; 2 uso incorrecto; 3 no se pudo abrir la base de datos; 4 archivo no "
        "válido;\n"
        "  5 otra estación tiene abierta la tienda; 6 no se pudo escribir el resultado; 7 falla de la base "
        "de datos.\n");
    return Uso;
}

// Opens the store of the data folder (its file, or the server its servidor.conf names).
int abrirTienda() {
    QString error;
    if (!datos::asegurarCarpetas(&error)) {
        err() << QString::fromUtf8("No se pudo preparar la carpeta de datos: ") << error << "\n";
        return SinBaseDeDatos;
    }
    const QString servidor = datos::servidor();
    const db::Apertura a =
        servidor.isEmpty() ? db::abrirConexion(datos::archivoBaseDatos()) : db::abrirServidor(servidor);
    if (!a.ok) {
        err() << QString::fromUtf8("No se pudo abrir la base de datos de la tienda: ") << a.error << "\n";
        return SinBaseDeDatos;
    }
    return Bien;
}

int respaldar(const QStringList& a) {
    if (a.size() != 1) return uso();
    if (const int r = abrirTienda()) return r;
    QString error;
    const QString archivo = respaldos::respaldar(a[0], {}, &error);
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
    respaldos::Info info;
    QString error;
    if (!respaldos::revisar(a[0], &info, &error)) {
        err() << QString::fromUtf8("El archivo no es un respaldo que se pueda restaurar: ") << error << "\n";
        return ArchivoInvalido;
    }
    if (const int r = abrirTienda()) return r;
    const respaldos::Restauracion r = respaldos::restaurar(a[0], {});
    db::cerrarConexion();
    if (r.otraEstacion) {
        err() << QString::fromUtf8("No se restauró: ") << r.error << "\n";
        return OtraEstacion;
    }
    if (!r.ok) {
        err() << QString::fromUtf8("No se restauró: ") << r.error << "\n";
        return FallaBaseDatos;
    }
    out() << QString::fromUtf8("Tienda restaurada desde ") << a[0] << "\n";
    if (!r.copiaDeSeguridad.isEmpty())
        out() << QString::fromUtf8("La tienda como estaba quedó en ") << r.copiaDeSeguridad << "\n";
    return Bien;
}

int importar(const QStringList& a) {
    if (a.size() != 1) return uso();
    if (const int r = abrirTienda()) return r;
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
    return r.archivoInvalido ? ArchivoInvalido : FallaBaseDatos;
}

int copiarTienda(const QStringList& a) {
    if (a.size() != 2) return uso();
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
    if (a != QStringList{"--version"}) return uso();
    out() << esquema::kVersionActual << "\n";
    return Bien;
}

int reporte(const QStringList& a) {
    if (a.isEmpty() || a[0] != "corte-caja") return uso();
    QString fecha, pdf;
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--fecha" && i + 1 < a.size())
            fecha = a[++i];
        else if (a[i] == "--pdf" && i + 1 < a.size())
            pdf = a[++i];
        else
            return uso();
    }
    const QDate dia = QDate::fromString(fecha, Qt::ISODate);
    if (!dia.isValid() || pdf.isEmpty()) {
        if (!fecha.isEmpty() && !dia.isValid())
            err() << QString::fromUtf8("La fecha debe ser AAAA-MM-DD: ") << fecha << "\n";
        return uso();
    }
    if (const int r = abrirTienda()) return r;
    rpt::Documento d;
    try {
        d = rpt::componer(reportes::corteCaja(dia));
    } catch (const db::SqlError& e) {
        db::cerrarConexion();
        err() << QString::fromUtf8("No se pudo leer el corte de caja: ") << e.mensaje() << "\n";
        return FallaBaseDatos;
    }
    db::cerrarConexion();
    if (!rpt::exportarPdf(d, pdf)) {
        err() << QString::fromUtf8("No se pudo escribir ") << pdf << "\n";
        return NoSeEscribio;
    }
    out() << QString::fromUtf8("Corte de caja del %1 guardado en %2\n").arg(dia.toString("dd/MM/yyyy"), pdf);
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
    datos::protegerArchivosNuevos();

    QStringList args = app.arguments().mid(1);
    while (args.size() >= 2 && (args[0] == "--datos" || args[0] == "--servidor")) {
        if (args[0] == "--datos")
            datos::fijarCarpeta(args[1]);
        else
            datos::fijarServidor(args[1]);
        args = args.mid(2);
    }
    if (args.isEmpty()) return uso();
    const QString orden = args.takeFirst();
    if (orden == "respaldar") return respaldar(args);
    if (orden == "restaurar") return restaurar(args);
    if (orden == "importar") return importar(args);
    if (orden == "copiar-tienda") return copiarTienda(args);
    if (orden == "esquema") return versionEsquema(args);
    if (orden == "reporte") return reporte(args);
    return uso();
}
