#include "printing/Impresoras.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>
#include "db/DataFolder.h"

namespace rpt::impresoras {

namespace {
constexpr const char* kRollo = "impresoras/rollo";
constexpr const char* kHoja = "impresoras/hoja";

QSettings ajustes() {
    return QSettings(archivoAjustes(), QSettings::IniFormat);
}
}  // namespace

QString archivoAjustes() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    datos::crearCarpeta(dir);
    return QDir(dir).filePath("estacion.ini");
}

QString rollo() {
    return ajustes().value(kRollo).toString();
}
QString hoja() {
    return ajustes().value(kHoja).toString();
}

void guardar(const QString& r, const QString& h) {
    QSettings s = ajustes();
    s.setValue(kRollo, r);
    s.setValue(kHoja, h);
    s.sync();
    datos::cerrarAOtros(s.fileName());
}

QStringList instaladas() {
    return QPrinterInfo::availablePrinterNames();
}

QString predeterminada() {
    return QPrinterInfo::defaultPrinterName();
}

QString para(bool esRollo) {
    const QString elegida = esRollo ? rollo() : hoja();
    if (!elegida.isEmpty() && instaladas().contains(elegida)) return elegida;
    return predeterminada();
}

QString problemaDeCola(const QString& impresora) {
    QPrinterInfo info = QPrinterInfo::printerInfo(impresora);
    if (info.isNull()) return QString::fromUtf8("la impresora \"%1\" ya no está instalada").arg(impresora);
    switch (info.state()) {
        case QPrinter::Error:
            return QString::fromUtf8("la impresora \"%1\" está detenida o con error").arg(impresora);
        case QPrinter::Aborted:
            return QString::fromUtf8("la impresora \"%1\" canceló sus trabajos").arg(impresora);
        default:
            return QString();
    }
}

QPageSize tamanoMasCercano(const QSizeF& documento, const QList<QPageSize>& ofrecidos) {
    constexpr double kHolgura = 1.0;  // millimetres
    const QPageSize* mejor = nullptr;
    double mejorAncho = 0;
    for (const QPageSize& p : ofrecidos) {
        const QSizeF s = p.size(QPageSize::Millimeter);
        if (std::abs(s.width() - documento.width()) < kHolgura &&
            std::abs(s.height() - documento.height()) < kHolgura)
            return p;
    }
    // The narrowest that holds the width; among equals, the one whose length is closest.
    for (const QPageSize& p : ofrecidos) {
        const QSizeF s = p.size(QPageSize::Millimeter);
        if (s.width() + kHolgura < documento.width()) continue;
        if (!mejor || s.width() < mejorAncho - kHolgura ||
            (std::abs(s.width() - mejorAncho) < kHolgura &&
             std::abs(s.height() - documento.height()) <
                 std::abs(mejor->size(QPageSize::Millimeter).height() - documento.height()))) {
            mejor = &p;
            mejorAncho = s.width();
        }
    }
    if (mejor) return *mejor;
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
    for (QComboBox* c : {cmbRollo, cmbHoja}) {
        c->addItem(QString::fromUtf8("(la predeterminada del sistema)"), QString());
        for (const QString& n : todas) c->addItem(n, n);
        c->setMinimumContentsLength(24);
    }
    cmbRollo->setCurrentIndex(std::max(0, cmbRollo->findData(impresoras::rollo())));
    cmbHoja->setCurrentIndex(std::max(0, cmbHoja->findData(impresoras::hoja())));
    auto* lRollo = new QLabel(QString::fromUtf8("&Tickets y recibos (rollo):"), this);
    lRollo->setBuddy(cmbRollo);
    auto* lHoja = new QLabel(QString::fromUtf8("&Hojas (estados de cuenta, cotizaciones, reportes):"), this);
    lHoja->setBuddy(cmbHoja);
    f->addRow(lRollo, cmbRollo);
    f->addRow(lHoja, cmbHoja);
    v->addLayout(f);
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
    connect(btnAceptar, &QPushButton::clicked, this, [this] {
        aceptar();
        accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void DlgImpresoras::aceptar() {
    impresoras::guardar(cmbRollo->currentData().toString(), cmbHoja->currentData().toString());
}

}  // namespace rpt
