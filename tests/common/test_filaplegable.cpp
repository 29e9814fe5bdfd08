#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "AplicacionDePrueba.h"
#include "common/FilaPlegable.h"

class TestFilaPlegable : public QObject {
    Q_OBJECT
  private slots:
    void seDoblaSinSalirseNiDesordenarse_data();
    void seDoblaSinSalirseNiDesordenarse();
};

void TestFilaPlegable::seDoblaSinSalirseNiDesordenarse_data() {
    QTest::addColumn<int>("ancho");
    QTest::addColumn<bool>("llenar");
    QTest::addColumn<bool>("unaFila");
    QTest::newRow("ancha, repartida") << 1400 << true << true;
    QTest::newRow("ancha, a la izquierda") << 1400 << false << true;
    QTest::newRow("angosta, repartida") << 420 << true << false;
    QTest::newRow("angosta, a la izquierda") << 420 << false << false;
    QTest::newRow("un boton por fila") << 150 << true << false;
}

// A row of buttons in a window of a given width, under a tall control: every button lies
// inside the window, whole, in its order (left to right, then down), and the window
// is tall enough for the rows the width needs.
void TestFilaPlegable::seDoblaSinSalirseNiDesordenarse() {
    QFETCH(int, ancho);
    QFETCH(bool, llenar);
    QFETCH(bool, unaFila);
    QWidget w;
    auto* raiz = new QVBoxLayout(&w);
    auto* alto = new QWidget(&w);
    alto->setMinimumHeight(50);
    raiz->addWidget(alto, 1);
    auto* fila = new FilaPlegable(nullptr, 6, llenar);
    QList<QPushButton*> botones;
    for (const char* t : {"Reimprimir (F9)", "Cancelación", "Devolución", "Tipo de Cambio", "Cotización (F4)",
                          "Crédito (F3)", "Traspaso (F5)", "Efectivo (F2)"}) {
        auto* b = new QPushButton(QString::fromUtf8(t), &w);
        fila->addWidget(b);
        botones << b;
    }
    raiz->addLayout(fila);
    w.resize(ancho, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window grows to the minimum the rows ask for.
    QTRY_VERIFY(w.height() >= w.minimumSizeHint().height());
    QTest::qWait(20);
    QSet<int> filas;
    for (int i = 0; i < botones.size(); ++i) {
        QPushButton* b = botones[i];
        const QRect r = b->geometry();
        QVERIFY2(w.rect().contains(r), qPrintable(b->text()));
        QVERIFY2(r.width() >= b->minimumSizeHint().width(), qPrintable(b->text()));  // its caption whole
        QVERIFY2(!r.intersects(alto->geometry()), qPrintable(b->text()));
        filas << r.y();
        if (i > 0) {
            const QRect a = botones[i - 1]->geometry();
            QVERIFY2(r.y() > a.y() || (r.y() == a.y() && r.x() > a.right()), qPrintable(b->text()));
            QVERIFY(!r.intersects(a));
        }
    }
    QCOMPARE(filas.size() == 1, unaFila);
    if (llenar) {
        // Each row reaches the right edge.
        for (int i = 0; i < botones.size(); ++i)
            if (i + 1 == botones.size() || botones[i + 1]->y() != botones[i]->y())
                QCOMPARE(botones[i]->geometry().right(), fila->geometry().right());
    }
}

REFA_TEST_MAIN(TestFilaPlegable)
#include "test_filaplegable.moc"
