#!/usr/bin/python3
"""criar-zip.py DESTINO NOME=CONTEUDO... : a zip archive for the updater's tests.

A name written "link:NOME" makes a symbolic link entry pointing at CONTEUDO; names are stored exactly
as given (so "../x" and "/etc/x" stay as they are); files carry the mode 0755. A name written
"zeros:NOME" holds CONTEUDO zero bytes, deflated (a small archive that expands to much more).
"""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w") as z:
    for argumento in sys.argv[2:]:
        nome, _, conteudo = argumento.partition("=")
        modo = 0o100755
        if nome.startswith("link:"):
            nome, modo = nome[5:], 0o120777
        entrada = zipfile.ZipInfo(nome)
        entrada.create_system = 3
        entrada.external_attr = modo << 16
        if nome.startswith("zeros:"):
            entrada.filename = nome[6:]
            entrada.compress_type = zipfile.ZIP_DEFLATED
            conteudo = bytes(int(conteudo))
        z.writestr(entrada, conteudo)
