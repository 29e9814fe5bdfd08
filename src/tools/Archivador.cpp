#include "tools/Archivador.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace archivador {

namespace {
struct Libera {
    void operator()(archive* a) const { archive_free(a); }
};
using Puntero = std::unique_ptr<archive, Libera>;

bool falla(QString* error, const QString& texto) {
    if (error) *error = texto;
    return false;
}

QString motivo(archive* a) {
    const char* t = archive_error_string(a);
    return t ? QString::fromUtf8(t) : QString("error desconocido");
}

QString nombreDe(archive_entry* e) {
    if (const char* u = archive_entry_pathname_utf8(e)) return QString::fromUtf8(u);
    if (const char* p = archive_entry_pathname(e)) return QString::fromLocal8Bit(p);
    return QString();
}

// A name that stays inside the extraction folder.
bool nombreSeguro(const QString& n) {
    if (n.isEmpty() || n.startsWith('/') || n.contains('\\') || n.contains(QChar(0))) return false;
    for (const QString& parte : n.split('/'))
        if (parte == "..") return false;
    return true;
}

Puntero abrirLectura(const QString& archivo, QString* error) {
    Puntero a(archive_read_new());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivo).constData(), 1 << 16) != ARCHIVE_OK) {
        falla(error, QString("No se pudo abrir el respaldo %1: %2").arg(archivo, motivo(a.get())));
        return nullptr;
    }
    return a;
}
}  // namespace

bool escribir(const QString& destino, const QList<Entrada>& entradas, const Avance& avance, QString* error) {
    qint64 total = 0, hecho = 0;
    for (const Entrada& e : entradas) total += QFileInfo(e.ruta).size();

    const QString temporal = destino + ".tmp";
    QFile::remove(temporal);
    Puntero a(archive_write_new());
    archive_write_add_filter_gzip(a.get());
    archive_write_set_format_pax_restricted(a.get());
    if (archive_write_open_filename(a.get(), QFile::encodeName(temporal).constData()) != ARCHIVE_OK)
        return falla(error, QString("No se pudo crear el respaldo %1: %2").arg(destino, motivo(a.get())));

    QString problema;
    QByteArray bloque(1 << 16, Qt::Uninitialized);
    for (const Entrada& ent : entradas) {
        QFile f(ent.ruta);
        if (!f.open(QIODevice::ReadOnly)) {
            problema = QString("No se pudo leer %1.").arg(ent.ruta);
            break;
        }
        QFileInfo fi(ent.ruta);
        archive_entry* e = archive_entry_new();
        archive_entry_update_pathname_utf8(e, ent.nombre.toUtf8().constData());
        archive_entry_set_size(e, f.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, fi.lastModified().toSecsSinceEpoch(), 0);
        if (archive_write_header(a.get(), e) != ARCHIVE_OK) problema = motivo(a.get());
        archive_entry_free(e);
        while (problema.isEmpty() && !f.atEnd()) {
            const qint64 n = f.read(bloque.data(), bloque.size());
            if (n < 0) {
                problema = QString("No se pudo leer %1.").arg(ent.ruta);
            } else if (n > 0 && archive_write_data(a.get(), bloque.constData(), size_t(n)) != n) {
                problema = motivo(a.get());
            }
            hecho += qMax<qint64>(n, 0);
        }
        if (!problema.isEmpty()) break;
        if (avance) avance(hecho, total);
    }
    if (problema.isEmpty() && archive_write_close(a.get()) != ARCHIVE_OK) problema = motivo(a.get());
    a.reset();
    if (!problema.isEmpty()) {
        QFile::remove(temporal);
        return falla(error, QString("No se pudo escribir el respaldo %1: %2").arg(destino, problema));
    }
    QFile::remove(destino);
    if (std::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        QFile::remove(temporal);
        return falla(error, QString("No se pudo guardar el respaldo %1.").arg(destino));
    }
    return true;
}

bool extraer(const QString& archivo, const QString& carpeta,
             const std::function<bool(const QString&)>& aceptar, const Avance& avance, QString* error) {
    Puntero a = abrirLectura(archivo, error);
    if (!a) return false;
    const qint64 total = QFileInfo(archivo).size();
    archive_entry* e = nullptr;
    QByteArray bloque(1 << 16, Qt::Uninitialized);
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return falla(error, QString("El respaldo %1 está dañado: %2").arg(archivo, motivo(a.get())));
        const QString nombre = nombreDe(e);
        if (archive_entry_filetype(e) != AE_IFREG) continue;
        if (!nombreSeguro(nombre))
            return falla(error,
                         QString("El respaldo %1 contiene un nombre no válido: %2").arg(archivo, nombre));
        if (aceptar && !aceptar(nombre)) continue;
        const QString ruta = carpeta + "/" + nombre;
        if (!QDir().mkpath(QFileInfo(ruta).absolutePath()))
            return falla(error, QString("No se pudo crear la carpeta de %1.").arg(ruta));
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return falla(error, QString("No se pudo escribir %1.").arg(ruta));
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), bloque.data(), size_t(bloque.size()));
            if (n == 0) break;
            if (n < 0)
                return falla(error, QString("El respaldo %1 está dañado: %2").arg(archivo, motivo(a.get())));
            if (f.write(bloque.constData(), n) != n)
                return falla(error, QString("No se pudo escribir %1.").arg(ruta));
        }
        if (!f.flush()) return falla(error, QString("No se pudo escribir %1.").arg(ruta));
        if (avance) avance(qMin(total, qint64(archive_filter_bytes(a.get(), -1))), total);
    }
    return true;
}

bool listar(const QString& archivo, QStringList* nombres, QString* error) {
    Puntero a = abrirLectura(archivo, error);
    if (!a) return false;
    archive_entry* e = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) return true;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return falla(error, QString("El respaldo %1 está dañado: %2").arg(archivo, motivo(a.get())));
        if (archive_entry_filetype(e) == AE_IFREG && nombres) nombres->append(nombreDe(e));
        archive_read_data_skip(a.get());
    }
}

}  // namespace archivador
