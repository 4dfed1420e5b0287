// What the manager base does with a response once read: the checks before a payment, approved and
// refused payments, backup files, non-payment vouchers, and the transactions still pending at start-up
// or when a sale is cancelled.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "platform/os/Paths.h"
#include "tef/FscTEFDClass.h"

namespace zv::tef {

namespace {

// Amounts are compared as whole cents because doubles carry binary residue: 0.29 * 100.0 is
// 28.999999999999996, which llround turns into 29 where a plain cast would give 28.
int64_t centavos(double valor) {
    return std::llround(ArredondarCentavos(valor) * 100.0);
}

// Formats for logs and messages with two decimals and a point, without a currency symbol; callers
// add their own.
std::string dinheiro(double valor) {
    return fmt::format("{:.2f}", ArredondarCentavos(valor));
}

// Hands ownership over as a base pointer, which is the form the pending and cancelled lists store;
// the caller's pointer is null afterwards. To reach the driver's fields again an entry has to be
// cast back, as ConfirmarTransacoesAnteriores does.
std::unique_ptr<TFscTEFResp> comoResposta(std::unique_ptr<TFscTEFDResp> r) {
    return std::unique_ptr<TFscTEFResp>(std::move(r));
}

// Identity of an approval, for example "REDE|123". The NSU passes through Aparar but the network
// is compared exactly as received, so both sides of a comparison must be built here.
std::string chaveAprovacao(const TFscTEFResp &r) {
    return r.Rede + "|" + base::Aparar(r.NSU);
}

} // namespace

// Counted lines or the image of either copy is enough. ProcessarResposta uses the answer to choose
// between a printed report and a plain operator message.
bool TFscTEFDClass::TemComprovante(const TFscTEFResp &r) {
    return r.QtdLinhasComprovante > 0 || !r.ImagemComprovante1aVia.empty() ||
           !r.ImagemComprovante2aVia.empty();
}

// The pattern must stay in step with the names CopiarResposta writes. Numbers are padded to three
// digits, so name order is also number order. Callers hand the entries straight to LeArquivo and
// ArquivoExiste, so they must be usable paths and not bare file names.
std::vector<std::string> TFscTEFDClass::ArquivosDeBackup() const {
    std::vector<std::string> lista;
    base::ListarArquivos(platform::os::JuntarCaminho(Owner().PathBackup(), "Fsc_" + Name + "_*.tef"), lista,
                         true, base::olNome);
    return lista;
}

void TFscTEFDClass::AvisarTransacaoNaoFinalizada(const TFscTEFDResp &r, const std::string &Rotina,
                                                 const std::string &Motivo) {
    // The log line is written before the message, so the record does not depend on the owner's
    // message handler returning. Callers set ArqBackup on the response beforehand, otherwise the
    // line names no file.
    GravaLog(fmt::format("{} {}: Transação TEF não finalizada: {} - Rede: {} NSU: {} Valor: {} Arq: {}", Name,
                         Rotina, r.Header, r.Rede, base::Aparar(r.NSU), dinheiro(r.ValorTotal),
                         r.ArqBackup()));
    Owner().DoExibeMsg(opmOK,
                       fmt::format("Transação TEF não finalizada: {}\r\n\r\nRede: {}\r\nNSU: {}\r\nValor: "
                                   "{}\r\n\r\nEla será tratada novamente na próxima inicialização.",
                                   Motivo, r.Rede, base::Aparar(r.NSU), dinheiro(r.ValorTotal)));
}

// Looks in the cheapest place first: the in-memory set, then the pending list, then the backup
// files, which also cover approvals left by an earlier run.
bool TFscTEFDClass::RepeteAprovacao(const TFscTEFResp &r) const {
    // Without an NSU the key would be just the network and a bar, and two unrelated approvals of
    // one network would look like a repeat.
    if (base::Aparar(r.NSU).empty())
        return false;
    const std::string chave = chaveAprovacao(r);
    if (aprovadas_.count(chave))
        return true;
    for (const auto &p : Owner().RespostasPendentes())
        if (chaveAprovacao(*p) == chave)
            return true;
    for (const std::string &arquivo : ArquivosDeBackup()) {
        auto b = CriarResposta(Tipo());
        try {
            // Each file is read into a scratch response, so Resp(), often the very response being
            // checked, is left alone. A file that cannot be read is skipped and does not block the
            // sale.
            b->LeArquivo(arquivo);
        } catch (const std::exception &) {
            continue;
        }
        if (chaveAprovacao(*b) == chave)
            return true;
    }
    return false;
}

// Throws EFscTEFDErro at the first rule broken. It also has a lasting effect: it refreshes
// SaldoAPagar from the ECF, and the balance tests in ProcessarRespostaPagamento build on that
// value.
void TFscTEFDClass::ValidarPagamento(double Valor) {
    // The test is made after rounding, so an amount such as 0.004 counts as zero and is refused.
    if (centavos(Valor) <= 0)
        throw EFscTEFDErro("Valor inválido");

    const char estado = Owner().EstadoECF();
    if (estado != 'N' && estado != 'P' && estado != 'V')
        throw EFscTEFDErro("ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\"");

    auto &pendentes = Owner().RespostasPendentes();
    pendentes.SaldoAPagar =
        ArredondarCentavos(Owner().InfoECFAsDouble(ineSubTotal, TFscTEFDDono::kErroInfoECF) -
                           Owner().InfoECFAsDouble(ineTotalAPagar, 0));
    const int64_t saldo = centavos(pendentes.SaldoRestante());
    const double trocoMaximo = Owner().TrocoMaximo();
    // With no change allowed, the amount may not pass the balance by even one cent. Otherwise one
    // cent of tolerance is left: with a balance of 50.00 and a maximum change of 10.00, 60.01
    // gives a difference of 1 and passes, while 60.02 gives 2 and is refused.
    if (trocoMaximo <= 0) {
        if (centavos(Valor) > saldo)
            throw EFscTEFDErro("Operação TEF deve ser limitada ao Saldo restante a Pagar");
    } else if (centavos(Valor) - (saldo + centavos(trocoMaximo)) > 1) {
        throw EFscTEFDErro("Operação TEF permite Troco Máximo de R$ " + dinheiro(trocoMaximo));
    }

    const int maximo = Owner().NumeroMaximoCartoes();
    // A maximum of zero or less means no limit. With a maximum of 3 and two cards pending, 3 - 2
    // is 1, so the third card must match the balance exactly on a file-exchange driver; with three
    // pending, a further card is refused outright.
    if (Owner().MultiplosCartoes() && maximo > 0) {
        const std::string limite = fmt::format("Multiplos Cartões Limitado a {} operações.", maximo);
        if (pendentes.Count() >= maximo)
            throw EFscTEFDErro(limite);
        // A file-exchange manager cannot take back part of a sale: the last card pays what is left.
        if (dynamic_cast<const TFscTEFDClassTXT *>(this) && centavos(Valor) != saldo &&
            maximo - pendentes.Count() <= 1)
            throw EFscTEFDErro(limite + "\r\nEsta Operação TEF deve ser igual ao Saldo a Pagar");
    }
}

// Saves the current response under the first free number, so gaps are reused: with 001 and 003
// present it takes 002. ArqBackup is emptied first and filled last, so a caller never sees the
// name of a file that failed to be written.
void TFscTEFDClass::CopiarResposta(std::string &ArqBackup) {
    ArqBackup.clear();
    const std::string pasta = Owner().PathBackup();
    std::string nome;
    for (int n = 1; n <= 999 && nome.empty(); ++n) {
        const std::string candidato =
            platform::os::JuntarCaminho(pasta, fmt::format("Fsc_{}_{:03d}.tef", Name, n));
        if (!ArquivoExiste(candidato))
            nome = candidato;
    }
    // Every number taken: better to refuse the payment than to overwrite an unfinished transaction.
    if (nome.empty())
        throw EFscTEFDErro(
            fmt::format("Não há número livre para o Backup da Transação TEF: {}\r\nPasta: {}", Name, pasta));

    GravaLog(fmt::format("{} CopiarResposta: {} - {} Arq: {}", Name, Resp().Header, Resp().ID, nome));
    Resp().Conteudo.GravarArquivo(nome, true);
    // Set after the write for the same reason. Later steps use this name to find, rewrite or
    // delete the backup.
    Resp().SetArqBackup(nome);
    ArqBackup = nome;
}

// Returns true only when the approval was taken and, with AutoEfetuarPagamento on, the ECF
// accepted the payment. A refusal returns false; a repeated approval throws. An accepted approval
// reaches the backup file before the pending list and the ECF, so an interruption after that point
// leaves something for the next start to settle.
bool TFscTEFDClass::ProcessarRespostaPagamento(const std::string &IndiceFPG_ECF, double Valor) {
    LerRespostaRequisicao();
    GravaLog(fmt::format("{} ProcessarRespostaPagamento: {} - {} Indice: {} Valor:{:.2f}", Name,
                         Resp().Header, Resp().ID, IndiceFPG_ECF, Valor));
    auto &pendentes = Owner().RespostasPendentes();
    const bool aprovada = Resp().TransacaoAprovada();
    // Taken now because the steps below change the pending list and the balance.
    const bool cobreSaldo = centavos(Valor) >= centavos(pendentes.SaldoRestante());

    if (!aprovada) {
        ProcessarResposta();
        FinalizarResposta(true);
        // The question makes sense only if this card was meant to settle the sale and other cards
        // are already approved. Any answer but yes cancels the coupon and then those cards.
        if (cobreSaldo && pendentes.Count() > 0 &&
            Owner().DoExibeMsg(opmYesNo,
                               "Gostaria de continuar a transação com outra(s) forma(s) de pagamento ?") !=
                mrYes) {
            Owner().ComandarECF(opeCancelaCupom);
            Owner().CancelarTransacoesPendentes();
        }
        return false;
    }

    // Must run before the key is inserted and the backup written; after either step the approval
    // would find itself and be taken for a repeat.
    if (RepeteAprovacao(Resp())) {
        // Taking it would record a card the customer was never charged for, and its confirmation or undo
        // would reach the other card's transaction.
        const std::string nsu = base::Aparar(Resp().NSU), rede = Resp().Rede;
        GravaLog(
            fmt::format("{} ProcessarRespostaPagamento: aprovação repetida desprezada - Rede: {} NSU: {}",
                        Name, rede, nsu));
        FinalizarResposta(true);
        throw EFscTEFDErro("Erro na transação TEF: a resposta repete a do cartão de NSU " + nsu +
                           " (Rede: " + rede + "); este cartão não foi cobrado.");
    }
    aprovadas_.insert(chaveAprovacao(Resp()));
    Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
    // The sale has to be recorded before CopiarResposta, because CancelarTransacoesPendentesClass
    // reads it back from the backup to tell this sale's cards from another's.
    if (const std::string venda = Owner().VendaAtual(); !venda.empty())
        Resp().SetVenda(venda);
    std::string backup;
    CopiarResposta(backup);
    Resp().ArqRespPendente = ArqResp();
    Resp().ViaClienteReduzida = Owner().ImprimirViaClienteReduzida();
    // The list gets its own copy because Resp() is reused by later operations. ArqRespPendente is
    // set before the Assign so that the copy can carry it to ConfirmarTransacoesAnteriores, which
    // deletes that file.
    auto copia = CriarResposta(Tipo());
    copia->Assign(Resp());
    // The reference stays valid after the move, since only ownership changes hands; it must not be
    // used once the pending list has been cleared.
    TFscTEFDResp &pendente = *copia;
    pendentes.Add(comoResposta(std::move(copia)));

    bool efetuado = true;
    if (Owner().AutoEfetuarPagamento()) {
        efetuado = false;
        while (!efetuado) {
            try {
                // The lock lives inside the try block, so stack unwinding ends it before the
                // handler asks the operator anything.
                TBloqueioTeclado bloqueio(Owner(), true);
                Owner().ECFPagamento(IndiceFPG_ECF, Valor);
                // Reached only when ECFPagamento returned, so a retried payment lowers the balance
                // once.
                pendentes.SaldoAPagar = ArredondarCentavos(pendentes.SaldoAPagar - Valor);
                pendente.SetOrdemPagamento(
                    pendente.Header == "CHQ" && Owner().CHQEmGerencial() ? 999 : pendentes.Count() + 1);
                efetuado = true;
            } catch (const EFscTEFDECF &) {
                // Only EFscTEFDECF is offered for retry. Another exception leaves the method with
                // the backup and the pending entry still in place.
                if (Owner().DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") !=
                    mrYes) {
                    try {
                        Owner().ComandarECF(opeCancelaCupom);
                    } catch (...) {
                        // The coupon may already be gone; the transactions are cancelled below all the same.
                    }
                    break;
                }
            }
        }
        if (!efetuado) {
            Owner().CancelarTransacoesPendentes();
            // Cancelled: the sale must not count this card as paid.
            return false;
        }
    }

    // False keeps the manager's response file: the payment is not confirmed yet, and
    // ConfirmarTransacoesAnteriores deletes the file once it is.
    FinalizarResposta(false);
    if (Owner().AutoFinalizarCupom() && centavos(pendentes.SaldoRestante()) <= 0) {
        Owner().FinalizarCupom(false);
        Owner().ImprimirTransacoesPendentes();
    }
    return aprovada;
}

// Handles responses that are not taken as payments, including refused ones. With a voucher it
// prints, and a printing failure reaches the caller as an exception; without one it shows the
// operator's text at most.
void TFscTEFDClass::ProcessarResposta() {
    VerificarRequisicaoIniciada();
    GravaLog(Name + " ProcessarResposta: " + Req().Header());
    Owner().SetEstadoResp(respProcessando);

    if (!TemComprovante(Resp())) {
        if (!Resp().TextoEspecialOperador.empty())
            Owner().DoExibeMsg(opmOK, Resp().TextoEspecialOperador);
        return;
    }

    auto &pendentes = Owner().RespostasPendentes();
    auto copia = CriarResposta(Tipo());
    copia->Assign(Resp());
    pendentes.Add(comoResposta(std::move(copia)));
    try {
        ImprimirRelatorio();
    } catch (...) {
        pendentes.Clear();
        throw;
    }
    // Reached only when ImprimirRelatorio returned normally, so the host is told about vouchers
    // that were printed.
    Owner().DepoisConfirmarTransacoes(pendentes);
    pendentes.Clear();
}

// Prints the voucher, asking the operator after each failure, then settles the transaction by the
// outcome. A voucher that was not printed ends in EFscTEFDECF, thrown after the undo has been
// tried and the keyboard lock released.
void TFscTEFDClass::ImprimirRelatorio() {
    if (!TemComprovante(Resp()))
        return;
    GravaLog(Name + " ImprimirRelatorio: " + Req().Header());
    // The backup file is also what triggers the confirmation or undo further down: when ArqBackup
    // names no existing file, that step is skipped.
    if (SalvarArquivoBackup) {
        std::string backup;
        CopiarResposta(backup);
    }

    bool impresso = false;
    {
        TBloqueioTeclado bloqueio(Owner(), false);
        for (;;) {
            bool mensagens = false;
            auto removerMensagens = [&] {
                if (!mensagens)
                    return;
                // Cleared before the calls, so if one of them throws, the handler's own call to
                // this lambda returns at once instead of failing again.
                mensagens = false;
                Owner().DoExibeMsg(opmRemoverMsgOperador, "");
                Owner().DoExibeMsg(opmRemoverMsgCliente, "");
            };
            try {
                // Brings the ECF back to free, 'L', before printing. This also serves the retry,
                // closing a report that the failed attempt left open. The state is read a second
                // time only if it was not free at first.
                char estado = Owner().EstadoECF();
                if (estado == 'C')
                    Owner().ComandarECF(opeFechaVinculado);
                else if (estado == 'G' || estado == 'R')
                    Owner().ComandarECF(opeFechaGerencial);
                else if (estado == 'N' || estado == 'P' || estado == 'V')
                    Owner().ComandarECF(opeCancelaCupom);
                if (estado != 'L' && Owner().EstadoECF() != 'L')
                    throw EFscTEFDECF("ECF não está LIVRE");

                // The messages stay up for at least five seconds counted from here, printing
                // included: if printing takes three seconds, the wait below lasts about two.
                const auto inicio = std::chrono::steady_clock::now();
                if (!Resp().TextoEspecialOperador.empty()) {
                    Owner().DoExibeMsg(opmExibirMsgOperador, Resp().TextoEspecialOperador);
                    mensagens = true;
                }
                if (!Resp().TextoEspecialCliente.empty()) {
                    Owner().DoExibeMsg(opmExibirMsgCliente, Resp().TextoEspecialCliente);
                    mensagens = true;
                }

                bool aberto = false;
                for (int n = 1; n <= NumVias(); ++n) {
                    // Copies after the first use the second image, so NumVias of 3 prints that
                    // image twice. An empty image is skipped, and the report is opened only when
                    // there is something to print.
                    const auto &via = n == 1 ? Resp().ImagemComprovante1aVia : Resp().ImagemComprovante2aVia;
                    if (via.empty())
                        continue;
                    if (!aberto) {
                        Owner().ComandarECF(opeAbreGerencial);
                        aberto = true;
                    } else {
                        Owner().ComandarECF(opePulaLinhas);
                        Owner().DoExibeMsg(opmDestaqueVia, fmt::format("Destaque a {}ª Via", n));
                    }
                    Owner().ECFImprimeVia(trGerencial, n, via);
                }
                if (aberto)
                    Owner().ComandarECF(opeFechaGerencial);
                // Set once the report is closed and before the wait, so if the wait fails and the
                // operator declines a retry, the printed voucher is still confirmed. With no image
                // to print, this also counts as printed.
                impresso = true;

                if (mensagens) {
                    while (std::chrono::steady_clock::now() - inicio < std::chrono::seconds(5)) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(Owner().EsperaSleep()));
                        Owner().ProcessarMensagens();
                    }
                    removerMensagens();
                }
                break;
            } catch (const std::exception &e) {
                // Any failure to print (printer, template, "ECF") is offered again to the operator.
                GravaLog(Name + " ImprimirRelatorio: Erro: " + e.what());
                removerMensagens();
                if (Owner().DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") != mrYes)
                    break;
            }
        }

        // The transaction ends with the voucher: confirmed when printed, undone otherwise.
        const std::string backup = Resp().ArqBackup();
        if (ArquivoExiste(backup)) {
            // The loop works from a copy, so its data does not depend on Resp() staying unchanged
            // while CNF or NCN runs.
            auto r = CriarResposta(Tipo());
            r->Assign(Resp());
            for (int tentativa = 0; ArquivoExiste(backup) && tentativa < Owner().MaximoTentativas();
                 ++tentativa) {
                try {
                    if (r->Confirmar) {
                        if (impresso)
                            CNF(r->Rede, r->NSU, r->Finalizacao, r->DocumentoVinculado);
                        else
                            NCN(r->Rede, r->NSU, r->Finalizacao, r->ValorTotal, r->DocumentoVinculado);
                    }
                    // The file marks the transaction as open, so it goes only after CNF or NCN
                    // returned without an exception. If the delete fails, the next attempt sends
                    // the operation again. A response that needs no confirmation just loses its
                    // file.
                    ApagarArquivo(backup);
                } catch (const std::exception &e) {
                    GravaLog(Name + " ImprimirRelatorio: Erro: " + e.what());
                }
            }
            if (ArquivoExiste(backup)) {
                r->SetArqBackup(backup);
                AvisarTransacaoNaoFinalizada(*r, "ImprimirRelatorio",
                                             impresso ? "CNF não efetuado" : "NCN não efetuado");
            }
        }
    }
    if (!impresso)
        throw EFscTEFDECF("Impressão de Relatório Falhou");
}

// Confirms the pending payments of the current manager. An exception stops the loop, but a later
// call picks up where it ended, because entries marked CNFEnviado are skipped.
void TFscTEFDClass::ConfirmarTransacoesAnteriores() {
    GravaLog("ConfirmarTransacoesAnteriores");
    auto &pendentes = Owner().RespostasPendentes();
    for (int i = 0; i < pendentes.Count(); ++i) {
        auto *r = dynamic_cast<TFscTEFDResp *>(&pendentes.Objects(i));
        if (!r || r->CNFEnviado() || r->TipoGP != Owner().GPAtual() || !EhPagamento(r->Header))
            continue;
        CNF(r->Rede, r->NSU, r->Finalizacao, r->DocumentoVinculado);
        r->SetCNFEnviado(true);
        // The backup now says "confirmed", so a later cancellation cancels instead of undoing.
        if (!r->ArqBackup().empty())
            r->Conteudo.GravarArquivo(r->ArqBackup(), true);
        ApagarArquivo(r->ArqRespPendente);
    }
}

// At start-up the ECF state shows how the sale ended: 'L' means it is no longer open and the
// backups are confirmed, while 'V' or 'P' means it stopped midway and they are cancelled. Without
// the coupon check it goes straight to cancelling.
void TFscTEFDClass::VerificarTransacoesPendentesClass(bool aVerificarCupom) {
    if (aVerificarCupom) {
        char estado = 'O';
        try {
            estado = Owner().EstadoECF();
        } catch (const std::exception &) {
            // An ECF that cannot be read gets the state 'O', which leads to cancellation, since
            // nothing shows that the sale was completed.
            estado = 'O';
        }
        Owner().SetGPAtual(Tipo());
        if (estado != 'N' && estado != 'O' && estado != 'P' && estado != 'V') {
            ConfirmarRespostasDoBackup();
            return;
        }
    }
    CancelarTransacoesPendentesClass();
}

// Rebuilds the pending list from the backup files, keeping just the confirmed ones, so that
// DepoisConfirmarTransacoes sees them; the list is empty again on return.
void TFscTEFDClass::ConfirmarRespostasDoBackup() {
    auto &pendentes = Owner().RespostasPendentes();
    pendentes.Clear();
    std::string nsus;
    int confirmadas = 0;
    for (const std::string &arquivo : ArquivosDeBackup()) {
        if (!ArquivoExiste(arquivo))
            continue;
        auto r = CriarResposta(Tipo());
        try {
            r->LeArquivo(arquivo);
        } catch (const std::exception &e) {
            GravaLog(Name + " ConfirmarRespostasDoBackup: Erro: " + e.what());
            continue;
        }
        r->SetArqBackup(arquivo);

        bool confirmada = false;
        for (int tentativa = 0; !confirmada && tentativa < Owner().MaximoTentativas(); ++tentativa) {
            try {
                CNF(r->Rede, r->NSU, r->Finalizacao, r->DocumentoVinculado);
                confirmada = true;
            } catch (const std::exception &e) {
                GravaLog(Name + " ConfirmarRespostasDoBackup: Erro: " + e.what());
            }
        }
        // The file is left in place, so the transaction is found again at the next start, and the
        // loop goes on with the others.
        if (!confirmada) {
            AvisarTransacaoNaoFinalizada(*r, "ConfirmarRespostasDoBackup", "CNF não efetuado");
            continue;
        }

        ++confirmadas;
        const std::string nsu = base::Aparar(r->NSU);
        if (!nsu.empty())
            nsus += "NSU: " + nsu + "\r\n";
        auto copia = CriarResposta(Tipo());
        copia->Assign(*r);
        pendentes.Add(comoResposta(std::move(copia)));
        try {
            ApagarArquivo(arquivo);
        } catch (const std::exception &e) {
            // Confirmed already: left there, the next start confirms it once more, which does no harm.
            GravaLog(Name + " ConfirmarRespostasDoBackup: Erro: " + e.what());
        }
    }

    if (pendentes.Count() > 0)
        Owner().DepoisConfirmarTransacoes(pendentes);
    pendentes.Clear();
    if (confirmadas > 0)
        Owner().DoExibeMsg(
            opmOK, fmt::format("Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n{}\r\n(Para "
                               "Cielo utilizar os 6 últimos dígitos.)",
                               nsus));
}

// Undoes or cancels what the backups describe, plus the manager's own response file on
// file-exchange drivers. A file's presence means there is still work: it is deleted after success,
// and kept with a warning when the attempts run out or the operator gives up.
void TFscTEFDClass::CancelarTransacoesPendentesClass() {
    GravaLog(Name + " CancelarTransacoesPendentesClass ");
    TFscTEFDRespostasPendentes canceladas;

    std::vector<std::string> arquivos = ArquivosDeBackup();
    // A sale that stops undoes its own cards only: another sale's transaction still pending (its
    // confirmation failed) waits for the start, which settles it by whether that sale was recorded.
    if (const std::string venda = Owner().VendaAtual(); !venda.empty()) {
        // Returning true drops the file from this list, not from the disk. An unreadable file
        // stays listed so that it is reported below, and a readable one with no sale recorded
        // counts as another sale's.
        std::erase_if(arquivos, [&](const std::string &arquivo) {
            auto r = CriarResposta(Tipo());
            try {
                r->LeArquivo(arquivo);
            } catch (const std::exception &) {
                return false;
            }
            if (r->Venda == venda)
                return false;
            GravaLog(fmt::format("{} CancelarTransacoesPendentesClass: {} de outra venda ({}), mantido", Name,
                                 arquivo, r->Venda));
            return true;
        });
    }

    // Unconfirmed transactions, cancellations and administrative responses first; confirmed payments last.
    int i = 0;
    // Everything before i is unconfirmed and everything after j is confirmed, so the last file
    // needs no test. With A confirmed, B unconfirmed and C confirmed, C lowers j, B moves to the
    // front, and the order becomes B, A, C.
    int j = static_cast<int>(arquivos.size()) - 1;
    while (i < j) {
        auto r = CriarResposta(Tipo());
        bool confirmada = false;
        try {
            r->LeArquivo(arquivos[j]);
            confirmada = r->Header != "CNC" && r->Header != "ADM" && r->CNFEnviado();
        } catch (const std::exception &) {
            confirmada = false;
        }
        if (confirmada) {
            --j;
        } else {
            std::string arq = std::move(arquivos[j]);
            arquivos.erase(arquivos.begin() + j);
            arquivos.insert(arquivos.begin() + i, std::move(arq));
            ++i;
        }
    }
    // Added last so that the backup of the same transaction is handled first and this file is then
    // recognised as a repeat.
    if (dynamic_cast<const TFscTEFDClassTXT *>(this) && ArquivoExiste(ArqResp()))
        arquivos.push_back(ArqResp());

    const bool porTransacao = dynamic_cast<const TFscTEFDRespTXT *>(&Resp()) || Tipo() == gpVeSPague;
    for (const std::string &arquivo : arquivos) {
        for (int tentativa = 1; ArquivoExiste(arquivo); ++tentativa) {
            std::unique_ptr<TFscTEFDResp> copia;
            try {
                // Loaded into Resp() and not a scratch object, because the CNC and NCN called
                // below take no arguments.
                Resp().LeArquivo(arquivo);
                Resp().SetArqBackup(arquivo);

                // The same transaction seen again (its backup and the manager's response file).
                bool tratada = false;
                for (const auto &c : canceladas) {
                    // Two cards of one sale may share their document: the network and NSU tell them apart.
                    if (porTransacao ? c->Rede == Resp().Rede && c->NSU == Resp().NSU &&
                                           c->Finalizacao == Resp().Finalizacao &&
                                           centavos(c->ValorTotal) == centavos(Resp().ValorTotal)
                                     : c->DocumentoVinculado == Resp().DocumentoVinculado &&
                                           c->Rede == Resp().Rede && c->NSU == Resp().NSU) {
                        tratada = true;
                        break;
                    }
                }
                if (tratada) {
                    if (!porTransacao) {
                        auto outra = CriarResposta(Tipo());
                        outra->Assign(Resp());
                        canceladas.Add(comoResposta(std::move(outra)));
                    }
                    ApagarArquivo(arquivo);
                    break;
                }

                copia = CriarResposta(Tipo());
                copia->Assign(Resp());
                try {
                    Owner().AntesCancelarTransacao(*copia);
                } catch (...) {
                    // The host only learns of it; its failure does not stop the cancellation.
                }

                bool cancelada = false;
                // A confirmed transaction can no longer be undone with NCN and needs a
                // cancellation of its own; cheques go through NCN either way.
                if (Resp().CNFEnviado() && Resp().Header != "CHQ") {
                    if (!CNC()) {
                        if (Owner().DoExibeMsg(
                                opmYesNo,
                                "Não foi possível Cancelar a Transação TEF.\r\nDeseja tentar novamente ?") !=
                            mrYes) {
                            AvisarTransacaoNaoFinalizada(*copia, "CancelarTransacoesPendentesClass",
                                                         "CNC nao efetuado");
                            break;
                        }
                        // Caught by the handler below, so the operator's yes uses up one of the
                        // MaximoTentativas attempts and cannot repeat without end.
                        throw EFscTEFDErro("CNC nao efetuado");
                    }
                    cancelada = true;
                } else {
                    NCN();
                    cancelada = true;
                }
                ApagarArquivo(arquivo);
                if (cancelada)
                    canceladas.Add(comoResposta(std::move(copia)));
                break;
            } catch (const std::exception &e) {
                GravaLog(Name + " CancelarTransacoesPendentesClass: Erro: " + e.what());
                if (tentativa >= Owner().MaximoTentativas()) {
                    // No copy exists when the file could not be read; the warning then has only
                    // the file name to show.
                    if (!copia) {
                        copia = CriarResposta(Tipo());
                        copia->SetArqBackup(arquivo);
                    }
                    AvisarTransacaoNaoFinalizada(*copia, "CancelarTransacoesPendentesClass", e.what());
                    break;
                }
            }
        }
    }

    // Called even when nothing was cancelled, so the host must accept an empty list.
    Owner().DepoisCancelarTransacoes(canceladas);
    if (Tipo() == gpTefAuttar && canceladas.Count() > 0)
        Owner().DoExibeMsg(opmOK, "Transação TEF não Efetuada Reter o Cupom Fiscal!");
}

} // namespace zv::tef
