/*
 * Checks and stores the fiscal data a 4.0 invoice needs: the store's settings, where invoices are
 * stamped, folio numbering, the seal certificate, customers' fiscal fields and products' SAT keys.
 * Settings are single rows of tbl_app_configuracion, read through valorCfg and written through
 * config::escribir inside a db::Transaccion. Each error* check returns an empty string when the
 * value is good, or the text of the first refusal. The matching guardar* function runs that check
 * first and throws falla::Entrada with its text, so nothing is written when a value is refused.
 * The certificate's files are written into the data folder before the settings that name them, and
 * the old pair is removed only after a commit made by this code itself.
 */
#include "common/DatosFiscales.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "common/Configuracion.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Modulos.h"
#include "db/Schema.h"
#include "db/Secreto.h"

namespace fiscal {

namespace {

// One setting's value by its numeric Id; :id is bound by valorCfg.
const char* kQValorCfg = "select Valor from tbl_app_configuracion where Id = :id";

// Returns the trimmed text, or an empty string when valorUnico gives a null value, so callers
// treat an absent and a null setting alike as "not set".
QString valorCfg(const QSqlDatabase& db, int id) {
    const QVariant v = db::valorUnico(db, kQValorCfg, {{"id", id}});
    return v.isNull() ? QString() : v.toString().trimmed();
}

// True only when s has exactly `digitos` characters and all are ASCII digits: ("01234", 5) passes,
// "1234" fails on length, "1234a" fails on the pattern; an empty text always fails because the
// pattern needs at least one digit.
bool esNumero(const QString& s, int digitos) {
    static const QRegularExpression soloDigitos("^[0-9]+$");
    return s.size() == digitos && soloDigitos.match(s).hasMatch();
}

// Linear search by key only; the names in the list are not compared.
bool enLista(const QList<cfdi::Clave>& lista, const QString& clave) {
    for (const cfdi::Clave& c : lista)
        if (c.clave == clave) return true;
    return false;
}

// The certificate's files live in <data folder>/CSD under the certificate's number.
const char* kCarpetaCsd = "CSD";

// Built again on each call from datos::carpeta(), so it follows that folder if it changes.
QString carpetaCsd() {
    return QDir(datos::carpeta()).filePath(kCarpetaCsd);
}

// Throws cfdi::Rechazo naming `que` and the path when the path is empty, the file cannot be opened
// or nothing is read; at most 1048576 bytes (1 << 20) are read.
QByteArray leerArchivo(const QString& ruta, const QString& que) {
    QFile f(ruta);
    if (ruta.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw cfdi::Rechazo(QString::fromUtf8("No se puede leer el %1 (%2).").arg(que, ruta));
    // A certificate or a key is a few kilobytes; anything far larger is not one.
    const QByteArray d = f.read(1 << 20);
    if (d.isEmpty()) throw cfdi::Rechazo(QString::fromUtf8("El %1 está vacío (%2).").arg(que, ruta));
    return d;
}

// Parses ISO 8601 text and converts it to UTC; empty or malformed text gives an invalid QDateTime,
// which textoVigencia later shows as an empty string.
QDateTime leerFecha(const QString& texto) {
    QDateTime f = QDateTime::fromString(texto, Qt::ISODate);
    if (f.isValid()) f = f.toUTC();
    return f;
}

}  // namespace

// --- checks -----------------------------------------------------------------------------

QString errorRfc(const QString& rfc) {
    // Delegates the whole rule to cfdi::rfcValido; the message quotes what was typed so staff can
    // see the wrong text.
    if (cfdi::rfcValido(rfc)) return QString();
    return QString::fromUtf8(
               "El RFC \"%1\" no es válido: son 13 caracteres para una persona física o 12 para una persona "
               "moral, en mayúsculas y con una fecha real (por ejemplo GODE561231GR8 o ABC0101011A1), o "
               "XAXX010101000 para el público en general, o XEXX010101000 para un extranjero.")
        .arg(rfc);
}

// Checks run in order: the regime must be in the catalogue, then regimenAdmite must accept it for
// this RFC; only then is a message chosen, with generic RFCs getting the 616 message before the
// person/company split.
QString errorRegimen(const QString& regimen, const QString& rfc) {
    bool existe = false;
    // The || keeps scanning after a match, so the result is true when any catalogue entry has this
    // key.
    for (const cfdi::Regimen& r : cfdi::regimenesFiscales()) existe = existe || r.clave == regimen;
    if (!existe)
        return QString::fromUtf8("El régimen fiscal \"%1\" no está en el catálogo del SAT.").arg(regimen);
    if (cfdi::regimenAdmite(regimen, rfc)) return QString();
    if (cfdi::esRfcGenerico(rfc))
        return QString::fromUtf8("Con el RFC %1 el régimen fiscal es 616 (Sin obligaciones fiscales).")
            .arg(rfc);
    // The message names the RFC's own kind: a company RFC with a regime for persons gets "no es de
    // personas morales".
    return cfdi::tipoDePersona(rfc) == cfdi::Persona::Moral
               ? QString::fromUtf8(
                     "El régimen fiscal %1 no es de personas morales (el RFC %2 es de una empresa).")
                     .arg(regimen, rfc)
               : QString::fromUtf8(
                     "El régimen fiscal %1 no es de personas físicas (el RFC %2 es de una persona).")
                     .arg(regimen, rfc);
}

QString errorCodigoPostal(const QString& cp) {
    if (esNumero(cp, 5)) return QString();
    return QString::fromUtf8("El código postal \"%1\" no es válido: son 5 dígitos.").arg(cp);
}

// The two-argument form of cfdi::usoAdmite, without the RFC's kind of person.
bool usoAdmiteRegimen(const QString& uso, const QString& regimen) {
    return cfdi::usoAdmite(uso, regimen);
}

// Finds the use in the catalogue (if a key repeats, the last match is kept), then asks usoAdmite
// with regime and RFC. A refusal is explained in one of three ways: a generic RFC, a
// person/company mismatch, or a use that does not fit the regime.
QString errorUsoCfdi(const QString& uso, const QString& regimen, const QString& rfc) {
    const cfdi::UsoCfdi* u = nullptr;
    for (const cfdi::UsoCfdi& x : cfdi::catalogoUsosCfdi())
        if (x.clave == uso) u = &x;
    if (!u) return QString::fromUtf8("El uso de la factura \"%1\" no está en el catálogo.").arg(uso);
    if (cfdi::usoAdmite(uso, regimen, rfc)) return QString();
    // The use's key followed by its catalogue name in parentheses, used in every refusal below.
    const QString nombre = uso + " (" + u->nombre + ")";
    if (!rfc.isEmpty() && cfdi::esRfcGenerico(rfc))
        return QString::fromUtf8(
                   "El uso de la factura %1 no corresponde al RFC genérico %2: con él el uso es S01 (Sin "
                   "efectos fiscales).")
            .arg(nombre, rfc);
    // The use lists this regime, so the refusal came from the RFC's kind of person; the message
    // gives the opposite kind: a company RFC is told the use is only for "físicas".
    if (!rfc.isEmpty() && u->regimenes.contains(regimen)) {
        const bool moral = cfdi::tipoDePersona(rfc) == cfdi::Persona::Moral;
        return QString::fromUtf8("El uso de la factura %1 es solo para personas %2; el RFC %3 es de %4.")
            .arg(nombre, moral ? QString::fromUtf8("físicas") : QString::fromUtf8("morales"), rfc,
                 moral ? QString::fromUtf8("una empresa") : QString::fromUtf8("una persona"));
    }
    // The uses this regime and RFC allow; if the list is empty, the message ends with an empty
    // list.
    QStringList validos = cfdi::usosPara(regimen, rfc);
    validos.removeAll("CP01");  // only payment receipts carry it
    return QString::fromUtf8(
               "El uso de la factura %1 no corresponde al régimen fiscal %2 del cliente; con ese régimen "
               "el uso es uno de: %3.")
        .arg(nombre, regimen, validos.join(", "));
}

// Exactly three uppercase ASCII letters: "usa" and "US" are refused here, while "MEX" passes the
// pattern and is refused by the next check.
QString errorResidencia(const QString& pais) {
    static const QRegularExpression tresLetras("^[A-Z]{3}$");
    if (!tresLetras.match(pais).hasMatch())
        return QString::fromUtf8(
                   "El país de residencia fiscal \"%1\" no es válido: son las tres letras del catálogo de "
                   "países del SAT (por ejemplo USA).")
            .arg(pais);
    if (pais == "MEX")
        return QString::fromUtf8("El país de residencia fiscal de un cliente extranjero no puede ser MEX.");
    return QString();
}

// --- the store ------------------------------------------------------------------------

Tienda40 tienda40(const QSqlDatabase& db) {
    // Each missing setting reads as an empty string; only the folio and the version get fallbacks.
    Tienda40 t;
    t.rfc = valorCfg(db, config::RfcTienda);
    t.razonSocial = valorCfg(db, config::RazonSocial);
    t.regimen = valorCfg(db, esquema::kCfgRegimenFiscal40);
    t.codigoPostal = valorCfg(db, esquema::kCfgCodigoPostalExpedicion);
    t.serie = valorCfg(db, esquema::kCfgSerie40);
    bool ok = false;
    // Text that does not parse, or a zero or negative number, becomes 1: "abc" gives 1, "0" gives
    // 1, "120" gives 120.
    const qint64 folio = valorCfg(db, esquema::kCfgSiguienteFolio40).toLongLong(&ok);
    t.siguienteFolio = ok && folio > 0 ? folio : 1;
    t.version = valorCfg(db, esquema::kCfgVersionFacturas);
    // An empty version setting falls back to cfdi::kVersion.
    if (t.version.isEmpty()) t.version = cfdi::kVersion;
    return t;
}

// Checks run in a fixed order and the first failure is returned, so a generic RFC is reported
// before a bad regime or series.
QString errorTienda40(const Tienda40& t) {
    if (cfdi::esRfcGenerico(t.rfc))
        return QString::fromUtf8("El RFC de la tienda no puede ser un RFC genérico (%1).").arg(t.rfc);
    if (!t.regimen.isEmpty()) {
        // Against the store's RFC when it has a good one; otherwise the catalogue alone.
        bool existe = false;
        for (const cfdi::Regimen& r : cfdi::regimenesFiscales()) existe = existe || r.clave == t.regimen;
        // Example: a regime that is not in the catalogue always reaches errorRegimen and gets the
        // catalogue message; a catalogue regime with an invalid or empty store RFC skips the
        // person/company check entirely.
        if (!existe || cfdi::rfcValido(t.rfc)) {
            const QString e = errorRegimen(t.regimen, t.rfc);
            if (!e.isEmpty()) return e;
        }
    }
    if (!t.codigoPostal.isEmpty()) {
        const QString e = errorCodigoPostal(t.codigoPostal);
        if (!e.isEmpty()) return QString::fromUtf8("Código postal de expedición: ") + e;
    }
    // Zero to 25 ASCII letters or digits, so an empty series passes.
    static const QRegularExpression serie("^[A-Za-z0-9]{0,25}$");
    if (!serie.match(t.serie).hasMatch())
        return QString::fromUtf8("La serie de las facturas son hasta 25 letras o dígitos, sin espacios.");
    // Ten digits at most: 9999999999 passes, 10000000000 is refused, and so are 0 and negative
    // numbers.
    if (t.siguienteFolio < 1 || t.siguienteFolio > 9999999999LL)
        return QString::fromUtf8("El siguiente folio debe ser un número entre 1 y 9999999999.");
    // Only these two exact strings; " 4.0" or "4" are refused.
    if (t.version != "4.0" && t.version != "3.2")
        return QString::fromUtf8("La versión de las facturas es 4.0 o 3.2.");
    return QString();
}

// The check comes before the transaction is opened; the five writes share that one transaction,
// which is confirmed only after all of them have run.
void guardarTienda40(const Tienda40& t) {
    const QString e = errorTienda40(t);
    if (!e.isEmpty()) throw falla::Entrada(e);
    db::Transaccion tr;
    config::escribir(esquema::kCfgRegimenFiscal40, t.regimen);
    config::escribir(esquema::kCfgCodigoPostalExpedicion, t.codigoPostal);
    config::escribir(esquema::kCfgSerie40, t.serie);
    config::escribir(esquema::kCfgSiguienteFolio40, QString::number(t.siguienteFolio));
    config::escribir(esquema::kCfgVersionFacturas, t.version);
    tr.confirmar();
}

// Whether a password exists is judged from the encrypted text alone; it is never decrypted here.
DestinoTimbrado40 destinoTimbrado40(const QSqlDatabase& db) {
    DestinoTimbrado40 d;
    d.url = valorCfg(db, esquema::kCfgUrlTimbrado40).trimmed();
    d.usuario = valorCfg(db, esquema::kCfgUsuarioTimbrado40).trimmed();
    d.conContrasena = !valorCfg(db, esquema::kCfgContrasenaTimbrado40).isEmpty();
    return d;
}

// No value is checked here; url and user are trimmed before writing, and an empty new password
// leaves the stored one as it was.
void guardarDestinoTimbrado40(const QString& url, const QString& usuario, const QString& contrasenaNueva) {
    db::Transaccion tr;
    config::escribir(esquema::kCfgUrlTimbrado40, url.trimmed());
    config::escribir(esquema::kCfgUsuarioTimbrado40, usuario.trimmed());
    if (!contrasenaNueva.isEmpty())
        config::escribir(esquema::kCfgContrasenaTimbrado40, secreto::cifrar(contrasenaNueva));
    tr.confirmar();
}

namespace {
// The highest folio an invoice of `serie` already holds (0: none). Folios are stored as text:
// the longest, then the greatest, is the highest number; 3.2 invoices recorded no series and
// count as the empty one.
qint64 mayorFolioUsado(const QSqlDatabase& db, const QString& serie) {
    // Folio text is ordered by length first so that "100" comes before "99", which a plain text
    // order would reverse; dialecto::limite keeps only the first 50 rows.
    db::Consulta q(
        "select Folio from tbl_app_cfdis where coalesce(Serie, '') = :s and Folio is not null "
        "order by length(Folio) desc, Folio desc" +
            dialecto::limite(50),
        db);
    q.bind("s", serie);
    q.abrir();
    qint64 mayor = 0;
    // Takes the first row whose trimmed text parses to a positive number; rows such as "A12" are
    // skipped. If none of the 50 rows parses, the result is 0.
    for (bool hay = q.primero(); hay; hay = q.siguiente()) {
        bool ok = false;
        const qint64 f = q.texto("Folio").trimmed().toLongLong(&ok);
        if (ok && f > 0) {
            mayor = f;
            break;
        }
    }
    q.cerrar();
    return mayor;
}
}  // namespace

Folio40 tomarFolio40(const QSqlDatabase& db) {
    // The read of the setting, the check against used folios and the update all run inside this
    // transaction on `db`.
    db::Transaccion t(db);
    Folio40 f;
    f.serie = valorCfg(db, esquema::kCfgSerie40);
    bool ok = false;
    f.folio = valorCfg(db, esquema::kCfgSiguienteFolio40).toLongLong(&ok);
    // Same fallback as tienda40: text that does not parse, or a value below 1, means 1.
    if (!ok || f.folio < 1) f.folio = 1;
    // A next folio behind the invoices already made (settings restored from an older copy, a
    // number typed back by hand) catches up: a folio of the series is never given twice.
    f.folio = qMax(f.folio, mayorFolioUsado(db, f.serie) + 1);
    // Example: the setting says 5 but the series already has folio 12, so this invoice takes 13
    // and the setting is stored as 14.
    const QVariantMap siguiente = {{"v", QString::number(f.folio + 1)},
                                   {"id", esquema::kCfgSiguienteFolio40}};
    // The update changes nothing when the row is missing; the insert that follows adds it only in
    // that case, so exactly one row ends up holding folio + 1.
    db::ejecutar(db, "update tbl_app_configuracion set Valor = :v where Id = :id", siguiente);
    // A store whose row went missing gets it back rather than numbering from 1 for ever.
    db::ejecutar(db,
                 "insert into tbl_app_configuracion (Id, Nombre, Valor) select :id, '', :v "
                 "where not exists (select 1 from tbl_app_configuracion where Id = :id2)",
                 {{"id", esquema::kCfgSiguienteFolio40},
                  {"v", QString::number(f.folio + 1)},
                  {"id2", esquema::kCfgSiguienteFolio40}});
    // The folio is returned only after the confirm call; if anything above throws, no folio is
    // returned.
    t.confirmar();
    return f;
}

// --- the certificate ---------------------------------------------------------------------

QString textoVigencia(const QDateTime& desde, const QDateTime& hasta) {
    // If either date is invalid the result is empty; both dates are shown in local time as
    // day/month/year.
    if (!desde.isValid() || !hasta.isValid()) return QString();
    return QString("%1 al %2")
        .arg(desde.toLocalTime().toString("dd/MM/yyyy"), hasta.toLocalTime().toString("dd/MM/yyyy"));
}

// The validity is stored as "desde/hasta" in ISO text. Those dates contain no '/', so section()
// splits them cleanly; a missing setting gives two invalid dates.
CertificadoTienda certificadoTienda(const QSqlDatabase& db) {
    CertificadoTienda c;
    c.numero = valorCfg(db, esquema::kCfgNumeroCertificado);
    c.archivoCer = valorCfg(db, esquema::kCfgArchivoCer);
    c.archivoKey = valorCfg(db, esquema::kCfgArchivoKey);
    const QString vigencia = valorCfg(db, esquema::kCfgVigenciaCertificado);
    c.validoDesde = leerFecha(vigencia.section('/', 0, 0));
    c.validoHasta = leerFecha(vigencia.section('/', 1, 1));
    return c;
}

// Every refusal happens before anything is written: the permission, the store's RFC, the password,
// reading both files, then cfdi::Csd::cargar checking the pair against that RFC.
CertificadoTienda cargarCertificado(const QString& archivoCer, const QString& archivoKey,
                                    const QString& contrasena) {
    if (!sesion::TienePermiso(modulo::kDatosDeLaTienda))
        throw cfdi::Rechazo(QString::fromUtf8(
            "Solo un usuario con permiso de \"Datos de la Tienda\" puede cargar el certificado."));
    const QString rfc = config::valor(config::RfcTienda).trimmed();
    if (rfc.isEmpty())
        throw cfdi::Rechazo(QString::fromUtf8(
            "Escribe y guarda primero el RFC de la tienda: el certificado debe ser de ese RFC."));
    if (contrasena.isEmpty())
        throw cfdi::Rechazo(QString::fromUtf8("Escribe la contraseña de la llave privada (.key)."));
    const QByteArray cer = leerArchivo(archivoCer, QString::fromUtf8("certificado (.cer)"));
    const QByteArray key = leerArchivo(archivoKey, QString::fromUtf8("archivo de la llave (.key)"));
    const cfdi::Csd csd = cfdi::Csd::cargar(cer, key, contrasena.toUtf8(), rfc);

    // The pair in use, read through the default connection; its names decide whether the new
    // copies need other names and which files are removed afterwards.
    const CertificadoTienda anterior = certificadoTienda();
    CertificadoTienda c;
    c.numero = csd.noCertificado();
    c.validoDesde = csd.validoDesde();
    c.validoHasta = csd.validoHasta();
    // The certificate number becomes a file name only through datos::nombreSeguro; an empty result
    // refuses the load.
    QString base = datos::nombreSeguro(c.numero);
    if (base.isEmpty()) throw cfdi::Rechazo(QString::fromUtf8("El número del certificado no es válido."));
    // The pair in use stays whole until the new one is committed: the same certificate loaded
    // again (its key perhaps under a new password) is copied under other names.
    if (base + ".cer" == anterior.archivoCer || base + ".key" == anterior.archivoKey)
        base += "-" + QString::number(QDateTime::currentMSecsSinceEpoch());
    // Example: a stored pair N.cer/N.key with the same certificate loaded again gives
    // N-<milliseconds>.cer and N-<milliseconds>.key, leaving the files in use untouched.
    c.archivoCer = base + ".cer";
    c.archivoKey = base + ".key";
    const QDir carpeta(carpetaCsd());
    // Removes only the new pair; it runs when writing the files fails or when saving the settings
    // throws.
    const auto quitarNuevos = [&] {
        QFile::remove(carpeta.filePath(c.archivoCer));
        QFile::remove(carpeta.filePath(c.archivoKey));
    };
    QString error;
    // Stops at the first failing step, and `error` holds that step's text for the message.
    if (!datos::crearCarpeta(carpetaCsd(), &error) ||
        !datos::escribirArchivo(carpeta.filePath(c.archivoCer), cer, &error) ||
        !datos::escribirArchivo(carpeta.filePath(c.archivoKey), key, &error)) {
        quitarNuevos();
        throw falla::Salida(
            QString::fromUtf8("No se pudo guardar el certificado en la carpeta de datos: %1").arg(error));
    }
    // Encrypted before the transaction, so only the settings writes happen inside it.
    const QString cifrada = secreto::cifrar(contrasena);
    bool confirmada = false;
    try {
        db::Transaccion t;
        config::escribir(esquema::kCfgArchivoCer, c.archivoCer);
        config::escribir(esquema::kCfgArchivoKey, c.archivoKey);
        config::escribir(esquema::kCfgNumeroCertificado, c.numero);
        config::escribir(esquema::kCfgVigenciaCertificado,
                         c.validoDesde.toString(Qt::ISODate) + "/" + c.validoHasta.toString(Qt::ISODate));
        config::escribir(esquema::kCfgContrasenaKey, cifrada);
        // propia() tells whether this transaction is the outermost one; only then does the confirm
        // call below really commit, and only then are old files removed.
        confirmada = t.propia();
        t.confirmar();
    } catch (...) {
        // The settings still name the old pair, which is untouched.
        quitarNuevos();
        throw;
    }
    // Committed: the old copies go. Inside a caller's transaction nothing is known to be
    // committed yet, so they stay (a leftover file, never a missing one).
    if (confirmada)
        for (const QString& viejo : {anterior.archivoCer, anterior.archivoKey}) {
            // Skips empty names and any name the new pair now uses.
            if (viejo.isEmpty() || viejo == c.archivoCer || viejo == c.archivoKey) continue;
            // Names that datos::rutaSegura will not resolve inside the CSD folder come back empty
            // and are not removed.
            const QString ruta = datos::rutaSegura(carpetaCsd(), viejo);
            if (!ruta.isEmpty()) QFile::remove(ruta);
        }
    return c;
}

// Each step throws cfdi::Rechazo with its own text: nothing loaded, unusable stored names, missing
// files, an unreadable password; then cfdi::Csd::cargar checks the pair again.
cfdi::Csd cargarCsdDeLaTienda(const QSqlDatabase& db) {
    const CertificadoTienda c = certificadoTienda(db);
    if (c.archivoCer.isEmpty() || c.archivoKey.isEmpty())
        throw cfdi::Rechazo(QString::fromUtf8(
            "La tienda no tiene cargado su certificado de sello digital (CSD): un administrador lo carga en "
            "\"Datos de la Tienda\"."));
    // The names come from the database: only plain names inside the certificate's folder.
    const QString cer = datos::rutaSegura(carpetaCsd(), c.archivoCer);
    const QString key = datos::rutaSegura(carpetaCsd(), c.archivoKey);
    if (cer.isEmpty() || key.isEmpty())
        throw cfdi::Rechazo(QString::fromUtf8(
            "Los nombres guardados de los archivos del certificado no son válidos: vuelve a cargar el "
            "certificado en \"Datos de la Tienda\"."));
    if (!QFile::exists(cer) || !QFile::exists(key))
        throw cfdi::Rechazo(
            QString::fromUtf8(
                "Faltan los archivos del certificado en la carpeta de datos (%1): vuelve a cargar "
                "el certificado en \"Datos de la Tienda\".")
                .arg(carpetaCsd()));
    QString contrasena;
    // A password that cannot be decrypted and one that decrypts to empty text are refused alike.
    if (!secreto::descifrar(valorCfg(db, esquema::kCfgContrasenaKey), &contrasena) || contrasena.isEmpty())
        throw cfdi::Rechazo(QString::fromUtf8(
            "La contraseña de la llave del certificado no se puede leer en esta computadora (se guardó con "
            "la clave de otra): vuelve a cargar el certificado en \"Datos de la Tienda\"."));
    // The RFC is read again at this moment, so a certificate that no longer matches the store's
    // RFC is refused here.
    return cfdi::Csd::cargar(leerArchivo(cer, QString::fromUtf8("certificado (.cer)")),
                             leerArchivo(key, QString::fromUtf8("archivo de la llave (.key)")),
                             contrasena.toUtf8(), valorCfg(db, config::RfcTienda));
}

// --- a customer ---------------------------------------------------------------------------

Cliente40 cliente40(int cliente, const QSqlDatabase& db) {
    // An unknown Id leaves every field empty; errorCliente40 passes such a customer, but
    // errorParaFacturar refuses it.
    db::Consulta q(
        "select NombreFiscal, RFC, CPFAC, RegimenFiscal, UsoCFDI, ResidenciaFiscal, NumRegIdTrib "
        "from tblcat_clientes where Id = :id",
        db);
    q.bind("id", cliente);
    q.abrir();
    Cliente40 c;
    if (q.primero()) {
        c.nombreFiscal = q.texto("NombreFiscal").trimmed();
        c.rfc = q.texto("RFC").trimmed();
        c.codigoPostal = q.texto("CPFAC").trimmed();
        c.regimen = q.texto("RegimenFiscal").trimmed();
        c.usoCfdi = q.texto("UsoCFDI").trimmed();
        c.residenciaFiscal = q.texto("ResidenciaFiscal").trimmed();
        c.numRegIdTrib = q.texto("NumRegIdTrib").trimmed();
    }
    q.cerrar();
    return c;
}

// Each value is checked only when given, and a value that depends on another needs that one first:
// the regime needs an RFC, the use needs a regime.
QString errorCliente40(const Cliente40& c) {
    if (!c.rfc.isEmpty()) {
        const QString e = errorRfc(c.rfc);
        if (!e.isEmpty()) return e;
    }
    if (!c.regimen.isEmpty()) {
        if (c.rfc.isEmpty())
            return QString::fromUtf8("Escribe el RFC del cliente para elegir su régimen fiscal.");
        const QString e = errorRegimen(c.regimen, c.rfc);
        if (!e.isEmpty()) return e;
    }
    if (!c.codigoPostal.isEmpty()) {
        const QString e = errorCodigoPostal(c.codigoPostal);
        if (!e.isEmpty()) return QString::fromUtf8("Código postal fiscal: ") + e;
    }
    if (!c.usoCfdi.isEmpty()) {
        if (c.regimen.isEmpty())
            return QString::fromUtf8("Elige el régimen fiscal del cliente antes del uso de la factura.");
        const QString e = errorUsoCfdi(c.usoCfdi, c.regimen, c.rfc);
        if (!e.isEmpty()) return e;
    }
    // Example: an empty RFC with residence "USA" is refused here; with the foreigners' RFC, the
    // residence and the tax id become required instead.
    const bool extranjero = c.rfc == cfdi::kRfcExtranjero;
    if (!extranjero && (!c.residenciaFiscal.isEmpty() || !c.numRegIdTrib.isEmpty()))
        return QString::fromUtf8(
            "El país de residencia y el número de registro fiscal son solo para clientes extranjeros (RFC "
            "XEXX010101000).");
    if (extranjero) {
        if (c.residenciaFiscal.isEmpty())
            return QString::fromUtf8(
                "Escribe el país de residencia fiscal del cliente extranjero (por ejemplo USA).");
        const QString e = errorResidencia(c.residenciaFiscal);
        if (!e.isEmpty()) return e;
        if (c.numRegIdTrib.isEmpty())
            return QString::fromUtf8(
                "Escribe el número de registro fiscal del cliente extranjero en su país.");
        // The length is counted in QString units (UTF-16 code units).
        if (c.numRegIdTrib.size() > 40)
            return QString::fromUtf8(
                "El número de registro fiscal del extranjero es de hasta 40 caracteres.");
    }
    return QString();
}

// Every required field is checked for presence first; since all of them are then non-empty,
// errorCliente40 runs every one of its checks.
QString errorParaFacturar(const Cliente40& c) {
    if (c.nombreFiscal.isEmpty())
        return QString::fromUtf8(
            "El cliente no tiene su razón social (nombre fiscal tal como está en el SAT).");
    if (c.rfc.isEmpty()) return QString::fromUtf8("El cliente no tiene RFC.");
    if (c.regimen.isEmpty()) return QString::fromUtf8("El cliente no tiene régimen fiscal.");
    if (c.codigoPostal.isEmpty()) return QString::fromUtf8("El cliente no tiene código postal fiscal.");
    if (c.usoCfdi.isEmpty()) return QString::fromUtf8("El cliente no tiene uso de la factura.");
    return errorCliente40(c);
}

// The whole customer is checked, including the name, RFC and postal code, but only these four
// columns are written, through the default connection.
void guardarCliente40(int cliente, const Cliente40& c) {
    const QString e = errorCliente40(c);
    if (!e.isEmpty()) throw falla::Entrada(e);
    db::ejecutar(
        "update tblcat_clientes set RegimenFiscal = :r, UsoCFDI = :u, ResidenciaFiscal = :p, NumRegIdTrib = "
        ":n "
        "where Id = :id",
        {{"r", c.regimen},
         {"u", c.usoCfdi},
         {"p", c.residenciaFiscal},
         {"n", c.numRegIdTrib},
         {"id", cliente}});
}

// --- products' keys -------------------------------------------------------------------------

QString errorClaves(const ClavesSat& c) {
    // Each key is checked only when given; an empty key is inherited by clavesDeProducto.
    if (!c.claveProdServ.isEmpty() && !esNumero(c.claveProdServ, 8))
        return QString::fromUtf8(
                   "La clave de producto o servicio del SAT \"%1\" no es válida: son 8 dígitos (por ejemplo "
                   "25171700).")
            .arg(c.claveProdServ);
    // One to three uppercase ASCII letters or digits: "H87" passes, "h87" and "ABCD" are refused.
    static const QRegularExpression unidad("^[A-Z0-9]{1,3}$");
    if (!c.claveUnidad.isEmpty() && !unidad.match(c.claveUnidad).hasMatch())
        return QString::fromUtf8(
                   "La clave de unidad del SAT \"%1\" no es válida: son hasta 3 letras mayúsculas o dígitos "
                   "(por ejemplo H87).")
            .arg(c.claveUnidad);
    // Accepted only when the key is in the objetosImpuesto list below.
    if (!c.objetoImp.isEmpty() && !enLista(objetosImpuesto(), c.objetoImp))
        return QString::fromUtf8("El objeto de impuesto \"%1\" no es válido: es 01, 02, 03 o 04.")
            .arg(c.objetoImp);
    return QString();
}

namespace {
// The table name is placed into the SQL text; in this file it is only ever one of two fixed
// catalogue names. A missing row gives three empty keys.
ClavesSat leerClaves(const QString& tabla, int id, const QSqlDatabase& db) {
    db::Consulta q(QString("select ClaveProdServ, ClaveUnidad, ObjetoImp from %1 where Id = :id").arg(tabla),
                   db);
    q.bind("id", id);
    q.abrir();
    ClavesSat c;
    if (q.primero())
        c = {q.texto("ClaveProdServ").trimmed(), q.texto("ClaveUnidad").trimmed(),
             q.texto("ObjetoImp").trimmed()};
    q.cerrar();
    return c;
}

// The check runs before the update, so refused keys never reach the table.
void escribirClaves(const QString& tabla, int id, const ClavesSat& c) {
    const QString e = errorClaves(c);
    if (!e.isEmpty()) throw falla::Entrada(e);
    db::ejecutar(QString("update %1 set ClaveProdServ = :ps, ClaveUnidad = :u, ObjetoImp = :o where Id = :id")
                     .arg(tabla),
                 {{"ps", c.claveProdServ}, {"u", c.claveUnidad}, {"o", c.objetoImp}, {"id", id}});
}
}  // namespace

ClavesSat clavesDeFamilia(int familia, const QSqlDatabase& db) {
    return leerClaves("tblcat_familias", familia, db);
}

void guardarClavesDeFamilia(int familia, const ClavesSat& c) {
    escribirClaves("tblcat_familias", familia, c);
}

ClavesSat clavesPropiasDeProducto(int producto, const QSqlDatabase& db) {
    return leerClaves("tblcat_productos", producto, db);
}

void guardarClavesDeProducto(int producto, const ClavesSat& c) {
    escribirClaves("tblcat_productos", producto, c);
}

// The left join keeps products with no family, or whose family row is missing; each key then falls
// back on its own. Example: an empty product key with family key "25171700", product unit "PR" and
// no object anywhere gives {"25171700", "PR", "02"}. An unknown product gives all three defaults.
ClavesSat clavesDeProducto(int producto, const QSqlDatabase& db) {
    db::Consulta q(
        "select P.ClaveProdServ as PPS, P.ClaveUnidad as PU, P.ObjetoImp as PO, F.ClaveProdServ as FPS, "
        "F.ClaveUnidad as FU, F.ObjetoImp as FO from tblcat_productos P "
        "left join tblcat_familias F on F.Id = P.Familia where P.Id = :id",
        db);
    q.bind("id", producto);
    q.abrir();
    const bool hay = q.primero();
    // Reads the row the query is on; a text that is blank after trimming counts as not set.
    const auto elegir = [&](const char* propia, const char* familia, const QString& predeterminada) {
        if (!hay) return predeterminada;
        const QString p = q.texto(propia).trimmed();
        if (!p.isEmpty()) return p;
        const QString f = q.texto(familia).trimmed();
        return f.isEmpty() ? predeterminada : f;
    };
    ClavesSat c{elegir("PPS", "FPS", kClaveProdServPredeterminada),
                elegir("PU", "FU", kClaveUnidadPredeterminada), elegir("PO", "FO", kObjetoImpPredeterminado)};
    q.cerrar();
    return c;
}

// Built once on the first call; every call returns the same list, in the order the screens show
// it.
const QList<cfdi::Clave>& clavesProdServRefacciones() {
    static const QList<cfdi::Clave> c = {
        {"25171700", QString::fromUtf8("Sistemas de frenado y componentes")},
        {"25172000", QString::fromUtf8("Componentes del sistema de suspensión")},
        {"25174200", QString::fromUtf8("Sistemas de dirección")},
        {"26101700", QString::fromUtf8("Componentes y accesorios de motor")},
        {"25174000", QString::fromUtf8("Sistema de enfriamiento")},
        {"25173800", QString::fromUtf8("Sistemas de tren de potencia (embrague, transmisión)")},
        {"25173700", QString::fromUtf8("Controles de emisión y escape")},
        {"25173900", QString::fromUtf8("Componentes eléctricos")},
        {"25172900", QString::fromUtf8("Iluminación exterior para vehículos")},
        {"40161500", QString::fromUtf8("Filtros")},
        {"15121501", QString::fromUtf8("Aceite de motor")},
        {"15121500", QString::fromUtf8("Preparados lubricantes")},
        {"26111700", QString::fromUtf8("Baterías, pilas y accesorios")},
        {"25172500", QString::fromUtf8("Llantas y cámaras de llantas")},
        {"25171900", QString::fromUtf8("Ruedas y rines")},
        {"01010101", QString::fromUtf8("No existe en el catálogo")},
    };
    return c;
}

const QList<cfdi::Clave>& clavesUnidad() {
    static const QList<cfdi::Clave> c = {
        {"H87", QString::fromUtf8("Pieza")},     {"SET", QString::fromUtf8("Conjunto (juego)")},
        {"PR", QString::fromUtf8("Par")},        {"KT", QString::fromUtf8("Kit")},
        {"LTR", QString::fromUtf8("Litro")},     {"GLL", QString::fromUtf8("Galón")},
        {"MTR", QString::fromUtf8("Metro")},     {"XBX", QString::fromUtf8("Caja")},
        {"KGM", QString::fromUtf8("Kilogramo")}, {"E48", QString::fromUtf8("Unidad de servicio")},
    };
    return c;
}

const QList<cfdi::Clave>& objetosImpuesto() {
    // errorClaves accepts an ObjetoImp only if it is one of these four keys.
    static const QList<cfdi::Clave> c = {
        {"01", QString::fromUtf8("No objeto de impuesto")},
        {"02", QString::fromUtf8("Sí objeto de impuesto")},
        {"03", QString::fromUtf8("Sí objeto del impuesto y no obligado al desglose")},
        {"04", QString::fromUtf8("Sí objeto del impuesto y no causa impuesto")},
    };
    return c;
}

}  // namespace fiscal
