#pragma once

// The back-office connection as the imports use it: opened (with the operator's retry) before a chooser
// window lists the back office's documents, closed once the document is in the coupon, and opened again
// by whatever needs it later (the sale's finishing marks the document).

#include "sale/ServicosVenda.h"

namespace zv::platform::db {
class Conexao;
}

namespace zv::sale {

class ControleServidor {
public:
    explicit ControleServidor(ServicosVenda &servicos) : s_(servicos) {}

    // Opens the data module's back-office connection (its error is thrown) and sets ServidorConectado.
    void ConectaBaseServidor();
    // Closes it; ServidorConectado stays as it is, and the next use opens it again.
    void DesconectaBaseServidor();
    // The retry question of a failed opening: the pre-sale and comanda imports show the error's message,
    // the quote import and the receivables only ask.
    enum class PerguntaServidor { ComMensagem, SemMensagem };
    // Opens the connection for an import, asking again after each failure until it opens (true) or the
    // operator answers No (false).
    bool AbreBaseServidor(PerguntaServidor pergunta);
    // The back-office connection, opened again when an import closed it; throws when it cannot open.
    platform::db::Conexao &BaseServidor();

private:
    ServicosVenda &s_;
};

} // namespace zv::sale
