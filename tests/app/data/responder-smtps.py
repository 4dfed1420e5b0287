#!/usr/bin/env python3
"""Local SMTP-over-TLS (implicit TLS) responder for the automatic-mail tests.

Usage: responder-smtps.py CERT KEY SAIDA [--recusar-login] [--recusar-envio]
Listens on 127.0.0.1 on a port the system chooses and prints it on one line once ready. Accepts
AUTH PLAIN and AUTH LOGIN for user "automail" with password "senha-teste" (any other pair gets 535;
--recusar-login refuses every pair). Each session is appended to SAIDA as one JSON line with the
login, the envelope and the message; --recusar-envio answers the end of DATA with 554.
"""
import base64
import json
import socket
import ssl
import sys
import threading

cert, chave, saida = sys.argv[1:4]
recusar_login = "--recusar-login" in sys.argv
recusar_envio = "--recusar-envio" in sys.argv
trava = threading.Lock()


def sessao(conexao):
    arquivo = conexao.makefile("rwb")

    def resp(linha):
        arquivo.write((linha + "\r\n").encode())
        arquivo.flush()

    def ler():
        linha = arquivo.readline()
        if not linha:
            raise EOFError
        return linha.decode("latin-1").rstrip("\r\n")

    reg = {"login": None, "de": None, "para": [], "mensagem": None}
    try:
        resp("220 responder ESMTP")
        while True:
            cmd = ler()
            maiusc = cmd.upper()
            if maiusc.startswith("EHLO") or maiusc.startswith("HELO"):
                resp("250-responder")
                resp("250 AUTH PLAIN LOGIN")
            elif maiusc.startswith("AUTH PLAIN"):
                partes = cmd.split(" ")
                if len(partes) > 2:
                    dado = partes[2]
                else:
                    resp("334 ")
                    dado = ler()
                _, usuario, senha = base64.b64decode(dado).decode().split("\0")
                autenticar(reg, usuario, senha, resp)
            elif maiusc.startswith("AUTH LOGIN"):
                resp("334 VXNlcm5hbWU6")
                usuario = base64.b64decode(ler()).decode()
                resp("334 UGFzc3dvcmQ6")
                senha = base64.b64decode(ler()).decode()
                autenticar(reg, usuario, senha, resp)
            elif maiusc.startswith("MAIL FROM:"):
                reg["de"] = cmd[10:].strip()
                resp("250 OK")
            elif maiusc.startswith("RCPT TO:"):
                reg["para"].append(cmd[8:].strip())
                resp("250 OK")
            elif maiusc == "DATA":
                resp("354 fim com .")
                linhas = []
                while True:
                    linha = ler()
                    if linha == ".":
                        break
                    linhas.append(linha[1:] if linha.startswith("..") else linha)
                reg["mensagem"] = "\r\n".join(linhas)
                resp("554 recusada" if recusar_envio else "250 aceita")
            elif maiusc == "QUIT":
                resp("221 tchau")
                break
            else:
                resp("250 OK")
    except (EOFError, OSError, ValueError):
        pass
    finally:
        with trava, open(saida, "a") as f:
            f.write(json.dumps(reg) + "\n")
        try:
            conexao.close()
        except OSError:
            pass


def autenticar(reg, usuario, senha, resp):
    if not recusar_login and usuario == "automail" and senha == "senha-teste":
        reg["login"] = usuario
        resp("235 OK")
    else:
        resp("535 autenticacao recusada")


contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
contexto.load_cert_chain(cert, chave)
servidor = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
servidor.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
servidor.bind(("127.0.0.1", 0))
servidor.listen(8)
print(servidor.getsockname()[1], flush=True)
while True:
    cru, _ = servidor.accept()
    try:
        conexao = contexto.wrap_socket(cru, server_side=True)
    except (ssl.SSLError, OSError):
        cru.close()
        continue
    threading.Thread(target=sessao, args=(conexao,), daemon=True).start()
