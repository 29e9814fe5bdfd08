/*
 * Checks that ZUMUtils::colorearFoco paints a field yellow while it has focus and removes the
 * yellow when focus moves to another field. It runs for a line edit, an editable combo box and a
 * non-editable one.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "common/ZUMUtils.h"

// The yellow of the focused field, on every kind of field a screen attaches it to.
class TestColorFoco : public QObject {
    Q_OBJECT
  private slots:
    void campoConFocoSePintaDeAmarillo_data();
    void campoConFocoSePintaDeAmarillo();
};

void TestColorFoco::campoConFocoSePintaDeAmarillo_data() {
    QTest::addColumn<QString>("tipo");
    QTest::newRow("texto") << "texto";
    QTest::newRow("lista editable") << "editable";
    QTest::newRow("lista sin texto (proveedor de Productos)") << "lista";
}

void TestColorFoco::campoConFocoSePintaDeAmarillo() {
    QFETCH(QString, tipo);
    QWidget ventana;
    auto* l = new QVBoxLayout(&ventana);
    auto* otro = new QLineEdit(&ventana);
    l->addWidget(otro);
    QWidget* campo = nullptr;
    QWidget* pintado = nullptr;  // what shows the colour
    QPalette::ColorRole rol = QPalette::Base;
    if (tipo == "texto") {
        campo = pintado = new QLineEdit(&ventana);
    } else {
        auto* c = new QComboBox(&ventana);
        c->addItems({"Proveedor A", "Proveedor B"});
        c->setEditable(tipo == "editable");
        campo = c;
        // An editable combo box shows its text in its inner line edit, so the colour is read
        // there. A non-editable box paints itself, and its face uses the Button role rather than
        // Base.
        pintado = c->isEditable() ? static_cast<QWidget*>(c->lineEdit()) : c;
        if (!c->isEditable()) rol = QPalette::Button;
    }
    l->addWidget(campo);
    ZUMUtils::colorearFoco(campo);
    ventana.show();
    ventana.activateWindow();
    // Focus changes only take effect in an active window, so the test waits for activation before
    // it moves focus.
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
    campo->setFocus();
    // QTRY_ polls the colour, because it may change only after the focus event has been handled.
    QTRY_COMPARE(pintado->palette().color(rol), QColor(Qt::yellow));
    otro->setFocus();
    QTRY_VERIFY(pintado->palette().color(rol) != QColor(Qt::yellow));
}

QTEST_MAIN(TestColorFoco)
#include "test_colorfoco.moc"
