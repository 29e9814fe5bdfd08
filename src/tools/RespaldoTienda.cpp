#include "tools/RespaldoTienda.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "db/Almacen.h"
#include "db/Conninfo.h"
#include "db/CopiaArchivo.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "tools/Archivador.h"

namespace respaldo {

namespace {
const char* kManifiesto = "respaldo.ini";
const char* kBaseEnArchivo = "Db/KAVO_Autopartes_DB.sqlite";
// A store on a database server: the server's own dump of the database (custom format).
const char* kVolcadoEnArchivo = "Db/KAVO_Autopartes_DB.dump";
const char* kSistema = "KAVO Refaccionaria";
const char* kPrefijoDiario = "RespaldoDiario_";
const char* kExtension = ".tar.gz";
// The folders of the data folder that belong to the store, besides its database. CSD holds
// the store's seal certificate and its private key, which the SAT issues encrypted by the
// key's own password; that password is in the database, encrypted with this PC's key
// (secretos.clave), which no backup carries.
const QStringList kCarpetas = {"Imagenes", "CBBs", "Facturas", "CSD"};

bool esPlantilla(const QString& nombre) {
    return !nombre.contains('/') && nombre.endsWith(".fr3", Qt::CaseInsensitive);
}

// Names of the archive taken back by a restore.
bool perteneceALaTienda(const QString& nombre) {
    if (nombre == kManifiesto || nombre == kBaseEnArchivo || nombre == kVolcadoEnArchivo ||
        esPlantilla(nombre))
        return true;
    for (const QString& c : kCarpetas)
        if (nombre.startsWith(c + "/")) return true;
    return false;
}

// The largest size each kind of entry of a backup may have; the database is bounded only
// by the free disk.
qint64 maximoDeEntrada(const QString& nombre) {
    if (nombre == kManifiesto) return 64LL << 10;
    if (nombre == kBaseEnArchivo || nombre == kVolcadoEnArchivo) return 0;
    if (esPlantilla(nombre)) return 10LL << 20;
    if (nombre.startsWith("CBBs/")) return 5LL << 20;
    return 50LL << 20;  // a photo, an invoice file
}

QString configuracion(int id, const QString& predeterminado) {
    QVariant v = db::valorUnico("select Valor from tbl_app_configuracion where Id = :id", {{"id", id}});
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : predeterminado;
}

// --- the server's own tools (pg_dump, pg_restore) ----------------------------------------
// The connection string without its password, if it carries one: the password goes to
// the tool's environment, never on its command line (where any user of the PC sees it).
// Otherwise the tool finds it as every libpq program does (~/.pgpass, a service file).
QString sinContrasena(const QString& texto, QString* contrasena) {
    QStringList partes;
    for (const conninfo::Ajuste& a : conninfo::leer(texto)) {
        if (a.clave == "password")
            *contrasena = a.valor;
        else
            partes << a.texto;
    }
    return partes.join(' ');
}

// Runs a tool of the server's client package on the store's server. False with the
// reason (the tool's own message) on failure.
bool correrHerramienta(const QString& programa, QStringList argumentos, const QString& conninfo,
                       QString* error) {
    const QString ruta = QStandardPaths::findExecutable(programa);
    if (ruta.isEmpty()) {
        if (error)
            *error = QString(
                         "No se encontró el programa %1 del servidor de base de datos; instale el paquete "
                         "postgresql-client.")
                         .arg(programa);
        return false;
    }
    QString contrasena;
    argumentos << "--no-password"
               << "--dbname=" + sinContrasena(conninfo, &contrasena);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    if (!contrasena.isEmpty()) entorno.insert("PGPASSWORD", contrasena);
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(ruta, argumentos);
    if (!p.waitForStarted(30000) || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        QString salida = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (salida.isEmpty()) salida = p.errorString();
        if (error) *error = QString("%1 falló: %2").arg(programa, salida);
        return false;
    }
    return true;
}

// The database of `db` is on a server (dumped and restored by the server's own tools).
bool enServidor(const QSqlDatabase& db) {
    return db.driverName() == "QPSQL";
}

// Other connections to the store's database on the server than this station's own.
// A connection just closed may still be listed for a moment: it is given that moment.
int otrasConexionesDelServidor() {
    int n = 0;
    for (int intento = 0; intento < 10; ++intento) {
        if (intento > 0) QThread::msleep(200);
        n = almacen::otrasConexionesDelServidor();
        if (n == 0) break;
    }
    return n;
}

// The description of an archive, read back from its manifest.
QMap<QString, QString> leerManifiesto(const QString& ruta) {
    QMap<QString, QString> r;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return r;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const qsizetype igual = l.indexOf('=');
        if (igual > 0)
            r[QString::fromUtf8(l.left(igual)).trimmed()] = QString::fromUtf8(l.mid(igual + 1)).trimmed();
    }
    return r;
}

// A copy of the store's database at `destino`: the engine's own backup of a file, or the
// server's dump, written under a temporary name and put in place once complete.
bool copiarBaseA(const QSqlDatabase& db, const QString& destino, QString* error,
                 const Pasos& pasos = {}) {
    if (!enServidor(db)) return respaldar(db, destino, error, pasos);
    const QString temporal = destino + ".tmp";
    // The dump tool writes into the file it is given, keeping its permissions.
    if (!datos::crearArchivoVacio(temporal, error)) return false;
    if (!correrHerramienta("pg_dump", {"--format=custom", "--file=" + temporal}, db::servidorActual(),
                           error)) {
        QFile::remove(temporal);
        return false;
    }
    QFile::remove(destino);
    if (!QFile::rename(temporal, destino)) {
        QFile::remove(temporal);
        if (error) *error = QString("No se pudo guardar el respaldo %1.").arg(destino);
        return false;
    }
    return true;
}

// The store's database, as the archive's file `ruta`: the engine's online copy of the
// file, or the server's dump. Fills the facts the manifest tells of it.
bool copiarBase(const QSqlDatabase& db, const QString& ruta, QString* manifiesto, QString* error,
                const Pasos& pasos) {
    int version = 0;
    {
        QSqlQuery q(db);
        if (q.exec("select max(Version) from tbl_app_esquema") && q.next()) version = q.value(0).toInt();
    }
    *manifiesto = QString("sistema=%1\n").arg(kSistema);
    if (enServidor(db)) {
        int productos = 0, ventas = 0;
        QSqlQuery q(db);
        if (q.exec("select count(*) from tblcat_productos") && q.next()) productos = q.value(0).toInt();
        if (q.exec("select count(*) from tblctrl_saldosventas") && q.next()) ventas = q.value(0).toInt();
        q.finish();
        *manifiesto += QString("motor=postgresql\nproductos=%1\nventas=%2\n").arg(productos).arg(ventas);
    }
    if (!copiarBaseA(db, ruta, error, pasos)) return false;
    *manifiesto += QString("esquema=%1\nfecha=%2\n").arg(version).arg(reloj::ahora().toString(Qt::ISODate));
    return true;
}

// The archive of the store whose database is `db` and whose files are in the data folder.
bool escribirArchivo(const QSqlDatabase& db, const QString& destino, const Avance& avance, QString* error,
                     const Pasos& pasos = {}) {
    if (avance) avance(0, "Copiando la base de datos");
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        if (error) *error = "No se pudo crear una carpeta temporal para el respaldo.";
        return false;
    }
    const bool servidor = enServidor(db);
    const QString base = tmp.filePath(servidor ? "base.dump" : "base.sqlite");
    QString manifiesto;
    if (!copiarBase(db, base, &manifiesto, error, pasos)) return false;
    QFile m(tmp.filePath(kManifiesto));
    if (!datos::abrirParaEscribir(m, QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = "No se pudo escribir la descripción del respaldo.";
        return false;
    }
    m.write(manifiesto.toUtf8());
    m.close();

    QList<archivador::Entrada> entradas = {{kManifiesto, m.fileName()},
                                           {servidor ? kVolcadoEnArchivo : kBaseEnArchivo, base}};
    const QDir raiz(datos::carpeta());
    for (const QString& c : kCarpetas) {
        QDirIterator it(raiz.filePath(c), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QList<archivador::Entrada> dela;
        while (it.hasNext()) {
            const QString ruta = it.next();
            dela << archivador::Entrada{raiz.relativeFilePath(ruta), ruta};
        }
        std::sort(dela.begin(), dela.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
        entradas += dela;
    }
    for (const QString& p : raiz.entryList({"*.fr3", "*.FR3"}, QDir::Files))
        entradas << archivador::Entrada{p, raiz.filePath(p)};

    if (avance) avance(5, "Guardando el respaldo");
    return archivador::escribir(
        destino, entradas,
        [&](qint64 hecho, qint64 total) {
            if (avance) avance(total > 0 ? int(5 + 95 * hecho / total) : 100, "Guardando el respaldo");
        },
        error);
}

// An object's SQL as the engine keeps it, comparable: lower case, single spaces, without
// "if not exists" (which the engine drops from what it keeps).
QString normalizado(const QString& sql) {
    QString s = sql.toLower().simplified();
    s.remove(" if not exists");
    return s;
}

// The first object of the file `c` that the program's schema does not create (a trigger
// or a view of someone else's, a table of no version of the system): "<kind> <name>", or
// empty when there is none. Indexes run no code and may be of any earlier version.
QString objetoAjenoDelArchivo(const QSqlDatabase& c) {
    QSet<QString> tablas, vistas, disparadores;
    for (const QString& t : esquema::tablas()) tablas << t.toLower();
    for (const QString& v : esquema::vistas()) vistas << v.toLower();
    for (const QString& d : esquema::disparadoresArchivo()) disparadores << normalizado(d);
    QSqlQuery q(c);
    if (!q.exec("select type, name, sql from sqlite_master")) return "esquema ilegible";
    while (q.next()) {
        const QString tipo = q.value(0).toString(), nombre = q.value(1).toString();
        const QString n = nombre.toLower();
        bool propio = false;
        if (tipo == "table")
            propio = tablas.contains(n) || esquema::tablasDerivadas().contains(n) ||
                     n.startsWith("sqlite_") || n == "tblidx_codigos" || n.startsWith("tblidx_codigos_");
        else if (tipo == "index")
            propio = true;
        else if (tipo == "view")
            propio = vistas.contains(n);
        else if (tipo == "trigger")
            propio = disparadores.contains(normalizado(q.value(2).toString()));
        if (!propio) return tipo + " " + nombre;
    }
    return QString();
}

QString objetosAjenos(const QString& cual) {
    return QString(
               "El respaldo contiene objetos que este sistema no crea (%1); no se restauró y la tienda "
               "quedó como estaba.")
        .arg(cual);
}

// Checks the extracted database `ruta` through the engine.
bool revisarBase(const QString& ruta, Info* info, QString* error) {
    auto falla = [error](const QString& e) {
        if (error) *error = e;
        return false;
    };
    if (!QFileInfo::exists(ruta))
        return falla("El archivo no es un respaldo de este sistema (no tiene su base de datos).");
    const QString nombre = "RevisionDeRespaldo";
    QString problema;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", nombre);
        c.setDatabaseName(ruta);
        if (!c.open()) {
            problema = "El respaldo no se puede abrir: " + c.lastError().text();
        } else {
            QSqlQuery q(c);
            if (!almacen::archivoIntegro(c)) {
                problema = "La base de datos del respaldo está dañada.";
            } else if (!c.tables().contains("tbl_app_esquema", Qt::CaseInsensitive)) {
                problema = "El archivo no es un respaldo de este sistema.";
            } else if (!q.exec("select max(Version) from tbl_app_esquema") || !q.next()) {
                problema = "El archivo no es un respaldo de este sistema.";
            } else {
                Info i;
                i.version = q.value(0).toInt();
                if (q.exec("select count(*) from tblcat_productos") && q.next())
                    i.productos = q.value(0).toInt();
                if (q.exec("select count(*) from tblctrl_saldosventas") && q.next())
                    i.ventas = q.value(0).toInt();
                if (i.version > esquema::kVersionActual)
                    problema = QString(
                                   "El respaldo es de una versión más nueva del sistema (versión %1 de los "
                                   "datos; este programa maneja hasta la %2). Instale la versión más "
                                   "reciente del programa antes de restaurarlo.")
                                   .arg(i.version)
                                   .arg(esquema::kVersionActual);
                else if (i.version < 1)
                    problema = "El archivo no es un respaldo de este sistema.";
                else if (const QString ajeno = objetoAjenoDelArchivo(c); !ajeno.isEmpty())
                    problema = objetosAjenos(ajeno);
                if (info) *info = i;
            }
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(nombre);
    return problema.isEmpty() || falla(problema);
}

// Reads a dump with the server's restore tool, without any connection (its table of
// contents, or one table's rows as text). False with the tool's message on failure.
bool leerVolcado(const QStringList& argumentos, QByteArray* salida, QString* error) {
    const QString herramienta = QStandardPaths::findExecutable("pg_restore");
    if (herramienta.isEmpty()) {
        if (error)
            *error =
                "No se encontró el programa pg_restore del servidor de base de datos; instale el paquete "
                "postgresql-client.";
        return false;
    }
    QProcess p;
    p.start(herramienta, argumentos);
    if (!p.waitForStarted(30000) || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        if (error)
            *error = "La base de datos del respaldo está dañada: " +
                     QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    if (salida) *salida = p.readAllStandardOutput();
    return true;
}

// The first entry of a dump's table of contents that the program's schema does not create
// (a function, a trigger, a rule, a table or view of no version of the system...): its
// description, or empty when there is none.
// The one function and trigger the program creates on a server (the value of each family's
// stock): a dump may carry them; the restore then writes the program's definition over them.
const char* kFuncionPropia = "fn_productos_valor()";
const char* kDisparadorPropio = "trg_productos_valor";

QString objetoAjenoDelVolcado(const QByteArray& lista) {
    // Longest first: "TABLE DATA" before "TABLE".
    static const QStringList kPermitidos = {"SEQUENCE OWNED BY",
                                            "SEQUENCE SET",
                                            "TABLE DATA",
                                            "FK CONSTRAINT",
                                            "CONSTRAINT",
                                            "SEQUENCE",
                                            "TABLE",
                                            "INDEX",
                                            "DEFAULT",
                                            "VIEW",
                                            "EXTENSION",
                                            "COMMENT",
                                            "SCHEMA",
                                            "ACL",
                                            "FUNCTION",
                                            "TRIGGER"};
    static const QStringList kExtensiones = {"citext", "pg_trgm", "plpgsql"};
    QSet<QString> tablas, vistas;
    for (const QString& t : esquema::tablas() + esquema::tablasDerivadas()) tablas << t.toLower();
    for (const QString& v : esquema::vistas()) vistas << v.toLower();
    for (const QByteArray& linea : lista.split('\n')) {
        const QString l = QString::fromUtf8(linea).trimmed();
        if (l.isEmpty() || l.startsWith(';')) continue;
        // "<entry>; <catalog> <oid> <kind> <schema> <name> <owner>"
        const QStringList w = l.mid(l.indexOf(';') + 1).split(' ', Qt::SkipEmptyParts);
        const QString resto = w.mid(2).join(' ');
        QString tipo;
        for (const QString& p : kPermitidos)
            if (resto == p || resto.startsWith(p + " ")) {
                tipo = p;
                break;
            }
        if (tipo.isEmpty()) return resto;
        const QStringList campos = resto.mid(tipo.size()).split(' ', Qt::SkipEmptyParts);
        const QString enEsquema = campos.value(0), nombre = campos.value(1);
        bool propio = false;
        if (tipo == "TABLE" || tipo == "TABLE DATA")
            propio = enEsquema == "public" && tablas.contains(nombre.toLower());
        else if (tipo == "VIEW")
            propio = enEsquema == "public" && vistas.contains(nombre.toLower());
        else if (tipo == "EXTENSION")
            propio = kExtensiones.contains(nombre);
        else if (tipo == "COMMENT")
            propio = (nombre == "EXTENSION" && kExtensiones.contains(campos.value(2))) ||
                     (nombre == "SCHEMA" && campos.value(2) == "public");
        else if (tipo == "SCHEMA")
            propio = nombre == "public";
        else if (tipo == "FUNCTION")  // the program's own, whose definition the restore writes again
            propio = enEsquema == "public" && nombre == kFuncionPropia;
        else if (tipo == "TRIGGER")
            propio =
                enEsquema == "public" && nombre == "tblcat_productos" && campos.value(2) == kDisparadorPropio;
        else if (tipo == "ACL")
            propio = true;  // grants to the store's roles run no code
        else
            propio = enEsquema == "public";
        if (!propio) return tipo + " " + enEsquema + " " + nombre;
    }
    return QString();
}

// The schema version the dump's own rows hold (0 when it has none): read from the table
// itself, whatever the manifest says.
int versionDelVolcado(const QString& ruta, QString* error) {
    QByteArray datos;
    if (!leerVolcado({"--data-only", "--table=tbl_app_esquema", "--file=-", ruta}, &datos, error)) return -1;
    int version = 0;
    bool enDatos = false;
    for (const QByteArray& linea : datos.split('\n')) {
        if (linea.startsWith("COPY ") && linea.contains("tbl_app_esquema")) {
            enDatos = true;
            continue;
        }
        if (!enDatos) continue;
        if (linea.startsWith("\\.")) break;
        bool ok = false;
        const int v = linea.trimmed().toInt(&ok);
        if (ok) version = qMax(version, v);
    }
    return version;
}

QString versionMasNueva(int version) {
    return QString(
               "El respaldo es de una versión más nueva del sistema (versión %1 de los datos; este programa "
               "maneja hasta la %2). Instale la versión más reciente del programa antes de restaurarlo.")
        .arg(version)
        .arg(esquema::kVersionActual);
}

// Checks the extracted server dump `ruta` described by the manifest `manifiesto`: the
// server's restore tool reads it, every object in it is one the program creates, and its
// own version (read from its rows, not the manifest's text) is not newer than the program.
bool revisarVolcado(const QString& ruta, const QString& manifiesto, Info* info, QString* error) {
    auto falla = [error](const QString& e) {
        if (error) *error = e;
        return false;
    };
    const QMap<QString, QString> m = leerManifiesto(manifiesto);
    if (m.value("sistema") != kSistema || m.value("motor") != "postgresql")
        return falla("El archivo no es un respaldo de este sistema.");
    QByteArray lista;
    if (!leerVolcado({"--list", ruta}, &lista, error)) return false;
    if (const QString ajeno = objetoAjenoDelVolcado(lista); !ajeno.isEmpty()) return falla(objetosAjenos(ajeno));
    Info i;
    i.servidor = true;
    i.version = versionDelVolcado(ruta, error);
    if (i.version < 0) return false;
    i.productos = m.value("productos").toInt();
    i.ventas = m.value("ventas").toInt();
    i.fecha = QDateTime::fromString(m.value("fecha"), Qt::ISODate);
    if (info) *info = i;
    if (i.version < 1) return falla("El archivo no es un respaldo de este sistema.");
    if (i.version > esquema::kVersionActual) return falla(versionMasNueva(i.version));
    return true;
}

// Why an archive of one engine does not go into a store on the other.
QString motorDistinto(bool respaldoDeServidor) {
    if (respaldoDeServidor)
        return "Este respaldo es de una tienda en un servidor de base de datos y esta estación trabaja con "
               "el "
               "archivo de la carpeta de datos. Restáurelo desde una estación conectada al servidor.";
    return "Este respaldo es de una tienda en un archivo de base de datos y esta estación trabaja en un "
           "servidor. Para pasar esa tienda al servidor, extraiga su base de datos y cópiela con la opción "
           "--copiar-tienda del programa en una base de datos vacía del servidor.";
}

QDateTime fechaDelManifiesto(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("fecha="))
            return QDateTime::fromString(QString::fromUtf8(l.mid(6)).trimmed(), Qt::ISODate);
    return {};
}

// Puts the archive's folders and templates (extracted in `nueva`) in place of the
// store's, moving the store's own into `anterior` first.
bool cambiarArchivos(const QString& nueva, const QString& anterior, QString* error) {
    const QDir raiz(datos::carpeta());
    datos::crearCarpeta(anterior);
    auto mover = [error](const QString& de, const QString& a) {
        if (!QFileInfo::exists(de)) return true;
        if (QDir().rename(de, a)) return true;
        if (error) *error = QString("No se pudo mover %1 a %2.").arg(de, a);
        return false;
    };
    for (const QString& c : kCarpetas) {
        if (!mover(raiz.filePath(c), anterior + "/" + c) || !mover(nueva + "/" + c, raiz.filePath(c)))
            return false;
    }
    for (const QString& p : raiz.entryList({"*.fr3", "*.FR3"}, QDir::Files))
        if (!mover(raiz.filePath(p), anterior + "/" + p)) return false;
    for (const QString& p : QDir(nueva).entryList({"*.fr3", "*.FR3"}, QDir::Files))
        if (!mover(nueva + "/" + p, raiz.filePath(p))) return false;
    return datos::asegurarCarpetas(error);
}

QString sello() {
    return reloj::ahora().toString("yyyy-MM-dd_HHmmss");
}

QString copiaAntesDeRestaurar() {
    const QString carpeta = datos::carpeta() + "/Respaldos";
    datos::crearCarpeta(carpeta);
    return carpeta + "/AntesDeRestaurar_" + sello() + kExtension;
}

// Runs after a server's restore, inside its transaction: the restored rows' version, and no
// trigger or function of the store's schema that the program does not create.
QByteArray revisionDelServidor() {
    // The dump's script leaves no schema to create in; the program's objects live in public.
    QString r = "set local search_path = public;\n";
    // The program's own function and trigger, as this program defines them, whatever the
    // dump said of them (the dump creates its triggers after its rows: none ran).
    for (const QString& d : esquema::disparadoresServidor()) r += d + ";\n";
    r += QString(
             "do $revision$\n"
             "declare v integer;\n"
             "begin\n"
             "  select max(version) into v from public.tbl_app_esquema;\n"
             "  if v is null or v < 1 or v > %1 then\n"
             "    raise exception 'versión de los datos del respaldo no válida: %', v;\n"
             "  end if;\n"
             "  if exists (select 1 from pg_catalog.pg_trigger t join pg_catalog.pg_class c on c.oid = "
             "t.tgrelid\n"
             "             join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
             "             where not t.tgisinternal and n.nspname = 'public'\n"
             "               and not (c.relname = 'tblcat_productos' and t.tgname = '%2')) then\n"
             "    raise exception 'el respaldo trae disparadores que este sistema no crea';\n"
             "  end if;\n"
             "  if exists (select 1 from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = "
             "p.pronamespace\n"
             "             where n.nspname = 'public' and not (p.proname = '%3' and p.pronargs = 0)\n"
             "               and not exists (select 1 from pg_catalog.pg_depend d\n"
             "               where d.classid = 'pg_catalog.pg_proc'::regclass and d.objid = p.oid and "
             "d.deptype = 'e')) then\n"
             "    raise exception 'el respaldo trae funciones que este sistema no crea';\n"
             "  end if;\n"
             "end\n"
             "$revision$;\n")
             .arg(esquema::kVersionActual)
             .arg(kDisparadorPropio, QString(kFuncionPropia).chopped(2));
    return r.toUtf8();
}

const char* kOtraEstacion =
    "Hay otra estación conectada a la tienda. Cierre el programa en las demás estaciones y vuelva a "
    "intentarlo.";

// The restore of a store on a server: its dump (`volcado`) replaces the database in one
// transaction of the server's restore tool, so that a failure changes nothing, and the
// archive's files (extracted in `nueva`) replace the station's.
void restaurarServidor(const QString& volcado, const QString& nueva, const QString& anterior,
                       const Avance& avance, Restauracion* r) {
    const QString conninfo = db::servidorActual();
    try {
        if (otrasConexionesDelServidor() > 0) {
            r->otraEstacion = true;
            r->error = kOtraEstacion;
            return;
        }
    } catch (const db::SqlError& e) {
        r->error = e.mensaje();
        return;
    }
    if (avance) avance(35, "Guardando una copia de seguridad de la tienda actual");
    r->copiaDeSeguridad = copiaAntesDeRestaurar();
    if (!escribirArchivo(db::cnn(), r->copiaDeSeguridad, {}, &r->error)) {
        r->copiaDeSeguridad.clear();
        return;
    }
    if (avance) avance(80, "Restaurando la base de datos");
    // The dump becomes a script that replaces the tables, followed by the checks of what it
    // restored; both run in one transaction of the server's client, on its own connection
    // with this station's closed. The checks read the restored rows and objects before
    // anything is committed: a failure leaves the store as it was.
    const QString carpeta = QFileInfo(volcado).absolutePath();
    const QString script = carpeta + "/restauracion.sql", revision = carpeta + "/revision.sql";
    if (!datos::crearArchivoVacio(script, &r->error) ||
        !leerVolcado({"--clean", "--if-exists", "--no-owner", "--file=" + script, volcado}, nullptr, &r->error) ||
        !datos::escribirArchivo(revision, revisionDelServidor(), &r->error)) {
        r->error = "No se pudo restaurar la base de datos; la tienda quedó como estaba. " + r->error;
        return;
    }
    db::cerrarConexion();
    if (correrHerramienta("psql",
                          {"--single-transaction", "--set=ON_ERROR_STOP=1", "--no-psqlrc", "--quiet",
                           "--file=" + script, "--file=" + revision},
                          conninfo, &r->error)) {
        if (avance) avance(90, "Restaurando las imágenes y las facturas");
        if (!cambiarArchivos(nueva, anterior, &r->error))
            r->error += QString(" La tienda anterior está en %1.").arg(r->copiaDeSeguridad);
    } else {
        r->error = "No se pudo restaurar la base de datos; la tienda quedó como estaba. " + r->error;
    }
    const db::Apertura a = db::abrirServidor(conninfo);
    if (!a.ok && r->error.isEmpty()) r->error = a.error;
    r->ok = r->error.isEmpty();
    if (r->ok && avance) avance(100, "Restauración terminada");
}
}  // namespace

QString respaldar(const QString& carpeta, const Avance& avance, QString* error) {
    if (!datos::crearCarpeta(carpeta)) {
        if (error) *error = QString("No se pudo crear la carpeta %1.").arg(carpeta);
        return {};
    }
    const QString destino = QDir(carpeta).filePath("Respaldo_" + sello() + kExtension);
    return escribirArchivo(db::cnn(), destino, avance, error) ? destino : QString();
}

bool revisar(const QString& archivo, Info* info, QString* error) {
    QStringList nombres;
    if (!archivador::listar(archivo, &nombres, error)) return false;
    const bool volcado = nombres.contains(kVolcadoEnArchivo);
    if (!nombres.contains(kManifiesto) || (!nombres.contains(kBaseEnArchivo) && !volcado)) {
        if (error) *error = "El archivo no es un respaldo de este sistema.";
        return false;
    }
    QTemporaryDir tmp;
    auto esencial = [](const QString& n) {
        return n == kManifiesto || n == kBaseEnArchivo || n == kVolcadoEnArchivo;
    };
    if (!archivador::extraer(archivo, tmp.path(), esencial, {}, error, maximoDeEntrada)) return false;
    if (volcado)
        return revisarVolcado(tmp.filePath(kVolcadoEnArchivo), tmp.filePath(kManifiesto), info, error);
    if (!revisarBase(tmp.filePath(kBaseEnArchivo), info, error)) return false;
    if (info) info->fecha = fechaDelManifiesto(tmp.filePath(kManifiesto));
    return true;
}

Restauracion restaurar(const QString& archivo, const Avance& avance) {
    Restauracion r;
    if (avance) avance(0, "Revisando el respaldo");
    // Extracted inside the data folder, so that its folders are put in place by renaming.
    QTemporaryDir tmp(datos::carpeta() + "/.restauracion-XXXXXX");
    if (!tmp.isValid()) {
        r.error = "No se pudo crear una carpeta temporal en la carpeta de datos.";
        return r;
    }
    const QString nueva = tmp.filePath("nueva");
    auto avanceExtraccion = [&](qint64 hecho, qint64 total) {
        if (avance && total > 0) avance(int(30 * hecho / total), "Leyendo el respaldo");
    };
    Info info;
    if (!archivador::extraer(archivo, nueva, perteneceALaTienda, avanceExtraccion, &r.error, maximoDeEntrada))
        return r;
    const QString volcado = nueva + "/" + kVolcadoEnArchivo;
    const bool deServidor = QFileInfo::exists(volcado) && !QFileInfo::exists(nueva + "/" + kBaseEnArchivo);
    if (deServidor ? !revisarVolcado(volcado, nueva + "/" + kManifiesto, &info, &r.error)
                   : !revisarBase(nueva + "/" + kBaseEnArchivo, &info, &r.error))
        return r;
    if (deServidor != dialecto::enServidor()) {
        r.error = motorDistinto(deServidor);
        return r;
    }
    if (deServidor) {
        restaurarServidor(volcado, nueva, tmp.filePath("anterior"), avance, &r);
        return r;
    }

    // Every station out: this connection is closed, and one that holds the database's
    // file lock alone (which fails while any other connection has it open) keeps others
    // from connecting until the restore is done.
    const QString archivoBase = datos::archivoBaseDatos();
    db::cerrarConexion();
    const QString nombre = "RestauracionExclusiva";
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", nombre);
        c.setDatabaseName(archivoBase);
        c.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        bool exclusiva = c.open();
        if (exclusiva) {
            QSqlQuery q(c);
            exclusiva = almacen::tomarEnExclusiva(q);
            if (!exclusiva) {
                const QString codigo = q.lastError().nativeErrorCode();
                if (codigo == "5" || codigo == "6" || q.lastError().text().contains("locked"))
                    r.otraEstacion = true;
                else
                    r.error = "No se pudo abrir la base de datos de la tienda: " + q.lastError().text();
            }
        } else {
            r.error = "No se pudo abrir la base de datos de la tienda: " + c.lastError().text();
        }
        if (r.otraEstacion) r.error = kOtraEstacion;

        if (r.error.isEmpty()) {
            if (avance) avance(35, "Guardando una copia de seguridad de la tienda actual");
            r.copiaDeSeguridad = copiaAntesDeRestaurar();
            if (!escribirArchivo(c, r.copiaDeSeguridad, {}, &r.error)) r.copiaDeSeguridad.clear();
        }
        if (r.error.isEmpty()) {
            if (avance) avance(80, "Restaurando la base de datos");
            restaurar(c, nueva + "/" + kBaseEnArchivo, &r.error);
        }
        if (r.error.isEmpty()) {
            if (avance) avance(90, "Restaurando las imágenes y las facturas");
            if (!cambiarArchivos(nueva, tmp.filePath("anterior"), &r.error))
                r.error += QString(" La tienda anterior está en %1.").arg(r.copiaDeSeguridad);
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(nombre);

    db::Apertura a = db::abrirConexion(archivoBase);
    if (!a.ok && r.error.isEmpty()) r.error = a.error;
    r.ok = r.error.isEmpty();
    if (r.ok && avance) avance(100, "Restauración terminada");
    return r;
}

bool respaldoDiarioActivo() {
    return configuracion(esquema::kCfgRespaldoDiario, "1") != "0";
}

void activarRespaldoDiario(bool activo) {
    db::ejecutar("update tbl_app_configuracion set Valor = :v where Id = :id",
                 {{"v", activo ? "1" : "0"}, {"id", esquema::kCfgRespaldoDiario}});
}

QString carpetaRespaldosDiarios() {
    const QString c = configuracion(esquema::kCfgCarpetaRespaldos, QString());
    return c.isEmpty() ? datos::carpeta() + "/Respaldos" : c;
}

Diario respaldoDiarioPendiente(QString* error) {
    if (!respaldoDiarioActivo()) return {};
    const QString carpeta = carpetaRespaldosDiarios();
    QDir dir(carpeta);
    const QString nombre = kPrefijoDiario + reloj::hoy().toString("yyyy-MM-dd") + kExtension;
    if (dir.exists(nombre)) return {};
    if (!datos::crearCarpeta(carpeta)) {
        if (error) *error = QString("No se pudo crear la carpeta de respaldos %1.").arg(carpeta);
        return {};
    }
    Diario d;
    d.archivo = dir.filePath(nombre);
    bool ok = false;
    d.conservar = configuracion(esquema::kCfgRespaldosConservados, "14").toInt(&ok);
    if (!ok || d.conservar < 1) d.conservar = 14;
    return d;
}

bool escribirRespaldoDiario(const Diario& d, const QSqlDatabase& db, const Pasos& pasos,
                            QString* error) {
    if (!escribirArchivo(db, d.archivo, {}, error, pasos)) return false;
    // The dated names sort by day: the newest ones stay.
    QDir dir = QFileInfo(d.archivo).dir();
    const QStringList diarios =
        dir.entryList({QString(kPrefijoDiario) + "*" + kExtension}, QDir::Files, QDir::Name | QDir::Reversed);
    for (int i = d.conservar; i < diarios.size(); ++i) dir.remove(diarios[i]);
    return true;
}

QString respaldoDiario(QString* error) {
    const Diario d = respaldoDiarioPendiente(error);
    if (d.archivo.isEmpty()) return {};
    return escribirRespaldoDiario(d, db::cnn(), {}, error) ? d.archivo : QString();
}

// --- the copy of the database taken before an import -----------------------------------

QString copiaDelDia(const QDate& dia) {
    const QSqlDatabase& db = db::cnn();
    if (!enServidor(db)) return archivoDelDia(db, dia);
    return datos::carpeta() + "/Db/" + db.databaseName() + "Resp" + dia.toString("ddMMyyyy") + ".dump";
}

bool copiarBaseDeDatos(const QString& destino, QString* error) {
    return copiarBaseA(db::cnn(), destino, error);
}

}  // namespace respaldo
