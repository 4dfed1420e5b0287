/*
 * Runs the commands that another program leaves as XML files in a folder and answers each through
 * an XML file with the same id. On a timer tick, tmrModuloTimer picks one file with
 * proximoComando, reads it, hands type and text to executar and writes the outcome with
 * RespondeModulo. A command method reports failure by throwing, which becomes an "ERRO" answer.
 * Files that cannot be used are moved to a side folder, by afastar when they are not regular files
 * and by afastarComando when they are, so that they do not block the queue. The timer is stopped
 * while a command runs, and `ocupado_` keeps ticks from overlapping.
 */
#include "orders/ModuloComandos.h"

#include "app/Contexto.h"
#include "backoffice/ConsultaCliente.h"
#include "backoffice/RegistroMovimento.h"
#include "orders/ExportaCatalogo.h"
#include "orders/PedidoVenda.h"
#include "orders/RotinasModulo.h"
#include "platform/db/Query.h"
#include "platform/os/ArquivoEntregue.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "sale/SaleSession.h"
#include "sale/VariaveisCliente.h"

#include <QByteArray>
#include <QDir>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::orders {

namespace fs = std::filesystem;
using platform::db::Query;
using platform::db::Transaction;

// Loads the layout, fills in the variables, prepares and prints, in that order. A failure to
// prepare or to print throws with the layout's path, which ends up in the command's answer.
void ImpressaoRelatorio::Imprimir(const std::string &modelo, const Variaveis &variaveis,
                                  const std::string &impressora) {
    platform::report::Report relatorio;
    relatorio.loadFromFile(QString::fromStdString(modelo));
    for (const auto &[nome, valor] : variaveis)
        relatorio.setVariable(QString::fromStdString(nome), QString::fromStdString(valor));
    if (!relatorio.prepare())
        throw EModulo("Não foi possível preparar o relatório " + modelo);
    platform::report::PrintOptions opcoes;
    opcoes.printer = QString::fromStdString(impressora);
    if (!relatorio.print(opcoes))
        throw EModulo("Não foi possível imprimir o relatório " + modelo);
}

namespace {

constexpr const char *kArquivoGrande = "Arquivo XML maior que o permitido.";

// A file of the order program: opened only when it is a regular file (never through a link, a pipe or
// a device is never opened), size bounded. `emUso` when its writer still holds it; `tipo` tells what
// stands under the name when it is not a regular file.
struct Arquivo {
    // True once the file was opened, even if it then turns out to be in use or too large;
    // `conteudo` is empty in both of those cases.
    bool existe = false;
    bool emUso = false;
    bool grande = false; // over kTamanhoMaximoXml: not read
    platform::os::TipoEntrada tipo = platform::os::TipoEntrada::Ausente;
    std::string conteudo;
};

// Reports what it finds through the flags instead of throwing, because the tick and the commands
// react differently to the same state.
Arquivo lerArquivo(const std::string &caminho) {
    Arquivo a;
    platform::os::ArquivoEntregue f(caminho);
    a.tipo = f.Tipo();
    if (!f.Aberto())
        return a;
    a.existe = true;
    // A writer that holds a lock on it has not finished.
    if (::flock(f.Descritor(), LOCK_SH | LOCK_NB) != 0) {
        // The lock is tried without waiting, so a slow writer cannot freeze the till.
        a.emUso = true;
        return a;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (f.Tamanho() > kTamanhoMaximoXml) {
        a.grande = true;
        return a;
    }
    a.conteudo.resize(static_cast<size_t>(f.Tamanho()));
    size_t lidos = 0;
    while (lidos < a.conteudo.size()) {
        const ssize_t n = ::read(f.Descritor(), a.conteudo.data() + lidos, a.conteudo.size() - lidos);
        // A read error or an early end of the file stops the loop; the content is then cut to the
        // bytes received, with no zero bytes left at its end.
        if (n <= 0)
            break;
        lidos += static_cast<size_t>(n);
    }
    a.conteudo.resize(lidos);
    return a;
}

// The till's closings, withdrawals and supplies wait for the open coupon, as the keys make them wait: the
// coupon's money and the period's summary would disagree. Refused in the answer, nothing done.
void recusaComCupomAberto(const sale::SaleSession &sessao, sale::SaleSession::OperacaoCaixa operacao) {
    if (const std::string recusa = sessao.RecusaOperacaoCaixa(operacao); !recusa.empty())
        throw EModulo(recusa);
}

// A file a command reads: what is not a regular file is set aside by `afastar` and refuses the command.
Arquivo lerEntregue(const std::string &caminho,
                    const std::function<void(const std::string &, platform::os::TipoEntrada)> &afastar) {
    // Returns normally for a regular file or for none at all, so the caller still has to check
    // `existe` and then `emUso`. The other cases are set aside and throw.
    Arquivo a = lerArquivo(caminho);
    if (a.grande) {
        // A regular file too large to read: set aside all the same, never read.
        afastar(caminho, a.tipo);
        throw EModulo(kArquivoGrande);
    }
    if (a.existe || a.tipo == platform::os::TipoEntrada::Ausente)
        return a;
    afastar(caminho, a.tipo);
    throw EModulo("Arquivo recusado: " + fs::path(caminho).filename().string());
}

// The folder the till's user alone may use: made so, or closed to others when it is ours. A link or
// anything else in its place is not used.
bool garantirPasta(const std::string &pasta) {
    // lstat looks at the entry itself, so a link to a folder shows up as a link and fails the
    // folder test below.
    struct stat st {};
    if (::lstat(pasta.c_str(), &st) != 0) {
        std::error_code erro;
        fs::create_directories(pasta, erro);
        // Looked at again after creating, so the tests below judge what really stands there now.
        if (erro || ::lstat(pasta.c_str(), &st) != 0)
            return false;
    }
    // The owner must be the user the till runs as; another user's folder is refused even if it is
    // readable.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700)
        ::chmod(pasta.c_str(), 0700);
    return true;
}

std::string juntar(const std::string &a, const std::string &b) {
    return platform::os::JuntarCaminho(a, b);
}

} // namespace

// Fills the function members with the till's real operations; they can be replaced one by one. The
// lambdas hold `this`, so they must not outlive this object or be used from a copy of it.
TModuloComandos::TModuloComandos(sale::SaleSession &sessao)
    : DestinoComprovantes(backoffice::ImpressoraPadrao(sessao.contexto())),
      impressao(std::make_unique<ImpressaoRelatorio>()), sessao_(sessao) {
    CancelaCupomFechado = [this](const std::string &numero) {
        return sessao_.cancelamento.Cancela_cupom_fechado(numero);
    };
    ReimprimeCupomFechado = [this](const std::string &numero) {
        return sessao_.reimprime_cupom_fechado(numero);
    };
    // A sale order gets a fresh TPedidoVenda for each call, so no state is carried from one order
    // to the next.
    PedidoVenda = [this](const std::string &texto, const std::string &id) {
        TPedidoVenda(*this, sessao_).Executar(texto, id);
    };
    // An empty result means that the movement was recorded; any other text is the error to show.
    // The amount is passed on in whole cents: 12.5 becomes 1250.
    MovimentoCaixa = [this](bool sangria, double valor, const std::string &motivo) -> std::string {
        auto &ctx = sessao_.contexto();
        const backoffice::PedidoMovimento pedido{sangria ? backoffice::TipoMovimento::Sangria
                                                         : backoffice::TipoMovimento::Suprimento,
                                                 std::llround(valor * 100.0), motivo, std::nullopt};
        const auto r = backoffice::RegistrarMovimentoCaixa(ctx, pedido, DestinoComprovantes,
                                                           backoffice::AvisosNoLog(ctx),
                                                           [] { return QDateTime::currentDateTime(); });
        if (r.gravado)
            return {};
        // A failure without a text gets one here, since an empty string would be read as success.
        return r.erro.empty() ? std::string("Movimento não gravado.") : r.erro;
    };
}

// The parent of the command folder, or empty when the session has no command folder. CLI.xml,
// MOVESTQ.xml, the catalogue and the side folder are placed here.
std::string TModuloComandos::PastaModulo() const {
    const std::string comandos = sessao_.PastaComandosModulo();
    return comandos.empty() ? std::string() : fs::path(comandos).parent_path().string();
}

std::string TModuloComandos::PastaComandos() const {
    return sessao_.PastaComandosModulo();
}

void TModuloComandos::timerModulo(bool ativo) {
    sessao_.tela().Timer("tmrModulo", ativo);
}

void TModuloComandos::TrazModuloParaFrente() {
    // Raising another program's window is not possible on every display: the order program raises its
    // own window when it reads the answer.
    if (!avisouJanela_) {
        // Logged once for this object; otherwise each finished command would repeat the line.
        sessao_.contexto().logs.Log("Janela \"Principal - " + sessao_.modulo().PrefixoSistema +
                                    " Module\" não pode ser trazida à frente neste ambiente.");
        avisouJanela_ = true;
    }
}

// The last command file of the listing in name order; links, other non-regular files and names whose
// {id} could leave the folder are never taken (each logged once).
std::optional<TModuloComandos::Comando> TModuloComandos::proximoComando() {
    const std::string pasta = PastaComandos();
    if (pasta.empty())
        return std::nullopt;
    // The parent is checked first, because the command folder is created inside it. A refused
    // folder stops the reading of commands, and `recusados_` limits the log to one line instead of
    // one for each tick.
    if (!garantirPasta(PastaModulo()) || !garantirPasta(pasta)) {
        if (recusados_.insert(pasta).second)
            sessao_.contexto().logs.Log("Erro operacional -1: Pasta de comandos recusada: " + pasta);
        return std::nullopt;
    }
    std::vector<std::string> nomes;
    std::error_code erro;
    // With `erro` given, a folder that cannot be opened yields an empty listing instead of an
    // exception.
    for (const auto &entrada : fs::directory_iterator(pasta, erro)) {
        const std::string nome = entrada.path().filename().string();
        // 11 is the length of "COMANDO" plus that of ".xml", which keeps the cuts below within the
        // name.
        if (nome.size() < 11 || nome.compare(0, 7, "COMANDO") != 0)
            continue;
        const std::string extensao =
            QString::fromStdString(nome.substr(nome.size() - 4)).toLower().toStdString();
        if (extensao != ".xml")
            continue;
        // What stands between prefix and extension: "COMANDO12.xml" has 13 characters, so 2 are
        // taken from position 7, giving "12".
        const std::string id = nome.substr(7, nome.size() - 11);
        const auto tipo = platform::os::TipoDaEntrada(entrada.path().string());
        if (tipo != platform::os::TipoEntrada::Comum) {
            // Only looked up here, not inserted: afastar inserts the name itself and returns at
            // once when it is already there.
            if (!recusados_.count(nome))
                afastar(entrada.path().string(), tipo, "Arquivo de comando recusado: ");
            continue;
        }
        // The id becomes part of other file names, such as the answer's, so it is checked before
        // the command is accepted. The refused file stays where it is.
        if (!IdentificadorSeguro(id)) {
            if (recusados_.insert(nome).second)
                sessao_.contexto().logs.Log("Erro operacional -1: Arquivo de comando recusado: " + nome);
            continue;
        }
        nomes.push_back(nome);
    }
    if (nomes.empty())
        return std::nullopt;
    // Text order, not numeric order: "COMANDO10.xml" sorts before "COMANDO9.xml", so of these two
    // the one with id 9 is taken first.
    std::sort(nomes.begin(), nomes.end());
    const std::string &nome = nomes.back();
    return Comando{nome.substr(7, nome.size() - 11), juntar(pasta, nome)};
}

// The handler that lerEntregue calls for a file it refuses. It picks the way out by type: a
// regular file goes to afastarComando with the size message, anything else to afastar.
std::function<void(const std::string &, platform::os::TipoEntrada)> TModuloComandos::afastarDoModulo() {
    return [this](const std::string &caminho, platform::os::TipoEntrada tipo) {
        if (tipo == platform::os::TipoEntrada::Comum)
            afastarComando(caminho, kArquivoGrande);
        else
            afastar(caminho, tipo, "Arquivo do módulo recusado: ");
    };
}

void TModuloComandos::afastar(const std::string &caminho, platform::os::TipoEntrada tipo,
                              const char *motivo) {
    const std::string nome = fs::path(caminho).filename().string();
    // A name already in the set was handled before and could not be moved, so neither the move nor
    // the log line is repeated. After a successful move the name is taken out again.
    if (!recusados_.insert(nome).second)
        return;
    const std::string pasta = juntar(PastaModulo(), kPastaAfastados);
    std::string destino;
    try {
        platform::os::AfastarEntrada(caminho, pasta);
        destino = "; movido para " + pasta;
        // Set aside: a new file of that name is the order program's next one.
        recusados_.erase(nome);
    } catch (const std::exception &e) {
        destino = "; não foi possível movê-lo: " + std::string(e.what());
    }
    sessao_.contexto().logs.Log("Erro operacional -1: " + std::string(motivo) + nome + " é " +
                                platform::os::DescricaoEntrada(tipo) + ", não um arquivo comum" + destino);
}

// Malformed XML is set aside and the error thrown on, so the command is answered with "ERRO" and
// the next one does not meet the same file.
NoXml TModuloComandos::LerXmlArquivo(const std::string &caminho, const std::string &conteudo) {
    try {
        return LerXmlTexto(conteudo);
    } catch (const EModulo &e) {
        afastarComando(caminho, e.what());
        throw;
    }
}

// For regular files. Unlike afastar it keeps no memory of names, because the file is deleted when
// it cannot be moved and should not come back.
void TModuloComandos::afastarComando(const std::string &caminho, const std::string &motivo) {
    const std::string nome = fs::path(caminho).filename().string();
    const std::string pasta = juntar(PastaModulo(), kPastaAfastados);
    std::string destino;
    try {
        platform::os::AfastarEntrada(caminho, pasta);
        destino = "movido para " + pasta;
    } catch (const std::exception &e) {
        // Not moved: removed, so that it cannot hold the queue.
        std::error_code erro;
        fs::remove(caminho, erro);
        destino = "não foi possível movê-lo (" + std::string(e.what()) + "), apagado";
    }
    sessao_.contexto().logs.Log("Erro operacional -1: Arquivo do módulo afastado: " + nome + " (" + motivo +
                                "); " + destino);
}

// Tells three cases apart: no value when the file does not exist, an exception when it is refused
// or still being written, and otherwise its content, which may be empty.
std::optional<std::string> TModuloComandos::LerArquivoEntregue(const std::string &caminho) {
    const Arquivo a = lerEntregue(caminho, afastarDoModulo());
    if (!a.existe)
        return std::nullopt;
    if (a.emUso)
        throw EModulo("Arquivo em uso: " + fs::path(caminho).filename().string());
    return a.conteudo;
}

// One tick handles at most one command: choose the file, read it, parse it, run it, remove it,
// answer. Errors leave by three ways: an unreadable command is answered and set aside in place, a
// failed command goes through finalizarComErro, and what escapes both reaches the outer handler.
void TModuloComandos::tmrModuloTimer() {
    // One command at a time: a command that runs the message loop must not see a second tick start.
    if (ocupado_)
        return;
    ocupado_ = true;
    // Clears the flag on each way out, early returns and exceptions included; a flag left set
    // would stop the commands for good.
    struct Liberar {
        bool &ocupado;
        ~Liberar() { ocupado = false; }
    } liberar{ocupado_};

    auto &logs = sessao_.contexto().logs;
    // "-1" marks a command not yet understood and stays until the file has been read completely.
    // `id` and `arquivo` are declared outside the try because the handler at the end needs them.
    std::string tipo = "-1", texto, id, arquivo;
    try {
        const auto comando = proximoComando();
        if (!comando)
            return;
        id = comando->id;
        arquivo = comando->arquivo;
        const Arquivo lido = lerArquivo(arquivo);
        if (lido.tipo != platform::os::TipoEntrada::Comum &&
            lido.tipo != platform::os::TipoEntrada::Ausente) {
            // Swapped for something else since the listing: set aside, never read.
            afastar(arquivo, lido.tipo, "Arquivo de comando recusado: ");
            return;
        }
        // Returns before the timer is stopped, so the next tick tries again.
        if (lido.emUso)
            return; // read at a later tick, never waited for here

        // From here on, each way out has to start the timer again, or no further command is read.
        timerModulo(false);
        if (!lido.existe) {
            texto = "Arquivo desapereceu.";
        } else if (lido.grande) {
            texto = kArquivoGrande;
        } else {
            NoXml doc;
            bool carregado = false;
            try {
                doc = LerXmlTexto(lido.conteudo);
                carregado = true;
            } catch (const std::exception &e) {
                texto = std::string("Node não encontrada. ") + e.what();
            }
            if (carregado) {
                try {
                    std::string raiz = sessao_.modulo().PrefixoSistema;
                    // The root element is the system prefix in capitals. The lambda takes an
                    // unsigned char because toupper is undefined for negative values, which a
                    // plain char may hold for accented letters.
                    std::transform(raiz.begin(), raiz.end(), raiz.begin(),
                                   [](unsigned char c) { return std::toupper(c); });
                    if (doc.nome != raiz)
                        throw EModulo("Node \"" + raiz + "\" não encontrada.");
                    const std::string lidoTipo = doc.TextoFilho("tipo");
                    texto = doc.TextoFilho("texto");
                    // Set last, after both fields were read, so a failure in either one leaves the
                    // command marked as unreadable.
                    tipo = lidoTipo;
                } catch (const std::exception &e) {
                    tipo = "-1";
                    texto = std::string("Problema na leitura de comando. ") + e.what();
                }
            }
        }
        if (tipo == "-1") {
            logs.Log("Erro operacional -1: " + texto);
            // A file that cannot be read as a command never will be: answered and set aside, so the
            // commands after it go on.
            if (lido.existe) {
                // A failed answer is logged and goes no further, so the file is still set aside
                // afterwards.
                try {
                    RespondeModulo(-1, "ERRO", texto, id);
                } catch (const std::exception &e) {
                    logs.Log(std::string("Erro ao gerar Erro(kkk): ") + e.what());
                }
                afastarComando(arquivo, texto);
            }
            timerModulo(true);
            return;
        }

        std::string resultado;
        try {
            // The returned text becomes the message of the "OK" answer, such as the order number
            // for type 2.
            resultado = executar(tipo, texto, id);
        } catch (const std::exception &e) {
            finalizarComErro(tipo, e.what(), id, arquivo);
            return;
        }
        // Removed before the answer is written, so the command is not run a second time if
        // answering fails.
        std::error_code e;
        fs::remove(arquivo, e);
        // Type 99 gets no answer here; PedidoVenda was given the id for that.
        if (tipo != "99")
            RespondeModulo(static_cast<int>(LerInteiro(tipo)), "OK", resultado, id);
        timerModulo(true);
        TrazModuloParaFrente();
    } catch (const std::exception &e) {
        // Started first, so that a further failure in this handler cannot leave the till without
        // its timer.
        timerModulo(true);
        sessao_.modulo().MensagemErroNota.clear();
        logs.Log(std::string("Erro Modulo modulo: ") + e.what());
        try {
            RespondeModulo(static_cast<int>(LerInteiro(tipo)), "ERRO", e.what(), id);
        } catch (const std::exception &e2) {
            logs.Log(std::string("Erro ao gerar Erro(kkk): ") + e2.what());
        }
        // A command that failed this way (a tipo that is no number) would fail at every tick and hold
        // the queue: set aside.
        std::error_code erro;
        // symlink_status does not follow links, so only a regular file under that name is set
        // aside. After a command that succeeded the file is already gone and nothing happens here.
        if (!arquivo.empty() && fs::is_regular_file(fs::symlink_status(arquivo, erro)))
            afastarComando(arquivo, e.what());
    }
}

// A failed command answers "ERRO" with its message and is deleted; when even the answer fails (a tipo
// that is no number) the file stays and the tick's own handler logs it.
void TModuloComandos::finalizarComErro(const std::string &tipo, const std::string &mensagem,
                                       const std::string &id, const std::string &arquivo) {
    sessao_.contexto().logs.Log("Erro Modulo modulo: Comando(" + tipo + ") " + mensagem);
    // Comes before the removal because it can throw; the command file is then still there for the
    // tick's handler to set aside.
    RespondeModulo(static_cast<int>(LerInteiro(tipo)), "ERRO", mensagem, id);
    std::error_code e;
    fs::remove(arquivo, e);
    timerModulo(true);
    sessao_.modulo().MensagemErroNota.clear();
}

// Writes RESPOSTA plus the id plus ".xml" into the command folder, with the type, the result word
// and the message under the prefix in capitals. It throws when the id is refused or the file
// cannot be written, so callers inside handlers wrap it in a try of their own.
void TModuloComandos::RespondeModulo(int tipo, const std::string &resposta, const std::string &mensagem,
                                     const std::string &id) {
    if (!IdentificadorSeguro(id))
        throw EModulo("Identificador de comando inválido.");
    std::string raiz = sessao_.modulo().PrefixoSistema;
    std::transform(raiz.begin(), raiz.end(), raiz.begin(), [](unsigned char c) { return std::toupper(c); });
    QByteArray corpo;
    QXmlStreamWriter w(&corpo);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement(QString::fromStdString(raiz));
    w.writeTextElement(QStringLiteral("tipo"), QString::number(tipo));
    w.writeTextElement(QStringLiteral("resposta"), QString::fromStdString(resposta));
    w.writeTextElement(QStringLiteral("mensagem"), QString::fromStdString(mensagem));
    w.writeEndElement();
    // The writer starts directly with the root element and emits no declaration, so it is put in
    // front by hand. Automatic formatting may begin the body with a line feed, and the test below
    // avoids a blank line between the two.
    QByteArray xml("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    if (!corpo.startsWith('\n'))
        xml.append('\n');
    xml.append(corpo);
    xml.append('\n');
    // Written aside and renamed: the order program never reads half an answer, and a link planted under
    // the answer's name is replaced, never written through.
    try {
        platform::os::GravarArquivoComum(juntar(PastaComandos(), "RESPOSTA" + id + ".xml"),
                                         xml.toStdString());
    } catch (const std::exception &e) {
        throw EModulo(std::string("Não foi possível gravar a resposta: ") + e.what());
    }
}

// Maps the command number to its method. The returned text is the answer's message, empty for
// commands that have nothing to report, and a throw turns the answer into "ERRO". A number not
// listed does nothing and returns an empty text.
std::string TModuloComandos::executar(const std::string &tipo, const std::string &texto,
                                      const std::string &id) {
    switch (LerInteiro(tipo)) {
    case 0:
        return gaveta();
    case 1:
        return statusSefaz();
    case 2: {
        const std::string numero = contador("MODULO_NUMPED");
        // Also kept in the module's shared variables, besides being returned to the order program.
        sessao_.modulo().NumPedModulo = static_cast<int>(LerInteiro(numero));
        return numero;
    }
    case 3:
        return contador("MODULO_MIRVENAS_NUMBAT");
    case 4:
        return cancelaUltimo();
    case 5:
        batido(id);
        return {};
    case 6:
        novoCliente(id);
        return {};
    case 7:
        fichaCliente(texto);
        return {};
    case 8:
        // Asked before the closing window opens, so a refusal leaves the till as it was.
        recusaComCupomAberto(sessao_, sale::SaleSession::OperacaoCaixa::FechamentoCaixa);
        fechamento(true);
        return {};
    case 9:
        recusaComCupomAberto(sessao_, sale::SaleSession::OperacaoCaixa::Sangria);
        movimento(true, texto);
        return {};
    case 10:
        recusaComCupomAberto(sessao_, sale::SaleSession::OperacaoCaixa::Suprimento);
        movimento(false, texto);
        return {};
    case 11:
        cupomDoPedido(true, texto);
        return {};
    case 12:
        cupomDoPedido(false, texto);
        return {};
    case 13:
        recusaComCupomAberto(sessao_, sale::SaleSession::OperacaoCaixa::FechamentoOperador);
        fechamento(false);
        return {};
    case 14:
        sessao_.tela().Minimizar();
        return {};
    case 15:
        movimentosEstoque();
        return {};
    case 99:
        // The member is a replaceable function; calling an empty one would throw
        // bad_function_call, which tells the operator nothing.
        if (!PedidoVenda)
            throw EModulo("Pedido de venda não disponível neste caixa.");
        PedidoVenda(texto, id);
        return {};
    case 100:
        exportar(true);
        return {};
    case 101:
        exportar(false);
        return {};
    default:
        return {};
    }
}

// --- The commands ---------------------------------------------------------------------------------------

std::string TModuloComandos::gaveta() {
    // A till whose GAVETA_TIPO is not 1 skips the drawer, and the command still counts as done.
    if (sessao_.ParametroCaixa("GAVETA_TIPO") != 1)
        return {};
    const std::string r = sessao_.impressora().AbreGaveta(sessao_.principal().PortaGaveta);
    if (r != "OK")
        throw EModulo(r);
    return {};
}

// An exception while asking is logged and leaves `codigo` at 0, so it is refused like any other
// code that is not 107.
std::string TModuloComandos::statusSefaz() {
    int codigo = 0;
    try {
        sessao_.fiscal().ConfigurarNFCe();
        codigo = sessao_.fiscal().StatusServico();
    } catch (const std::exception &e) {
        sessao_.contexto().logs.Log(std::string("Status do serviço: ") + e.what());
    }
    if (codigo != 107)
        throw EModulo("Erro de status : 'SEFAZ OFFLINE'");
    return {};
}

// Reads a counter of this till without advancing it. The column name is joined into the SQL
// because a name cannot be bound, so it must come from fixed text in the code, as it does in the
// calls here, and not from a command.
std::string TModuloComandos::contador(const char *coluna) {
    Query q(sessao_.conexao(),
            std::string("select ") + coluna + " as N from parametros where COD_CAIXA = :caixa");
    q.bind(":caixa", sessao_.modulo().CodCaixa).exec();
    if (!q.next())
        throw EModulo("Parâmetros do caixa não encontrados.");
    return std::to_string(q.inteiro("N"));
}

std::string TModuloComandos::cancelaUltimo() {
    if (!CancelaCupomFechado(""))
        throw EModulo("Erro de cancelamento de cupom : 'SEFAZ OFFLINE'");
    return {};
}

// Reads PED plus the id plus ".xml", prints the drink's ticket, removes the file and answers
// "REALIZAR". Without that file it returns quietly.
void TModuloComandos::batido(const std::string &id) {
    const std::string arquivo = juntar(PastaComandos(), "PED" + id + ".xml");
    const Arquivo a = lerEntregue(arquivo, afastarDoModulo());
    if (!a.existe)
        return;
    if (a.emUso)
        throw EModulo("Arquivo em uso: PED" + id + ".xml");
    const NoXml doc = LerXmlArquivo(arquivo, a.conteudo);
    if (doc.filhos.empty())
        throw EModulo("Node do batido não encontrada.");
    // Only the first element under the root is read; it holds the size, the "batido" element and
    // the optional lists.
    const NoXml &bebida = doc.filhos.front();
    Batido b;
    b.tamanho = bebida.TextoFilho("tamanho");
    const NoXml *tipoBatido = bebida.Filho("batido");
    if (!tipoBatido)
        throw EModulo("Node \"batido\" não encontrada.");
    b.classe = tipoBatido->TextoFilho("tipo");
    // A missing list leaves the text empty. Each name is followed by ", ", so two fruits give
    // "Banana, Uva, " with the separator at the end too.
    if (const NoXml *frutas = bebida.Filho("Frutas"))
        for (const auto &f : frutas->filhos)
            b.frutas += f.TextoFilho("nome") + ", ";
    if (const NoXml *extras = bebida.Filho("extras"))
        for (const auto &x : extras->filhos)
            b.extras += x.TextoFilho("descricao") + ", ";
    if (b.tamanho == "X")
        return; // nothing to make: the ticket is not printed and the file stays
    // Printed before the file is removed: if printing throws, the order file is still there.
    ImprimeBatido(b);
    std::error_code e;
    fs::remove(arquivo, e);
    RespondeModulo(5, "REALIZAR", "", id);
    TrazModuloParaFrente();
}

// Prints for a drink ordered alone and, with `pedidoVenda`, for one that belongs to a sale order.
// The second case picks a layout with the configured suffix and fills in the customer's name.
void TModuloComandos::ImprimeBatido(const Batido &batido, bool pedidoVenda, const std::string &nomecli) {
    const std::string sufixo = pedidoVenda ? sessao_.modulo().SufixoDanfe : "";
    const std::string modelo =
        juntar(juntar(platform::os::PastaDoPrograma(), "Report"), "impmirvenasBatido" + sufixo + ".fr3");
    ImpressaoModulo::Variaveis v = {{"classebatido", batido.classe},
                                    {"tamanhobatido", batido.tamanho},
                                    {"listafrutas", batido.frutas},
                                    {"listaextras", batido.extras},
                                    {"numbatido", contador("MODULO_NUMPED")}};
    // The ticket shows the customer's name of a sale order; a drink made alone names nobody.
    v.emplace_back("nomecli", pedidoVenda ? nomecli : std::string());
    const auto &p = sessao_.principal();
    // The kitchen printer is preferred; a till without one prints the ticket on its receipt
    // printer.
    impressao->Imprimir(modelo, v,
                        p.PortaImpressoraCozinha.empty() ? p.PortaImpressora : p.PortaImpressoraCozinha);
}

// Registers the customer described in CLI.xml, a fixed name in the module folder that does not
// depend on the command's id. The id is used for the answer.
void TModuloComandos::novoCliente(const std::string &id) {
    const std::string arquivo = juntar(PastaModulo(), "CLI.xml");
    const Arquivo a = lerEntregue(arquivo, afastarDoModulo());
    if (!a.existe)
        return;
    if (a.emUso)
        throw EModulo("Arquivo em uso: CLI.xml");
    const NoXml doc = LerXmlArquivo(arquivo, a.conteudo);
    // A missing element becomes an empty text, so an incomplete form is still stored.
    const auto texto = [&doc](const char *nome) {
        const NoXml *f = doc.Filho(nome);
        return f ? f->texto : std::string();
    };
    auto &conexao = sessao_.conexao();
    {
        // The code and the row together: two commands never take the same code.
        Transaction t(conexao);
        // In the till's own band of codes, which no back-office import replaces.
        const long long codigo = backoffice::ProximoCodigoClienteCaixa(conexao);
        Query(conexao,
              "insert into cliente (CODIGO, NOME, CPF, CEP, ENDERECO, END_NUM, COMPLEMENTO, BAIRRO, "
              "CIDADE, UF, TELEFONE1, TELEFONE2, EMAIL, SITUACAO, EX) values (:CODIGO, :NOME, :CPF, "
              ":CEP, :ENDERECO, :END_NUM, :COMPLEMENTO, :BAIRRO, :CIDADE, :UF, :TELEFONE1, :TELEFONE2, "
              "'', 1, 0)")
            .bind(":CODIGO", codigo)
            .bind(":NOME", texto("nome"))
            .bind(":CPF", texto("cpf"))
            .bind(":CEP", texto("cep"))
            .bind(":ENDERECO", texto("endereco"))
            .bind(":END_NUM", texto("numero"))
            .bind(":COMPLEMENTO", texto("complemento"))
            .bind(":BAIRRO", texto("bairro"))
            .bind(":CIDADE", texto("cidade"))
            .bind(":UF", texto("uf"))
            .bind(":TELEFONE1", texto("telefone1"))
            .bind(":TELEFONE2", texto("telefone2"))
            .exec();
        t.commit();
    }
    std::error_code e;
    // Reached only after the commit, so a failed insert keeps the file with the customer's data.
    fs::remove(arquivo, e);
    RespondeModulo(6, "REALIZAR", "", id);
    TrazModuloParaFrente();
}

// Prints the customer's sheet from the whole row. `texto` must be the customer's code, and an
// unknown code throws.
void TModuloComandos::fichaCliente(const std::string &texto) {
    Query q(sessao_.conexao(), "select * from cliente where codigo = :codigo");
    q.bind(":codigo", LerInteiro(texto)).exec();
    if (!q.next())
        throw EModulo("Cliente " + texto + " não encontrado.");
    const ImpressaoModulo::Variaveis v = sale::VariaveisCliente(&q);
    impressao->Imprimir(juntar(juntar(platform::os::PastaDoPrograma(), "Report"), "InformacoesCliente.fr3"),
                        v, "");
}

// Hides the sale screen while the closing window is in use. Command 8 passes true and command 13
// passes false.
void TModuloComandos::fechamento(bool fecharCaixa) {
    sessao_.tela().Ocultar();
    sessao_.janelas().Fechamento(fecharCaixa);
    sessao_.tela().Exibir();
}

// Splits at the first semicolon, so the reason may contain others: "50;Troco; caixa 2" gives "50"
// and "Troco; caixa 2".
void TModuloComandos::movimento(bool sangria, const std::string &texto) {
    const auto separador = texto.find(';');
    if (separador == std::string::npos)
        throw EModulo("Comando sem valor e motivo (valor;motivo): '" + texto + "'");
    const double valor = LerDecimalRegional(texto.substr(0, separador));
    if (valor <= 0)
        throw EModulo("Favor informar um valor MAIOR que ZERO!");
    const std::string erro = MovimentoCaixa(sangria, valor, texto.substr(separador + 1));
    if (!erro.empty())
        throw EModulo(erro);
}

// The coupon that carries the order number within the till's period (from its opening to now); a
// number that none carries is an error, never the latest coupon.
void TModuloComandos::cupomDoPedido(bool cancelar, const std::string &texto) {
    // Cancelling looks for the number as sent, reprinting for the one after it: "41" means order
    // 41 for the first and 42 for the second.
    const long long pedido = LerInteiro(texto) + (cancelar ? 0 : 1);
    const QDateTime abertura = sessao_.principal().DataAbertura;
    const QDateTime agora = sessao_.relogio().Agora();
    // Date and time are separate columns, so the time counts only on the first and last day. With
    // an opening at 18:00, a coupon of 17:59 that day is left out, while one of 08:00 the next day
    // is found. If several coupons carry the number, the highest NUMERO is taken.
    Query q(sessao_.conexao(), "select NUMERO from cupom where NUMPED = :num and (DATA > :datai or (DATA = "
                               ":datai and HORA >= :horai)) and (DATA < :dataf or (DATA = :dataf and HORA <= "
                               ":horaf)) order by NUMERO desc");
    // DATA is compared with midnight of each day, so the time part must not be bound together with
    // it.
    q.bind(":num", pedido)
        .bind(":datai", QDateTime(abertura.date(), QTime(0, 0)))
        .bind(":horai", abertura.time())
        .bind(":dataf", QDateTime(agora.date(), QTime(0, 0)))
        .bind(":horaf", agora.time())
        .exec();
    if (!abertura.isValid() || !q.next())
        throw EModulo("Pedido " + std::to_string(pedido) + " não encontrado nas vendas deste caixa.");
    const std::string numero = q.texto("NUMERO");
    sessao_.contexto().logs.Log("Mirvenas - Pedido " + std::to_string(pedido) + " - " + numero +
                                (cancelar ? " Cancelado." : " reimpresso."));
    if (cancelar) {
        if (!CancelaCupomFechado(numero))
            throw EModulo("Erro de cancelamento de cupom : 'SEFAZ OFFLINE'");
    } else if (!ReimprimeCupomFechado(numero)) {
        throw EModulo("Erro de reimpressao de cupom : '?'");
    }
}

// Takes stock movements from MOVESTQ.xml, one for each element under the root. The file is removed
// once the whole list has gone through.
void TModuloComandos::movimentosEstoque() {
    const std::string arquivo = juntar(PastaModulo(), "MOVESTQ.xml");
    const Arquivo a = lerEntregue(arquivo, afastarDoModulo());
    if (!a.existe)
        return;
    if (a.emUso)
        throw EModulo("Arquivo em uso: MOVESTQ.xml");
    const NoXml doc = LerXmlArquivo(arquivo, a.conteudo);
    for (const auto &movimento : doc.filhos) {
        if (movimento.filhos.size() < 2)
            throw EModulo("Movimento de estoque incompleto: " + movimento.nome);
        // The fields are taken by position, not by name: first the product code, then the
        // quantity. Their order in the file therefore matters.
        BaixaItemModulo(static_cast<int>(LerInteiro(movimento.filhos[0].texto)),
                        LerDecimalRegional(movimento.filhos[1].texto));
    }
    std::error_code e;
    fs::remove(arquivo, e);
}

// Records one stock withdrawal at the current sale price, in a transaction of its own.
void TModuloComandos::BaixaItemModulo(int codigo, double qtde) {
    auto &conexao = sessao_.conexao();
    Query q(conexao,
            "Select estoque.codigo, estoque.cod_barra, estoque.Nome, estoque.unidade, "
            "estoque.preco_venda, sequencia.baixa from estoque, sequencia where estoque.codigo = :cod "
            "or estoque.codigo = :cod6");
    const std::string numero = std::to_string(codigo);
    // Codes may be stored plain or filled up to six digits, so both forms are searched: 42 looks
    // for "42" and "000042". The six-digit form is the one recorded.
    const std::string seis = numero.size() < 6 ? std::string(6 - numero.size(), '0') + numero : numero;
    q.bind(":cod", numero).bind(":cod6", seis).exec();
    // A code that is not in stock is passed over without an error, so the rest of the list
    // continues.
    if (!q.next())
        return;
    // The price is rounded to three decimals and the total to two: 1.5 at 2.345 is 3.5175, stored
    // as 3.52.
    const double unitario = std::round(q.real("preco_venda") * 1000.0) / 1000.0;
    Transaction t(conexao);
    Query(conexao, "insert into BAIXA_ITENS (DATA, CODBAIXA, CODPRODUTO, PRODUTO, UNIDADE, QTDE, UNITARIO, "
                   "TOTAL, EX) values (:DATA, :CODBAIXA, :CODPRODUTO, :PRODUTO, :UNIDADE, :QTDE, :UNITARIO, "
                   ":TOTAL, 0)")
        .bind(":DATA", sessao_.relogio().Agora())
        .bind(":CODBAIXA", std::to_string(q.inteiro("baixa")) + "/PBE")
        .bind(":CODPRODUTO", seis)
        .bind(":PRODUTO", q.texto("Nome"))
        .bind(":UNIDADE", q.texto("unidade"))
        .bind(":QTDE", qtde)
        .bind(":UNITARIO", unitario)
        .bind(":TOTAL", std::round(qtde * unitario * 100.0) / 100.0)
        .exec();
    // Advanced in the same transaction as the insert, so a number is not used up without its row.
    // After "17/PBE" the counter stands at 18, and an empty counter becomes 1.
    Query(conexao, "update sequencia set baixa = coalesce(baixa, 0) + 1").exec();
    t.commit();
}

void TModuloComandos::exportar(bool tudo) {
    ExportaCatalogo(sessao_.conexao(), PastaModulo(), tudo);
}

// --- Registration ---------------------------------------------------------------------------------------

void RegistrarModuloPedidos() {
    // Puts the command module into the sale session's factory slot. It has to run before a session
    // asks for its order module, and a later assignment would replace this one.
    sale::FabricaModuloPedidosRegistrada() =
        [](sale::SaleSession &sessao) -> std::unique_ptr<sale::ModuloPedidos> {
        return std::make_unique<TModuloComandos>(sessao);
    };
}

} // namespace zv::orders
