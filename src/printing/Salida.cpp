#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QTransform>
#include <QVBoxLayout>
#include <cmath>

#include "common/Conexiones.h"
#include "common/Seams.h"
#include "db/DataFolder.h"
#include "db/Sql.h"
#include "printing/Impresoras.h"
#include "printing/Motor.h"
#include "printing/Salida.h"

namespace rpt {

namespace {
bool g_captura = false;
QList<Documento> g_impresos;
QString g_carpeta;  // set by salidaDesatendida(); otherwise the environment

// Documents of at least this many pages show the progress window while they print.
constexpr int kPaginasConProgreso = 5;

// The window "Estado del Reporte" while a document of many pages is sent.
class Progreso {
  public:
    Progreso(int total, QWidget* padre) : total_(total) {
        if (total < kPaginasConProgreso) return;
        dlg_ = std::make_unique<QProgressDialog>(QString(), "Cancelar", 0, total, padre);
        dlg_->setObjectName("EstadoDelReporte");
        dlg_->setWindowTitle("Estado del Reporte");
        dlg_->setWindowModality(Qt::WindowModal);
        dlg_->setMinimumDuration(0);
    }
    ~Progreso() {
        if (dlg_) dlg_->setValue(total_);
    }
    // False when the user stopped it.
    bool paso(int hechas) {
        if (!dlg_) return true;
        dlg_->setLabelText(QString::fromUtf8("Procesando página %1 de %2...").arg(hechas + 1).arg(total_));
        dlg_->setValue(hechas);
        return !dlg_->wasCanceled();
    }

  private:
    int total_;
    std::unique_ptr<QProgressDialog> dlg_;
};

// "Estado del Reporte" while a long report is read and its pages counted, before it is
// sent: shown from the first page, the pages and rows so far, and "Cancelar".
class Preparacion {
  public:
    explicit Preparacion(QWidget* padre) : padre_(padre) {}
    bool paso(int paginas, int filas) {
        if (!dlg_) {
            dlg_ = std::make_unique<QProgressDialog>(QString(), "Cancelar", 0, 0, padre_);
            dlg_->setObjectName("EstadoDelReporte");
            dlg_->setWindowTitle("Estado del Reporte");
            dlg_->setWindowModality(Qt::WindowModal);
            dlg_->setMinimumDuration(0);
        }
        dlg_->setLabelText(QString::fromUtf8("Preparando el reporte: página %1, %2 renglones leídos...")
                               .arg(paginas)
                               .arg(filas));
        dlg_->setValue(0);
        return !dlg_->wasCanceled();
    }

  private:
    QWidget* padre_;
    std::unique_ptr<QProgressDialog> dlg_;
};

// Reports of more pages than this are not shown in "Vista Preliminar" (it holds every page
// it shows): the user is offered the PDF file instead.
constexpr int kPaginasEnVista = 300;

// Whether a job's main data set is read as the document is composed.
bool principalPorPartes(const Trabajo& t) {
    for (auto it = t.datos.begin(); it != t.datos.end(); ++it)
        if (it.key().compare(t.layout.datos, Qt::CaseInsensitive) == 0) return it.value().porLeer();
    return false;
}

}  // namespace

// --- the output dialog ----------------------------------------------------------------------

DlgOpcionesReporte::DlgOpcionesReporte(QWidget* padre) : QDialog(padre) {
    setObjectName("OpcionesDeReporte");
    setWindowTitle("Opciones de Reporte");
    setMinimumWidth(360);  // the whole title shows on every window frame
    auto* v = new QVBoxLayout(this);
    auto* grupo = new QGroupBox("Destino del reporte", this);
    auto* g = new QVBoxLayout(grupo);
    rbImpresora = new QRadioButton("&Impresora", grupo);
    rbImpresora->setObjectName("rbImpresora");
    cmbImpresora = new QComboBox(grupo);
    cmbImpresora->setObjectName("cmbImpresora");
    cmbImpresora->setMinimumContentsLength(22);
    cmbImpresora->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnImpresoras = new QPushButton("Impre&soras...", grupo);
    btnImpresoras->setObjectName("btnImpresoras");
    btnImpresoras->setToolTip("Impresoras de este equipo para tickets y para hojas");
    rbVistaPreliminar = new QRadioButton("&Vista Preliminar", grupo);
    rbVistaPreliminar->setObjectName("rbVistaPreliminar");
    rbArchivoPdf = new QRadioButton("&Archivo PDF", grupo);
    rbArchivoPdf->setObjectName("rbArchivoPdf");
    rbImpresora->setChecked(true);
    g->addWidget(rbImpresora);
    auto* fila = new QHBoxLayout;
    fila->addSpacing(20);
    fila->addWidget(cmbImpresora, 1);
    fila->addWidget(btnImpresoras);
    g->addLayout(fila);
    g->addWidget(rbVistaPreliminar);
    g->addWidget(rbArchivoPdf);
    v->addWidget(grupo);
    ui::conectar(cmbImpresora, qOverload<int>(&QComboBox::activated), rbImpresora,
                 [this] { rbImpresora->setChecked(true); });
    ui::conectar(btnImpresoras, &QPushButton::clicked, this, [this] {
        DlgImpresoras dlg(this);
        if (ui::ejecutar(&dlg) == QDialog::Accepted) {
            // The kind of this document decides which of the two it now takes.
            const QString antes = impresora();
            const bool eraRollo = !antes.isEmpty() && antes == impresoras::para(true);
            mostrarImpresoras(eraRollo ? impresoras::para(true) : impresoras::para(false));
        }
    });

    auto* h = new QHBoxLayout;
    auto* lbl = new QLabel("&Copias:", this);
    spnCopias = new QSpinBox(this);
    spnCopias->setObjectName("spnCopias");
    spnCopias->setRange(1, 99);
    lbl->setBuddy(spnCopias);
    h->addWidget(lbl);
    h->addWidget(spnCopias);
    h->addStretch();
    v->addLayout(h);

    auto* botones = new QHBoxLayout;
    btnAceptar = new QPushButton("Aceptar", this);
    btnAceptar->setObjectName("btnAceptar");
    btnAceptar->setDefault(true);
    btnCancelar = new QPushButton("Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    botones->addStretch();
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    v->addLayout(botones);
    ui::conectar(btnAceptar, &QPushButton::clicked, this, [this] {
        // With no printer of its kind nor a default one, none is taken for the user.
        if (destino() == Destino::Impresora && cmbImpresora->isEnabled() &&
            cmbImpresora->currentIndex() < 0) {
            ui::mensaje("Elija la impresora en la que se imprime, gracias.", this);
            return;
        }
        accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    mostrarImpresoras(impresoras::predeterminada());
}

void DlgOpcionesReporte::mostrarImpresoras(const QString& elegida) {
    cmbImpresora->clear();
    const QStringList todas = impresoras::instaladas();
    for (const QString& n : todas) cmbImpresora->addItem(n);
    if (todas.isEmpty()) {
        cmbImpresora->addItem(QString::fromUtf8("(no hay servicio de impresión)"));
        cmbImpresora->setEnabled(false);
        return;
    }
    cmbImpresora->setEnabled(true);
    // No choice of this station and no default printer: none is preselected (the first of the
    // list may be a stopped queue), and the box says so.
    cmbImpresora->setPlaceholderText(QString::fromUtf8("(elija una: no hay impresora predeterminada)"));
    cmbImpresora->setCurrentIndex(int(todas.indexOf(elegida)));
}

QString DlgOpcionesReporte::impresora() const {
    return cmbImpresora->isEnabled() && cmbImpresora->currentIndex() >= 0 ? cmbImpresora->currentText()
                                                                          : QString();
}

DlgOpcionesReporte::Destino DlgOpcionesReporte::destino() const {
    if (rbVistaPreliminar->isChecked()) return Destino::Vista;
    if (rbArchivoPdf->isChecked()) return Destino::Archivo;
    return Destino::Impresora;
}

// --- painting on a printer (the printer itself, or the preview) ------------------------------

bool ajustarPagina(QPrinter& impresora, const QSizeF& mm) {
    impresora.setFullPage(true);
    const QPrinterInfo info(impresora);
    const QPageSize tam = impresoras::tamanoMasCercano(mm, info.supportedPageSizes(), info.defaultPageSize());
    const QSizeF t = tam.size(QPageSize::Millimeter);
    const bool cabe =
        tam.isValid() && ((std::abs(t.width() - mm.width()) < 1 && std::abs(t.height() - mm.height()) < 1) ||
                          tam.isEquivalentTo(info.defaultPageSize()));
    // A paper of the document's size that the printer offers, or the sheet it has loaded when
    // the document fits on it; otherwise its own size when the printer makes any (a roll).
    if (!cabe && impresora.setPageLayout(motor::disposicion(mm))) return true;
    if (!tam.isValid()) return false;
    QPageLayout l(tam, mm.width() > mm.height() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                  QPageLayout::Millimeter);
    if (impresora.setPageLayout(l)) return true;
    // Margins its hardware cannot print in: the smallest it allows (the page is placed inside
    // them when painted).
    if (!impresora.setPageSize(tam)) return false;
    impresora.setPageMargins(impresora.pageLayout().minimumMargins(), impresora.pageLayout().units());
    return impresora.pageLayout().pageSize().isEquivalentTo(tam);
}

namespace {
// Everything a document prints, on any of its pages.
QRectF tintaDelDocumento(const Documento& d) {
    if (d.porPartes()) return d.tinta;
    QRectF tinta;
    for (const PaginaImpresa& pg : d.paginas) tinta = tinta.united(tintaDe(pg));
    return tinta;
}

QTransform colocacionDeTinta(const QRectF& tinta, const QRectF& imprimible, bool desdeAreaImprimible) {
    QTransform t;
    if (desdeAreaImprimible) return t.translate(imprimible.left(), imprimible.top());
    if (tinta.isEmpty() || imprimible.isEmpty() || imprimible.contains(tinta)) return t;
    const double escala =
        std::min({1.0, imprimible.width() / tinta.width(), imprimible.height() / tinta.height()});
    const QRectF r(tinta.topLeft() * escala, tinta.size() * escala);
    auto mover = [](double de, double a, double min, double max) {
        if (de < min) return min - de;
        if (a > max) return std::max(min - de, max - a);
        return 0.0;
    };
    const double dx = mover(r.left(), r.right(), imprimible.left(), imprimible.right());
    const double dy = mover(r.top(), r.bottom(), imprimible.top(), imprimible.bottom());
    return t.translate(dx, dy).scale(escala, escala);
}
}  // namespace

QTransform colocacion(const Documento& d, const QRectF& imprimible, bool desdeAreaImprimible) {
    return colocacionDeTinta(tintaDelDocumento(d), imprimible, desdeAreaImprimible);
}

namespace {
// The printable area of the paper set on a printer, in millimetres from its corner.
QRectF areaImprimible(const QPrinter& impresora) {
    QPageLayout l = impresora.pageLayout();
    l.setUnits(QPageLayout::Millimeter);
    return l.fullRect(QPageLayout::Millimeter).marginsRemoved(l.minimumMargins());
}
}  // namespace

bool pintarEnImpresora(QPrinter& impresora, const Documento& d, int copias, QWidget* padre, bool conProgreso,
                       QString* error) {
    if (d.numPaginas() == 0) return false;
    auto fallo = [&](const QString& texto) {
        if (error)
            *error = texto;
        else
            ui::error(texto, padre);
        return false;
    };
    if (!ajustarPagina(impresora, d.primeraHoja()))
        return fallo(QString::fromUtf8("La impresora \"%1\" no acepta ningún tamaño de papel para este "
                                       "documento.")
                         .arg(impresora.printerName()));
    QPainter p;
    if (!p.begin(&impresora))
        return fallo(QString::fromUtf8("No se pudo iniciar la impresión en la impresora \"%1\".")
                         .arg(impresora.printerName()));
    const int total = d.numPaginas() * std::max(1, copias);
    std::unique_ptr<Progreso> progreso;
    if (conProgreso) progreso = std::make_unique<Progreso>(total, padre);
    const QRectF tinta = tintaDelDocumento(d);
    int hechas = 0;
    try {
        for (int c = 0; c < std::max(1, copias); ++c) {
            // Each page is painted and let go (a long document is composed as it goes).
            const bool completo = d.recorrer([&](const PaginaImpresa& pg, int) {
                if (progreso && !progreso->paso(hechas)) return false;
                if (hechas > 0) {
                    ajustarPagina(impresora, pg.tamano);
                    impresora.newPage();
                }
                p.save();
                p.scale(impresora.logicalDpiX() / 25.4, impresora.logicalDpiY() / 25.4);
                p.setTransform(colocacionDeTinta(tinta, areaImprimible(impresora), pg.desdeAreaImprimible),
                               true);
                motor::pintarPagina(p, pg);
                p.restore();
                ++hechas;
                return true;
            });
            if (!completo) {
                impresora.abort();
                return false;
            }
        }
    } catch (const db::SqlError& e) {
        impresora.abort();
        return fallo(e.mensaje());
    }
    if (!p.end() || impresora.printerState() == QPrinter::Error ||
        impresora.printerState() == QPrinter::Aborted)
        return fallo(
            QString::fromUtf8("La impresora \"%1\" no recibió el documento.").arg(impresora.printerName()));
    return true;
}

namespace {

// Tells what went wrong and, for a document of something stored, that it is stored and
// where to print it again.
void avisarFallo(const QString& que, const QString& guardado, QWidget* padre) {
    QString texto = que;
    if (!guardado.isEmpty()) texto += "\n\n" + guardado;
    ui::error(texto, padre);
}

bool aImpresora(const Documento& d, int copias, const QString& nombre, const QString& guardado,
                QWidget* padre) {
    impresoras::Servicio& servicio = impresoras::servicio();
    if (nombre.isEmpty() || servicio.colas().isEmpty()) {
        avisarFallo(QString::fromUtf8("El servicio de impresión no está disponible en este equipo: el "
                                      "documento no se imprimió."),
                    guardado.isEmpty() ? QString::fromUtf8("Puede guardarlo como \"Archivo PDF\" o verlo en "
                                                           "\"Vista Preliminar\" al imprimirlo de nuevo.")
                                       : guardado,
                    padre);
        return false;
    }
    // The service is asked before sending: a stopped queue, or one that refuses new jobs,
    // would lose the document without a word.
    const QString antes = impresoras::problemaDeCola(nombre, servicio.cola(nombre));
    if (!antes.isEmpty()) {
        avisarFallo(QString::fromUtf8("No se imprimió: %1.").arg(antes), guardado, padre);
        return false;
    }
    int ultimo = 0;
    for (const impresoras::TrabajoDeCola& j : servicio.trabajos(nombre)) ultimo = std::max(ultimo, j.id);
    QString error;
    if (!servicio.imprimir(d, copias, nombre, padre, &error)) {
        if (!error.isEmpty()) avisarFallo(error, guardado, padre);
        return false;
    }
    // Once sent, the job must be in the queue: the service may have refused it on the way.
    const impresoras::TrabajoDeCola* nuevo = nullptr;
    const QList<impresoras::TrabajoDeCola> trabajos = servicio.trabajos(nombre);
    for (const impresoras::TrabajoDeCola& j : trabajos)
        if (j.id > ultimo && (!nuevo || j.id > nuevo->id)) nuevo = &j;
    if (!nuevo) {
        const QString despues = impresoras::problemaDeCola(nombre, servicio.cola(nombre));
        avisarFallo(QString::fromUtf8("El servicio de impresión no recibió el documento en la impresora "
                                      "\"%1\"%2: no se imprimió.")
                        .arg(nombre, despues.isEmpty() ? QString() : " (" + despues + ")"),
                    guardado, padre);
        return false;
    }
    if (nuevo->estado == impresoras::TrabajoDeCola::Cancelado ||
        nuevo->estado == impresoras::TrabajoDeCola::Abortado) {
        avisarFallo(
            QString::fromUtf8("El servicio de impresión canceló el trabajo %1 en la impresora \"%2\": "
                              "no se imprimió.")
                .arg(nuevo->id)
                .arg(nombre),
            guardado, padre);
        return false;
    }
    // A queue stopped meanwhile keeps the job without printing it.
    const QString despues = impresoras::problemaDeCola(nombre, servicio.cola(nombre));
    if (!despues.isEmpty() || nuevo->estado == impresoras::TrabajoDeCola::Detenido) {
        avisarFallo(QString::fromUtf8("El trabajo %1 quedó detenido en la impresora \"%2\"%3: puede que el "
                                      "documento no se imprima.")
                        .arg(nuevo->id)
                        .arg(nombre, despues.isEmpty() ? QString() : " (" + despues + ")"),
                    guardado, padre);
        return false;
    }
    return true;
}

}  // namespace

bool imprimirEnCola(const Documento& d, int copias, const QString& nombre, QWidget* padre, QString* error) {
    QPrinter impresora(QPrinterInfo::printerInfo(nombre), QPrinter::HighResolution);
    if (impresora.printerName() != nombre) {
        *error = QString::fromUtf8("La impresora \"%1\" ya no está instalada.").arg(nombre);
        return false;
    }
    impresora.setDocName(d.layout);
    impresora.setCollateCopies(true);
    // The printer makes the copies when it can; otherwise every copy is sent.
    if (impresora.supportsMultipleCopies()) {
        impresora.setCopyCount(copias);
        copias = 1;
    }
    return pintarEnImpresora(impresora, d, copias, padre, true, error);
}

namespace {

bool aArchivo(const Documento& d, QWidget* padre);

bool aVistaPreliminar(const Documento& d, int copias, const QString& nombre, QWidget* padre) {
    // The preview keeps every page it shows: a report of thousands of pages is written to a
    // PDF file instead, which any viewer pages through, when the user wants it.
    if (d.numPaginas() > kPaginasEnVista) {
        if (!ui::pregunta(
                QString::fromUtf8("El reporte tiene %1 páginas, demasiadas para la Vista Preliminar "
                                  "(hasta %2). ¿Desea guardarlo como Archivo PDF?")
                    .arg(d.numPaginas())
                    .arg(kPaginasEnVista),
                padre))
            return false;
        return aArchivo(d, padre);
    }
    QPrinter impresora(QPrinter::HighResolution);
    if (!nombre.isEmpty()) impresora.setPrinterName(nombre);
    impresora.setDocName(d.layout);
    ajustarPagina(impresora, d.primeraHoja());
    impresora.setCopyCount(copias);
    QPrintPreviewDialog vista(&impresora, padre);
    vista.setObjectName("VistaPreliminar");
    vista.setWindowTitle("Vista Preliminar");
    vista.setWindowState(vista.windowState() | Qt::WindowMaximized);
    // What is previewed can also be saved in any of the file formats, for the accountant.
    if (auto* barra = vista.findChild<QToolBar*>()) {
        barra->addSeparator();
        QAction* exportar = barra->addAction(QString::fromUtf8("Exportar…"));
        exportar->setObjectName("actExportar");
        exportar->setToolTip("Guardar el reporte como PDF, hoja de cálculo, CSV, texto o imagen");
        QObject::connect(exportar, &QAction::triggered, &vista, [&d, &vista] { aArchivo(d, &vista); });
    }
    bool primeraVez = true;
    QObject::connect(&vista, &QPrintPreviewDialog::paintRequested, &vista, [&](QPrinter* pr) {
        // The preview shows the document once; printing from it asks its own copies.
        int n = primeraVez || pr->supportsMultipleCopies() ? 1 : pr->copyCount();
        pintarEnImpresora(*pr, d, n, &vista, !primeraVez);
        if (primeraVez) {
            primeraVez = false;
            // At actual size, at the top of the first page, once the preview has laid itself out.
            QTimer::singleShot(0, &vista, [&vista] {
                if (auto* w = vista.findChild<QPrintPreviewWidget*>()) {
                    w->setZoomMode(QPrintPreviewWidget::CustomZoom);
                    w->setZoomFactor(1.0);
                    w->setCurrentPage(1);
                    if (auto* g = w->findChild<QGraphicsView*>()) {
                        g->verticalScrollBar()->setValue(g->verticalScrollBar()->minimum());
                        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->minimum());
                    }
                    // The zoom box tells the zoom now shown.
                    for (auto* c : vista.findChildren<QComboBox*>())
                        if (c->isEditable() && c->lineEdit())
                            c->lineEdit()->setText(QString::asprintf("%.1f%%", w->zoomFactor() * 100));
                }
            });
        }
    });
    ui::ejecutar(&vista);
    return true;
}

bool aArchivo(const Documento& d, QWidget* padre) {
    QString archivo = ui::guardarArchivo(padre, "Guardar reporte como", cola::nombreSeguro(d.layout) + ".pdf",
                                         filtroArchivos());
    if (archivo.isEmpty()) return false;
    Formato f = Formato::Pdf;
    if (!formatoPorExtension(archivo, &f)) archivo += ".pdf";
    bool ok = false;
    if (f == Formato::Pdf) {
        Progreso progreso(d.numPaginas(), padre);
        bool detenido = false;
        // Stopped half way, no file is left (nor is one of the same name touched).
        ok = motor::escribirPdf(d, archivo, 1,
                                [&](int hechas, int) { return !(detenido = !progreso.paso(hechas)); });
        if (detenido) return false;
    } else {
        ok = exportar(d, archivo, f);
    }
    if (!ok) {
        ui::error(QString::fromUtf8("No se pudo escribir el archivo \"%1\".")
                      .arg(QDir::toNativeSeparators(archivo)),
                  padre);
        return false;
    }
    return true;
}

}  // namespace

namespace {
// A document that cannot be written is never silent: what was stored stays stored, and
// the user is told the document can be reprinted once the folder is usable again. The
// folder is made here; the file is written by the unattended writer's thread, and a
// failure there is told on the screen's thread as soon as its event loop runs.
bool salidaPdfDesatendida(const Documento& d, const QString& carpeta, QWidget* padre,
                          bool porPartes = false) {
    const QPointer<QWidget> ventana(padre);
    const auto fallo = [carpeta, ventana] {
        ui::error(
            QString::fromUtf8("No se pudo guardar el documento en la carpeta \"%1\". La operación quedó "
                              "registrada; puede reimprimir el documento.")
                .arg(QDir::toNativeSeparators(carpeta)),
            ventana);
        return false;
    };
    if (!datos::crearCarpeta(carpeta)) {
        qWarning("unattended output: cannot create folder %s", qPrintable(carpeta));
        return fallo();
    }
    if (porPartes) {
        // A streamed report reads the database while its pages are written, and a connection
        // belongs to its thread: it is written here, before the screen goes on.
        const QString archivo = archivoDesatendido(carpeta, d.layout);
        if (!motor::escribirPdf(d, archivo, d.copias)) {
            qWarning("unattended output: cannot write %s", qPrintable(archivo));
            return fallo();
        }
        return true;
    }
    cola::entregar(d, carpeta, fallo);
    return true;
}
}  // namespace

// --- the one printing path of every screen ------------------------------------------------------

namespace {

// A long report: its destination is asked first, then it is read and counted with
// "Estado del Reporte" in view from the first page, and composed again page by page as it
// goes to the printer or the file, never held whole.
bool imprimirPorPartes(const Trabajo& t, const QString& carpeta, QWidget* padre) {
    int copias = std::max(1, t.copias);
    DlgOpcionesReporte::Destino destino = DlgOpcionesReporte::Destino::Archivo;
    QString impresora;
    if (carpeta.isEmpty()) {
        DlgOpcionesReporte opciones(padre);
        opciones.spnCopias->setValue(copias);
        opciones.mostrarImpresoras(impresoras::para(t.layout.pagina.rollo));
        if (ui::ejecutar(&opciones) != QDialog::Accepted) return false;
        copias = opciones.spnCopias->value();
        destino = opciones.destino();
        impresora = opciones.impresora();
    }
    Documento d;
    try {
        Preparacion preparacion(padre);
        bool detenido = false;
        d = preparar(
            t, [&](int paginas, int filas) { return preparacion.paso(paginas, filas); }, &detenido);
        if (detenido) return false;
        d.copias = copias;
        if (!carpeta.isEmpty()) return salidaPdfDesatendida(d, carpeta, padre, true);
        switch (destino) {
            case DlgOpcionesReporte::Destino::Impresora:
                return aImpresora(d, copias, impresora, t.guardado, padre);
            case DlgOpcionesReporte::Destino::Vista:
                return aVistaPreliminar(d, copias, impresora, padre);
            case DlgOpcionesReporte::Destino::Archivo:
                return aArchivo(d, padre);
        }
    } catch (const db::SqlError& e) {
        ui::error(e.mensaje(), padre);
    }
    return false;
}

}  // namespace

bool imprimir(const Trabajo& t, QWidget* padre) {
    const QString carpeta = carpetaDesatendida();
    if (!g_captura && principalPorPartes(t)) return imprimirPorPartes(t, carpeta, padre);
    Documento d;
    try {
        d = componer(t);
    } catch (const db::SqlError& e) {
        ui::error(e.mensaje(), padre);
        return false;
    }
    if (g_captura) {
        g_impresos << d;
        if (!carpeta.isEmpty()) salidaPdfDesatendida(d, carpeta, padre);
        return true;
    }
    if (!carpeta.isEmpty()) return salidaPdfDesatendida(d, carpeta, padre);

    DlgOpcionesReporte opciones(padre);
    opciones.spnCopias->setValue(std::max(1, t.copias));
    opciones.mostrarImpresoras(impresoras::para(t.layout.pagina.rollo));
    if (ui::ejecutar(&opciones) != QDialog::Accepted) return false;
    const int copias = opciones.spnCopias->value();
    d.copias = copias;
    switch (opciones.destino()) {
        case DlgOpcionesReporte::Destino::Impresora:
            return aImpresora(d, copias, opciones.impresora(), t.guardado, padre);
        case DlgOpcionesReporte::Destino::Vista:
            return aVistaPreliminar(d, copias, opciones.impresora(), padre);
        case DlgOpcionesReporte::Destino::Archivo:
            return aArchivo(d, padre);
    }
    return false;
}

void salidaDesatendida(const QString& carpeta) {
    g_carpeta = carpeta;
}

QString carpetaDesatendida() {
    if (!g_carpeta.isEmpty()) return g_carpeta;
    return qEnvironmentVariable("REFA_SALIDA_PDF").trimmed();
}

namespace prueba {
void capturar(bool activo) {
    g_captura = activo;
}
QList<Documento> impresos() {
    return g_impresos;
}
void limpiar() {
    g_impresos.clear();
}
}  // namespace prueba

}  // namespace rpt
