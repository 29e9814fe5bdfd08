#!/usr/bin/python3
"""A stand-in for a stamping provider of CFDI 4.0, for tests and for trying invoicing
without an account at a provider: sealed XML in, stamped XML out.

It checks what a provider and the SAT check before stamping: the document validates
against the CFDI 4.0 schema, its original chain (by the SAT's own transform) verifies
against the seal with the certificate written in the document, the certificate's number
is the one the document states, it belongs to the issuer's RFC and was valid on the
document's date, that date is within the 72 hours before stamping, the RFC/regime pairs fit, and the amounts add up. Then it adds a
TimbreFiscalDigital 1.1 sealed with a test key of its own (its certificate is published
in the state file so that tests can verify SelloSAT). A refusal answers HTTP 422 with
JSON {"codigo": ..., "mensaje": ...} in the SAT's manner.

HTTP on the loopback interface:
  POST /timbrar      body: the sealed XML; Basic authentication, the user name is the mode
  GET  /consultar?uuid=...      {"uuid", "estado": "Vigente" | "Cancelado", "estatusCancelacion",
                                "motivo", "folioSustitucion"} or 404
  POST /cancelar?uuid=...&motivo=..&folioSustitucion=..
                                cancels with the SAT's reason: 01 (with the replacing document,
                                which must be one stamped here and in force), 02, 03, 04. Answers
                                {"uuid", "estado": "Cancelado" | "En proceso" | "Rechazada",
                                "mensaje"}; a request the SAT refuses answers 422. A request
                                without motivo cancels as before reasons existed.
  GET  /peticiones   every request received, as JSON
                     (a stamping request: the "uuid" it got and whether it made a "nuevo" stamp)

The user name (its part before a "-"; the rest tells apart the requests of tests running at
once) chooses how the provider answers a stamping request:
  rechazo   refuses every document
  lento     stamps, then answers later than any sensible time limit
  corte     stamps, then drops the connection without answering
  cancelacion_en_proceso   a cancellation waits for the receiver's acceptance
  cancelacion_rechazada    the receiver refuses the cancellation
anything else: the normal answers. In every mode a document already stamped (the same
seal) is answered with its first stamp, as real providers do for a repeated document.

Usage:
  proveedor40.py --estado DIR            serve until stopped (Ctrl+C)
  proveedor40.py --estado DIR --iniciar  start in the background, return when ready
  proveedor40.py --estado DIR --detener  stop the one started there
DIR/estado.json then holds the address, the stamping certificate and its number.
"""

import argparse
import base64
import binascii
import json
import os
import pathlib
import signal
import subprocess
import sys
import threading
import time
import uuid
from datetime import datetime, timedelta, timezone
from decimal import ROUND_HALF_UP, Decimal
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

from cryptography import x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding
from lxml import etree

AQUI = os.path.dirname(os.path.abspath(__file__))
SAT = os.path.normpath(os.path.join(AQUI, "..", "..", "..", "..", "shared", "fixtures", "sat"))
CFDI = "http://www.sat.gob.mx/cfd/4"
TFD = "http://www.sat.gob.mx/TimbreFiscalDigital"
PAGOS = "http://www.sat.gob.mx/Pagos20"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
RFC_PROVEEDOR = "SPR190613I52"
NUMERO_SAT = "30001000000500003456"
SEGUNDOS_LENTO = float(os.environ.get("PROVEEDOR40_SEGUNDOS_LENTO", "8"))

# Regimes a company (M) or a person (F) may have; the generic RFCs take only 616.
REGIMENES = {
    "601": "M", "603": "M", "605": "F", "606": "F", "607": "F", "608": "F", "610": "FM", "611": "F",
    "612": "F", "614": "F", "615": "F", "616": "F", "620": "M", "621": "F", "622": "M", "623": "M",
    "624": "M", "625": "F", "626": "FM",
}
GENERICOS = ("XAXX010101000", "XEXX010101000")


class Rechazo(Exception):
    def __init__(self, codigo, mensaje):
        super().__init__(mensaje)
        self.codigo = codigo
        self.mensaje = mensaje


class Proveedor:
    def __init__(self, carpeta, sat=SAT):
        self.esquema = esquema_con_complementos(sat)
        self.cadena = etree.XSLT(etree.parse(
            os.path.join(sat, "cfd", "4", "cadenaoriginal_4_0", "cadenaoriginal_4_0.xslt")))
        self.cadena_tfd = etree.XSLT(etree.parse(
            os.path.join(sat, "cfd", "TimbreFiscalDigital", "cadenaoriginal_TFD_1_1.xslt")))
        self.certificado, self.llave = certificado_propio(carpeta)
        self.timbres = {}  # seal of the document -> stamped XML (bytes), uuid
        self.estados = {}  # uuid -> "Vigente" | "Cancelado"
        self.cancelaciones = {}  # uuid -> {"estatusCancelacion", "motivo", "folioSustitucion"}
        self.candado = threading.Lock()

    # --- checks -----------------------------------------------------------------
    def revisar(self, xml):
        try:
            doc = etree.fromstring(xml, etree.XMLParser(resolve_entities=False, no_network=True))
        except etree.XMLSyntaxError as e:
            raise Rechazo("301", "XML mal formado: %s" % e)
        if doc.find(".//{%s}TimbreFiscalDigital" % TFD) is not None:
            raise Rechazo("307", "El CFDI contiene un timbre previo.")
        if not self.esquema.validate(doc):
            raise Rechazo("301", "XML mal formado: %s" % self.esquema.error_log.last_error.message)
        c = doc.attrib
        try:
            cer = x509.load_der_x509_certificate(base64.b64decode(c["Certificado"], validate=True))
            sello = base64.b64decode(c["Sello"], validate=True)
        except (ValueError, binascii.Error):
            raise Rechazo("302", "Sello mal formado o inválido.")
        cadena = str(self.cadena(etree.ElementTree(doc))).encode("utf-8")
        try:
            cer.public_key().verify(sello, cadena, padding.PKCS1v15(), hashes.SHA256())
        except InvalidSignature:
            raise Rechazo("302", "Sello mal formado o inválido.")
        numero = numero_de_certificado(cer)
        if numero != c["NoCertificado"]:
            raise Rechazo("CFDI40102", "El número de certificado no corresponde al certificado del comprobante.")
        emisor = doc.find("{%s}Emisor" % CFDI).attrib
        if rfc_del_certificado(cer) != emisor["Rfc"]:
            raise Rechazo("303", "Sello no corresponde a emisor.")
        # The document's date is local time where it was issued (here: this machine's);
        # the certificate's validity is in UTC.
        fecha = datetime.strptime(c["Fecha"], "%Y-%m-%dT%H:%M:%S").astimezone(timezone.utc).replace(tzinfo=None)
        ahora = datetime.now(timezone.utc).replace(tzinfo=None)
        if fecha > ahora + timedelta(minutes=5) or fecha < ahora - timedelta(hours=72):
            raise Rechazo("401", "Fecha y hora de generación fuera de rango: el comprobante se timbra dentro de "
                                 "las 72 horas siguientes a su emisión.")
        if not (cer.not_valid_before <= fecha <= cer.not_valid_after):
            raise Rechazo("305", "La fecha de emisión no está dentro de la vigencia del CSD del Emisor.")
        if not admite(emisor["RegimenFiscal"], emisor["Rfc"]):
            raise Rechazo("CFDI40144", "El campo RegimenFiscal no corresponde al tipo de persona del emisor.")
        receptor = doc.find("{%s}Receptor" % CFDI).attrib
        if not admite(receptor["RegimenFiscalReceptor"], receptor["Rfc"]):
            raise Rechazo("CFDI40158", "La clave del campo RegimenFiscalR debe corresponder con el tipo de "
                                       "persona (física o moral) del RFC del receptor.")
        self.revisar_importes(doc)
        return doc

    def revisar_importes(self, doc):
        c = doc.attrib
        conceptos = doc.findall("{%s}Conceptos/{%s}Concepto" % (CFDI, CFDI))
        subtotal = sum((Decimal(k.get("Importe")) for k in conceptos), Decimal(0))
        if subtotal != Decimal(c["SubTotal"]):
            raise Rechazo("CFDI40108", "El valor del campo SubTotal no es igual a la suma de los importes de "
                                       "los conceptos.")
        descuento = sum((Decimal(k.get("Descuento", "0")) for k in conceptos), Decimal(0))
        if descuento != Decimal(c.get("Descuento", "0")):
            raise Rechazo("CFDI40110", "El valor del campo Descuento no es igual a la suma de los descuentos "
                                       "de los conceptos.")
        por_tasa = {}
        for k in conceptos:
            for t in k.findall("{%s}Impuestos/{%s}Traslados/{%s}Traslado" % (CFDI, CFDI, CFDI)):
                base, tasa, imp = Decimal(t.get("Base")), Decimal(t.get("TasaOCuota", "0")), Decimal(t.get("Importe", "0"))
                if abs(imp - base * tasa) > (Decimal("0.005") * tasa + Decimal("0.01")):
                    raise Rechazo("CFDI40167", "El valor del campo Importe del traslado no corresponde a la base "
                                               "por la tasa.")
                clave = (t.get("Impuesto"), t.get("TipoFactor"), t.get("TasaOCuota"))
                b, i = por_tasa.get(clave, (Decimal(0), Decimal(0)))
                por_tasa[clave] = (b + base, i + imp)
        impuestos = doc.find("{%s}Impuestos" % CFDI)
        trasladados = Decimal(0)
        if impuestos is not None:
            resumen = impuestos.findall("{%s}Traslados/{%s}Traslado" % (CFDI, CFDI))
            for t in resumen:
                clave = (t.get("Impuesto"), t.get("TipoFactor"), t.get("TasaOCuota"))
                b, i = por_tasa.pop(clave, (None, None))
                if b is None or Decimal(t.get("Base")) != b or Decimal(t.get("Importe", "0")) != i:
                    raise Rechazo("CFDI40195", "El valor del campo Importe de los impuestos trasladados no es "
                                               "igual a la suma de los importes de los conceptos.")
                trasladados += i
            if Decimal(impuestos.get("TotalImpuestosTrasladados", "0")) != trasladados:
                raise Rechazo("CFDI40184", "El campo TotalImpuestosTrasladados no es igual a la suma de los "
                                           "importes de los traslados.")
        if por_tasa:
            raise Rechazo("CFDI40195", "Faltan traslados en el resumen de impuestos del comprobante.")
        if Decimal(c["Total"]) != subtotal - descuento + trasladados:
            raise Rechazo("CFDI40119", "El campo Total no corresponde con la suma del subtotal, menos los "
                                       "descuentos aplicables, más las contribuciones recibidas.")
        if c["TipoDeComprobante"] == "P":
            self.revisar_pagos(doc)

    def revisar_pagos(self, doc):
        """A payment receipt: balances that follow, payments that cover what they apply, and
        taxes and totals that add up. A related document in another currency than the payment's
        states its EquivalenciaDR; its amounts count in the payment's currency divided by it, to
        the cent, and the payment's taxes may differ from that sum by a rounding cent per such
        document."""
        pagos = doc.find("{%s}Complemento/{%s}Pagos" % (CFDI, PAGOS))
        if pagos is None:
            raise Rechazo("CRP20001", "El comprobante de tipo P debe contener el complemento de pagos.")
        base16, iva16, base0, monto_total = Decimal(0), Decimal(0), Decimal(0), Decimal(0)
        for pago in pagos.findall("{%s}Pago" % PAGOS):
            monto = Decimal(pago.get("Monto"))
            if monto <= 0:
                raise Rechazo("CRP20239", "El campo Monto debe ser mayor que cero.")
            aplicado = Decimal(0)
            por_tasa = {}
            convertidos = 0
            for d in pago.findall("{%s}DoctoRelacionado" % PAGOS):
                if d.get("MonedaDR") != pago.get("MonedaP") and d.get("EquivalenciaDR") is None:
                    raise Rechazo("CRP20233", "El campo EquivalenciaDR es requerido cuando la moneda del "
                                              "documento relacionado es distinta de la moneda de pago.")
                equivalencia = Decimal(d.get("EquivalenciaDR", "1"))
                if d.get("MonedaDR") == pago.get("MonedaP") and equivalencia != 1:
                    raise Rechazo("CRP20233", "El campo EquivalenciaDR debe ser 1 cuando la moneda del "
                                              "documento relacionado es la del pago.")
                if equivalencia != 1:
                    convertidos += 1

                def en_pago(valor):
                    return (Decimal(valor) / equivalencia).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
                anterior, pagado = Decimal(d.get("ImpSaldoAnt")), Decimal(d.get("ImpPagado"))
                insoluto = Decimal(d.get("ImpSaldoInsoluto"))
                if pagado <= 0 or insoluto < 0 or insoluto != anterior - pagado:
                    raise Rechazo("CRP20261", "El campo ImpSaldoInsoluto debe ser el saldo anterior menos el "
                                              "importe pagado, y no negativo.")
                aplicado += en_pago(pagado)
                for t in d.findall("{%s}ImpuestosDR/{%s}TrasladosDR/{%s}TrasladoDR" % (PAGOS, PAGOS, PAGOS)):
                    clave = t.get("TasaOCuotaDR")
                    b, i = por_tasa.get(clave, (Decimal(0), Decimal(0)))
                    por_tasa[clave] = (b + en_pago(t.get("BaseDR")), i + en_pago(t.get("ImporteDR", "0")))
            if aplicado > monto:
                raise Rechazo("CRP20238", "La suma de los importes pagados de los documentos relacionados es "
                                          "mayor que el monto del pago.")
            holgura = Decimal("0.01") * convertidos
            for t in pago.findall("{%s}ImpuestosP/{%s}TrasladosP/{%s}TrasladoP" % (PAGOS, PAGOS, PAGOS)):
                b, i = por_tasa.pop(t.get("TasaOCuotaP"), (None, None))
                if (b is None or abs(Decimal(t.get("BaseP")) - b) > holgura
                        or abs(Decimal(t.get("ImporteP", "0")) - i) > holgura):
                    raise Rechazo("CRP20297", "Los traslados del pago no son la suma de los traslados de sus "
                                              "documentos relacionados.")
                b, i = Decimal(t.get("BaseP")), Decimal(t.get("ImporteP", "0"))
                if t.get("TasaOCuotaP") == "0.160000":
                    base16, iva16 = base16 + b, iva16 + i
                elif t.get("TasaOCuotaP") == "0.000000":
                    base0 += b
            if por_tasa:
                raise Rechazo("CRP20297", "Faltan traslados del pago.")
            monto_total += monto * Decimal(pago.get("TipoCambioP", "1"))
        totales = pagos.find("{%s}Totales" % PAGOS)
        if (Decimal(totales.get("MontoTotalPagos")) != monto_total
                or Decimal(totales.get("TotalTrasladosBaseIVA16", "0")) != base16
                or Decimal(totales.get("TotalTrasladosImpuestoIVA16", "0")) != iva16
                or Decimal(totales.get("TotalTrasladosBaseIVA0", "0")) != base0):
            raise Rechazo("CRP20008", "Los totales del complemento de pagos no corresponden con sus pagos.")

    # --- stamping ---------------------------------------------------------------
    def timbrar(self, xml, modo):
        if modo == "rechazo":
            raise Rechazo("CFDI40999", "Rechazo de prueba: esta cuenta no timbra.")
        doc = self.revisar(xml)
        sello = doc.get("Sello")
        with self.candado:
            if sello in self.timbres:
                return self.timbres[sello][0], False
            tfd = etree.Element("{%s}TimbreFiscalDigital" % TFD, nsmap={"tfd": TFD, "xsi": XSI})
            tfd.set("{%s}schemaLocation" % XSI, TFD + " http://www.sat.gob.mx/sitio_internet/cfd/"
                    "TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd")
            tfd.set("Version", "1.1")
            tfd.set("UUID", str(uuid.uuid4()).upper())
            tfd.set("FechaTimbrado", datetime.now().strftime("%Y-%m-%dT%H:%M:%S"))
            tfd.set("RfcProvCertif", RFC_PROVEEDOR)
            tfd.set("SelloCFD", sello)
            tfd.set("NoCertificadoSAT", NUMERO_SAT)
            cadena = str(self.cadena_tfd(etree.ElementTree(tfd))).encode("utf-8")
            firma = self.llave.sign(cadena, padding.PKCS1v15(), hashes.SHA256())
            tfd.set("SelloSAT", base64.b64encode(firma).decode("ascii"))
            complemento = doc.find("{%s}Complemento" % CFDI)
            if complemento is None:
                complemento = etree.SubElement(doc, "{%s}Complemento" % CFDI)
            complemento.append(tfd)
            timbrado = etree.tostring(doc, xml_declaration=True, encoding="UTF-8")
            self.timbres[sello] = (timbrado, tfd.get("UUID"))
            self.estados[tfd.get("UUID")] = "Vigente"
            return timbrado, True

    def uuid_de(self, timbrado):
        with self.candado:
            for xml, u in self.timbres.values():
                if xml == timbrado:
                    return u
        return ""


def esquema_con_complementos(sat):
    """The CFDI 4.0 schema takes its complements strictly: the payment complement's joins it."""
    def importar(ns, *ruta):
        return '<xs:import namespace="%s" schemaLocation="%s"/>' % (
            ns, pathlib.Path(os.path.join(sat, *ruta)).as_uri())
    texto = ('<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">' + importar(CFDI, "cfd", "4", "cfdv40.xsd")
             + importar(PAGOS, "cfd", "Pagos", "Pagos20.xsd") + "</xs:schema>")
    return etree.XMLSchema(etree.fromstring(texto.encode("utf-8")))


MOTIVOS = ("01", "02", "03", "04")


def numero_de_certificado(cer):
    texto = "%x" % cer.serial_number
    try:
        return binascii.unhexlify(texto if len(texto) % 2 == 0 else "0" + texto).decode("ascii")
    except (binascii.Error, UnicodeDecodeError):
        return ""


def rfc_del_certificado(cer):
    ids = cer.subject.get_attributes_for_oid(x509.ObjectIdentifier("2.5.4.45"))
    return ids[0].value.split("/")[0].strip().upper() if ids else ""


def admite(regimen, rfc):
    if rfc in GENERICOS:
        return regimen == "616"
    return ("M" if len(rfc) == 12 else "F") in REGIMENES.get(regimen, "")


def certificado_propio(carpeta):
    """The provider's own stamping key and certificate, with a 20-digit number like the SAT's."""
    llave, cer = os.path.join(carpeta, "timbrado.key"), os.path.join(carpeta, "timbrado.pem")
    if not os.path.exists(cer):
        serie = "0x" + binascii.hexlify(NUMERO_SAT.encode()).decode()
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", llave, "-out", cer,
                        "-days", "30", "-set_serial", serie, "-subj",
                        "/CN=Timbrado de pruebas/x500UniqueIdentifier=" + RFC_PROVEEDOR],
                       check=True, capture_output=True)
        os.chmod(llave, 0o600)
    with open(llave, "rb") as f:
        privada = serialization.load_pem_private_key(f.read(), password=None)
    with open(cer, "rb") as f:
        return x509.load_pem_x509_certificate(f.read()), privada


# --- HTTP -----------------------------------------------------------------------
_peticiones = []


class Manejador(BaseHTTPRequestHandler):
    proveedor = None
    protocol_version = "HTTP/1.1"

    def responder(self, codigo, cuerpo, tipo="application/json; charset=utf-8"):
        if isinstance(cuerpo, (dict, list)):
            cuerpo = json.dumps(cuerpo, ensure_ascii=False).encode("utf-8")
        self.send_response(codigo)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(cuerpo)))
        self.end_headers()
        self.wfile.write(cuerpo)

    def modo(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Basic "):
            return None
        try:
            return base64.b64decode(auth[6:]).decode("utf-8").split(":", 1)[0]
        except (ValueError, UnicodeDecodeError):
            return None

    def do_GET(self):
        url = urlparse(self.path)
        if url.path == "/peticiones":
            return self.responder(200, _peticiones)
        if url.path == "/consultar":
            u = parse_qs(url.query).get("uuid", [""])[0]
            if u not in self.proveedor.estados:
                return self.responder(404, {"codigo": "602", "mensaje": "Comprobante no encontrado."})
            respuesta = {"uuid": u, "estado": self.proveedor.estados[u]}
            respuesta.update(self.proveedor.cancelaciones.get(u, {}))
            return self.responder(200, respuesta)
        self.responder(404, {"codigo": "404", "mensaje": "No existe."})

    def do_POST(self):
        url = urlparse(self.path)
        cuerpo = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        cuenta = self.modo()
        peticion = {"ruta": url.path, "modo": cuenta, "bytes": len(cuerpo), "consulta": url.query}
        _peticiones.append(peticion)
        if cuenta is None:
            return self.responder(401, {"codigo": "401", "mensaje": "Usuario o contraseña incorrectos."})
        if url.path == "/cancelar":
            return self.cancelar(parse_qs(url.query), cuenta.split("-", 1)[0])
        if url.path != "/timbrar":
            return self.responder(404, {"codigo": "404", "mensaje": "No existe."})
        try:
            # The part of the user name before a "-" is the mode: tests running at once
            # tell their requests apart by the rest.
            modo = cuenta.split("-", 1)[0]
            timbrado, nuevo = self.proveedor.timbrar(cuerpo, modo)
            # Which stamp each request got, and whether it made a new one.
            peticion["uuid"] = self.proveedor.uuid_de(timbrado)
            peticion["nuevo"] = nuevo
        except Rechazo as r:
            return self.responder(422, {"codigo": r.codigo, "mensaje": r.mensaje})
        if nuevo and modo == "corte":
            # Stamped and recorded, but the answer never leaves: the store cannot know.
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if nuevo and modo == "lento":
            time.sleep(SEGUNDOS_LENTO)
        self.responder(200, timbrado, "application/xml; charset=utf-8")

    def cancelar(self, consulta, modo):
        p = self.proveedor
        u = consulta.get("uuid", [""])[0]
        motivo = consulta.get("motivo", [None])[0]
        sustituto = consulta.get("folioSustitucion", [""])[0]
        if u not in p.estados:
            return self.responder(404, {"codigo": "602", "mensaje": "Comprobante no encontrado."})
        if motivo is not None:
            if motivo not in MOTIVOS:
                return self.responder(422, {"codigo": "CA301", "mensaje": "El motivo de cancelación no es válido."})
            if motivo == "01":
                if not sustituto:
                    return self.responder(422, {"codigo": "CA302", "mensaje": "El motivo 01 requiere el folio "
                                                                               "fiscal que sustituye."})
                if sustituto.upper() == u.upper() or p.estados.get(sustituto.upper()) != "Vigente":
                    return self.responder(422, {"codigo": "CA303", "mensaje": "El folio fiscal sustituto no existe "
                                                                               "o no está vigente."})
            elif sustituto:
                return self.responder(422, {"codigo": "CA304", "mensaje": "Solo el motivo 01 lleva folio fiscal "
                                                                           "sustituto."})
        if p.estados[u] == "Cancelado":
            return self.responder(200, {"uuid": u, "estado": "Cancelado", "mensaje": "Ya estaba cancelado."})
        datos = {"motivo": motivo or "", "folioSustitucion": sustituto.upper()}
        if modo == "cancelacion_rechazada":
            p.cancelaciones[u] = dict(datos, estatusCancelacion="Solicitud rechazada")
            return self.responder(200, {"uuid": u, "estado": "Rechazada",
                                        "mensaje": "El receptor rechazó la cancelación."})
        if modo == "cancelacion_en_proceso":
            p.cancelaciones[u] = dict(datos, estatusCancelacion="En proceso")
            return self.responder(200, {"uuid": u, "estado": "En proceso",
                                        "mensaje": "La cancelación espera la aceptación del receptor."})
        p.estados[u] = "Cancelado"
        p.cancelaciones[u] = dict(datos, estatusCancelacion="Cancelado sin aceptación")
        return self.responder(200, {"uuid": u, "estado": "Cancelado", "mensaje": "Cancelado."})

    def log_message(self, formato, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), formato % args))


def servir(args):
    os.makedirs(args.estado, mode=0o700, exist_ok=True)
    estado = os.path.join(args.estado, "estado.json")
    if os.path.exists(estado):
        os.remove(estado)
    Manejador.proveedor = Proveedor(args.estado, args.sat)
    servidor = ThreadingHTTPServer(("127.0.0.1", args.puerto), Manejador)
    servidor.daemon_threads = True
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    datos = {
        "pid": os.getpid(),
        "url": "http://127.0.0.1:%d" % servidor.server_address[1],
        "certificado_timbrado": os.path.join(args.estado, "timbrado.pem"),
        "no_certificado_sat": NUMERO_SAT,
        "rfc_proveedor": RFC_PROVEEDOR,
    }
    temporal = estado + ".tmp"
    with open(temporal, "w") as f:
        json.dump(datos, f, indent=2)
    os.replace(temporal, estado)  # readers never see half a file
    print("Proveedor CFDI 4.0 de pruebas listo en %s" % datos["url"], flush=True)
    terminar = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: terminar.set())
    try:
        terminar.wait()
    except KeyboardInterrupt:
        pass
    servidor.shutdown()
    servidor.server_close()


def iniciar(args):
    os.makedirs(args.estado, mode=0o700, exist_ok=True)
    estado = os.path.join(args.estado, "estado.json")
    if os.path.exists(estado):
        detener(args)
    registro = open(os.path.join(args.estado, "registro.log"), "w")
    orden = [sys.executable, os.path.abspath(__file__), "--estado", args.estado, "--sat", args.sat]
    proceso = subprocess.Popen(orden, stdin=subprocess.DEVNULL, stdout=registro, stderr=registro,
                               start_new_session=True)
    limite = time.time() + 30
    while time.time() < limite:
        if os.path.exists(estado):
            print(open(estado).read())
            return 0
        if proceso.poll() is not None:
            break
        time.sleep(0.05)
    sys.stderr.write("El proveedor de pruebas no arrancó; ver %s\n" % registro.name)
    return 1


def detener(args):
    estado = os.path.join(args.estado, "estado.json")
    try:
        pid = json.load(open(estado))["pid"]
    except (OSError, ValueError, KeyError):
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            os.kill(pid, 0)
            time.sleep(0.05)
    except ProcessLookupError:
        pass
    try:
        os.remove(estado)
    except OSError:
        pass
    return 0


def main():
    p = argparse.ArgumentParser(description="Proveedor de timbrado CFDI 4.0 de pruebas")
    p.add_argument("--estado", required=True, help="carpeta de estado (certificado, puerto, registro)")
    p.add_argument("--sat", default=SAT, help="carpeta con los archivos técnicos del SAT")
    p.add_argument("--puerto", type=int, default=0, help="puerto HTTP (0: uno libre)")
    g = p.add_mutually_exclusive_group()
    g.add_argument("--iniciar", action="store_true", help="arrancar en segundo plano")
    g.add_argument("--detener", action="store_true", help="detener el arrancado con --iniciar")
    args = p.parse_args()
    args.estado = os.path.abspath(args.estado)
    args.sat = os.path.abspath(args.sat)
    if args.iniciar:
        return iniciar(args)
    if args.detener:
        return detener(args)
    servir(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
