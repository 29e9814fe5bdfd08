/*
 * Shows the product list for inventory adjustment, where stock, cost and price cells are typed
 * over directly. The ListaAjustes model hands each typed cell back to Guardar, which parses and
 * checks the value and stores it through ajustes::ajustar. The number box filters the list, and a
 * click on an ordering column rereads the whole list in that order. Each reactivation of the
 * window rereads the list while keeping the current product. The buttons open quick adjustments,
 * mass price changes and the change report.
 */
#include "inventory/Ajustes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Activacion.h"
#include "common/Conexiones.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Ventanas.h"
#include "common/ZUMUtils.h"
#include "db/Dialect.h"
#include "db/Modulos.h"
#include "inventory/AjustesPrecios.h"
#include "inventory/AjustesRapidos.h"
#include "inventory/ReglasAjustes.h"
#include "inventory/ReporteCambios.h"

void TFrmAjustes::closeEvent(QCloseEvent* e) {
    // An open cell editor lives on the list's viewport until its value is stored.
    bool escribiendo = false;
    // Any visible direct child of the viewport counts as an open cell editor, so a half-typed
    // value is not lost silently. When descartarPendiente returns false, the close is ignored.
    for (QWidget* w : DBGrid1->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) escribiendo = true;
    if (!ventanas::descartarPendiente(
            escribiendo, QString::fromUtf8("El valor que estás escribiendo en la lista"), this)) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

TFrmAjustes::TFrmAjustes(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmAjustes");
    setWindowTitle(QString::fromUtf8("Ajustes de Inventarios"));
    resize(900, 520);

    auto* l = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QString::fromUtf8("Número"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setFixedWidth(110);
    arriba->addWidget(Edit1);
    arriba->addStretch();
    // Each button goes into the top row after the stretch, so the buttons sit to the right of the
    // number box.
    auto boton = [this, arriba](const char* nombre, const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setAutoDefault(false);
        arriba->addWidget(b);
        return b;
    };
    BitBtn1 = boton("BitBtn1", QString::fromUtf8("Ajustes Rápidos"));
    BitBtn2 = boton("BitBtn2", QString::fromUtf8("Ajuste de Precios en Masa"));
    BtnReporteCambios = boton("BtnReporteCambios", QString::fromUtf8("Reporte de Cambios"));
    l->addLayout(arriba);

    ADOQuery1 = new ListaAjustes(this);
    ADOQuery1->setObjectName("ADOQuery1");
    // The model calls this for each edited cell with that row's product and column. Whatever
    // Guardar returns is the answer the model receives.
    ADOQuery1->guardar = [this](int producto, ListaAjustes::Columna c, const QString& texto) {
        return Guardar(producto, c, texto);
    };
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(ADOQuery1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    const int anchos[] = {70, 120, 220, 100, 110, 60, 80, 90};
    for (int i = 0; i < 8; ++i) DBGrid1->setColumnWidth(i, anchos[i]);
    l->addWidget(DBGrid1, 1);

    ZUMUtils::colorearFoco(Edit1);
    ui::conectar(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    ui::conectar(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                 [this](int c) { ui::protegido([this, c] { DBGrid1TitleClick(c); }, this); });
    auto conectar = [this](QPushButton* b, void (TFrmAjustes::*h)()) {
        ui::conectar(b, &QPushButton::clicked, this, h);
    };
    conectar(BitBtn1, &TFrmAjustes::BitBtn1Click);
    conectar(BitBtn2, &TFrmAjustes::BitBtn2Click);
    conectar(BtnReporteCambios, &TFrmAjustes::BtnReporteCambiosClick);

    activacion::alActivarse(this, [this] { FormActivate(); });
    ui::protegido([this] { ADOQuery1->leer(ListaAjustes::Orden::Numero); }, this);
}

bool TFrmAjustes::Guardar(int producto, ListaAjustes::Columna columna, const QString& texto) {
    // guardando_ stays true until Guardar returns. An activation that happens midway, such as when
    // a message box closes and hands focus back, then does not reread the list under the edit.
    const QScopedValueRollback<bool> enCurso(guardando_, true);
    bool ok = false;
    const double valor = formato::leerDecimal(texto, &ok);
    if (!ok) {
        ui::error(formato::errorConversion(texto), this);
        return false;
    }
    // Only stock may go negative. For example, "-3" typed in the cost column stops here, while in
    // the stock column it goes on to the range check.
    if (valor < 0 && columna != ListaAjustes::cExistencia) {
        ui::mensaje("El costo y el precio no pueden ser negativos, gracias", this);
        return false;
    }
    const ajustes::Campo campo = columna == ListaAjustes::cExistencia ? ajustes::Campo::Existencia
                                 : columna == ListaAjustes::cCosto    ? ajustes::Campo::Costo
                                                                      : ajustes::Campo::Precio;
    // ajustes::revisar returns the message to show when the value is out of bounds for that field,
    // and empty text when the value is accepted.
    const QString fuera = ajustes::revisar(campo, valor);
    if (!fuera.isEmpty()) {
        ui::mensaje(fuera, this);
        return false;
    }
    bool guardado = false;
    // If ajustar throws, ui::protegido takes the error and guardado stays false, so Guardar
    // returns false for that cell.
    ui::protegido(
        [&] {
            guardado = ajustes::ajustar(producto, campo, valor, ajustes::pantallaAjustes());
            if (!guardado) ui::mensaje("El código no existe, gracias", this);
        },
        this);
    return guardado;
}

void TFrmAjustes::Edit1Change() {
    const QString texto = Edit1->text().trimmed();
    // An emptied box brings back the whole list in number order.
    if (texto.isEmpty()) {
        ADOQuery1->leer(ListaAjustes::Orden::Numero);
        return;
    }
    const QString numero = dialecto::numeroEntero(texto);
    if (numero.isEmpty()) {
        // Letters cannot be compared with a number: said as the engine says it, nothing listed.
        ADOQuery1->limpiar();
        ui::error(formato::errorCriterio(texto), this);
        return;
    }
    ADOQuery1->leer(ListaAjustes::Orden::Numero, numero.toLongLong());
}

void TFrmAjustes::DBGrid1TitleClick(int columna) {
    // The columns that order the list; stock, cost and price do not.
    static const QHash<int, ListaAjustes::Orden> ordenes = {
        {ListaAjustes::cNumero, ListaAjustes::Orden::Numero},
        {ListaAjustes::cParte, ListaAjustes::Orden::Parte},
        {ListaAjustes::cFamilia, ListaAjustes::Orden::Familia},
        {ListaAjustes::cMarca, ListaAjustes::Orden::Marca},
        {ListaAjustes::cModelo, ListaAjustes::Orden::Modelo},
        {ListaAjustes::cAno, ListaAjustes::Orden::Ano}};
    if (!ordenes.contains(columna)) return;
    const ListaAjustes::Orden orden = ordenes.value(columna);
    // The whole list in the new order: the number filter goes.
    {
        // The blocker keeps the clearing of the box from firing Edit1Change, which would otherwise
        // read the list a second time in number order.
        const QSignalBlocker b(Edit1);
        Edit1->clear();
    }
    ADOQuery1->leer(orden);
    DBGrid1->scrollToTop();
}

void TFrmAjustes::FormActivate() {
    // Not while a cell is being typed in or stored: the list is read again afterwards.
    if (guardando_ || DBGrid1->indexWidget(DBGrid1->currentIndex())) return;
    // The current product and column are noted before rereading, so the same cell can be selected
    // again afterwards. With no current cell the column is -1, hence the floor of 0.
    const int producto = ADOQuery1->producto(DBGrid1->currentIndex().row());
    const int columna = std::max(0, DBGrid1->currentIndex().column());
    ADOQuery1->releer();
    const int fila = ADOQuery1->filaDe(producto);
    // When the product is no longer listed, filaDe gives a negative row and the selection is left
    // as the reread left it.
    if (fila >= 0) DBGrid1->setCurrentIndex(ADOQuery1->index(fila, columna));
}

void TFrmAjustes::BitBtn1Click() {
    if (!ventanas::permitida(modulo::kAjusteDeInventarios, this)) return;
    // When no AjustesRapidos dialog is registered, nothing is shown. The list is still reread
    // through FormActivate once mostrar returns, keeping the current product.
    if (TFrmAjustesRapidos* d = dialogos().AjustesRapidos) d->mostrar();
    FormActivate();
}

void TFrmAjustes::BitBtn2Click() {
    if (!ventanas::permitida(modulo::kAjusteDeInventarios, this)) return;
    // Each click opens a new price adjustment window beside this one.
    ventanas::abrirJunto(this, new TFrmAjustesPrecios());
}

void TFrmAjustes::BtnReporteCambiosClick() {
    // The report window is made once, as a child of this window, and shown again on later clicks.
    if (!reporte_) reporte_ = new TFrmReporteCambios(this);
    reporte_->mostrar();
}
