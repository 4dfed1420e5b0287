// The till's sales as a separate program, for the tests that kill it: it starts the sale screen on the
// data root of ZORVANA_HOME (answering the start's question on an unfinished coupon), finishes a resumed
// coupon, then runs sales of three items with the second cancelled, paid in cash.
//
//   zv_venda_interrompida [--parar=<ponto>] [--esperar=<ponto>] [--retomar=sim|nao] [--vendas=<n>]
//                         [--nfce] [--instancia=fiscal|comprovante]
//
// --nfce: the till issues NFC-e (its rows and the responder's service table set by the tests).
// --parar kills the program with SIGKILL at a point of the first sale: "cupom_temp" (the coupon's row
// written, no item yet), "item" (two items registered), "cancelamento" (item 2 cancelled), "documento"
// (the receipt issued), "pago1" (TOTALIZADO and PAGO1 marked), "registros" (the sale recorded).
// "mudancas" (--mudancas: the first sale is the coupon of every change, VendaComMudancas, stopped once it
// holds them all).
// --esperar: at that point of the first sale the program writes the point's name on a line of its standard
// output and waits for a line on its standard input (the tests stop it there, or let it go on).
// --instancia: the instance the program decides to be as the till's start does (the fiscal lock, or "/nf"),
// keeping its coupon under that instance's key; its document is the receipt either way. Its dialogs are
// written on the standard error; refused, it ends with exit 4.
// --vendas: the sales to run (-1: until killed). "pronto" on the standard output once the start (and a
// resumed coupon) is over. Exit 0 when every sale was recorded, 3 when one was not.

#include "interrupcao/CaixaInterrompido.h"

#include "app/DriverTeste.h"
#include "app/Instancia.h"
#include "app/LinhaComando.h"

#include <iostream>

namespace {

using namespace zv;
using namespace zv::test::interrupcao;

std::string parada, espera;
int vendaAtual = 0;

void ponto(const std::string &nome) {
    if (vendaAtual != 1)
        return;
    if (nome == espera) {
        std::cout << nome << std::endl;
        std::string linha;
        std::getline(std::cin, linha);
    }
    if (nome == parada)
        ::kill(::getpid(), SIGKILL);
}

std::string argumento(int argc, char **argv, const std::string &nome, const std::string &padrao) {
    const std::string prefixo = "--" + nome + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefixo, 0) == 0)
            return std::string(argv[i]).substr(prefixo.size());
    return padrao;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    parada = argumento(argc, argv, "parar", "");
    espera = argumento(argc, argv, "esperar", "");
    const std::string instancia = argumento(argc, argv, "instancia", "");
    const bool retomar = argumento(argc, argv, "retomar", "sim") == "sim";
    const int vendas = std::stoi(argumento(argc, argv, "vendas", "1"));
    bool nfce = false, mudancas = false;
    for (int i = 1; i < argc; ++i) {
        nfce = nfce || std::string(argv[i]) == "--nfce";
        mudancas = mudancas || std::string(argv[i]) == "--mudancas";
    }

    app::TContexto contexto(app::LinhaComando::Ler(instancia == "comprovante"
                                                       ? std::vector<std::string>{"/nf", "-firebird"}
                                                       : std::vector<std::string>{"-firebird"}));
    auto erro = [](const std::string &texto, const std::string &titulo) {
        std::cerr << titulo << ": " << texto << '\n';
    };
    contexto.exibirErro = erro;
    contexto.frmmodulo = std::make_unique<app::Tfrmmodulo>(contexto.settings, contexto.logs, contexto.modulo,
                                                           contexto.principal, contexto.linha, erro);
    if (!contexto.frmmodulo->DataModuleCreate())
        return 2;
    PrepararMemoria(contexto);
    app::TInstancia decisao;
    if (!instancia.empty()) {
        test::DriverTeste dialogos;
        const bool decidida = decisao.Decidir(contexto);
        for (const auto &d : dialogos.vistos)
            std::cerr << d.titulo << ": " << d.texto << '\n';
        if (!decidida)
            return 4;
        // The instance's key as decided; the receipt is its document, as in every run of this program.
        contexto.principal.InstanciaFiscal = 0;
    }

    int resultado = 0;
    {
        Tela t(
            contexto, {retomar},
            [](const std::string &chamada) {
                if (chamada == "item")
                    ponto("cupom_temp");
                else if (chamada == "subtotal")
                    ponto("documento");
                else if (chamada == "rodape")
                    ponto("pago1");
            },
            nfce, mudancas ? std::function<void(sale::SalePorts &)>(ComVendedor) : nullptr);
        auto &s = t.s();
        // A resumed coupon is finished first (one item more when none is left to sell).
        if (s.cupom.Aberto()) {
            Anotar(ArquivoDiario(), "retomado " + s.cupomAberto.numero);
            // The receipt the stop left whole, taken up as this coupon's (issued by nobody this run).
            if (s.cupomAberto.documento && s.cupomAberto.tipoDocumento == sale::TipoDocumento::Comprovante)
                Anotar(ArquivoDiario(), "adotado " + s.cupomAberto.numero);
            if (s.cupomAberto.quantidadeItens == 0)
                t.registrar("555");
            if (!t.fechar()) {
                std::cerr << "cupom retomado não gravado: " << s.TextoDisplay << '\n';
                resultado = 3;
            }
        }
        // The start has settled: the harness times its kill from here.
        std::cout << "pronto" << std::endl;
        for (vendaAtual = 1; resultado == 0 && (vendas < 0 || vendaAtual <= vendas); ++vendaAtual) {
            if (mudancas && vendaAtual == 1) {
                VendaComMudancas(t);
                ponto("mudancas");
            }
            t.registrar("7891000100103");
            t.registrar("555");
            ponto("item");
            t.registrar("7000000000006");
            t.cancelarItem("2");
            ponto("cancelamento");
            if (!t.fechar()) {
                std::cerr << "venda não gravada: " << s.TextoDisplay << '\n';
                resultado = 3;
            }
            ponto("registros");
        }
    }
    contexto.frmmodulo.reset();
    return resultado;
}
