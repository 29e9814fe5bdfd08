/*
 * Works out what importing a read catalogue would change in this store, then writes it. resumen
 * compares each table's rows with the store's rows of the same columns, matched by the first
 * column (Id), and counts new and changed rows with a few samples. guardar upserts every row
 * through one prepared statement per table, committing in timed batches and adjusting the table's
 * autonumber after each one. importar chains reading, summary, the day's backup copy and storing
 * without asking. Tables are addressed by their index in the reader's order, which kNombres and
 * kEstados follow.
 */
#include "tools/Importacion.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "tools/RespaldoTienda.h"

namespace importacion {

namespace {

// The row with the old row's Id is edited when it exists and appended when it does not,
// in one statement. A new product starts with no stock; an existing one keeps its stock,
// supplier, location, part number and unit, which are the store's own.
QString sqlGuardar(const TablaCatalogo& t) {
    // Compared without regard to case because t.tabla carries the file's own spelling of the table
    // name.
    const bool productos = t.tabla.compare("tblcat_productos", Qt::CaseInsensitive) == 0;
    QStringList columnas = t.columnas, valores, cambios;
    for (int i = 0; i < t.columnas.size(); ++i) {
        valores << "?";
        // Id is the conflict target and is left out of the update list. For brands this gives
        // "insert into tblcat_marcas (Id, Marca) values (?, ?) on conflict (Id) do update set
        // Marca = excluded.Marca".
        if (i > 0) cambios << QString("%1 = excluded.%1").arg(t.columnas[i]);
    }
    // Existencia gets a literal 0 rather than a placeholder, so bound positions still match
    // t.columnas, and it is absent from the update list, so it only reaches new rows.
    if (productos) {
        columnas << "Existencia";
        valores << "0";
    }
    return QString("insert into %1 (%2) values (%3) on conflict (Id) do update set %4")
        .arg(t.tabla, columnas.join(", "), valores.join(", "), cambios.join(", "));
}

// A value as compared between the file and the store: a number by its value, yes/no as
// 0/1, whatever type each engine hands back.
QString comparable(const QVariant& v) {
    // Null gets its own marker, so it never equals an empty text or a zero.
    if (v.isNull()) return QStringLiteral("\x01");
    const int t = v.typeId();
    if (t == QMetaType::Bool) return v.toBool() ? "1" : "0";
    if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
        t == QMetaType::ULongLong || t == QMetaType::UInt)
        return QString::number(v.toDouble(), 'g', 15);
    const QString s = v.toString();
    bool numero = false;
    // Text that parses as a number is normalised the same way: "12.50" from one engine and 12.5
    // from the other both give "12.5".
    const double d = s.toDouble(&numero);
    return numero ? QString::number(d, 'g', 15) : s;
}

QString mostrado(const QVariant& v) {
    return v.isNull() ? QString("(vacío)") : "\"" + v.toString().left(40) + "\"";
}

}  // namespace

QString resumen(const QList<TablaCatalogo>& tablas) {
    static const char* kNombres[] = {"marcas", "modelos", "familias", "productos", "semejantes"};
    // The store's table names come from the same index k of the catalogue list, because t.tabla
    // may hold the file's spelling.
    const QList<TablaCatalogo> propias = tablasDelCatalogo();
    QStringList nuevos, cambian, muestra;
    int totalCambian = 0;
    for (int k = 0; k < tablas.size(); ++k) {
        const TablaCatalogo& t = tablas[k];
        QHash<QString, QVariantList> actuales;
        QSqlQuery q(db::cnn());
        if (!q.exec(QString("select %1 from %2").arg(t.columnas.join(", "), propias[k].tabla)))
            throw db::SqlError(q.lastError().text());
        while (q.next()) {
            QVariantList fila;
            for (int c = 0; c < t.columnas.size(); ++c) fila << q.value(c);
            // Keyed by the comparable form of the Id, so an Id read as text still matches one read
            // as a number.
            actuales.insert(comparable(fila[0]), fila);
        }
        int n = 0, m = 0;
        for (const QVariantList& fila : t.filas) {
            const auto it = actuales.constFind(comparable(fila[0]));
            if (it == actuales.constEnd()) {
                ++n;
                continue;
            }
            // Starts at 1 to skip Id. The break stops at the first differing column, so m counts
            // rows, not cells.
            for (int c = 1; c < fila.size(); ++c) {
                if (comparable(fila[c]) == comparable(it.value().value(c))) continue;
                ++m;
                // At most eight samples over all the tables together.
                if (muestra.size() < 8)
                    muestra << QString("  %1, Id %2: %3 %4 → %5")
                                   .arg(kNombres[k], fila[0].toString(), t.columnas[c],
                                        mostrado(it.value().value(c)), mostrado(fila[c]));
                break;
            }
        }
        nuevos << QString("%1 %2").arg(n).arg(kNombres[k]);
        cambian << QString("%1 %2").arg(m).arg(kNombres[k]);
        totalCambian += m;
    }
    QString texto = "La importación agregará: " + nuevos.join(", ") +
                    ".\nCambiará registros que ya existen: " + cambian.join(", ") + ".";
    if (totalCambian > 0) texto += "\nPor ejemplo:\n" + muestra.join("\n");
    return texto + "\n¿Deseas importar?";
}

// hechos adds up the rows of finished tables, so alGuardarLote gets a running total across tables.
void guardar(const QList<TablaCatalogo>& tablas, const Progreso& progreso) {
    int hechos = 0;
    for (int k = 0; k < tablas.size(); ++k) {
        const auto& t = tablas[k];
        if (progreso.alEmpezarTabla) progreso.alEmpezarTabla(k);
        QSqlQuery q(db::cnn());
        if (!q.prepare(sqlGuardar(t))) throw db::SqlError(q.lastError().text());
        // The rows keep their old numbers: the store's next numbers follow them.
        const QString autonumero = dialecto::ajustarAutonumero(t.tabla);
        int i = 0;
        while (i < t.filas.size()) {
            QElapsedTimer lote;
            lote.start();
            db::Transaccion tr;
            do {
                const QVariantList& fila = t.filas[i];
                for (int c = 0; c < fila.size(); ++c) q.bindValue(c, fila[c]);
                if (!q.exec()) throw db::SqlError(q.lastError().text());
                ++i;
            } while (i < t.filas.size() && (i % 512 != 0 || lote.elapsed() < 40));
            // Run only when the dialect returned a statement, inside the batch's transaction,
            // before confirmar().
            if (!autonumero.isEmpty()) db::ejecutar(autonumero);
            tr.confirmar();
            // With 100 brands stored, a models batch ending at i = 512 reports 612.
            if (progreso.alGuardarLote) progreso.alGuardarLote(hechos + i);
        }
        hechos += t.filas.size();
    }
}

// aviso receives the summary first, then each table's status. A summary failure returns the
// message without archivoInvalido. The backup copy is made before any row is written.
Resultado importar(const QString& archivo, const std::function<void(const QString&)>& aviso) {
    Resultado r;
    QList<TablaCatalogo> tablas;
    try {
        tablas = leerCatalogo(archivo, db::cnn().databaseName());
    } catch (const ErrorArchivo& e) {
        r.archivoInvalido = true;
        r.mensaje = e.mensaje();
        return r;
    }
    try {
        if (aviso) aviso(resumen(tablas));
    } catch (const db::SqlError& e) {
        r.mensaje = e.mensaje();
        return r;
    }
    QString error;
    if (!respaldo::copiarBaseDeDatos(respaldo::copiaDelDia(reloj::hoy()), &error)) {
        r.mensaje = error;
        return r;
    }
    try {
        guardar(tablas, {[&](int k) {
                             if (aviso) aviso(QString::fromUtf8(kEstados[k]));
                         },
                         {}});
    } catch (const db::SqlError&) {
        r.mensaje = QString::fromUtf8(kFalla);
        return r;
    }
    r.ok = true;
    r.mensaje = QString::fromUtf8(kTerminada);
    return r;
}

}  // namespace importacion
