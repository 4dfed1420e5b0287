#pragma once

// How the main window and the sale screen reach the back office's document windows (the NFC-e manager,
// the receipt list, the sales list, the payment-means report) without depending on them: the program
// registers them at start-up.

#include <QWidget>

#include <functional>

namespace zv::app {

class TContexto;

struct JanelasDocumentos {
    // Each shows its window modally over `pai`.
    std::function<void(TContexto &contexto, QWidget *pai)> GerenciadorNFCe;
    std::function<void(TContexto &contexto, QWidget *pai)> ListaComprovantes;
    std::function<void(TContexto &contexto, QWidget *pai)> ListaVendas;
    std::function<void(TContexto &contexto, QWidget *pai)> MeiosPagamento;
};

inline JanelasDocumentos &JanelasDocumentosRegistradas() {
    static JanelasDocumentos janelas;
    return janelas;
}

} // namespace zv::app
