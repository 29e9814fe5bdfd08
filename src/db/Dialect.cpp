#include "db/Dialect.h"

#include <QSqlDatabase>
#include <QVariant>

namespace dialecto {

static const char* kFormato = "yyyy-MM-dd HH:mm:ss";
static Motor g_motor = Motor::SQLite;

Motor motor() {
    return g_motor;
}
void fijarMotor(Motor m) {
    g_motor = m;
}
bool enServidor() {
    return g_motor == Motor::PostgreSQL;
}

Motor motorDe(const QSqlDatabase& db) {
    if (!db.isValid()) return g_motor;
    return db.driverName() == QLatin1String("QPSQL") ? Motor::PostgreSQL : Motor::SQLite;
}

Dialecto de(const QSqlDatabase& db) {
    return Dialecto(motorDe(db));
}

Dialecto actual() {
    return Dialecto(g_motor);
}

QString fecha(const QDateTime& t) {
    return t.toString(kFormato);
}
QString fecha(const QDate& d) {
    return inicioDelDia(d);
}
QString inicioDelDia(const QDate& d) {
    return d.toString("yyyy-MM-dd") + " 00:00:00";
}
QString finDelDia(const QDate& d) {
    return d.toString("yyyy-MM-dd") + " 23:59:59";
}

QDateTime leerFecha(const QVariant& v) {
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    QString s = v.toString();
    QDateTime t = QDateTime::fromString(s, kFormato);
    if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) t = QDateTime(QDate::fromString(s.left(10), "yyyy-MM-dd"), QTime(0, 0));
    return t;
}

// Dates are sortable text on both engines, so a part of one is a piece of its text.
QString parteFecha(QChar parte, const QString& expr) {
    const char* pos = parte == 'd' ? "9, 2" : parte == 'm' ? "6, 2" : "1, 4";
    return QString("cast(substr(%1, %2) as integer)").arg(expr, pos);
}

QString falso() {
    return "0";
}
QString limite(int n) {
    return QString(" limit %1").arg(n);
}
QString alCentavo(const QString& expresion) {
    return actual().alCentavo(expresion);
}

QString Dialecto::alCentavo(const QString& expresion) const {
    // The server rounds a double to a whole number only; its exact decimal type rounds
    // to cents, halves away from zero, as the embedded engine does.
    if (enServidor())
        return QString("cast(round(cast(%1 as numeric), 2) as double precision)").arg(expresion);
    return QString("round(%1, 2)").arg(expresion);
}

QString concatenar(const QStringList& e) {
    return "(" + e.join(" || ") + ")";
}

// SQLite's "like" is the program's own function (registered on each connection), which
// folds every letter; PostgreSQL's "ilike" folds by the database's character type.
QString como(const QString& columna, const QString& parametro) {
    return actual().como(columna, parametro);
}

QString Dialecto::como(const QString& columna, const QString& parametro) const {
    if (enServidor()) return QString("cast(%1 as text) ilike %2 escape '\\'").arg(columna, parametro);
    return QString("%1 like %2 escape '\\'").arg(columna, parametro);
}

QString sinControles(const QString& texto) {
    QString t;
    t.reserve(texto.size());
    for (const QChar c : texto)
        if (c.category() != QChar::Other_Control) t += c;
    return t;
}

QString patronContiene(const QString& texto) {
    QString t = sinControles(texto);
    t.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
    return "%" + t + "%";
}

QString igualSinMayusculas(const QString& columna, const QString& parametro) {
    return actual().igualSinMayusculas(columna, parametro);
}

QString Dialecto::igualSinMayusculas(const QString& columna, const QString& parametro) const {
    if (enServidor())
        return QString("lower(cast(%1 as text)) = lower(cast(%2 as text))").arg(columna, parametro);
    return QString("%1 = %2 collate nocase").arg(columna, parametro);
}

bool nulosAlPrincipio() {
    return actual().nulosAlPrincipio();
}

QString ordenSinMayusculas(const QString& expresion) {
    return actual().ordenSinMayusculas(expresion);
}

QString Dialecto::ordenSinMayusculas(const QString& expresion) const {
    if (enServidor()) return QString("lower(cast(%1 as text))").arg(expresion);
    return expresion + " collate nocase";
}

// SQLite: the FTS5 trigram table of the part codes; PostgreSQL: a pg_trgm index on the
// codes themselves, which "ilike" uses.
QString productosConCodigo(const QString& parametro) {
    return actual().productosConCodigo(parametro);
}

QString Dialecto::productosConCodigo(const QString& parametro) const {
    if (enServidor())
        return "select Id from tblcat_productos where cast(CodigoParte as text) ilike " + parametro +
               " escape '\\'";
    return "select rowid from tblidx_codigos where tblidx_codigos match " + parametro;
}

QString conSemejanteDeMarca(const QString& parametro) {
    return actual().conSemejanteDeMarca(parametro);
}

QString Dialecto::conSemejanteDeMarca(const QString& parametro) const {
    if (enServidor())
        return "P.Id in (select S.Producto from tblcat_semejantes S where S.Marca = " + parametro + ")";
    return "exists (select 1 from tblcat_semejantes S where S.Producto = P.Id and +S.Marca = " + parametro +
           ")";
}

QString valorTrigramas(const QString& texto) {
    return actual().valorTrigramas(texto);
}

QString Dialecto::valorTrigramas(const QString& texto) const {
    if (enServidor()) return patronContiene(texto);
    // One phrase: the trigrams of the whole text, in order (a substring match).
    QString t = sinControles(texto);
    t.replace('"', "\"\"");
    return '"' + t + '"';
}

int minimoTrigramas() {
    return 3;
}

QString autonumero() {
    return actual().autonumero();
}

QString Dialecto::autonumero() const {
    // "By default": a legacy import or a copy still writes its own keys.
    if (enServidor()) return "integer generated by default as identity primary key";
    return "integer primary key autoincrement";
}

QString texto(int largo) {
    return actual().texto(largo);
}

QString Dialecto::texto(int largo) const {
    // citext compares, sorts and matches without regard to case (Ñ/ñ, Á/á included). The
    // length is not enforced, as the embedded engine never enforced it either.
    if (enServidor()) return "citext";
    return QString("varchar(%1) collate nocase").arg(largo);
}

QStringList preparativos() {
    return actual().preparativos();
}

QStringList Dialecto::preparativos() const {
    if (enServidor())
        return {"create extension if not exists citext", "create extension if not exists pg_trgm"};
    return {};
}

QStringList iniciarEscritura() {
    return actual().iniciarEscritura();
}

QStringList Dialecto::iniciarEscritura() const {
    // A transaction-scoped lock taken by every writing transaction: the same one-writer-at-
    // a-time order as the embedded engine's "begin immediate", so that a read followed by a
    // write inside a document (stock, balances, counters) never loses another station's.
    if (enServidor()) return {"begin", "select pg_advisory_xact_lock(7310)"};
    return {"begin immediate"};
}

QString contarTablas() {
    return actual().contarTablas();
}

QString Dialecto::contarTablas() const {
    if (enServidor())
        return "select count(*) from information_schema.tables where table_schema = current_schema()";
    return "select count(*) from sqlite_master where type = 'table'";
}

QString tipoDeColumna() {
    return actual().tipoDeColumna();
}

QString Dialecto::tipoDeColumna() const {
    if (enServidor())
        return "select format_type(a.atttypid, a.atttypmod) from pg_attribute a "
               "where a.attrelid = cast(? as regclass) and a.attname = lower(?) and not a.attisdropped";
    return "select lower(type) from pragma_table_info(?) where name = ? collate nocase";
}

QString numeroDeFila() {
    return actual().numeroDeFila();
}

QString Dialecto::numeroDeFila() const {
    if (enServidor()) return "row_number() over (order by ctid)";
    return "rowid";
}

QStringList cambiarTipoDeColumna(const QString& tabla, const QString& columna, const QString& tipo) {
    return actual().cambiarTipoDeColumna(tabla, columna, tipo);
}

QStringList Dialecto::cambiarTipoDeColumna(const QString& tabla, const QString& columna,
                                           const QString& tipo) const {
    if (!enServidor()) return {};
    return {QString("alter table %1 alter column %2 type %3").arg(tabla, columna, tipo)};
}

QString ajustarAutonumero(const QString& tabla, const QString& clave) {
    return actual().ajustarAutonumero(tabla, clave);
}

QString Dialecto::ajustarAutonumero(const QString& tabla, const QString& clave) const {
    if (!enServidor()) return QString();
    return QString(
               "select setval(pg_get_serial_sequence('%1', '%2'), greatest(coalesce((select max(%2) from "
               "%1), 0), "
               "1), (select max(%2) from %1) is not null)")
        .arg(tabla.toLower(), clave.toLower());
}

QString numeroEntero(const QString& texto) {
    bool ok = false;
    qlonglong n = texto.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : QString();
}

QString numeroDecimal(double v) {
    return QString::number(v, 'g', 15);
}

QString explicarPlan() {
    return actual().explicarPlan();
}

QString Dialecto::explicarPlan() const {
    return enServidor() ? "explain " : "explain query plan ";
}

}  // namespace dialecto
