#pragma once
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include "CsdDePrueba.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "db/Reloj.h"
#include "db/Secreto.h"
#include "invoicing/ConexionRemota32.h"
#include "invoicing/Factura40.h"

// The 4.0 provider's stand-in started by CTest (tests/cfdi): where it listens, what it
// received, and a test store set up to invoice in 4.0 through it.
struct Proveedor40Prueba {
    QString url;

    static Proveedor40Prueba leer() {
        QFile f(qEnvironmentVariable("REFA_PROVEEDOR40"));
        if (!f.open(QIODevice::ReadOnly)) qFatal("the 4.0 provider's stand-in is not running");
        return {QJsonDocument::fromJson(f.readAll()).object()["url"].toString()};
    }
    QJsonArray peticiones() const {
        const fel::RespuestaHttp r = fel::postUnaVez(QUrl(url + "/peticiones"), {}, {}, {}, 10000, "GET");
        return QJsonDocument::fromJson(r.cuerpo).array();
    }
    // The stamping requests of the current test store received after the first `desde`
    // requests (of any store); each says the "uuid" it got and whether it made a "nuevo" stamp.
    QList<QJsonObject> timbrados(qsizetype desde = 0) const {
        const QJsonArray a = peticiones();
        QList<QJsonObject> r;
        for (qsizetype i = desde; i < a.size(); ++i) {
            const QJsonObject o = a[i].toObject();
            if (o["ruta"].toString() == "/timbrar" && o["modo"].toString().endsWith("-" + marca())) r << o;
        }
        return r;
    }

    // The current test store's mark in the provider's user names ("<mode>-<mark>"): tests
    // running at once against the one stand-in tell their own requests apart.
    static QString& marca() {
        static QString m;
        return m;
    }

    // The open test store invoices in 4.0 through the stand-in: the store's fiscal data, its
    // certificate loaded as an administrator loads it, the provider's account `cuenta` (it
    // chooses how the stand-in answers). The real clock: the stand-in stamps documents of the
    // last 72 hours. Returns the first folio, one of its own so that no two stores of a run
    // make the same document.
    static int configurarTienda(const QString& url, const prueba::CsdDePrueba& csd, const QString& contrasena,
                                const QString& cuenta) {
        reloj::liberar();
        marca() = QUuid::createUuid().toString(QUuid::Id128).left(12);
        static int siguiente = int(QDateTime::currentSecsSinceEpoch() % 100000) * 100;
        const int folio = siguiente += 10;
        config::escribir(config::RazonSocial, "CASA TOLVANE");
        config::escribir(factura::cfg40::Regimen, "601");
        config::escribir(factura::cfg40::CodigoPostal, "44100");
        config::escribir(factura::cfg40::Serie, "A");
        config::escribir(factura::cfg40::SiguienteFolio, QString::number(folio));
        config::escribir(factura::cfg40::Version, "4.0");
        config::escribir(config::TipoFactura, "3");
        config::escribir(config::TiempoEspera, "20");
        fiscal::cargarCertificado(csd.archivoCer, QString(csd.archivoCer).replace(".cer", ".key"),
                                  contrasena);
        config::escribir(factura::cfg40::UrlProveedor, url);
        cuentaProveedor(cuenta);
        return folio;
    }
    static void cuentaProveedor(const QString& cuenta) {
        config::escribir(factura::cfg40::UsuarioProveedor, cuenta + "-" + marca());
        config::escribir(factura::cfg40::ContrasenaProveedor, secreto::cifrar("clave"));
    }
    // A customer with complete fiscal data (a person).
    static void datosFiscales(int cliente) {
        db::ejecutar(
            "update tblcat_clientes set RFC = 'XOJI740919U48', NombreFiscal = :n, CPFAC = '76000', "
            "RegimenFiscal = '612', UsoCFDI = 'G01', Email = 'ingrid@correo.mx' where Id = :id",
            {{"n", QString("INGRID XODAR JIMÉNEZ")}, {"id", cliente}});
    }
};
