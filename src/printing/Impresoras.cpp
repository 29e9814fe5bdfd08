/*
 * Keeps this station's two printer choices, one for roll documents and one for page documents, in
 * the station's settings. Questions about print queues go through a Servicio, which by default
 * talks to CUPS and can be swapped for another implementation with usarServicio. para combines the
 * stored choice with the service's queue list to pick where a document goes. problemaDeCola turns
 * a queue's reported state into a message, and tamanoMasCercano picks one paper size among those a
 * printer offers. DlgImpresoras fills two combo boxes from the installed queues and the stored
 * choices, and writes them back only when accepted.
 */
#include "printing/Impresoras.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>
#include "db/DataFolder.h"

#include <cups/cups.h>

#include "common/Conexiones.h"
#include "common/Estacion.h"
#include "common/Seams.h"
#include "printing/Salida.h"
#include "printing/TicketeraEstacion.h"

namespace rpt::impresoras {

namespace {
// Setting keys under which the two chosen queue names are stored. An absent key reads back as an
// empty string, which means no choice.
constexpr const char* kRollo = "impresoras/rollo";
constexpr const char* kHoja = "impresoras/hoja";

// Each call yields a fresh settings object from the station, so a read never depends on an earlier
// object being kept open.
std::unique_ptr<QSettings> ajustes() {
    return estacion::ajustes();
}
}  // namespace

QString archivoAjustes() {
    return estacion::archivo();
}

QString rollo() {
    return ajustes()->value(kRollo).toString();
}
QString hoja() {
    return ajustes()->value(kHoja).toString();
}

// Both keys are written to the same settings object before it is handed to estacion::guardar, so
// the roll and page choices are stored together.
void guardar(const QString& r, const QString& h) {
    auto s = ajustes();
    s->setValue(kRollo, r);
    s->setValue(kHoja, h);
    estacion::guardar(*s);
}

namespace {

// The system's print service, asked through its own library.
class ServicioCups : public Servicio {
  public:
    // Lists each queue once. CUPS also returns entries for named instances of a queue (same name,
    // non-null instance), and those are skipped. The caller owns the array from cupsGetDests2 and
    // releases it with cupsFreeDests after the names are copied out.
    QStringList colas() override {
        cups_dest_t* destinos = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
        QStringList r;
        for (int i = 0; i < n; ++i)
            if (!destinos[i].instance) r << QString::fromUtf8(destinos[i].name);
        cupsFreeDests(n, destinos);
        return r;
    }
    // Takes the name of the destination that CUPS marks as default. When none is marked, the
    // result stays empty.
    QString predeterminada() override {
        cups_dest_t* destinos = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
        QString r;
        for (int i = 0; i < n; ++i)
            if (destinos[i].is_default) r = QString::fromUtf8(destinos[i].name);
        cupsFreeDests(n, destinos);
        return r;
    }
    // An empty name, or a queue CUPS does not know, gives a Cola with existe false. problemaDeCola
    // reports that as no longer installed.
    Cola cola(const QString& nombre) override {
        Cola c;
        if (nombre.isEmpty()) return c;
        cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nombre.toUtf8().constData(), nullptr);
        if (!d) return c;
        auto opcion = [d](const char* nombre) {
            return QString::fromUtf8(cupsGetOption(nombre, d->num_options, d->options));
        };
        c.existe = true;
        c.detenida = opcion("printer-state") == "5";  // IPP_PSTATE_STOPPED
        const QString acepta = opcion("printer-is-accepting-jobs");
        // Only an explicit "false" or "0" counts as refusing. A missing option reads as an empty
        // string and leaves the queue accepting.
        c.aceptaTrabajos = !(acepta == "false" || acepta == "0");
        c.motivos = opcion("printer-state-reasons");
        // "none" is the service's word for no reasons. Clearing it keeps problemaDeCola from
        // appending " (none)" to its messages.
        if (c.motivos == "none") c.motivos.clear();
        cupsFreeDests(1, d);
        return c;
    }
    QList<TrabajoDeCola> trabajos(const QString& nombre) override {
        cups_job_t* lista = nullptr;
        // The 1 asks for this user's jobs only, and CUPS_WHICHJOBS_ALL includes finished and
        // cancelled ones, so a job sent earlier can still be found after it completes.
        const int n =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &lista, nombre.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
        QList<TrabajoDeCola> r;
        for (int i = 0; i < n; ++i) {
            TrabajoDeCola t;
            t.id = lista[i].id;
            t.titulo = QString::fromUtf8(lista[i].title ? lista[i].title : "");
            // The job state is stored as CUPS reports it. The TrabajoDeCola::Estado values start
            // at 3 to line up with the IPP job-state numbers, from pending (3) to completed (9).
            t.estado = int(lista[i].state);
            r << t;
        }
        // The list is freed only when jobs came back. With none, or with an error result below
        // one, there is nothing to release.
        if (n > 0) cupsFreeJobs(n, lista);
        return r;
    }
    bool imprimir(const Documento& d, int copias, const QString& cola, QWidget* padre,
                  QString* error) override {
        return imprimirEnCola(d, copias, cola, padre, error);
    }
};

// Replacement service set by usarServicio. It is not owned here, so whoever sets it must keep it
// alive while it is in use.
Servicio* g_servicio = nullptr;

}  // namespace

// The CUPS service is built on first use and lives for the rest of the program. A service set with
// usarServicio takes its place until it is cleared with nullptr.
Servicio& servicio() {
    static ServicioCups cups;
    return g_servicio ? *g_servicio : cups;
}

void usarServicio(Servicio* s) {
    g_servicio = s;
}

QStringList instaladas() {
    return servicio().colas();
}

QString predeterminada() {
    return servicio().predeterminada();
}

// The stored choice wins only while the service still lists it. Otherwise, or when there is no
// choice, the system default is used, which is empty when the system has none. For example, a roll
// choice "Caja" whose queue was removed sends tickets to the default queue.
QString para(bool esRollo) {
    const QString elegida = esRollo ? rollo() : hoja();
    if (!elegida.isEmpty() && instaladas().contains(elegida)) return elegida;
    return predeterminada();
}

// Checks in a fixed order, so the worst problem is the one reported: a missing queue first, then a
// stopped one, then one refusing jobs. For queue X with detenida set and motivos "paused", the
// message ends "está detenida o con error (paused)".
QString problemaDeCola(const QString& impresora, const Cola& c) {
    if (!c.existe) return QString::fromUtf8("la impresora \"%1\" ya no está instalada").arg(impresora);
    const QString motivos = c.motivos.isEmpty() ? QString() : QString(" (%1)").arg(c.motivos);
    if (c.detenida)
        return QString::fromUtf8("la impresora \"%1\" está detenida o con error%2").arg(impresora, motivos);
    if (!c.aceptaTrabajos)
        return QString::fromUtf8("la impresora \"%1\" no está aceptando trabajos%2").arg(impresora, motivos);
    return QString();
}

QString problemaDeCola(const QString& impresora) {
    return problemaDeCola(impresora, servicio().cola(impresora));
}

// Four passes in order of preference, and the first that finds a size returns it. So an exact
// match always beats the default paper, and the default paper beats the narrowest fitting size.
QPageSize tamanoMasCercano(const QSizeF& documento, const QList<QPageSize>& ofrecidos,
                           const QPageSize& predeterminado) {
    // Sizes within this much of each other count as equal, compared with strict less-than on both
    // width and height.
    constexpr double kHolgura = 1.0;  // millimetres
    const QPageSize* mejor = nullptr;
    double mejorAncho = 0;
    for (const QPageSize& p : ofrecidos) {
        const QSizeF s = p.size(QPageSize::Millimeter);
        if (std::abs(s.width() - documento.width()) < kHolgura &&
            std::abs(s.height() - documento.height()) < kHolgura)
            return p;
    }
    // The paper loaded in the printer, when the document fits on it.
    for (const QPageSize& p : ofrecidos) {
        // This pass is skipped entirely when no default paper was given, that is, when the
        // parameter is the invalid QPageSize it defaults to.
        if (!predeterminado.isValid() || !p.isEquivalentTo(predeterminado)) continue;
        const QSizeF s = p.size(QPageSize::Millimeter);
        if (s.width() + kHolgura >= documento.width() && s.height() + kHolgura >= documento.height())
            return p;
    }
    // The narrowest that holds the width; among equals, the one whose length is closest.
    for (const QPageSize& p : ofrecidos) {
        const QSizeF s = p.size(QPageSize::Millimeter);
        if (s.width() + kHolgura < documento.width()) continue;
        // A width more than the tolerance below the best so far replaces it. A width within the
        // tolerance of the best replaces it only when its height is closer to the document's.
        // Example: a 72×150 mm document offered 80×297, 80×160 and 210×297. First 80×297 is taken.
        // Then 80×160 replaces it, being 10 mm off in height against 147. Then 210×297 is neither
        // narrower nor equal, so 80×160 is returned.
        if (!mejor || s.width() < mejorAncho - kHolgura ||
            (std::abs(s.width() - mejorAncho) < kHolgura &&
             std::abs(s.height() - documento.height()) <
                 std::abs(mejor->size(QPageSize::Millimeter).height() - documento.height()))) {
            mejor = &p;
            mejorAncho = s.width();
        }
    }
    if (mejor) return *mejor;
    // When no size holds the width, the widest offered is taken instead. With an empty list, mejor
    // stays null and an invalid size comes back.
    for (const QPageSize& p : ofrecidos)
        if (!mejor || p.size(QPageSize::Millimeter).width() > mejorAncho) {
            mejor = &p;
            mejorAncho = p.size(QPageSize::Millimeter).width();
        }
    return mejor ? *mejor : QPageSize();
}

}  // namespace rpt::impresoras

namespace rpt {

DlgImpresoras::DlgImpresoras(QWidget* padre) : QDialog(padre) {
    setObjectName("Impresoras");
    setWindowTitle("Impresoras");
    auto* v = new QVBoxLayout(this);
    auto* nota =
        new QLabel(QString::fromUtf8("Impresoras de este equipo para cada tipo de documento:"), this);
    v->addWidget(nota);
    auto* f = new QFormLayout;
    cmbRollo = new QComboBox(this);
    cmbRollo->setObjectName("cmbRollo");
    cmbHoja = new QComboBox(this);
    cmbHoja->setObjectName("cmbHoja");
    const QStringList todas = impresoras::instaladas();
    // Both combos get the same list. The first item is the system default, whose data is an empty
    // string; guardar stores that as no choice, and para then falls back to the system default.
    for (QComboBox* c : {cmbRollo, cmbHoja}) {
        c->addItem(QString::fromUtf8("(la predeterminada del sistema)"), QString());
        for (const QString& n : todas) c->addItem(n, n);
        c->setMinimumContentsLength(24);
    }
    // A choice whose printer the service does not offer now (the service is down, the printer
    // is off) stays chosen: accepting the dialog must not erase it.
    for (auto [c, elegida] :
         {std::pair{cmbRollo, impresoras::rollo()}, std::pair{cmbHoja, impresoras::hoja()}}) {
        // The unavailable choice keeps its bare name as item data, so aceptar stores it unchanged.
        if (!elegida.isEmpty() && c->findData(elegida) < 0)
            c->addItem(QString::fromUtf8("%1 (no disponible ahora)").arg(elegida), elegida);
        // A choice not found gives -1, and max(0, …) turns that into index 0, the system-default
        // item.
        c->setCurrentIndex(std::max(0, c->findData(elegida)));
    }
    auto* lRollo = new QLabel(QString::fromUtf8("&Tickets y recibos (rollo):"), this);
    lRollo->setBuddy(cmbRollo);
    auto* lHoja = new QLabel(QString::fromUtf8("&Hojas (estados de cuenta, cotizaciones, reportes):"), this);
    lHoja->setBuddy(cmbHoja);
    f->addRow(lRollo, cmbRollo);
    f->addRow(lHoja, cmbHoja);
    v->addLayout(f);
    btnTicketera = new QPushButton(QString::fromUtf8("Impresora de tickets de esta estación..."), this);
    btnTicketera->setObjectName("btnTicketera");
    btnTicketera->setToolTip(
        QString::fromUtf8("Una impresora de tickets conectada por USB o por red (ESC/POS)"));
    v->addWidget(btnTicketera, 0, Qt::AlignLeft);
    // Opens the station's receipt-printer form with this dialog as parent. It does not touch the
    // two combo choices.
    ui::conectar(btnTicketera, &QPushButton::clicked, this, [this] {
        TFrmTicketera d(this);
        ui::ejecutar(&d);
    });
    auto* h = new QHBoxLayout;
    btnAceptar = new QPushButton("&Aceptar", this);
    btnAceptar->setObjectName("btnAceptar");
    btnAceptar->setDefault(true);
    btnCancelar = new QPushButton("&Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    h->addStretch();
    h->addWidget(btnAceptar);
    h->addWidget(btnCancelar);
    v->addLayout(h);
    // Stores first and closes afterwards, so the settings are written before whoever opened the
    // dialog reads them back.
    ui::conectar(btnAceptar, &QPushButton::clicked, this, [this] {
        aceptar();
        accept();
    });
    // Cancel closes without calling aceptar, leaving the stored choices as they were.
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Stores the item data, not the visible text, so neither the "(no disponible ahora)" label nor the
// default's label ever reaches the settings.
void DlgImpresoras::aceptar() {
    impresoras::guardar(cmbRollo->currentData().toString(), cmbHoja->currentData().toString());
}

}  // namespace rpt
