#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// Everything that differs between database engines. Screens build their SQL with these
// helpers and never test which engine they run on. The store's database is either the
// embedded SQLite file of the data folder or a PostgreSQL server shared by the counters;
// the engine of the shared connection is set when it opens, and the free functions below
// answer for it. Code that runs on a connection it was given asks that connection's
// dialect, de(db), which has the same engine-specific pieces as members: one process may
// hold a file's connection and a server's at once (a copy between engines, a service).
namespace dialecto {

enum class Motor { SQLite, PostgreSQL };
Motor motor();
void fijarMotor(Motor m);
bool enServidor();  // the store lives on a PostgreSQL server
// The engine a connection runs on, told by its driver; a connection that is not valid
// (none given) has the shared connection's engine.
Motor motorDe(const QSqlDatabase& db);

// The engine-specific pieces of one engine; each is described at the free function of the
// same name.
class Dialecto {
  public:
    explicit Dialecto(Motor m) : motor_(m) {}
    Motor motor() const { return motor_; }
    bool enServidor() const { return motor_ == Motor::PostgreSQL; }
    QString alCentavo(const QString& expresion) const;
    QString como(const QString& columna, const QString& parametro) const;
    QString igualSinMayusculas(const QString& columna, const QString& parametro) const;
    QString ordenSinMayusculas(const QString& expresion) const;
    bool nulosAlPrincipio() const { return !enServidor(); }
    QString productosConCodigo(const QString& parametro) const;
    QString valorTrigramas(const QString& texto) const;
    QString conSemejanteDeMarca(const QString& parametro) const;
    QString autonumero() const;
    QString texto(int largo) const;
    QStringList preparativos() const;
    QStringList iniciarEscritura() const;
    QString contarTablas() const;
    QString tipoDeColumna() const;
    QString numeroDeFila() const;
    QStringList cambiarTipoDeColumna(const QString& tabla, const QString& columna, const QString& tipo) const;
    QString ajustarAutonumero(const QString& tabla, const QString& clave = "Id") const;
    QString explicarPlan() const;

  private:
    Motor motor_;
};
// The dialect of `db`'s engine.
Dialecto de(const QSqlDatabase& db);
// The dialect of the shared connection's engine (what the free functions use).
Dialecto actual();

// Dates and times are stored as sortable text "yyyy-MM-dd HH:mm:ss" (never bound as
// QDateTime, whose default binding differs between drivers).
QString fecha(const QDateTime& t);
QString fecha(const QDate& d);                         // the day at 00:00:00
QString inicioDelDia(const QDate& d);                  // "yyyy-MM-dd 00:00:00"
QString finDelDia(const QDate& d);                     // "yyyy-MM-dd 23:59:59"
QDateTime leerFecha(const QVariant& v);                // reads a stored date/time back
QString parteFecha(QChar parte, const QString& expr);  // 'd', 'm' or 'y' of a date column, as integer

// Booleans are stored as 0/1 and compared with 0 for false.
QString falso();

// "select ... " + limite(n): at most n rows (the engine's "top n").
QString limite(int n);

// A numeric expression rounded to cents (halves away from zero), as a floating value.
QString alCentavo(const QString& expresion);

// Text concatenation of SQL expressions.
QString concatenar(const QStringList& expresiones);

// Case-insensitive pattern match of a column against a bound parameter holding a
// pattern made by patronContiene(); the escape character is declared here.
QString como(const QString& columna, const QString& parametro);
// "%texto%" with the pattern characters of the typed text escaped, so that a typed
// "%", "_" or "\" matches itself.
// Typed filters drop control characters (a NUL, a tab pasted in): no stored text is
// searched by them, and a server refuses a NUL in any text.
QString patronContiene(const QString& texto);
QString sinControles(const QString& texto);
// Case-insensitive equality of a text column and a bound parameter.
QString igualSinMayusculas(const QString& columna, const QString& parametro);
// An "order by" term sorting a text expression without regard to case.
QString ordenSinMayusculas(const QString& expresion);
// Where an ascending order puts NULL: before every value (the embedded engine) or after
// the last one (the server).
bool nulosAlPrincipio();

// Part codes containing a text, through the trigram index of the part codes: a select of
// the product numbers it offers (a superset of the matches; confirm them with como()).
// The parameter takes valorTrigramas(text); a text shorter than minimoTrigramas() cannot
// be looked up this way.
QString productosConCodigo(const QString& parametro);
QString valorTrigramas(const QString& texto);
int minimoTrigramas();

// A condition on the product `P`: it has a fitment of the brand bound as `parametro`. The
// embedded engine walks the products in name order and checks each in the fitments' index
// of product and brand, stopping after a page; the server's planner does not trust such a
// walk and would read every fitment instead, so there the brand's fitments are taken
// through their brand's index and their products read by key.
QString conSemejanteDeMarca(const QString& parametro);

// DDL pieces.
QString autonumero();      // integer key assigned by the database, never reused
QString texto(int largo);  // a text column compared and sorted without regard to case
// Statements run once when a database is created, before its tables (extensions).
QStringList preparativos();
// Opens a writing transaction: another station's writing transaction waits for this one
// to end, as one document is stored at a time.
QStringList iniciarEscritura();
// Counts the tables of the connected database (0: an empty database).
QString contarTablas();
// The declared type of a column, as the engine writes it ("numeric(18,4)"): a select taking
// the table and the column as its two bound values, in this order.
QString tipoDeColumna();
// An integer per row of a table without a key, in the order the rows were written (the
// file's own row number; on a server, the rows' physical order), for a select over it.
QString numeroDeFila();
// Statements that give an existing column another type, keeping its values, or an empty
// list when the engine cannot (the embedded one: the table is rebuilt).
QStringList cambiarTipoDeColumna(const QString& tabla, const QString& columna, const QString& tipo);
// After rows were written with explicit keys into a table whose key the database assigns
// (seeds, an import, a copy): the statement that sets its counter past the highest key,
// or an empty string when the engine needs none.
QString ajustarAutonumero(const QString& tabla, const QString& clave = "Id");

// A number pasted into SQL text must be a number: returns its plain text or an empty
// string when it does not read as one.
QString numeroEntero(const QString& texto);
QString numeroDecimal(double v);  // plain decimal text, "." separator, shortest form

// The words that, put before a select, make the engine return its plan instead of rows:
// one step per row, the text of the step in the last column.
QString explicarPlan();

}  // namespace dialecto
