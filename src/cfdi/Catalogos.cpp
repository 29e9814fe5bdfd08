#include "cfdi/Catalogos.h"

#include <QDate>
#include <QRegularExpression>

namespace cfdi {

const QList<Regimen>& regimenesFiscales() {
    static const QList<Regimen> r = {
        {"601", QString::fromUtf8("General de Ley Personas Morales"), false, true},
        {"603", QString::fromUtf8("Personas Morales con Fines no Lucrativos"), false, true},
        {"605", QString::fromUtf8("Sueldos y Salarios e Ingresos Asimilados a Salarios"), true, false},
        {"606", QString::fromUtf8("Arrendamiento"), true, false},
        {"607", QString::fromUtf8("Régimen de Enajenación o Adquisición de Bienes"), true, false},
        {"608", QString::fromUtf8("Demás ingresos"), true, false},
        {"610", QString::fromUtf8("Residentes en el Extranjero sin Establecimiento Permanente en México"),
         true, true},
        {"611", QString::fromUtf8("Ingresos por Dividendos (socios y accionistas)"), true, false},
        {"612", QString::fromUtf8("Personas Físicas con Actividades Empresariales y Profesionales"), true,
         false},
        {"614", QString::fromUtf8("Ingresos por intereses"), true, false},
        {"615", QString::fromUtf8("Régimen de los ingresos por obtención de premios"), true, false},
        {"616", QString::fromUtf8("Sin obligaciones fiscales"), true, false},
        {"620", QString::fromUtf8("Sociedades Cooperativas de Producción que optan por diferir sus ingresos"),
         false, true},
        {"621", QString::fromUtf8("Incorporación Fiscal"), true, false},
        {"622", QString::fromUtf8("Actividades Agrícolas, Ganaderas, Silvícolas y Pesqueras"), false, true},
        {"623", QString::fromUtf8("Opcional para Grupos de Sociedades"), false, true},
        {"624", QString::fromUtf8("Coordinados"), false, true},
        {"625",
         QString::fromUtf8(
             "Régimen de las Actividades Empresariales con ingresos a través de Plataformas Tecnológicas"),
         true, false},
        {"626", QString::fromUtf8("Régimen Simplificado de Confianza"), true, true},
    };
    return r;
}

const QList<Clave>& usosCfdi() {
    static const QList<Clave> u = {
        {"G01", QString::fromUtf8("Adquisición de mercancías")},
        {"G02", QString::fromUtf8("Devoluciones, descuentos o bonificaciones")},
        {"G03", QString::fromUtf8("Gastos en general")},
        {"I08", QString::fromUtf8("Otra maquinaria y equipo")},
        {"S01", QString::fromUtf8("Sin efectos fiscales")},
        {"CP01", QString::fromUtf8("Pagos")},
    };
    return u;
}

const QList<Clave>& formasDePago() {
    static const QList<Clave> f = {
        {"01", QString::fromUtf8("Efectivo")},
        {"02", QString::fromUtf8("Cheque nominativo")},
        {"03", QString::fromUtf8("Transferencia electrónica de fondos")},
        {"04", QString::fromUtf8("Tarjeta de crédito")},
        {"28", QString::fromUtf8("Tarjeta de débito")},
        {"99", QString::fromUtf8("Por definir")},
    };
    return f;
}

bool rfcValido(const QString& rfc) {
    static const QRegularExpression patron(QString::fromUtf8(
        "^[A-Z&Ñ]{3,4}([0-9]{2})(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]$"));
    const auto m = patron.match(rfc);
    if (!m.hasMatch()) return false;
    if (esRfcGenerico(rfc)) return true;
    // The six digits are a real date (any century: the RFC does not say which).
    const int anio = m.captured(1).toInt();
    return QDate(2000 + anio, m.captured(2).toInt(), m.captured(3).toInt()).isValid() ||
           QDate(1900 + anio, m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

Persona tipoDePersona(const QString& rfc) {
    return rfc.size() == 12 ? Persona::Moral : Persona::Fisica;
}

bool esRfcGenerico(const QString& rfc) {
    return rfc == kRfcPublicoEnGeneral || rfc == kRfcExtranjero;
}

bool regimenAdmite(const QString& regimen, const QString& rfc) {
    if (esRfcGenerico(rfc)) return regimen == kRegimenSinObligaciones;
    for (const Regimen& r : regimenesFiscales())
        if (r.clave == regimen) return tipoDePersona(rfc) == Persona::Moral ? r.moral : r.fisica;
    return false;
}

}  // namespace cfdi
