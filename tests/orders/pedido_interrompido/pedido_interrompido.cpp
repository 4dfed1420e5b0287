// The till as a separate program that carries out the order program's sale orders waiting in its command
// folder, for the tests that kill it: it starts the sale screen on the data root of ZORVANA_HOME in
// order-module mode, runs one tick of the module, and kills itself with SIGKILL as a ticket prints.
//
//   zv_pedido_interrompido --parar=batido|senha
//
// --parar: "batido" as the first drink ticket prints (the drink in the coupon, nothing paid), "senha" as the
// order ticket prints (the sale recorded, ENV{id}.xml and the command still there).
// Exit 3 when the order never reached that point.

#include "interrupcao/CaixaInterrompido.h"

#include "app/LinhaComando.h"
#include "orders/ModuloComandos.h"

#include <iostream>

namespace {

using namespace zv;
using namespace zv::test::interrupcao;

std::string argumento(int argc, char **argv, const std::string &nome) {
    const std::string prefixo = "--" + nome + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefixo, 0) == 0)
            return std::string(argv[i]).substr(prefixo.size());
    return {};
}

// The tickets: the stop comes as the one asked prints.
struct ImpressaoInterrompida : orders::ImpressaoModulo {
    std::string parar;
    void Imprimir(const std::string &modelo, const Variaveis &, const std::string &) override {
        if ((parar == "batido" && modelo.find("Batido") != std::string::npos) ||
            (parar == "senha" && modelo.find("Senha") != std::string::npos))
            ::kill(::getpid(), SIGKILL);
    }
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string parar = argumento(argc, argv, "parar");

    app::TContexto contexto(app::LinhaComando::Ler({"-firebird"}));
    auto erro = [](const std::string &texto, const std::string &titulo) {
        std::cerr << titulo << ": " << texto << '\n';
    };
    contexto.exibirErro = erro;
    contexto.frmmodulo = std::make_unique<app::Tfrmmodulo>(contexto.settings, contexto.logs, contexto.modulo,
                                                           contexto.principal, contexto.linha, erro);
    if (!contexto.frmmodulo->DataModuleCreate())
        return 2;
    PrepararMemoria(contexto);
    contexto.modulo.NumPedModulo = 12;

    // Order-module mode once the screen has started (its start empties the command folder).
    Tela t(contexto, {});
    contexto.modulo.ModuloAtivo = true;
    orders::TModuloComandos modulo(t.s());
    auto impressao = std::make_unique<ImpressaoInterrompida>();
    impressao->parar = parar;
    modulo.impressao = std::move(impressao);
    modulo.tmrModuloTimer();
    std::cerr << "pedido não chegou ao ponto: " << t.s().TextoDisplay << '\n';
    t.queda();
    contexto.frmmodulo.reset();
    return 3;
}
