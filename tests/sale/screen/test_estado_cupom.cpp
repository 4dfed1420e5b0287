// The coupon's state on the sale screen: its step flags and recovery rows, the printer kind, the close
// check, the fiscal status shown at creation, the till commands and the order module's program.

#include "sale/FakesVenda.h"

#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/Cores.h"
#include "sale/screen/PortsQt.h"
#include "sale/screen/frmVenda.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv::sale;
using zv::test::SessaoTeste;

namespace {

// Recovery row of a coupon just opened: the five step columns are 0, so any 1 found later was
// written by the code under test.
const char *kLinhaTemp =
    "INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, DATA, HORA, TOTALIZADO, PAGO1, PAGO2, PAGO3, "
    "FINALIZADO) VALUES ('000007', '000007', 'CX001', '2026-12-14', '10:00:00', 0, 0, 0, 0, 0)";

// Item row of coupon 000007. The key is the coupon number followed by the item number, '0000071'
// for item 1, so each item needs a different number.
std::string linhaItemTemp(int item) {
    const std::string n = std::to_string(item);
    return "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, UNIDADE, QTDE, VALOR_UNITARIO, "
           "VALOR_SUBTOTAL, "
           "VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, CANCELADO, GRADE) "
           "VALUES "
           "('000007" +
           n + "', '000007', " + n + ", 'UN', 1, 2.5, 2.5, 0, 0, 2.5, '000', 18, '01T1800', 0, 0)";
}

// A sale screen over the fakes. The SQL runs before the form is built because the form reads its
// settings during creation. frm is declared after t so that it goes first, while the context it
// refers to still exists.
struct Tela {
    SessaoTeste t;
    std::unique_ptr<TfrmVenda> frm;
    explicit Tela(const std::string &sqlAntes = "") {
        if (!sqlAntes.empty())
            t.b.Sql(sqlAntes);
        frm = std::make_unique<TfrmVenda>(*t.b.contexto, t.NovaSessao());
        frm->show();
        QCoreApplication::processEvents();
    }
    ~Tela() {
        if (frm) {
            // Without this, a test that leaves a coupon open would have its form refuse to close.
            frm->sessao().cupom.ZerarFlags();
            frm->close();
        }
    }
    SaleSession &s() { return frm->sessao(); }
    // Selects the main menu before each key, since which shortcuts answer depends on the active
    // menu. A test of another menu state has to send the key itself.
    void Tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        frm->MenuAtivo("pop_principal");
        QTest::keyClick(frm->ed_barra, k, m);
    }
};

} // namespace

// Takes a coupon through its steps and checks each one in three places: the flag in memory, the
// column in the table and the state read back from the row, which is what a recovery would start
// from.
TEST(EstadoCupom, EtapasGravamSuasColunasEVoltamNaLeitura) {
    SessaoTeste t;
    auto s = t.NovaSessao();
    t.b.Sql(kLinhaTemp);
    s->cupom.FlagsAbertura();

    // Listed in the order of the sale. The steps accumulate over the loop, so a different order
    // would break the read-back check below.
    const struct {
        int indice;
        const char *coluna;
    } etapas[] = {{kTotalizado, "TOTALIZADO"},
                  {kPago1, "PAGO1"},
                  {kPago2, "PAGO2"},
                  {kPago3, "PAGO3"},
                  {kFinalizado, "FINALIZADO"}};
    for (const auto &e : etapas) {
        SCOPED_TRACE(e.coluna);
        // Checked before the call, so the 1 found afterwards comes from this step and not from an
        // earlier one.
        EXPECT_EQ(t.Inteiro(std::string("SELECT ") + e.coluna + " FROM CUPOM_TEMP"), 0);
        s->MarcaEtapa(e.indice);
        EXPECT_TRUE(s->cupom.StatusCupom[static_cast<size_t>(e.indice)]);
        EXPECT_EQ(t.Inteiro(std::string("SELECT ") + e.coluna + " FROM CUPOM_TEMP"), 1);
        // The row read back gives the flags set so far, and no later one.
        const auto lidos = s->temp.LerStatus();
        ASSERT_TRUE(lidos.has_value());
        // After PAGO1, for example, TOTALIZADO must read as set too, and PAGO2, PAGO3 and
        // FINALIZADO as not set.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ((*lidos)[static_cast<size_t>(i)], i <= e.indice) << i;
    }
}

// TEMP_EDIT receives a column name as text. It must ignore whatever is not exactly one of the step
// names, and must also cope with an empty table.
TEST(EstadoCupom, TempEditSemLinhaOuComEtapaDesconhecidaNaoFazNada) {
    SessaoTeste t;
    auto s = t.NovaSessao();
    EXPECT_NO_THROW(s->temp.TEMP_EDIT("TOTALIZADO"));
    EXPECT_FALSE(s->temp.LerStatus().has_value());

    t.b.Sql(kLinhaTemp);
    // An empty name, wrong case, a column that does not exist, a list of assignments and a text
    // with quotes: none is a step name, so the row must stay as it was.
    for (const char *etapa : {"", "totalizado", "PAGO4", "TOTALIZADO = 1, PAGO1", "X' OR '1'='1"})
        EXPECT_NO_THROW(s->temp.TEMP_EDIT(etapa)) << etapa;
    // The columns start at 0 and a step sets 1, so a sum of 0 shows all five untouched.
    EXPECT_EQ(t.Inteiro("SELECT TOTALIZADO + PAGO1 + PAGO2 + PAGO3 + FINALIZADO FROM CUPOM_TEMP"), 0);
}

TEST(EstadoCupom, ApagaTempEsvaziaAsDuasTabelas) {
    SessaoTeste t;
    auto s = t.NovaSessao();
    t.b.Sql(kLinhaTemp);
    t.b.Sql(linhaItemTemp(1));
    t.b.Sql(linhaItemTemp(2));
    s->temp.ApagaTemp();
    EXPECT_EQ(t.Inteiro("SELECT COUNT(*) FROM CUPOM_TEMP"), 0);
    EXPECT_EQ(t.Inteiro("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"), 0);
    // Clearing empty tables has to work as well.
    EXPECT_NO_THROW(s->temp.ApagaTemp()); // empty already
}

TEST(EstadoCupom, MarcaPdvAbertoSegueOCupom) {
    SessaoTeste t;
    auto s = t.NovaSessao();
    // Reads the column afresh each time. The "?" for a missing row equals neither expected value,
    // so losing the till's row fails the test.
    auto pdvAberto = [&] {
        zv::platform::db::Query q(*t.b.conexao, "SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1");
        q.exec();
        return q.next() ? q.texto("PDV_ABERTO") : std::string("?");
    };
    // MarcaPdvAberto takes no argument and writes what the coupon's flags say at that moment, so
    // the flags must change before the call.
    s->cupom.FlagsAbertura();
    s->MarcaPdvAberto();
    EXPECT_EQ(pdvAberto(), "SIM");
    s->cupom.ZerarFlags();
    s->MarcaPdvAberto();
    EXPECT_EQ(pdvAberto(), "NAO");
}

TEST(TelaVenda, CtrlF8CircularOTipoDeImpressoraEGrava) {
    Tela tela("UPDATE PARAMETROS SET IMPRESSORA_TIPO = 1");
    EXPECT_EQ(tela.frm->TipoIcone(), 1);
    // Starting from 1 the key goes to 2, wraps to 0, then 1 and 2 again. The table, the icon and
    // the context must agree after each press; a mismatch would show one printer while another is
    // in use.
    for (int esperado : {2, 0, 1, 2}) {
        tela.Tecla(Qt::Key_F8, Qt::ControlModifier);
        EXPECT_EQ(tela.t.Inteiro("SELECT IMPRESSORA_TIPO FROM PARAMETROS WHERE COD_CAIXA = 1"), esperado);
        EXPECT_EQ(tela.frm->TipoIcone(), esperado);
        EXPECT_EQ(static_cast<int>(tela.t.b.contexto->principal.TipoImpressora), esperado);
    }
    // Without a pop-up menu too (the action list's key).
    tela.frm->MenuAtivo("");
    // Sent directly, because Tecla would make the main menu active again. The last type was 2, so
    // this press wraps to 0.
    QTest::keyClick(tela.frm->ed_barra, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_EQ(tela.t.Inteiro("SELECT IMPRESSORA_TIPO FROM PARAMETROS WHERE COD_CAIXA = 1"), 0);
}

// The question comes first and the refusal only after the yes that the fake gives when no answer
// is queued. The window stays open.
TEST(TelaVenda, F11ComCupomAbertoRecusaCupomAberto) {
    Tela tela;
    tela.s().cupom.FlagsAbertura();
    tela.Tecla(Qt::Key_F11);

    ASSERT_EQ(tela.t.dialogos->vistos.size(), 1u);
    EXPECT_EQ(tela.t.dialogos->vistos[0].texto, "Confirma a saída do sistema?");
    EXPECT_EQ(tela.t.dialogos->vistos[0].titulo, "Zorvanatec");
    EXPECT_TRUE(tela.frm->isVisible());
    // Looked up in the log because by now the display is back to its prompt; the pause of 1500 ms
    // is what leaves the refusal readable.
    EXPECT_NE(tela.t.DisplayLog().find("CUPOM ABERTO!"), std::string::npos);
    EXPECT_EQ(tela.t.pausa->pausas, std::vector<int>{1500});
    EXPECT_EQ(tela.frm->lb_produto->text(), "INFORME O PRODUTO...");
}

TEST(TelaVenda, F11SemCupomFechaDepoisDaPerguntaEAvisaContingencias) {
    // Two receipts marked OFFLINE and, further down, one that is not, so the warning must say 2
    // and not 3.
    Tela tela(
        "INSERT INTO CUPOM (CODIGO, CANCELADO, COD_CAIXA, NUMERO, OFFLINE) VALUES ('A1', 0, 1, '000001', 1)");
    tela.t.b.Sql(
        "INSERT INTO CUPOM (CODIGO, CANCELADO, COD_CAIXA, NUMERO, OFFLINE) VALUES ('A2', 0, 1, '000002', 1)");
    tela.t.b.Sql(
        "INSERT INTO CUPOM (CODIGO, CANCELADO, COD_CAIXA, NUMERO, OFFLINE) VALUES ('A3', 0, 1, '000003', 0)");

    // One queued no for the first F11. The second finds the queue empty and gets the fake's
    // default yes.
    tela.t.dialogos->respostas = {false};
    tela.Tecla(Qt::Key_F11);
    EXPECT_TRUE(tela.frm->isVisible());
    // The warning belongs to the actual exit; answering no must not bring it up.
    EXPECT_TRUE(tela.t.janelas->alerta.empty());

    tela.Tecla(Qt::Key_F11);
    EXPECT_FALSE(tela.frm->isVisible());
    EXPECT_EQ(tela.t.dialogos->vistos.size(), 2u);
    EXPECT_EQ(tela.t.janelas->alerta, "Atenção! 2 notas estão em contingencia e sem enviar!");
}

TEST(TelaVenda, ModoModuloSaiSemPerguntaEEncerraOProgramaDoModulo) {
    Tela tela("UPDATE PARAMETROS SET MODULO_ATIVADO = 0");
    // Set directly in the context while the table column is 0: the exit goes by the context's
    // value, even when it changes after the form was created.
    tela.t.b.contexto->modulo.ModuloAtivo = true;
    tela.t.processos->rodando = true;
    tela.Tecla(Qt::Key_F11);
    EXPECT_TRUE(tela.t.dialogos->vistos.empty());
    EXPECT_FALSE(tela.frm->isVisible());
    // The module's program is ended exactly once, and no question is asked on the way out.
    EXPECT_EQ(tela.t.processos->encerrados, 1);
}

// The form's constructor decides the mode label. A non-fiscal till shows nothing, an NFC-e till
// asks Sefaz for its status, and a SAT till checks the device without asking Sefaz. A call that
// fails shows "SEFAZ OFFLINE" even in SAT mode.
TEST(TelaVenda, StatusFiscalNaCriacao) {
    struct Caso {
        const char *nome;
        int ativaNFiscal, nfceSat;
        int codigo;
        bool falha, satOk;
        const char *lbModo;
        QRgb cor; // of a mode shown
        // Status requests expected at Sefaz. It is 0 for the SAT rows and for the till with
        // neither, so a needless request fails the case.
        int pedidos;
    };
    namespace cores = zv::platform::ui::cores;
    // The default instance is receipt-only (InstanciaFiscal 0).
    const Caso casos[] = {
        {"outra instancia", 1, 0, 107, false, true, "", 0, 0},
        {"sefaz 107", 0, 0, 107, false, true, "SEFAZ ONLINE", cores::kVerdeVivo, 1},
        {"sefaz 108", 0, 0, 108, false, true, "SEFAZ OFFLINE", cores::kVermelhoVivo, 1},
        {"sefaz falha", 0, 0, 107, true, true, "SEFAZ OFFLINE", cores::kVermelhoVivo, 1},
        {"sat pronto", 0, 1, 0, false, true, "S@T ONLINE", cores::kVerdeVivo, 0},
        {"sat ausente", 0, 1, 0, false, false, "S@T OFFLINE", cores::kVermelhoVivo, 0},
        {"sat falha", 0, 1, 0, true, true, "SEFAZ OFFLINE", cores::kVermelhoVivo, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        SessaoTeste t;
        t.b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = " + std::to_string(c.ativaNFiscal) +
                ", NFCE_SAT = " + std::to_string(c.nfceSat));
        auto portas = t.Portas();
        // The fake's answers must be in place before the form is built, because the status is read
        // during its creation.
        t.fiscal->codigo = c.codigo;
        t.fiscal->falha = c.falha;
        t.fiscal->satInicializado = c.satOk;
        TfrmVenda frm(*t.b.contexto, std::make_unique<SaleSession>(*t.b.contexto, std::move(portas)));
        EXPECT_EQ(frm.lbModo->text().toStdString(), c.lbModo);
        // With no mode shown there is no colour to compare.
        if (*c.lbModo) {
            EXPECT_EQ(frm.lbModo->palette().color(QPalette::WindowText).rgba(), c.cor);
        }
        EXPECT_EQ(t.fiscal->pedidosStatus, c.pedidos);
        // SAT mode needs both NFCE_SAT = 1 and ATIVA_N_FISCAL = 0; one of them is not enough.
        EXPECT_EQ(frm.sessao().emissao.ModoSAT, c.nfceSat == 1 && c.ativaNFiscal == 0);
    }
}

// Sends the shortcuts one after another over a single screen and compares the list of windows
// opened. The list keeps growing, so it is cleared between groups, and the order of the steps
// matters.
TEST(TelaVenda, ComandosDoCaixa) {
    Tela tela;
    auto &j = *tela.t.janelas;

    // Withdrawal, supply, till and operator closing do nothing with a coupon open; the closings say why.
    tela.s().cupom.FlagsAbertura();
    tela.Tecla(Qt::Key_R, Qt::ControlModifier);
    tela.Tecla(Qt::Key_S, Qt::ControlModifier);
    tela.Tecla(Qt::Key_F, Qt::ControlModifier);
    tela.Tecla(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(j.abertas.empty());
    EXPECT_NE(tela.t.DisplayLog().find("CUPOM ABERTO!"), std::string::npos);
    // The fiscal menu is refused while the document is open.
    tela.Tecla(Qt::Key_F8);
    // F8 has its own refusal text, different from the one for the closings, and the display then
    // returns to the prompt.
    EXPECT_TRUE(j.abertas.empty());
    EXPECT_NE(tela.t.DisplayLog().find("DOCUMENTO SENDO EMITIDO!"), std::string::npos);
    EXPECT_EQ(tela.frm->lb_produto->text(), "INFORME O PRODUTO...");
    tela.s().cupom.ZerarFlags();

    tela.Tecla(Qt::Key_R, Qt::ControlModifier);
    j.supervisorAceita = false;
    tela.Tecla(Qt::Key_S, Qt::ControlModifier);
    // The withdrawal passes the supervisor and opens its window. For the supply the supervisor
    // refuses, so the password request is the last entry and no supply window follows it.
    EXPECT_EQ(j.abertas, (std::vector<std::string>{"SenhaSupervisor", "Sangria", "SenhaSupervisor"}));

    // Till closing asks the supervisor only when the till says so.
    j.abertas.clear();
    // With this off, both closings go straight to their windows with no password request in the
    // list.
    tela.t.b.contexto->modulo.AutorizaFechamento = false;
    tela.Tecla(Qt::Key_F, Qt::ControlModifier);
    tela.Tecla(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(j.abertas, (std::vector<std::string>{"FechamentoCaixa", "FechamentoOperador"}));

    // Documents: the receipt list on a receipt-only instance whose till issues NFC-e.
    j.abertas.clear();
    tela.Tecla(Qt::Key_N, Qt::ControlModifier);
    // The same key opens a different window once the instance changes, with no need to build the
    // form again.
    tela.t.b.contexto->principal.InstanciaFiscal = 1;
    tela.Tecla(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(j.abertas, (std::vector<std::string>{"ListaComprovantes", "GerenciadorNFCe"}));

    // Price check: the display comes back to its text.
    tela.s().Imprime_display("INFORME O PRODUTO...", Cor::Branco);
    tela.Tecla(Qt::Key_F6);
    EXPECT_EQ(tela.frm->lb_produto->text(), "INFORME O PRODUTO...");
    EXPECT_NE(tela.t.DisplayLog().find("Consulta de Preço"), std::string::npos);

    // Change of operator.
    tela.t.b.contexto->principal.NomeOperador = "JOAQUIM PEREIRA";
    tela.Tecla(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(tela.t.b.contexto->principal.ModoSenha, "001");
    // The label holds the first ten characters: "JOAQUIM PEREIRA" becomes "JOAQUIM PE".
    EXPECT_EQ(tela.frm->lb_operador->text(), "JOAQUIM PE");
    EXPECT_EQ(tela.t.dialogos->vistos.back().texto, "Troca efetuada com sucesso!");
}

// Fills every part of a coupon that could leak into the next one, then checks that Limpa_controles
// resets both the screen and the session's data.
TEST(TelaVenda, LimpaControlesVoltaACaixaLivre) {
    Tela tela;
    auto &s = tela.s();
    s.cupomAberto.consumidor.nome = "FULANO";
    s.cupomAberto.consumidor.cpf = "52998224725";
    s.cupomAberto.consumidor.email = "fulano@exemplo.com";
    s.cupomAberto.identificacao = {"52998224725", "FULANO", "RUA A 10"};
    s.cupomAberto.veiculo = {.InformaPlaca = true, .Placa = "ABC1D23", .Km = "1500", .Motorista = "JOSE"};
    s.cupom.NumAbastecimento = 4;
    ItemCupom i;
    i.numero = 1;
    i.total = zv::base::Currency(10);
    s.LancaItem(i, "<b>001</b> ARROZ");
    tela.frm->ed_barra->setText("789");
    tela.frm->lb_total->setText("R$ 10,00");
    // Makes sure that the line reached the grid; otherwise the zero rows checked below would prove
    // nothing.
    EXPECT_EQ(tela.frm->grid->model()->rowCount(), 1);

    s.Limpa_controles();
    EXPECT_EQ(tela.frm->grid->model()->rowCount(), 0);
    EXPECT_EQ(tela.frm->lb_total->text(), "R$ 0,00");
    EXPECT_EQ(tela.frm->lb_item->text(), "0");
    EXPECT_TRUE(tela.frm->ed_barra->text().isEmpty());
    EXPECT_EQ(tela.frm->lb_produto->text(), "             C A I X A    L I V R E");
    // The next coupon starts with the final consumer: nothing of this one's (its e-mail neither).
    EXPECT_EQ(s.cupomAberto.consumidor, ConsumidorFinal());
    EXPECT_EQ(s.cupomAberto.consumidor.nome, "CONSUMIDOR FINAL");
    EXPECT_EQ(s.cupomAberto.consumidor.codigo, "000001");
    // Nor the receipt's identification or the vehicle.
    EXPECT_EQ(s.cupomAberto.identificacao, (IdentificacaoCupom{"", "CONSUMIDOR FINAL", ""}));
    // Compared as a whole with a default vehicle, so a single leftover field is enough to fail.
    EXPECT_EQ(s.cupomAberto.veiculo, VeiculoCupom{});
    EXPECT_EQ(s.cupom.NumAbastecimento, 0);
}

// FormCreate empties the module's command folder at every level but keeps the folders themselves.
// The deletion is recursive, so the test also guards its limits.
TEST(ModuloPedidos, PastaDeComandosPerdeSoOsArquivos) {
    SessaoTeste t;
    t.b.contexto->modulo.ModuloAtivo = true;
    namespace fs = std::filesystem;
    const fs::path pasta = fs::path(zv::platform::os::PastaDoPrograma()) / "zorvana_module" / "Comandos";
    fs::create_directories(pasta / "sub");
    std::ofstream(pasta / "pedido1.txt") << "x";
    std::ofstream(pasta / "sub" / "resposta.txt") << "y";
    // A file beside the module's folder, there to show that the deletion does not reach outside
    // it.
    const fs::path fora = fs::path(zv::platform::os::PastaDoPrograma()) / "manter.txt";
    std::ofstream(fora) << "z";

    auto s = t.NovaSessao();
    s->FormCreate();
    EXPECT_FALSE(fs::exists(pasta / "pedido1.txt"));
    EXPECT_FALSE(fs::exists(pasta / "sub" / "resposta.txt"));
    EXPECT_TRUE(fs::is_directory(pasta / "sub"));
    EXPECT_TRUE(fs::exists(fora));

    // A prefix that leaves the program folder names no folder at all.
    t.b.contexto->modulo.PrefixoSistema = "../..";
    // An empty path is the sign for no folder. The FormCreate that follows must then delete
    // nothing, rather than treat the empty path as a place to clean.
    EXPECT_TRUE(s->PastaComandosModulo().empty());
    EXPECT_TRUE(s->ProgramaModulo().empty());
    s->FormCreate();
    EXPECT_TRUE(fs::exists(fora));
}

// Two processes run the same script: one forked here, one started by AppProcessControl. Ending the
// module must go by the process it started, not by the program's name or path.
TEST(ModuloPedidos, EncerrarTerminaSoOProgramaQueEsteIniciou) {
    SessaoTeste t;
    const std::string programa =
        zv::platform::os::JuntarCaminho(zv::platform::os::PastaDoPrograma(), "zorvana_module");
    {
        // The inner block closes the file before it is run; Linux refuses to execute a file still
        // open for writing.
        std::ofstream f(programa);
        // With exec the shell becomes the sleep, under the same process id, so a signal to that id
        // ends it and leaves no child behind.
        f << "#!/bin/sh\nexec sleep 30\n";
    }
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);

    // Another process of the same program, not started by this program.
    const pid_t outro = fork();
    ASSERT_GE(outro, 0);
    if (outro == 0) {
        execl(programa.c_str(), programa.c_str(), static_cast<char *>(nullptr));
        // Reached only if execl fails. _exit leaves at once, without running the exit handlers and
        // buffer flushes the child inherited from the test program.
        _exit(127);
    }

    AppProcessControl controle(*t.b.contexto);
    // The forked process is already there, yet it must not count as the module running.
    EXPECT_FALSE(controle.ModuloEmExecucao());
    ASSERT_TRUE(controle.IniciarModulo(programa));
    EXPECT_TRUE(controle.ModuloEmExecucao());
    controle.EncerrarModulo();
    // Termination is not immediate, so this waits up to 50 x 20 ms, one second, and stops as soon
    // as the process is gone.
    for (int i = 0; i < 50 && controle.ModuloEmExecucao(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(controle.ModuloEmExecucao());

    int estado = 0;
    // With WNOHANG, waitpid returns 0 while the child exists and has not ended; its process id
    // here would mean that the module's end had taken it too.
    EXPECT_EQ(waitpid(outro, &estado, WNOHANG), 0); // still running
    kill(outro, SIGKILL);
    // Collects the killed child, so that it does not remain as a zombie.
    waitpid(outro, &estado, 0);
    t.b.contexto->processos.EncerrarTodos();
}

// The client sheet needs a chosen client. Without a CPF the locate window opens first and the
// command stops when nobody is chosen; with one, the client is read from the table and handed to
// the report as variables.
TEST(TelaVenda, FichaDoClienteLeOClienteEImprimeSuasVariaveis) {
    Tela tela(
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, END_NUM, BAIRRO, CIDADE, CEP, TELEFONE1) VALUES "
        "('000123', 'ANA D''AVILA', '52998224725', 'RUA A', '10', 'CENTRO', 'NITEROI', '24000000', "
        "'2199999')");
    auto &j = *tela.t.janelas;
    auto &consumidor = tela.s().cupomAberto.consumidor;

    // No CPF yet: the locate window first; nobody chosen, nothing printed.
    tela.Tecla(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(j.abertas, std::vector<std::string>{"LocalizaCliente"});

    j.abertas.clear();
    // The code finds the client's row, and the CPF is what makes the command skip the locate
    // window.
    consumidor.codigo = "000123";
    consumidor.cpf = "52998224725";
    tela.Tecla(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(j.abertas, std::vector<std::string>{"Relatorio InformacoesCliente.fr3"});
    // All eleven names are passed, with empty text for the columns this client lacks, such as the
    // complement and the second phone. The doubled quote in the SQL is one apostrophe in the
    // stored name.
    const Windows::Variaveis esperadas = {
        {"nome", "ANA D'AVILA"},  {"cpf", "52998224725"}, {"endereco", "RUA A"}, {"numero", "10"},
        {"complemento", ""},      {"bairro", "CENTRO"},   {"cidade", "NITEROI"}, {"cep", "24000000"},
        {"telefone1", "2199999"}, {"telefone2", ""},      {"telefone3", ""}};
    EXPECT_EQ(j.variaveis, esperadas);
}

TEST(Relatorios, FichaDoClienteDoProgramaPreparaComAsVariaveis) {
    zv::platform::report::Report r;
    // Loads the report that ships with the program, so renaming a variable in that file shows up
    // here.
    r.loadFromFile(ZV_RESOURCES_DIR "/Report/InformacoesCliente.fr3");
    for (const char *v :
         {"cpf", "endereco", "numero", "complemento", "bairro", "cep", "telefone1", "telefone2", "telefone3"})
        r.setVariable(v, "");
    r.setVariable("nome", "ANA D'AVILA");
    // A value that looks like a report expression. It must be printed as typed; evaluating it
    // again would give the empty cpf and leave "Cidade: " with nothing after it.
    r.setVariable("cidade", "[cpf]");
    ASSERT_TRUE(r.prepare());
    const std::string texto = r.prepared().text().toStdString();
    EXPECT_NE(texto.find("Nome: ANA D'AVILA"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Cidade: [cpf]"), std::string::npos) << texto;
}

TEST(TelaVenda, FormasDoFechamentoSemValorRecebidoNemTroco) {
    SessaoTeste t;
    auto &formas = t.b.contexto->frmmodulo->tbForma_Pgto;
    formas.clear();
    // Names with outer spaces, the two entries that are not ways to pay, and blank ones. The
    // spaces are trimmed, the rest is left out, and the remaining names keep their order.
    for (const char *nome : {" DINHEIRO ", "Valor Recebido", "", "troco", "CARTAO CREDITO", "   "}) {
        zv::app::TFormaPgto f;
        f.Nome = nome;
        formas.push_back(f);
    }
    auto s = t.NovaSessao();
    EXPECT_EQ(s->NomesFormasPagamento(), (std::vector<std::string>{"DINHEIRO", "CARTAO CREDITO"}));
}

TEST(TelaVenda, CargaDaCriacaoEDoTimer) {
    SessaoTeste t;
    t.b.contexto->modulo.CargaData = "13/12/2026";
    t.b.contexto->modulo.CargaHora = "18:00";
    TfrmVenda frm(*t.b.contexto, t.NovaSessao());
    EXPECT_EQ(frm.lb_carga->text(), "Carga: 13/12/2026 às 18:00");

    // A store row that has never received a load leaves the label as it is, not "Carga:  às ".
    t.b.Sql("INSERT INTO CONFIG (CODIGO) VALUES (1)");
    // The row exists but its date and time are null, so the timer must keep the text set at
    // creation.
    frm.sessao().timer_cargaTimer();
    EXPECT_EQ(frm.lb_carga->text(), "Carga: 13/12/2026 às 18:00");
    // Frees code 1 for the complete row inserted below.
    t.b.Sql("DELETE FROM CONFIG WHERE CODIGO = 1");

    // The timer reads the store's row, not a typed parameter row of the same table.
    t.b.Sql("INSERT INTO CONFIG (CODIGO, PARNOM, CARGA_DATA, CARGA_HORA) VALUES (1000050, 'X', '01/01/2000', "
            "'00:00')");
    t.b.Sql("INSERT INTO CONFIG (CODIGO, CARGA_DATA, CARGA_HORA) VALUES (1, '14/12/2026', '09:15')");
    // Both rows have a load date, and the parameter row went in first, so taking simply the first
    // row could show 01/01/2000.
    frm.sessao().timer_cargaTimer();
    EXPECT_EQ(frm.lb_carga->text(), "Carga: 14/12/2026 às 09:15");
}

// With no form attached, the session itself keeps the text and colour. It also remembers the
// previous pair, which Imprime_display_anterior brings back together.
TEST(EstadoCupom, DisplaySemTelaGuardaOTextoEOAnterior) {
    SessaoTeste t;
    auto s = t.NovaSessao();
    s->Imprime_display("INFORME O PRODUTO...", Cor::Branco);
    s->Imprime_display("ITEM NÃO ENCONTRADO!", Cor::Vermelho);
    EXPECT_EQ(s->TextoDisplay, "ITEM NÃO ENCONTRADO!");
    EXPECT_EQ(s->CorDisplay, Cor::Vermelho);
    s->Imprime_display_anterior();
    EXPECT_EQ(s->TextoDisplay, "INFORME O PRODUTO...");
    EXPECT_EQ(s->CorDisplay, Cor::Branco);
    const std::string log = t.DisplayLog();
    EXPECT_NE(log.find("] : ITEM NÃO ENCONTRADO!"), std::string::npos) << log;
}

// The service-order menu item of a till without service orders (HABILITA_OS off) is hidden, and its
// handler ends at once: no window, no back office, no coupon.
TEST(TelaVenda, OrdemDeServicoDesligadaNaoFazNada) {
    SessaoTeste t;
    auto s = t.NovaSessao();
    // The log is compared before and after: any message the handler put on the display would
    // change it.
    const std::string antes = t.DisplayLog();
    s->importacao.Menu_osClick();
    EXPECT_EQ(t.DisplayLog(), antes);
    EXPECT_FALSE(s->cupom.Aberto());
}

// A long text on the display line (an engine's error with its file's path, a printer's message): the line
// ends it in "…" and keeps it whole for whoever reads it; the window keeps its size, so the total, the items
// and the function keys stay on the screen.
TEST(EstadoCupom, TextoLongoNoDisplayNaoMudaOTamanhoDaJanela) {
    Tela tela;
    // Taken after the constructor has shown the form and processed its events, so it is the size
    // the window settled at.
    const QSize antes = tela.frm->size();
    const std::string textos[] = {
        std::string(500, 'W'),
        "I/O error during write operation for file \"/home/caixa/Zorvanatec/PDV/BD/DATPDV.FDB\"\r"
        "Error while trying to write to file\rNo space left on device\n" +
            std::string(300, '-'),
    };
    for (const auto &texto : textos) {
        SCOPED_TRACE(texto.substr(0, 20));
        tela.s().Imprime_display(texto, Cor::Vermelho);
        // Layout changes are applied through queued events, so the size must not be measured
        // before they run.
        QCoreApplication::processEvents();
        EXPECT_EQ(tela.frm->size(), antes);
        // The minimum width is checked too: if it followed the text, the window would be forced
        // wider at a later layout even if its size had not changed yet.
        EXPECT_LE(tela.frm->minimumSizeHint().width(), antes.width());
        // The shortening affects only what is painted; text() still returns the full message with
        // its line breaks.
        EXPECT_EQ(tela.frm->lb_produto->text().toStdString(), texto);
    }
}
