/*
 * Connects the host program with the TEF drivers. Operations go down to the selected driver in
 * tef_; what the drivers need from the host, such as messages, printer commands, keyboard lock and
 * waiting, goes up through the On... events. Drivers are registered with AdicionarGP, the events
 * assigned, and Inicializar then checks the events and the backup folder before it starts a
 * driver. Settings such as copies and log file are held here and passed on to the drivers. The
 * list of pending responses is shared state: while it has entries, some settings refuse to change.
 */
#include "tef/FscTEFD.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "fiscal/base/texto.h"
#include "platform/os/Paths.h"

namespace zv::tef {

namespace {

// InfoECFAsDouble throws when its rounded result equals this number. It has no cents, so rounding
// leaves it intact and the exact comparison holds.
constexpr double kErroConversao = -98787158;

void aparado(std::string &campo, const std::string &v) {
    const std::string a = base::Aparar(v);
    if (a != campo)
        campo = a;
}

// Names the event in the message, so that whoever integrates the host knows which one to assign.
void exigirEvento(bool programado, const char *nome) {
    if (!programado)
        throw EFscTEFDErro(fmt::format("Evento \"{}\" não programado", nome));
}

// RetornoECF of a host event: 1 done, 0 failed, left at -1 not handled.
void conferirRetorno(int retorno, const std::string &naoTratada, const std::string &erro) {
    if (retorno < 0)
        throw EFscTEFDECF(naoTratada);
    if (retorno == 0)
        throw EFscTEFDECF(erro);
}

} // namespace

void TFscTEFDIdentificacao::SetNomeAplicacao(const std::string &v) {
    aparado(nomeAplicacao_, v);
}
void TFscTEFDIdentificacao::SetVersaoAplicacao(const std::string &v) {
    aparado(versaoAplicacao_, v);
}
void TFscTEFDIdentificacao::SetSoftwareHouse(const std::string &v) {
    aparado(softwareHouse_, v);
}
void TFscTEFDIdentificacao::SetRazaoSocial(const std::string &v) {
    aparado(razaoSocial_, v);
}
void TFscTEFDIdentificacao::SetRegistroCertificacao(const std::string &v) {
    aparado(registroCertificacao_, v);
}

TFscTEFD::TFscTEFD() {
    // PayGo is the kind selected at creation; the program's own drivers are added by their owners.
    gpAtual_ = gpPayGo;
}

TFscTEFD::~TFscTEFD() = default;

void TFscTEFD::AdicionarGP(std::unique_ptr<TFscTEFDClass> driver) {
    // One driver for each kind, since GP() returns the first match and a second would never be
    // reached. The driver is used before it is stored, so it must not be null.
    if (GP(driver->Tipo()))
        throw EFscTEFDErro(std::string("Gerenciador Padrão já existente: ") +
                           NomeGerenciador(driver->Tipo()));
    // Starting from the component's own values is what marks the driver as following them:
    // SetNumVias, SetEsperaSTS and SetArqLOG later update only drivers whose value still equals
    // the component's.
    driver->SetNumVias(numVias_);
    driver->EsperaSTS = esperaSTS_;
    driver->ArqLOG = arqLOG_;
    gps_.push_back(std::move(driver));
    // The kind can be chosen before its driver exists, as the constructor does with PayGo; the
    // link is made when that driver arrives. driver was emptied by the move, hence gps_.back().
    if (gps_.back()->Tipo() == gpAtual_)
        tef_ = gps_.back().get();
}

// The pointer is borrowed: gps_ owns the driver. Null means that no driver of this kind was added.
TFscTEFDClass *TFscTEFD::GP(TFscTEFDTipo Tipo) const {
    for (const auto &d : gps_)
        if (d->Tipo() == Tipo)
            return d.get();
    return nullptr;
}

// For operations that cannot go on without a driver; code that can, such as the log, tests tef_
// itself.
TFscTEFDClass &TFscTEFD::TEF() const {
    if (!tef_)
        throw EFscTEFDErro(std::string("Gerenciador Padrão não disponível: ") + NomeGerenciador(gpAtual_));
    return *tef_;
}

void TFscTEFD::SetGPAtual(TFscTEFDTipo gp) {
    // Choosing the same kind again is a shortcut only when nothing is left to resolve. If the kind
    // is set but its driver was never found, the search below still runs and throws.
    if (gp == gpAtual_ && (gp == gpNenhum || tef_))
        return;
    // Only the kind changes: tef_ keeps pointing at the last driver, so TEF() still answers with
    // it.
    if (gp == gpNenhum) {
        gpAtual_ = gp;
        return;
    }
    TFscTEFDClass *driver = GP(gp);
    // Checked before anything is assigned, so a failed choice leaves the previous driver selected.
    if (!driver)
        throw EFscTEFDErro(std::string("Gerenciador Padrão não disponível: ") + NomeGerenciador(gp));
    gpAtual_ = gp;
    tef_ = driver;
}

// Here gpNenhum means "stay with the current driver", while in Inicializar, DesInicializar and
// AtivarGP it means all the enabled ones.
void TFscTEFD::selecionar(TFscTEFDTipo GP) {
    if (GP != gpNenhum)
        SetGPAtual(GP);
}

std::string TFscTEFD::GPExeName() const {
    // Only drivers that work through text files give a program name. The cast also yields null
    // when no driver is selected, so that case returns an empty text too.
    return dynamic_cast<const TFscTEFDClassTXT *>(tef_) ? tef_->GPExeName() : std::string();
}

void TFscTEFD::SetEstadoReq(TFscTEFDReqEstado estado) {
    // The event fires on real changes only, and after the new state is stored, so a handler that
    // reads the state sees the new one.
    if (estado == estadoReq_)
        return;
    estadoReq_ = estado;
    if (OnMudaEstadoReq)
        OnMudaEstadoReq(estado);
}

void TFscTEFD::SetEstadoResp(TFscTEFDRespEstado estado) {
    if (estado == estadoResp_)
        return;
    estadoResp_ = estado;
    if (OnMudaEstadoResp)
        OnMudaEstadoResp(estado);
}

// --- Settings ------------------------------------------------------------------------------------------

namespace {
// Setting the value it already has passes even with pending responses; only a real change is
// refused, because those responses were handled under the old setting.
void recusarComPendentes(const TFscTEFDRespostasPendentes &p, bool atual, bool novo, const char *nome) {
    if (atual != novo && p.Count() > 0)
        throw EFscTEFDErro(fmt::format("Existem Respostas Pendentes. Não é possível alterar \"{}\"", nome));
}
} // namespace

void TFscTEFD::SetMultiplosCartoes(bool v) {
    recusarComPendentes(respostasPendentes_, multiplosCartoes_, v, "MultiplosCartoes");
    multiplosCartoes_ = v;
}

void TFscTEFD::SetNumeroMaximoCartoes(int v) {
    numeroMaximoCartoes_ = std::max(0, v);
}

void TFscTEFD::SetAutoEfetuarPagamento(bool v) {
    recusarComPendentes(respostasPendentes_, autoEfetuarPagamento_, v, "AutoEfetuarPagamento");
    autoEfetuarPagamento_ = v;
}

void TFscTEFD::SetAutoFinalizarCupom(bool v) {
    recusarComPendentes(respostasPendentes_, autoFinalizarCupom_, v, "AutoFinalizarCupom");
    autoFinalizarCupom_ = v;
}

void TFscTEFD::SetNumVias(int v) {
    // Drivers still on the component's value follow it; a driver given its own keeps it.
    for (const auto &d : gps_)
        if (d->NumVias() == numVias_)
            d->SetNumVias(v);
    // Stored after the loop, which compares with the old value. With the component at 2 and
    // drivers at 2 and 3, setting 1 leaves the drivers at 1 and 3.
    numVias_ = v;
}

void TFscTEFD::SetEsperaSTS(int v) {
    // Drivers that do not work through text files are passed over even when their value equals the
    // component's.
    for (const auto &d : gps_)
        if (dynamic_cast<TFscTEFDClassTXT *>(d.get()) && d->EsperaSTS == esperaSTS_)
            d->EsperaSTS = v;
    esperaSTS_ = v;
}

// Milliseconds between two checks of a waiting loop, 10 and 500 included. A lower value would keep
// the processor busy, a higher one would make the screen slow to react.
void TFscTEFD::SetEsperaSleep(int v) {
    if (v < 10)
        throw EFscTEFDErro("Valor mínimo de EsperaSleep deve ser: 10");
    if (v > 500)
        throw EFscTEFDErro("Valor máximo de EsperaSleep deve ser: 500");
    esperaSleep_ = v;
}

std::string TFscTEFD::PathBackup() const {
    // The default is worked out at each call and never stored, so an empty setting keeps meaning
    // the TEF folder beside the program.
    if (pathBackup_.empty())
        return platform::os::PastaDoPrograma() + "TEF";
    return pathBackup_;
}

void TFscTEFD::SetPathBackup(const std::string &v) {
    // Inicializar creates this folder and checks it, so a change after that would point at a
    // folder nobody has checked.
    if (tef_ && tef_->Inicializado())
        throw EFscTEFDErro("PathBackup não pode ser modificado com o FscTEFD Inicializado");
    std::string p = base::Aparar(v);
    // One trailing separator is dropped: "/dados/tef/" becomes "/dados/tef". A lone "/" ends up
    // empty and therefore means the default folder.
    if (!p.empty() && (p.back() == '\\' || p.back() == '/'))
        p.pop_back();
    pathBackup_ = p.empty() ? p : platform::os::NormalizarCaminho(p);
}

void TFscTEFD::SetArqLOG(const std::string &v) {
    // The same rule as for the copies: a driver given its own log file keeps it.
    for (const auto &d : gps_)
        if (d->ArqLOG == arqLOG_)
            d->ArqLOG = v;
    arqLOG_ = v;
}

// --- Operations ----------------------------------------------------------------------------------------

void TFscTEFD::Inicializar(TFscTEFDTipo GP) {
    // The events are checked before any folder or driver is touched, so a host that forgot one
    // fails at start-up and not in the middle of a sale.
    exigirEvento(bool(OnExibeMsg), "OnExibeMsg");
    exigirEvento(bool(OnComandaECF), "OnComandaECF");
    if (GP == gpCliSiTef)
        exigirEvento(bool(OnAguardaResp), "OnAguardaResp");
    exigirEvento(bool(OnComandaECFAbreVinculado), "OnComandaECFAbreVinculado");
    exigirEvento(bool(OnComandaECFImprimeVia), "OnComandaECFImprimeVia");
    exigirEvento(bool(OnInfoECF), "OnInfoECF");

    const std::string pasta = PathBackup();
    std::error_code ec;
    // The error code is not examined, because the folder test that follows decides: an existing
    // folder is fine, and a failed creation shows up as a missing one.
    std::filesystem::create_directories(pasta, ec);
    if (!std::filesystem::is_directory(pasta, ec))
        throw EFscTEFDErro("Diretório de Backup não existente:\r\n" + pasta);

    if (GP != gpNenhum) {
        SetGPAtual(GP);
        // A failed start is undone before the exception goes on. Habilitado is set only after
        // success, and from then on the calls made with gpNenhum include this driver.
        try {
            TEF().SetInicializado(true);
            TEF().Habilitado = true;
        } catch (...) {
            TEF().SetInicializado(false);
            throw;
        }
        return;
    }

    // Each enabled driver is tried even if another fails, and the messages are joined into one
    // exception. Drivers that started stay initialised when it is thrown, so the caller may go on
    // with those.
    std::string erros;
    for (const auto &d : gps_) {
        if (!d->Habilitado)
            continue;
        try {
            d->SetInicializado(true);
        } catch (const std::exception &e) {
            d->SetInicializado(false);
            erros += (erros.empty() ? "" : "\r\n") + std::string(e.what());
        }
    }
    if (!erros.empty())
        throw EFscTEFDErro(erros);
}

void TFscTEFD::DesInicializar(TFscTEFDTipo GP) {
    if (GP != gpNenhum) {
        // Naming a driver also makes it the current one, here and in AtivarGP.
        SetGPAtual(GP);
        TEF().SetInicializado(false);
        return;
    }
    for (const auto &d : gps_)
        if (d->Habilitado)
            d->SetInicializado(false);
}

bool TFscTEFD::Inicializado(TFscTEFDTipo GP) {
    // Asking about a kind selects it too, and throws if it has no driver. With gpNenhum and no
    // driver at all the answer is simply false.
    selecionar(GP);
    return tef_ && tef_->Inicializado();
}

void TFscTEFD::AtivarGP(TFscTEFDTipo GP) {
    if (GP != gpNenhum) {
        SetGPAtual(GP);
        TEF().AtivarGP();
        return;
    }
    for (const auto &d : gps_)
        if (d->Habilitado)
            d->AtivarGP();
}

void TFscTEFD::ATV(TFscTEFDTipo GP) {
    selecionar(GP);
    TEF().ATV();
}

bool TFscTEFD::ADM(TFscTEFDTipo GP) {
    selecionar(GP);
    return TEF().ADM();
}

bool TFscTEFD::CRT(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado,
                   int Moeda) {
    // From here on the operations take no driver argument, so the right one must be selected
    // beforehand; TEF() throws when there is none.
    return TEF().CRT(Valor, IndiceFPG_ECF, DocumentoVinculado, Moeda);
}

bool TFscTEFD::CHQ(double Valor, const std::string &IndiceFPG_ECF, const std::string &DocumentoVinculado,
                   const std::string &CMC7, char TipoPessoa, const std::string &DocumentoPessoa,
                   TDateTime DataCheque, const std::string &Banco, const std::string &Agencia,
                   const std::string &AgenciaDC, const std::string &Conta, const std::string &ContaDC,
                   const std::string &Cheque, const std::string &ChequeDC, const std::string &Compensacao) {
    return TEF().CHQ(Valor, IndiceFPG_ECF, DocumentoVinculado, CMC7, TipoPessoa, DocumentoPessoa, DataCheque,
                     Banco, Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC, Compensacao);
}

bool TFscTEFD::CNC(const std::string &Rede, const std::string &NSU, TDateTime DataHoraTransacao, double Valor,
                   const std::string &CodigoAutorizacaoTransacao) {
    return TEF().CNC(Rede, NSU, DataHoraTransacao, Valor, CodigoAutorizacaoTransacao);
}

void TFscTEFD::CNF(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                   const std::string &DocumentoVinculado) {
    TEF().CNF(Rede, NSU, Finalizacao, DocumentoVinculado);
}

void TFscTEFD::NCN(const std::string &Rede, const std::string &NSU, const std::string &Finalizacao,
                   double Valor, const std::string &DocumentoVinculado) {
    TEF().NCN(Rede, NSU, Finalizacao, Valor, DocumentoVinculado);
}

bool TFscTEFD::PRE(double Valor, const std::string &DocumentoVinculado, int Moeda) {
    return TEF().PRE(Valor, DocumentoVinculado, Moeda);
}

bool TFscTEFD::CDP(const std::string &EntidadeCliente, std::string &Resposta) {
    return TEF().CDP(EntidadeCliente, Resposta);
}

void TFscTEFD::ExibirMensagemPinPad(const std::string &MsgPinPad) {
    TEF().ExibirMensagemPinPad(MsgPinPad);
}

void TFscTEFD::CancelarTransacoesPendentes() {
    // The first driver that fails ends the loop, and those after it are not called. The list is
    // cleared either way, which also frees the settings that recusarComPendentes holds back.
    try {
        for (const auto &d : gps_)
            if (d->Habilitado)
                d->CancelarTransacoesPendentesClass();
    } catch (...) {
        respostasPendentes_.Clear();
        throw;
    }
    respostasPendentes_.Clear();
}

// --- The fiscal document -------------------------------------------------------------------------------

char TFscTEFD::EstadoECF() {
    const std::string ret = InfoECFAsString(ineEstadoECF);
    // Only the first letter counts, in either case, so "venda" is read as V. The cast to unsigned
    // char is needed because toupper is undefined for negative values, which accented bytes can
    // be.
    const char estado =
        ret.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(ret[0])));
    // An unknown letter is an error and not a default state, since callers choose printer commands
    // by it.
    if (std::string_view("CGLNOPRV").find(estado) == std::string_view::npos || estado == ' ')
        throw EFscTEFDECF("Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:\r\n"
                          "\"L\" = Livre\r\n"
                          "\"V\" = Venda de Itens\r\n"
                          "\"P\" - Pagamento (ou SubTotal efetuado)\r\n"
                          "\"C\" ou \"R\" - CDC ou Cupom Vinculado\r\n"
                          "\"G\" ou \"R\" - Relatório Gerencial\r\n"
                          "\"N\" - Recebimento Não Fiscal\r\n"
                          "\"O\" - Outro");
    return estado;
}

std::string TFscTEFD::InfoECFAsString(TFscTEFDInfoECF Operacao) {
    gravaLog(std::string("InfoECF: ") + NomeInfoECF(Operacao));
    exigirEvento(bool(OnInfoECF), "OnInfoECF");
    std::string ret;
    // The host is asked again while it has nothing to say, but not for ever.
    for (int tentativa = 0; ret.empty(); ++tentativa) {
        // With a maximum of 3, the host is asked three times and the fourth pass throws. The lower
        // limit of 1 makes sure it is asked at least once.
        if (tentativa >= std::max(maximoTentativas_, 1))
            throw EFscTEFDECF(fmt::format("Retorno vazio de \"OnInfoECF( {} )\"", NomeInfoECF(Operacao)));
        try {
            OnInfoECF(Operacao, ret);
        } catch (const std::exception &e) {
            gravaLog(nomeGP() + "   Erro: " + e.what());
            // An exception from the host is treated as a printer that does not answer, and the
            // operator decides. Refusing turns it into EFscTEFDECF with the original text.
            if (DoExibeMsg(opmYesNo, "Impressora não responde.\r\nDeseja continuar ?") != mrYes)
                throw EFscTEFDECF(e.what());
            // Text the host may have filled in before failing is dropped, or it would end the loop
            // as a valid answer. The counter goes to -1 because the loop adds 1, so the attempts
            // start again from 0.
            ret.clear();
            tentativa = -1;
        }
    }
    gravaLog("    Ret: " + ret);
    return ret;
}

double TFscTEFD::InfoECFAsDouble(TFscTEFDInfoECF Operacao, double DefaultValue) {
    // The text is trimmed before conversion and the result rounded to cents, so amounts from the
    // host can be compared with those of the sale.
    const double v = ArredondarCentavos(
        base::TextoParaNumeroPadrao(base::Aparar(InfoECFAsString(Operacao)), DefaultValue));
    if (v == kErroConversao)
        throw EFscTEFDErro(
            fmt::format("Erro na conversão do Valor Retornado de: OnInfoECF( {})", NomeInfoECF(Operacao)));
    return v;
}

int TFscTEFD::ComandarECF(TFscTEFDOperacaoECF Operacao) {
    gravaLog(nomeGP() + " ComandarECF: Oper: " + NomeOperacaoECF(Operacao));
    // Starts as "not handled", so a missing event and a handler that leaves the value alone end in
    // the same error. Only a positive result is returned.
    int ret = -1;
    if (OnComandaECF) {
        // The event needs a response argument even when no driver is selected, so it then gets an
        // empty one.
        TFscTEFDResp vazia;
        OnComandaECF(Operacao, tef_ ? tef_->Resp() : vazia, ret);
    }
    if (ret <= 0) {
        const std::string msg =
            ret < 0 ? fmt::format("Operação [{}] não tratada em \"OnComandaECF\"", NomeOperacaoECF(Operacao))
                    : fmt::format("Erro ao executar Operação: [{}]", NomeOperacaoECF(Operacao));
        gravaLog(msg);
        throw EFscTEFDECF(msg);
    }
    return ret;
}

void TFscTEFD::ECFSubtotaliza(double DescAcres) {
    gravaLog(nomeGP() + fmt::format(" ECFSubtotaliza: DescAcres: {:.2f}", DescAcres));
    // A host without its own subtotal event gets the general command. With the event, the
    // adjustment goes there first, and the payments are printed by a second command only if the
    // first succeeded.
    if (!OnComandaECFSubtotaliza) {
        ComandarECF(opeSubTotalizaCupom);
        return;
    }
    int ret = -1;
    OnComandaECFSubtotaliza(DescAcres, ret);
    conferirRetorno(ret, "\"OnComandaECFSubtotaliza\" não tratada",
                    "Erro ao executar \"OnComandaECFSubtotaliza\"");
    ComandarECF(opeImprimePagamentos);
}

void TFscTEFD::ECFPagamento(const std::string &Indice, double Valor) {
    gravaLog(nomeGP() + fmt::format(" ECFPagamento: Indice: {} Valor: {:.2f}", Indice, Valor));
    int ret = -1;
    // Called without a check: a host that lets the component register payments assigns it.
    if (OnComandaECFPagamento)
        OnComandaECFPagamento(Indice, Valor, ret);
    conferirRetorno(ret, "\"OnComandaECFPagamento\" não tratada",
                    "Erro ao executar \"OnComandaECFPagamento\"");
}

void TFscTEFD::ECFAbreVinculado(const std::string &COO, const std::string &Indice, double Valor) {
    gravaLog(nomeGP() +
             fmt::format(" ECFAbreVinculado: COO: {} Indice: {} Valor: {:.2f}", COO, Indice, Valor));
    // Left at -1 when no handler is assigned, which conferirRetorno reports as not handled.
    // ECFPagamento and ECFImprimeVia work the same way.
    int ret = -1;
    if (OnComandaECFAbreVinculado)
        OnComandaECFAbreVinculado(COO, Indice, Valor, ret);
    conferirRetorno(ret, "\"OnComandaECFAbreVinculado\" não tratado",
                    "Erro ao executar \"OnComandaECFAbreVinculado\"");
}

void TFscTEFD::ECFImprimeVia(TFscTEFDTipoRelatorio TipoRelatorio, int Via,
                             const std::vector<std::string> &ImagemComprovante) {
    gravaLog(nomeGP() + fmt::format(" ECFImprimeVia: {} Via: {}", NomeTipoRelatorio(TipoRelatorio), Via));
    int ret = -1;
    if (OnComandaECFImprimeVia)
        OnComandaECFImprimeVia(TipoRelatorio, Via, ImagemComprovante, ret);
    conferirRetorno(ret, "\"OnComandaECFImprimeVia\" não tratado",
                    "Erro ao executar \"OnComandaECFImprimeVia\"");
}

// --- Messages and input --------------------------------------------------------------------------------

int TFscTEFD::DoExibeMsg(TFscTEFDOperacaoMensagem Operacao, const std::string &Mensagem,
                         bool ManterTempoMinimo) {
    gravaLog(nomeGP() + " DoExibeMsg: Oper: " + NomeOperacaoMensagem(Operacao) + " Mensagem: " + Mensagem);
    // Customer and operator messages have separate marks, so a message waits only for the previous
    // one on its own side. It is a reference, so the update at the end reaches the same mark.
    auto &marca = Operacao == opmExibirMsgCliente ? marcaCliente_ : marcaOperador_;
    // The previous message asked for a minimum time on screen, and showing the new one now would
    // cut it short.
    if (marca)
        AguardarTempoMinimoDeExibicao(*marca);

    const bool pergunta = Operacao == opmOK || Operacao == opmYesNo;
    if (pergunta || Operacao == opmDestaqueVia)
        RestaurarFocoAplicacao();
    // The operator must be able to answer.
    const bool relock = pergunta && tecladoBloqueado_;
    // Unlocking clears tecladoBloqueado_, so the need to lock again was saved in relock first;
    // testing the field afterwards would leave the keyboard free.
    if (relock)
        BloquearMouseTeclado(false);

    int resultado = 0;
    if (OnExibeMsg)
        OnExibeMsg(Operacao, Mensagem, resultado);

    if (relock)
        BloquearMouseTeclado(true);
    // The time is taken after the host has returned, so the minimum counts from then. Without the
    // flag the mark is cleared and the next message appears at once.
    if (ManterTempoMinimo)
        marca = std::chrono::steady_clock::now();
    else
        marca.reset();
    return resultado;
}

void TFscTEFD::AguardarTempoMinimoDeExibicao(std::chrono::steady_clock::time_point Inicio) {
    for (;;) {
        // The steady clock ignores changes to the system time, which could otherwise end the wait
        // early or stretch it.
        const auto passados = std::chrono::steady_clock::now() - Inicio;
        // Whole seconds are compared and fractions dropped: 2.99 counts as 2, so a minimum of 3 is
        // met only once three full seconds have passed.
        if (std::chrono::duration_cast<std::chrono::seconds>(passados).count() >= EsperaMinimaMensagemFinal)
            break;
        const double segundos = std::chrono::duration<double>(passados).count();
        gravaLog(nomeGP() + fmt::format(" AguardarTempoMinimoDeExibicao: {:.2f} segundos", segundos));
        // The host is told the seconds elapsed so that it can show progress. Its flag is not read,
        // and the wait ends by time alone.
        if (OnAguardaResp) {
            bool interromper = false;
            OnAguardaResp("TempoMinimoMensagemFinal", static_cast<int>(segundos), interromper);
        }
        // The pause may carry the wait past the minimum by about one interval. Host messages are
        // processed after each pause, so its windows keep responding.
        std::this_thread::sleep_for(std::chrono::milliseconds(esperaSleep_));
        ProcessarMensagens();
    }
}

void TFscTEFD::DoExibeQRCode(const std::string &Dados) {
    // A host without a QR code event receives the data as a customer message with the prefix
    // "QRCODE=", which it can recognise and draw itself.
    if (OnExibeQRCode)
        OnExibeQRCode(Dados);
    else
        DoExibeMsg(opmExibirMsgCliente, "QRCODE=" + Dados);
}

void TFscTEFD::BloquearMouseTeclado(bool Bloqueia) {
    // Recorded before the host is called and whatever it answers, because DoExibeMsg relies on it
    // to know whether a question must unlock the keyboard.
    tecladoBloqueado_ = Bloqueia;
    gravaLog(std::string("BloquearMouseTeclado: ") + (Bloqueia ? "SIM" : "NAO"));
    bool tratado = false;
    if (OnBloqueiaMouseTeclado)
        OnBloqueiaMouseTeclado(Bloqueia, tratado);
    // Keys typed during the lock are discarded on release, so they do not answer the next question
    // by accident.
    if (!Bloqueia)
        LimparTeclado();
    // The lock is the host's (the program's own windows); this system has no system-wide input block.
}

void TFscTEFD::LimparTeclado() {
    bool tratado = false;
    try {
        if (OnLimpaTeclado)
            OnLimpaTeclado(tratado);
    } catch (...) {
        // Keys left in the queue do no harm.
    }
}

void TFscTEFD::RestaurarFocoAplicacao() {
    bool tratado = false;
    if (OnRestauraFocoAplicacao)
        OnRestauraFocoAplicacao(tratado);
}

void TFscTEFD::ProcessarMensagens() {
    // Optional: without it the waiting loop only sleeps.
    if (OnProcessarMensagens)
        OnProcessarMensagens();
}

// --- What the drivers report back ----------------------------------------------------------------------

void TFscTEFD::AguardaResp(const std::string &Arquivo, int SegundosTimeOut, bool &Interromper) {
    // Without a handler Interromper keeps the value the caller gave it, so it must be set before
    // the call.
    if (OnAguardaResp)
        OnAguardaResp(Arquivo, SegundosTimeOut, Interromper);
}

void TFscTEFD::AntesFinalizarRequisicao(TFscTEFDReq &Req) {
    if (OnAntesFinalizarRequisicao)
        OnAntesFinalizarRequisicao(Req);
}

bool TFscTEFD::GravarLog(TFscTEFDTipo GP, const std::string &ALogLine) {
    // False unless the host says it took the line, so the caller can tell whether the log entry
    // was handled.
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(GP, ALogLine, tratado);
    return tratado;
}

void TFscTEFD::DepoisConfirmarTransacoes(TFscTEFDRespostasPendentes &Respostas) {
    if (OnDepoisConfirmarTransacoes)
        OnDepoisConfirmarTransacoes(Respostas);
}

void TFscTEFD::AntesCancelarTransacao(TFscTEFDResp &Resposta) {
    if (OnAntesCancelarTransacao)
        OnAntesCancelarTransacao(Resposta);
}

void TFscTEFD::DepoisCancelarTransacoes(TFscTEFDRespostasPendentes &Respostas) {
    if (OnDepoisCancelarTransacoes)
        OnDepoisCancelarTransacoes(Respostas);
}

void TFscTEFD::gravaLog(const std::string &linha) {
    // A selected driver writes the line itself. Before one exists, the line goes to the host's
    // event alone, under the chosen kind, so early messages are kept only if the host handles that
    // event.
    if (tef_) {
        tef_->GravaLog(linha);
        return;
    }
    GravarLog(gpAtual_, linha);
}

} // namespace zv::tef
