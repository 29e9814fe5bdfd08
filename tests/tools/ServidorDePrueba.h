#pragma once
#include <QSqlDatabase>
#include <QtTest>

#include "TestSupport.h"
#include "db/Sql.h"

// The test server's own database is dropped at the test program's exit, by a connection
// made after its end: the server's driver and the libraries under it are started first,
// so that they are still there then. For initTestCase() of a test that reaches the server.
inline void arrancarControladorDelServidor() {
    if (!pruebaServidor::enServidor()) return;
    {
        QSqlDatabase c = db::abrirConexionServidor(
            qEnvironmentVariable("REFA_PRUEBAS_PG") + " dbname=postgres", "arranque_del_controlador");
        QVERIFY(c.isOpen());
        c.close();
    }
    QSqlDatabase::removeDatabase("arranque_del_controlador");
}
