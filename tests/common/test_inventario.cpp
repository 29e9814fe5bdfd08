// The inventory value snapshot appends a family's row only when its value moved; the
// merchandise figures read at any moment stay those of a snapshot of every family after
// every operation.
#include <QSqlQuery>
#include <QtTest>

#include "TestSupport.h"
#include "common/Inventario.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"

class TestInventario : public QObject {
    Q_OBJECT
  private slots:
    void cifrasIgualesConMenosRenglones();
};

namespace {
// The figures a snapshot of every family after every operation gives at a moment: rows
// are appended in time order, so a family's last row up to the moment is its figure.
QMap<int, QVariant> cifrasCompletas(const QDateTime& momento) {
    QSqlQuery q(db::cnn());
    q.prepare("select Id from tblcat_familias");
    q.exec();
    QMap<int, QVariant> r;
    while (q.next()) {
        const int familia = q.value(0).toInt();
        r[familia] = db::valorUnico(
            "select total from completo where n = (select max(n) from completo where familia = :f "
            "and "
            "fecha <= :m)",
            {{"f", familia}, {"m", dialecto::fecha(momento)}});
    }
    return r;
}

// A family's figure as text, "-" when it has none.
QMap<int, QString> texto(const QMap<int, QVariant>& cifras) {
    QMap<int, QString> r;
    for (auto it = cifras.begin(); it != cifras.end(); ++it)
        r[it.key()] = it.value().isNull() ? "-" : QString::number(it.value().toDouble(), 'f', 4);
    return r;
}
}  // namespace

void TestInventario::cifrasIgualesConMenosRenglones() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS"), motor = t.familia("MOTOR"), importados = t.familia("IMPORTADOS");
    t.familia("SIN PRODUCTOS");
    const int balata = t.producto("BALATA", 200, 120, 10, 0, 0, frenos);
    const int disco = t.producto("DISCO", 500, 300, 4, 0, 0, frenos);
    const int bomba = t.producto("BOMBA", 900, 610.5, 3, 0, 0, motor);
    t.producto("SENSOR", 40, 25, 6, 0, 0, importados, QString::fromUtf8("Dólares"));
    db::ejecutar("create table completo (n " + dialecto::autonumero() +
                 ", familia int, total numeric(19,4), fecha varchar(19))");

    const QDateTime inicio(QDate(2026, 3, 2), QTime(9, 0, 0));
    struct Paso {
        int segundos;  // after the start; two steps may share a second
        QString sql;
        int producto;
    };
    const QList<Paso> pasos = {
        {0, {}, 0},  // the first snapshot of a store
        {60, "update tblcat_productos set existencia = existencia - 2 where id = :p", balata},
        {120, "update tblcat_productos set existencia = existencia - 1 where id = :p", bomba},
        {120, "update tblcat_productos set existencia = existencia + 1 where id = :p",
         bomba},       // back, same second
        {180, {}, 0},  // an operation that moved nothing
        {240, "update tblctrl_tipodecambio set TipoCambio = 18.25 where TipoCambio <> :p", 0},
        {300, "update tblcat_productos set Costo1 = 320 where id = :p", disco},
        {300, "delete from tblcat_productos where id = :p", disco},
        {360, "update tblcat_productos set existencia = existencia - 3 where id = :p", bomba},
    };
    QList<QDateTime> momentos{inicio.addSecs(-1)};
    for (const Paso& p : pasos) {
        const QDateTime ahora = inicio.addSecs(p.segundos);
        reloj::fijar(ahora);
        if (!p.sql.isEmpty()) db::ejecutar(p.sql, {{"p", p.producto}});
        inventario::registrarValorMercancias();
        db::ejecutar(
            "insert into completo (familia, total, fecha) select familia, total, :f from View_App_Mercancias",
            {{"f", dialecto::fecha(ahora)}});
        momentos << ahora << ahora.addSecs(30);
    }
    for (const QDateTime& m : momentos)
        QCOMPARE(texto(inventario::valorMercancias(m)), texto(cifrasCompletas(m)));

    const int completo = db::valorUnico("select count(*) from completo").toInt();
    const int guardados = db::valorUnico("select count(*) from tbl_hist_mercancias").toInt();
    QCOMPARE(completo, 4 * pasos.size());
    // The first snapshot (4 families) and one row per family whose value moved: frenos
    // three times (balata, disco's cost, disco removed), motor three times, importados once.
    QCOMPARE(guardados, 4 + 3 + 3 + 1);
}

REFA_TEST_MAIN(TestInventario)
#include "test_inventario.moc"
