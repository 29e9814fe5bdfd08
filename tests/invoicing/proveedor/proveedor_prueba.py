#!/usr/bin/python3
"""A stand-in for the invoicing provider's web service, for tests and for trying
invoicing without an account at a provider.

It serves the four operations of the port type ConexionRemota32Soap (SOAP 1.1,
document/literal wrapped, arrays of strings) over HTTP and HTTPS on the loopback
interface, on ports chosen at start, through an independent SOAP framework that
validates every request against the service's schema. Every request is recorded
(operation, SOAPAction and parameters) and can be read back as JSON from
GET /peticiones on either port.

The account name (second access key) chooses how the provider answers:
  rechazo     a refusal ("False" and a reason)
  minusculas  "true" in lower case
  falla       a SOAP fault
  http500     an HTTP 500 without an envelope
  lento       an answer later than any sensible time limit
  corte       the connection dropped without an answer
  ilegible    a page that is not a SOAP envelope, with status 200
  sinuuid     a stamped document without its UUID
  foliotexto  a stamped document whose folio is not a number
  sincodigo   stamps and mails, but the code image call faults
  sincorreo   stamps and renders the code, but the mail call faults
  doble       stamps, then closes the connection without answering
  prefijos    a stamped document whose cfdi: and tfd: prefixes are not declared
  uuidhostil  a stamped document whose UUID is a path ("../../../../x")
  foliohostil a stamped document whose folio is a path ("../logo")
  foliofijo   every stamped document carries folio 7 (a reused folio)
  enorme      a stamped answer of 6 MB
  pausa       stamps, then waits PROVEEDOR_SEGUNDOS_PAUSA (0.3) before answering
anything else: the normal answers. Every stamp is recorded with its request
("uuid" and "folio" of the entry).

Usage:
  proveedor_prueba.py --estado DIR            serve until stopped (Ctrl+C)
  proveedor_prueba.py --estado DIR --iniciar  start in the background, return when ready
  proveedor_prueba.py --estado DIR --detener  stop the one started there
DIR/estado.json then holds the two addresses, the namespace and the test authority's
certificate (DIR/autoridad.pem) that signs the HTTPS certificate.
"""

import argparse
import base64
import io
import itertools
import json
import os
import signal
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import threading
import time
import uuid
import zlib
from datetime import datetime
from wsgiref.simple_server import WSGIRequestHandler, WSGIServer
from xml.sax.saxutils import quoteattr

from lxml import etree
from spyne import Application, Array, ServiceBase, Unicode, rpc
from spyne.model.fault import Fault
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

RUTA = "/ConexionRemotaCFDI32/ConexionRemota32.asmx"
ESPACIO = "https://pruebas.timbrado.local/ConexionRemotaCFDI"
SOBRE = "http://schemas.xmlsoap.org/soap/envelope/"
SEGUNDOS_LENTO = float(os.environ.get("PROVEEDOR_SEGUNDOS_LENTO", "8"))
SEGUNDOS_PAUSA = float(os.environ.get("PROVEEDOR_SEGUNDOS_PAUSA", "0.3"))

ArrayOfString = Array(Unicode, type_name="ArrayOfString")

_peticiones = []
_candado = threading.Lock()
_folios = itertools.count(1)


def registrar(ctx, operacion, **parametros):
    entrada = {
        "operacion": operacion,
        "soapaction": ctx.transport.req_env.get("HTTP_SOAPACTION", ""),
        "esquema": ctx.transport.req_env.get("wsgi.url_scheme", ""),
        "parametros": {k: (list(v) if isinstance(v, (list, tuple)) else v) for k, v in parametros.items()},
    }
    with _candado:
        _peticiones.append(entrada)
    return entrada


def escenario(datos_usuario):
    datos = list(datos_usuario or [])
    return datos[1] if len(datos) > 1 and datos[1] else ""


def comun(datos_usuario):
    """What every operation does first with the chosen answer."""
    e = escenario(datos_usuario)
    if e == "falla":
        raise Fault(faultcode="Server", faultstring="Error interno del proveedor de pruebas")
    if e == "lento":
        time.sleep(SEGUNDOS_LENTO)
    return e


def documento_timbrado(folio, datos_usuario, receptor, cfdi, conceptos, con_uuid=True, folio_texto=None,
                       uuid_texto=None, declarar=True):
    ahora = datetime.now().strftime("%Y-%m-%dT%H:%M:%S")
    sello = base64.b64encode(os.urandom(96)).decode()
    sello_sat = base64.b64encode(os.urandom(96)).decode()

    def v(lista, i):
        lista = list(lista or [])
        return (lista[i] or "") if i < len(lista) else ""

    lineas = []
    for c in conceptos or []:
        partes = (c or "").split("|")
        partes += [""] * (8 - len(partes))
        lineas.append(
            "<cfdi:Concepto cantidad=%s unidad=%s noIdentificacion=%s descripcion=%s valorUnitario=%s importe=%s/>"
            % tuple(quoteattr(p) for p in partes[1:7]))
    timbre = ('<tfd:TimbreFiscalDigital version="1.0" %sFechaTimbrado="%s" selloCFD="%s" '
              'noCertificadoSAT="00001000000104567890" selloSAT="%s"/>'
              % ('UUID="%s" ' % (uuid_texto or str(uuid.uuid4()).upper()) if con_uuid else "", ahora, sello,
                 sello_sat))
    espacios = ('xmlns:cfdi="http://www.sat.gob.mx/cfd/3" '
                'xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" ') if declarar else ""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<cfdi:Comprobante ' + espacios + 'version="3.2" serie=%s folio="%s" '
            'fecha="%s" sello="%s" formaDePago=%s noCertificado="00001000000301234567" subTotal=%s '
            'total=%s metodoDePago=%s LugarExpedicion=%s>'
            '<cfdi:Emisor rfc=%s/><cfdi:Receptor rfc=%s nombre=%s/><cfdi:Conceptos>%s</cfdi:Conceptos>'
            '<cfdi:Impuestos totalImpuestosTrasladados=%s/><cfdi:Complemento>%s</cfdi:Complemento>'
            '</cfdi:Comprobante>'
            % (quoteattr(v(cfdi, 0)), folio_texto or str(folio), ahora, sello, quoteattr(v(cfdi, 1)), quoteattr(v(cfdi, 13)),
               quoteattr(v(cfdi, 14)), quoteattr(v(cfdi, 4)), quoteattr(v(cfdi, 16)),
               quoteattr(v(datos_usuario, 0)), quoteattr(v(receptor, 4)), quoteattr(v(receptor, 5)),
               "".join(lineas), quoteattr(v(cfdi, 12)), timbre))


def png_codigo(texto):
    """A small black-and-white PNG whose pattern depends on the text."""
    lado = 33
    semilla = zlib.crc32(texto.encode())
    filas = b""
    for y in range(lado):
        fila = bytearray([0])
        for x in range(lado):
            semilla = (semilla * 1103515245 + 12345) & 0x7FFFFFFF
            marco = x < 7 and y < 7 or x >= lado - 7 and y < 7 or x < 7 and y >= lado - 7
            negro = ((x in (0, 6) or y in (0, 6) or (2 <= x <= 4 and 2 <= y <= 4)) if marco
                     else (semilla >> 16) & 1)
            fila.append(0 if negro else 255)
        filas += bytes(fila)

    def trozo(tipo, datos):
        return struct.pack(">I", len(datos)) + tipo + datos + struct.pack(">I", zlib.crc32(tipo + datos))

    return (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", lado, lado, 8, 0, 0, 0, 0))
            + trozo(b"IDAT", zlib.compress(filas)) + trozo(b"IEND", b""))


class ConexionRemota32Soap(ServiceBase):
    @rpc(ArrayOfString, ArrayOfString, ArrayOfString, ArrayOfString, ArrayOfString, ArrayOfString,
         ArrayOfString, ArrayOfString, ArrayOfString, ArrayOfString, _returns=ArrayOfString)
    def GenerarCFDIv32(ctx, datosUsuario, datosReceptor, datosCFDI, etiquetas, conceptos,
                       informacionAduanera, retenciones, traslados, retencionesLocales, trasladosLocales):
        entrada = registrar(ctx, "GenerarCFDIv32", datosUsuario=datosUsuario, datosReceptor=datosReceptor,
                  datosCFDI=datosCFDI, etiquetas=etiquetas, conceptos=conceptos,
                  informacionAduanera=informacionAduanera, retenciones=retenciones, traslados=traslados,
                  retencionesLocales=retencionesLocales, trasladosLocales=trasladosLocales)
        e = comun(datosUsuario)
        if e == "rechazo":
            return ["False", "El RFC del emisor no tiene folios disponibles", "", ""]
        tamanos = {"datosUsuario": (datosUsuario, 3), "datosReceptor": (datosReceptor, 16),
                   "datosCFDI": (datosCFDI, 22)}
        for nombre, (arreglo, n) in tamanos.items():
            if len(arreglo or []) != n:
                return ["False", "%s debe tener %d elementos" % (nombre, n), "", ""]
        if len(conceptos or []) == 0 or len(conceptos or []) != len(informacionAduanera or []):
            return ["False", "Los conceptos y la información aduanera no coinciden", "", ""]
        folio = 7 if e == "foliofijo" else next(_folios)
        folio_texto = {"foliotexto": "A-%d" % folio, "foliohostil": "../logo"}.get(e)
        uuid_texto = "../../../../x" if e == "uuidhostil" else str(uuid.uuid4()).upper()
        documento = documento_timbrado(folio, datosUsuario, datosReceptor, datosCFDI, conceptos,
                                       con_uuid=(e != "sinuuid"), folio_texto=folio_texto,
                                       uuid_texto=uuid_texto, declarar=(e != "prefijos"))
        with _candado:
            entrada["uuid"] = uuid_texto if e != "sinuuid" else ""
            entrada["folio"] = folio_texto or str(folio)
        if e == "pausa":
            time.sleep(SEGUNDOS_PAUSA)
        relleno = "x" * (6 * 1024 * 1024) if e == "enorme" else ""
        return ["true" if e == "minusculas" else "True", "", relleno, documento]

    @rpc(ArrayOfString, Unicode, _returns=ArrayOfString)
    def GenerarCodigoBidimensional(ctx, datosUsuario, UUID):
        registrar(ctx, "GenerarCodigoBidimensional", datosUsuario=datosUsuario, UUID=UUID)
        e = comun(datosUsuario)
        if e == "sincodigo":
            raise Fault(faultcode="Server", faultstring="El servicio de imágenes no está disponible")
        if e == "rechazo":
            return ["False", "El UUID no corresponde a un comprobante timbrado", ""]
        texto = base64.encodebytes(png_codigo(UUID or "")).decode().replace("\n", "\r\n")
        return ["true" if e == "minusculas" else "True", "", texto]

    @rpc(ArrayOfString, ArrayOfString, _returns=ArrayOfString)
    def CancelarCFDI(ctx, datosUsuario, ListaACancelar):
        registrar(ctx, "CancelarCFDI", datosUsuario=datosUsuario, ListaACancelar=ListaACancelar)
        e = comun(datosUsuario)
        if e == "rechazo":
            return ["False", "La cancelación fue rechazada"]
        return ["true" if e == "minusculas" else "True", "", "%d cancelados" % len(ListaACancelar or [])]

    @rpc(ArrayOfString, Unicode, Unicode, _returns=ArrayOfString)
    def EnviarCFDI(ctx, datosUsuario, UUID, email):
        registrar(ctx, "EnviarCFDI", datosUsuario=datosUsuario, UUID=UUID, email=email)
        e = comun(datosUsuario)
        if e == "sincorreo":
            raise Fault(faultcode="Server", faultstring="El servidor de correo no responde")
        if e == "rechazo" or not (email or "").count("@"):
            return ["False", "La dirección de correo no es válida"]
        return ["true" if e == "minusculas" else "True", ""]


def crear_servicio(espacio):
    app = Application([ConexionRemota32Soap], tns=espacio, name="ConexionRemota32",
                      in_protocol=Soap11(validator="lxml"), out_protocol=Soap11())
    return WsgiApplication(app)


def falta_soap(texto):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault>'
            '<faultcode>soap:Client</faultcode><faultstring>%s</faultstring></soap:Fault></soap:Body>'
            '</soap:Envelope>' % (SOBRE, texto)).encode()


def aplicacion(espacio):
    servicio = crear_servicio(espacio)

    def app(environ, responder):
        ruta = environ.get("PATH_INFO", "")
        metodo = environ.get("REQUEST_METHOD", "")
        if ruta == "/peticiones" and metodo == "GET":
            with _candado:
                cuerpo = json.dumps(_peticiones, ensure_ascii=False).encode()
            responder("200 OK", [("Content-Type", "application/json; charset=utf-8")])
            return [cuerpo]
        if ruta != RUTA:
            responder("404 Not Found", [("Content-Type", "text/plain")])
            return [b"No encontrado"]
        if metodo != "POST":
            return servicio(environ, responder)  # the WSDL
        largo = int(environ.get("CONTENT_LENGTH") or 0)
        cuerpo = environ["wsgi.input"].read(largo)
        tipo = environ.get("CONTENT_TYPE", "").replace(" ", "").lower()
        if not tipo.startswith("text/xml") or "charset=utf-8" not in tipo:
            responder("415 Unsupported Media Type", [("Content-Type", "text/xml; charset=utf-8")])
            return [falta_soap("Se esperaba text/xml; charset=utf-8")]
        try:
            raiz = etree.fromstring(cuerpo)
            operacion = raiz.find("{%s}Body" % SOBRE)[0]
            nombre = etree.QName(operacion).localname
            claves = operacion.find("{%s}datosUsuario" % espacio)
            cuenta = claves[1].text if claves is not None and len(claves) > 1 else ""
            lista_claves = [c.text or "" for c in claves] if claves is not None else []
        except Exception:
            nombre, cuenta, lista_claves = "", "", []
        if cuenta in ("http500", "ilegible", "corte"):
            # Answered (or cut) before the SOAP framework: recorded here.
            with _candado:
                _peticiones.append({"operacion": nombre, "soapaction": environ.get("HTTP_SOAPACTION", ""),
                                    "esquema": environ.get("wsgi.url_scheme", ""),
                                    "parametros": {"datosUsuario": lista_claves}})
        # SOAPAction is how such a service tells the operation apart: it must match the body.
        esperado = '"%s/%s"' % (espacio, nombre)
        if nombre and environ.get("HTTP_SOAPACTION", "") != esperado:
            responder("500 Internal Server Error", [("Content-Type", "text/xml; charset=utf-8")])
            return [falta_soap("SOAPAction no reconocida: %s" % environ.get("HTTP_SOAPACTION", ""))]
        if cuenta == "http500":
            responder("500 Internal Server Error", [("Content-Type", "text/html; charset=utf-8")])
            return [b"<html><body><h1>Error interno del servidor</h1></body></html>"]
        if cuenta == "ilegible":
            responder("200 OK", [("Content-Type", "text/html; charset=utf-8")])
            return [b"<html><body>Mantenimiento programado</body></html>"]
        if cuenta == "corte":
            conexion = environ["proveedor.conexion"]
            try:
                conexion.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conexion.close()
            raise ConnectionAbortedError("conexión cortada a propósito")
        environ["wsgi.input"] = io.BytesIO(cuerpo)
        if cuenta == "doble" and nombre == "GenerarCFDIv32":
            # The provider stamps, then the connection drops before the answer leaves.
            for _ in servicio(environ, lambda *a, **k: None):
                pass
            conexion = environ["proveedor.conexion"]
            try:
                conexion.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conexion.close()
            raise ConnectionAbortedError("timbrada y cortada a propósito")
        return servicio(environ, responder)

    return app


class Manejador(WSGIRequestHandler):
    def get_environ(self):
        env = super().get_environ()
        env["proveedor.conexion"] = self.connection
        if isinstance(self.connection, ssl.SSLSocket):
            env["wsgi.url_scheme"] = "https"
            env["HTTPS"] = "on"
        return env

    def log_message(self, formato, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), formato % args))


class Servidor(socketserver.ThreadingMixIn, WSGIServer):
    daemon_threads = True
    contexto = None

    def finish_request(self, request, client_address):
        if self.contexto is not None:
            try:
                request = self.contexto.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError) as e:
                sys.stderr.write("TLS rechazado: %s\n" % e)
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        sys.stderr.write("petición interrumpida: %s\n" % (sys.exc_info()[1],))


def certificados(carpeta):
    """A test authority and a certificate for localhost / 127.0.0.1 signed by it."""
    ca_key, ca = os.path.join(carpeta, "autoridad.key"), os.path.join(carpeta, "autoridad.pem")
    key, crt = os.path.join(carpeta, "servidor.key"), os.path.join(carpeta, "servidor.pem")
    csr, ext = os.path.join(carpeta, "servidor.csr"), os.path.join(carpeta, "servidor.ext")
    curva = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    corre = lambda *a: subprocess.run(["openssl", *a], check=True, capture_output=True)
    corre("req", "-x509", *curva, "-keyout", ca_key, "-out", ca, "-days", "7",
          "-subj", "/CN=Autoridad de pruebas de facturacion",
          "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    corre("req", *curva, "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
    corre("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", crt,
          "-days", "7", "-extfile", ext)
    return ca, crt, key


def servir(args):
    os.makedirs(args.estado, exist_ok=True)
    estado = os.path.join(args.estado, "estado.json")
    if os.path.exists(estado):
        os.remove(estado)
    ca, crt, key = certificados(args.estado)
    app = aplicacion(args.espacio)
    http = Servidor(("127.0.0.1", args.http), Manejador)
    http.set_app(app)
    https = Servidor(("127.0.0.1", args.https), Manejador)
    https.set_app(app)
    https.contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    https.contexto.load_cert_chain(crt, key)
    for s in (http, https):
        threading.Thread(target=s.serve_forever, daemon=True).start()
    datos = {
        "pid": os.getpid(),
        "http": "http://127.0.0.1:%d%s" % (http.server_address[1], RUTA),
        "https": "https://127.0.0.1:%d%s" % (https.server_address[1], RUTA),
        "espacio": args.espacio,
        "autoridad": ca,
        "peticiones": "http://127.0.0.1:%d/peticiones" % http.server_address[1],
    }
    temporal = estado + ".tmp"
    with open(temporal, "w") as f:
        json.dump(datos, f, indent=2)
    os.replace(temporal, estado)  # readers never see half a file
    print("Proveedor de pruebas listo:\n  %s\n  %s\n  espacio de nombres %s\n  autoridad %s"
          % (datos["http"], datos["https"], datos["espacio"], ca), flush=True)
    terminar = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: terminar.set())
    try:
        terminar.wait()
    except KeyboardInterrupt:
        pass
    for s in (http, https):
        s.shutdown()
        s.server_close()


def iniciar(args):
    os.makedirs(args.estado, exist_ok=True)
    estado = os.path.join(args.estado, "estado.json")
    if os.path.exists(estado):
        detener(args)
    registro = open(os.path.join(args.estado, "registro.log"), "w")
    orden = [sys.executable, os.path.abspath(__file__), "--estado", args.estado, "--espacio", args.espacio]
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
    p = argparse.ArgumentParser(description="Proveedor de facturación de pruebas")
    p.add_argument("--estado", required=True, help="carpeta de estado (certificados, puertos, registro)")
    p.add_argument("--espacio", default=ESPACIO, help="espacio de nombres del servicio")
    p.add_argument("--http", type=int, default=0, help="puerto HTTP (0: uno libre)")
    p.add_argument("--https", type=int, default=0, help="puerto HTTPS (0: uno libre)")
    g = p.add_mutually_exclusive_group()
    g.add_argument("--iniciar", action="store_true", help="arrancar en segundo plano")
    g.add_argument("--detener", action="store_true", help="detener el arrancado con --iniciar")
    args = p.parse_args()
    args.estado = os.path.abspath(args.estado)
    if args.iniciar:
        return iniciar(args)
    if args.detener:
        return detener(args)
    servir(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
