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

#include <filesystem>

namespace zv::sale {

namespace {

using Situacao = RespostaCancelamentoNFCe::Situacao;

constexpr int kDuplicidadeDeEvento = 573;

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
    const base::TDateTime data =
        base::CodificarDataHora(cupom.data.year(), cupom.data.month(), cupom.data.day());

    // The note as authorised, from the transmitted folder of its month.
    const std::string chave = base::Aparar(cupom.chave);
    const std::string arquivoNota =
        !cupom.arquivo.empty()
            ? cupom.arquivo
            : arquivos.GetPathNFe(data, m.EmitenteCNPJ, m.EmitenteIE, 55) + "/" + chave + "-nfe.xml";
    try {
        v.NotasFiscais().Clear();
        v.NotasFiscais().LoadFromFile(arquivoNota);
        const nfe::TNFe &nota = v.NotasFiscais()[0].NFe();
        r.nNF = std::to_string(nota.Ide.nNF);
        r.vNF = nota.Total.ICMSTot.vNF.ToDouble();
        r.chave = nota.procNFe.chNFe.empty() ? chave : nota.procNFe.chNFe;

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
        if (retorno.retEvento.Count() > 0) {
            const auto &primeiro = retorno.retEvento.Items(0).RetInfEvento;
            r.cStatEvento = primeiro.cStat;
            r.xMotivo = primeiro.xMotivo;
            r.protocolo = primeiro.nProt;
        }
        if (r.cStatLote != 128) {
            r.situacao = Situacao::LoteRecusado;
            return r;
        }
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
        consulta.SetNFeChave(r.chave);
        try {
            r.consultaRespondida = consulta.Executar();
        } catch (const std::exception &e) {
            r.consultaRespondida = false;
            r.erro = e.what();
        }
        if (r.consultaRespondida) {
            r.cStatConsulta = consulta.cStat();
            if (NotaCanceladaNaConsulta(r.cStatConsulta) && !consulta.Protocolo().empty())
                r.protocolo = consulta.Protocolo();
        }
        if (!registrado && !(r.consultaRespondida && NotaCanceladaNaConsulta(r.cStatConsulta)))
            return r;

        // The note leaves the transmitted folder for the cancelled one.
        arquivos.PathNFe = pastaCanceladas(dados_, m.CodCaixa);
        const std::string pasta = arquivos.GetPathNFe(data, m.EmitenteCNPJ, m.EmitenteIE, 55);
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

} // namespace zv::sale
