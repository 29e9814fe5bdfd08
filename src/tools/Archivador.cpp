/*
 * Writes files into a gzip-compressed tar archive through libarchive, and reads such archives back
 * to list or extract their regular files. A write goes to the destination plus ".tmp", and the
 * real name is replaced only after the archive closes without error. Extraction makes two passes:
 * revisarTamanos reads every header first and checks the declared sizes against the per-name
 * limits and the free disk space, and only then does extraer reopen the archive and write files.
 * The free-space figure can be overridden for the whole process with fijarEspacioLibre, which all
 * later extractions share.
 */
#include "tools/Archivador.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cstdio>
#include <memory>
#include "db/DataFolder.h"

namespace archivador {

namespace {
// Deleter for Puntero, so the libarchive handle is freed on every return path, early failures
// included.
struct Libera {
    void operator()(archive* a) const { archive_free(a); }
};
using Puntero = std::unique_ptr<archive, Libera>;

// Stores the message only when the caller passed a destination, and always returns false so
// callers can write `return falla(...)`.
bool falla(QString* error, const QString& texto) {
    if (error) *error = texto;
    return false;
}

// libarchive may have no message for a failure, so a fixed text is used instead.
QString motivo(archive* a) {
    const char* t = archive_error_string(a);
    return t ? QString::fromUtf8(t) : QString("error desconocido");
}

// Prefers the UTF-8 name and falls back to the local 8-bit one; an entry with neither gets an
// empty name, which nombreSeguro refuses.
QString nombreDe(archive_entry* e) {
    if (const char* u = archive_entry_pathname_utf8(e)) return QString::fromUtf8(u);
    if (const char* p = archive_entry_pathname(e)) return QString::fromLocal8Bit(p);
    return QString();
}

// A name that stays inside the extraction folder.
bool nombreSeguro(const QString& n) {
    // "Imagenes/12.jpg" passes, while "/etc/x", "a\\b" and "Imagenes/../x" fail, the last one in
    // the loop over the '/' parts.
    if (n.isEmpty() || n.startsWith('/') || n.contains('\\') || n.contains(QChar(0))) return false;
    for (const QString& parte : n.split('/'))
        if (parte == "..") return false;
    return true;
}

// Returns nullptr with the error set when the file can't be opened; reads use 64 KiB blocks.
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

// The total for progress is the sum of the source sizes on disk, counted before any file is
// opened.
bool escribir(const QString& destino, const QList<Entrada>& entradas, const Avance& avance, QString* error) {
    qint64 total = 0, hecho = 0;
    for (const Entrada& e : entradas) total += QFileInfo(e.ruta).size();

    const QString temporal = destino + ".tmp";
    if (!datos::crearArchivoVacio(temporal, error)) return false;
    Puntero a(archive_write_new());
    archive_write_add_filter_gzip(a.get());
    archive_write_set_format_pax_restricted(a.get());
    if (archive_write_open_filename(a.get(), QFile::encodeName(temporal).constData()) != ARCHIVE_OK)
        return falla(error, QString("No se pudo crear el respaldo %1: %2").arg(destino, motivo(a.get())));

    QString problema;
    // One 64 KiB buffer is reused for every file.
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
        // A failed header sets problema, which keeps the data loop from running; the entry is
        // freed either way.
        if (archive_write_header(a.get(), e) != ARCHIVE_OK) problema = motivo(a.get());
        archive_entry_free(e);
        while (problema.isEmpty() && !f.atEnd()) {
            const qint64 n = f.read(bloque.data(), bloque.size());
            if (n < 0) {
                problema = QString("No se pudo leer %1.").arg(ent.ruta);
            } else if (n > 0 && archive_write_data(a.get(), bloque.constData(), size_t(n)) != n) {
                problema = motivo(a.get());
            }
            // qMax keeps a failed read's -1 from lowering the running count.
            hecho += qMax<qint64>(n, 0);
        }
        if (!problema.isEmpty()) break;
        // Progress is reported once per file, after all its data, not once per block.
        if (avance) avance(hecho, total);
    }
    // The archive is closed only when nothing failed before; a failing close, which finishes the
    // compressed stream, still counts as a failure.
    if (problema.isEmpty() && archive_write_close(a.get()) != ARCHIVE_OK) problema = motivo(a.get());
    // The handle is freed before the temporary file is removed or renamed, so it is no longer held
    // open.
    a.reset();
    if (!problema.isEmpty()) {
        QFile::remove(temporal);
        return falla(error, QString("No se pudo escribir el respaldo %1: %2").arg(destino, problema));
    }
    // std::rename's behaviour when the target exists is implementation-defined, so the old archive
    // is removed first.
    QFile::remove(destino);
    if (std::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        QFile::remove(temporal);
        return falla(error, QString("No se pudo guardar el respaldo %1.").arg(destino));
    }
    return true;
}

namespace {
// Negative means "ask the disk"; set by fijarEspacioLibre.
qint64 g_espacioLibre = -1;

// For example, 1572864 bytes gives "1.5 MB".
QString megas(qint64 bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + " MB";
}

qint64 espacioLibre(const QString& carpeta) {
    if (g_espacioLibre >= 0) return g_espacioLibre;
    // The folder may not exist yet: its nearest existing parent is on the same disk.
    QString c = QFileInfo(carpeta).absoluteFilePath();
    while (!QFileInfo::exists(c) && QFileInfo(c).absolutePath() != c) c = QFileInfo(c).absolutePath();
    return QStorageInfo(c).bytesAvailable();
}

// The sizes the archive declares for the entries to extract, checked against the limits
// before the first byte is written.
bool revisarTamanos(const QString& archivo, const QString& carpeta,
                    const std::function<bool(const QString&)>& aceptar, const Maximo& maximo, QString* error) {
    Puntero a = abrirLectura(archivo, error);
    if (!a) return false;
    archive_entry* e = nullptr;
    qint64 total = 0;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return falla(error, QString("El respaldo %1 está dañado: %2").arg(archivo, motivo(a.get())));
        const QString nombre = nombreDe(e);
        // Uses the same filter as extraer, so only files that will be written add to the total.
        if (archive_entry_filetype(e) != AE_IFREG || (aceptar && !aceptar(nombre))) continue;
        // Without a declared size the total can't be known, so the whole archive is refused.
        if (!archive_entry_size_is_set(e))
            return falla(error, QString("El respaldo %1 no dice el tamaño de %2.").arg(archivo, nombre));
        const qint64 tamano = archive_entry_size(e);
        // No maximo means no per-entry limit: an entry of 12 MB fails a 10 MB limit, but passes
        // when the limit is 0.
        const qint64 limite = maximo ? maximo(nombre) : 0;
        if (tamano < 0 || (limite > 0 && tamano > limite))
            return falla(error, QString("El respaldo %1 contiene %2 de %3; un archivo así no pasa de %4. No se "
                                        "restauró nada.")
                                    .arg(archivo, nombre, megas(tamano), megas(limite)));
        total += tamano;
    }
    const qint64 libre = espacioLibre(carpeta);
    // For example, 100 MB of entries plus the 64 MB margin needs 164 MB, so 150 MB free is
    // refused.
    if (total + kMargenLibre > libre)
        return falla(error, QString("El respaldo %1 necesita %2 y el disco tiene %3 libres. No se restauró nada.")
                                .arg(archivo, megas(total + kMargenLibre), megas(qMax<qint64>(0, libre))));
    return true;
}
}  // namespace

// A negative value makes espacioLibre ask the disk again.
void fijarEspacioLibre(qint64 bytes) {
    g_espacioLibre = bytes;
}

bool extraer(const QString& archivo, const QString& carpeta,
             const std::function<bool(const QString&)>& aceptar, const Avance& avance, QString* error,
             const Maximo& maximo) {
    // The check runs on its own open of the archive, so nothing is written when it fails.
    if (!revisarTamanos(archivo, carpeta, aceptar, maximo, error)) return false;
    Puntero a = abrirLectura(archivo, error);
    if (!a) return false;
    // Progress is measured in compressed bytes: archive_filter_bytes(-1) is the raw input read so
    // far, capped at the file's size.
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
        // The name is checked before aceptar, so an unsafe name stops the extraction even when it
        // would have been skipped; files written for earlier entries stay.
        if (!nombreSeguro(nombre))
            return falla(error,
                         QString("El respaldo %1 contiene un nombre no válido: %2").arg(archivo, nombre));
        if (aceptar && !aceptar(nombre)) continue;
        const QString ruta = carpeta + "/" + nombre;
        QFile f(ruta);
        if (!datos::abrirParaEscribir(f))
            return falla(error, QString("No se pudo escribir %1.").arg(ruta));
        const qint64 declarado = archive_entry_size(e);
        qint64 escrito = 0;
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), bloque.data(), size_t(bloque.size()));
            if (n == 0) break;
            if (n < 0)
                return falla(error, QString("El respaldo %1 está dañado: %2").arg(archivo, motivo(a.get())));
            escrito += n;
            // Catches data longer than the size the first pass accepted.
            if (escrito > declarado)
                return falla(error, QString("El respaldo %1 está dañado: %2 es más largo de lo que dice.")
                                        .arg(archivo, nombre));
            if (f.write(bloque.constData(), n) != n)
                return falla(error, QString("No se pudo escribir %1.").arg(ruta));
        }
        // Each file is flushed before the next header is read, so a failed write is reported for
        // the right file.
        if (!f.flush()) return falla(error, QString("No se pudo escribir %1.").arg(ruta));
        if (avance) avance(qMin(total, qint64(archive_filter_bytes(a.get(), -1))), total);
    }
    return true;
}

// nombres may be null; then only the headers are read, which tells whether the file is a readable
// archive.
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
        // The entry's data is skipped so the next header can be read.
        archive_read_data_skip(a.get());
    }
}

}  // namespace archivador
