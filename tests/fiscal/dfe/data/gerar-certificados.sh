#!/usr/bin/env bash
# Builds the test certificate store in folder $1: two test authorities and three till certificates,
# each as a PKCS#12 file with password "1234". Test-only keys, made fresh on every run.
#   loja.pfx     serial AB0001, CNPJ in the subject, AES (OpenSSL 3 default)
#   legado.pfx   serial 8A0B0C0D (top bit set), CNPJ only in the alternative names, RC2 (-legacy)
#   vencido.pfx  serial C0FFEE, expired, e-CPF (CPF in the alternative names)
set -euo pipefail
d=$1
mkdir -p "$d"
cd "$d"
q() { "$@" >/dev/null 2>&1; }

q openssl req -x509 -newkey rsa:2048 -nodes -keyout ac1.key -out ac1.pem -days 3650 -set_serial 1 \
    -subj "/C=BR/O=ICP-Brasil/OU=Teste/CN=AC TESTE RFB v5"
q openssl req -x509 -newkey rsa:2048 -nodes -keyout ac2.key -out ac2.pem -days 3650 -set_serial 2 \
    -subj "/C=BR/O=ICP-Brasil/CN=AC OUTRA TESTE"

cat > ext.cnf <<'CNF'
[loja]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
[legado]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.4;OCTETSTRING:0101198052998224725,otherName:2.16.76.1.3.3;OCTETSTRING:11444777000161
[ecpf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.1;OCTETSTRING:010119805299822472500000000000000000000000000
CNF

q openssl req -new -newkey rsa:2048 -nodes -keyout loja.key -out loja.csr \
    -subj "/C=BR/O=ICP-Brasil/OU=Teste/CN=LOJA TESTE LTDA:11222333000181"
q openssl x509 -req -in loja.csr -CA ac1.pem -CAkey ac1.key -set_serial 0xAB0001 -days 365 -sha256 \
    -extfile ext.cnf -extensions loja -out loja.pem
q openssl pkcs12 -export -inkey loja.key -in loja.pem -certfile ac1.pem -out loja.pfx -passout pass:1234

q openssl req -new -newkey rsa:2048 -nodes -keyout legado.key -out legado.csr \
    -subj "/C=BR/O=ICP-Brasil/CN=MERCADO LEGADO LTDA"
q openssl x509 -req -in legado.csr -CA ac2.pem -CAkey ac2.key -set_serial 0x8A0B0C0D -days 365 -sha256 \
    -extfile ext.cnf -extensions legado -out legado.pem
q openssl pkcs12 -export -legacy -inkey legado.key -in legado.pem -out legado.pfx -passout pass:1234

# An expired certificate needs explicit dates, which only "openssl ca" takes.
mkdir -p ca && : > ca/index.txt && echo C0FFEE > ca/serial
cat > ca.cnf <<CNF
[ca]
default_ca = ac
[ac]
dir = $d/ca
database = \$dir/index.txt
new_certs_dir = \$dir
serial = \$dir/serial
default_md = sha256
policy = qualquer
unique_subject = no
[qualquer]
commonName = supplied
CNF
q openssl req -new -newkey rsa:2048 -nodes -keyout vencido.key -out vencido.csr \
    -subj "/C=BR/O=ICP-Brasil/OU=Teste/CN=FULANO DE TAL"
q openssl ca -batch -config ca.cnf -cert ac1.pem -keyfile ac1.key -preserveDN -notext \
    -startdate 20200101000000Z -enddate 20210101000000Z -extfile ext.cnf -extensions ecpf \
    -in vencido.csr -out vencido.pem
q openssl pkcs12 -export -inkey vencido.key -in vencido.pem -out vencido.pfx -passout pass:1234

mkdir -p store
cp loja.pfx legado.pfx vencido.pfx store/
