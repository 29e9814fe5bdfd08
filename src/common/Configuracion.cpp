/*
 * Reads and writes the store's settings in tbl_app_configuracion, one row per Id, and groups them
 * into the structures the screens use. Single values go through valor and escribir. The provider's
 * keys, the invoice mode and the store's heading are each read by one query whose first row fills
 * a structure, and the fields stay empty when no row comes back. Every write goes through
 * escribirSinTransaccion inside a db::Transaccion, so settings saved together land all or none.
 * The provider's password is encrypted before it is stored and decrypted on the way out; one that
 * cannot be decrypted is flagged in Claves.passIlegible.
 */
#include "common/Configuracion.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "db/DataFolder.h"
#include "db/Secreto.h"
#include "db/Sql.h"

namespace config {

namespace {
// One row in every case: a missing setting is a null sub-select, read as empty.
const char* kQConf =
    "select (select Valor from tbl_app_configuracion where Id = 71) as RFC, "
    "(select Valor from tbl_app_configuracion where Id = 72) as Cuenta, "
    "(select Valor from tbl_app_configuracion where Id = 73) as Pass";
const char* kQconfiguracion =
    "select (select Valor from tbl_app_configuracion where Id = 69) as tipofac, "
    "(select Valor from tbl_app_configuracion where Id = 71) as Rfcrac, "
    "(select Valor from tbl_app_configuracion where Id = 72) as Cuentarac, "
    "(select Valor from tbl_app_configuracion where Id = 73) as Passwordrac";
const char* kQtipoFactura = "select * from Tbl_app_configuracion where id = 69";
const char* kActualizar = "update tbl_app_configuracion set Valor = :valor where Id = :id";
const char* kCrear =
    "insert into tbl_app_configuracion (Id, Nombre, Valor) select :id, '', :valor "
    "where not exists (select 1 from tbl_app_configuracion where Id = :id2)";

// A false return from secreto::descifrar marks the password unreadable, while the RFC and account
// are handed out as read.
Claves leidas(const QString& rfc, const QString& cuenta, const QString& guardado) {
    Claves c{rfc, cuenta, QString()};
    c.passIlegible = !secreto::descifrar(guardado, &c.pass);
    return c;
}

void escribirSinTransaccion(int id, const QString& v) {
    // A value is never lost to a missing row: the row is created instead.
    db::ejecutar(kActualizar, {{"valor", v}, {"id", id}});
    // When the row exists, the update already set it and the not-exists test stops the insert.
    // When it is missing, the update touched nothing and the insert creates it with an empty
    // Nombre.
    db::ejecutar(kCrear, {{"id", id}, {"valor", v}, {"id2", id}});
}
}  // namespace

QString valor(int id) {
    const QString v =
        db::valorUnico("select Valor from tbl_app_configuracion where Id = :id", {{"id", id}}).toString();
    // Only the provider's password is stored encrypted; every other setting is returned as stored.
    if (id != PassProveedor) return v;
    QString claro;
    secreto::descifrar(v, &claro);
    return claro;
}

void escribir(int id, const QString& v) {
    const QString guardado = id == PassProveedor ? secreto::cifrar(v) : v;
    db::Transaccion t;
    escribirSinTransaccion(id, guardado);
    t.confirmar();
}

Claves claves() {
    db::Consulta q(kQConf);
    q.abrir();
    Claves c;
    if (q.primero()) c = leidas(q.texto("RFC"), q.texto("Cuenta"), q.texto("Pass"));
    q.cerrar();
    return c;
}

void guardarClaves(const Claves& c) {
    const QString pass = secreto::cifrar(c.pass);
    db::Transaccion t;
    escribirSinTransaccion(RfcProveedor, c.rfc);
    escribirSinTransaccion(CuentaProveedor, c.cuenta);
    escribirSinTransaccion(PassProveedor, pass);
    t.confirmar();
}

TipoYClaves tipoYClaves() {
    db::Consulta q(kQconfiguracion);
    q.abrir();
    TipoYClaves r;
    if (q.primero()) {
        r.tipofac = q.texto("tipofac");
        r.claves = leidas(q.texto("Rfcrac"), q.texto("Cuentarac"), q.texto("Passwordrac"));
    }
    q.cerrar();
    return r;
}

QString tipoFactura() {
    db::Consulta q(kQtipoFactura);
    q.abrir();
    QString r = q.primero() ? q.texto("Valor") : QString();
    q.cerrar();
    return r;
}

bool facturaElectronica(const QString& tipofac) {
    return tipofac == "3";
}

void fijarFacturaElectronica(bool electronica) {
    escribir(TipoFactura, electronica ? "3" : "1");
}

Tienda tienda() {
    db::Consulta q("select Id, Valor from tbl_app_configuracion where Id between 78 and 85");
    q.abrir();
    QHash<int, QString> v;
    // Ids without a row never enter the hash, and operator[] below gives an empty string for them.
    for (bool hay = q.primero(); hay; hay = q.siguiente()) v[q.entero("Id")] = q.texto("Valor");
    q.cerrar();
    // Listed in the order of Tienda's fields, which is the order of Ids 78 to 85.
    return {v[NombreTienda], v[RazonSocial], v[RfcTienda], v[RegimenFiscal],
            v[Domicilio],    v[Telefonos],   v[Correo],    v[Logo]};
}

QString archivoLogo(const QString& logo) {
    QString nombre = logo.trimmed();
    if (nombre.isEmpty()) return QString();
    // A relative name such as logo.png is looked for in the data folder; a folder or a missing
    // file gives an empty result.
    QString ruta = QDir::isAbsolutePath(nombre) ? nombre : QDir(datos::carpeta()).filePath(nombre);
    return QFileInfo(ruta).isFile() ? ruta : QString();
}

QString espacioNombresDe(const QString& url) {
    QUrl u(url.trimmed());
    // An address that does not parse, or has no host, yields no namespace.
    if (!u.isValid() || u.host().isEmpty()) return QString();
    return u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString() +
           "/ConexionRemotaCFDI";
}

Servicio servicio() {
    Servicio s;
    s.url = valor(UrlServicio).trimmed();
    s.espacioNombres = valor(EspacioNombres).trimmed();
    if (s.espacioNombres.isEmpty()) s.espacioNombres = espacioNombresDe(s.url);
    bool ok = false;
    // "30" gives 30 seconds and "900" is capped at 600, while "", "abc" or "0" fall back to 60.
    int seg = valor(TiempoEspera).trimmed().toInt(&ok);
    // A blank or nonsensical value never means "wait for ever".
    s.segundos = ok && seg > 0 ? qMin(seg, 600) : 60;
    return s;
}

}  // namespace config
