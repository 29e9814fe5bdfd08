#pragma once
#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "AplicacionDePrueba.h"
#include "common/Seams.h"

namespace pruebaServidor {
// The suite runs on the embedded engine, or on a PostgreSQL test server when the variable
// REFA_PRUEBAS_PG holds its connection string (without dbname; the password as libpq finds it).
bool enServidor();
// This process's database on the test server, emptied; its connection string.
QString servidorVacio();
}  // namespace pruebaServidor

// A write that fails on purpose (a full disk, a lock), on either engine: a trigger named
// `nombre` that raises `mensaje` `momento` ("before insert", "before update of Precio1",
// "before delete") on `tabla` for the rows where `condicion` holds (SQL over new./old.;
// empty: every row). dejarDeFallar() removes it.
void hacerFallar(const QString& nombre, const QString& momento, const QString& tabla,
                 const QString& condicion, const QString& mensaje);
void dejarDeFallar(const QString& nombre, const QString& tabla);

// A fresh store for one test: its own data folder and database file made by the
// program's schema code, the message seam scripted, printing captured, the
// administrator logged in and the clock fixed.
class TiendaDePrueba {
  public:
    explicit TiendaDePrueba(bool conDialogos = false);
    ~TiendaDePrueba();
    QString carpeta() const { return dir_.path(); }
    QString archivo() const;
    ui::Guion guion;

    // Small catalogue rows for tests.
    int marca(const QString& nombre);
    int modelo(int marca, const QString& nombre);
    int familia(const QString& nombre, int porcentaje = 0);
    int producto(const QString& parte, double precio, double costo = 0, double existencia = 10, int marca = 0,
                 int modelo = 0, int familia = 0, const QString& moneda = "Pesos");
    int cliente(const QString& nombre, bool credito = true, double limite = 1000, int dias = 30,
                bool bloqueado = false);
    double existencia(int producto) const;

  private:
    QTemporaryDir dir_;
    bool dialogos_;
};

// A widget of a screen by its objectName; fails the test when missing.
template <class T>
T* control(QObject* pantalla, const QString& nombre) {
    T* w = pantalla->findChild<T*>(nombre);
    if (!w) qFatal("control %s not found", qPrintable(nombre));
    return w;
}

// Every row of the given tables (all of the schema's, and the autonumber counters, when
// empty), each row as its values joined by '|', sorted: two stores with the same
// contents give equal maps. With `columnas`, only those columns of each table are read.
QMap<QString, QStringList> contenidoDeTablas(const QSqlDatabase& db, QStringList tablas = {},
                                             const QMap<QString, QStringList>& columnas = {});
// The column names of each table of `db`.
QMap<QString, QStringList> columnasDeTablas(const QSqlDatabase& db);
