// The sale's side of finishing it: the confirmation handed to FinalizacaoVenda over the open coupon and
// the session's areas, the vehicle window, and a changed coupon's receipt document given up.

#include "sale/FinalizacaoVenda.h"
#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"

#include <filesystem>

namespace zv::sale {

bool SaleSession::ConfirmarFechamento(const ValoresFechamento &valores, int tipoDescAcre) {
    return FinalizacaoVenda(VendaFinalizacao{*this, *this, cupomAberto, cupom, grid, emissao, parametros,
                                             temp, notaPendente, emissores, fechamento, cartoes, posto,
                                             importacao, envioEmail})
        .Confirmar(valores, tipoDescAcre);
}

void SaleSession::AbreJanelaPlaca() {
    if (const auto &placa = JanelaPlacaRegistrada())
        placa(cupomAberto.veiculo);
}

void SaleSession::CupomAlterado() {
    if (!cupomAberto.documento || cupomAberto.tipoDocumento != TipoDocumento::Comprovante)
        return;
    const std::string arquivo = cupomAberto.documento->caminho;
    cupomAberto.documento.reset();
    cupomAberto.pagamentosDocumento.reset();
    // The recovery row forgets it before its file goes: a restart never resumes with a missing document.
    GuardaDocumentoCupom();
    if (arquivo.empty())
        return;
    try {
        platform::db::Query q(conexao(), "select count(*) from CUPOM where CHAVE_NFCE = :CHAVE");
        q.bind(":CHAVE", arquivo).exec();
        if (q.next() && q.value(0).toLongLong() > 0)
            return; // a recorded sale holds it
        namespace fs = std::filesystem;
        // The outbox's companion first: it must never announce a copy that is gone.
        const fs::path copia = fs::path(platform::os::PastaDoPrograma()) / "snd" /
                               fs::path(platform::os::NormalizarCaminho(arquivo)).filename();
        std::error_code erro;
        fs::remove(copia.string() + ".xml_adc", erro);
        fs::remove(copia, erro);
        fs::remove(platform::os::NormalizarCaminho(arquivo), erro);
    } catch (const std::exception &e) {
        contexto().logs.Log(std::string("Erro ao descartar o comprovante ") + arquivo + ": " + e.what());
    }
}

} // namespace zv::sale
