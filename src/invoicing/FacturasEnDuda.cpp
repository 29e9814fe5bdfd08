/*
 * Lists two kinds of unfinished fiscal work in one list: stamping requests that have no recorded
 * answer from the provider, followed by credit notes still owed for returns. A row is matched to
 * its record by position: rows below the count of open requests index abiertos_, and the rows
 * after them index debidas_. Each button works on the selected row and then reloads both lists
 * through cargar() and emits cambio(), so the caller can refresh. Registering, releasing,
 * resending and emitting are allowed only with the invoice-generation permission, which is checked
 * again on every click.
 */
#include "invoicing/FacturasEnDuda.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "common/Conexiones.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/ZUMUtils.h"
#include "db/Modulos.h"
#include "invoicing/Espera.h"
#include "common/DatosFiscales.h"
#include "invoicing/Factura40.h"
#include "invoicing/ImpresoFactura.h"
#include "invoicing/Proveedor.h"
#include "printing/Report.h"

namespace {
// Creates a push button with an object name so it can be found by that name later.
QPushButton* boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}
// Joins sale numbers with ", ", so {12, 15} gives "12, 15"; an empty list gives an empty string.
QString notasTexto(const QList<int>& notas) {
    QStringList r;
    for (int n : notas) r << QString::number(n);
    return r.join(", ");
}

// What the request was for, as its row in the list names it. A request reopened after its
// sales were freed shows the sales it was sent for.
QString documentoDe(const factura::Timbrado& t) {
    // When the request's own note list is empty, the ids of its stored composition are used
    // instead. Checks run in order: payment receipt, credit note, global invoice, then an ordinary
    // invoice of notes.
    const QString notas = notasTexto(t.notas.isEmpty() ? t.pedido.composicion.ids() : t.notas);
    if (t.pedido.esRecibo()) return "Complemento de pago del pago " + QString::number(t.pedido.pago);
    if (t.pedido.esNotaDeCredito())
        return QString::fromUtf8("Nota de crédito de la venta ") + QString::number(t.pedido.venta);
    if (t.pedido.global) return "Factura global de las ventas " + notas;
    return "Notas " + notas;
}

// An owed credit note's row: what it credits and why it waits.
QString debidaTexto(const factura::NotaDebida& d) {
    // Three states: rejected by the provider (with its reason), never tried (empty motivo), or
    // tried and failed (with the reason).
    QString estado;
    if (d.rechazada)
        estado = QString::fromUtf8("el proveedor la rechazó: ") + d.motivo;
    else if (d.motivo.isEmpty())
        estado = QString::fromUtf8("se emitirá al abrir Facturación");
    else
        estado = "no se ha emitido: " + d.motivo;
    return QString::fromUtf8("Nota de crédito pendiente de emitir de la venta ") + QString::number(d.venta) +
           " (factura " + QString::number(d.factura) + ") - " + d.fecha + QString::fromUtf8(" - estación ") +
           d.estacion + " - " + estado;
}

// The question before releasing a request the provider did not stamp, in the words of its
// document: a customer's invoice frees its sales, a global invoice its counter sales, and a
// credit note holds no sale: it is closed without a note, the return it follows stays stored.
QString preguntaLiberar(const factura::Timbrado& t) {
    // Uses the same fallback to the composition's ids as documentoDe, so the question names the
    // same sales as the row.
    const QString notas = notasTexto(t.notas.isEmpty() ? t.pedido.composicion.ids() : t.notas);
    if (t.pedido.esRecibo())
        return "¿Confirmas que el proveedor NO timbró el complemento de pago del pago " +
               QString::number(t.pedido.pago) +
               "? El pago quedará sin complemento y se podrá emitir de nuevo.";
    if (t.pedido.esNotaDeCredito())
        return QString::fromUtf8("¿Confirmas que el proveedor NO timbró la nota de crédito de la venta ") +
               QString::number(t.pedido.venta) +
               QString::fromUtf8(
                   "? La solicitud se cerrará sin nota de crédito; la devolución de la venta "
                   "sigue guardada.");
    if (t.pedido.global)
        return "¿Confirmas que el proveedor NO timbró la factura global de las ventas " + notas +
               "? Las ventas quedarán libres para otra factura global o para facturarse a un cliente.";
    return "¿Confirmas que el proveedor NO timbró la factura de las notas " + notas +
           "? Las notas quedarán libres para facturarse de nuevo.";
}
}  // namespace

TFrmFacturasEnDuda::TFrmFacturasEnDuda(QWidget* parent) : QWidget(parent) {
    fel::usarVentanaDeEspera();  // this screen calls the provider
    setObjectName("FrmFacturasEnDuda");
    setWindowTitle("Facturas en duda");
    setMinimumSize(760, 480);
    auto* raiz = new QVBoxLayout(this);
    auto* aviso = new QLabel(
        "Estas solicitudes de factura llegaron o pudieron haber llegado al proveedor sin una respuesta "
        "registrada. Consulta con el proveedor antes de facturar sus notas: si la timbró, registra su folio "
        "fiscal (UUID) y su folio; si no la timbró, libera las notas. Al final se listan las notas de "
        "crédito de devoluciones que aún no se emiten: emítelas con \"Emitir Nota de Crédito\".",
        this);
    aviso->setWordWrap(true);
    raiz->addWidget(aviso);
    LstEnDuda = new QListWidget(this);
    LstEnDuda->setObjectName("LstEnDuda");
    raiz->addWidget(LstEnDuda, 1);
    raiz->addWidget(new QLabel("Lo que se envió y lo que respondió el proveedor:", this));
    TxtEnviado = new QPlainTextEdit(this);
    TxtEnviado->setObjectName("TxtEnviado");
    TxtEnviado->setReadOnly(true);
    raiz->addWidget(TxtEnviado, 2);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel("Folio fiscal (UUID):", this));
    TxtUUID = new QLineEdit(this);
    TxtUUID->setObjectName("TxtUUID");
    // 36 characters is the length of a UUID written with hyphens.
    TxtUUID->setMaxLength(36);
    fila->addWidget(TxtUUID, 2);
    fila->addWidget(new QLabel("Folio:", this));
    TxtFolio = new QLineEdit(this);
    TxtFolio->setObjectName("TxtFolio");
    TxtFolio->setMaxLength(9);
    fila->addWidget(TxtFolio, 1);
    raiz->addLayout(fila);
    auto* botones = new QHBoxLayout;
    BtnRegistrar = boton("BtnRegistrar", "Registrar Timbre", this);
    BtnLiberar = boton("BtnLiberar", "Liberar Notas", this);
    BtnActualizar = boton("BtnActualizar", "Actualizar", this);
    BtnEmitirNota = boton("BtnEmitirNota", QString::fromUtf8("Emitir Nota de Crédito"), this);
    BtnEmitirNota->setToolTip(QString::fromUtf8(
        "Emite la nota de crédito pendiente de una devolución o cancelación de una venta facturada"));
    BtnReenviar = boton("BtnReenviar", "Consultar al Proveedor", this);
    BtnReenviar->setToolTip(
        "Envía de nuevo el mismo documento sellado: si el proveedor ya lo timbró, responde con ese timbre y "
        "la factura se registra; nunca se timbra dos veces");
    botones->addWidget(BtnReenviar);
    botones->addWidget(BtnRegistrar);
    botones->addWidget(BtnLiberar);
    botones->addWidget(BtnEmitirNota);
    botones->addStretch();
    botones->addWidget(BtnActualizar);
    raiz->addLayout(botones);
    lblpermiso =
        new QLabel("Solo un usuario con permiso de generar facturas puede registrar o liberar.", this);
    lblpermiso->setObjectName("lblpermiso");
    raiz->addWidget(lblpermiso);

    // Permission is read once here to hide the controls; the handlers still call permitido(),
    // because the session's permission can change while the screen is open.
    const bool puede = sesion::TienePermiso(modulo::kGenerarFactura);
    for (QWidget* w :
         std::initializer_list<QWidget*>{BtnRegistrar, BtnLiberar, BtnReenviar, BtnEmitirNota, TxtUUID, TxtFolio})
        w->setVisible(puede);
    lblpermiso->setVisible(!puede);
    ZUMUtils::colorearFoco({TxtUUID, TxtFolio});

    // Changing the row only refreshes the detail text and which buttons are enabled.
    ui::conectar(LstEnDuda, &QListWidget::currentRowChanged, this, [this] { LstEnDudaClick(); });
    ui::conectar(BtnRegistrar, &QPushButton::clicked, this, [this] { BtnRegistrarClick(); });
    ui::conectar(BtnLiberar, &QPushButton::clicked, this, [this] { BtnLiberarClick(); });
    ui::conectar(BtnReenviar, &QPushButton::clicked, this, [this] { BtnReenviarClick(); });
    ui::conectar(BtnEmitirNota, &QPushButton::clicked, this, [this] { BtnEmitirNotaClick(); });
    ui::conectar(BtnActualizar, &QPushButton::clicked, this, [this] { cargar(); });
    // The first load happens here, so the list is filled as soon as the screen is built.
    ui::protegido([this] { cargar(); }, this);
}

// The open requests must be added before the owed notes, because seleccionado() and
// debidaSeleccionada() map rows to records by this order. Reassigning abiertos_ and debidas_
// invalidates any pointer the selectors returned earlier.
void TFrmFacturasEnDuda::cargar() {
    abiertos_ = factura::timbradosAbiertos();
    LstEnDuda->clear();
    for (const factura::Timbrado& t : abiertos_) {
        // A request still in the sending state has no recorded reason; every other state shows its
        // reason.
        const QString estado = t.estado == factura::estado::kEnviando
                                   ? QString("enviada, sin respuesta registrada")
                                   : "en duda: " + t.motivo;
        // A payment receipt shows its amount as stored (pedido.total); other documents use
        // totalTexto().
        if (t.pedido.esRecibo()) {
            LstEnDuda->addItem(documentoDe(t) + " - " + t.fecha + " - estación " + t.estacion + " - monto " +
                               t.pedido.total + " - " + estado);
            continue;
        }
        LstEnDuda->addItem(documentoDe(t) + " - " + t.fecha + " - estación " + t.estacion + " - total " +
                           t.pedido.totalTexto() + " - " + estado);
    }
    debidas_ = factura::notasDebidas();
    for (const factura::NotaDebida& d : debidas_) LstEnDuda->addItem(debidaTexto(d));
    TxtEnviado->clear();
    // LstEnDudaClick() is also called directly, so the buttons and details are updated when the
    // list is empty and no row change is signalled.
    if (LstEnDuda->count() > 0) LstEnDuda->setCurrentRow(0);
    LstEnDudaClick();
}

// Returns null for any row beyond the open requests, for example an owed-note row, or when nothing
// is selected (-1).
const factura::Timbrado* TFrmFacturasEnDuda::seleccionado() const {
    const int i = LstEnDuda->currentRow();
    return i >= 0 && i < abiertos_.size() ? &abiertos_[i] : nullptr;
}

const factura::NotaDebida* TFrmFacturasEnDuda::debidaSeleccionada() const {
    // Offsets the row past the open requests. With 3 open requests and 2 owed notes, row 4 gives
    // index 1, the second owed note, and rows 0 to 2 give negative indices and so null.
    const int i = int(LstEnDuda->currentRow() - abiertos_.size());
    return i >= 0 && i < debidas_.size() ? &debidas_[i] : nullptr;
}

void TFrmFacturasEnDuda::LstEnDudaClick() {
    const factura::Timbrado* t = seleccionado();
    const factura::NotaDebida* d = debidaSeleccionada();
    // At most one of t and d is non-null. Only 4.0 requests can be resent; registering and
    // releasing work for any open request; emitting works only for an owed note.
    BtnReenviar->setEnabled(t && t->pedido.es40());
    BtnRegistrar->setEnabled(t);
    BtnLiberar->setEnabled(t);
    BtnEmitirNota->setEnabled(d);
    // The line number is shown only when it is nonzero.
    if (d) {
        TxtEnviado->setPlainText(
            QStringList{QString::fromUtf8("Nota de crédito pendiente de emitir"),
                        "Venta: " + QString::number(d->venta) +
                            (d->linea ? QString::fromUtf8("    Línea: ") + QString::number(d->linea) : QString()),
                        "Factura: " + QString::number(d->factura) + "    Folio fiscal: " + d->uuid,
                        QString::fromUtf8("Estación: ") + d->estacion + "    Fecha: " + d->fecha,
                        d->motivo.isEmpty() ? QString::fromUtf8("Aún no se ha intentado emitir")
                                            : "Motivo: " + d->motivo}
                .join("\n"));
        return;
    }
    if (!t) {
        TxtEnviado->clear();
        return;
    }
    // For a 4.0 request the detail shows the sealed document exactly as it was sent, decoded as
    // UTF-8, followed by the provider's answer.
    if (t->pedido.es40()) {
        QStringList l;
        l << "Solicitud: " + t->solicitud << "Estación: " + t->estacion + "    Fecha: " + t->fecha
          << "Estado: " + t->estado + (t->motivo.isEmpty() ? QString() : " (" + t->motivo + ")")
          << (t->pedido.esRecibo() ? "Complemento de pago del pago " + QString::number(t->pedido.pago)
                                   : "Notas: " + notasTexto(t->notas))
          << "Cliente: " + QString::number(t->pedido.cliente) + " " + t->pedido.nombreReceptor + " RFC " +
                 t->pedido.rfcReceptor
          << "Total: " + t->pedido.total << ""
          << "Documento sellado enviado (CFDI 4.0):" << QString::fromUtf8(t->pedido.sellado) << ""
          << "Respuesta del proveedor:" << (t->respuesta.isEmpty() ? QString("(ninguna)") : t->respuesta);
        TxtEnviado->setPlainText(l.join("\n"));
        return;
    }
    // Older requests show their fields read by fixed position from the stored receptor and cfdi
    // lists, and then each concept line that was sent.
    const factura::Pedido& p = t->pedido;
    QStringList l;
    l << "Solicitud: " + t->solicitud << "Estación: " + t->estacion + "    Fecha: " + t->fecha
      << "Estado: " + t->estado + (t->motivo.isEmpty() ? QString() : " (" + t->motivo + ")")
      << "Notas: " + notasTexto(t->notas)
      << "Cliente: " + QString::number(p.cliente) + " " + p.envio.receptor.value(5) + " RFC " +
             p.envio.receptor.value(4)
      << "Subtotal: " + p.envio.cfdi.value(13) + "    IVA: " + p.envio.cfdi.value(12) +
             "    Total: " + p.envio.cfdi.value(14)
      << "Método de pago: " + p.metodo + (p.cuenta.isEmpty() ? QString() : "    Cuenta: " + p.cuenta)
      << "Conceptos enviados:";
    for (const QString& c : p.envio.conceptos) l << "  " + c;
    l << ""
      << "Respuesta del proveedor:" << (t->respuesta.isEmpty() ? QString("(ninguna)") : t->respuesta);
    TxtEnviado->setPlainText(l.join("\n"));
}

// Shows a message and refuses when the current session lacks the invoice-generation permission.
bool TFrmFacturasEnDuda::permitido() {
    if (sesion::TienePermiso(modulo::kGenerarFactura)) return true;
    ui::mensaje("No tienes permiso para registrar o liberar facturas en duda, gracias", this);
    return false;
}

void TFrmFacturasEnDuda::BtnRegistrarClick() {
    const factura::Timbrado* t = seleccionado();
    if (!t || !permitido()) return;
    // The id is copied because the pointer t is invalidated once cargar() replaces abiertos_.
    const qlonglong id = t->id;
    try {
        // Each known rejection (bad input, a folio already used with another UUID, a note already
        // invoiced, a note held by another open request) shows its own message. It returns without
        // reloading, so the typed UUID and folio stay in place for correction.
        factura::registrarManual(id, TxtUUID->text(), TxtFolio->text(), sesion::IdUsuario());
    } catch (const std::invalid_argument& e) {
        ui::mensaje(QString::fromUtf8(e.what()) + ", gracias", this);
        return;
    } catch (const factura::FolioRepetido& e) {
        ui::mensaje(
            "El folio " + QString::number(e.folio) +
                " ya está registrado con otro folio fiscal; revisa los datos con el proveedor, gracias",
            this);
        return;
    } catch (const factura::NotaYaFacturada& e) {
        ui::mensaje("La nota " + QString::number(e.nota) + " ya fue incluida en la factura " +
                        QString::number(e.factura) + "; revisa los datos con el proveedor, gracias",
                    this);
        return;
    } catch (const factura::NotaEnTimbrado& e) {
        ui::mensaje("La nota " + QString::number(e.nota) + " está en otra solicitud abierta, gracias", this);
        return;
    }
    // t is still valid here because nothing has reloaded the list yet; the folio is shown trimmed.
    ui::mensaje((t->pedido.esRecibo() ? "Se registró el complemento de pago con el folio "
                                      : "Se registró la factura con el folio ") +
                    TxtFolio->text().trimmed() + ", gracias",
                this);
    // The fields are cleared only after a successful registration.
    TxtUUID->clear();
    TxtFolio->clear();
    cargar();
    emit cambio();
}

void TFrmFacturasEnDuda::BtnLiberarClick() {
    const factura::Timbrado* t = seleccionado();
    if (!t || !permitido()) return;
    const qlonglong id = t->id;
    // Declining the question leaves the request untouched and does not reload. The request is then
    // closed as released, with a reason that records the user's id.
    if (!ui::pregunta(preguntaLiberar(*t), this)) return;
    factura::cerrarSinTimbre(
        id, factura::estado::kLiberada,
        "el proveedor no la timbró, según el usuario " + QString::number(sesion::IdUsuario()),
        sesion::IdUsuario());
    cargar();
    emit cambio();
}

void TFrmFacturasEnDuda::BtnReenviarClick() {
    const factura::Timbrado* t = seleccionado();
    // Repeats the 4.0 check that also gates the button, so only a 4.0 request is ever resent.
    if (!t || !permitido() || !t->pedido.es40()) return;
    const qlonglong id = t->id;
    // The provider is built from the configured destination on each click.
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    const factura::Resultado r = factura::reenviar(id, proveedor);
    // When the provider answers with a stamp, the code image is saved. A failure to save is
    // reported as an error, but the registration message is still shown. Any other result shows
    // the result's own message.
    if (r.tipo == factura::Resultado::Registrada) {
        QString error;
        if (!factura::guardarCodigo40(r.timbre.documento, &error)) ui::error(error, this);
        if (t->pedido.esRecibo())
            ui::mensaje("El proveedor respondió con el timbre de este complemento de pago (folio fiscal " +
                            r.timbre.uuid + "); quedó registrado, gracias",
                        this);
        else
            ui::mensaje("El proveedor respondió con el timbre de esta factura (folio fiscal " +
                            r.timbre.uuid + "); se registró con el folio " + QString::number(r.timbre.folio) +
                            ", gracias",
                        this);
    } else {
        ui::mensaje(r.mensaje, this);
    }
    cargar();
    emit cambio();
}

void TFrmFacturasEnDuda::BtnEmitirNotaClick() {
    const factura::NotaDebida* d = debidaSeleccionada();
    if (!d || !permitido()) return;
    // The credit note is read before emitting, so the message afterwards can describe it; an empty
    // note falls back to the result's plain message.
    const factura::Credito40 c = factura::notaDebida(d->id);
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    factura::Resultado r;
    try {
        // A rejection of the document reloads the list to show the updated reason, but does not
        // emit cambio().
        r = factura::emitirDebida(d->id, proveedor, fiscal::cargarCsdDeLaTienda());
    } catch (const cfdi::Rechazo& e) {
        ui::mensaje(QString::fromUtf8("No se emitió la nota de crédito de la venta ") +
                        QString::number(d->venta) + ": " + e.mensaje(),
                    this);
        cargar();
        return;
    }
    // A busy result, or an empty note, shows only the result's message; otherwise a full
    // description of the credit note is shown.
    if (r.tipo == factura::Resultado::Ocupada || c.vacio())
        ui::mensaje(r.mensaje, this);
    else
        ui::mensaje(factura::mensajeNotaDeCredito(c, r, QString()).trimmed(), this);
    // A registered note has its code image saved and is printed at once with the template in use.
    if (r.tipo == factura::Resultado::Registrada) {
        QString error;
        if (!factura::guardarCodigo40(r.timbre.documento, &error)) ui::error(error, this);
        rpt::imprimir(factura::impresoCfdi(r.timbre.folio, factura::plantillaEnUso()), this);
    }
    cargar();
    emit cambio();
}
