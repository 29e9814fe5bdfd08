#pragma once
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The SMTP stand-in (smtp_prueba.py) started for one test in the mode it needs, on
// loopback; what it accepted is read back as its own parser saw it.
class SmtpPrueba {
  public:
    explicit SmtpPrueba(const QString& modo, const QStringList& extra = {}) {
        // REFA_SMTP_CONSERVAR=1 keeps what the stand-in received, to look at it.
        if (!qEnvironmentVariableIsEmpty("REFA_SMTP_CONSERVAR")) {
            dir_.setAutoRemove(false);
            qInfo("SMTP stand-in folder: %s", qPrintable(dir_.path()));
        }
        p_.setProgram("/usr/bin/python3");
        p_.setArguments(QStringList{QString(REFA_RAIZ) + "/tests/common/correo/smtp_prueba.py", "--modo",
                                    modo, "--carpeta", dir_.path()} +
                        extra);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start();
        if (!p_.waitForStarted(10000)) qFatal("the SMTP stand-in did not start");
        while (puerto_ == 0 && p_.waitForReadyRead(10000)) {
            const QByteArray l = p_.readLine().trimmed();
            if (l.startsWith("PUERTO ")) puerto_ = l.mid(7).toInt();
        }
        if (puerto_ == 0) qFatal("the SMTP stand-in did not say its port");
    }
    ~SmtpPrueba() {
        p_.closeWriteChannel();  // it ends when its input closes
        if (!p_.waitForFinished(5000)) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    int puerto() const { return puerto_; }
    QString carpeta() const { return dir_.path(); }
    // The messages accepted, in order.
    QList<QJsonObject> recibidos() const {
        QList<QJsonObject> r;
        for (int n = 1;; ++n) {
            QFile f(dir_.filePath(QString::number(n) + ".json"));
            if (!f.open(QIODevice::ReadOnly)) break;
            r << QJsonDocument::fromJson(f.readAll()).object();
        }
        return r;
    }
    QByteArray crudo(int n) const {
        QFile f(dir_.filePath(QString::number(n) + ".eml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // An attachment's bytes by file name; empty when it is not there.
    static QByteArray adjunto(const QJsonObject& m, const QString& nombre) {
        for (const QJsonValue& v : m["adjuntos"].toArray())
            if (v.toObject()["nombre"].toString() == nombre)
                return QByteArray::fromBase64(v.toObject()["datos"].toString().toLatin1());
        return {};
    }

  private:
    QTemporaryDir dir_;
    QProcess p_;
    int puerto_ = 0;
};
