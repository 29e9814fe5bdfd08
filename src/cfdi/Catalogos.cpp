/*
 * Holds the SAT catalogues as static lists, each built once on first use, and the rules that match
 * them against an RFC. tipoDePersona decides by length alone and feeds both regimenAdmite and
 * usoAdmite. esRfcGenerico cuts both short for the two generic RFCs. usosPara filters the uses
 * catalogue through usoAdmite and keeps its order.
 */
#include "cfdi/Catalogos.h"

#include <QDate>
#include <QRegularExpression>

namespace cfdi {

const QList<Regimen>& regimenesFiscales() {
    // Each entry is {clave, nombre, fisica, moral}: whether a 13-character RFC (física) or a
    // 12-character one (moral) may hold the regime. Here 610 and 626 are open to both.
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

const QList<UsoCfdi>& catalogoUsosCfdi() {
    // The regimes of the SAT's catalogue: purchases, expenses and investments are deductions of
    // the regimes with a business; personal deductions (D..) are of persons' regimes; payroll
    // of wage earners; "sin efectos fiscales" and payments of every regime but the ones below.
    static const QStringList negocio = {"601", "603", "606", "612", "620", "621",
                                        "622", "623", "624", "625", "626"};
    // The same list as negocio plus "616", so a receiver without tax obligations may still take
    // G02.
    static const QStringList devoluciones = {"601", "603", "606", "612", "616", "620",
                                             "621", "622", "623", "624", "625", "626"};
    static const QStringList personales = {"605", "606", "608", "611", "612", "614", "607", "615", "625"};
    // Holds the same nineteen keys as regimenesFiscales, in another order.
    static const QStringList todos = {"601", "603", "605", "606", "608", "610", "611", "612", "614", "616",
                                      "620", "621", "622", "623", "624", "607", "615", "625", "626"};
    // Keys are plain ASCII, so Latin-1 reads them. Names carry accents, so they are read as UTF-8.
    const auto u = [](const char* clave, const char* nombre, bool fisica, bool moral,
                      const QStringList& regimenes) {
        return UsoCfdi{QString::fromLatin1(clave), QString::fromUtf8(nombre), fisica, moral, regimenes};
    };
    static const QList<UsoCfdi> c = {
        u("G01", "Adquisición de mercancías", true, true, negocio),
        u("G02", "Devoluciones, descuentos o bonificaciones", true, true, devoluciones),
        u("G03", "Gastos en general", true, true, negocio),
        u("I01", "Construcciones", true, true, negocio),
        u("I02", "Mobiliario y equipo de oficina por inversiones", true, true, negocio),
        u("I03", "Equipo de transporte", true, true, negocio),
        u("I04", "Equipo de cómputo y accesorios", true, true, negocio),
        u("I05", "Dados, troqueles, moldes, matrices y herramental", true, true, negocio),
        u("I06", "Comunicaciones telefónicas", true, true, negocio),
        u("I07", "Comunicaciones satelitales", true, true, negocio),
        u("I08", "Otra maquinaria y equipo", true, true, negocio),
        u("D01", "Honorarios médicos, dentales y gastos hospitalarios", true, false, personales),
        u("D02", "Gastos médicos por incapacidad o discapacidad", true, false, personales),
        u("D03", "Gastos funerales", true, false, personales),
        u("D04", "Donativos", true, false, personales),
        u("D05", "Intereses reales efectivamente pagados por créditos hipotecarios (casa habitación)", true,
          false, personales),
        u("D06", "Aportaciones voluntarias al SAR", true, false, personales),
        u("D07", "Primas por seguros de gastos médicos", true, false, personales),
        u("D08", "Gastos de transportación escolar obligatoria", true, false, personales),
        u("D09", "Depósitos en cuentas para el ahorro, primas que tengan como base planes de pensiones", true,
          false, personales),
        u("D10", "Pagos por servicios educativos (colegiaturas)", true, false, personales),
        u("S01", "Sin efectos fiscales", true, true, todos),
        u("CP01", "Pagos", true, true, todos),
        u("CN01", "Nómina", true, false, {"605"}),
    };
    return c;
}

const QList<Clave>& usosCfdi() {
    // Built once from catalogoUsosCfdi, in the same order, keeping only key and name.
    static const QList<Clave> u = [] {
        QList<Clave> r;
        for (const UsoCfdi& x : catalogoUsosCfdi()) r << Clave{x.clave, x.nombre};
        return r;
    }();
    return u;
}

bool usoAdmite(const QString& uso, const QString& regimen, const QString& rfc) {
    // A generic RFC gets S01 or CP01 whatever `regimen` says. Any other use is refused.
    if (!rfc.isEmpty() && esRfcGenerico(rfc)) return uso == kUsoSinEfectosFiscales || uso == "CP01";
    for (const UsoCfdi& u : catalogoUsosCfdi()) {
        if (u.clave != uso) continue;
        // For example, G03 with regime "605" is refused because negocio does not list "605".
        if (!u.regimenes.contains(regimen)) return false;
        if (rfc.isEmpty()) return true;
        // For example, D01 with a 12-character RFC is refused because its moral flag is false.
        return tipoDePersona(rfc) == Persona::Moral ? u.moral : u.fisica;
    }
    // A use key that is not in the catalogue is never admitted.
    return false;
}

QStringList usosPara(const QString& regimen, const QString& rfc) {
    QStringList r;
    for (const UsoCfdi& u : catalogoUsosCfdi())
        if (usoAdmite(u.clave, regimen, rfc)) r << u.clave;
    return r;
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
    // Three or four letters (uppercase, & or Ñ), six date digits, two letters or digits, then a
    // digit or "A". That is 12 or 13 characters, and lowercase never matches.
    static const QRegularExpression patron(QString::fromUtf8(
        "^[A-Z&Ñ]{3,4}([0-9]{2})(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]$"));
    const auto m = patron.match(rfc);
    if (!m.hasMatch()) return false;
    // The generic RFCs skip the date check.
    if (esRfcGenerico(rfc)) return true;
    // The six digits are a real date (any century: the RFC does not say which).
    const int anio = m.captured(1).toInt();
    // "990230" fails in both centuries and is refused. "000229" passes through 2000-02-29. One
    // valid reading is enough.
    return QDate(2000 + anio, m.captured(2).toInt(), m.captured(3).toInt()).isValid() ||
           QDate(1900 + anio, m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

Persona tipoDePersona(const QString& rfc) {
    // Any length other than 12, including a malformed one, reads as física.
    return rfc.size() == 12 ? Persona::Moral : Persona::Fisica;
}

bool esRfcGenerico(const QString& rfc) {
    return rfc == kRfcPublicoEnGeneral || rfc == kRfcExtranjero;
}

bool regimenAdmite(const QString& regimen, const QString& rfc) {
    // A generic RFC admits only "616", whatever its length would say.
    if (esRfcGenerico(rfc)) return regimen == kRegimenSinObligaciones;
    for (const Regimen& r : regimenesFiscales())
        if (r.clave == regimen) return tipoDePersona(rfc) == Persona::Moral ? r.moral : r.fisica;
    return false;
}

}  // namespace cfdi
