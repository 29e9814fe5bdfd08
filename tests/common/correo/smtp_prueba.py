#!/usr/bin/python3
"""A small SMTP server on loopback for the tests of the store's mail.

Started by a test with the mode it needs; prints "PUERTO <n>" when it listens. Every message
it accepts is saved in the folder given: <n>.eml (the bytes after DATA, dot-stuffing undone)
and <n>.json (the envelope, and the message as Python's own e-mail parser reads it: decoded
subject, sender, text body and attachments in base64).

Modes:
  aceptar           takes every message (AUTH PLAIN and LOGIN, user "tienda", password given)
  rechazar-auth     refuses every authentication, echoing what it received
  rechazar-rcpt     refuses recipients at the domain "rechazado.example"
  cortar-data       closes the connection in the middle of DATA
  lento             answers the greeting and then never again
  starttls          as aceptar, offering STARTTLS with --cert/--llave; AUTH only once encrypted
  ssl               as aceptar, the whole connection in TLS from the start (--cert/--llave)
"""
import argparse
import base64
import email
import email.policy
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time


class Manejador(socketserver.StreamRequestHandler):
    timeout = 60

    def responder(self, linea):
        self.wfile.write((linea + "\r\n").encode("utf-8"))
        self.wfile.flush()

    def leer(self):
        linea = self.rfile.readline(4096)
        if not linea:
            raise EOFError
        return linea.rstrip(b"\r\n").decode("utf-8", "replace")

    def cifrar(self):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(self.server.cert, self.server.llave)
        self.connection = ctx.wrap_socket(self.connection, server_side=True)
        self.rfile = self.connection.makefile("rb")
        self.wfile = self.connection.makefile("wb")

    def handle(self):
        srv = self.server
        modo = srv.modo
        cifrado = False
        autenticado = False
        remitente = None
        destinos = []
        try:
            if modo == "ssl":
                self.cifrar()
                cifrado = True
            self.responder("220 prueba.local ESMTP listo")
            if modo == "lento":
                self.leer()
                time.sleep(30)
                return
            while True:
                linea = self.leer()
                orden = linea.split(" ", 1)[0].upper()
                arg = linea[len(orden):].strip()
                if orden in ("EHLO", "HELO"):
                    extensiones = ["prueba.local"]
                    if modo == "starttls" and not cifrado:
                        extensiones.append("STARTTLS")
                    elif srv.mecanismos:
                        extensiones.append("AUTH " + " ".join(srv.mecanismos))
                    extensiones.append("8BITMIME")
                    for e in extensiones[:-1]:
                        self.responder("250-" + e)
                    self.responder("250 " + extensiones[-1])
                elif orden == "STARTTLS" and modo == "starttls":
                    self.responder("220 listo para TLS")
                    self.cifrar()
                    cifrado = True
                elif orden == "AUTH":
                    partes = arg.split(" ")
                    mec = partes[0].upper()
                    if mec == "PLAIN":
                        dato = partes[1] if len(partes) > 1 else ""
                        recibido = [dato]
                        try:
                            _, usuario, clave = base64.b64decode(dato).decode("utf-8").split("\0")
                        except Exception:
                            usuario, clave = "", ""
                    elif mec == "LOGIN":
                        self.responder("334 VXNlcm5hbWU6")
                        u = self.leer()
                        self.responder("334 UGFzc3dvcmQ6")
                        c = self.leer()
                        recibido = [u, c]
                        usuario = base64.b64decode(u).decode("utf-8", "replace")
                        clave = base64.b64decode(c).decode("utf-8", "replace")
                    else:
                        self.responder("504 mecanismo desconocido")
                        continue
                    srv.autenticaciones.append(mec)
                    if modo == "rechazar-auth" or usuario != "tienda" or clave != srv.clave:
                        # A careless server repeats what it got: the client must not show it.
                        self.responder("535 5.7.8 credenciales rechazadas: " + " ".join(recibido) + " " + clave)
                    else:
                        autenticado = True
                        self.responder("235 2.7.0 autenticado")
                elif orden == "MAIL":
                    if srv.mecanismos and not autenticado:
                        self.responder("530 5.7.0 autenticacion requerida")
                        continue
                    remitente = arg.split(":", 1)[1].strip().strip("<>")
                    destinos = []
                    self.responder("250 2.1.0 remitente aceptado")
                elif orden == "RCPT":
                    destino = arg.split(":", 1)[1].strip().strip("<>")
                    if modo == "rechazar-rcpt" and destino.endswith("@rechazado.example"):
                        self.responder("550 5.1.1 <%s>: buzon inexistente" % destino)
                    else:
                        destinos.append(destino)
                        self.responder("250 2.1.5 destinatario aceptado")
                elif orden == "DATA":
                    self.responder("354 termina con <CRLF>.<CRLF>")
                    datos = bytearray()
                    while True:
                        l = self.rfile.readline(100000)
                        if not l:
                            raise EOFError
                        if l == b".\r\n":
                            break
                        if l.startswith(b"."):
                            l = l[1:]
                        datos += l
                        if modo == "cortar-data" and len(datos) > 2000:
                            self.connection.shutdown(socket.SHUT_RDWR)
                            return
                    self.guardar(remitente, destinos, bytes(datos), cifrado)
                    self.responder("250 2.0.0 mensaje aceptado")
                elif orden == "QUIT":
                    self.responder("221 2.0.0 adios")
                    return
                elif orden in ("RSET", "NOOP"):
                    self.responder("250 2.0.0 bien")
                else:
                    self.responder("502 5.5.2 orden desconocida")
        except (EOFError, ConnectionError, ssl.SSLError, OSError):
            return

    def guardar(self, remitente, destinos, datos, cifrado):
        srv = self.server
        with srv.candado:
            srv.cuenta += 1
            n = srv.cuenta
        base = os.path.join(srv.carpeta, str(n))
        with open(base + ".eml", "wb") as f:
            f.write(datos)
        m = email.message_from_bytes(datos, policy=email.policy.default)
        cuerpo = m.get_body(preferencelist=("plain",))
        adjuntos = []
        for parte in m.iter_attachments():
            adjuntos.append({
                "nombre": parte.get_filename(),
                "tipo": parte.get_content_type(),
                "datos": base64.b64encode(parte.get_payload(decode=True)).decode("ascii"),
            })
        resumen = {
            "remitente": remitente,
            "destinatarios": destinos,
            "cifrado": cifrado,
            "autenticaciones": srv.autenticaciones,
            "asunto": str(m["subject"]),
            "de": str(m["from"]),
            "para": [str(a) for a in m["to"].addresses],
            "encabezados": list(m.keys()),
            "cuerpo": cuerpo.get_content() if cuerpo is not None else None,
            "adjuntos": adjuntos,
            "defectos": [str(d) for d in m.defects],
        }
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(resumen, f, ensure_ascii=False)
        os.replace(base + ".json.tmp", base + ".json")


class Servidor(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--modo", default="aceptar")
    p.add_argument("--carpeta", required=True)
    p.add_argument("--clave", default="secreta")
    p.add_argument("--mecanismos", default="PLAIN LOGIN")
    p.add_argument("--cert")
    p.add_argument("--llave")
    a = p.parse_args()
    s = Servidor(("127.0.0.1", 0), Manejador)
    s.modo = a.modo
    s.carpeta = a.carpeta
    s.clave = a.clave
    s.mecanismos = a.mecanismos.split()
    s.cert, s.llave = a.cert, a.llave
    s.candado = threading.Lock()
    s.cuenta = 0
    s.autenticaciones = []
    print("PUERTO %d" % s.server_address[1], flush=True)
    # Ends with its parent: the test closes our standard input.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    s.serve_forever()


if __name__ == "__main__":
    main()
