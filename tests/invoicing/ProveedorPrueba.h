#pragma once
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTest>

#include "common/Configuracion.h"
#include "invoicing/ConexionRemota32.h"

// The invoicing provider's stand-in started by CTest for this folder's tests: where it
// listens, and what it has received.
struct ProveedorPrueba {
    QString http, https, espacio, autoridad, peticionesUrl;

    static ProveedorPrueba leer() {
        ProveedorPrueba p;
        QFile f(qEnvironmentVariable("REFA_PROVEEDOR_PRUEBA"));
        if (!f.open(QIODevice::ReadOnly)) qFatal("the invoicing provider's stand-in is not running");
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        p.http = o["http"].toString();
        p.https = o["https"].toString();
        p.espacio = o["espacio"].toString();
        p.autoridad = o["autoridad"].toString();
        p.peticionesUrl = o["peticiones"].toString();
        return p;
    }

    // A destination on plain HTTP, or on HTTPS trusting the stand-in's authority.
    fel::Destino destino(bool tls = false, bool confiar = true, int segundos = 20) const {
        fel::Destino d;
        d.url = tls ? https : http;
        d.espacioNombres = espacio;
        d.segundos = segundos;
        if (tls && confiar) d.autoridadesAdicionales = QSslCertificate::fromPath(autoridad);
        return d;
    }

    // Points the store's settings at the stand-in (what a store does by hand).
    void configurar(int segundos = 20) const {
        config::escribir(config::UrlServicio, http);
        config::escribir(config::EspacioNombres, espacio);
        config::escribir(config::TiempoEspera, QString::number(segundos));
    }

    // Every request received so far, oldest first.
    QJsonArray peticiones() const {
        QNetworkAccessManager red;
        QNetworkReply* r = red.get(QNetworkRequest(QUrl(peticionesUrl)));
        QEventLoop ciclo;
        QObject::connect(r, &QNetworkReply::finished, &ciclo, &QEventLoop::quit);
        ciclo.exec();
        const QJsonArray a = QJsonDocument::fromJson(r->readAll()).array();
        r->deleteLater();
        return a;
    }

    // The last request whose first access key is `rfc` (tests use a key of their own).
    // The requests this store could have sent: those with its RFC, or with no keys at all.
    // Other tests running at the same time send their own RFC to the same stand-in.
    int deLaTienda(const QString& rfc) const {
        int n = 0;
        for (const QJsonValue& v : peticiones()) {
            const QJsonArray claves = v.toObject()["parametros"].toObject()["datosUsuario"].toArray();
            if (claves.isEmpty() || claves.at(0).toString().isEmpty() || claves.at(0).toString() == rfc) ++n;
        }
        return n;
    }

    QJsonObject ultima(const QString& rfc) const {
        const QJsonArray a = peticiones();
        for (qsizetype i = a.size() - 1; i >= 0; --i) {
            const QJsonObject o = a[i].toObject();
            const QJsonArray claves = o["parametros"].toObject()["datosUsuario"].toArray();
            if (!claves.isEmpty() && claves.at(0).toString() == rfc) return o;
        }
        return {};
    }
};

// An array as the stand-in recorded it; a missing array (null) is not an empty one.
inline QStringList arreglo(const QJsonObject& peticion, const QString& nombre) {
    const QJsonValue v = peticion["parametros"].toObject()[nombre];
    if (!v.isArray()) return {"<falta>"};
    QStringList r;
    for (const QJsonValue& e : v.toArray()) r << (e.isNull() ? QString("<nulo>") : e.toString());
    return r;
}
