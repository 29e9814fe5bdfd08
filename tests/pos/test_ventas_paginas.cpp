// The sales screen's product list on a long list: the first rows at once, the rest as the
// cashier scrolls, and a line added far down the list refreshes the rows where he looks.
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include "TestSupport.h"
#include "catalog/ListaPartes.h"
#include "db/Sql.h"
#include "pos/Ventas.h"

class TestVentasPaginas : public QObject {
    Q_OBJECT
  private slots:
    void primeraPaginaYElRestoAlDesplazar();
    void agregarLejosRefrescaDondeSeMira();
};

namespace {
struct Pantalla {
    TiendaDePrueba t{true};
    int marca = t.marca("NISSAN");
    int modelo = t.modelo(marca, "TSURU");
    std::unique_ptr<TFrmVentas> v;
    QTableView* lista() { return control<QTableView>(v.get(), "prodsgrid"); }
    void catalogo(int n) {
        db::Transaccion tr;
        for (int i = 0; i < n; ++i)
            t.producto(QString("BALATA %1").arg(i, 4, 10, QChar('0')), 100, 50, 10, marca, modelo);
        tr.confirmar();
    }
    void abrir() {
        v = std::make_unique<TFrmVentas>();
        v->resize(1024, 768);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
    }
};
}  // namespace

void TestVentasPaginas::primeraPaginaYElRestoAlDesplazar() {
    Pantalla p;
    p.catalogo(450);
    p.abrir();
    QTest::keyClicks(control<QLineEdit>(p.v.get(), "TxtDescripcion"), "BALATA");
    QCoreApplication::processEvents();
    QCOMPARE(p.lista()->model()->rowCount(), partes::Lista::kPagina);
    QCOMPARE(p.lista()->model()->index(0, 1).data().toString(), QString("BALATA 0000"));
    // End, then the bottom of the scroll bar, page after page, in the list's order.
    p.lista()->setFocus();
    for (int i = 0; i < 10 && p.lista()->model()->rowCount() < 450; ++i) {
        QTest::keyClick(p.lista(), Qt::Key_End);
        p.lista()->verticalScrollBar()->setValue(p.lista()->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    QCOMPARE(p.lista()->model()->rowCount(), 450);
    for (int r = 0; r < 450; r += 37)
        QCOMPARE(p.lista()->model()->index(r, 1).data().toString(),
                 QString("BALATA %1").arg(r, 4, 10, QChar('0')));
}

void TestVentasPaginas::agregarLejosRefrescaDondeSeMira() {
    Pantalla p;
    p.catalogo(300);
    p.abrir();
    QTest::keyClicks(control<QLineEdit>(p.v.get(), "TxtDescripcion"), "BALATA");
    auto* m = p.lista()->model();
    while (m->canFetchMore({})) m->fetchMore({});
    const int fila = 250;
    p.lista()->setCurrentIndex(m->index(fila, 0));
    const int id = m->index(fila, 0).data().toInt();
    // Another counter sold two of the product shown just below.
    const int vecino = m->index(fila + 1, 0).data().toInt();
    db::ejecutar("update tblcat_productos set Existencia = 8 where Id = :id", {{"id", vecino}});
    control<QLineEdit>(p.v.get(), "TxtCantidad")->setText("3");
    QTest::keyClick(p.lista(), Qt::Key_Return);
    QCOMPARE(p.v->ticket().lineas(), 1);
    QCOMPARE(p.lista()->currentIndex().row(), fila);
    QCOMPARE(m->index(fila, 0).data().toInt(), id);
    QCOMPARE(m->index(fila, 7).data().toString(), QString("7"));
    QCOMPARE(m->index(fila + 1, 7).data().toString(), QString("8"));
    QCOMPARE(p.t.existencia(id), 7.0);
}

QTEST_MAIN(TestVentasPaginas)
#include "test_ventas_paginas.moc"
