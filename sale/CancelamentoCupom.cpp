#include "sale/CancelamentoCupom.h"

#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/EventoNFe.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/NFeEnvEvento.h"
#include "fiscal/dfe/NotaFiscal.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/RetEventoNFe.h"
#include "fiscal/dfe/WebServices.h"
#include "fiscal/nfe/NFe.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <filesystem>

namespace zv::sale {

namespace {

using Situacao = RespostaCancelamentoNFCe::Situacao;

constexpr int kDuplicidadeDeEvento = 573;

// Loads the note into the component and names it in the answer (its number, total and key).
const nfe::TNFe &CarregaNota(dfe::TFscNFe &v, const std::string &arquivo, const std::string &chave,
                             RespostaCancelamentoNFCe &r) {
    v.NotasFiscais().Clear();
    v.NotasFiscais().LoadFromFile(arquivo);
    const nfe::TNFe &nota = v.NotasFiscais()[0].NFe();
    r.nNF = std::to_string(nota.Ide.nNF);
    r.vNF = nota.Total.ICMSTot.vNF.ToDouble();
    r.chave = nota.procNFe.chNFe.empty() ? chave : nota.procNFe.chNFe;
    return nota;
}

// The component's settings are put back on every way out, so that the next emission finds them as
// ConfigurarNFCe leaves them.
struct Reconfigurar {
    app::Tfrmmodulo &dados;
    ~Reconfigurar() {
        try {
            dados.ConfigurarNFCe();
        } catch (const std::exception &) {
        }
    }
};

std::string pastaCanceladas(app::Tfrmmodulo &dados, int codCaixa) {
    return dados.RetornaStringTabela("NFCE_PASTA_CANCELADAS", "PARAMETROS", "COD_CAIXA", codCaixa);
}

// The month folder of a note is its key's AAMM, the month it was issued in, as the emission files it: a
// coupon opened before midnight at a month's end is issued in the next month. The sale's date only for a
// key without a valid AAMM.
base::TDateTime MesDaNota(const std::string &chave, const QDate &data) {
    if (chave.size() == 44 &&
        std::all_of(chave.begin(), chave.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int mes = std::stoi(chave.substr(4, 2));
        if (mes >= 1 && mes <= 12)
            return base::CodificarDataHora(2000 + std::stoi(chave.substr(2, 2)), mes, 1);
    }
    return base::CodificarDataHora(data.year(), data.month(), data.day());
}

// Only the answer about this note's cancellation counts: an item about another key or event says nothing
// of this one.
const dfe::TRetInfEvento *RespostaDaNota(const dfe::TRetEventoNFe &retorno, const std::string &chave) {
    for (int i = 0; i < retorno.retEvento.Count(); ++i) {
        const dfe::TRetInfEvento &item = retorno.retEvento.Items(i).RetInfEvento;
        if (base::Aparar(item.chNFe) == chave && item.tpEvento == base::teCancelamento)
            return &item;
    }
    return nullptr;
}

// The consultation of `chave` answered about that very key; false when it failed or named another note.
bool ConsultaDaNota(dfe::TNFeConsulta &consulta, const std::string &chave, std::string &erro) {
    consulta.SetNFeChave(chave);
    try {
        if (!consulta.Executar()) {
            if (consulta.OutraChave())
                erro = "Consulta respondida para outra chave: " + consulta.ChaveRespondida();
            return false;
        }
    } catch (const std::exception &e) {
        erro = e.what();
        return false;
    }
    if (consulta.ChaveRespondida() == chave)
        return true;
    erro = "Consulta respondida para outra chave: " + consulta.ChaveRespondida();
    return false;
}

} // namespace

bool NotaCanceladaNaConsulta(int cStat) {
    return cStat == 101 || cStat == 151 || cStat == 155;
}

RespostaCancelamentoNFCe CancelamentoNFCeComponente::Cancelar(const CupomNFCeCancelar &cupom) {
    RespostaCancelamentoNFCe r;
    auto &v = *dados_.FSCNFCe;
    dados_.ConfigurarNFCe();
    Reconfigurar reconfigurar{dados_};
    auto &cfg = v.Configuracoes();
    auto &arquivos = cfg.Arquivos();
    app::TVariaveisModulo &m = modulo_;
    // The note as authorised, from the transmitted folder of its key's month.
    const std::string chave = base::Aparar(cupom.chave);
    const base::TDateTime data = MesDaNota(chave, cupom.data);
    const std::string arquivoNota =
        !cupom.arquivo.empty()
            ? cupom.arquivo
            : arquivos.GetPathNFe(data, m.EmitenteCNPJ, m.EmitenteIE, 55) + "/" + chave + "-nfe.xml";
    const auto noCancelado = [&] {
        const std::string antes = arquivos.PathNFe;
        arquivos.PathNFe = pastaCanceladas(dados_, m.CodCaixa);
        const std::string pasta = arquivos.GetPathNFe(data, m.EmitenteCNPJ, m.EmitenteIE, 55);
        arquivos.PathNFe = antes;
        return pasta;
    };
    try {
        // A note already moved to the cancelled folder had its cancellation registered at an earlier try
        // whose record did not stand: the consultation settles it, nothing is sent again.
        std::error_code erroArquivo;
        if (cupom.arquivo.empty() && !std::filesystem::exists(arquivoNota, erroArquivo)) {
            const std::string cancelado = noCancelado() + "/" + chave + "-nfe.xml";
            if (std::filesystem::exists(cancelado, erroArquivo))
                return ConsultaNotaJaCancelada(cancelado, chave);
        }
        // Asked only to settle a note of the cancelled folder: nothing is sent for any other.
        if (cupom.soJaCancelada) {
            r.erro = "NFC-e " + chave + " fora da pasta de canceladas";
            return r;
        }
        const nfe::TNFe &nota = CarregaNota(v, arquivoNota, chave, r);

        v.EventoNFe().Evento.Clear();
        dfe::TInfEvento &ev = v.EventoNFe().Evento.Add().InfEvento;
        ev.dhEvento = base::DataHoraAtual();
        ev.tpEvento = base::teCancelamento;
        ev.detEvento.xJust = cupom.justificativa;

        arquivos.SetPathSalvar(
            dados_.RetornaStringTabela("NFCE_PATHSALVAR", "PARAMETROS", "COD_CAIXA", m.CodCaixa));
        // A note filed without its protocol is consulted for it here, before the event: when that fails,
        // nothing went out.
        if (base::Aparar(nota.procNFe.nProt).empty()) {
            auto &consulta = v.WebServices().Consulta();
            consulta.SetNFeChave(r.chave);
            if (!consulta.Executar())
                throw std::runtime_error(consulta.Msg());
            ev.detEvento.nProt = consulta.Protocolo();
        }
        r.enviado = true;
        v.EnviarEvento(1);
        auto &envio = v.WebServices().EnvEvento();
        auto &retorno = envio.EventoRetorno();
        r.cStatLote = retorno.cStat;
        r.xMotivo = retorno.xMotivo;
        if (r.cStatLote != 128) {
            r.situacao = Situacao::LoteRecusado;
            return r;
        }
        const dfe::TRetInfEvento *daNota = RespostaDaNota(retorno, r.chave);
        if (!daNota)
            throw std::runtime_error("Retorno do evento sem resposta para a chave " + r.chave);
        r.cStatEvento = daNota->cStat;
        r.xMotivo = daNota->xMotivo;
        r.protocolo = daNota->nProt;
        // Registered (135, or 155 out of time): the cancellation holds whatever the consultation says
        // next. A duplicate (573) was registered before, perhaps by an answer this till lost: the
        // consultation tells whether the note is cancelled.
        const bool registrado = r.cStatEvento == 135 || r.cStatEvento == 155;
        if (!registrado && r.cStatEvento != kDuplicidadeDeEvento) {
            r.situacao = Situacao::EventoRecusado;
            return r;
        }
        r.situacao = registrado ? Situacao::Homologado : Situacao::EventoRecusado;
        v.EventoNFe().Evento.Clear();
        v.NotasFiscais().Clear();
        v.NotasFiscais().LoadFromFile(arquivoNota);
        cfg.Geral().Salvar = false;
        auto &consulta = v.WebServices().Consulta();
        r.consultaRespondida = ConsultaDaNota(consulta, r.chave, r.erro);
        if (r.consultaRespondida) {
            r.cStatConsulta = consulta.cStat();
            if (NotaCanceladaNaConsulta(r.cStatConsulta) && !consulta.Protocolo().empty())
                r.protocolo = consulta.Protocolo();
        }
        if (!registrado && !(r.consultaRespondida && NotaCanceladaNaConsulta(r.cStatConsulta)))
            return r;

        // The note leaves the transmitted folder for the cancelled one.
        const std::string pasta = noCancelado();
        r.arquivoCancelado = pasta + "/" + chave + "-nfe.xml";
        v.NotasFiscais()[0].GravarXML(chave + "-nfe.xml", pasta);
        std::error_code erro;
        if (std::filesystem::exists(r.arquivoCancelado, erro))
            std::filesystem::remove(arquivoNota, erro);
    } catch (const std::exception &e) {
        if (r.situacao != Situacao::Homologado)
            r.situacao = Situacao::Erro;
        r.erro = e.what();
    }
    return r;
}

std::vector<std::string> CancelamentoNFCeComponente::NotasCanceladas(const QDate &data) {
    std::vector<std::string> chaves;
    const std::string pastaBase = base::Aparar(pastaCanceladas(dados_, modulo_.CodCaixa));
    // Without a folder of its own the cancelled notes would be looked for among the authorised ones.
    if (pastaBase.empty())
        return chaves;
    auto &v = *dados_.FSCNFCe;
    dados_.ConfigurarNFCe();
    Reconfigurar reconfigurar{dados_};
    auto &arquivos = v.Configuracoes().Arquivos();
    arquivos.PathNFe = pastaBase;
    const std::string sufixo = "-nfe.xml";
    for (const QDate &mes : {data, data.addMonths(-1)}) {
        const std::string pasta = arquivos.GetPathNFe(base::CodificarDataHora(mes.year(), mes.month(), 1),
                                                      modulo_.EmitenteCNPJ, modulo_.EmitenteIE, 55);
        std::error_code erro;
        for (const auto &e : std::filesystem::directory_iterator(pasta, erro)) {
            const std::string nome = e.path().filename().string();
            if (nome.size() == 44 + sufixo.size() && nome.ends_with(sufixo) &&
                base::TextoSoDigitos(nome.substr(0, 44)))
                chaves.push_back(nome.substr(0, 44));
        }
    }
    return chaves;
}

RespostaCancelamentoNFCe CancelamentoNFCeComponente::ConsultaNotaJaCancelada(const std::string &arquivo,
                                                                             const std::string &chave) {
    RespostaCancelamentoNFCe r;
    auto &v = *dados_.FSCNFCe;
    r.enviado = true;
    r.soConsultada = true;
    r.arquivoCancelado = arquivo;
    CarregaNota(v, arquivo, chave, r);
    v.Configuracoes().Geral().Salvar = false;
    auto &consulta = v.WebServices().Consulta();
    r.consultaRespondida = ConsultaDaNota(consulta, r.chave, r.erro);
    if (r.consultaRespondida) {
        r.cStatConsulta = r.cStatEvento = consulta.cStat();
        r.xMotivo = consulta.XMotivo();
        r.protocolo = consulta.Protocolo();
    }
    r.situacao = r.consultaRespondida && NotaCanceladaNaConsulta(r.cStatConsulta) ? Situacao::Homologado
                                                                                  : Situacao::Erro;
    if (r.situacao == Situacao::Erro && r.erro.empty())
        r.erro = "NFC-e " + r.nNF + " na pasta de canceladas sem o cancelamento confirmado pela consulta: " +
                 std::to_string(r.cStatConsulta) + " " + r.xMotivo;
    return r;
}

} // namespace zv::sale
