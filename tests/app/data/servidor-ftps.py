#!/usr/bin/python3
"""The maker's update server, played on 127.0.0.1 for the updater's tests.

servidor-ftps.py RAIZ USUARIO SENHA [CERTIFICADO CHAVE]
Serves RAIZ read-only to that account; with a certificate the server demands explicit TLS (AUTH TLS)
on the control and data connections, without one it speaks plain FTP. A folder holding a file ".ordem"
lists its entries in that file's order (one name a line), so a test fixes the listing order; other
folders list in name order. The files a folder's ".truncar" names are announced whole (SIZE) but sent
only half, as a broken transfer would. Prints the port, then serves until killed.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS, FilesystemError
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler, _strerror
from pyftpdlib.servers import FTPServer


class Metade:
    def __init__(self, arquivo):
        self.arquivo = arquivo
        self.name = arquivo.name
        self.closed = False
        self.resto = os.fstat(arquivo.fileno()).st_size // 2

    def read(self, n=-1):
        if self.resto <= 0:
            return b""
        dados = self.arquivo.read(self.resto if n is None or n < 0 else min(n, self.resto))
        self.resto -= len(dados)
        return dados

    def close(self):
        self.closed = True
        self.arquivo.close()


def listados(pasta, nome):
    caminho = os.path.join(pasta, nome)
    if not os.path.exists(caminho):
        return []
    with open(caminho, encoding="utf-8") as f:
        return [l.rstrip("\n") for l in f if l.rstrip("\n")]


class OrdemFixa(AbstractedFS):
    def open(self, filename, mode):
        arquivo = super().open(filename, mode)
        pasta, nome = os.path.split(filename)
        if "r" in mode and nome in listados(pasta, ".truncar"):
            return Metade(arquivo)
        return arquivo

    def listdir(self, path):
        nomes = [n for n in os.listdir(path) if not n.startswith(".")]
        ordem = listados(path, ".ordem")
        return ordem if ordem else sorted(nomes)


class DadosTLS(TLS_DTPHandler):
    # Some clients start the data connection's TLS handshake as soon as it connects, before the
    # transfer command: take the handshake instead of closing the connection as idle.
    def readable(self):
        if self._ssl_accepting and not self._ssl_established:
            return True
        return super().readable()


def nlst_na_ordem(self, path):
    """NLST in the folder's own order (the library's sorts the names)."""
    try:
        if self.fs.isdir(path):
            nomes = self.run_as_current_user(self.fs.listdir, path)
        else:
            self.fs.lstat(path)
            nomes = [os.path.basename(path)]
    except (OSError, FilesystemError) as err:
        self.respond("550 %s." % _strerror(err))
        return None
    self.push_dtp_data("".join(n + "\r\n" for n in nomes).encode("utf8"), cmd="NLST")
    return path


def main():
    raiz, usuario, senha = sys.argv[1:4]
    autorizador = DummyAuthorizer()
    autorizador.add_user(usuario, senha, raiz, perm="elr")
    if len(sys.argv) > 5:
        from OpenSSL import SSL

        handler = type("ServidorTLS", (TLS_FTPHandler,), {"ftp_NLST": nlst_na_ordem})
        contexto = SSL.Context(SSL.TLS_SERVER_METHOD)
        contexto.use_certificate_chain_file(sys.argv[4])
        contexto.use_privatekey_file(sys.argv[5])
        # Clients resume the control connection's TLS session on the data connection: without a
        # session context the server would reset it.
        contexto.set_session_id(b"zorvana-teste")
        handler.ssl_context = contexto
        handler.dtp_handler = DadosTLS
        handler.tls_control_required = True
        handler.tls_data_required = True
    else:
        handler = type("Servidor", (FTPHandler,), {"ftp_NLST": nlst_na_ordem})
    handler.use_sendfile = False
    handler.authorizer = autorizador
    handler.abstracted_fs = OrdemFixa
    handler.banner = "servidor de atualizacao de teste"
    servidor = FTPServer(("127.0.0.1", 0), handler)
    print(servidor.socket.getsockname()[1], flush=True)
    servidor.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
