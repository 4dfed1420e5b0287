/*
 * Carries card and cheque payments through a separate manager program by exchanging text files in
 * its REQ and RESP folders. A payment first asks with ATV whether the manager is active, then
 * sends CRT or CHQ, waits for the status file and the response, and turns the receipt lines into
 * TEF.Imp; a later CNF or NCN closes the transaction. The steps share the state behind e_: each
 * leaves its outcome in TefErro for the next one to test, and fields read from a response stay in
 * TefCampos to fill the request that follows. A local copy of the response lets an interrupted
 * transaction be found again after a restart.
 */
#include "tef/TefDiscado.h"

#include "fiscal/base/texto.h"
#include "platform/os/ArquivoEntregue.h"
#include "tef/FscTEFArquivo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zv::tef {

namespace fs = std::filesystem;

namespace {

// The fields the unit keeps, in slot order.
constexpr const char *kCampos[33] = {"002", "003", "004", "005", "006", "007", "008", "009", "010",
                                     "011", "012", "013", "014", "015", "016", "017", "022", "023",
                                     "024", "025", "026", "027", "030", "031", "032", "033", "034",
                                     "035", "036", "037", "038", "039", "040"};

// Which request carries which field.
struct CampoRequisicao {
    // An inclusive range of field numbers as text; 005 to 008 stands for four fields.
    const char *primeiro, *ultimo;
    // Compared by content with the header being sent. A header in no row, such as ATV or ADM, goes
    // out with just 000-000, 001-000 and the closing 999-999.
    std::initializer_list<const char *> headers;
};
// The rows are walked from top to bottom, so their order is the order of the fields in the
// request: a CNF carries 002, 010, 012 and 027, as far as they are filled.
const CampoRequisicao kRequisicao[] = {
    {"002", "002", {"CHQ", "CRT", "CNC", "CNF", "NCN"}},
    {"003", "003", {"CHQ", "CRT", "CNC"}},
    {"004", "004", {"CRT"}},
    {"005", "008", {"CHQ", "CNC"}},
    {"010", "010", {"CNC", "CNF", "NCN"}},
    {"012", "012", {"CNC", "CNF", "NCN"}},
    {"022", "023", {"CNC"}},
    {"027", "027", {"CNF", "NCN"}},
    {"033", "039", {"CHQ", "CNC"}},
};

// The value starts after the ten characters of a prefix like "003-000 = ", so "003-000 = 1050"
// gives "1050". A line of ten characters or fewer has no value and gives empty text.
std::string valorLinha(const std::string &linha) {
    return linha.size() > 10 ? base::Aparar(linha.substr(10)) : std::string();
}

// The lines of a file the manager hands over; ok only when it is a regular file (a pipe under that name
// is never opened: it would hold the till).
std::vector<std::string> lerLinhas(const std::string &arquivo, bool &ok) {
    std::vector<std::string> linhas;
    std::optional<std::string> texto;
    try {
        texto = LerArquivoComum(arquivo);
    } catch (const std::exception &) {
        // A read that throws ends like a file that cannot be handed over: ok is false and the list
        // is empty, so callers need no handler of their own.
        texto.reset();
    }
    // ok tells that the file was read, not that it has content; callers that need a first line
    // also test for an empty list.
    ok = texto.has_value();
    if (!ok)
        return linhas;
    std::istringstream f(*texto);
    for (std::string l; std::getline(f, l);) {
        // getline splits at the line feed only. The carriage return left at the end would
        // otherwise stay in the line.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        linhas.push_back(l);
    }
    return linhas;
}

bool existe(const std::string &arquivo) {
    // The error_code form does not throw on a file system error; an entry that cannot be examined
    // counts as absent.
    std::error_code ec;
    return fs::exists(arquivo, ec);
}

void apagar(const std::string &arquivo) {
    // A missing file is no error, and a failed removal goes unreported, so callers carry on either
    // way.
    std::error_code ec;
    fs::remove(arquivo, ec);
}

// The text holds whole cents: "1050" is divided by 100 to 10.50 before it is formatted.
std::string valorBr(const std::string &centavos) {
    return base::FormatarValorBr(base::TextoParaNumeroPadrao(centavos, 0) / 100.0, "###,###,##0.00");
}

// A folder of the manager, owned by the till's user and group only.
void criarPasta(const std::string &pasta) {
    // An existing folder is left as it stands, its mode included.
    std::error_code ec;
    if (fs::exists(pasta, ec))
        return;
    // The umask may narrow the mode of a new folder, hence the explicit chmod. It reaches the last
    // folder of the path only, which is why TefPreparaCampos sets the mode of the manager's root
    // itself.
    fs::create_directories(pasta, ec);
    ::chmod(pasta.c_str(), 0770);
}

// The till's own files in its TEF folder, which the manager's group may write too: each written as a new
// file renamed over the name, never through a link or pipe laid there. Empty when written, else the reason.
std::string gravarLocal(const std::string &arquivo, const std::string &conteudo) {
    // The exception becomes returned text so that the caller decides what a failure means: for
    // gp.tmp and TEFParc.txt it is just logged, for TEF.Imp it also sets TefErro.
    try {
        platform::os::GravarArquivoComum(arquivo, conteudo, true);
        return {};
    } catch (const std::exception &e) {
        return e.what();
    }
}

// Writes the request under its temporary name as a new file of our own. The manager's group may write in
// REQ: whatever else stands under that name (a link that would carry the request into one of the till's
// files, a pipe that would hold the till at the payment, a folder) is refused without being opened; a
// regular file a stop left there is removed first (a hard link loses only that name). Empty when written,
// else the reason.
std::string gravarPedido(const std::string &tmp, const std::string &texto) {
    const auto tipo = platform::os::TipoDaEntrada(tmp);
    if (tipo == platform::os::TipoEntrada::Comum)
        ::unlink(tmp.c_str());
    else if (tipo != platform::os::TipoEntrada::Ausente)
        return tmp + " é " + platform::os::DescricaoEntrada(tipo);
    // O_EXCL never opens what stands there, a link or a pipe laid down meanwhile included.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    // An entry that appeared under the name since the check above makes the open fail, and the
    // request is refused.
    if (fd < 0)
        return tmp + ": " + std::strerror(errno);
    int erro = 0;
    // write may take only part of the text, so each pass goes on from the count already written.
    // An interrupted call is repeated; a return of zero is turned into EIO, otherwise the loop
    // could run forever.
    for (size_t escritos = 0; !erro && escritos < texto.size();) {
        const ssize_t n = ::write(fd, texto.data() + escritos, texto.size() - escritos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            erro = n < 0 ? errno : EIO;
        else
            escritos += static_cast<size_t>(n);
    }
    // close can report a write error that came late; an error found earlier keeps precedence, as
    // it is the first cause.
    if (::close(fd) != 0 && !erro)
        erro = errno;
    // The partial file is removed, and the non-empty result keeps enviaComando from renaming it
    // into place.
    if (erro) {
        ::unlink(tmp.c_str());
        return tmp + ": " + std::strerror(erro);
    }
    return {};
}

} // namespace

TTefDiscado::TTefDiscado(TEstadoTefDiscado &estado, std::string unidadeSistema, std::string pastaLocal,
                         HostTefDiscado host)
    : e_(estado), unidade_(std::move(unidadeSistema)), host_(std::move(host)) {
    // Paths are built by plain concatenation, so both folders need a closing slash. An empty one
    // stays empty, since a lone slash would name the root folder.
    if (!unidade_.empty() && unidade_.back() != '/')
        unidade_ += '/';
    if (!pastaLocal.empty() && pastaLocal.back() != '/')
        pastaLocal += '/';
    e_.TefPastaLocal = pastaLocal;
    // A manager folder already in the state is kept; it serves until TefPreparaCampos chooses one
    // by manager type.
    if (e_.TefPastaGerenciador.empty())
        e_.TefPastaGerenciador = unidade_ + "TEF_DIAL/";
}

// The host's callbacks are optional. Calling an empty std::function throws, so each is tested
// before use.
void TTefDiscado::log(const std::string &linha) {
    if (host_.Log)
        host_.Log("TEF discado: " + linha);
}

// The text is stored before the host is called, so it is there even when no window can be shown.
void TTefDiscado::aviso(const std::string &texto, const std::string &titulo) {
    e_.TefMensagem = texto;
    if (host_.Aviso)
        host_.Aviso(texto, titulo);
}

// The slot is the position of the three digits in kCampos: "003-000" gives slot 1. The pointer
// leads into the shared state, so writing through it changes the field. Callers with a code taken
// from a file must test for null; those with a literal code from the table dereference it
// directly.
std::string *TTefDiscado::Campo(const std::string &codigo) {
    if (codigo.size() < 7 || codigo.compare(3, 4, "-000") != 0)
        return nullptr;
    for (size_t i = 0; i < 33; ++i)
        if (codigo.compare(0, 3, kCampos[i]) == 0)
            return &e_.TefCampos[i];
    return nullptr;
}

std::string TTefDiscado::VerificaPastas() {
    for (const std::string &pasta : {e_.TefPastaGerenciador, e_.TefPastaGerenciador + "REQ",
                                     e_.TefPastaGerenciador + "RESP", e_.TefPastaLocal}) {
        // Only write access for others is refused; group write is accepted because criarPasta
        // grants it. A folder that does not exist yet is passed over, so the check belongs after
        // the folders are made.
        struct stat st {};
        if (::stat(pasta.c_str(), &st) == 0 && (st.st_mode & S_IWOTH))
            return "A pasta do TEF " + pasta +
                   " pode ser alterada por qualquer usuário. O TEF discado não será usado até que ela seja "
                   "protegida.";
    }
    return {};
}

void TTefDiscado::TefPreparaCampos() {
    // Values left from the previous payment would otherwise go out in the next request.
    for (auto &c : e_.TefCampos)
        c.clear();
    static const char *const pastas[] = {"TEF_DIAL/", "TEF_DISC/", "HiperTEF/HiperLINK/"};
    // A type outside 0 to 2 would index past the table, so it falls back to 0: type 7 uses
    // TEF_DIAL.
    const int tipo = e_.TefTipoGerenciador >= 0 && e_.TefTipoGerenciador <= 2 ? e_.TefTipoGerenciador : 0;
    e_.TefPastaGerenciador = unidade_ + pastas[tipo];
    criarPasta(e_.TefPastaGerenciador + "REQ");
    criarPasta(e_.TefPastaGerenciador + "RESP");
    ::chmod(e_.TefPastaGerenciador.c_str(), 0770);
}

// Success leaves TefErro untouched, so the caller must have it at "0" beforehand to tell the
// outcome.
void TTefDiscado::TefProximaIdentificacao() {
    const std::string arquivo = e_.TefPastaLocal + "TEFDelphi.dat";
    try {
        criarPasta(e_.TefPastaLocal);
        // Without a counter file the count starts from 0 and the first request gets number 1.
        int32_t valor = 0;
        if (existe(arquivo)) {
            const std::optional<std::string> lido = LerArquivoComum(arquivo);
            // A short file is an error rather than a fresh start, which would hand out numbers
            // already used.
            if (!lido || lido->size() < 4)
                throw std::runtime_error("leitura");
            const auto *b = reinterpret_cast<const unsigned char *>(lido->data());
            // Low byte first, whatever the machine's own order. The bytes 2C 01 00 00 give 300;
            // the next number, 301, is written as 2D 01 00 00. The unsigned casts keep the shift
            // of the top byte out of the sign bit.
            valor =
                static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        }
        ++valor;
        const auto u = static_cast<uint32_t>(valor);
        const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
        // The new number is on disk before the state takes it. If the write throws,
        // TefIdentificacao keeps its old value and no request is sent.
        platform::os::GravarArquivoComum(arquivo, std::string(b, 4), true);
        e_.TefIdentificacao = valor;
    } catch (const std::exception &ex) {
        log("identificação: " + std::string(ex.what()) + " em " + arquivo);
        e_.TefErro = "1";
    }
}

void TTefDiscado::TefExistePendente(const std::string &modo) {
    const std::string resp = e_.TefPastaGerenciador + "RESP/IntPos.001";
    std::error_code ec;
    // An empty response does not count as pending. file_size returns the largest possible number
    // on failure, so without the test of ec a failed look would pass as a pending operation.
    const bool ha = fs::exists(resp, ec) && fs::file_size(resp, ec) > 0 && !ec;
    // Here "1" means that nothing is pending, not that a step failed; callers for which that is
    // normal set it back to "0".
    e_.TefErro = ha ? "0" : "1";
    if (!ha && modo == "S")
        aviso("Não existe nenhuma operação pendente!", "Atenção!");
}

void TTefDiscado::TefEnviaComando(const std::string &header) {
    e_.TefErro = "0";
    enviaComando(header);
}

void TTefDiscado::enviaComando(const std::string &header) {
    const std::string req = e_.TefPastaGerenciador + "REQ/";
    const std::string tmp = req + "IntPos.tmp";
    const std::string pedido = req + "IntPos.001";
    // A request the manager never took would keep every new one from reaching it.
    if (existe(pedido)) {
        log("o gerenciador não retirou o pedido anterior (" + pedido + "); " + header + " não enviado");
        e_.TefErro = "1";
        return;
    }
    // CNF and NCN must name the transaction they close. Its fields are taken from the response
    // still in RESP, so this also works after a restart, when TefCampos is empty.
    if (header == "CNF" || header == "NCN") {
        TefExistePendente("S");
        if (e_.TefErro == "0") {
            bool ok = false;
            const std::string resp = e_.TefPastaGerenciador + "RESP/IntPos.001";
            // These four codes are all in kCampos, so the result of Campo can be dereferenced
            // without a test.
            for (const auto &l : lerLinhas(resp, ok))
                for (const char *c : {"002-000", "010-000", "012-000", "027-000"})
                    if (l.compare(0, 7, c) == 0)
                        *Campo(c) = valorLinha(l);
            apagar(resp);
        }
        // Finding no pending response does not stop the command; it goes out with the fields
        // already in memory.
        e_.TefErro = "0";
    }
    TefProximaIdentificacao();
    if (e_.TefErro != "0")
        return;
    // Status and response are matched against this number, the one written in the request.
    const int id = e_.TefIdentificacao;
    std::ostringstream f;
    f << "000-000 = " << header << "\r\n001-000 = " << id << "\r\n";
    for (const auto &r : kRequisicao) {
        bool leva = false;
        for (const char *h : r.headers)
            leva = leva || header == h;
        if (!leva)
            continue;
        for (int n = std::stoi(r.primeiro); n <= std::stoi(r.ultimo); ++n) {
            char codigo[8];
            // Turns the number back into a field code: 5 gives "005-000", seven characters that
            // fill the buffer with the terminator.
            std::snprintf(codigo, sizeof codigo, "%03d-000", n);
            const std::string *v = Campo(codigo);
            // A blank field is left out of the request altogether instead of being sent without a
            // value.
            if (v && !base::Aparar(*v).empty())
                f << codigo << " = " << *v << "\r\n";
        }
    }
    f << "999-999 = 0\r\n";
    if (const std::string motivo = gravarPedido(tmp, f.str()); !motivo.empty()) {
        log("pedido " + header + " recusado: " + motivo);
        aviso("Não foi possível gravar o pedido ao gerenciador do TEF: " + motivo + ".", "Atenção!");
        e_.TefErro = "1";
        return;
    }
    std::error_code ec;
    // Renaming inside one folder puts the finished request under its final name in a single step,
    // so a manager watching for IntPos.001 cannot pick up a half-written one.
    fs::rename(tmp, pedido, ec);
    if (ec) {
        log("não foi possível entregar " + pedido + ": " + ec.message());
        apagar(tmp);
        e_.TefErro = "1";
        return;
    }
    TefAguardaStatus(header, id);
    // For other headers, such as ATV, CNF and NCN, the exchange ends with the status.
    if (e_.TefErro == "0" && (header == "ADM" || header == "CHQ" || header == "CRT" || header == "CNC"))
        TefLeResposta(header, id);
}

void TTefDiscado::TefAguardaStatus(const std::string &header, int identificacao) {
    const std::string sts = e_.TefPastaGerenciador + "RESP/IntPos.Sts";
    // The count starts at 0 and includes the limit, so a limit of 7 allows eight pauses: about
    // eight seconds at the default of 1000 ms.
    for (int esperas = 0; !existe(sts) && esperas <= e_.TefLimiteStatus; ++esperas) {
        std::this_thread::sleep_for(PausaStatus);
        if (host_.ProcessarMensagens)
            host_.ProcessarMensagens();
    }
    // The loop ends both when the file arrives and when the patience runs out; this second look
    // tells which.
    if (!existe(sts)) {
        log("sem status do gerenciador para " + header);
        e_.TefErro = "1";
        return;
    }
    bool ok = false;
    const auto linhas = lerLinhas(sts, ok);
    // The first line must repeat the header sent. The number is compared only when the second line
    // carries 001-000; a status without it is accepted on the header alone.
    bool valido = ok && !linhas.empty() && base::Aparar(linhas[0]) == "000-000 = " + header;
    if (valido && linhas.size() > 1 && linhas[1].compare(0, 7, "001-000") == 0)
        valido = valorLinha(linhas[1]) == std::to_string(identificacao);
    if (!valido) {
        log("status inválido para " + header + " " + std::to_string(identificacao));
        e_.TefErro = "1";
    }
    // Removed whether valid or not, or the next command would find it at once and take it for its
    // own status.
    apagar(sts);
}

void TTefDiscado::TefLeResposta(const std::string &header, int identificacao) {
    const std::string resp = e_.TefPastaGerenciador + "RESP/IntPos.001";
    const std::string local = e_.TefPastaLocal + "IntPos.001";
    const std::string id = std::to_string(identificacao);
    // One deadline covers both the wait for the response and the making of the local copy. The
    // steady clock is not moved by a change of the system time.
    const auto limite = std::chrono::steady_clock::now() + LimiteResposta;
    auto esgotado = [&] { return std::chrono::steady_clock::now() >= limite; };
    // 1. The response of this request (an older one is thrown away).
    for (;;) {
        if (esgotado()) {
            log("o gerenciador não respondeu ao " + header + " " + id + " no tempo limite");
            e_.TefErro = "1";
            return;
        }
        if (!existe(resp)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // The name can show up before its content is complete; the pause gives the writer time to
        // finish.
        std::this_thread::sleep_for(PausaResposta);
        bool ok = false;
        const auto linhas = lerLinhas(resp, ok);
        if (const auto tipo = platform::os::TipoDaEntrada(resp);
            !ok && tipo != platform::os::TipoEntrada::Comum && tipo != platform::os::TipoEntrada::Ausente) {
            // A pipe or device under the response's name is no response: thrown away unread.
            log("resposta desprezada: " + resp + " é " + platform::os::DescricaoEntrada(tipo));
            apagar(resp);
            continue;
        }
        if (!ok) {
            // A regular file that could not be read, or one that vanished meanwhile, is tried
            // again. The smaller value wins so that a short limit is not overrun by the pause:
            // with a limit of 200 ms the pause is 200 ms.
            std::this_thread::sleep_for(
                std::min<std::chrono::milliseconds>(std::chrono::seconds(5), LimiteResposta));
            continue;
        }
        std::string lido;
        for (const auto &l : linhas)
            if (l.compare(0, 7, "001-000") == 0) {
                lido = valorLinha(l);
                break;
            }
        if (lido == id)
            break;
        apagar(resp);
    }
    // 2. The local copy, kept until the transaction is finished.
    criarPasta(e_.TefPastaLocal);
    for (;;) {
        std::error_code ec;
        fs::copy_file(resp, local, fs::copy_options::overwrite_existing, ec);
        if (existe(local))
            break;
        if (esgotado()) {
            log("não foi possível copiar a resposta para " + local);
            e_.TefErro = "1";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // 3. Its fields, and the instalments.
    bool ok = false;
    const auto linhas = lerLinhas(local, ok);
    // The first line must repeat the header; it is dealt with here, so the loop below starts at
    // index 1.
    if (!ok || linhas.empty() || base::Aparar(linhas[0]) != "000-000 = " + header) {
        e_.TefErro = "1";
        return;
    }
    // The dash stands for a response without field 028-000, so that an absent field is not
    // mistaken for a reported "0". The field has no slot in TefCampos, hence the local variable.
    std::string linhasComprovante = "-";
    for (size_t i = 1; i < linhas.size(); ++i) {
        const std::string &l = linhas[i];
        const std::string codigo = l.substr(0, 7);
        const std::string valor = valorLinha(l);
        if (codigo == "001-000" && valor != id) {
            e_.TefErro = "1";
            return;
        }
        if (codigo == "028-000")
            linhasComprovante = valor;
        // Codes without a slot are skipped; when a code comes twice, the later value stays.
        if (auto *c = Campo(codigo))
            *c = valor;
        if (codigo == "018-000") {
            // Two digits at most; a count past an int's range made the conversion undefined.
            const int n = static_cast<int>(std::clamp(base::TextoParaNumeroPadrao(valor, 0), 0.0, 99.0));
            std::ostringstream parc;
            // Each instalment takes up to three of the lines that follow, so a count of 2 uses
            // six. Advancing i here keeps the outer loop from reading them again, and the bound
            // ends the work early when the file is cut short.
            for (int p = 1; p <= n && i + 1 < linhas.size(); ++p) {
                std::string v19, v20, v21;
                // The code at the start of the line picks the variable, so 019, 020 and 021 may
                // come in any order within a group.
                for (int k = 0; k < 3 && i + 1 < linhas.size(); ++k) {
                    const std::string &pl = linhas[++i];
                    const std::string c3 = pl.substr(0, 3);
                    (c3 == "019" ? v19 : c3 == "020" ? v20 : v21) = valorLinha(pl);
                }
                // An instalment without a 019 value gets no row. A row is the two-digit number,
                // that value, then the other two filled to 12 characters each.
                if (!v19.empty())
                    parc << (p < 10 ? "0" : "") << p << v19 << base::PreencherDireita(v20, 12)
                         << base::PreencherDireita(v21, 12) << "\r\n";
            }
            if (const std::string erro = gravarLocal(e_.TefPastaLocal + "TEFParc.txt", parc.str());
                !erro.empty())
                log(erro);
        }
    }
    // 4. What the manager tells the operator.
    std::string &texto = *Campo("030-000");
    // texto refers to the slot itself, so the suffix added below remains in field 030-000; the
    // status is a copy.
    const std::string status = *Campo("009-000");
    if (!base::Aparar(texto).empty()) {
        const std::string docto = Campo("002-000")->empty() ? "" : "Docto No: " + *Campo("002-000");
        const std::string valor = Campo("003-000")->empty() ? "" : "Valor: " + valorBr(*Campo("003-000"));
        const std::string rede = Campo("010-000")->empty() ? "" : "Rede: " + *Campo("010-000");
        if (status != "0")
            texto += " - Status " + status;
        // Status "0" with receipt lines, or without field 028-000, uses the timed message window.
        // A line count of "0" gives a box with the text alone. Otherwise the transaction was
        // refused, and the box also shows network, document and amount.
        if (status == "0" && linhasComprovante != "0")
            MostraMensagemTef("", "", "", texto);
        else if (linhasComprovante == "0")
            aviso("\r\n\r\n\r\n" + texto, "Atenção");
        else
            aviso(rede + "\r\n" + docto + "\r\n" + valor + "\r\n" + texto, "Atenção");
    }
    // 5.
    if (status != "0") {
        // With TefErro at "1" TefCartao and TefCheque skip the receipt, so the response is not
        // needed in RESP any longer.
        e_.TefErro = "1";
        apagar(resp);
    }
}

void TTefDiscado::TefGeraComprovante() {
    e_.TefErro = "0";
    // The receipt is read from the response that TefLeResposta leaves in RESP, so it must run
    // before CNF or NCN removes that file.
    TefExistePendente("S");
    if (e_.TefErro != "0")
        return;
    bool ok = false;
    std::vector<std::string> via;
    for (const auto &l : lerLinhas(e_.TefPastaGerenciador + "RESP/IntPos.001", ok))
        if (base::Aparar(l.substr(0, 3)) == "029") {
            std::string v = valorLinha(l);
            // One pair of enclosing quotes is taken off; the size test keeps a lone quote from
            // counting as both ends. The trim came earlier, so spaces inside the quotes survive
            // and keep the layout of the receipt.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            via.push_back(v);
        }
    const std::string imp = e_.TefPastaLocal + "TEF.Imp";
    if (via.empty()) {
        // A transaction without receipt lines is no failure, but the text of an earlier one must
        // not remain to be taken for this one.
        apagar(imp);
        return;
    }
    std::string f;
    // The receipt is written twice, each copy followed by three lines of blanks: ten lines make a
    // file of 26.
    for (int copia = 0; copia < 2; ++copia) {
        for (const auto &l : via)
            f += l + "\r\n";
        f += "   \r\n   \r\n   \r\n";
    }
    if (const std::string erro = gravarLocal(imp, f); !erro.empty()) {
        log(erro);
        e_.TefErro = "1";
    }
}

void TTefDiscado::TefVerificaAtivo() {
    // Once the operator gave up on the manager, each later step of the same payment fails at once rather
    // than wait for it and ask again.
    if (inativo_) {
        e_.TefErro = "1";
        return;
    }
    criarPasta(e_.TefPastaLocal);
    TefEnviaComando("ATV");
    while (e_.TefErro != "0") {
        // Without a way to ask, the answer counts as No; otherwise the loop could go on without
        // end.
        if (!host_.Pergunta || !host_.Pergunta("Gerenciador Padrão não está ativo!", "Atenção")) {
            e_.TefErro = "1";
            // Holds until pagamento or TefPendente clears it.
            inativo_ = true;
            return;
        }
        TefEnviaComando("ATV");
    }
}

void TTefDiscado::TefCartao() {
    // Each step runs only if the one before left TefErro at "0", so its final value speaks for the
    // whole chain.
    TefVerificaAtivo();
    if (e_.TefErro == "0")
        TefEnviaComando("CRT");
    if (e_.TefErro == "0")
        TefGeraComprovante();
}

void TTefDiscado::TefCheque() {
    TefVerificaAtivo();
    if (e_.TefErro == "0")
        TefEnviaComando("CHQ");
    if (e_.TefErro == "0")
        TefGeraComprovante();
}

void TTefDiscado::TefConfirma() {
    TefEnviaComando("CNF");
    // The receipt text is dropped only once the manager has acknowledged the CNF with a valid
    // status.
    if (e_.TefErro == "0")
        apagar(e_.TefPastaLocal + "TEF.Imp");
    apagar(e_.TefPastaLocal + "IntPos.001");
}

void TTefDiscado::TefNaoConfirma() {
    e_.TefErro = "0";
    TefExistePendente("S");
    if (e_.TefErro == "0") {
        const std::string resp = e_.TefPastaGerenciador + "RESP/IntPos.001";
        bool ok = false;
        // Read from the file rather than TefCampos, which is empty when a transaction is undone
        // after a restart.
        std::string nsu, valor, rede;
        for (const auto &l : lerLinhas(resp, ok)) {
            if (l.compare(0, 7, "012-000") == 0)
                nsu = valorLinha(l);
            else if (l.compare(0, 7, "003-000") == 0)
                valor = valorLinha(l);
            else if (l.compare(0, 7, "010-000") == 0)
                rede = valorLinha(l);
        }
        const std::string textoValor = "Valor:" + valorBr(valor);
        // A response with none of the three identifies no transaction, so it is removed without
        // sending anything.
        if (rede.empty() && nsu.empty() && valor.empty()) {
            apagar(resp);
        } else {
            aviso("Cancelada a transação:\r\nRede: " + rede + "\r\nDoc No: " + nsu + "\r\n" + textoValor,
                  "Atenção");
            // enviaComando reads the response again for the fields of the NCN, so it must still be
            // in RESP at this point.
            TefEnviaComando("NCN");
        }
    }
    apagar(e_.TefPastaLocal + "IntPos.001");
}

void TTefDiscado::TefLimpaArquivos() {
    e_.TefErro = "0";
    const std::string &p = e_.TefPastaGerenciador;
    const std::string &l = e_.TefPastaLocal;
    // Neither copy of the response is in this list: they are the trace of a transaction left open.
    for (const std::string &a : {p + "REQ/IntPos.tmp", p + "REQ/IntPos.001", p + "RESP/IntPos.Sts",
                                 l + "TEF.Imp", l + "TEFParc.txt"})
        apagar(a);
    // A local copy with no counterpart in RESP is put back there, where TefExistePendente looks. A
    // response already in RESP is not overwritten.
    if (existe(l + "IntPos.001") && !existe(p + "RESP/IntPos.001")) {
        std::error_code ec;
        fs::copy_file(l + "IntPos.001", p + "RESP/IntPos.001", ec);
        if (ec) {
            log("não foi possível devolver a resposta pendente: " + ec.message());
            e_.TefErro = "1";
        }
    }
}

void TTefDiscado::TefPendente() {
    inativo_ = false;
    // Must come before the pending check, since it may restore the response which that check looks
    // for.
    TefLimpaArquivos();
    if (e_.TefErro != "0")
        return;
    TefExistePendente("N");
    if (e_.TefErro != "0") {
        // Having nothing pending is the normal case at this point, so the "1" is turned back into
        // success.
        e_.TefErro = "0";
        return;
    }
    TefVerificaAtivo();
    TefNaoConfirma();
}

void TTefDiscado::MostraMensagemTef(const std::string &l1, const std::string &l2, const std::string &l3,
                                    const std::string &l4) {
    if (host_.Mensagem)
        host_.Mensagem({l1, l2, l3, l4}, e_.TefSegundosMensagem);
}

// The order matters: TefPreparaCampos clears the fields, so document and amount are set after it.
// The amount travels in whole cents, rounded because 19.99 times 100 can come out just below 1999
// and a plain cast would give 1998.
bool TTefDiscado::pagamento(int bandeira, const std::string &coo, double valor, bool cheque) {
    e_.TefErro = "0";
    inativo_ = false;
    criarPasta(e_.TefPastaLocal);
    // 1.
    const char *gerenciador = "REDECARD";
    // Every network but the two tested below uses type 0; Tef_Visanet, for example, goes through
    // TEF_DIAL.
    e_.TefTipoGerenciador = 0;
    if (bandeira == Tef_TecBan) {
        gerenciador = "TECBAN";
        e_.TefTipoGerenciador = 1;
    } else if (bandeira == Tef_Hipercard) {
        gerenciador = "HIPERCARD";
        e_.TefTipoGerenciador = 2;
    }
    if (const std::string erro = gravarLocal(e_.TefPastaLocal + "gp.tmp", std::string(gerenciador) + "\r\n");
        !erro.empty())
        log(erro);
    // 2.
    if (cheque && bandeira != Tef_Redecard && bandeira != Tef_TecBan) {
        // Cheques are taken for Tef_Redecard and Tef_TecBan only; for the rest the call ends
        // before any request is written.
        e_.TefErro = "1";
        return false;
    }
    // 3.
    TefPreparaCampos();
    // Checked after TefPreparaCampos, which selects the manager's folder; earlier, the check would
    // look at the folder of the previous payment.
    if (const std::string inseguro = VerificaPastas(); !inseguro.empty()) {
        log(inseguro);
        aviso(inseguro, "Atenção");
        e_.TefErro = "1";
        return false;
    }
    // 4.
    *Campo("002-000") = coo;
    *Campo("003-000") = std::to_string(std::llround(valor * 100.0));
    *Campo("004-000") = "0";
    // 5.
    if (cheque)
        TefCheque();
    else
        TefCartao();
    return e_.TefErro == "0";
}

bool TTefDiscado::TEF_Cartao(int bandeira, const std::string &coo, double valor) {
    return pagamento(bandeira, coo, valor, false);
}

bool TTefDiscado::TEF_Cheque(int bandeira, const std::string &coo, double valor) {
    return pagamento(bandeira, coo, valor, true);
}

} // namespace zv::tef
