// Makes a store the way a past release made it: compiled by generar.sh against the
// database code of that release (taken from the repository's history), it creates a new
// store with that release's own create path and writes a few documents into it.
//   generar_tienda ARCHIVO            an embedded store file
//   generar_tienda --servidor CONNINFO a store on a server (releases that had one)
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "db/Dialect.h"
#include "db/Schema.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 2) return 2;
    QSqlDatabase db;
    if (a.value(1) == "--servidor") {
#ifdef REFA_CON_SERVIDOR
        dialecto::fijarMotor(dialecto::Motor::PostgreSQL);
        db = QSqlDatabase::addDatabase("QPSQL");
        db.setConnectOptions();
        // The conninfo's pieces, as the program of that release passed them.
        for (const QString& par : a.value(2).split(' ', Qt::SkipEmptyParts)) {
            const QString k = par.section('=', 0, 0), v = par.section('=', 1);
            if (k == "host") db.setHostName(v);
            if (k == "port") db.setPort(v.toInt());
            if (k == "user") db.setUserName(v);
            if (k == "password") db.setPassword(v);
            if (k == "dbname") db.setDatabaseName(v);
        }
#else
        std::fprintf(stderr, "this release had no server engine\n");
        return 2;
#endif
    } else {
        db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(a.value(1));
    }
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QString error;
    bool creada = false;
    if (!esquema::preparar(db, &creada, &error) || !creada) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // A few documents of a working store: a customer, a product, a cash sale with its IVA
    // rate and its line (columns every release has had).
    const char* filas[] = {
        "insert into tblcat_clientes (Nombre, Credito, Bloqueado, LimiteCredito, DiasCredito) "
        "values ('Taller Ruiz', 1, 0, 5000, 30)",
        "insert into tblcat_productos (Id, Parte, Precio1, Costo1, Existencia, Moneda, IVA, Bloqueado, "
        "Comision) "
        "values (1, 'BALATA-DEL-01', 450.5, 300.25, 12, 'Pesos', 1, 0, 0)",
        "insert into tblctrl_saldosventas (Id, Fecha, Cliente, Total, Factura, Tipo, Usuario, Credito, Iva) "
        "values (1, '2026-11-02 11:20:00', 1, 901, 0, 1, 1, 0, 16)",
        "insert into tblctrl_kardexventas (Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, "
        "Credito) "
        "values (1, 2, 450.5, 300.25, '2026-11-02 11:20:00', 0, 1, 0)",
    };
    QSqlQuery q(db);
    for (const char* f : filas)
        if (!q.exec(f)) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    db.close();
    return 0;
}
