// The data module's SAT component: its fixed settings, the till's options and the answers to its events.

#include "app/frmmodulo.h"

#include "platform/os/Paths.h"

namespace zv::app {

namespace {

// The software house of the CF-e: the system maker, whose CNPJ stays in cfg/zorvana.ini.
constexpr const char *kCNPJSoftwareHousePadrao = "11222333000181";

} // namespace

void Tfrmmodulo::criarFscSAT() {
    using platform::os::JuntarCaminho;
    const std::string pasta = platform::os::PastaDoPrograma();
    FscSAT = std::make_unique<sat::TFscSAT>();
    sat::TFscSAT &s = *FscSAT;
    s.Modelo(sat::satDinamico_stdcall);
    s.NomeDLL(JuntarCaminho(pasta, "dllsat.so"));
    s.ArqLOG = JuntarCaminho(pasta, "LogSAT.txt");
    s.ValidarNumeroSessaoResposta = true;

    auto &c = s.Config();
    c.infCFe_versaoDadosEnt = 0.08;
    c.ide_numeroCaixa = 1;
    c.ide_tpAmb = base::taProducao;
    c.ide_CNPJ = settings_.Ler("SAT", "CNPJSoftwareHouse", kCNPJSoftwareHousePadrao);
    c.emit_cRegTrib = base::RTSimplesNacional;
    c.emit_cRegTribISSQN = base::RTISSNenhum;
    c.emit_indRatISSQN = base::irNao;
    c.EhUTF8(true);
    c.ArqSchema = JuntarCaminho(pasta, "Schemas");
    c.XmlSignLib(dfe::xsLibXml2);

    auto &a = s.ConfigArquivos();
    a.SalvarCFe = a.SalvarCFeCanc = a.SalvarEnvio = true;
    a.SepararPorAno = true;
    a.SepararPorMes(true);
    a.PastaCFeVenda(JuntarCaminho(pasta, "SAT/Transmitidas"));
    a.PastaCFeCancelamento(JuntarCaminho(pasta, "SAT/Cancelamentos"));
    a.PastaEnvio(JuntarCaminho(pasta, "SAT/Enviadas"));
    // The files are named by the key alone: a blank before it is easily lost in a copy or a script.
    a.PrefixoArqCFe = a.PrefixoArqCFeCanc = "";

    auto &r = s.Rede();
    r.tipoInter = sat::infETHE;
    r.seg = sat::segNONE;
    r.tipoLan = sat::lanDHCP;
    r.proxy = 0;
    r.proxy_porta = 0;

    s.OnGetcodigoDeAtivacao = [this](std::string &Chave) { Chave = parametroSAT("COD_ATIV_SAT"); };
    s.OnGetsignAC = [this](std::string &Chave) { Chave = parametroSAT("SAT_AC"); };
    s.OnMensagemSEFAZ = [this](int ACod, const std::string &AMensagem) {
        const std::string texto = std::to_string(ACod) + "-" + AMensagem;
        if (ExibirAvisoSAT)
            ExibirAvisoSAT(texto);
        else if (exibirErro_)
            exibirErro_(texto, "Atenção");
    };
}

std::string Tfrmmodulo::parametroSAT(const std::string &coluna) {
    if (!Conexao_pdv)
        return {};
    return RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", v_.CodCaixa);
}

void Tfrmmodulo::ConfigurarSat() {
    auto &cfe = FscSAT->CFe();
    cfe.IdentarXML = true;
    cfe.TamanhoIdentacao = 3;
    cfe.RetirarAcentos = true;
    FscSAT->Config().ide_numeroCaixa = v_.CodCaixa;
}

} // namespace zv::app
