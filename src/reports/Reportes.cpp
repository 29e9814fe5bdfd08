/*
 * Shows the list of reports beside a scrolling column of parameter panels. Each list row carries
 * the permission it needs. Choosing a row shows that report's panel, if it has one and the user
 * holds the permission. Activating a row shows its panel or prints the report directly. The panels
 * are group boxes built once and hidden together before each choice. The bar-code label panel
 * validates a product code against view_partes, collects codes and quantities in a grid whose last
 * row is always empty and keeps a running total; its print button sends the rows to the label
 * queue and prints the sheet.
 */
#include "reports/Reportes.h"

#include <QCalendarWidget>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalog/BuscaProductos.h"
#include "common/Conexiones.h"
#include "common/Dialogos.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/ZUMUtils.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/ExportacionContador.h"
#include "reports/Informes.h"

namespace {

// A permission of 0 means the entry needs no permission check.
struct Entrada {
    const char* texto;
    int permiso;
};
// An entry's position in this array is its list row. panelDe and LstReportesDblClick switch on the
// same positions, so inserting or reordering an entry means updating both.
const Entrada kEntradas[] = {
    {"Máximos y Mínimos (Orden: Marca, Modelo, Familia)", 45},
    {"Existencias (Orden: Familia y Número)", 46},
    {"Corte de Caja", 47},
    {"Reporte de Pagos por Vencimiento", 53},
    {"Reporte de Sugerencia de Pedido", 54},
    {"Reporte de Ventas", 56},
    {"Reporte de Mercancías", 57},
    {"Etiquetas de Código de Barras", 61},
    {"Reporte de Popularidad por Familia", 62},
    {"Reporte de Sugerencia de Pedido Por Proveedor", 0},
    {"Reporte de Ganancias", 0},
    {"Catálogo de Partes", 0},
    {"Exportación para el contador", modulo::kFacturacion},
};
constexpr int kNumEntradas = int(sizeof(kEntradas) / sizeof(kEntradas[0]));

// Purpose of the product search when it fills the label code field.
constexpr int kPropositoReportes = 3;

const QString kSinPermiso = QString::fromUtf8("No tienes permiso para ver este elemento, gracias");
const QString kCodigoNoExiste = QString::fromUtf8("El codigo no existe, favor de checarlo, gracias");
const QString kCantidadEntera =
    QString::fromUtf8("La cantidad de etiquetas debe ser un número entero mayor a cero, gracias");

}  // namespace

QStringList TFrmReportes::entradas() {
    QStringList r;
    for (const Entrada& e : kEntradas) r << QString::fromUtf8(e.texto);
    return r;
}

int TFrmReportes::permiso(int posicion) {
    // Positions outside the list read as 0, which skips the permission check. LstReportesClick
    // still shows nothing for them, because panelDe returns null.
    return posicion >= 0 && posicion < kNumEntradas ? kEntradas[posicion].permiso : 0;
}

namespace {
// A panel's "Ver Reporte" button.
QPushButton* botonVer(QGroupBox* g, const QString& nombre) {
    auto* b = new QPushButton("Ver Reporte", g);
    b->setObjectName(nombre);
    return b;
}
}  // namespace

TFrmReportes::TFrmReportes(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmReportes");
    setWindowTitle("Reportes");
    resize(900, 560);

    // The list on the left; the chosen report's panel beside it, scrolling when the screen
    // is shorter than the panel.
    auto* h = new QHBoxLayout(this);
    LstReportes = new QListWidget(this);
    LstReportes->setObjectName("LstReportes");
    LstReportes->addItems(entradas());
    // The list is as wide as its longest entry plus 24 pixels, so no entry is cut off.
    LstReportes->setMinimumWidth(LstReportes->sizeHintForColumn(0) + 24);
    LstReportes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    h->addWidget(LstReportes);
    auto* desplazable = new QScrollArea(this);
    desplazable->setObjectName("ScrPanel");
    // Resizing the inner widget with the scroll area keeps panels at the visible width, and a
    // vertical scroll bar appears only when they are taller.
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto* contenedor = new QWidget(desplazable);
    contenedor->setObjectName("PanelParametros");
    auto* abajo = new QVBoxLayout(contenedor);
    abajo->setContentsMargins(0, 0, 0, 0);
    desplazable->setWidget(contenedor);
    h->addWidget(desplazable, 1);

    // The panels, in the order they are placed (the Tab key's).
    construirPanelesDeFechas();
    construirPanelContador();
    construirPanelEtiquetas();

    // Top-left alignment plus the trailing stretch keeps panels at the top instead of spreading
    // them over the height.
    for (QGroupBox* g : paneles_) abajo->addWidget(g, 0, Qt::AlignTop | Qt::AlignLeft);
    abajo->addStretch(1);
    // Every panel starts hidden, so after a choice only the chosen one is visible.
    ocultarPaneles();
    // One click (or moving along the list) chooses a report: its own panel shows, the
    // previous one goes. Reports without a panel print on a double-click or Enter.
    ui::conectar(LstReportes, &QListWidget::currentRowChanged, this,
                 [this](int pos) { LstReportesClick(pos); });
    ui::conectar(LstReportes, &QListWidget::itemActivated, this,
                 [this](QListWidgetItem* it) { LstReportesDblClick(LstReportes->row(it)); });
}

// The reports of one day (the cash closing, the merchandise) and of a range of days.
void TFrmReportes::construirPanelesDeFechas() {
    // One calendar: the cash closing and the merchandise.
    PanelCorte = panel("PanelCorte", "Corte de Caja");
    CalCorte = calendario(PanelCorte, "CalCorte");
    auto* btnCorte = botonVer(PanelCorte, "BtnVerCorte");
    PanelCorte->layout()->addWidget(CalCorte);
    PanelCorte->layout()->addWidget(btnCorte);
    ui::conectar(btnCorte, &QPushButton::clicked, this, [this] { VerCorteClick(); });

    GrpMercancias = panel("GrpMercancias", QString::fromUtf8("Mercancías"));
    CalMercancias = calendario(GrpMercancias, "CalMercancias");
    auto* btnMerc = botonVer(GrpMercancias, "BtnVerMercancias");
    GrpMercancias->layout()->addWidget(CalMercancias);
    GrpMercancias->layout()->addWidget(btnMerc);
    ui::conectar(btnMerc, &QPushButton::clicked, this, [this] { VerMercanciasClick(); });

    // Two calendars, "De:" and "A:".
    auto rangoDeDias = [&](QGroupBox* g, const QString& base, QCalendarWidget*& de, QCalendarWidget*& a,
                           void (TFrmReportes::*ver)()) {
        // The calendar pointers are passed by reference so the members get set. ver is the member
        // function the panel's button calls.
        de = calendario(g, "Cal" + base + "De");
        a = calendario(g, "Cal" + base + "A");
        g->layout()->addWidget(new QLabel("De:", g));
        g->layout()->addWidget(de);
        g->layout()->addWidget(new QLabel("A:", g));
        g->layout()->addWidget(a);
        auto* b = botonVer(g, "BtnVer" + base);
        g->layout()->addWidget(b);
        // The connection captures this and ver by value, because it outlives the builder lambda
        // and its [&] captures.
        ui::conectar(b, &QPushButton::clicked, this, [this, ver] { (this->*ver)(); });
    };
    GrpVentas = panel("GrpVentas", "Reporte de Ventas");
    rangoDeDias(GrpVentas, "Ventas", CalVentasDe, CalVentasA, &TFrmReportes::VerVentasClick);
    GrpPopularidad = panel("GrpPopularidad", "Popularidad Por Familia");
    rangoDeDias(GrpPopularidad, "Popularidad", CalPopularidadDe, CalPopularidadA,
                &TFrmReportes::VerPopularidadClick);
    GrpGanancias = panel("GrpGanancias", "Reporte de Ganancias");
    rangoDeDias(GrpGanancias, "Ganancias", CalGananciasDe, CalGananciasA, &TFrmReportes::VerGananciasClick);
}

void TFrmReportes::construirPanelContador() {
    // The accountant's export: the period side by side (the panel stays within a small
    // window), the folder and "Exportar".
    GrpContador = panel("GrpContador", QString::fromUtf8("Exportación para el contador"));
    // The grid has no parent until it is added to the panel's layout, which then owns it.
    auto* rejilla = new QGridLayout;
    CalContadorDe = calendario(GrpContador, "CalContadorDe");
    CalContadorA = calendario(GrpContador, "CalContadorA");
    rejilla->addWidget(new QLabel("De:", GrpContador), 0, 0);
    rejilla->addWidget(new QLabel("A:", GrpContador), 0, 1);
    rejilla->addWidget(CalContadorDe, 1, 0);
    rejilla->addWidget(CalContadorA, 1, 1);
    // The cast holds because panel() installs a QVBoxLayout on every group box it creates.
    static_cast<QVBoxLayout*>(GrpContador->layout())->addLayout(rejilla);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel("Carpeta:", GrpContador));
    txtCarpetaContador = new QLineEdit(GrpContador);
    txtCarpetaContador->setObjectName("txtCarpetaContador");
    fila->addWidget(txtCarpetaContador, 1);
    auto* elegir = new QPushButton("Elegir...", GrpContador);
    elegir->setObjectName("BtnCarpetaContador");
    fila->addWidget(elegir);
    static_cast<QVBoxLayout*>(GrpContador->layout())->addLayout(fila);
    auto* exportar = new QPushButton("Exportar", GrpContador);
    exportar->setObjectName("BtnExportarContador");
    GrpContador->layout()->addWidget(exportar);
    ui::conectar(elegir, &QPushButton::clicked, this, [this] { ElegirCarpetaContadorClick(); });
    ui::conectar(exportar, &QPushButton::clicked, this, [this] { ExportarContadorClick(); });
}

void TFrmReportes::construirPanelEtiquetas() {
    // The bar-code labels.
    GrpEtiquetas = panel("GrpEtiquetas", QString::fromUtf8("Etiquetas de Código de Barras"));
    GrpEtiquetas->setMinimumWidth(400);  // beside the list on an 800-pixel screen
    auto* captura = new QGridLayout;
    captura->addWidget(new QLabel(QString::fromUtf8("Código"), GrpEtiquetas), 0, 0);
    Edit1 = new QLineEdit(GrpEtiquetas);
    Edit1->setObjectName("Edit1");
    captura->addWidget(Edit1, 0, 1);
    BitBtn3 = new QPushButton("Buscar", GrpEtiquetas);
    BitBtn3->setObjectName("BitBtn3");
    captura->addWidget(BitBtn3, 0, 2);
    captura->addWidget(new QLabel("Cantidad", GrpEtiquetas), 1, 0);
    Edit2 = new QLineEdit(GrpEtiquetas);
    Edit2->setObjectName("Edit2");
    captura->addWidget(Edit2, 1, 1);
    BitBtn4 = new QPushButton("Agregar", GrpEtiquetas);
    BitBtn4->setObjectName("BitBtn4");
    captura->addWidget(BitBtn4, 1, 2);
    Label3 = new QLabel(GrpEtiquetas);
    Label3->setObjectName("Label3");
    captura->addWidget(Label3, 2, 0, 1, 3);
    static_cast<QVBoxLayout*>(GrpEtiquetas->layout())->addLayout(captura);
    // The grid starts with one empty row, which is where the next added label is written.
    GridEtiquetas = new QTableWidget(1, 4, GrpEtiquetas);
    GridEtiquetas->setObjectName("GridEtiquetas");
    GridEtiquetas->setHorizontalHeaderLabels({"", "Codigo", "Nombre", "Cantidad"});
    GridEtiquetas->verticalHeader()->hide();
    GridEtiquetas->horizontalHeader()->setStretchLastSection(true);
    GridEtiquetas->verticalHeader()->setDefaultSectionSize(15 + 4);
    GridEtiquetas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridEtiquetas->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int anchos[] = {10, 40, 130, 50};
    // The widths become 20, 50, 190 and 60: the name column gets 60 extra pixels and the others
    // 10.
    for (int c = 0; c < 4; ++c) GridEtiquetas->setColumnWidth(c, anchos[c] + (c == 2 ? 60 : 10));
    GrpEtiquetas->layout()->addWidget(GridEtiquetas);
    lbltotal = new QLabel(GrpEtiquetas);
    lbltotal->setObjectName("lbltotal");
    GrpEtiquetas->layout()->addWidget(lbltotal);
    auto* botones = new QHBoxLayout;
    BitBtn6 = new QPushButton("Eliminar Todo", GrpEtiquetas);
    BitBtn6->setObjectName("BitBtn6");
    BitBtn2 = new QPushButton("Ver Reporte", GrpEtiquetas);
    BitBtn2->setObjectName("BitBtn2");
    botones->addWidget(BitBtn6);
    botones->addStretch();
    botones->addWidget(BitBtn2);
    static_cast<QVBoxLayout*>(GrpEtiquetas->layout())->addLayout(botones);
    ZUMUtils::colorearFoco({Edit1, Edit2});
    // The form filters the two fields' events so Enter in either field, and leaving the code
    // field, run the handlers below.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    auto enlazar = [this](QPushButton* b, void (TFrmReportes::*h)()) {
        ui::conectar(b, &QPushButton::clicked, this, [this, h] { (this->*h)(); });
    };
    enlazar(BitBtn3, &TFrmReportes::BitBtn3Click);
    enlazar(BitBtn4, &TFrmReportes::BitBtn4Click);
    enlazar(BitBtn6, &TFrmReportes::BitBtn6Click);
    enlazar(BitBtn2, &TFrmReportes::BitBtn2Click);
    // This leaves the grid with its single empty row and the total at 0.
    limpiarRejilla();
}

QGroupBox* TFrmReportes::panel(const QString& nombre, const QString& titulo) {
    auto* g = new QGroupBox(titulo, this);
    g->setObjectName(nombre);
    // Constructing the layout with g as parent installs it on g; the other builders rely on that
    // through g->layout().
    new QVBoxLayout(g);
    paneles_ << g;
    return g;
}

QCalendarWidget* TFrmReportes::calendario(QGroupBox* g, const QString& nombre) {
    auto* c = new QCalendarWidget(g);
    c->setObjectName(nombre);
    // Every calendar starts on today's date as reloj reports it.
    c->setSelectedDate(reloj::hoy());
    c->setGridVisible(true);
    return c;
}

void TFrmReportes::ocultarPaneles() {
    for (QGroupBox* g : paneles_) g->hide();
}

void TFrmReportes::mostrarPanel(QGroupBox* g) {
    g->show();
    g->raise();
}

QGroupBox* TFrmReportes::panelDe(int pos) const {
    // These are the only rows whose panel a single click shows. The accountant export's row (12)
    // is not listed, so its panel appears only when the row is activated.
    switch (pos) {
        case 2:
            return PanelCorte;
        case 5:
            return GrpVentas;
        case 6:
            return GrpMercancias;
        case 7:
            return GrpEtiquetas;
        case 8:
            return GrpPopularidad;
        case 10:
            return GrpGanancias;
    }
    return nullptr;
}

void TFrmReportes::LstReportesClick(int pos) {
    ocultarPaneles();
    QGroupBox* g = panelDe(pos);
    // Without the permission nothing shows; a double-click says why.
    if (!g || (permiso(pos) != 0 && !sesion::TienePermiso(permiso(pos)))) return;
    mostrarPanel(g);
}

void TFrmReportes::LstReportesDblClick(int pos) {
    ocultarPaneles();
    // This rejects row −1, which row() returns for an item not in the list.
    if (pos < 0 || pos >= kNumEntradas) return;
    if (permiso(pos) != 0 && !sesion::TienePermiso(permiso(pos))) {
        ui::mensaje(kSinPermiso, this);
        return;
    }
    switch (pos) {
        case 0:
            rpt::imprimir(reportes::maximosMinimos(), this);
            break;
        case 1:
            rpt::imprimir(reportes::existencias(), this);
            break;
        case 2:
            mostrarPanel(PanelCorte);
            break;
        case 3:
            rpt::imprimir(reportes::estadoCuentaXPagarXVencimiento(), this);
            break;
        case 4:
            rpt::imprimir(reportes::sugerenciaPedido(), this);
            break;
        case 5:
            mostrarPanel(GrpVentas);
            break;
        case 6:
            mostrarPanel(GrpMercancias);
            break;
        case 7:
            mostrarPanel(GrpEtiquetas);
            // The code field gets focus so a code can be typed straight away.
            Edit1->setFocus();
            break;
        case 8:
            mostrarPanel(GrpPopularidad);
            break;
        case 9:
            rpt::imprimir(reportes::sugerenciaPedidoxproveedor(), this);
            break;
        case 10:
            mostrarPanel(GrpGanancias);
            break;
        case 11:
            rpt::imprimir(reportes::catalogoDePartes(), this);
            break;
        case 12:
            mostrarPanel(GrpContador);
            break;
    }
}

void TFrmReportes::VerCorteClick() {
    rpt::imprimir(reportes::corteCaja(CalCorte->selectedDate()), this);
}
void TFrmReportes::VerVentasClick() {
    rpt::imprimir(reportes::ventas(CalVentasDe->selectedDate(), CalVentasA->selectedDate()), this);
}
void TFrmReportes::VerMercanciasClick() {
    rpt::imprimir(reportes::balanceGeneral(CalMercancias->selectedDate()), this);
}
void TFrmReportes::VerPopularidadClick() {
    rpt::imprimir(
        reportes::popularidadPorFamilia(CalPopularidadDe->selectedDate(), CalPopularidadA->selectedDate()),
        this);
}
void TFrmReportes::VerGananciasClick() {
    rpt::imprimir(reportes::ventasFamilia(CalGananciasDe->selectedDate(), CalGananciasA->selectedDate()),
                  this);
}

// --- the accountant's export ----------------------------------------------------------------------

void TFrmReportes::ElegirCarpetaContadorClick() {
    const QString c =
        ui::elegirCarpeta(this, "Carpeta para el contador", txtCarpetaContador->text().trimmed());
    // An empty result, as from a cancelled dialog, leaves the field unchanged.
    if (!c.isEmpty()) txtCarpetaContador->setText(QDir::toNativeSeparators(c));
}

void TFrmReportes::ExportarContadorClick() {
    // With no folder, the user is asked for one first. If the field is still empty afterwards, the
    // export does not run.
    if (txtCarpetaContador->text().trimmed().isEmpty()) ElegirCarpetaContadorClick();
    const QString carpeta = txtCarpetaContador->text().trimmed();
    if (carpeta.isEmpty()) return;
    const contador::Resultado r =
        contador::exportar(CalContadorDe->selectedDate(), CalContadorA->selectedDate(), carpeta);
    QString texto = QString("Se exportaron %1 documentos en %2 y su resumen en %3")
                        .arg(r.exportados)
                        .arg(QDir::toNativeSeparators(r.archivoZip), QDir::toNativeSeparators(r.archivoCsv));
    // The unreadable count is mentioned only when it is nonzero.
    if (r.ilegibles > 0)
        texto += QString::fromUtf8(" (%1 con XML ilegible, anotados en el resumen)").arg(r.ilegibles);
    ui::mensaje(texto, this);
}

// --- bar-code labels ------------------------------------------------------------------------------

bool TFrmReportes::eventFilter(QObject* o, QEvent* e) {
    // Return and Enter are consumed so the line edits never receive them. FocusOut is not consumed
    // and still reaches the base filter after the check runs.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == Edit1) {
                ui::protegido([this] { Edit1KeyDown(); }, this);
                return true;
            }
            if (o == Edit2) {
                ui::protegido([this] { Edit2KeyDown(); }, this);
                return true;
            }
        }
    } else if (e->type() == QEvent::FocusOut && o == Edit1) {
        ui::protegido([this] { Edit1Exit(); }, this);
    }
    return QWidget::eventFilter(o, e);
}

void TFrmReportes::Edit1KeyDown() {
    // Enter on an empty code field opens the product search instead.
    if (Edit1->text().trimmed().isEmpty()) {
        BitBtn3Click();
        return;
    }
    Edit2->setFocus();
    // When focus does move, Edit1's FocusOut runs Edit1Exit through the filter, so the explicit
    // call is only needed when focus stays.
    if (!Edit2->hasFocus()) Edit1Exit();  // a hidden window takes no focus: check the code anyway
}

void TFrmReportes::Edit1Exit() {
    const QString texto = Edit1->text().trimmed();
    if (texto.isEmpty()) return;
    bool ok = false;
    // Text that is not a number, or too large for an int (such as "12a"), sets ok to false. It is
    // then reported as a missing code without querying.
    const int id = texto.toInt(&ok);  // product numbers are 32-bit integers
    db::Consulta q("select * from view_partes  where id = :codigo");
    if (ok) {
        q.bind("codigo", id);
        q.abrir();
    }
    if (!ok || q.vacia()) {
        // Resetting the current product makes Agregar refuse until a valid code is entered.
        productoActual_ = 0;
        Label3->clear();
        Edit1->clear();
        ui::mensaje(kCodigoNoExiste, this);
        Edit1->setFocus();
        return;
    }
    // productoActual_ is the last validated id, and BitBtn4Click compares the code field's text
    // against it.
    productoActual_ = id;
    Label3->setText(q.texto("parte") + " " + q.texto("marca") + " " + q.texto("modelo") + " " +
                    q.texto("ano"));
}

void TFrmReportes::Edit2KeyDown() {
    if (!Edit2->text().trimmed().isEmpty()) BitBtn4Click();
}

void TFrmReportes::BitBtn3Click() {
    TFrmBuscaProductos* buscar = dialogos().BuscaProductos;
    if (!buscar) return;
    // The search's callback writes the chosen id into the code field and validates it at once.
    buscar->setProposito(kPropositoReportes, this, [this](int id) {
        Edit1->setText(QString::number(id));
        ui::protegido([this] { Edit1Exit(); }, this);
    });
    buscar->mostrar();
}

void TFrmReportes::BitBtn4Click() {
    // The product must be the one the code field names, and the quantity a whole number.
    if (!Edit1->text().trimmed().isEmpty() &&
        (productoActual_ == 0 || Edit1->text().trimmed() != QString::number(productoActual_)))
        Edit1Exit();
    // For a non-empty but invalid code, Edit1Exit has already shown the message, so only an empty
    // field is reported here.
    if (productoActual_ == 0) {
        if (Edit1->text().trimmed().isEmpty()) {
            ui::mensaje(kCodigoNoExiste, this);
            Edit1->setFocus();
        }
        return;
    }
    bool ok = false;
    const QString t = Edit2->text().trimmed();
    int cantidad = t.toInt(&ok);
    if (!ok || cantidad <= 0) {
        ui::mensaje(kCantidadEntera, this);
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }
    // The entry fills the empty last row, and a new empty row is then appended, keeping the
    // invariant that the last row is blank.
    const int fila = GridEtiquetas->rowCount() - 1;
    GridEtiquetas->setItem(fila, 1, new QTableWidgetItem(QString::number(productoActual_)));
    GridEtiquetas->setItem(fila, 2, new QTableWidgetItem(Label3->text()));
    // The quantity cell holds the trimmed text, while total_ accumulates its integer value.
    GridEtiquetas->setItem(fila, 3, new QTableWidgetItem(t));
    GridEtiquetas->insertRow(fila + 1);
    total_ += cantidad;
    mostrarTotal();
    productoActual_ = 0;
    Edit1->clear();
    Edit2->clear();
    Label3->clear();
    GridEtiquetas->selectRow(fila + 1);
    Edit1->setFocus();
}

void TFrmReportes::BitBtn6Click() {
    if (!ui::pregunta("Estas seguro de querer borrar todo?", this)) return;
    limpiarRejilla();
}

void TFrmReportes::limpiarRejilla() {
    // Setting the count to 0 first discards every item, so the new single row starts empty.
    GridEtiquetas->setRowCount(0);
    GridEtiquetas->setRowCount(1);
    total_ = 0;
    lbltotal->setText("Total: 0");
}

void TFrmReportes::mostrarTotal() {
    lbltotal->setText(reportes::etiquetas::textoTotal(total_));
}

void TFrmReportes::BitBtn2Click() {
    QList<reportes::etiquetas::Renglon> renglones;
    // The condition f + 1 < rowCount skips the empty last row.
    for (int f = 0; f + 1 < GridEtiquetas->rowCount(); ++f) {
        auto* codigo = GridEtiquetas->item(f, 1);
        auto* cantidad = GridEtiquetas->item(f, 3);
        // Rows missing a code or quantity cell are skipped.
        if (!codigo || !cantidad) continue;
        renglones << reportes::etiquetas::Renglon{codigo->text().toLongLong(), cantidad->text().toInt()};
    }
    const QStringList sinCodigo = reportes::etiquetas::llenarCola(renglones);
    // The list llenarCola returns only triggers a warning; the sheet prints either way.
    if (!sinCodigo.isEmpty()) ui::mensaje(reportes::etiquetas::avisoSinCodigo(sinCodigo), this);
    rpt::imprimir(reportes::etiquetas::hoja(), this);
}
