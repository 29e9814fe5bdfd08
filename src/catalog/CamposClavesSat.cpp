/*
 * Builds a row of three SAT key combo boxes and moves keys between them and fiscal::ClavesSat.
 * Each box starts with an empty first item and lists key plus name, with the bare key as item
 * data. fijar selects each stored key, adding a key its non-editable list lacks. leer takes the
 * key of the matching listed item, or the first word of typed text. The product and unit boxes
 * accept typing, while the tax-object box only offers its list.
 */
#include "catalog/CamposClavesSat.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
QComboBox* lista(QWidget* padre, const char* nombre, const QList<cfdi::Clave>& claves, bool editable,
                 const QString& vacia) {
    auto* c = new QComboBox(padre);
    c->setObjectName(nombre);
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    // Item 0 carries an empty key. A non-editable box shows the heredada text on it; an editable
    // box leaves its text empty and shows heredada as placeholder.
    c->addItem(editable ? QString() : vacia, QString());
    for (const cfdi::Clave& k : claves) c->addItem(k.clave + " - " + k.nombre, k.clave);
    if (editable) c->lineEdit()->setPlaceholderText(vacia);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(6);
    c->view()->setMinimumWidth(340);
    return c;
}

void mostrar(QComboBox* c, const QString& clave) {
    const int i = c->findData(clave);
    if (i >= 0) {
        c->setCurrentIndex(i);
    } else if (c->isEditable()) {
        // Clearing the selection first keeps a previously chosen item's data from standing beside
        // the typed key.
        c->setCurrentIndex(-1);
        c->setEditText(clave);
    } else {
        c->addItem(clave, clave);  // a key the list lacks is shown and kept
        c->setCurrentIndex(c->count() - 1);
    }
    // The key, at the start of the text, is what a narrow box must show.
    if (c->isEditable()) c->lineEdit()->setCursorPosition(0);
}

QString clave(const QComboBox* c) {
    const QString texto = c->currentText().trimmed();
    // The untrimmed text is matched against item texts, so an untouched listed choice returns the
    // key stored as its data. Typed text such as "  h87 x" falls through and gives "h87", which
    // leer() turns into "H87" for the unit.
    const int i = c->findText(c->currentText());
    if (i >= 0) return c->itemData(i).toString();
    // A typed "25171700 - ..." or a bare key: the key is the first word.
    return texto.section(' ', 0, 0);
}
}  // namespace

CamposClavesSat::CamposClavesSat(const QString& heredada, QWidget* parent) : QWidget(parent) {
    setObjectName("ClavesSat");
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    CmbClaveProdServ = lista(this, "CmbClaveProdServ", fiscal::clavesProdServRefacciones(), true, heredada);
    CmbClaveUnidad = lista(this, "CmbClaveUnidad", fiscal::clavesUnidad(), true, heredada);
    CmbObjetoImp = lista(this, "CmbObjetoImp", fiscal::objetosImpuesto(), false, "(" + heredada + ")");
    CmbClaveProdServ->setToolTip(QString::fromUtf8("Clave de producto o servicio del SAT (8 dígitos)"));
    CmbClaveUnidad->setToolTip(QString::fromUtf8("Clave de unidad del SAT (H87 pieza, SET juego...)"));
    CmbObjetoImp->setToolTip(QString::fromUtf8("Objeto de impuesto"));
    l->addWidget(CmbClaveProdServ, 3);
    l->addWidget(CmbClaveUnidad, 2);
    l->addWidget(CmbObjetoImp, 2);
}

void CamposClavesSat::fijar(const fiscal::ClavesSat& c) {
    mostrar(CmbClaveProdServ, c.claveProdServ);
    mostrar(CmbClaveUnidad, c.claveUnidad);
    mostrar(CmbObjetoImp, c.objetoImp);
}

fiscal::ClavesSat CamposClavesSat::leer() const {
    // The tax box cannot be typed into, so its currentData is always an item's key, empty on the
    // first item.
    return {clave(CmbClaveProdServ), clave(CmbClaveUnidad).toUpper(), CmbObjetoImp->currentData().toString()};
}
