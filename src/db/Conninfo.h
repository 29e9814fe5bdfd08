#pragma once
#include <QList>
#include <QString>

// A libpq connection string ("host=... dbname=... user=... password='a b'") read as its
// settings, in order: each key, its value (quotes and escapes resolved) and the setting's
// text as written.
namespace conninfo {

struct Ajuste {
    QString clave;
    QString valor;
    QString texto;
};

inline QList<Ajuste> leer(const QString& c) {
    QList<Ajuste> r;
    qsizetype i = 0;
    const qsizetype n = c.size();
    while (i < n) {
        while (i < n && c[i].isSpace()) ++i;
        if (i >= n) break;
        const qsizetype inicio = i;
        const qsizetype igual = c.indexOf('=', i);
        if (igual < 0) {
            r << Ajuste{QString(), QString(), c.mid(i).trimmed()};
            break;
        }
        Ajuste a;
        a.clave = c.mid(i, igual - i).trimmed();
        i = igual + 1;
        while (i < n && c[i].isSpace()) ++i;
        if (i < n && c[i] == '\'') {
            ++i;
            while (i < n && c[i] != '\'') {
                if (c[i] == '\\' && i + 1 < n) ++i;
                a.valor += c[i++];
            }
            ++i;
        } else {
            while (i < n && !c[i].isSpace()) a.valor += c[i++];
        }
        a.texto = c.mid(inicio, i - inicio).trimmed();
        r << a;
    }
    return r;
}

}  // namespace conninfo
