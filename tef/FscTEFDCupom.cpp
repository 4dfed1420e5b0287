// The end of a sale's card payments: closing the coupon through the host, registering the payments,
// printing every voucher copy of the pending responses, then confirming them, or cancelling them all when
// nothing could be printed.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "fiscal/base/texto.h"
#include "tef/FscTEFD.h"

namespace zv::tef {

namespace {

// Compares in whole cents, so float residue never counts as money still owed: 0.004 gives 0 and
// false, 0.01 gives 1 and true. Negative amounts are false too.
bool maiorQueZero(double v) {
    return std::llround(ArredondarCentavos(v) * 100.0) > 0;
}

} // namespace

// Rebuilds Grupo from the pending responses, one entry per distinct pair of payment index and
// order. Responses not yet registered have order 0, so before registration they are split by index
// alone. The result is a snapshot: later changes to a response's order do not reach it.
void TFscTEFD::AgruparRespostasPendentes(TFscTEFDArrayGrupoRespostasPendentes &Grupo) {
    Grupo.clear();
    for (int i = 0; i < respostasPendentes_.Count(); ++i) {
        const TFscTEFDResp &r = respPendente(i);
        auto g = std::find_if(Grupo.begin(), Grupo.end(), [&](const TFscTEFDGrupoRespostaPendente &x) {
            return x.IndiceFPG_ECF == r.IndiceFPG_ECF() && x.OrdemPagamento == r.OrdemPagamento();
        });
        if (g == Grupo.end())
            g = Grupo.insert(Grupo.end(), {r.IndiceFPG_ECF(), r.OrdemPagamento(), 0});
        // Rounding after each addition keeps the total in cents however many responses are summed.
        g->Total = ArredondarCentavos(g->Total + r.ValorTotal);
    }
    // Groups of equal order keep the order in which they were first seen.
    std::stable_sort(Grupo.begin(), Grupo.end(),
                     [](const auto &a, const auto &b) { return a.OrdemPagamento < b.OrdemPagamento; });
}

// Runs passo up to maximoTentativas_ times and stops at the first run that does not throw. Since a
// failed run is repeated from its start, passo must tolerate having been half done. On false, erro
// holds the message of the last failure.
bool TFscTEFD::tentarComResposta(TFscTEFDResp &r, const char *rotina, std::string &erro,
                                 const std::function<void()> &passo) {
    for (int tentativa = 0; tentativa < maximoTentativas_; ++tentativa) {
        try {
            // Selected again on each attempt, inside the try, so a failure here also counts as an
            // attempt and passo finds TEF() set for this response.
            SetGPAtual(r.TipoGP);
            passo();
            return true;
        } catch (const std::exception &e) {
            erro = e.what();
            gravaLog(std::string(rotina) + ": Erro: " + erro);
        }
    }
    return false;
}

// Sends the confirmation of each response not yet confirmed. With true it also deletes their files
// and empties the list; with false the list stays, so the vouchers can still be printed from it.
void TFscTEFD::ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes) {
    gravaLog("ConfirmarTransacoesPendentes");
    for (int i = 0; i < respostasPendentes_.Count();) {
        TFscTEFDResp &r = respPendente(i);
        std::string erro;
        const bool feito = tentarComResposta(r, "ConfirmarTransacoesPendentes", erro, [&] {
            // The flag is set right after the host call, so if deleting a file then fails, the
            // next attempt repeats only the file work and does not send a second confirmation.
            if (!r.CNFEnviado()) {
                TEF().CNF(r.Rede, r.NSU, r.Finalizacao, r.DocumentoVinculado);
                r.SetCNFEnviado(true);
            }
            if (ApagarRespostasPendentes) {
                TFscTEFDClass::ApagarArquivo(r.ArqRespPendente);
                TFscTEFDClass::ApagarArquivo(r.ArqBackup());
            } else if (TFscTEFDClass::ArquivoExiste(r.ArqBackup())) {
                // The backup now says "confirmed": should the sale be cancelled after all, the
                // transaction is cancelled, never undone as if it had not been confirmed.
                r.Conteudo.GravarArquivo(r.ArqBackup(), true);
            }
        });
        if (!feito && !r.CNFEnviado()) {
            // Not confirmed: it leaves the sale's list, and its backup is finished at the next start.
            if (tef_)
                tef_->AvisarTransacaoNaoFinalizada(r, "ConfirmarTransacoesPendentes", erro);
            // The notice above must come before this, as it still reads r. The index is not
            // advanced, because the next response now sits at i.
            respostasPendentes_.Delete(i);
            continue;
        }
        // Confirmed, but the file work failed: the response keeps its place in the list and the
        // failure is only reported.
        if (!feito && tef_)
            tef_->AvisarTransacaoNaoFinalizada(r, "ConfirmarTransacoesPendentes", erro);
        ++i;
    }
    // Called before the list is cleared, so the handler still sees the confirmed responses.
    if (respostasPendentes_.Count() > 0)
        DepoisConfirmarTransacoes(respostasPendentes_);
    if (ApagarRespostasPendentes)
        respostasPendentes_.Clear();
}

// Deletes the files and empties the list without sending any confirmation, so it suits only
// responses already confirmed. A file that cannot be deleted is reported, and the loop goes on to
// the next response.
void TFscTEFD::ApagarRespostasPendentes() {
    gravaLog("ApagarRespostasPendentes");
    for (int i = 0; i < respostasPendentes_.Count(); ++i) {
        TFscTEFDResp &r = respPendente(i);
        std::string erro;
        const bool feito = tentarComResposta(r, "ApagarRespostasPendentes", erro, [&] {
            TFscTEFDClass::ApagarArquivo(r.ArqRespPendente);
            TFscTEFDClass::ApagarArquivo(r.ArqBackup());
        });
        if (!feito && tef_)
            tef_->AvisarTransacaoNaoFinalizada(r, "ApagarRespostasPendentes", erro);
    }
    respostasPendentes_.Clear();
}

// Returns true when the coupon must stay open and the caller should stop, false once the close
// command was sent. With a subtotal of 50.00 and nothing to pay it returns true at once; with
// payments, it prints them and reads the subtotal again to see whether any is left.
bool TFscTEFD::fecharCupomECF() {
    if (maiorQueZero(InfoECFAsDouble(ineSubTotal, kErroInfoECF))) {
        // Nothing paid yet, or payments still short of the subtotal: the coupon stays open.
        if (!maiorQueZero(InfoECFAsDouble(ineTotalAPagar, 0)))
            return true;
        ComandarECF(opeImprimePagamentos);
        if (maiorQueZero(InfoECFAsDouble(ineSubTotal, kErroInfoECF)))
            return true;
    }
    ComandarECF(opeFechaCupom);
    return false;
}

// Registers each group of order 0 as one payment, then numbers its responses. With two new groups,
// their responses get orders 1 and 2.
void TFscTEFD::registrarPagamentos() {
    TFscTEFDArrayGrupoRespostasPendentes grupos;
    AgruparRespostasPendentes(grupos);
    int ordem = 0;
    for (const auto &g : grupos) {
        // Already registered on an earlier pass, so a retry does not pay this group twice.
        if (g.OrdemPagamento != 0) {
            ordem = g.OrdemPagamento;
            continue;
        }
        ++ordem;
        // The payment goes out before the responses are marked: if it throws, they keep order 0
        // and the group is taken again on a retry.
        if (maiorQueZero(InfoECFAsDouble(ineSubTotal, kErroInfoECF)) && maiorQueZero(g.Total))
            ECFPagamento(g.IndiceFPG_ECF, g.Total);
        bool voltar = false;
        for (int i = 0; i < respostasPendentes_.Count(); ++i) {
            TFscTEFDResp &r = respPendente(i);
            if (r.IndiceFPG_ECF() != g.IndiceFPG_ECF || r.OrdemPagamento() != 0)
                continue;
            if (r.Header == "CHQ" && chqEmGerencial_) {
                // 999 puts the cheque after the ordinary payments when groups are sorted, and
                // imprimirPassagem switches to the managerial report for any order above 998.
                r.SetOrdemPagamento(999);
                voltar = true;
            } else {
                r.SetOrdemPagamento(ordem);
            }
        }
        // A cheque printed in a managerial report takes no place among the coupon's payments.
        if (voltar)
            --ordem;
    }
}

// Drives the coupon state by state until it is free or fecharCupomECF asks to stop; both count as
// finished. A printer error lets the operator retry from the current state; refusing cancels the
// coupon and the transactions. Any other exception cancels the transactions and is rethrown.
void TFscTEFD::FinalizarCupom(bool DesbloquearMouseTecladoNoTermino) {
    gravaLog(std::string("FinalizarCupom") +
             (DesbloquearMouseTecladoNoTermino ? ", DesbloquearMouseTecladoNoTermino" : ""));
    bool finalizado = false;
    try {
        for (;;) {
            try {
                BloquearMouseTeclado(true);
                char passo = 'N';
                char estado = EstadoECF();
                // Decided once, from the state at the start of this attempt, and kept for the
                // whole walk.
                const bool naoFiscal = estado == 'N';
                bool parar = false;
                while (estado != 'L' && !parar) {
                    if (estado == 'O')
                        throw EFscTEFDECF("Erro ao obter Estado do ECF");
                    // A non-fiscal receipt is walked through subtotal, payments and closing.
                    if (naoFiscal) {
                        // Starting from 'N', the steps run V, P, N: subtotal, payments, then
                        // closing. The value read from the printer is replaced, and serves only to
                        // detect 'L' and 'O'.
                        passo = passo == 'N' ? 'V' : passo == 'V' ? 'P' : 'N';
                        estado = passo;
                    }
                    try {
                        switch (estado) {
                        case 'N':
                            parar = fecharCupomECF();
                            break;
                        case 'P':
                            // With autoEfetuarPagamento_ set, the payments are not registered here
                            // and only the closing is tried.
                            if (!autoEfetuarPagamento_)
                                registrarPagamentos();
                            parar = fecharCupomECF();
                            break;
                        case 'V':
                            ECFSubtotaliza(respostasPendentes_.TotalDesconto());
                            break;
                        default:
                            throw EFscTEFDErro("ECF deve estar em Venda ou Pagamento");
                        }
                    } catch (const std::exception &) {
                        // On a non-fiscal receipt a failed subtotal or payment step is skipped and
                        // the walk goes on. An error in the closing step 'N' still gets out, as
                        // does any error on a fiscal coupon.
                        if (!(naoFiscal && (estado == 'V' || estado == 'P')))
                            throw;
                    }
                    // The state is read again after each step, since the command just sent may
                    // have changed it.
                    if (!parar)
                        estado = EstadoECF();
                }
                finalizado = true;
                // Otherwise the input stays locked for the caller, as levarECFALivre needs when
                // printing is to follow.
                if (DesbloquearMouseTecladoNoTermino)
                    BloquearMouseTeclado(false);
                break;
            } catch (const EFscTEFDECF &e) {
                gravaLog("FinalizarCupom: Erro: " + std::string(e.what()));
                if (DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") != mrYes) {
                    try {
                        ComandarECF(opeCancelaCupom);
                    } catch (...) {
                        // Given up: the transactions are cancelled below whatever the coupon's fate.
                    }
                    break;
                }
            }
        }
    } catch (...) {
        BloquearMouseTeclado(false);
        CancelarTransacoesPendentes();
        throw;
    }
    // Reached when the operator refused to retry. Unlike the catch above, this path returns
    // normally, so the caller has to look at the pending list or the printer state.
    if (!finalizado) {
        BloquearMouseTeclado(false);
        CancelarTransacoesPendentes();
    }
}

// Closes whatever report is open so that a voucher can start. With fecharCupom false an open sale
// is left alone, and the final check then throws.
void TFscTEFD::levarECFALivre(bool fecharCupom) {
    const char estado = EstadoECF();
    if (estado == 'L')
        return;
    if (estado == 'C')
        ComandarECF(opeFechaVinculado);
    else if (estado == 'G' || estado == 'R')
        ComandarECF(opeFechaGerencial);
    else if (fecharCupom && (estado == 'N' || estado == 'P' || estado == 'V'))
        FinalizarCupom(false);
    // Read again rather than assumed, because FinalizarCupom may return with the coupon still
    // open.
    if (EstadoECF() != 'L')
        throw EFscTEFDECF("ECF não está LIVRE");
}

void TFscTEFD::removerMensagens() {
    if (!mensagensExibidas_)
        return;
    // Cleared first, so a second call does nothing, even if one of the two removals throws.
    mensagensExibidas_ = false;
    DoExibeMsg(opmRemoverMsgOperador, "");
    DoExibeMsg(opmRemoverMsgCliente, "");
}

// Prints all the vouchers once, from the first response on. The normal pass uses one linked report
// per payment group; the managerial pass, used on retries, puts everything in one report. Errors
// go up to the caller, which offers another pass.
void TFscTEFD::imprimirPassagem(bool Gerencial, const TFscTEFDArrayGrupoRespostasPendentes &Grupos,
                                std::string &Aviso) {
    // The responses in printing order, each with its payment group (none in a managerial pass).
    struct Item {
        TFscTEFDResp *r;
        // Points into Grupos and also identifies the group when neighbours are compared, so Grupos
        // must not change during the pass.
        const TFscTEFDGrupoRespostaPendente *g;
    };
    std::vector<Item> itens;
    if (Gerencial) {
        levarECFALivre(false);
        for (int i = 0; i < respostasPendentes_.Count(); ++i)
            itens.push_back({&respPendente(i), nullptr});
    } else {
        for (const auto &g : Grupos)
            for (int i = 0; i < respostasPendentes_.Count(); ++i) {
                TFscTEFDResp &r = respPendente(i);
                if (r.OrdemPagamento() == g.OrdemPagamento && r.IndiceFPG_ECF() == g.IndiceFPG_ECF)
                    itens.push_back({&r, &g});
            }
    }

    bool modoGerencial = Gerencial;
    bool aberto = false;
    bool abertoGerencial = false;
    int ordemAberta = INT_MIN;
    for (size_t k = 0; k < itens.size(); ++k) {
        TFscTEFDResp &r = *itens[k].r;
        const TFscTEFDGrupoRespostaPendente *g = itens[k].g;
        const bool ultima = k + 1 == itens.size();
        // Groups come sorted by order, so once this is switched on no ordinary payment group
        // follows.
        if (g && g->OrdemPagamento > 998)
            modoGerencial = true;

        SetGPAtual(r.TipoGP);
        const auto inicio = std::chrono::steady_clock::now();
        int copias = TEF().NumVias();
        if (r.ImagemComprovante2aVia.empty())
            copias = 1;
        // Must come after the test of the second copy. With NumVias of 2, a missing second image
        // gives 1 copy; a missing first image gives 0, whatever the second holds.
        if (r.ImagemComprovante1aVia.empty())
            copias = 0;

        bool textos = false;
        if (copias == 0) {
            // Nothing to print: both texts are joined in a single message that the operator has to
            // acknowledge.
            std::string texto = r.TextoEspecialOperador;
            if (!r.TextoEspecialCliente.empty())
                texto = texto.empty() ? r.TextoEspecialCliente : texto + "\r\n\r\n" + r.TextoEspecialCliente;
            if (!texto.empty())
                DoExibeMsg(opmOK, texto);
        } else {
            if (!r.TextoEspecialOperador.empty()) {
                DoExibeMsg(opmExibirMsgOperador, r.TextoEspecialOperador);
                // textos covers this response only; mensagensExibidas_ outlives an exception, so
                // the caller can still take the texts off the screen.
                textos = mensagensExibidas_ = true;
            }
            if (!r.TextoEspecialCliente.empty()) {
                DoExibeMsg(opmExibirMsgCliente, r.TextoEspecialCliente);
                textos = mensagensExibidas_ = true;
            }
        }

        if (copias > 0) {
            if (Gerencial) {
                if (!aberto) {
                    ComandarECF(opeAbreGerencial);
                    aberto = abertoGerencial = true;
                }
            } else if (!aberto || r.OrdemPagamento() != ordemAberta) {
                if (modoGerencial) {
                    ComandarECF(opeAbreGerencial);
                    abertoGerencial = true;
                } else {
                    ECFAbreVinculado(r.DocumentoVinculado, g->IndiceFPG_ECF, g->Total);
                    abertoGerencial = false;
                }
                aberto = true;
                ordemAberta = r.OrdemPagamento();
            }
        }

        const TFscTEFDTipoRelatorio tipo = modoGerencial ? trGerencial : trVinculado;
        for (int n = 1; n <= copias; ++n) {
            ECFImprimeVia(tipo, n, n == 1 ? r.ImagemComprovante1aVia : r.ImagemComprovante2aVia);
            // The very last copy of the pass needs no feed or tear-off message, as nothing follows
            // it. Two responses of two copies each give three pauses.
            if (!(ultima && n == copias)) {
                ComandarECF(opePulaLinhas);
                DoExibeMsg(opmDestaqueVia, fmt::format("Destaque a {}ª Via", n));
            }
        }
        if (textos) {
            // inicio was taken before the texts were shown, so the time spent printing is counted
            // as display time.
            AguardarTempoMinimoDeExibicao(inicio);
            removerMensagens();
        }

        if (ExibirMsgAutenticacao && !base::Aparar(r.Autenticacao).empty())
            Aviso = "Favor anotar no verso do Cheque:\r\n" + r.Autenticacao;
        // Shown now unless this is the last response, whose notice is left in Aviso for the caller
        // to show after the input lock ends.
        if (!ultima && !Aviso.empty()) {
            DoExibeMsg(opmOK, Aviso);
            Aviso.clear();
        }

        // A linked pass closes what it opened at the end of each payment group.
        if (!Gerencial && aberto && (ultima || itens[k + 1].g != g)) {
            ComandarECF(abertoGerencial ? opeFechaGerencial : opeFechaVinculado);
            aberto = false;
        }
    }
    if (Gerencial && aberto)
        ComandarECF(opeFechaGerencial);
}

void TFscTEFD::ImprimirTransacoesPendentes() {
    if (respostasPendentes_.Count() == 0)
        return;
    gravaLog("ImprimirTransacoesPendentes");

    std::string aviso;
    {
        // Input stays locked from the first print to the end, and is given back on every path.
        TBloqueioTeclado bloqueio(*this, false);
        levarECFALivre(true);
        // Checked again because finishing the coupon may have ended in cancelling the
        // transactions.
        if (respostasPendentes_.Count() == 0)
            return;

        // The false keeps the responses and their files for the printing below. Grouping comes
        // afterwards, since a response that could not be confirmed has left the list.
        if (confirmarAntesDosComprovantes_)
            ConfirmarTransacoesPendentes(false);

        TFscTEFDArrayGrupoRespostasPendentes grupos;
        AgruparRespostasPendentes(grupos);
        bool gerencial = false;
        bool impresso = false;
        for (;;) {
            try {
                imprimirPassagem(gerencial, grupos, aviso);
                impresso = true;
            } catch (const std::exception &e) {
                // Any failure to print (printer, voucher template, "ECF") is offered again to the operator.
                gravaLog("ImprimirTransacoesPendentes: Erro: " + std::string(e.what()));
                removerMensagens();
            }
            if (impresso) {
                removerMensagens();
                break;
            }
            if (DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") != mrYes)
                break;
            // After a failure every further pass is managerial, and reprints all the vouchers from
            // the first.
            gerencial = true;
        }

        if (impresso || confirmarAntesDosComprovantes_) {
            // Confirmed before printing, the transactions stay confirmed whatever the printer did.
            if (confirmarAntesDosComprovantes_)
                ApagarRespostasPendentes();
            else
                ConfirmarTransacoesPendentes(true);
        } else {
            try {
                ComandarECF(opeCancelaCupom);
            } catch (...) {
                // Given up: the transactions are cancelled whatever the coupon's fate.
            }
            CancelarTransacoesPendentes();
        }
    }
    if (!aviso.empty())
        DoExibeMsg(opmOK, aviso);
    respostasPendentes_.Clear();
}

} // namespace zv::tef
