/*
 * Checks held pages for texts that overflow their box or overlap. tinta() measures a text with the
 * engine's font, flags and fitted text in engine units, then converts back to millimetres;
 * defectos() flags each text wider than its box, then compares every pair on a page. A document
 * composed in parts holds no pages, so it yields no lines.
 */
#include "printing/Revision.h"

#include <QFontMetricsF>

#include "printing/Motor.h"

namespace rpt {

namespace {
// Below a tenth of a millimetre no reader sees two texts touch.
constexpr double kTolerancia = 0.1;

QString cita(const QString& t) {
    QString c = t.simplified();
    // A 50-character text keeps its first 37 characters plus "...", so every quote is at most 40.
    if (c.size() > 40) c = c.left(37) + "...";
    return QString::fromUtf8("«%1»").arg(c);
}
}  // namespace

QRectF tinta(const ItemImpreso& item) {
    if (item.tipo != Elemento::Texto || item.texto.isEmpty()) return QRectF();
    QFontMetricsF fm(motor::fuente(item.estilo));
    const double k = motor::kUnidadesPorMm;
    QRectF caja(item.rect.topLeft() * k, item.rect.size() * k);
    QRectF r = fm.boundingRect(caja, motor::banderas(item.estilo),
                               motor::textoEnCaja(item.texto, item.estilo, item.rect.width()));
    return QRectF(r.topLeft() / k, r.size() / k);
}

QStringList defectos(const Documento& d) {
    QStringList r;
    for (int p = 0; p < d.paginas.size(); ++p) {
        QList<const ItemImpreso*> textos;
        for (const BandaImpresa& b : d.paginas.at(p).bandas)
            for (const ItemImpreso& it : b.items)
                if (it.tipo == Elemento::Texto && !it.texto.trimmed().isEmpty()) textos << &it;
        const QString pagina = QString::fromUtf8("página %1: ").arg(p + 1);
        QList<QRectF> tintas;
        for (const ItemImpreso* it : textos) {
            QRectF t = tinta(*it);
            tintas << t;
            // Only the width is checked here; a text too tall shows up only when it overlaps
            // another.
            if (t.width() > it->rect.width() + kTolerancia)
                r << pagina + QString::fromUtf8("%1 no cabe en su espacio").arg(cita(it->texto));
        }
        for (int i = 0; i < textos.size(); ++i)
            for (int j = i + 1; j < textos.size(); ++j) {
                QRectF x = tintas.at(i).intersected(tintas.at(j));
                // Each pair is tested once; an overlap under 0.1 mm in either direction is
                // ignored.
                if (x.width() > kTolerancia && x.height() > kTolerancia)
                    r << pagina + QString::fromUtf8("%1 se encima con %2")
                                      .arg(cita(textos.at(i)->texto), cita(textos.at(j)->texto));
            }
    }
    return r;
}

}  // namespace rpt
