// The note of a finished sale sent by e-mail to the consumer.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "sale/EmissorNFCe.h"

namespace zv::sale {

void SaleSession::PerguntaEmailNota() {
    if (ParametroCaixa("PERGUNTA_EMAIL") != 0)
        return;
    auto &v = modulo();
    if (!dialogos().ExibeDialogo("Deseja Enviar por E-Mail?", "Zorvanatec", app::tdtPergunta, true)) {
        v.DestEmail.clear();
        return;
    }
    // Without an address the note would go to the store's own mailbox: the operator who gave none
    // sends nothing.
    if (v.DestEmail.empty() && (!janelasVenda().Email() || v.DestEmail.empty()))
        return;
    std::string chave;
    {
        platform::db::Query q(conexao(), "Select chave_NFCE from cupom where numero = :numero and "
                                         "cod_caixa = :caixa");
        q.bind(":numero", v.COO).bind(":caixa", v.CodCaixa).exec();
        if (q.next())
            chave = q.texto("chave_NFCE");
    }
    // The authorised note as the component filed it in this till's folder of transmitted notes.
    std::string arquivo;
    if (!chave.empty() && dados().FSCNFCe) {
        try {
            arquivo = ArquivoDaChave(
                *dados().FSCNFCe,
                dados().RetornaStringTabela("NFCE_PASTA_TRANSMITIDAS", "PARAMETROS", "COD_CAIXA", v.CodCaixa),
                chave);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Nota do e-mail não encontrada: ") + e.what());
        }
    }
    dados().EnviarFEmail(v.EmitenteNome + " - NFCE: " + v.COO, "Segue sua solicitação de NFCE por E-Mail",
                         v.DestEmail, arquivo);
}

} // namespace zv::sale
