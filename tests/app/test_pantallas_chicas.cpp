#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "TestSupport.h"
#include "app/Main.h"

namespace {

// Whether the mouse can reach `b` inside `tope` (the working area's viewport): the whole
// button shows there, or it lies inside a scroll area whose widget holds it whole and can
// be scrolled to it, the scroll area itself showing. Says why not in `porque`.
bool alcanzable(QWidget* b, QWidget* tope, QString* porque) {
    QRect r = b->rect();
    QSize esperado = b->size();
    for (QWidget* w = b; w != tope; w = w->parentWidget()) {
        QWidget* p = w->parentWidget();
        if (!p) {
            *porque = "fuera del área de trabajo";
            return false;
        }
        r.translate(w->pos());
        auto* sa = qobject_cast<QScrollArea*>(p->parentWidget());
        if (sa && sa->viewport() == p) {
            // Inside the scroll area's widget, whose whole extent the bars can reach.
            const QRect extension(QPoint(0, 0), w->size());
            const QRect enWidget = r.translated(-w->pos());
            if (!extension.contains(enWidget)) {
                *porque = "cortado dentro del área desplazable";
                return false;
            }
            const QScrollBar* v = sa->verticalScrollBar();
            const QScrollBar* h = sa->horizontalScrollBar();
            if (w->height() > p->height() + v->maximum() || w->width() > p->width() + h->maximum()) {
                *porque = "el área desplazable no llega";
                return false;
            }
            esperado = esperado.boundedTo(p->size());
            r = QRect(QPoint(0, 0), esperado);  // scrolled into view
            continue;
        }
        r &= p->rect();
        if (r.size() != esperado) {
            *porque = QString("cortado por %1 (%2x%3 visibles de %4x%5)")
                          .arg(p->objectName().isEmpty() ? p->metaObject()->className() : p->objectName())
                          .arg(r.width())
                          .arg(r.height())
                          .arg(esperado.width())
                          .arg(esperado.height());
            return false;
        }
    }
    return true;
}

// The main window held inside a plain window of its minimum size (an 800x600 screen less
// the taskbar), so that no window system maximizes it.
struct VentanaMinima {
    QWidget marco;
    TFrmMain m;
    VentanaMinima() {
        marco.resize(800, 531);
        m.setParent(&marco, Qt::Widget);
        m.setGeometry(0, 0, 800, 531);
        m.show();
        marco.show();
        QTest::qWait(20);
    }
};

}  // namespace

class TestPantallasChicas : public QObject {
    Q_OBJECT
  private slots:
    void cadaBotonAlAlcanceEnLaVentanaMinima_data();
    void cadaBotonAlAlcanceEnLaVentanaMinima();
    void sinDesplazarALoAncho_data();
    void sinDesplazarALoAncho();
};

void TestPantallasChicas::sinDesplazarALoAncho_data() {
    QTest::addColumn<QString>("boton");
    QTest::newRow("Facturación") << QString("Image16");
}

// Screens whose controls fit the width of the smallest window: opened there, nothing
// scrolls sideways and every button shows whole without scrolling.
void TestPantallasChicas::sinDesplazarALoAncho() {
    QFETCH(QString, boton);
    TiendaDePrueba t(true);
    VentanaMinima v;
    QWidget* pantalla = v.m.abrir(boton);
    QVERIFY(pantalla);
    QTest::qWait(20);
    auto* desplazamiento = pantalla->findChild<QScrollArea*>("Desplazamiento");
    QVERIFY(desplazamiento);
    QCOMPARE(desplazamiento->horizontalScrollBar()->maximum(), 0);
    QWidget* vista = desplazamiento->viewport();
    int botones = 0;
    for (QPushButton* b : pantalla->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(pantalla)) continue;
        const QRect r(b->mapTo(vista, QPoint(0, 0)), b->size());
        QVERIFY2(r.left() >= 0 && r.right() < vista->width(),
                 qPrintable(QString("%1 \"%2\" en x %3..%4 de %5")
                                .arg(b->objectName(), b->text())
                                .arg(r.left())
                                .arg(r.right())
                                .arg(vista->width())));
        ++botones;
    }
    QVERIFY(botones > 0);
}

void TestPantallasChicas::cadaBotonAlAlcanceEnLaVentanaMinima_data() {
    QTest::addColumn<QString>("boton");
    for (const char* b : {"Image3", "Image6", "Image5", "Image13", "Image16", "Image11", "Image12", "Image8",
                          "Image15", "Image18", "Image7", "Image9", "Image14", "btnRespaldos"})
        QTest::newRow(b) << QString(b);
}

// Every screen of the toolbar, opened in the main window at its minimum size (an
// 800x600 screen less the taskbar): every enabled button it shows can be clicked.
void TestPantallasChicas::cadaBotonAlAlcanceEnLaVentanaMinima() {
    QFETCH(QString, boton);
    TiendaDePrueba t(true);
    VentanaMinima v;
    TFrmMain& m = v.m;
    QCOMPARE(m.size(), QSize(800, 531));
    QWidget* pantalla = m.abrir(boton);
    QVERIFY(pantalla);
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* w : m.area()->subWindowList())
        if (w->widget() == pantalla) sub = w;
    QVERIFY(sub);
    QTest::qWait(20);
    // The child window itself lies inside the working area.
    QVERIFY2(m.area()->viewport()->rect().contains(sub->geometry()),
             qPrintable(QString("%1x%2+%3+%4 en %5x%6")
                            .arg(sub->width())
                            .arg(sub->height())
                            .arg(sub->x())
                            .arg(sub->y())
                            .arg(m.area()->viewport()->width())
                            .arg(m.area()->viewport()->height())));
    for (QAbstractButton* b : pantalla->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
        if (!b->isVisibleTo(pantalla) || !b->isEnabled()) continue;
        // The arrows of a scroll bar or a tab bar are its own, not the screen's.
        if (b->parentWidget() &&
            (qobject_cast<QScrollBar*>(b->parentWidget()) || b->parentWidget()->inherits("QTabBar")))
            continue;
        QString porque;
        QVERIFY2(alcanzable(b, m.area()->viewport(), &porque),
                 qPrintable(QString("%1 \"%2\": %3").arg(b->objectName(), b->text(), porque)));
    }
}

REFA_TEST_MAIN(TestPantallasChicas)
#include "test_pantallas_chicas.moc"
