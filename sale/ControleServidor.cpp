/*
 * Opens, closes and hands out the back-office connection, keeping no state of its own: the
 * connection and the ServidorConectado flag live in the shared context. An import starts with
 * AbreBaseServidor, which loops over ConectaBaseServidor until it succeeds or the operator gives
 * up. Later work goes through BaseServidor, which reopens without a question and leaves the flag
 * alone.
 */
#include "sale/ControleServidor.h"

#include "app/Contexto.h"
#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "platform/db/Conexao.h"

namespace zv::sale {

void ControleServidor::ConectaBaseServidor() {
    auto &servidor = s_.contexto().frmmodulo->Conexao_server;
    if (!servidor)
        throw platform::db::EBancoDados("Banco de dados do servidor não configurado.");
    servidor->Abrir();
    // Reached only when Abrir did not throw, so a failed attempt leaves the flag as it was.
    s_.contexto().modulo.ServidorConectado = true;
}

void ControleServidor::DesconectaBaseServidor() {
    if (auto &servidor = s_.contexto().frmmodulo->Conexao_server)
        servidor->Fechar();
}

bool ControleServidor::AbreBaseServidor(PerguntaServidor pergunta) {
    const auto aberta = [this] {
        const auto &servidor = s_.contexto().frmmodulo->Conexao_server;
        // The flag alone proves nothing after DesconectaBaseServidor, which closes without
        // clearing it, so the connection itself is asked too.
        return s_.contexto().modulo.ServidorConectado && servidor && servidor->Aberta();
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
            if (!s_.dialogos().CaixaMensagem(texto, "Erro", platform::ui::InfoDialogo::Tipo::Erro, true))
                return false;
        }
    }
    return true;
}

platform::db::Conexao &ControleServidor::BaseServidor() {
    auto &servidor = s_.contexto().frmmodulo->Conexao_server;
    if (!servidor)
        throw platform::db::EBancoDados("Banco de dados do servidor não configurado.");
    servidor->Abrir();
    return *servidor;
}

} // namespace zv::sale
