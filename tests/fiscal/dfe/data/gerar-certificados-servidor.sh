#!/usr/bin/env bash
# Builds the certificates of the local SOAP responder in folder $1. Test-only keys, made fresh each run.
#   ac-servidor.pem     the test authority the till is told to trust ([HTTPS] ArquivoCAExtra)
#   servidor.pem/.key   127.0.0.1 and localhost, from that authority
#   outro-nome.pem/.key another host name only, same authority
#   desconhecida.pem/.key  127.0.0.1, from an authority nobody trusts
#   vencido.pem/.key    127.0.0.1, same authority, validity over long ago
set -euo pipefail
d=$1
mkdir -p "$d"
cd "$d"
q() { "$@" >/dev/null 2>&1; }

q openssl req -x509 -newkey rsa:2048 -nodes -keyout ac-servidor.key -out ac-servidor.pem -days 3650 \
    -set_serial 11 -subj "/C=BR/O=Teste/CN=AC SERVIDORES TESTE"
q openssl req -x509 -newkey rsa:2048 -nodes -keyout ac-intrusa.key -out ac-intrusa.pem -days 3650 \
    -set_serial 12 -subj "/C=BR/O=Teste/CN=AC INTRUSA"

cat > ext-servidor.cnf <<'CNF'
[local]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
[outro]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:outro.exemplo.br
CNF

emitir() { # nome ac extensao
    q openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/C=BR/O=Teste/CN=$1"
    q openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -set_serial "0x$(openssl rand -hex 8)" \
        -days 365 -sha256 -extfile ext-servidor.cnf -extensions "$3" -out "$1.pem"
}
emitir servidor ac-servidor local
emitir outro-nome ac-servidor outro
emitir desconhecida ac-intrusa local

# Explicit past dates need "openssl ca".
mkdir -p ca-servidor && : > ca-servidor/index.txt && echo 5E11 > ca-servidor/serial
cat > ca-servidor.cnf <<CNF
[ca]
default_ca = ac
[ac]
dir = $d/ca-servidor
database = \$dir/index.txt
new_certs_dir = \$dir
serial = \$dir/serial
default_md = sha256
policy = qualquer
unique_subject = no
copy_extensions = none
[qualquer]
commonName = supplied
CNF
q openssl req -new -newkey rsa:2048 -nodes -keyout vencido.key -out vencido.csr -subj "/C=BR/O=Teste/CN=vencido"
q openssl ca -batch -config ca-servidor.cnf -cert ac-servidor.pem -keyfile ac-servidor.key -notext \
    -startdate 20200101000000Z -enddate 20210101000000Z -extfile ext-servidor.cnf -extensions local \
    -in vencido.csr -out vencido.pem
