// The back-office connection as the imports use it: opened (with the operator's retry) before a chooser
// window lists the back office's documents, closed once the document is in the coupon, and opened again
// by whatever needs it later (the sale's finishing marks the document).

#include "sale/SaleSession.h"

#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "platform/db/Conexao.h"

namespace zv::sale {

void SaleSession::ConectaBaseServidor() {
    auto &servidor = dados().Conexao_server;
    if (!servidor)
        throw platform::db::EBancoDados("Banco de dados do servidor não configurado.");
    servidor->Abrir();
    modulo().ServidorConectado = true;
}

void SaleSession::DesconectaBaseServidor() {
    if (auto &servidor = dados().Conexao_server)
        servidor->Fechar();
}

bool SaleSession::AbreBaseServidor(PerguntaServidor pergunta) {
    const auto aberta = [this] {
        const auto &servidor = dados().Conexao_server;
        return modulo().ServidorConectado && servidor && servidor->Aberta();
    };
    while (!aberta()) {
        try {
            ConectaBaseServidor();
        } catch (const std::exception &e) {
            const std::string texto =
                pergunta == PerguntaServidor::ComMensagem
                    ? std::string("Erro na conexão com o banco de dados do "
                                  "servidor!\rMensagem: ") +
                          e.what() + "\rDeseja tentar outra vez?"
                    : "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?";
            if (!dialogos().CaixaMensagem(texto, "Erro", platform::ui::InfoDialogo::Tipo::Erro, true))
                return false;
        }
    }
    return true;
}

platform::db::Conexao &SaleSession::BaseServidor() {
    auto &servidor = dados().Conexao_server;
    if (!servidor)
        throw platform::db::EBancoDados("Banco de dados do servidor não configurado.");
    servidor->Abrir();
    return *servidor;
}

} // namespace zv::sale
