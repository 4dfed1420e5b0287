#pragma once

// A coupon ready for the NFC-e build (issuer, products, tax rows, lines, payments) and the official
// schema check of the note it gives, signed with a throw-away certificate made at run time.

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/datahora.h"
#include "fiscal/dfe/DFeSSL.h"
#include "platform/os/Settings.h"
#include "sale/Comprovante.h"
#include "sale/MontaNFCe.h"

#include "TempDir.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::test {

// A store in São Paulo under the normal regime with a few products, and an empty coupon.
struct CupomNFCe {
    sale::NFCeEntrada e;
    std::map<std::string, sale::NFCeProduto> produtos;
    std::map<std::string, sale::NFCeIbpt> ibpt;

    CupomNFCe() {
        sale::NFCeEmitente &em = e.Emitente;
        em.CNPJ = "11222333000181";
        em.IE = "110042490114";
        em.Nome = "MERCADO TESTE LTDA";
        em.Fantasia = "MERCADO TESTE";
        em.IM = "12.345-6";
        em.CNAE = "4711-3/02";
        em.Telefone = "(11) 3333-4444";
        em.CEP = "01310-100";
        em.UF = "SP";
        em.CodMunicipioIBGE = "3550308";
        em.Endereco = "AVENIDA PAULISTA";
        em.EnderecoNumero = "1000";
        em.Bairro = "BELA VISTA";
        em.Cidade = "SAO PAULO";
        em.CRT = "3";
        em.PIS = 0.65;
        em.COFINS = 3;
        em.CSTPIS = 1;
        em.CSTCOFINS = 1;
        e.Serie = 1;
        e.TextoRodape = "OBRIGADO PELA PREFERENCIA";
        e.ModuloNumPed = "7";
        e.Agora = base::CodificarDataHora(2026, 12, 14, 10, 30, 0);
        e.RespTec = {"11222333000181", "ZORVANATEC SUPORTE", "suporte@zorvanatec.com.br", "2130000000",
                     "www.zorvanatec.com.br"};
        e.Formas.Dinheiro = {"DINHEIRO"};
        e.Formas.CartaoCredito = {"CARTAO CREDITO"};
        e.CodigoNumerico = [](int numero) { return sale::CodigoNumericoNFCe(numero, "segredo-de-teste"); };
        e.Produto = [this](const std::string &c) -> std::optional<sale::NFCeProduto> {
            const auto it = produtos.find(c);
            return it == produtos.end() ? std::nullopt : std::optional(it->second);
        };
        e.Ibpt = [this](const std::string &ncm) -> std::optional<sale::NFCeIbpt> {
            const auto it = ibpt.find(ncm);
            return it == ibpt.end() ? std::nullopt : std::optional(it->second);
        };
        Produto("1", "7891000315507", "102", 18); // valid EAN-13
        Produto("2", "SEMCODIGO", "102", 18);
        Produto("3", "78910004", "102", 12); // EAN-8 with a wrong check digit
        Produto("4", "12345678901", "102", 0);
    }
    CupomNFCe(const CupomNFCe &) = delete;

    sale::NFCeProduto &Produto(const std::string &codigo, const std::string &barra, const std::string &csosn,
                               double aliquota) {
        sale::NFCeProduto &p = produtos[codigo];
        p.Codigo = codigo;
        p.Nome = "PRODUTO " + codigo;
        p.CodBarra = barra;
        p.NCM = "1006.30.21";
        p.CSOSN = csosn;
        p.AliqNacional = aliquota;
        p.CFOP = "5102";
        p.Unidade = "UN";
        return p;
    }

    sale::NFCeLinha &Item(const std::string &codigo, double qtde, double preco,
                          const std::string &cst = "000") {
        sale::NFCeLinha l;
        l.Codigo = codigo;
        l.Produto = "PRODUTO " + codigo;
        l.Qtde = qtde;
        l.Preco = zv::base::Currency::FromDouble(preco);
        l.CST = cst;
        e.Linhas.push_back(l);
        return e.Linhas.back();
    }
    void Pagamento(const std::string &forma, double valor) {
        e.Pagamentos.push_back({forma, zv::base::Currency::FromDouble(valor)});
    }
    void Simples() { e.Emitente.CRT = "1"; }
};

inline std::string ExecutarComando(const std::string &comando) {
    std::string saida;
    FILE *p = popen(("(" + comando + ") 2>&1").c_str(), "r");
    if (!p)
        throw std::runtime_error("popen: " + comando);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        saida.append(buf, n);
    if (pclose(p) != 0)
        throw std::runtime_error(comando + ": " + saida);
    return saida;
}

// A written note read back with XPath (the NF-e namespace as "n"); numbers in cents.
class NotaEscrita {
public:
    explicit NotaEscrita(const std::string &xml)
        : doc_(
              xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nota.xml", nullptr, XML_PARSE_NONET)) {
        if (!doc_)
            throw std::runtime_error("nota ilegível");
        ctx_ = xmlXPathNewContext(doc_);
        xmlXPathRegisterNs(ctx_, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
    }
    ~NotaEscrita() {
        xmlXPathFreeContext(ctx_);
        xmlFreeDoc(doc_);
    }
    NotaEscrita(const NotaEscrita &) = delete;
    NotaEscrita &operator=(const NotaEscrita &) = delete;

    // The value of an XPath number expression (sum(...), number(...)) in cents.
    long long Centavos(const std::string &expressao) const {
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST expressao.c_str(), ctx_);
        if (!r)
            throw std::runtime_error("XPath: " + expressao);
        const double v = r->type == XPATH_NUMBER ? r->floatval : NAN;
        xmlXPathFreeObject(r);
        return std::isnan(v) ? 0 : std::llround(v * 100);
    }
    // A field of ICMSTot and the sum of a field over the items (a path below n:det).
    long long Total(const std::string &campo) const {
        return Centavos("number(//n:total/n:ICMSTot/n:" + campo + ")");
    }
    long long SomaItens(const std::string &caminho) const { return Centavos("sum(//n:det/" + caminho + ")"); }

private:
    xmlDocPtr doc_;
    xmlXPathContextPtr ctx_ = nullptr;
};

// For each note, the first total or payment rule of the tax authority that it breaks, as the local SOAP
// responder (the tests' authority) checks them: 0 when it meets them all. One run for all the notes.
inline std::vector<int> RegrasDaAutoridade(const std::vector<std::string> &notas) {
    static TempDir pasta;
    std::string arquivos;
    for (size_t i = 0; i < notas.size(); ++i) {
        const std::string arquivo = pasta.path() + "/nota" + std::to_string(i) + ".xml";
        std::ofstream(arquivo, std::ios::binary) << notas[i];
        arquivos += " " + arquivo;
    }
    std::istringstream saida(ExecutarComando(
        "python3 " ZV_SOURCE_DIR "/tests/fiscal/dfe/data/responder-soap.py --conferir" + arquivos));
    std::vector<int> r;
    for (int c; saida >> c;)
        r.push_back(c);
    return r;
}
inline int RegraDaAutoridade(const std::string &xml) {
    const std::vector<int> r = RegrasDaAutoridade({xml});
    return r.empty() ? -1 : r[0];
}

// Signs and validates notes against the official NF-e 4.00 schema. The certificate is made once per
// run with openssl and lives only in a temporary folder.
class ValidadorNFCe {
public:
    ValidadorNFCe() : env_("ZORVANA_HOME", raiz_.path()) {
        static TempDir certs;
        static const bool feito = [] {
            ExecutarComando("cd " + certs.path() +
                            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 30 "
                            "-set_serial 0x5A5001 -subj '/C=BR/O=Teste/CN=MERCADO TESTE LTDA:11222333000181'"
                            " && mkdir -p store && openssl pkcs12 -export -inkey k.pem -in c.pem"
                            " -out store/loja.pfx -passout pass:1234");
            return true;
        }();
        (void)feito;
        platform::os::Settings cfg;
        cfg.Gravar("Certificado", "Pasta", certs.path() + "/store");
        cfg.Gravar("Certificado", "Senha", "1234");
        ssl_ = std::make_unique<dfe::TDFeSSL>();
        ssl_->SetSSLCryptLib(dfe::cryWinCrypt);
        ssl_->SetSSLXmlSignLib(dfe::xsLibXml2);
        ssl_->SetNumeroSerie("5A5001");
        base::ConfiguracaoFusoHorario().SetModoDeteccao(base::tzPCN);
    }

    // Empty when the note, written and signed, is valid; the schema's messages otherwise.
    std::string Erros(nfe::TNFe &nota) {
        const std::string xml = sale::XmlNFCeNaoAssinado(nota);
        const std::string assinado = ssl_->Assinar(xml, "NFe", "infNFe");
        std::string msg;
        return ssl_->Validar(assinado, kSchema, msg) ? std::string() : msg.empty() ? "inválido" : msg;
    }

    static constexpr const char *kSchema = ZV_RESOURCES_DIR "/Schemas/PL_010b_NT2025_002_v1.30/nfe_v4.00.xsd";

private:
    TempDir raiz_;
    ScopedEnv env_;
    std::unique_ptr<dfe::TDFeSSL> ssl_;
};

} // namespace zv::test
