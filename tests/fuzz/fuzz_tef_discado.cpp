// The dial-up TEF manager's files: the status file (IntPos.Sts) and the response (IntPos.001), read
// for the request they answer, its fields, the instalments and the voucher lines.
#include "AlvoFuzz.h"

#include "fiscal/base/texto.h"
#include "tef/TefDiscado.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void gravar(const std::string &arquivo, const std::string &conteudo) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << conteudo;
}

// The identification the response names (its first "001-000" line), so that the response is read as
// the answer it claims to be instead of waited past.
int identificacao(const std::string &texto) {
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) {
        if (l.compare(0, 7, "001-000") != 0)
            continue;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        const std::string v = l.size() > 10 ? zv::base::Aparar(l.substr(10)) : std::string();
        int n = -1;
        const auto [fim, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        return ec == std::errc() && fim == v.data() + v.size() && std::to_string(n) == v ? n : -1;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static const fs::path raiz = fs::temp_directory_path() / ("zv-fuzz-discado-" + std::to_string(getpid()));
    static const bool pronto = [] {
        fs::create_directories(raiz / "TEF_DIAL/RESP");
        fs::create_directories(raiz / "local");
        return true;
    }();
    (void)pronto;
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    const std::string resp = (raiz / "TEF_DIAL/RESP").string() + "/";

    zv::tef::TEstadoTefDiscado estado;
    estado.TefLimiteStatus = 0;
    zv::tef::HostTefDiscado host;
    host.Aviso = [](const std::string &, const std::string &) {};
    host.Pergunta = [](const std::string &, const std::string &) { return false; };
    host.Mensagem = [](const std::array<std::string, 4> &, int) {};
    host.Log = [](const std::string &) {};
    zv::tef::TTefDiscado tef(estado, raiz.string(), (raiz / "local").string(), host);
    tef.PausaStatus = std::chrono::milliseconds(0);
    tef.PausaResposta = std::chrono::milliseconds(0);
    tef.LimiteResposta = std::chrono::milliseconds(20);

    gravar(resp + "IntPos.Sts", texto);
    tef.TefAguardaStatus("CRT", 1);

    const int id = identificacao(texto);
    if (id >= 0) {
        // The response as the answer to a card payment and to an administrative request; the reader
        // deletes a refused one, so each read gets the file afresh.
        for (const char *header : {"CRT", "ADM"}) {
            gravar(resp + "IntPos.001", texto);
            estado.TefErro = "0";
            tef.TefLeResposta(header, id);
        }
        gravar(resp + "IntPos.001", texto);
        tef.TefGeraComprovante();
    }
    std::error_code ec;
    fs::remove(resp + "IntPos.001", ec);
    fs::remove(resp + "IntPos.Sts", ec);
    return 0;
}
