#include "sale/EnvioEmailNota.h"

#include "app/Contexto.h"
#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/EmissorNFCe.h"
#include "sale/JanelasVenda.h"

#include <filesystem>

namespace zv::sale {

std::string ArquivoDaNotaDaVenda(app::Tfrmmodulo &modulo, platform::db::Conexao &local, int codCaixa,
                                 const std::string &numero) {
    platform::db::Query q(local,
                          "Select chave_NFCE, CHAVE_NFCE_OFF, OFFLINE from cupom where numero = :numero "
                          "and cod_caixa = :caixa");
    q.bind(":numero", numero).bind(":caixa", codCaixa).exec();
    if (!q.next())
        return {};
    const std::string chave = q.texto("chave_NFCE");
    if (q.inteiro("OFFLINE") == 1) {
        const std::string contingencia = platform::os::NormalizarCaminho(q.texto("CHAVE_NFCE_OFF"));
        std::error_code erro;
        if (!contingencia.empty() && std::filesystem::is_regular_file(contingencia, erro))
            return contingencia;
    }
    if (chave.empty() || !modulo.FSCNFCe)
        return {};
    return ArquivoDaChave(
        *modulo.FSCNFCe,
        modulo.RetornaStringTabela("NFCE_PASTA_TRANSMITIDAS", "PARAMETROS", "COD_CAIXA", codCaixa), chave);
}

void EnvioEmailNota::PerguntaEmailNota(const std::string &numero, std::string email) {
    if (s_.ParametroCaixa("PERGUNTA_EMAIL") != 0)
        return;
    auto &ctx = s_.contexto();
    auto &v = ctx.modulo;
    if (!s_.dialogos().ExibeDialogo("Deseja Enviar por E-Mail?", "Zorvanatec", app::tdtPergunta, true))
        return;
    // Without an address the note would go to the store's own mailbox: the operator who gave none
    // sends nothing.
    if (email.empty() && (!s_.janelasVenda().Email(email) || email.empty()))
        return;
    std::string arquivo;
    try {
        arquivo = ArquivoDaNotaDaVenda(*ctx.frmmodulo, ctx.frmmodulo->Local(), v.CodCaixa, numero);
    } catch (const std::exception &e) {
        ctx.logs.Log(std::string("Nota do e-mail não encontrada: ") + e.what());
    }
    // A mail that did not go is told to the operator, who may send it again at once (the customer is
    // still at the till); a second failure says where the note is kept for a later mail.
    const auto enviar = [&] {
        return ctx.frmmodulo->EnviarFEmail(v.EmitenteNome + " - NFCE: " + numero,
                                           "Segue sua solicitação de NFCE por E-Mail", email, arquivo);
    };
    std::string erro = enviar();
    if (erro.empty())
        return;
    const std::string falha = "A NFC-e " + numero + " não foi enviada para " + email + ".\r\n";
    if (!s_.dialogos().ExibeDialogo(falha + erro + "\r\nEnviar novamente?", "Zorvanatec", app::tdtPergunta,
                                    true))
        return;
    erro = enviar();
    if (erro.empty())
        return;
    s_.dialogos().ExibeDialogo(falha + erro + "\r\nA nota continua guardada" +
                                   (arquivo.empty() ? std::string(".") : " em " + arquivo + "."),
                               "Zorvanatec", app::tdtInfo);
}

} // namespace zv::sale
