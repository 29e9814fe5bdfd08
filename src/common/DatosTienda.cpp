#include "common/DatosTienda.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Configuracion.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/ZUMUtils.h"
#include "db/DataFolder.h"
#include "db/Sql.h"

namespace {
constexpr int kModuloDatosTienda = 63;

struct Campo {
    int id;
    const char* objeto;
    const char* rotulo;
};
const Campo kTienda[] = {
    {config::NombreTienda, "TxtNombre", "Nombre:"},
    {config::RazonSocial, "TxtRazonSocial", "Razón social:"},
    {config::RfcTienda, "TxtRfc", "RFC:"},
    {config::RegimenFiscal, "TxtRegimen", "Régimen fiscal:"},
    {config::Domicilio, "TxtDomicilio", "Domicilio:"},
    {config::Telefonos, "TxtTelefonos", "Teléfonos:"},
    {config::Correo, "TxtCorreo", "Correo electrónico:"},
    {config::Logo, "TxtLogo", "Logotipo:"},
};
const Campo kFacturacion[] = {
    {config::LugarExpedicion, "TxtLugarExpedicion", "Lugar de expedición:"},
    {config::LugarCFDI, "TxtLugarCFDI", "Lugar enviado al proveedor:"},
    {config::UrlServicio, "TxtServicio", "Dirección del servicio:"},
    {config::EspacioNombres, "TxtEspacioNombres", "Espacio de nombres:"},
    {config::TiempoEspera, "TxtSegundos", "Segundos de espera:"},
};
const Campo kSoporte[] = {
    {config::SitioSoporte, "TxtSoporte", "Sitio de soporte:"},
};
}  // namespace

TFrmDatosTienda::TFrmDatosTienda(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmDatosTienda");
    setWindowTitle("Datos de la Tienda");
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setMinimumWidth(680);
    auto* raiz = new QVBoxLayout(this);
    auto grupo = [&](const QString& titulo, const auto& lista) {
        auto* caja = new QGroupBox(titulo, this);
        auto* f = new QFormLayout(caja);
        for (const Campo& c : lista) {
            auto* e = new QLineEdit(caja);
            e->setObjectName(c.objeto);
            e->setMaxLength(250);
            ZUMUtils::colorearFoco(e);
            campos_[c.id] = e;
            if (c.id == config::Logo) {
                auto* fila = new QHBoxLayout;
                fila->addWidget(e, 1);
                BtnLogo = new QPushButton("...", caja);
                BtnLogo->setObjectName("BtnLogo");
                BtnLogo->setAutoDefault(false);
                BtnLogo->setFixedWidth(36);
                fila->addWidget(BtnLogo);
                f->addRow(QString::fromUtf8(c.rotulo), fila);
            } else {
                f->addRow(QString::fromUtf8(c.rotulo), e);
            }
        }
        raiz->addWidget(caja);
    };
    grupo("Tienda (encabezado de tickets, recibos, estados de cuenta y facturas)", kTienda);
    grupo(QString::fromUtf8("Facturación electrónica"), kFacturacion);
    grupo("Soporte", kSoporte);
    BtnGuardar = new QPushButton("Guardar Cambios", this);
    BtnGuardar->setObjectName("BtnGuardar");
    BtnGuardar->setAutoDefault(false);
    raiz->addWidget(BtnGuardar, 0, Qt::AlignRight);
    connect(BtnGuardar, &QPushButton::clicked, this,
            [this] { ui::protegido([this] { BtnGuardarClick(); }, this); });
    connect(BtnLogo, &QPushButton::clicked, this, [this] { BtnLogoClick(); });
}

bool TFrmDatosTienda::abrir() {
    if (!sesion::TienePermiso(kModuloDatosTienda)) return false;
    ui::ejecutar(this);
    return true;
}

void TFrmDatosTienda::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ui::protegido([this] { FormActivate(); }, this);
}

void TFrmDatosTienda::FormActivate() {
    for (auto it = campos_.begin(); it != campos_.end(); ++it) it.value()->setText(config::valor(it.key()));
    campos_.value(config::NombreTienda)->setFocus();
}

void TFrmDatosTienda::BtnLogoClick() {
    QString archivo = ui::abrirArchivo(this, "Logotipo de la tienda", datos::carpeta(),
                                       "Imágenes (*.png *.jpg *.jpeg *.bmp)");
    if (archivo.isEmpty()) return;
    // A file inside the data folder is kept by its name there, so the folder can move.
    const QString relativo = QDir(datos::carpeta()).relativeFilePath(archivo);
    campos_.value(config::Logo)
        ->setText(relativo.startsWith("..") ? QFileInfo(archivo).absoluteFilePath() : relativo);
}

void TFrmDatosTienda::BtnGuardarClick() {
    QLineEdit* segundos = campos_.value(config::TiempoEspera);
    bool ok = false;
    const int s = segundos->text().trimmed().toInt(&ok);
    if (!ok || s < 1 || s > 600) {
        ui::mensaje("Los segundos de espera deben ser un número entre 1 y 600, gracias", this);
        segundos->setFocus();
        return;
    }
    db::Transaccion t;
    for (auto it = campos_.cbegin(); it != campos_.cend(); ++it)
        config::escribir(it.key(), it.value()->text().trimmed());
    t.confirmar();
    ui::mensaje("Cambios Guardados!", this);
    accept();
}
