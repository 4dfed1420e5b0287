#include "sale/NotaPendente.h"

#include "app/Contexto.h"
#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/RecoveryStore.h"

#include <filesystem>

namespace zv::sale {

namespace fs = std::filesystem;

namespace {

// The files a stop caught while they were being written under a temporary name beside `arquivo`
// ("<name>.tmp-<process>-<n>"): never a note, and no other program writes this till's notes meanwhile.
void RemoveTemporarios(const fs::path &arquivo) {
    std::error_code erro;
    const std::string prefixo = arquivo.filename().string() + ".tmp-";
    for (fs::directory_iterator it(arquivo.parent_path(), erro), fim; !erro && it != fim; it.increment(erro))
        if (it->path().filename().string().starts_with(prefixo))
            fs::remove(it->path(), erro);
}

} // namespace

bool NotaPendente::RetomaNotaEnviada(const std::string &notaDoDocumento) {
    NotaEnviadaRetomada = retoma(notaDoDocumento);
    return NotaEnviadaRetomada;
}

void NotaPendente::log(const std::string &linha) {
    s_.contexto().logs.Log(linha);
}

bool NotaPendente::retoma(const std::string &notaDoDocumento) {
    const auto enviada = temp_.LerNotaEnviada();
    std::string nota = enviada ? enviada->arquivo : std::string();
    if (!enviada)
        nota = notaDoDocumento;
    if (nota.empty())
        return false;
    const std::string arquivo = platform::os::NormalizarCaminho(nota);
    auto &ctx = s_.contexto();
    auto pasta = [&ctx](const char *coluna) {
        return platform::os::NormalizarCaminho(
            ctx.frmmodulo->RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", ctx.modulo.CodCaixa));
    };
    std::string validada;
    try {
        // The note's copy in the validated folder sits at the same place under that folder.
        const std::string transmitidas = pasta("NFCE_PASTA_TRANSMITIDAS");
        const std::string validadas = pasta("NFCE_PASTA_VALIDADAS");
        const fs::path relativo = fs::path(arquivo).lexically_relative(transmitidas);
        if (!transmitidas.empty() && !validadas.empty() && !relativo.empty() && *relativo.begin() != "..")
            validada = (fs::path(validadas) / relativo).string();
        RemoveTemporarios(arquivo);
        if (!validada.empty())
            RemoveTemporarios(validada);
    } catch (const std::exception &e) {
        log(std::string("Erro ao ler as pastas da NFC-e: ") + e.what());
    }
    if (!enviada)
        return false;
    std::error_code erro;
    // The note is filed in the transmitted folder just before it leaves (an offline one in the
    // contingency folder): with its file it may be valid.
    if (!arquivo.empty() && fs::is_regular_file(arquivo, erro))
        return true;
    // Answered by the authority, it left the till even though its file is gone: it is consulted.
    if (enviada->respondida) {
        log("NFC-e " + enviada->chave +
            " respondida pela SEFAZ e sem o arquivo transmitido: " + "será consultada.");
        return true;
    }
    // Its cancellation was asked of the authority, or registered there (and its file moved to the
    // cancelled folder): it left the till, and the coupon stays bound to it until that cancellation is
    // recorded.
    try {
        if (temp_.LerCancelamentoNota()) {
            log("NFC-e " + enviada->chave + " com cancelamento pedido à SEFAZ: o cupom continua com ela.");
            return true;
        }
    } catch (const std::exception &e) {
        log(std::string("Erro ao ler o cancelamento da NFC-e do cupom: ") + e.what());
        return true;
    }
    // Never sent: the coupon is free of it, and its signed copy in the validated folder goes unless a
    // recorded sale holds that key.
    try {
        platform::db::Query q(ctx.frmmodulo->Local(), "select count(*) from CUPOM where CHAVE_NFCE = :CHAVE");
        q.bind(":CHAVE", enviada->chave).exec();
        const bool gravada = q.next() && q.value(0).toLongLong() > 0;
        if (!validada.empty() && fs::path(validada).filename() == enviada->chave + "-nfe.xml" && !gravada)
            fs::remove(validada, erro);
        temp_.GuardaDocumento(std::nullopt);
    } catch (const std::exception &e) {
        log(std::string("Erro ao liberar a NFC-e não enviada do cupom: ") + e.what());
    }
    return false;
}

} // namespace zv::sale
