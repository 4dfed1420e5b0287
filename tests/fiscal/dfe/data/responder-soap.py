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
"acao:<SOAP action>", then "*"; an entry may be a list of replies, served in turn (the last repeats):
  {"status": 200, "corpo": "...", "tipo": "...", "atraso_ms": 0, "silencio": false,
   "cabecalhos": {"Location": "https://127.0.0.1:{porta:bom}/x"}, "pedacos": 0, "intervalo_ms": 0}
"silencio" reads the request and never answers; "pedacos" sends the body in that many pieces with
"intervalo_ms" between them. In a reply body, "{chave}" becomes the access key the request names (a note's Id
or chNFe; a receipt query, which names none, takes the key last sent) and "{digest}" the DigestValue of the note
last sent with that key, so that a scripted authorisation or situation answer matches whatever note the till
built.
An entry {"autoridade": "autorizacao"}, {"autoridade": "retorno"} or {"autoridade": "consulta"} (with the usual "atraso_ms" or
"silencio") makes the responder an authority that remembers the notes it authorised, instead of a fixed
reply: each NFe of an enviNFe (synchronous) is authorised with cStat 100 unless its key was already
authorised (204) or its series and number were under another key (539, naming that key); each one
authorised is logged as {"autorizada": <key>, "numero": <nNF>, "serie": <series>, "protocolo": <nProt>}
before any reply goes out, with the note's "total" (vNF). A new script starts an authority that knows
no note, unless it holds "_manter_autoridade": true (a script changed for one request of a longer
run). A consSitNFe of an authorised key answers 100 with its protocol, any other 217.
"variante" of the authorisation: "recebido" answers 103 with a receipt (the notes authorised all the same), whose
query through {"autoridade": "retorno"} answers 104 with their protocols ("variante": "processando" there: 105);
"processando" answers 105 without protocols (the notes authorised all the same); "digest" authorises with a
protocol whose digVal is not the note's DigestValue.
With --schemas, the message inside nfeDadosMsg (consStatServ, enviNFe, consReciNFe, consSitNFe, envEvento) is
checked against its official schema first (xmllint), and the detEvento of each cancellation (110111) against
e110111_v1.00.xsd; an invalid one is answered at once with its reply message
holding cStat 225, whatever the script says. The log line carries "schema": "valido", "invalido" or "".
Each NFe of an enviNFe that passes the schema is then checked against the authority's total and payment
rules (each total of ICMSTot the sum of its items, vNF what they come to, every item's vProd its quantity
times its price, the payments and the change, the change never above the cash paid); a note that breaks one
is answered at once, whatever the script says, with a batch processed (104) whose protocol for that note
carries the rule's cStat (531-537, 564, 602-604, 610, 629, 685, 861, 865-869, 904), and is not authorised.
The log line carries "regras": [{"chave": <key>, "cStat": <n>}, ...]. "--conferir FILE..." prints that
cStat (0: none) for each note file and exits. Every request is appended to the log file as one JSON line; "inicio" is a tick
of one counter taken when the request was read; a later line {"fim_de": <inicio>, "fim": <tick>} is
written just before the reply is sent, with "entregou_100": [<key>, ...] when the reply carries protocols
of cStat 100 (the keys it tells the client are authorised).
"""
import argparse
import json
import os
import re
import select
import socket
import ssl
import subprocess
import sys
import threading
import time
import warnings
import xml.etree.ElementTree as ET
from decimal import Decimal, InvalidOperation
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


NS_NFE = "http://www.portalfiscal.inf.br/nfe"
# Request root -> (schema file, reply root).
MENSAGENS = {
    "consStatServ": ("consStatServ_v4.00.xsd", "retConsStatServ"),
    "enviNFe": ("enviNFe_v4.00.xsd", "retEnviNFe"),
    "consReciNFe": ("consReciNFe_v4.00.xsd", "retConsReciNFe"),
    "consSitNFe": ("consSitNFe_v4.00.xsd", "retConsSitNFe"),
    # The event packages sit beside the NF-e package.
    "envEvento": ("../Evento_Generico_PL_v1.01/envEvento_v1.00.xsd", "retEnvEvento"),
}
# Details schema of each event kind checked besides the batch.
DETALHES_EVENTO = {
    "110111": "../Evento_Canc_PL_v1.01/e110111_v1.00.xsd",
}
XMOTIVO_225 = "Rejeicao: Falha no Schema XML do lote de NFe"


def mensagem_do_envelope(corpo):
    """(namespace of nfeDadosMsg, message text, root name) or None when the body carries none."""
    m = re.search(r'<(?:\w+:)?nfeDadosMsg\b([^>]*)>(.*)</(?:\w+:)?nfeDadosMsg>', corpo, re.S)
    if not m:
        return None
    ns = re.search(r'xmlns="([^"]*)"', m.group(1))
    raiz = re.match(r'\s*(?:<\?xml[^>]*\?>\s*)?<(?:\w+:)?(\w+)', m.group(2))
    return (ns.group(1) if ns else "", m.group(2), raiz.group(1) if raiz else "")


def valor(texto, tag, padrao):
    m = re.search(r'<(?:\w+:)?%s>([^<]*)<' % tag, texto)
    return m.group(1) if m else padrao


def resposta_225(raiz_resposta, mensagem, ns_servico):
    """The reply message of a request that failed its schema check, valid against its own schema."""
    tp_amb = valor(mensagem, "tpAmb", "2")
    tp_amb = tp_amb if tp_amb in ("1", "2") else "2"
    chave = valor(mensagem, "chNFe", "")
    c_uf = valor(mensagem, "cUF", chave[:2] if re.fullmatch(r"[0-9]{44}", chave) else "35")
    c_uf = c_uf if re.fullmatch(r"[1-5][0-9]", c_uf) else "35"
    dh = time.strftime("%Y-%m-%dT%H:%M:%S-03:00")
    comum = "<tpAmb>%s</tpAmb><verAplic>RESP-1.0</verAplic>" % tp_amb
    status = "<cStat>225</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF>" % (XMOTIVO_225, c_uf)
    if raiz_resposta == "retEnvEvento":
        lote = valor(mensagem, "idLote", "1")
        lote = lote if re.fullmatch(r"[0-9]{1,15}", lote) else "1"
        c_orgao = valor(mensagem, "cOrgao", c_uf)
        c_orgao = c_orgao if re.fullmatch(r"[1-9][0-9]", c_orgao) else c_uf
        corpo = ('<retEnvEvento versao="1.00" xmlns="%s"><idLote>%s</idLote>%s<cOrgao>%s</cOrgao>'
                 '<cStat>225</cStat><xMotivo>%s</xMotivo></retEnvEvento>'
                 % (NS_NFE, lote, comum, c_orgao, XMOTIVO_225))
        return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/'
                'soap-envelope"><soap:Body><nfeResultMsg xmlns="%s">%s</nfeResultMsg></soap:Body>'
                '</soap:Envelope>' % (ns_servico, corpo))
    if raiz_resposta == "retConsReciNFe":
        n_rec = valor(mensagem, "nRec", "")
        n_rec = n_rec if re.fullmatch(r"[0-9]{15}", n_rec) else "0" * 15
        miolo = comum + "<nRec>%s</nRec>" % n_rec + status + "<dhRecbto>%s</dhRecbto>" % dh
    elif raiz_resposta == "retConsSitNFe":
        chave = chave if re.fullmatch(r"[0-9]{44}", chave) else "3" + "5" * 43
        miolo = comum + status + "<dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>" % (dh, chave)
    else:
        miolo = comum + status + "<dhRecbto>%s</dhRecbto>" % dh
    corpo = '<%s versao="4.00" xmlns="%s">%s</%s>' % (raiz_resposta, NS_NFE, miolo, raiz_resposta)
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/'
            'soap-envelope"><soap:Body><nfeResultMsg xmlns="%s">%s</nfeResultMsg></soap:Body></soap:Envelope>'
            % (ns_servico, corpo))


def entregues_100(resposta):
    """The keys a reply names authorised (a protocol with cStat 100), in order."""
    chaves = []
    for m in re.finditer(r"<(?:\w+:)?infProt\b.*?</(?:\w+:)?infProt>", resposta, re.S):
        chave = re.search(r"<(?:\w+:)?chNFe>([0-9]{44})<", m.group(0))
        if chave and valor(m.group(0), "cStat", "") == "100":
            chaves.append(chave.group(1))
    return chaves


# ---------------------------------------------------------------- the authority's total and payment rules

N = "{%s}" % NS_NFE
CENTAVO = Decimal("0.01")
MOTIVOS = {
    531: "Rejeicao: Total da BC ICMS difere do somatorio dos itens",
    532: "Rejeicao: Total do ICMS difere do somatorio dos itens",
    533: "Rejeicao: Total da BC ICMS-ST difere do somatorio dos itens",
    534: "Rejeicao: Total do ICMS-ST difere do somatorio dos itens",
    535: "Rejeicao: Total do Frete difere do somatorio dos itens",
    536: "Rejeicao: Total do Seguro difere do somatorio dos itens",
    537: "Rejeicao: Total do Desconto difere do somatorio dos itens",
    564: "Rejeicao: Total do Produto / Servico difere do somatorio dos itens",
    602: "Rejeicao: Total do PIS difere do somatorio dos itens sujeitos ao ICMS",
    603: "Rejeicao: Total do COFINS difere do somatorio dos itens sujeitos ao ICMS",
    604: "Rejeicao: Total do vOutro difere do somatorio dos itens",
    610: "Rejeicao: Total da NF difere do somatorio dos Valores compoe o valor Total da NF.",
    629: "Rejeicao: Valor do Produto difere do produto Valor Unitario de Comercializacao e Quantidade Comercial",
    685: "Rejeicao: Total do Valor Aproximado dos Tributos difere do somatorio dos itens",
    861: "Rejeicao: Total do FCP difere do somatorio dos itens",
    865: "Rejeicao: Total dos pagamentos menor que o total da nota",
    866: "Rejeicao: Ausencia de troco quando o valor dos pagamentos informados for maior que o total da nota",
    867: "Rejeicao: Valor do troco maior que o valor pago em dinheiro",
    868: "Rejeicao: Grupos Veiculo Transporte e Reboque nao devem ser informados",
    869: "Rejeicao: Valor do troco incorreto",
    904: "Rejeicao: Informado indevidamente campo valor de pagamento",
}


def numero(elemento, caminho):
    """The decimal of a field (0 when absent or not a number)."""
    texto = elemento.findtext(caminho) if elemento is not None else None
    try:
        return Decimal(texto.strip()) if texto and texto.strip() else Decimal(0)
    except InvalidOperation:
        return Decimal(0)


def grupo_icms(det):
    """The situation group inside the item's ICMS (ICMS00, ICMSSN102, ...), or None."""
    icms = det.find(N + "imposto/" + N + "ICMS")
    return icms[0] if icms is not None and len(icms) else None


def soma_itens(dets, campo):
    """The sum over the items of a field of their ICMS situation group (absent counts 0)."""
    return sum((numero(grupo_icms(d), N + campo) for d in dets), Decimal(0))


def regra_violada(nfe):
    """The cStat of the first total or payment rule the note breaks, or None."""
    inf = nfe.find(N + "infNFe")
    if inf is None:
        return None
    dets = inf.findall(N + "det")
    tot = inf.find(N + "total/" + N + "ICMSTot")
    if tot is None:
        return None

    def prod(d, campo):
        return numero(d.find(N + "prod"), N + campo)

    # Each item's value is its commercial quantity times its unit price, within a cent either way.
    for d in dets:
        if abs(prod(d, "vProd") - prod(d, "qCom") * prod(d, "vUnCom")) > CENTAVO:
            return 629
    compostos = [d for d in dets if (d.findtext(N + "prod/" + N + "indTot") or "1") == "1"]
    sem_issqn = [d for d in dets if d.find(N + "imposto/" + N + "ISSQN") is None]

    def contribuicao(d, grupo, campo):
        g = d.find(N + "imposto/" + N + grupo)
        return numero(g[0], N + campo) if g is not None and len(g) else Decimal(0)

    # Each total of the note against the sum of the same field over its items.
    totais = [
        (531, "vBC", soma_itens(dets, "vBC")),
        (532, "vICMS", soma_itens(dets, "vICMS")),
        (861, "vFCP", soma_itens(dets, "vFCP")),
        (533, "vBCST", soma_itens(dets, "vBCST")),
        (534, "vST", soma_itens(dets, "vICMSST")),
        (564, "vProd", sum((prod(d, "vProd") for d in compostos), Decimal(0))),
        (535, "vFrete", sum((prod(d, "vFrete") for d in dets), Decimal(0))),
        (536, "vSeg", sum((prod(d, "vSeg") for d in dets), Decimal(0))),
        (537, "vDesc", sum((prod(d, "vDesc") for d in dets), Decimal(0))),
        (602, "vPIS", sum((contribuicao(d, "PIS", "vPIS") for d in sem_issqn), Decimal(0))),
        (603, "vCOFINS", sum((contribuicao(d, "COFINS", "vCOFINS") for d in sem_issqn), Decimal(0))),
        (604, "vOutro", sum((prod(d, "vOutro") for d in dets), Decimal(0))),
    ]
    for c_stat, campo, soma in totais:
        if numero(tot, N + campo) != soma:
            return c_stat

    # The note's total: products less discounts and the exempted ICMS the items deduct, plus taxes and
    # charges.
    deduzido = sum((numero(grupo_icms(d), N + "vICMSDeson") for d in dets
                    if (grupo_icms(d) is not None and grupo_icms(d).findtext(N + "indDeduzDeson") == "1")),
                   Decimal(0))
    t = lambda campo: numero(tot, N + campo)
    v_serv = numero(inf.find(N + "total/" + N + "ISSQNtot"), N + "vServ")
    esperado = (t("vProd") - t("vDesc") - deduzido + t("vST") + t("vFCPST") + t("vFrete") + t("vSeg") +
                t("vOutro") + t("vII") + t("vIPI") + t("vIPIDevol") + v_serv)
    if t("vNF") != esperado:
        return 610
    if tot.find(N + "vTotTrib") is not None and t("vTotTrib") != sum(
            (numero(d.find(N + "imposto"), N + "vTotTrib") for d in dets), Decimal(0)):
        return 685

    # No vehicle nor trailer in an interstate operation.
    transp = inf.find(N + "transp")
    if inf.findtext(N + "ide/" + N + "idDest") == "2" and transp is not None and (
            transp.find(N + "veicTransp") is not None or transp.find(N + "reboque") is not None):
        return 868
    pag = inf.find(N + "pag")
    if pag is not None:
        detalhes = pag.findall(N + "detPag")
        sem_pagamento = [p for p in detalhes if p.findtext(N + "tPag") == "90"]
        if any(numero(p, N + "vPag") != 0 for p in sem_pagamento):
            return 904
        if not sem_pagamento:
            pago = sum((numero(p, N + "vPag") for p in detalhes), Decimal(0))
            if pago < t("vNF"):
                return 865
            if pago > t("vNF") and pag.find(N + "vTroco") is None:
                return 866
            # Change is given out of the cash handed over: never more than the cash payments.
            dinheiro = sum((numero(p, N + "vPag") for p in detalhes if p.findtext(N + "tPag") == "01"),
                           Decimal(0))
            if numero(pag, N + "vTroco") > dinheiro:
                return 867
            if pag.find(N + "vTroco") is not None and numero(pag, N + "vTroco") != pago - t("vNF"):
                return 869
    return None


def rejeicoes_de_regras(mensagem):
    """[(key, cStat, xMotivo)] of the notes of an enviNFe that break a total or payment rule."""
    try:
        raiz = ET.fromstring(re.sub(r"^\s*<\?xml[^>]*\?>", "", mensagem).encode("utf-8"))
    except ET.ParseError:
        return []
    achadas = []
    for nfe in raiz.iter(N + "NFe"):
        inf = nfe.find(N + "infNFe")
        chave = (inf.get("Id") or "")[3:] if inf is not None else ""
        c_stat = regra_violada(nfe)
        if c_stat:
            achadas.append((chave, c_stat, MOTIVOS[c_stat]))
    return achadas


def resposta_rejeicoes(rejeicoes, ns_servico):
    """The authority's reply to a batch whose notes break its rules: processed, each note rejected."""
    dh = time.strftime("%Y-%m-%dT%H:%M:%S-03:00")
    protocolos = "".join(
        '<protNFe versao="4.00"><infProt><tpAmb>2</tpAmb><verAplic>RESP-AUT-1.0</verAplic>'
        "<chNFe>%s</chNFe><dhRecbto>%s</dhRecbto><cStat>%d</cStat><xMotivo>%s</xMotivo></infProt></protNFe>"
        % (chave, dh, c_stat, motivo) for chave, c_stat, motivo in rejeicoes)
    corpo = ('<retEnviNFe versao="4.00" xmlns="%s"><tpAmb>2</tpAmb><verAplic>RESP-AUT-1.0</verAplic>'
             "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>%s</dhRecbto>%s"
             "</retEnviNFe>" % (NS_NFE, dh, protocolos))
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/'
            'soap-envelope"><soap:Body><nfeResultMsg xmlns="%s">%s</nfeResultMsg></soap:Body></soap:Envelope>'
            % (ns_servico, corpo))


class Responder:
    def __init__(self, roteiro, log, schemas=None):
        self.pasta_schemas = schemas
        self.arquivo_roteiro = roteiro
        self.arquivo_log = log
        self.portas = {}
        self.trava = threading.Lock()
        self.contador = 0
        self.texto_roteiro = None
        self.usos = {}
        self.digests = {}
        self.ultima_chave = ""
        self.autorizadas = {}  # key -> {"protocolo", "digest"}
        self.numeros = {}  # (CNPJ, series, number) -> key
        self.recibos = {}  # receipt -> the protocols of its batch
        self.protocolos = 0

    def tique(self):
        with self.trava:
            self.contador += 1
            return self.contador

    def roteiro(self):
        try:
            with open(self.arquivo_roteiro, encoding="utf-8") as f:
                texto = f.read()
            roteiro = json.loads(texto)
            with self.trava:
                if texto != self.texto_roteiro:
                    self.texto_roteiro = texto
                    self.usos = {}
                    if not roteiro.get("_manter_autoridade"):
                        self.autorizadas = {}
                        self.numeros = {}
                        self.recibos = {}
            return roteiro
        except (OSError, ValueError):
            return {}

    def proxima(self, chave, lista):
        """The next reply of a sequence; the last one repeats."""
        with self.trava:
            n = self.usos.get(chave, 0)
            self.usos[chave] = n + 1
        return lista[min(n, len(lista) - 1)] if lista else {}

    def expandir(self, texto):
        for nome, porta in self.portas.items():
            texto = texto.replace("{porta:%s}" % nome, str(porta))
        return texto

    def preencher(self, corpo, resposta):
        """Fills "{chave}" and "{digest}" of a reply from the request (and the notes sent before)."""
        chave = re.search(r'Id="NFe([0-9]{44})"', corpo) or re.search(r"<(?:\w+:)?chNFe>([0-9]{44})<", corpo)
        chave = chave.group(1) if chave else ""
        digest = re.search(r"<(?:\w+:)?DigestValue>([^<]*)<", corpo)
        with self.trava:
            if chave and digest:
                self.digests[chave] = digest.group(1)
                self.ultima_chave = chave
            chave = chave or self.ultima_chave
            digest = self.digests.get(chave, "")
        return resposta.replace("{chave}", chave).replace("{digest}", digest)

    def conferir(self, corpo):
        """(schema verdict, reply of a 225 or None)."""
        if not self.pasta_schemas:
            return "", None
        achado = mensagem_do_envelope(corpo)
        if not achado or achado[2] not in MENSAGENS:
            return "", None
        ns, mensagem, raiz = achado
        xsd, raiz_resposta = MENSAGENS[raiz]
        documentos = [(xsd, mensagem)]
        if raiz == "envEvento":
            for m in re.finditer(r"<(?:\w+:)?evento\b.*?</(?:\w+:)?evento>", mensagem, re.S):
                tipo = valor(m.group(0), "tpEvento", "")
                det = re.search(r"<detEvento\b([^>]*)>(.*?)</detEvento>", m.group(0), re.S)
                if tipo in DETALHES_EVENTO and det:
                    atributos = det.group(1)
                    if "xmlns=" not in atributos:
                        atributos += ' xmlns="%s"' % NS_NFE
                    documentos.append((DETALHES_EVENTO[tipo],
                                       "<detEvento%s>%s</detEvento>" % (atributos, det.group(2))))
        for arquivo, documento in documentos:
            r = subprocess.run(["xmllint", "--noout", "--nonet", "--schema",
                                os.path.join(self.pasta_schemas, arquivo), "-"],
                               input=documento.encode("utf-8"), capture_output=True)
            if r.returncode != 0:
                print("schema: %s" % r.stderr.decode("utf-8", "replace"), file=sys.stderr, flush=True)
                return "invalido", resposta_225(raiz_resposta, mensagem, ns)
        return "valido", None

    def autoridade(self, tipo, corpo, ns_servico, variante=""):
        """The reply body of the authority for an authorisation, a receipt query or a consultation."""
        achado = mensagem_do_envelope(corpo)
        mensagem = achado[1] if achado else ""
        dh = time.strftime("%Y-%m-%dT%H:%M:%S-03:00")
        cabeca = ("<tpAmb>2</tpAmb><verAplic>RESP-AUT-1.0</verAplic><cStat>%s</cStat><xMotivo>%s</xMotivo>"
                  "<cUF>35</cUF><dhRecbto>" + dh + "</dhRecbto>")

        def protocolo(chave, c_stat, motivo, n_prot="", digest=""):
            s = ('<protNFe versao="4.00"><infProt><tpAmb>2</tpAmb><verAplic>RESP-AUT-1.0</verAplic>'
                 "<chNFe>%s</chNFe><dhRecbto>%s</dhRecbto>" % (chave, dh))
            if n_prot:
                s += "<nProt>%s</nProt><digVal>%s</digVal>" % (n_prot, digest)
            return s + "<cStat>%d</cStat><xMotivo>%s</xMotivo></infProt></protNFe>" % (c_stat, motivo)

        if tipo == "retorno":
            recibo = valor(mensagem, "nRec", "")
            with self.trava:
                protocolos = self.recibos.get(recibo)
            cabeca_recibo = ("<tpAmb>2</tpAmb><verAplic>RESP-AUT-1.0</verAplic><nRec>" + recibo +
                             "</nRec><cStat>%s</cStat><xMotivo>%s</xMotivo><cUF>35</cUF><dhRecbto>" + dh +
                             "</dhRecbto>")
            if protocolos is None:
                miolo = cabeca_recibo % (106, "Rejeicao: Lote nao localizado")
            elif variante == "processando":
                miolo = cabeca_recibo % (105, "Lote em processamento")
            else:
                miolo = cabeca_recibo % (104, "Lote processado") + protocolos
            corpo = '<retConsReciNFe versao="4.00" xmlns="%s">%s</retConsReciNFe>' % (NS_NFE, miolo)
            return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/'
                    'soap-envelope"><soap:Body><nfeResultMsg xmlns="%s">%s</nfeResultMsg></soap:Body>'
                    '</soap:Envelope>' % (ns_servico, corpo))
        if tipo == "consulta":
            chave = valor(mensagem, "chNFe", "")
            with self.trava:
                nota = self.autorizadas.get(chave)
            if nota:
                miolo = (cabeca % (100, "Autorizado o uso da NF-e") + "<chNFe>%s</chNFe>" % chave +
                         protocolo(chave, 100, "Autorizado o uso da NF-e", nota["protocolo"], nota["digest"]))
            else:
                miolo = (cabeca % (217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ") +
                         "<chNFe>%s</chNFe>" % (chave if re.fullmatch(r"[0-9]{44}", chave) else "3" + "5" * 43))
            raiz = "retConsSitNFe"
        else:
            protocolos = ""
            for m in re.finditer(r"<(?:\w+:)?NFe\b.*?</(?:\w+:)?NFe>", mensagem, re.S):
                nfe = m.group(0)
                achada = re.search(r'Id="NFe([0-9]{44})"', nfe)
                if not achada:
                    continue
                chave = achada.group(1)
                numero = (chave[6:20], chave[22:25], int(chave[25:34]))
                digest = valor(nfe, "DigestValue", "")
                with self.trava:
                    outra = self.numeros.get(numero)
                    if chave in self.autorizadas:
                        prot = protocolo(chave, 204, "Rejeicao: Duplicidade de NF-e [nRec:351000000000001]")
                    elif outra:
                        prot = protocolo(chave, 539, "Rejeicao: Duplicidade de NF-e com diferenca na Chave de "
                                         "Acesso [chNFe:%s][nRec:351000000000001]" % outra)
                    else:
                        self.protocolos += 1
                        n_prot = "1352600%08d" % self.protocolos
                        self.autorizadas[chave] = {"protocolo": n_prot, "digest": digest}
                        self.numeros[numero] = chave
                        # "digest": the protocol names a digest other than the note's.
                        prot = protocolo(chave, 100, "Autorizado o uso da NF-e", n_prot,
                                         digest[::-1] if variante == "digest" else digest)
                        with open(self.arquivo_log, "a", encoding="utf-8") as f:
                            f.write(json.dumps({"autorizada": chave, "numero": numero[2],
                                                "serie": int(numero[1]), "protocolo": n_prot,
                                                "total": valor(nfe, "vNF", "")}) + "\n")
                protocolos += prot
            if variante == "recebido":
                # Received only: the protocols wait for the receipt query.
                with self.trava:
                    self.protocolos += 1
                    recibo = "3510000%08d" % self.protocolos
                    self.recibos[recibo] = protocolos
                miolo = (cabeca % (103, "Lote recebido com sucesso") +
                         "<infRec><nRec>%s</nRec><tMed>1</tMed></infRec>" % recibo)
            elif variante == "processando":
                miolo = cabeca % (105, "Lote em processamento")
            else:
                miolo = cabeca % (104, "Lote processado") + protocolos
            raiz = "retEnviNFe"
        corpo = '<%s versao="4.00" xmlns="%s">%s</%s>' % (raiz, NS_NFE, miolo, raiz)
        return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/'
                'soap-envelope"><soap:Body><nfeResultMsg xmlns="%s">%s</nfeResultMsg></soap:Body>'
                '</soap:Envelope>' % (ns_servico, corpo))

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
        chave = next((k for k in (self.path, "acao:" + acao, "*") if k in roteiro), None)
        entrada = roteiro.get(chave) or {}
        if isinstance(entrada, list):
            entrada = app.proxima(chave, entrada)
        veredito, rejeicao = app.conferir(corpo.decode("utf-8", "replace"))
        if rejeicao is not None:
            entrada = {"status": 200, "corpo": rejeicao}
        regras = []
        achado = mensagem_do_envelope(corpo.decode("utf-8", "replace"))
        if rejeicao is None and achado and achado[2] == "enviNFe":
            regras = rejeicoes_de_regras(achado[1])
            if regras:
                print("regras: %s" % regras, file=sys.stderr, flush=True)
                entrada = {"status": 200, "corpo": resposta_rejeicoes(regras, achado[0])}
        registro = {
            "ouvinte": self.server.nome,
            "metodo": self.command,
            "caminho": self.path,
            "cabecalhos": [[k, v] for k, v in self.headers.items()],
            "corpo": corpo.decode("utf-8", "replace"),
            "cliente": self.cliente(),
            "inicio": inicio,
            "schema": veredito,
            "regras": [{"chave": c, "cStat": n} for c, n, _ in regras],
        }
        app.registrar(registro)
        if entrada.get("autoridade") and rejeicao is None:
            achado = mensagem_do_envelope(registro["corpo"])
            entrada = dict(entrada, corpo=app.autoridade(entrada["autoridade"], registro["corpo"],
                                                          achado[0] if achado else "",
                                                          entrada.get("variante", "")))
        resposta = app.preencher(registro["corpo"], entrada.get("corpo", "")).encode("utf-8")
        if entrada.get("silencio"):
            # Never answers; waits until the client gives up (or a minute passes).
            select.select([self.connection], [], [], 60)
            self.close_connection = True
            return
        if entrada.get("atraso_ms"):
            time.sleep(entrada["atraso_ms"] / 1000.0)
        fim = {"fim_de": inicio, "fim": app.tique()}
        autorizadas = entregues_100(resposta.decode("utf-8", "replace"))
        if autorizadas:
            fim["entregou_100"] = autorizadas
        app.registrar(fim)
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


def conferir_notas(arquivos):
    """Prints, for each note file, the cStat of the first total or payment rule it breaks (0 for none)."""
    for arquivo in arquivos:
        with open(arquivo, encoding="utf-8") as f:
            texto = f.read()
        achadas = rejeicoes_de_regras("<enviNFe xmlns=\"%s\">%s</enviNFe>"
                                      % (NS_NFE, re.sub(r"^\s*<\?xml[^>]*\?>", "", texto)))
        print(achadas[0][1] if achadas else 0)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--conferir":
        conferir_notas(sys.argv[2:])
        return
    p = argparse.ArgumentParser()
    p.add_argument("--pasta", required=True, help="folder made by gerar-certificados-servidor.sh")
    p.add_argument("--ca-cliente", required=True)
    p.add_argument("--ca-cliente-outra", required=True)
    p.add_argument("--roteiro", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--schemas", help="folder of the official NF-e 4.00 schemas")
    p.add_argument("--pai", type=int, default=os.getppid(), help="process whose end ends the responder")
    a = p.parse_args()
    app = Responder(a.roteiro, a.log, a.schemas)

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
