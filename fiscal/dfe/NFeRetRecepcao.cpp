/*
 * Polls the authority with a batch receipt until the batch leaves processing, then hands each
 * returned protocol to the note with the same key. Executar drives the loop: every round goes
 * through the base call, which uses DefinirDadosMsg and TratarResposta, and FNFeRetorno holds the
 * latest reply. AplicarProtocolos runs once, after the loop, and only for a final status of 104.
 * SetRecibo must have supplied a valid receipt before Executar.
 */
#include "fiscal/dfe/NFeRetRecepcao.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/ConsReciDFe.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeRecepcao.h"
#include "fiscal/dfe/NotaFiscal.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/RetConsReciDFe.h"
#include "fiscal/dfe/WebServices.h"
#include "fiscal/nfe/NFe.h"

#include <fmt/format.h>

#include <algorithm>

namespace zv::dfe {

TNFeRetRecepcao::TNFeRetRecepcao(TFscNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais, true, "NFeRetAutorizacao4", "/nfeRetAutorizacaoLote") {
    TNFeRetRecepcao::Clear();
}

// Kept in this file because deleting FNFeRetorno needs the complete TRetConsReciDFe.
TNFeRetRecepcao::~TNFeRetRecepcao() = default;

std::string TNFeRetRecepcao::Recibo() const {
    return base::Aparar(FRecibo);
}

// Undoes the last reply on the notes as well as here: called after a successful polling, it takes
// status and protocol number back off those notes, though their XML text stays. FRecibo is not
// touched.
void TNFeRetRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = nfe::stNFeRetRecepcao;
    FPLayout = nfe::LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    FxMsg.clear();
    FcMsg = 0;
    FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;

    // The notes of the previous reply's protocols start over.
    if (FNFeRetorno) {
        // FNFeRetorno is still null when the constructor calls Clear, hence the test above. The
        // old reply must be walked before it is replaced below, as it is the record of which notes
        // to reset.
        for (const auto &prot : FNFeRetorno->ProtDFe) {
            const std::string chave = base::ExtrairDigitos(prot->chDFe);
            for (int i = 0; i < FNotasFiscais.Count(); ++i) {
                NotaFiscal &nota = FNotasFiscais.Items(i);
                if (nota.NumID() != chave)
                    continue;
                auto &proc = nota.NFe().procNFe;
                proc.verAplic.clear();
                proc.chNFe.clear();
                proc.nProt.clear();
                proc.digVal.clear();
                proc.xMotivo.clear();
                proc.xMsg.clear();
                proc.dhRecbto = 0;
                proc.cStat = 0;
                proc.cMsg = 0;
            }
        }
    }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeRetRecepcao::DefinirDadosMsg() {
    // The receipt becomes a file name: only the layout's digits go on.
    ConferirRecibo(FRecibo);
    TConsReciDFe cons(FPVersaoServico, "xmlns=\"" + FPFscNFe.GetNameSpaceURI() + "\"", "NFe");
    cons.tpAmb = FTpAmb;
    // The check accepts surrounding spaces, so the trimmed form is what is sent.
    cons.nRec = Recibo();
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

// True means "still in processing, ask again", not success. The reader is replaced for every reply
// so that protocols of an earlier query cannot mix in; references taken through NFeRetorno() end
// with it.
bool TNFeRetRecepcao::TratarResposta() {
    const std::string ret = DesembrulharResposta(
        {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
    FNFeRetorno->Leitor.Arquivo = ret;
    FNFeRetorno->LerXML();
    const auto &r = *FNFeRetorno;
    FCabecalho = r;
    FTpAmb = r.tpAmb;
    FPMsg = r.xMotivo;
    FcMsg = r.cMsg;
    FxMsg = r.xMsg;
    return FCabecalho.cStat == 105;
}

// Leaves out the base version's change to stIdle, which would flicker between queries; Ocioso in
// Executar does it once instead.
void TNFeRetRecepcao::FinalizarServico() {
    // The status stays with the polling until its last query.
    RestaurarTransporte();
}

bool TNFeRetRecepcao::Executar() {
    FPFscNFe.SetStatus(nfe::stNFeRetRecepcao);
    // Sets the idle status on every way out, exceptions included. The destructor swallows errors
    // because one escaping it would end the program.
    struct Ocioso {
        TFscNFe &fsc;
        ~Ocioso() {
            try {
                fsc.SetStatus(nfe::stIdle);
            } catch (...) {
            }
        }
    } ocioso{FPFscNFe};

    const auto &ws = ConfiguracoesNFe().WebServices();
    auto &dormir = FPFscNFe.WebServices().Dormir;
    dormir(ws.AguardarConsultaRet);
    // Intervals under a second are raised to 1000 ms. With Tentativas at 3 and an interval of 500,
    // there are up to four queries, the last three each preceded by 1000 ms; with Tentativas at 0
    // there is a single query.
    const uint32_t intervalo = std::max<uint32_t>(1000, ws.IntervaloTentativas());
    int tentativas = 0;
    bool emProcessamento = TNFeWebService::Executar();
    while (emProcessamento && ws.Tentativas() > tentativas) {
        ++tentativas;
        dormir(intervalo);
        emProcessamento = TNFeWebService::Executar();
    }
    // A batch still at 105 when the attempts run out gives false, and no protocol is applied.
    return FCabecalho.cStat == 104 ? AplicarProtocolos() : false;
}

bool TNFeRetRecepcao::AplicarProtocolos() {
    const auto &prots = FNFeRetorno->ProtDFe;
    if (!prots.empty()) {
        FPMsg = prots.front()->xMotivo;
        FCabecalho.xMotivo = prots.front()->xMotivo;
    }
    for (const auto &prot : prots) {
        const std::string chave = base::ExtrairDigitos(prot->chDFe);
        for (int i = 0; i < FNotasFiscais.Count(); ++i) {
            NotaFiscal &nota = FNotasFiscais.Items(i);
            if (nota.NumID() == chave) {
                // With true, a refused note gets its status and reason in procNFe but no new XML
                // or file. A digest mismatch throws, leaving the remaining protocols unapplied.
                AplicarProtocolo(nota, *prot, true);
                break;
            }
        }
    }

    bool algumaConfirmada = false;
    std::string naoConfirmadas;
    // Goes over the whole batch, not just the protocols, so a note the reply left out is listed
    // with the status it already had. Note 12 with status 204 gives "12->204-" and its reason.
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        const NotaFiscal &nota = FNotasFiscais.Items(i);
        if (nota.Confirmada()) {
            algumaConfirmada = true;
            continue;
        }
        naoConfirmadas += std::to_string(nota.NFe().Ide.nNF) + "->" + std::to_string(nota.cStat()) + "-" +
                          nota.Msg() + "\r\n";
    }
    if (!naoConfirmadas.empty())
        FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;
    // Replaces the batch's 104 with the first note's status, so it has to come after Executar has
    // tested for 104.
    if (!prots.empty()) {
        FChaveNFe = prots.front()->chDFe;
        FProtocolo = prots.front()->nProt;
        FCabecalho.cStat = prots.front()->cStat;
    }
    // One confirmed note is enough for true; the others are then named in FPMsg.
    return algumaConfirmada;
}

std::string TNFeRetRecepcao::GerarMsgLog() {
    const auto &r = *FNFeRetorno;
    return fmt::format("Versão Layout: {} \r\nAmbiente: {} \r\nVersão Aplicativo: {} \r\nRecibo: {} \r\n"
                       "Status Código: {} \r\nStatus Descrição: {} \r\nUF: {} \r\ncMsg: {} \r\nxMsg: {} \r\n",
                       r.versao, base::TipoAmbienteParaTexto(r.tpAmb), r.verAplic, r.nRec, r.cStat, r.xMotivo,
                       base::CodigoUFParaSigla(r.cUF), r.cMsg, r.xMsg);
}

std::string TNFeRetRecepcao::GerarPrefixoArquivo() {
    return Recibo();
}

} // namespace zv::dfe
