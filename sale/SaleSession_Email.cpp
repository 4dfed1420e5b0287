// The note of a finished sale sent by e-mail to the consumer.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"

namespace zv::sale {

namespace {

// The authorised note's XML as the NF-e component saves it: the folder of transmitted notes, by month.
std::string arquivoNota(const std::string &chave, const QDateTime &agora) {
    return platform::os::NormalizarCaminho("C:\\Zorvanatec\\PDV\\NFCe\\Transmitidas\\" +
                                           agora.toString(QStringLiteral("yyyyMM")).toStdString() + "\\" +
                                           chave + "-nfe.xml");
}

} // namespace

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
    dados().EnviarFEmail(v.EmitenteNome + " - NFCE: " + v.COO, "Segue sua solicitação de NFCE por E-Mail",
                         v.DestEmail, chave.empty() ? std::string() : arquivoNota(chave, relogio().Agora()));
}

} // namespace zv::sale
