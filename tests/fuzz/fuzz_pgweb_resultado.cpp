// The PayGo Web client's results: each "code=value" the library hands back for a transaction (a C
// string, so records are split at NUL bytes), kept as the client keeps them and read into the
// response's fields, instalments and vouchers.
#include "AlvoFuzz.h"

#include "fiscal/base/texto.h"
#include "tef/FscTEFPayGoComum.h"
#include "tef/FscTEFPayGoRedes.h"
#include "tef/FscTEFResp.h"

#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    std::string_view texto(reinterpret_cast<const char *>(dados), tamanho);
    // The first byte picks the reduced customer voucher, as the till's setting does.
    const bool reduzida = !texto.empty() && (texto.front() & 1);
    if (!texto.empty())
        texto.remove_prefix(1);
    try {
        zv::tef::TFscTEFPayGoTabelaRedes redes("/nao/existe/RedesPayGo.txt");
        zv::tef::TFscTEFResp resp;
        resp.ViaClienteReduzida = reduzida;
        while (!texto.empty()) {
            const size_t fim = std::min(texto.find('\0'), texto.size());
            const std::string_view registro = texto.substr(0, fim);
            texto.remove_prefix(std::min(fim + 1, texto.size()));
            std::string nome, valor;
            if (!zv::tef::SepararChaveValor(registro, nome, valor) || nome.empty() || nome.size() > 5 ||
                !zv::base::TextoSoDigitos(nome))
                continue;
            resp.Conteudo.GravaInformacao(std::stoi(nome), 0, zv::base::BytesParaTextoVisivel(valor));
        }
        zv::tef::ConteudoToPropertyPayGoWeb(resp, redes);
    } catch (const std::exception &) {
    }
    return 0;
}
