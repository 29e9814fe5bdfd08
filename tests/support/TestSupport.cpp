/*
 * Sets up one store per test on either engine, chosen once by whether REFA_PRUEBAS_PG is set: the
 * embedded file in a temporary data folder, or a PostgreSQL database owned by this process,
 * created on first use, emptied for each later store and dropped by a post routine while the
 * application still exists. The TiendaDePrueba constructor must open the database before it writes
 * the store's configuration, and its destructor undoes the seams in reverse order. The catalogue
 * helpers insert rows through db::Edicion. contenidoDeTablas flattens tables into sorted strings
 * so two stores can be compared, and hacerFallar installs triggers in each engine's own syntax.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include "common/Configuracion.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#if !defined(REFA_PRUEBA_REGLAS) && !defined(REFA_PRUEBA_PANTALLAS)
#include "dialogos/Compartidos.h"
#endif
#include "printing/Report.h"

namespace pruebaServidor {

bool enServidor() {
    // Only presence is checked, so the variable counts even when set to an empty value.
    return qEnvironmentVariableIsSet("REFA_PRUEBAS_PG");
}

namespace {
// This test process's own database on the test server, made at first use and dropped at
// the end; each store of a test empties it and the schema code fills it again.
struct BaseDelProceso {
    // Named after the process id, so test processes running at the same time on one server never
    // share a database; pid 4321 gives refa_p4321.
    QString nombre = QString("refa_p%1").arg(QCoreApplication::applicationPid());
    bool creada = false;
    // Dropped while the application object still exists (its post routines), not from a
    // static destructor, when Qt's database plugins are already gone.
    static void borrar();
    // Uses its own connection named "prueba_admin". The inner scope destroys the handle before
    // removeDatabase, which Qt requires before the name can be removed.
    static void ejecutarEn(const QString& base, const QString& sql) {
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QPSQL", "prueba_admin");
            const QString conninfo = qEnvironmentVariable("REFA_PRUEBAS_PG") + " dbname=" + base;
            // Reads space-separated key=value pairs and uses only host, port, user and dbname. The
            // dbname appended last overrides any earlier one; for example "host=h port=5433
            // dbname=x" plus " dbname=postgres" connects to postgres on port 5433.
            for (const QString& par : conninfo.split(' ', Qt::SkipEmptyParts)) {
                const QString k = par.section('=', 0, 0), v = par.section('=', 1);
                if (k == "host")
                    d.setHostName(v);
                else if (k == "port")
                    d.setPort(v.toInt());
                else if (k == "user")
                    d.setUserName(v);
                else if (k == "dbname")
                    d.setDatabaseName(v);
            }
            d.setConnectOptions("client_encoding=UTF8");
            if (!d.open()) qFatal("test server: %s", qPrintable(d.lastError().text()));
            QSqlQuery q(d);
            // Silences notices such as those from "if exists" on objects that are not there.
            q.exec("set client_min_messages = warning");
            // Runs each ';'-separated statement on its own; any failure ends the whole test
            // process through qFatal.
            for (const QString& s : sql.split(';', Qt::SkipEmptyParts))
                if (!q.exec(s))
                    qFatal("test server: %s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            d.close();
        }
        QSqlDatabase::removeDatabase("prueba_admin");
    }
};
BaseDelProceso& baseDelProceso() {
    // Function-local static, built on first call and shared by servidorVacio and borrar.
    static BaseDelProceso b;
    return b;
}

void BaseDelProceso::borrar() {
    BaseDelProceso& b = baseDelProceso();
    if (!b.creada) return;
    // Cleared before dropping, so a second call returns at once.
    b.creada = false;
    // Closes this process's own connections first; the drop then runs from the postgres database,
    // because a database cannot be dropped while connected to it.
    db::cerrarConexion();
    for (const QString& c : QSqlDatabase::connectionNames()) QSqlDatabase::removeDatabase(c);
    ejecutarEn("postgres", "drop database if exists " + b.nombre + " with (force)");
}
}  // namespace

QString servidorVacio() {
    BaseDelProceso& b = baseDelProceso();
    if (!b.creada) {
        // Drops any leftover from an earlier process with the same id. Creating from template0
        // allows the UTF8 encoding whatever template1 uses.
        BaseDelProceso::ejecutarEn("postgres", "drop database if exists " + b.nombre +
                                                   " with (force);create database " + b.nombre +
                                                   " encoding 'UTF8' template template0");
        b.creada = true;
        // Registered only on the first call, so the drop runs once at exit.
        qAddPostRoutine(&BaseDelProceso::borrar);
    }
    db::cerrarConexion();
    // Later stores reuse the database: dropping and recreating the public schema empties it, and
    // the schema code fills it again when db::abrirServidor opens it.
    BaseDelProceso::ejecutarEn(b.nombre, "drop schema if exists public cascade;create schema public");
    return qEnvironmentVariable("REFA_PRUEBAS_PG") + " dbname=" + b.nombre;
}

}  // namespace pruebaServidor

TiendaDePrueba::TiendaDePrueba(bool conDialogos) : dialogos_(conDialogos) {
    // Redirects QStandardPaths to test locations, leaving the user's real folders untouched.
    QStandardPaths::setTestModeEnabled(true);
    // The locale fixes how numbers and dates are formatted in the texts that tests compare.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    datos::fijarCarpeta(dir_.path());
    QString e;
    if (!datos::asegurarCarpetas(&e)) qFatal("%s", qPrintable(e));
    db::Apertura a;
    if (pruebaServidor::enServidor()) {
        // The store on the test server; its data folder names it, so that the stations a
        // test starts as separate processes reach the same database.
        const QString conninfo = pruebaServidor::servidorVacio();
        // Written to the data folder so stations started as separate processes find the same
        // database.
        if (!datos::escribirArchivo(datos::archivoServidor(), conninfo.toUtf8() + "\n"))
            qFatal("servidor.conf");
        a = db::abrirServidor(conninfo);
    } else {
        a = db::abrirConexion(datos::archivoBaseDatos());
    }
    if (!a.ok) qFatal("no database: %s", qPrintable(a.error));
    // A new store starts with empty store data; the tests' store prints the heading their
    // documents were written for.
    const QList<QPair<int, QString>> tienda = {
        {config::NombreTienda, "KAVO Refaccionaria"},
        {config::RazonSocial, "Casa Tolvane"},
        {config::RfcTienda, "CTO850312KV4"},
        {config::Domicilio, "Av. Revolución No. 1520, Col. Centro, C.P. 44100, Guadalajara, Jal."},
        {config::Telefonos, "(33) 3614-2780 y (33) 3614-2781"},
        {config::Correo, "ventas@kavorefaccionaria.com.mx"},
        {config::LugarExpedicion, "Guadalajara, Jalisco"},
        {config::LugarCFDI, "D.F."}};
    // Updates by Id rows that the schema code is expected to have made; an Id with no row changes
    // nothing.
    for (const auto& [id, valor] : tienda)
        db::ejecutar("update tbl_app_configuracion set Valor = :v where Id = :id",
                     {{"v", valor}, {"id", id}});
    ui::usarGuion(&guion);
    sesion::setIdUsuario(1);
    // A fixed clock makes dates in documents and rows the same on every run.
    reloj::fijar(QDateTime(QDate(2026, 1, 10), QTime(17, 5, 0)));
#ifdef REFA_PRUEBA_REGLAS
    // Rules alone print nothing and have no dialogs to make.
    if (dialogos_) qFatal("a test of rules libraries has no dialogs");
#else
    // Printing is captured rather than sent, and earlier captures are cleared.
    rpt::prueba::capturar(true);
    rpt::prueba::limpiar();
#ifdef REFA_PRUEBA_PANTALLAS
    // A test of some screens links only their libraries: the program's shared dialogs
    // (every folder's) are not there to make.
    if (dialogos_) qFatal("a test linking only its screens has no shared dialogs");
#else
    if (dialogos_) compartidos::crear(nullptr);
#endif
#endif
}

// Undoes the constructor's seams in reverse order, closing the database last.
TiendaDePrueba::~TiendaDePrueba() {
#if !defined(REFA_PRUEBA_REGLAS) && !defined(REFA_PRUEBA_PANTALLAS)
    if (dialogos_) compartidos::destruir();
#endif
    ui::usarGuion(nullptr);
#ifndef REFA_PRUEBA_REGLAS
    rpt::prueba::limpiar();
#endif
    reloj::liberar();
    db::cerrarConexion();
}

QString TiendaDePrueba::archivo() const {
    return datos::archivoBaseDatos();
}

int TiendaDePrueba::marca(const QString& nombre) {
    auto e = db::Edicion::nueva("tblcat_marcas");
    e.set("Marca", nombre);
    return int(e.post());
}

int TiendaDePrueba::modelo(int marca, const QString& nombre) {
    auto e = db::Edicion::nueva("tblcat_modelos");
    e.set("Marca", marca);
    e.set("Modelo", nombre);
    return int(e.post());
}

int TiendaDePrueba::familia(const QString& nombre, int porcentaje) {
    auto e = db::Edicion::nueva("tblcat_familias");
    e.set("Familia", nombre);
    e.set("Porcentaje", porcentaje);
    return int(e.post());
}

int TiendaDePrueba::producto(const QString& parte, double precio, double costo, double existencia, int marca,
                             int modelo, int familia, const QString& moneda) {
    // The Id comes from the "IdProductos" counter, unlike the other helpers, which return the key
    // that post() reports.
    int id = db::siguienteConsecutivo("IdProductos");
    auto e = db::Edicion::nueva("tblcat_productos");
    e.set("Id", id);
    e.set("Parte", parte);
    e.set("Precio1", precio);
    e.set("Costo1", costo);
    e.set("Existencia", existencia);
    e.set("Marca", marca);
    e.set("Modelo", modelo);
    e.set("Familia", familia);
    e.set("Moneda", moneda);
    e.set("Ano", "00-05");
    e.set("AnoDesplegado", "2000,2001,2002,2003,2004,2005");
    e.post();
    return id;
}

int TiendaDePrueba::cliente(const QString& nombre, bool credito, double limite, int dias, bool bloqueado) {
    auto e = db::Edicion::nueva("tblcat_clientes");
    e.set("Nombre", nombre);
    e.set("NombreFiscal", nombre);
    e.set("Credito", credito);
    e.set("Bloqueado", bloqueado);
    e.set("LimiteCredito", limite);
    e.set("DiasCredito", dias);
    e.set("TipoDescuento", 1);
    e.set("Porcentaje", 0);
    return int(e.post());
}

double TiendaDePrueba::existencia(int producto) const {
    return db::valorUnico("select Existencia from tblcat_productos where Id = :id", {{"id", producto}})
        .toDouble();
}

QMap<QString, QStringList> contenidoDeTablas(const QSqlDatabase& db, QStringList tablas,
                                             const QMap<QString, QStringList>& columnas) {
    if (tablas.isEmpty()) {
        tablas = esquema::tablas();
        // Only the embedded engine has sqlite_sequence, whose rows hold the autonumber counters.
        if (!pruebaServidor::enServidor()) tablas << "sqlite_sequence";
    }
    QMap<QString, QStringList> r;
    for (const QString& t : tablas) {
        const QString lista = columnas.contains(t) ? columnas[t].join(", ") : QString("*");
        QSqlQuery q(db);
        if (!q.exec(QString("select %1 from %2").arg(lista, t)))
            qFatal("%s: %s", qPrintable(t), qPrintable(q.lastError().text()));
        QStringList filas;
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i)
                campos << (q.value(i).isNull() ? QString("<nulo>") : q.value(i).toString());
            filas << campos.join('|');
        }
        // Sorting makes the result independent of row order, so rows "2|b" and "1|a" read in
        // either order give the same list.
        filas.sort();
        r[t] = filas;
    }
    return r;
}

QMap<QString, QStringList> columnasDeTablas(const QSqlDatabase& db) {
    QMap<QString, QStringList> r;
    for (const QString& t : db.tables()) {
        const QSqlRecord rec = db.record(t);
        for (int i = 0; i < rec.count(); ++i) r[t] << rec.fieldName(i);
    }
    return r;
}

void hacerFallar(const QString& nombre, const QString& momento, const QString& tabla,
                 const QString& condicion, const QString& mensaje) {
    if (pruebaServidor::enServidor()) {
        // PostgreSQL triggers call a function. An empty condition becomes true, and coalesce(new,
        // old) returns old on deletes, where new is null, so rows that do not match go through.
        db::ejecutar(QString("create or replace function %1_f() returns trigger language plpgsql as $$ begin "
                             "if %2 then raise exception '%3'; end if; return coalesce(new, old); end $$")
                         .arg(nombre, condicion.isEmpty() ? QString("true") : condicion, mensaje));
        db::ejecutar(QString("create trigger %1 %2 on %3 for each row execute function %1_f()")
                         .arg(nombre, momento, tabla));
    } else {
        // SQLite's inline trigger carries the condition as a WHEN clause, and raise(abort) aborts
        // the statement.
        db::ejecutar(
            QString("create trigger %1 %2 on %3 %4 begin select raise(abort, '%5'); end")
                .arg(nombre, momento, tabla, condicion.isEmpty() ? QString() : "when " + condicion, mensaje));
    }
}

void dejarDeFallar(const QString& nombre, const QString& tabla) {
    if (pruebaServidor::enServidor()) {
        // The trigger is dropped before its function, which PostgreSQL refuses to drop while a
        // trigger uses it.
        db::ejecutar(QString("drop trigger %1 on %2").arg(nombre, tabla));
        db::ejecutar(QString("drop function %1_f()").arg(nombre));
    } else {
        db::ejecutar("drop trigger " + nombre);
    }
}
