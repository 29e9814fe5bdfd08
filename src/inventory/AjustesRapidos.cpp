/*
 * A modal dialog that sets one product's stock to a shelf count. The code typed in "Código" is
 * looked up in view_productos when the field is left or Enter is pressed, which fills the part
 * description and the current ("Lógico") stock. "Actualizar" checks the "Físico" count and stores
 * it through ajustes::ajustar under the "Ajustes Rápidos" screen name. An event filter on both
 * edits drives the flow. mostrar resets the fields, comprobado_ and the closing flag each time,
 * because the same instance is reused.
 */
#include "inventory/AjustesRapidos.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/Conexiones.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/ZUMUtils.h"
#include "db/Dialect.h"
#include "db/Sql.h"
#include "inventory/ReglasAjustes.h"

namespace {
const char* kNoExiste = "El código no existe, gracias";
}

TFrmAjustesRapidos::TFrmAjustesRapidos(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmAjustesRapidos");
    setWindowTitle(QString::fromUtf8("Ajustes Rápidos"));
    auto* l = new QGridLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    Label3->setMinimumWidth(320);
    Label5 = new QLabel(this);
    Label5->setObjectName("Label5");
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BitBtn1 = new QPushButton("Actualizar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false);
    l->addWidget(new QLabel(QString::fromUtf8("Código"), this), 0, 0);
    l->addWidget(Edit1, 0, 1);
    l->addWidget(new QLabel("Parte", this), 1, 0);
    l->addWidget(Label3, 1, 1, 1, 3);
    l->addWidget(new QLabel(QString::fromUtf8("Lógico"), this), 2, 0);
    l->addWidget(Label5, 2, 1);
    l->addWidget(new QLabel(QString::fromUtf8("Físico"), this), 2, 2);
    l->addWidget(Edit2, 2, 3);
    l->addWidget(BitBtn1, 3, 3);
    l->setSizeConstraint(QLayout::SetFixedSize);

    ZUMUtils::colorearFoco({Edit1, Edit2});
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

int TFrmAjustesRapidos::mostrar() {
    // cerrando_ was set by done() on the previous close; clearing it here turns the lookup on
    // leaving "Código" back on.
    cerrando_ = false;
    Limpiar();
    // With comprobado_ empty, the first exit from "Código" looks the code up even when its text
    // matches the last one found.
    comprobado_.clear();
    Edit1->setFocus();
    return ui::ejecutar(this);
}

void TFrmAjustesRapidos::done(int r) {
    cerrando_ = true;  // leaving "Código" by closing checks nothing
    QDialog::done(r);
}

void TFrmAjustesRapidos::Limpiar() {
    Edit1->clear();
    Edit2->clear();
    Label3->clear();
    Label5->clear();
}

bool TFrmAjustesRapidos::Edit1Exit() {
    // Product numbers are 32-bit integers: anything else is no product's number.
    bool entero = false;
    // Text that toInt cannot read, such as "12345678901", still runs the query, with -1 bound in
    // place of the number.
    const int numero = dialecto::numeroEntero(Edit1->text().trimmed()).toInt(&entero);
    db::Consulta q("select * from view_productos where id = :id");
    q.bind("id", entero ? numero : -1);
    q.abrir();
    // Cleared before the result is known, so a failed lookup leaves no code counted as checked and
    // the next exit looks again.
    comprobado_.clear();
    if (q.vacia()) {
        Label3->clear();
        Label5->clear();
        ui::mensaje(kNoExiste, this);
        Edit1->setFocus();
        return false;
    }
    Label3->setText(q.texto("parte") + " " + q.texto("modelo") + " " + q.texto("ano"));
    // A null stock shows blank rather than 0.
    Label5->setText(q.esNulo("existencia") ? QString() : formato::decimal(q.real("existencia")));
    // The raw, untrimmed text is kept because the event filter compares it with Edit1->text() as
    // it stands.
    comprobado_ = Edit1->text();
    return true;
}

void TFrmAjustesRapidos::BitBtn1Click() {
    const QString numero = dialecto::numeroEntero(Edit1->text().trimmed());
    bool ok = false;
    const double fisico = formato::leerDecimal(Edit2->text().trimmed(), &ok);
    // An empty result from numeroEntero counts as a code that does not exist, and this is checked
    // before the count's reading.
    if (numero.isEmpty()) {
        ui::mensaje(kNoExiste, this);
        Edit1->setFocus();
        return;
    }
    if (!ok) {
        // An empty or unreadable count changes nothing.
        ui::error(formato::errorConversion(Edit2->text().trimmed()), this);
        Edit2->setFocus();
        return;
    }
    // A non-empty text from ajustes::revisar is a reason to refuse the count; it is shown and the
    // count is selected for retyping.
    const QString fuera = ajustes::revisar(ajustes::Campo::Existencia, fisico);
    if (!fuera.isEmpty()) {
        ui::mensaje(fuera, this);
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }
    // Whatever number "Código" holds now is stored, whether or not it was looked up; a false
    // return means the product does not exist and nothing was written.
    if (!ajustes::ajustar(numero.toInt(), ajustes::Campo::Existencia, fisico,
                          ajustes::pantallaAjustesRapidos())) {
        ui::mensaje(kNoExiste, this);
        Edit1->setFocus();
        return;
    }
    // After a stored count the form is emptied and comprobado_ cleared, so the next code typed is
    // looked up.
    Limpiar();
    comprobado_.clear();
    Edit1->setFocus();
}

bool TFrmAjustesRapidos::eventFilter(QObject* o, QEvent* e) {
    if (o == Edit1 && e->type() == QEvent::FocusOut) {
        const auto razon = static_cast<QFocusEvent*>(e)->reason();
        // The lookup runs only while the dialog is shown and not closing, when the text is empty
        // or differs from the code last found. Losing focus to a popup or to another window does
        // not count as leaving the field.
        if (!cerrando_ && isVisible() && (Edit1->text().isEmpty() || Edit1->text() != comprobado_) &&
            razon != Qt::PopupFocusReason && razon != Qt::ActiveWindowFocusReason)
            ui::protegido([this] { Edit1Exit(); }, this);
        // Returning false lets the edit still handle its own focus-out.
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == Edit1) {
                bool existe = false;
                // Enter looks the code up even when it was already found, and moves to the count
                // only when the product exists. Moving focus then fires a focus-out, but
                // comprobado_ was just set, so no second lookup runs.
                ui::protegido([&] { existe = Edit1Exit(); }, this);
                if (existe) Edit2->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (o == Edit2) {
                // Enter in the count acts as pressing "Actualizar"; returning true keeps the
                // dialog from also acting on the key.
                BitBtn1->click();
                return true;
            }
        }
    }
    return false;
}
