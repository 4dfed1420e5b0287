/*
 * Extends the till with rows for the lookup windows and with hooks that record calls instead of
 * acting on a sale. A test inserts its products, customers or sellers, passes the result of
 * ganchos to a window, sends keys, and then compares display, pausas and menuFiscal. Modal windows
 * block the code that opens them, so the steps inside them run from a timer that is armed
 * beforehand.
 */
#pragma once

// The lookup windows' tests: a till with a few products, customers and sellers, the sale's hooks
// recorded (display line, pauses with the label shown at that moment, fiscal menu), and a step run on
// a modal window once it has the keyboard.

#include "CaixaTeste.h"

#include "app/PortaJanelasConsulta.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace zv::test {

// Runs `passo` once on the first modal window of type W that gets the keyboard.
template <typename W> struct AoAbrirJanela {
    QTimer timer;
    bool feito = false;
    // Create it before the key that opens the window: the modal loop holds the test until the
    // window closes, and only timer events get in. Destroying the object ends the polling.
    explicit AoAbrirJanela(std::function<void(W &)> passo) {
        QObject::connect(&timer, &QTimer::timeout, [this, passo] {
            auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
            // A window that is not yet active is left for a later tick, because the keys sent by
            // the step would go elsewhere.
            if (feito || !w || !w->isActiveWindow())
                return;
            // Set before the step runs, since the step may process events or open another window,
            // and a new tick would then start it a second time.
            feito = true;
            passo(*w);
        });
        timer.start(10);
    }
};

struct ConsultaTeste : CaixaTeste {
    std::vector<std::string> display;  // "texto" or "!texto" (red)
    std::vector<std::string> pausas;   // the watched label's text at each pause
    // While null, a pause records just its milliseconds and a space. The label must live as long
    // as pauses can occur.
    QLabel *rotuloObservado = nullptr; // set by the test
    int menuFiscal = 0;
    bool vendaAberta = false;
    // Left empty, it makes LocalizarProduto answer that nothing was found.
    std::function<bool(const std::string &)> localizar;

    // The hooks point to this object and read its fields when called, so a test can change
    // vendaAberta or localizar after the window is built. The fixture must outlive that window.
    app::GanchosVenda ganchos() {
        app::GanchosVenda g;
        g.VendaAberta = [this] { return vendaAberta; };
        g.LocalizarProduto = [this](const std::string &r) { return localizar && localizar(r); };
        g.MenuFiscal = [this] { ++menuFiscal; };
        g.Display = [this](const std::string &t, bool vermelho) {
            display.push_back((vermelho ? "!" : "") + t);
        };
        g.DisplayAnterior = [this] { display.push_back("<anterior>"); };
        g.Pausar = [this](int ms) {
            // Records without waiting. The label is read here because the window may restore it
            // afterwards: a failed customer search leaves "1500 Nenhum cliente encontrado!" in the
            // list, while the title already reads "Consulta de Cliente" again.
            pausas.push_back(std::to_string(ms) + " " +
                             (rotuloObservado ? rotuloObservado->text().toStdString() : std::string()));
        };
        return g;
    }

    void produto(const std::string &codigo, const std::string &barra, const std::string &nome,
                 const std::string &referencia = "", int situacao = 0, double preco = 10, double estoque = 50,
                 const std::string &codServer = "") {
        platform::db::Query q(
            *b.conexao, "INSERT INTO ESTOQUE (CODIGO, COD_BARRA, NOME, UNIDADE, PRECO_VENDA, REFERENCIA, "
                        "SITUACAO, ESTOQUE, IAT, IPPT, FCP_PERCENT, SEM_GTIN, ST, ALIQUOTA, COD_SERVER, "
                        "DATA_ESTOQUE, TAMANHO, COR) VALUES (:C, :B, :N, 'UN', :P, :R, :S, :E, 'A', 'T', 0, "
                        "0, 'F', 18, :CS, :D, 'M', 'AZ')");
        q.bind(":C", codigo)
            .bind(":B", barra)
            .bind(":N", nome)
            .bind(":P", preco)
            .bind(":R", referencia)
            .bind(":S", situacao)
            .bind(":E", estoque)
            .bind(":CS", codServer)
            .bind(":D", QVariant(QDateTime(QDate(2026, 12, 1), QTime(8, 30, 0))))
            .exec();
    }

    // The city is plain text that the locator matches to a municipality by name, so a customer
    // from "LUGAR NENHUM" is stored but not listed there.
    void cliente(int codigo, const std::string &nome, const std::string &cpf, const std::string &cidade,
                 const std::string &telefone = "", double limite = 0, double disponivel = 0,
                 int situacao = 2) {
        platform::db::Query q(
            *b.conexao, "INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, BAIRRO, CIDADE, UF, TELEFONE1, "
                        "END_NUM, COMPLEMENTO, EMAIL, LIMITE, UTILIZADO, DISPONIVEL, SITUACAO, ATUALIZADO) "
                        "VALUES (:C, :N, :CPF, 'RUA A', 'CENTRO', :CID, 'RJ', :T, '10', 'FUNDOS', "
                        "'cliente@exemplo.com.br', :L, :U, :D, :S, '01/12/2026')");
        // Values are bound, so a name such as CARLA D'AVILA needs no escaping. The used credit is
        // derived: a limit of 500 with 120.5 available stores 379.5.
        q.bind(":C", codigo)
            .bind(":N", nome)
            .bind(":CPF", cpf)
            .bind(":CID", cidade)
            .bind(":T", telefone)
            .bind(":L", limite)
            .bind(":U", limite - disponivel)
            .bind(":D", disponivel)
            .bind(":S", situacao)
            .exec();
    }

    // One name may be registered under two codes, as BOM JESUS is in the paging test; the locator
    // then gives one row for each code.
    void municipio(int codigo, const std::string &nome) {
        platform::db::Query q(
            *b.conexao, "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES (:C, :D, 'RJ')");
        q.bind(":C", codigo).bind(":D", nome).exec();
    }

    void vendedor(const std::string &codigo, const std::string &nome) {
        platform::db::Query q(*b.conexao, "INSERT INTO VENDEDORES (CODIGO, NOME) VALUES (:C, :N)");
        q.bind(":C", codigo).bind(":N", nome).exec();
    }
};

} // namespace zv::test
