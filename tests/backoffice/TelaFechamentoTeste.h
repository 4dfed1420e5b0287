/*
 * Prepares an open period and puts the real sale screen on top of it, with fake ports except for
 * the windows, so that the closing is reached by the operator's keys. The constructor sets the
 * database state, the power-off script and the report templates, then registers the till windows
 * for the whole process; the destructor clears that registration. Tests add coupons and adjust
 * parameters, call abrir, and send keys. Results are read from the voucher PDFs, the closing grid
 * and the file written by the script.
 */
#pragma once

// The closing window reached from the sale screen: a till with an open period, the program's windows
// registered, the supervisor answered as scripted, reports captured as PDF files and a power-off command
// that records its arguments.

#include "CaixaTeste.h"
#include "ConsultaTeste.h"

#include "app/PortaJanelasCaixa.h"
#include "backoffice/JanelasCaixa.h"
#include "backoffice/frmCaixa_Fechamento.h"
#include "backoffice/frm_conf.h"
#include "platform/db/Query.h"
#include "sale/FakesVenda.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/frmVenda.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace zv::backoffice::teste {

namespace fs = std::filesystem;
using test::Digita;
using test::Tecla;

// Replaces just the supervisor's password question and leaves the other windows as AppWindows has
// them. The answer goes to both the return value and SupervisorAutorizado, so code that looks at
// either one sees the same decision.
struct JanelasComSupervisor : sale::AppWindows {
    JanelasComSupervisor(app::TContexto &c) : AppWindows(c), ctx(c) {}
    app::TContexto &ctx;
    bool aceita = true;
    int pedidos = 0;
    bool SenhaSupervisor() override {
        ++pedidos;
        ctx.modulo.SupervisorAutorizado = aceita;
        return aceita;
    }
};

template <typename W> using AoAbrir = test::AoAbrirJanela<W>;

struct TelaFechamento {
    test::CaixaTeste t;
    std::shared_ptr<test::DialogosFalsos> dialogos;
    // Not owned: it points into the session held by frm, so it is null before abrir and valid only
    // while the screen exists.
    JanelasComSupervisor *janelas = nullptr;
    // Declared after the till so that it is destroyed first, since the screen works on the till's
    // context.
    std::unique_ptr<sale::TfrmVenda> frm;
    int encerrado = 0;
    int caixa = 0;
    std::string desligou; // the arguments the power-off command received

    TelaFechamento() {
        auto &ctx = *t.b.contexto;
        caixa = ctx.modulo.CodCaixa;
        ctx.principal.CaixaAberto = true;
        ctx.principal.DataAbertura = QDateTime(QDate::currentDate(), QTime(0, 0));
        ctx.principal.DataOperador = QDateTime(QDate::currentDate(), QTime(0, 0));
        t.b.Sql("UPDATE CONFIG SET CAIXA_SITUACAO = 'ABERTO'");
        t.b.Sql("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, CAIXA_SITUACAO) VALUES (9, 'X', '1', 'ABERTO')");
        t.b.Sql("UPDATE SEQUENCIA SET FECHAMENTO = 4");
        parametros("TIPO_Z = 1, QTD_VIAS_FECHAMENTO = 1, SOLICITA_DES = 1, ENVIA_EST = 1, IMP_PRODUTOS = 1");
        // The power-off command records its arguments instead of switching anything off.
        const std::string script = t.b.pasta() + "/desligar.sh";
        // The temporary stream closes at the end of the statement, so the script is complete
        // before it is made executable. Each argument is written with a "|" after it, which shows
        // where one ends and the next begins.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << t.b.pasta() << "/desligou.txt\n";
        fs::permissions(script, fs::perms::owner_all);
        // The quoted argument holds a space on purpose: a command split correctly records
        // "-h|agora mesmo|", while one split at each space would record three pieces.
        ctx.settings.Gravar("Sistema", "ComandoDesligar", script + " -h \"agora mesmo\"");
        // The report templates the program ships.
        const std::string report = platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Report");
        fs::create_directories(report);
        // Overwriting lets each new fixture copy into the same program folder without failing on
        // the files left by the one before.
        for (const char *m : {"FechamentoPDV.fr3", "posto.fr3"})
            fs::copy_file(std::string(ZV_SOURCE_DIR) + "/resources/Report/" + m, report + "/" + m,
                          fs::copy_options::overwrite_existing);
        // The registration is global and its callbacks point into this fixture, which is why the
        // destructor has to undo it.
        RegistrarJanelasCaixa(t.Pdf(), [this] { ++encerrado; });
    }
    ~TelaFechamento() {
        // The screen closes while the registered windows and the till are still there; the
        // registry is emptied after it, so that a later test cannot call into a destroyed fixture.
        if (frm)
            frm->close();
        app::JanelasCaixaRegistradas() = {};
    }
    // The text is pasted into the SQL as it stands, so string values need their own quotes. Only
    // this till's row changes, and columns not named keep what the constructor gave them.
    void parametros(const std::string &atribuicoes) {
        t.b.Sql("UPDATE PARAMETROS SET " + atribuicoes + " WHERE COD_CAIXA = " + std::to_string(caixa));
    }
    // Stores one sale with a single payment form. With codigo "C1", valor 50 and troco 5, the
    // coupon C1 gets product value 50 and change 5, and the payment row C1F gets 50. The time is
    // one second past today's midnight, just after the opening set by the constructor, so the hour
    // at which the test runs does not matter.
    void cupom(const std::string &codigo, const char *forma, int tipo, double valor, double troco = 0) {
        platform::db::Query(*t.b.conexao,
                            "INSERT INTO CUPOM (CODIGO, DATA, HORA, CANCELADO, COD_VENDEDOR, COD_OPERADOR, "
                            "COD_CAIXA, VALOR_TROCO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_PRODUTO) VALUES "
                            "(:C, :D, :H, 0, 3, 3, 1, :T, 0, 0, :V)")
            .bind(":C", codigo)
            .bind(":D", QVariant(QDateTime(QDate::currentDate(), QTime(0, 0))))
            .bind(":H", QVariant(QTime(0, 0, 1)))
            .bind(":T", troco)
            .bind(":V", valor)
            .exec();
        platform::db::Query(*t.b.conexao,
                            "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, "
                            "FORMA_TIPO) VALUES (:C, :CC, :F, :V, 1, 'VENDA', :T)")
            .bind(":C", codigo + "F")
            .bind(":CC", codigo)
            .bind(":F", forma)
            .bind(":V", valor)
            .bind(":T", tipo)
            .exec();
    }
    // `ativa`: the screen is expected to keep the keyboard after its start.
    void abrir(bool ativa = true) {
        // Gives operator 3 a row in ADM. A second call on the same fixture would insert it again.
        t.b.Sql("INSERT INTO ADM (CODIGO, INFO1) VALUES (3, 'MARIA')");
        test::FalsosVenda f;
        sale::SalePorts p = test::PortasFalsas(&f);
        // Sharing the pointer keeps the fake dialogs readable after f goes out of scope.
        dialogos = f.dialogos;
        auto ja = std::make_unique<JanelasComSupervisor>(*t.b.contexto);
        // Taken before the move, which leaves ja null. The windows must also be in p before p
        // itself is moved into the session.
        janelas = ja.get();
        p.janelas = std::move(ja);
        auto &ctx = *t.b.contexto;
        frm = std::make_unique<sale::TfrmVenda>(ctx, std::make_unique<sale::SaleSession>(ctx, std::move(p)));
        // For a start where something else takes the keyboard: Mostrar would wait for the screen
        // to become active and record a failure.
        if (!ativa) {
            frm->show();
            return;
        }
        test::Mostrar(*frm);
        frm->ed_barra->setFocus();
    }
    // An index beyond the printed vouchers throws, so a missing voucher fails the test instead of
    // reading past the list.
    std::string pdf(size_t i) const { return test::PdfTexto(t.vias.at(i)); }
    // Joins each grid row as "label|value". A missing cell counts as empty text, so a row with
    // only the label "Total" reads "Total|".
    std::vector<std::string> rotulos(const TfrmCaixa_Fechamento &w) const {
        std::vector<std::string> r;
        for (int i = 0; i < w.GridFechamento->rowCount(); ++i) {
            const auto *f = w.GridFechamento->item(i, 0);
            const auto *v = w.GridFechamento->item(i, 1);
            r.push_back((f ? f->text() : "").toStdString() + "|" + (v ? v->text() : "").toStdString());
        }
        return r;
    }
    std::string lerDesligou() const {
        // The command may finish after the screen has moved on, so this waits up to 100 times 20
        // ms, about two seconds, for the file. If it never appears, the result is an empty string.
        for (int i = 0; i < 100 && !fs::exists(t.b.pasta() + "/desligou.txt"); ++i)
            QTest::qWait(20);
        std::ifstream f(t.b.pasta() + "/desligou.txt");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// Compares whole entries, so a grid row must be given complete, label and value together.
inline bool Contem(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace zv::backoffice::teste
