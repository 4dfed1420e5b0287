#!/usr/bin/env python3
"""Local HTTPS SOAP responder for the transport and web-service tests.

Listens on 127.0.0.1 on one port per listener (chosen by the system) and prints them as one JSON line
once ready. Listeners:
  bom               good server certificate, client certificate required (--ca-cliente)
  outro-nome        certificate for another host name
  desconhecida      certificate from an authority the till does not trust
  vencido           expired certificate
  tls11             good certificate, TLS 1.1 only
  cliente-recusado  good certificate, client certificates accepted only from --ca-cliente-outra
  http              plain HTTP
  proxy             an HTTP proxy that only tunnels (CONNECT) to 127.0.0.1; each tunnel is logged with
                    method "CONNECT", the target as path and the request's headers
Replies come from the script file (JSON, read again for every request), looked up by path, then by
"acao:<SOAP action>", then "*":
  {"status": 200, "corpo": "...", "tipo": "...", "atraso_ms": 0, "silencio": false,
   "cabecalhos": {"Location": "https://127.0.0.1:{porta:bom}/x"}, "pedacos": 0, "intervalo_ms": 0}
"silencio" reads the request and never answers; "pedacos" sends the body in that many pieces with
"intervalo_ms" between them. Every request is appended to the log file as one JSON line; "inicio" is a tick
of one counter taken when the request was read; a later line {"fim_de": <inicio>, "fim": <tick>} is
written just before the reply is sent.
"""
import argparse
import json
import os
import select
import socket
import ssl
import sys
import threading
import time
import warnings
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Responder:
    def __init__(self, roteiro, log):
        self.arquivo_roteiro = roteiro
        self.arquivo_log = log
        self.portas = {}
        self.trava = threading.Lock()
        self.contador = 0

    def tique(self):
        with self.trava:
            self.contador += 1
            return self.contador

    def roteiro(self):
        try:
            with open(self.arquivo_roteiro, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def expandir(self, texto):
        for nome, porta in self.portas.items():
            texto = texto.replace("{porta:%s}" % nome, str(porta))
        return texto

    def registrar(self, registro):
        with self.trava:
            with open(self.arquivo_log, "a", encoding="utf-8") as f:
                f.write(json.dumps(registro, ensure_ascii=False) + "\n")


class Tratador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.responder()

    do_POST = do_GET

    def do_CONNECT(self):
        app = self.server.app
        app.registrar({
            "ouvinte": self.server.nome,
            "metodo": "CONNECT",
            "caminho": self.path,
            "cabecalhos": [[k, v] for k, v in self.headers.items()],
            "corpo": "",
            "cliente": "",
            "inicio": app.tique(),
        })
        host, _, porta = self.path.rpartition(":")
        if host not in ("127.0.0.1", "localhost"):
            self.send_error(403)
            return
        try:
            destino = socket.create_connection(("127.0.0.1", int(porta)), timeout=10)
        except OSError:
            self.send_error(502)
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        pontas = [self.connection, destino]
        try:
            while True:
                prontos, _, _ = select.select(pontas, [], [], 60)
                if not prontos:
                    break
                for s in prontos:
                    dados = s.recv(65536)
                    if not dados:
                        return
                    (destino if s is self.connection else self.connection).sendall(dados)
        except OSError:
            pass
        finally:
            destino.close()
            self.close_connection = True
    do_PUT = do_GET
    do_HEAD = do_GET

    def cliente(self):
        if not hasattr(self.connection, "getpeercert"):
            return ""
        cert = self.connection.getpeercert() or {}
        for rdn in cert.get("subject", ()):
            for nome, valor in rdn:
                if nome == "commonName":
                    return valor
        return ""

    def responder(self):
        app = self.server.app
        inicio = app.tique()
        n = int(self.headers.get("Content-Length") or 0)
        corpo = self.rfile.read(n) if n else b""
        acao = (self.headers.get("SOAPAction") or "").strip('"')
        roteiro = app.roteiro()
        entrada = roteiro.get(self.path) or roteiro.get("acao:" + acao) or roteiro.get("*") or {}
        registro = {
            "ouvinte": self.server.nome,
            "metodo": self.command,
            "caminho": self.path,
            "cabecalhos": [[k, v] for k, v in self.headers.items()],
            "corpo": corpo.decode("utf-8", "replace"),
            "cliente": self.cliente(),
            "inicio": inicio,
        }
        app.registrar(registro)
        if entrada.get("silencio"):
            # Never answers; waits until the client gives up (or a minute passes).
            select.select([self.connection], [], [], 60)
            self.close_connection = True
            return
        if entrada.get("atraso_ms"):
            time.sleep(entrada["atraso_ms"] / 1000.0)
        resposta = entrada.get("corpo", "").encode("utf-8")
        app.registrar({"fim_de": inicio, "fim": app.tique()})
        try:
            self.enviar(entrada, resposta)
        except OSError:
            pass  # the client gave up first (its time-out)
        self.close_connection = True

    def enviar(self, entrada, resposta):
        app = self.server.app
        self.send_response(entrada.get("status", 200))
        for nome, valor in entrada.get("cabecalhos", {}).items():
            self.send_header(nome, app.expandir(valor))
        self.send_header("Content-Type", entrada.get("tipo", "application/soap+xml; charset=utf-8"))
        self.send_header("Content-Length", str(len(resposta)))
        self.send_header("Connection", "close")
        self.end_headers()
        pedacos = int(entrada.get("pedacos", 0))
        if pedacos > 1 and resposta:
            tamanho = max(1, -(-len(resposta) // pedacos))
            for i in range(0, len(resposta), tamanho):
                self.wfile.write(resposta[i:i + tamanho])
                self.wfile.flush()
                time.sleep(entrada.get("intervalo_ms", 0) / 1000.0)
        else:
            self.wfile.write(resposta)


class Ouvinte(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, nome, contexto, app):
        super().__init__(("127.0.0.1", 0), Tratador)
        self.nome = nome
        self.contexto = contexto
        self.app = app

    def finish_request(self, request, client_address):
        if self.contexto is not None:
            canal = self.contexto.wrap_socket(request, server_side=True, do_handshake_on_connect=False)
            try:
                canal.settimeout(10)
                canal.do_handshake()
                canal.settimeout(None)
            except (ssl.SSLError, OSError) as e:
                print("%s: canal recusado: %s" % (self.nome, e), file=sys.stderr, flush=True)
                encerrar_sem_reset(canal)
                return
            request = canal
        try:
            self.RequestHandlerClass(request, client_address, self)
        finally:
            try:
                request.close()
            except OSError:
                pass


def encerrar_sem_reset(s):
    """Closes after the client stopped sending, so that the alert already sent is not lost to a reset
    (with TLS 1.3 the client sends its request before it learns that its certificate was refused)."""
    try:
        s.shutdown(socket.SHUT_WR)
        s.settimeout(2)
        while s.recv(65536):
            pass
    except OSError:
        pass
    finally:
        s.close()


def contexto(cert, chave, ca_cliente, tls11=False):
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if tls11:
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        c.set_ciphers("DEFAULT:@SECLEVEL=0")
        c.minimum_version = ssl.TLSVersion.TLSv1_1
        c.maximum_version = ssl.TLSVersion.TLSv1_1
    else:
        c.minimum_version = ssl.TLSVersion.TLSv1_2
    c.load_cert_chain(cert, chave)
    c.verify_mode = ssl.CERT_REQUIRED
    c.load_verify_locations(ca_cliente)
    return c


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pasta", required=True, help="folder made by gerar-certificados-servidor.sh")
    p.add_argument("--ca-cliente", required=True)
    p.add_argument("--ca-cliente-outra", required=True)
    p.add_argument("--roteiro", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--pai", type=int, default=os.getppid(), help="process whose end ends the responder")
    a = p.parse_args()
    app = Responder(a.roteiro, a.log)

    def par(nome):
        return os.path.join(a.pasta, nome + ".pem"), os.path.join(a.pasta, nome + ".key")

    contextos = {
        "bom": contexto(*par("servidor"), a.ca_cliente),
        "outro-nome": contexto(*par("outro-nome"), a.ca_cliente),
        "desconhecida": contexto(*par("desconhecida"), a.ca_cliente),
        "vencido": contexto(*par("vencido"), a.ca_cliente),
        "tls11": contexto(*par("servidor"), a.ca_cliente, tls11=True),
        "cliente-recusado": contexto(*par("servidor"), a.ca_cliente_outra),
        "http": None,
        "proxy": None,
    }
    for nome, ctx in contextos.items():
        s = Ouvinte(nome, ctx, app)
        app.portas[nome] = s.server_address[1]
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print(json.dumps(app.portas), flush=True)

    # Ends with its parent, even when the test program dies without stopping it.
    while os.getppid() == a.pai:
        time.sleep(0.5)


if __name__ == "__main__":
    main()
