// The NFC-e a coupon sent without a final answer before the program stopped: the recovery keeps the coupon
// bound to it while it may be valid at the tax authority.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"

#include <filesystem>

namespace zv::sale {

namespace fs = std::filesystem;

bool SaleSession::RetomaNotaEnviada() {
    const auto enviada = temp.LerNotaEnviada();
    if (!enviada)
        return false;
    const std::string arquivo = platform::os::NormalizarCaminho(enviada->arquivo);
    std::error_code erro;
    // The note is filed in the transmitted folder just before it leaves: with its file it may be valid.
    if (!arquivo.empty() && fs::is_regular_file(arquivo, erro))
        return true;
    // Never sent: the coupon is free of it, and its signed file in the validated folder (the same place
    // under that folder) goes unless a recorded sale holds that key.
    try {
        auto pasta = [this](const char *coluna) {
            return platform::os::NormalizarCaminho(
                dados().RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", modulo().CodCaixa));
        };
        const std::string transmitidas = pasta("NFCE_PASTA_TRANSMITIDAS");
        const std::string validadas = pasta("NFCE_PASTA_VALIDADAS");
        const fs::path relativo = fs::path(arquivo).lexically_relative(transmitidas);
        platform::db::Query q(conexao(), "select count(*) from CUPOM where CHAVE_NFCE = :CHAVE");
        q.bind(":CHAVE", enviada->chave).exec();
        const bool gravada = q.next() && q.value(0).toLongLong() > 0;
        if (!transmitidas.empty() && !validadas.empty() && !relativo.empty() && *relativo.begin() != ".." &&
            relativo.filename() == enviada->chave + "-nfe.xml" && !gravada)
            fs::remove(fs::path(validadas) / relativo, erro);
        temp.GuardaDocumento(std::nullopt);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao liberar a NFC-e não enviada do cupom: ") + e.what());
    }
    return false;
}

} // namespace zv::sale
