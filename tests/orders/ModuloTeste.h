/*
 * Drives the sale session's command timer with files written by a separate process, and records
 * what the session prints, answers and does to its form. Comando is one round trip: Escrever has
 * the program leave a command in pasta(), Tick calls the timer's handler once in this process, and
 * Resposta has the program read the answer back. The session and its command handler own the
 * printing fakes; ModuloTeste keeps plain pointers to them, valid only while sessao lives.
 */
#pragma once

// A till driven by the order program: the sale session over the sale tests' fakes, the command handler
// with its prints captured, and the order program played by a separate test program (zv_modulo_falso).

#include "backoffice/CaixaTeste.h"
#include "orders/ModuloComandos.h"
#include "sale/FakesVenda.h"
#include "sale/ReceiptPrinter.h"
#include "tests/sale/ImpressoraOk.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zv::test {

struct ImpressaoFalsa : orders::ImpressaoModulo {
    struct Impresso {
        std::string modelo, impressora;
        Variaveis variaveis;
        std::string variavel(const std::string &nome) const {
            for (const auto &[n, v] : variaveis)
                if (n == nome)
                    return v;
            // Keeps a variable that was never passed apart from one passed with an empty value.
            return "<ausente>";
        }
    };
    std::vector<Impresso> impressos;
    void Imprimir(const std::string &modelo, const Variaveis &variaveis,
                  const std::string &impressora) override {
        // Only the file name of the model is kept, so a test need not know the folder:
        // "/m/conta.txt" is recorded as "conta.txt".
        impressos.push_back({std::filesystem::path(modelo).filename().string(), impressora, variaveis});
    }
};

// Records the timers, and the form hidden, shown and minimised.
struct TelaFalsa : sale::SaleScreen {
    std::vector<std::string> eventos; // "tmrModulo on", "Ocultar", ...
    void EscreverDisplay(const std::string &, sale::Cor) override {}
    void MenuAtivo(const std::string &) override {}
    std::string MenuAtivo() const override { return {}; }
    void AbrirMenu(const std::string &, int, int) override {}
    void Timer(const std::string &t, bool ativo, int) override {
        // The interval is dropped: switching tmrModulo on records "tmrModulo on" whatever its
        // period.
        eventos.push_back(t + (ativo ? " on" : " off"));
    }
    void Repintar() override {}
    void IconeImpressora(int) override {}
    void MostraLogo(bool) override {}
    void MostraCursor(bool) override {}
    void Ocultar() override { eventos.push_back("Ocultar"); }
    void Exibir() override { eventos.push_back("Exibir"); }
    void Minimizar() override { eventos.push_back("Minimizar"); }
    void Fechar() override {}
};

struct ImpressoraFalsa : ImpressoraOk {
    std::vector<std::string> gavetas;
    // A test sets an error text here to make the drawer fail; it stays until changed, and the port
    // is recorded in gavetas either way.
    std::string respostaGaveta = "OK";
    std::string AbreGaveta(const std::string &porta) override {
        gavetas.push_back(porta);
        return respostaGaveta;
    }
};

// Every answer the handler wrote, in order ("5|REALIZAR|"), besides the file itself.
struct ModuloGravado : orders::TModuloComandos {
    using TModuloComandos::TModuloComandos;
    std::vector<std::string> respostas;
    void RespondeModulo(int tipo, const std::string &resposta, const std::string &mensagem,
                        const std::string &id) override {
        // The base runs first so that the answer file is really written; an answer whose writing
        // throws is not recorded. The id is left out of the record.
        TModuloComandos::RespondeModulo(tipo, resposta, mensagem, id);
        respostas.push_back(std::to_string(tipo) + "|" + resposta + "|" + mensagem);
    }
};

// The order program: writes a command file or reads an answer, as a process of its own.
inline std::string ProgramaModulo(const std::vector<std::string> &argumentos, int *saida = nullptr) {
    QProcess p;
    QStringList args;
    for (const auto &a : argumentos)
        args << QString::fromStdString(a);
    p.start(QStringLiteral(ZV_MODULO_FALSO_BIN), args);
    // Blocks for up to ten seconds without running the till's event loop, so its timers cannot
    // fire while the program works.
    p.waitForFinished(10000);
    if (saida)
        *saida = p.exitCode();
    return p.readAllStandardOutput().toStdString();
}

struct ModuloTeste {
    CaixaTeste caixa; // till 1, operator 3, vouchers as PDF files
    std::unique_ptr<sale::SaleSession> sessao;
    TelaFalsa tela;
    ModuloGravado *modulo = nullptr;
    ImpressaoFalsa *impressao = nullptr;
    ImpressoraFalsa *impressora = nullptr;
    std::shared_ptr<JanelasFalsas> janelas;
    std::shared_ptr<FiscalFalso> fiscal;
    std::shared_ptr<DialogosFalsos> dialogos;

    ModuloTeste() {
        FalsosVenda f;
        sale::SalePorts p = PortasFalsas(&f);
        janelas = f.janelas;
        fiscal = f.fiscal;
        dialogos = f.dialogos;
        auto im = std::make_unique<ImpressoraFalsa>();
        impressora = im.get();
        p.impressora = std::move(im);
        sessao = std::make_unique<sale::SaleSession>(*caixa.b.contexto, std::move(p));
        sessao->DefinirTela(&tela);
        // The handler takes the session by reference, so the session is built first; it becomes
        // the handler's owner only below, once the fakes are in place.
        auto m = std::make_unique<ModuloGravado>(*sessao);
        modulo = m.get();
        auto imp = std::make_unique<ImpressaoFalsa>();
        impressao = imp.get();
        modulo->impressao = std::move(imp);
        modulo->DestinoComprovantes = caixa.Pdf();
        sessao->moduloPedidos = std::move(m);
        caixa.b.contexto->principal.CaixaAberto = true;
    }
    // tela is declared after sessao and so is destroyed before it. Detaching it here keeps the
    // session from reaching a form that no longer exists.
    ~ModuloTeste() { sessao->DefinirTela(nullptr); }

    std::string pasta() const { return sessao->PastaComandosModulo(); }
    // parent_path drops the last component: "/m/cmd" gives "/m", while "/m/cmd/" with a closing
    // slash would give "/m/cmd".
    std::string pastaModulo() const { return std::filesystem::path(pasta()).parent_path().string(); }
    void Tick() { sessao->tmrModuloTimer(); }

    void Escrever(const std::string &id, const std::string &tipo, std::optional<std::string> texto = "") {
        std::filesystem::create_directories(pasta());
        // An empty text is still passed as an argument; nullopt leaves the argument out
        // altogether, which the program can tell apart.
        std::vector<std::string> args = {"escrever", pasta(), id, tipo};
        if (texto)
            args.push_back(*texto);
        int saida = -1;
        ProgramaModulo(args, &saida);
        // ASSERT returns from this function alone: the test is marked as failed, but Comando still
        // goes on to its tick.
        ASSERT_EQ(saida, 0);
    }
    void Arquivo(const std::string &pastaArquivo, const std::string &nome, const std::string &conteudo) {
        std::filesystem::create_directories(pastaArquivo);
        int saida = -1;
        ProgramaModulo({"arquivo", pastaArquivo, nome, conteudo}, &saida);
        ASSERT_EQ(saida, 0);
    }
    // "tipo|resposta|mensagem", or "<sem resposta>".
    std::string Resposta(const std::string &id) {
        int saida = -1;
        const std::string r = ProgramaModulo({"ler", pasta(), id}, &saida);
        // The exit code decides, not the text: an answer that is empty but was read with code 0
        // comes back as empty.
        return saida == 0 ? r : "<sem resposta>";
    }
    // Writes the command, runs one tick, reads the answer.
    std::string Comando(const std::string &id, const std::string &tipo, const std::string &texto = "") {
        Escrever(id, tipo, texto);
        // One tick only; a command that needs more is driven with Escrever, Tick and Resposta
        // called separately.
        Tick();
        return Resposta(id);
    }
    bool Existe(const std::string &arquivo) const { return std::filesystem::exists(arquivo); }
    std::string Log() const { return caixa.b.Log(); }
};

} // namespace zv::test
