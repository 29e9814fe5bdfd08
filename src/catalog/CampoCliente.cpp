/*
 * Builds a customer-number block into a screen's grid and runs it. Enter in the number box opens
 * the customer search when the box is empty, and otherwise runs the screen's load callback. A
 * choice made in the search writes its number into the box and then runs that same callback. The
 * callback is expected to call leer(), which parses the box and fetches every column of that
 * customer through porNumero. It then fills the name and address labels and keeps the number for
 * numero(). The search dialog is shared through dialogos() and is given this block's purpose and
 * screen each time it opens.
 */
#include "catalog/CampoCliente.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>

#include "catalog/BuscaCliente.h"
#include "common/Conexiones.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "db/Sql.h"

QLabel* etiquetaBlanca(const QString& nombre, QWidget* padre) {
    auto* l = new QLabel(padre);
    l->setObjectName(nombre);
    // Without auto-fill the palette's Window colour is never painted, and the label would keep the
    // parent's background.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumHeight(22);
    return l;
}

CampoCliente::CampoCliente(QWidget* pantalla, QGridLayout* datos, int proposito, std::function<void()> cargar)
    : QObject(pantalla), pantalla_(pantalla), proposito_(proposito), cargar_(std::move(cargar)) {
    datos->addWidget(new QLabel("No. de Cliente", pantalla), 0, 0);
    txtnocliente = new QLineEdit(pantalla);
    txtnocliente->setObjectName("txtnocliente");
    txtnocliente->setMaximumWidth(120);
    auto* fila = new QHBoxLayout;
    fila->addWidget(txtnocliente);
    BitBtn3 = new QPushButton("Buscar", pantalla);
    BitBtn3->setObjectName("BitBtn3");
    fila->addWidget(BitBtn3);
    fila->addStretch();
    datos->addLayout(fila, 0, 1);
    datos->addWidget(new QLabel("Nombre", pantalla), 1, 0);
    lblnombre = etiquetaBlanca("lblnombre", pantalla);
    datos->addWidget(lblnombre, 1, 1);
    datos->addWidget(new QLabel(QString::fromUtf8("Dirección"), pantalla), 2, 0);
    lbldireccion = etiquetaBlanca("lbldireccion", pantalla);
    datos->addWidget(lbldireccion, 2, 1);

    // Key presses in the box reach eventFilter first, which is how Enter ends up in enter().
    txtnocliente->installEventFilter(this);
    ui::conectar(BitBtn3, &QPushButton::clicked, this, [this] { buscar(); });
}

bool CampoCliente::eventFilter(QObject* o, QEvent* e) {
    if (o == txtnocliente && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::protegido([this] { enter(); }, pantalla_);
            // Returning true consumes the Enter, so neither the box nor the screen handles it a
            // second time.
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

void CampoCliente::enter() {
    if (txtnocliente->text().trimmed().isEmpty())
        buscar();
    else
        cargar_();
}

void CampoCliente::buscar() {
    TFrmBuscaCliente* b = dialogos().BuscaCliente;
    if (!b) return;
    // The callback runs when a customer is chosen. The number goes into the box before cargar_
    // runs, because leer() takes the customer from the box.
    b->setProposito(proposito_, pantalla_, [this](int id) {
        txtnocliente->setText(QString::number(id));
        ui::protegido([this] { cargar_(); }, pantalla_);
        return true;
    });
    b->mostrar();
}

QVariantMap CampoCliente::leer() {
    bool ok = false;
    // A box that does not parse as a whole number is treated like a customer not found: "12a"
    // gives ok false and an empty map.
    const int id = formato::leerEntero(txtnocliente->text().trimmed(), &ok);
    const QVariantMap c = ok ? porNumero(id) : QVariantMap();
    if (c.isEmpty()) {
        ui::mensaje("El cliente no fue encontrado, gracias", pantalla_);
        return c;
    }
    // numero_ changes only on success, so after a miss numero() still names the previous customer.
    numero_ = id;
    mostrar(c);
    return c;
}

QVariantMap CampoCliente::porNumero(int id) {
    db::Consulta q("select * from tblcat_clientes where Id = :id");
    q.bind("id", id);
    q.abrir();
    QVariantMap c;
    // No matching row gives the empty map that leer() reports as not found.
    if (q.vacia()) return c;
    const QSqlRecord r = q.registro();
    for (int i = 0; i < r.count(); ++i) c[r.fieldName(i)] = q.valor(r.fieldName(i));
    return c;
}

void CampoCliente::mostrar(const QVariantMap& c) {
    // Map keys carry the column names as the query returned them, so the lookup ignores case: a
    // key NOMBRE still fills lblnombre.
    auto de = [&c](const QString& col) {
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key().compare(col, Qt::CaseInsensitive) == 0) return it.value().toString();
        return QString();
    };
    lblnombre->setText(de("Nombre"));
    lbldireccion->setText(de("Direccion"));
}

void CampoCliente::limpiar() {
    txtnocliente->clear();
    lblnombre->clear();
    lbldireccion->clear();
}
