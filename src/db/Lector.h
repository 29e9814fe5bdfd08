#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace db {

// A query read forward, row by row, for a document too long to hold (a report of the whole
// catalogue): the rows already read are not kept. While it is open it holds the
// connection's read snapshot (a file) or the connection itself (a server: no other statement
// may run on it until it is closed), so it is read to its end or closed at once.
class Lector {
  public:
    explicit Lector(const QString& sql, const QVariantMap& params = {});
    ~Lector();
    Lector(const Lector&) = delete;
    Lector& operator=(const Lector&) = delete;

    void abrir();      // runs the query; throws SqlError
    bool siguiente();  // the next row; false at the end (the query is then closed); throws
    void cerrar();
    QSqlRecord registro() const { return q_.record(); }  // the columns
    QVariant valor(int columna) const { return q_.value(columna); }

  private:
    QString sql_;
    QVariantMap params_;
    QSqlDatabase db_;
    QSqlQuery q_;
    bool activo_ = false;
};

}  // namespace db
