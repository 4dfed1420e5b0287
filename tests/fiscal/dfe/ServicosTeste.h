#pragma once

#include "DFeTeste.h"
#include "NFeTeste.h"
#include "ResponderSoap.h"

#include "fiscal/base/datahora.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/FscNFe.h"
#include "platform/os/Settings.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zv::test {

inline const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline const std::string kWsdl = kNsNFe + "/wsdl/";
inline const std::string kSchemasPL = kSchemasNFe + "/PL_010b_NT2025_002_v1.30/";

// "2026-12-14T10:30:00-03:00" for a local date-time.
inline std::string DataHoraXML(base::TDateTime d) {
    const auto p = base::DecodificarDataHora(d);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}-03:00", p.Ano, p.Mes, p.Dia, p.Hora, p.Minuto,
                       p.Segundo);
}

// A reply message inside the SOAP 1.2 envelope of a service, optionally under the "ns2" prefix.
inline std::string EnvelopeResposta(const std::string &servico, const std::string &mensagem,
                                    bool ns2 = false) {
    const std::string el = ns2 ? "ns2:nfeResultMsg" : "nfeResultMsg";
    const std::string ns = ns2 ? "xmlns:ns2" : "xmlns";
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">)"
           "<soap:Body><" +
           el + " " + ns + "=\"" + kWsdl + servico + "\">" + mensagem + "</" + el +
           "></soap:Body></soap:Envelope>";
}

// The message of a file or text checked by xmllint against an official schema of the package.
inline bool ValidoNoSchema(const std::string &xml, const std::string &xsd, std::string *saida = nullptr) {
    const std::string arquivo = std::string(std::getenv("ZORVANA_HOME")) + "/validar.xml";
    GravarArquivo(arquivo, xml);
    int status = 0;
    const std::string s =
        Executar("xmllint --noout --nonet --schema " + kSchemasPL + xsd + " " + arquivo + " 2>&1", &status);
    if (saida)
        *saida = s;
    return status == 0;
}

// The NF-e component of the till talking to the local responder: the service table of the program
// folder points at it, its authority is trusted through zorvana.ini, and the component keeps the data
// module's web-service settings.
class ServicosNFe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { R = std::make_unique<ResponderSoap>(); }
    static void TearDownTestSuite() { R.reset(); }

    void SetUp() override {
        R->Roteiro({});
        NovoComponente();
    }

    // A fresh component in a fresh data root (the old one goes first: each holds the data root's
    // environment variable), its table pointing at one listener of the responder.
    void NovoComponente(const std::string &ouvinte = "bom") {
        c.reset();
        c = std::make_unique<ComponenteNFe>();
        platform::os::Settings cfg;
        cfg.Gravar("HTTPS", "ArquivoCAExtra", R->CAServidor());
        auto &conf = c->nfe.Configuracoes();
        conf.Geral().SetSSLHttpLib(dfe::httpWinINet);
        conf.Geral().AtualizarXMLCancelado = true;
        conf.Certificados().VerificarValidade = false;
        conf.WebServices().SetTimeOut(3000);
        conf.WebServices().AjustaAguardaConsultaRet = true;
        conf.WebServices().SetTentativas(2);
        GravarTabela(ouvinte);
    }

    // The replacement service table: SP and RS (the shared authority's host in the path) homologation.
    void GravarTabela(const std::string &ouvinte = "bom", const std::string &extraSP = "") {
        const std::string base = R->URL(ouvinte, "");
        const std::string tabela =
            "[NFCe_SP_H]\n" + extraSP + "NfeStatusServico_4.00=" + base +
            "/ws/NFeStatusServico4.asmx\n"
            "NFeAutorizacao_4.00=" +
            base +
            "/ws/NFeAutorizacao4.asmx\n"
            "NFeRetAutorizacao_4.00=" +
            base +
            "/ws/NFeRetAutorizacao4.asmx\n"
            "NfeConsultaProtocolo_4.00=" +
            base +
            "/ws/NFeConsultaProtocolo4.asmx\n"
            "RecepcaoEvento_1.00=" +
            base +
            "/ws/NFeRecepcaoEvento4.asmx\n"
            "URL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
            "URL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n"
            "[NFCe_RS_H]\n"
            "NfeStatusServico_4.00=" +
            base +
            "/nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico4.asmx\n"
            "[SOAP_ASTERISCO]\nNfeStatusServico_4.00=*\n";
        std::filesystem::create_directories(std::string(std::getenv("ZORVANA_HOME")) + "/PDV");
        GravarArquivo(std::string(std::getenv("ZORVANA_HOME")) + "/PDV/FscNFeServicos.ini", tabela);
    }

    dfe::TConfiguracoesNFe &Cfg() const { return c->nfe.Configuracoes(); }
    std::string PastaSalvar() const { return Cfg().Arquivos().PathSalvar(); }

    // Names of the save folder's files named <prefix><sufixo> with a prefix without "-", sorted.
    std::vector<std::string> Salvos(const std::string &sufixo) const {
        std::vector<std::string> nomes;
        if (!std::filesystem::exists(PastaSalvar()))
            return nomes;
        for (const auto &e : std::filesystem::directory_iterator(PastaSalvar())) {
            const std::string n = e.path().filename().string();
            const size_t traco = n.find('-');
            if (traco != std::string::npos && n.substr(traco) == sufixo)
                nomes.push_back(n);
        }
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    static std::unique_ptr<ResponderSoap> R;
    std::unique_ptr<ComponenteNFe> c;
};

inline std::unique_ptr<ResponderSoap> ServicosNFe::R;

} // namespace zv::test
