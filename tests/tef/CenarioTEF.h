/*
 * Builds a whole payment exchange inside a temporary folder. CenarioTEF creates the request and
 * response folders, wires a component to the host, and then starts a manager thread on the three
 * paths the driver reports. The component drives the host through callbacks, which log events in
 * order and keep a one-letter printer state that OnInfoECF hands back. Requests travel as files to
 * the manager, whose answers come from RespostasGP::responder on the manager's own thread. Calling
 * novoComponente again replaces only the component and its driver, so recorded events, files and
 * the manager survive as they would across a restart.
 */
#pragma once

// A TEF component as the till sets it up, with a file-exchange driver, the test manager on the other side
// of its files, and a host that plays the fiscal document ("ECF") and answers the operator's questions.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "GerenciadorTeste.h"
#include "TempDir.h"
#include "platform/os/CodePage.h"
#include "tef/FscTEFD.h"

namespace zv::test {

// A file-exchange driver of its own kind, so that the component can select it.
class TEFDialTeste : public tef::TFscTEFDClassTXT {
public:
    explicit TEFDialTeste(tef::TFscTEFDDono &dono) : TFscTEFDClassTXT(dono) {
        SetTipo(tef::gpTefDial);
        Name = "TEFDial";
    }
};

// Binary mode keeps the CRLF line ends and the original bytes. A file that cannot be opened reads
// as an empty string.
inline std::string lerArquivo(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool existeArquivo(const std::string &nome) {
    return std::filesystem::exists(nome);
}

// What the host sees and does, in order.
struct HostTeste {
    // Moves with the commands received: 'P' after the subtotal, 'C' with a linked voucher open,
    // 'G' with a report open, 'L' after a close or a cancellation.
    char estado = 'V';
    double total = 100; // the coupon's amount
    // Only grows: cancelling the coupon does not bring it back to zero.
    double pago = 0;    // payments registered in it
    bool cancelado = false;
    bool bloqueado = false;
    // Stays true after the unlock, so a test can tell that a block happened even when bloqueado is
    // false again.
    bool bloqueouAlgumaVez = false;
    std::vector<std::string> eventos;
    std::vector<std::pair<tef::TFscTEFDOperacaoMensagem, std::string>> mensagens;
    // Answer to each opmYesNo question (6 = yes).
    std::function<int(const std::string &)> responder = [](const std::string &) { return 7; };
    // Runs before a voucher copy prints; may raise like a printer without its template.
    std::function<void(tef::TFscTEFDTipoRelatorio, int, const std::vector<std::string> &)> antesDeImprimir;
    std::vector<std::string> confirmadas, canceladas; // NSUs the host was told of

    // The callbacks capture this host by address, so it must outlive the component and must not be
    // moved while attached.
    void ligar(tef::TFscTEFD &t) {
        using namespace tef;
        t.OnExibeMsg = [this](TFscTEFDOperacaoMensagem op, const std::string &msg, int &resultado) {
            mensagens.push_back({op, msg});
            // These messages also go into eventos, so that their place among the printed copies
            // can be checked.
            if (op == opmDestaqueVia)
                eventos.push_back("Msg:" + msg);
            // Other kinds of message leave resultado as the component set it. The default
            // responder returns 7, so a question counts as refused unless the test says otherwise.
            if (op == opmYesNo)
                resultado = responder(msg);
        };
        // Each command is recorded and reported as done (ret = 1), including those that do not
        // change the state.
        t.OnComandaECF = [this](TFscTEFDOperacaoECF op, TFscTEFDResp &, int &ret) {
            eventos.push_back(NomeOperacaoECF(op));
            switch (op) {
            case opeSubTotalizaCupom:
                estado = 'P';
                break;
            case opeCancelaCupom:
                cancelado = true;
                estado = 'L';
                break;
            case opeAbreGerencial:
                estado = 'G';
                break;
            case opeFechaCupom:
            case opeFechaGerencial:
            case opeFechaVinculado:
                estado = 'L';
                break;
            default:
                break;
            }
            ret = 1;
        };
        t.OnComandaECFAbreVinculado = [this](const std::string &coo, const std::string &indice, double valor,
                                             int &ret) {
            // The amount always has two decimals, so 25 becomes
            // "AbreVinculado:<coo>:<indice>:25.00".
            eventos.push_back(fmt::format("AbreVinculado:{}:{}:{:.2f}", coo, indice, valor));
            estado = 'C';
            ret = 1;
        };
        t.OnComandaECFImprimeVia = [this](TFscTEFDTipoRelatorio tipo, int via,
                                          const std::vector<std::string> &linhas, int &ret) {
            // Runs before the event is recorded: if it throws, no "Via" entry appears and ret is
            // left untouched.
            if (antesDeImprimir)
                antesDeImprimir(tipo, via, linhas);
            // Only the first line of the copy is kept, enough to tell vouchers apart; an empty
            // copy leaves that part blank.
            eventos.push_back(
                fmt::format("Via:{}:{}:{}", NomeTipoRelatorio(tipo), via, linhas.empty() ? "" : linhas[0]));
            ret = 1;
        };
        t.OnComandaECFPagamento = [this](const std::string &indice, double valor, int &ret) {
            eventos.push_back(fmt::format("Pagamento:{}:{:.2f}", indice, valor));
            pago += valor;
            ret = 1;
        };
        t.OnInfoECF = [this](TFscTEFDInfoECF op, std::string &ret) {
            // The subtotal is what is still owed: a total of 100 with 25 paid answers "75.00".
            // Queries other than the state and the subtotal get the amount paid.
            if (op == ineEstadoECF)
                ret = std::string(1, estado);
            else if (op == ineSubTotal)
                ret = fmt::format("{:.2f}", total - pago);
            else
                ret = fmt::format("{:.2f}", pago);
        };
        t.OnBloqueiaMouseTeclado = [this](bool bloqueia, bool &tratado) {
            bloqueado = bloqueia;
            bloqueouAlgumaVez |= bloqueia;
            tratado = true;
        };
        // NSUs are appended, so the list covers all confirmations since the host was created,
        // across component restarts too.
        t.OnDepoisConfirmarTransacoes = [this](TFscTEFDRespostasPendentes &lista) {
            for (const auto &r : lista)
                confirmadas.push_back(r->NSU);
        };
        t.OnDepoisCancelarTransacoes = [this](TFscTEFDRespostasPendentes &lista) {
            for (const auto &r : lista)
                canceladas.push_back(r->NSU);
        };
    }

    // Counts messages, not occurrences: one message holding the text twice adds 1.
    size_t contarMensagens(const std::string &trecho) const {
        size_t n = 0;
        for (const auto &m : mensagens)
            n += m.second.find(trecho) != std::string::npos;
        return n;
    }
};

// The manager's answers: approved cards with NSUs N1, N2, ... and two-line vouchers naming them.
struct RespostasGP {
    // The counter and the switches are atomic because a test changes them while the manager's
    // thread reads them.
    std::atomic<int> nsu{0};
    std::atomic<bool> recusarCartao{false};
    std::atomic<bool> recusarCancelamento{false};
    std::atomic<bool> confirmacaoInvalida{false}; // CNF answered with a status of another operation

    // Called once for each request that has no queued script. Headers not handled here return an
    // empty script, to which the manager still adds the header, identification and trailer.
    GerenciadorTeste::Roteiro responder(const GerenciadorTeste::Pedido &p) {
        GerenciadorTeste::Roteiro r;
        if (p.header == "CRT" || p.header == "CHQ") {
            if (recusarCartao) {
                r.campos = {{"009-000", "5"}, {"030-000", "TRANSACAO NEGADA"}};
                return r;
            }
            // A refused card returns earlier and uses up no number, so the first approved one is
            // N1 even after refusals.
            const std::string n = "N" + std::to_string(++nsu);
            const std::string valor = p.campos.count("003-000") ? p.campos.at("003-000") : "";
            r.campos = {{"009-000", "0"},
                        {"010-000", "REDE"},
                        {"012-000", n},
                        {"027-000", "FIN" + n},
                        {"028-000", "2"},
                        {"029-001", "\"VIA " + n + "\""},
                        {"029-002", "\"VALOR " + valor + "\""},
                        {"003-000", valor}};
            // Echoes the document number only when the request carried one.
            if (p.campos.count("002-000"))
                r.campos["002-000"] = p.campos.at("002-000");
        } else if (p.header == "ADM") {
            r.campos = {{"009-000", "0"},
                        {"010-000", "REDE"},
                        {"012-000", "A1"},
                        {"028-000", "1"},
                        {"029-001", "\"RELATORIO\""}};
        } else if (p.header == "CNF" && confirmacaoInvalida) {
            r.headerStatus = "ATV";
        } else if (p.header == "CNC") {
            r.campos = {{"009-000", recusarCancelamento ? "5" : "0"}};
        }
        return r;
    }
};

// Member order matters: gp is declared last and so destroyed first, which joins its thread before
// the answers, the component and the folder it works with go away.
struct CenarioTEF {
    TempDir dir;
    HostTeste host;
    RespostasGP respostas;
    std::unique_ptr<tef::TFscTEFD> tef;
    // Not freed here; it is valid only until the next novoComponente.
    TEFDialTeste *driver = nullptr;
    std::unique_ptr<GerenciadorTeste> gp;

    CenarioTEF() {
        std::filesystem::create_directories(dir / "req");
        std::filesystem::create_directories(dir / "resp");
        novoComponente();
        gp = std::make_unique<GerenciadorTeste>(driver->ArqReq(), driver->ArqSTS(), driver->ArqResp());
        // The manager's thread is already running, so this must be set before the first request is
        // sent.
        gp->porPedido = [this](const GerenciadorTeste::Pedido &p) { return respostas.responder(p); };
    }

    // A component as the program creates it at each start, on the same folders.
    void novoComponente() {
        driver = nullptr;
        // The old component goes first; assigning the new one directly would leave both alive for
        // a moment on the same folders and log.
        tef.reset();
        tef = std::make_unique<tef::TFscTEFD>();
        host.ligar(*tef);
        tef->SetPathBackup(dir / "TEF");
        tef->SetArqLOG(dir / "TEF.log");
        tef->SetEsperaSleep(10);
        tef->EsperaMinimaMensagemFinal = 0;
        driver = &tef->CriarGP<TEFDialTeste>();
        // The temporary and final request names share a folder, so a rename between them stays on
        // one file system.
        driver->SetArqTemp(dir / "req/IntPos.tmp");
        driver->SetArqReq(dir / "req/IntPos.001");
        driver->SetArqSTS(dir / "resp/IntPos.sts");
        driver->SetArqResp(dir / "resp/IntPos.001");
        driver->EsperaSTS = 2;
        driver->EsperaResposta = 5;
    }

    // The number is padded to three digits: backup(1) ends in "Fsc_TEFDial_001.tef".
    std::string backup(int n) const { return dir / fmt::format("TEF/Fsc_TEFDial_{:03d}.tef", n); }
    // Converted to UTF-8 so that accented text compares with UTF-8 literals.
    std::string log() const { return platform::os::AnsiParaUtf8(lerArquivo(dir / "TEF.log")); }

    // What the manager received, without the ATV asked before each operation: "CNF:N1".
    std::vector<std::string> pedidos() const {
        // A request without field 012-000 ends in a bare colon, as in "ADM:".
        std::vector<std::string> r;
        for (const auto &p : gp->Pedidos())
            if (p.header != "ATV")
                r.push_back(p.header + ":" + (p.campos.count("012-000") ? p.campos.at("012-000") : ""));
        return r;
    }

    // Writes a backup file as an earlier run left it.
    void gravarBackup(int n, const std::string &nsu, bool confirmado,
                      const std::string &valorCentavos = "2500") {
        // The component may not have created this folder yet, and opening the file would not
        // create it.
        std::filesystem::create_directories(dir / "TEF");
        // The amount is written in cents, so the default "2500" is 25.00, and 899-001 is S or N
        // according to confirmado.
        std::string texto = "000-000 = CRT\r\n001-000 = 77\r\n003-000 = " + valorCentavos +
                            "\r\n009-000 = 0\r\n010-000 = REDE\r\n012-000 = " + nsu + "\r\n027-000 = FIN" +
                            nsu + "\r\n028-000 = 1\r\n029-001 = \"VIA\"\r\n" +
                            "899-001 = " + (confirmado ? "S" : "N") + "\r\n899-002 = 03\r\n999-999 = 0\r\n";
        std::ofstream(backup(n), std::ios::binary) << texto;
    }
};

} // namespace zv::test
