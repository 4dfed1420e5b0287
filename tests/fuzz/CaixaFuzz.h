#pragma once

// A receipt-only till for the targets that drive the sale session as the program does: an embedded
// database with the whole schema and a dozen products, the sale session over the sale tests' fakes, and
// the order program's command handler with its prints and vouchers going nowhere. One per run.

#include "backoffice/CaixaTeste.h"
#include "orders/ModuloComandos.h"
#include "orders/XmlModulo.h"
#include "sale/FakesVenda.h"
#include "sale/ImpressoraOk.h"
#include "sale/ProdutosTeste.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace zv::fuzz {

struct TelaFuzz : sale::SaleScreen {
    void EscreverDisplay(const std::string &, sale::Cor) override {}
    void MenuAtivo(const std::string &) override {}
    std::string MenuAtivo() const override { return {}; }
    void AbrirMenu(const std::string &, int, int) override {}
    void Timer(const std::string &, bool, int) override {}
    void Repintar() override {}
    void IconeImpressora(int) override {}
    void MostraLogo(bool) override {}
    void MostraCursor(bool) override {}
    void Ocultar() override {}
    void Exibir() override {}
    void Minimizar() override {}
    void Fechar() override {}
};

struct ImpressaoNenhuma : orders::ImpressaoModulo {
    void Imprimir(const std::string &, const Variaveis &, const std::string &) override {}
};

struct CaixaFuzz {
    test::CaixaTeste caixa;
    TelaFuzz tela;
    std::unique_ptr<sale::SaleSession> sessao;
    orders::TModuloComandos *modulo = nullptr;

    CaixaFuzz() {
        auto &b = caixa.b;
        test::SemearProdutos(*b.conexao);
        // The order program's drinks and an extra, three payment forms, the order counters.
        for (const test::ProdutoTeste &p : {test::ProdutoTeste{"101", "CSB001G", "ACAI TIGELA G", "UN", 15},
                                            test::ProdutoTeste{"102", "CSB002X", "ACAI COPO X", "UN", 12},
                                            test::ProdutoTeste{"110", "CSE010", "GRANOLA", "UN", 2.5}})
            test::InserirProduto(*b.conexao, p);
        auto &v = b.v();
        v.DescAcres = "1111";
        v.FormasDinheiro = {"DINHEIRO"};
        b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"PIX", 0, 0, 2, 0}, {"VALE", 0, 0, 3, 0}};
        b.Sql("UPDATE PARAMETROS SET MODULO_NUMPED = 12, MODULO_MIRVENAS_NUMBAT = 30, PASTA_XML_COMPROVANTES "
              "= '" +
              b.pasta() + "/PDV/Comprovantes'");
        v.NumPedModulo = 12;
        auto p = test::PortasFalsas();
        p.impressora = std::make_unique<test::ImpressoraOk>();
        sessao = std::make_unique<sale::SaleSession>(*caixa.b.contexto, std::move(p));
        sessao->DefinirTela(&tela);
        auto m = std::make_unique<orders::TModuloComandos>(*sessao);
        modulo = m.get();
        m->impressao = std::make_unique<ImpressaoNenhuma>();
        m->DestinoComprovantes = [](const platform::report::Report &) {};
        sessao->moduloPedidos = std::move(m);
        sessao->parametros.AtivaNFiscal = 1;
        sessao->parametros.NfceSat = 0;
        auto &principal = b.contexto->principal;
        principal.InstanciaFiscal = 0;
        principal.CaixaAberto = true;
        principal.DataMovimento = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        principal.DataAbertura = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
        v.ModuloAtivo = true;
    }
    ~CaixaFuzz() { sessao->DefinirTela(nullptr); }

    static CaixaFuzz &instancia() {
        static int argc = 1;
        static char nome[] = "fuzz";
        static char *argv[] = {nome, nullptr};
        // Never destroyed: at the process's exit Qt's own globals (the SQL connections') may already be
        // gone when an application object's destructor reaches them.
        static QApplication *app = new QApplication(argc, argv);
        (void)app;
        static CaixaFuzz caixa;
        return caixa;
    }

    std::string pastaComandos() const { return sessao->PastaComandosModulo(); }
    std::string pastaModulo() const { return std::filesystem::path(pastaComandos()).parent_path().string(); }

    static void gravar(const std::string &arquivo, const std::string &conteudo) {
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << conteudo;
    }

    // Runs command `tipo` as the order program asks it (COMANDO{id}.xml with `texto`, one tick); the
    // answer, when the handler wrote one, must be XML the order program can read.
    void comando(const std::string &id, const std::string &conteudoComando) {
        std::filesystem::create_directories(pastaComandos());
        gravar(pastaComandos() + "/COMANDO" + id + ".xml", conteudoComando);
        sessao->tmrModuloTimer();
        conferirResposta(id);
        limpar(id);
    }
    static std::string comandoXml(const std::string &tipo, const std::string &texto = "") {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><ZORVANA><tipo>" + tipo + "</tipo><texto>" + texto +
               "</texto></ZORVANA>";
    }

    void conferirResposta(const std::string &id) const {
        const std::string resposta = pastaComandos() + "/RESPOSTA" + id + ".xml";
        std::ifstream f(resposta, std::ios::binary);
        if (!f)
            return;
        const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        try {
            (void)orders::LerXmlTexto(texto);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "resposta ilegível (%s):\n%s\n", e.what(), texto.c_str());
            std::abort();
        }
    }

    // What a command leaves behind: its file if it stayed, the answer, the files set aside, the catalogue.
    void limpar(const std::string &id) const {
        std::error_code ec;
        for (const char *nome : {"COMANDO", "RESPOSTA", "ENV", "PED"})
            std::filesystem::remove(pastaComandos() + "/" + nome + id + ".xml", ec);
        std::filesystem::remove_all(pastaModulo() + "/" + orders::TModuloComandos::kPastaAfastados, ec);
    }
};

} // namespace zv::fuzz
