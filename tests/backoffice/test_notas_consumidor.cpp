// The NFC-e manager over a till that issues NFC-e against the local SOAP responder: the list and its
// colours, sending a contingency note, cancelling at the authority (and a receipt locally), the status
// query, the reprint; the fuel deliveries on the fuel database of a private MariaDB server.

#include "BancosRetaguarda.h"
#include "sale/screen/CaixaNFCe.h"

#include "app/DANFCe.h"
#include "app/DriverTeste.h"
#include "app/Senha.h"
#include "app/frmsenha.h"
#include "backoffice/frmNotasComprovantes.h"
#include "backoffice/frmNotasconsumidor.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/PdfTools.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QTableWidget>
#include <QTimer>

#include <fstream>

namespace zv::test {
namespace {

namespace fs = std::filesystem;
using backoffice::TfrmNotasconsumidor;

constexpr const char *kCaminhoEvento = "/ws/NFeRecepcaoEvento4.asmx";
constexpr int kGerente = 20;
const QDate kHoje(2026, 12, 14);

std::string RetEnvEvento(int cStatLote, int cStatEvento, const std::string &xMotivo,
                         const std::string &chNFe = "{chave}") {
    std::string itens;
    if (cStatEvento)
        itens = "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000888\"><tpAmb>2</tpAmb><verAplic>"
                "SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" +
                std::to_string(cStatEvento) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" + chNFe +
                "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento "
                "registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-14T10:40:00-03:00"
                "</dhRegEvento><nProt>135260000000888</nProt></infEvento></retEvento>";
    return Envelope(
        "NFeRecepcaoEvento4",
        "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNsNFeTeste +
            "\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35"
            "</cOrgao><cStat>" +
            std::to_string(cStatLote) + "</cStat><xMotivo>Lote de Evento Processado</xMotivo>" + itens +
            "</retEnvEvento>");
}

// Answers the modal windows the manager opens, as the operator would: the supervisor's password, the
// justification.
struct Operador {
    QTimer timer;
    std::string senha = "4321";
    std::string justificativa = "Cliente desistiu da compra";
    std::vector<std::string> janelas;
    QPointer<QWidget> ultima;
    Operador() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == ultima)
                return;
            ultima = modal;
            janelas.push_back(modal->objectName().toStdString());
            if (auto *s = qobject_cast<app::TfrmSenha_Supervisor *>(modal)) {
                QTest::keyClicks(s->ed_senha, QString::fromStdString(senha));
                QTest::keyClick(s->ed_senha, Qt::Key_Return);
            } else if (modal->objectName() == "CaixaEntradaMascara") {
                auto *ed = modal->findChild<QLineEdit *>("edit");
                QTest::keyClicks(ed, QString::fromStdString(justificativa));
                QTest::mouseClick(modal->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
            }
        });
        timer.start(20);
    }
};

class GerenciadorNFCe : public CaixaNFCe {
protected:
    static void SetUpTestSuite() {
        CaixaNFCe::SetUpTestSuite();
        if (!bancos_) {
            bancos_ = new BancosRetaguarda;
            bancos_->Iniciar(erroBancos_);
        }
    }
    static void TearDownTestSuite() {
        delete bancos_;
        bancos_ = nullptr;
    }
    void SetUp() override {
        CaixaNFCe::SetUp();
        const std::string ini = platform::os::PastaDoPrograma() + "FscNFeServicos.ini";
        std::ofstream(ini, std::ios::app) << "RecepcaoEvento_1.00=" << R->URL("bom", kCaminhoEvento) << "\n";
        t->b.Sql("UPDATE PARAMETROS SET NFCE_PASTA_CANCELADAS = '" + pasta("canceladas") + "'");
        platform::db::Query q(*t->b.conexao, "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) "
                                             "VALUES (:C, 'GERENTE', :S, '4', 'GERENTE', 1)");
        q.bind(":C", kGerente).bind(":S", app::GerarHashSenha("4321")).exec();
    }
    void TearDown() override {
        janela.reset();
        CaixaNFCe::TearDown();
    }

    // The fuel database, with the delivery `registro` sold (ex 1) by the sale's item.
    void Posto(int registro) {
        ASSERT_TRUE(erroBancos_.empty()) << erroBancos_;
        ASSERT_TRUE(bancos_->Recriar());
        t->b.modulo().conexao_posto = bancos_->NovaConexao(BancosRetaguarda::kPosto);
        t->b.v().HabPosto = true;
        InserirAbastecimento(bancos_->posto(), {.registro = registro, .ex = 1});
        t->b.Sql("UPDATE CUPOM_ITEM SET NUMABAST = " + std::to_string(registro));
    }
    int ex(int registro) { return ExAbastecimento(bancos_->posto(), registro); }

    // A sale issued through the sale screen, the screen closed afterwards.
    void venda(const std::map<std::string, RespostaSoap> &roteiro) {
        R->Roteiro(roteiro);
        AbrirTela();
        vender();
        confirmar();
        frm->sessao().cupom.ZerarFlags();
        frm->close();
        frm.reset();
    }

    // The manager shown, on today's sales, with its vouchers written as PDF files.
    TfrmNotasconsumidor &abrir(int filtro = 0) {
        janela = std::make_unique<TfrmNotasconsumidor>(*t->b.contexto);
        janela->Destino = [this](const platform::report::Report &r) {
            vouchers.push_back(t->b.pasta() + "/voucher" + std::to_string(vouchers.size()) + ".pdf");
            r.exportPdf(QString::fromStdString(vouchers.back()), {});
        };
        janela->show();
        QApplication::setActiveWindow(janela.get());
        janela->dataini->setDate(kHoje);
        janela->datafin->setDate(kHoje);
        janela->Combo->setCurrentIndex(filtro);
        QTest::mouseClick(janela->btnOK, Qt::LeftButton);
        return *janela;
    }
    void clicar(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    std::vector<std::string> textos() const {
        std::vector<std::string> r;
        for (const auto &v : driver.vistos)
            r.push_back(v.texto);
        return r;
    }
    bool viu(const std::string &texto) const {
        for (const auto &v : driver.vistos)
            if (v.texto.find(texto) != std::string::npos)
                return true;
        return false;
    }

    static BancosRetaguarda *bancos_;
    static std::string erroBancos_;
    DriverTeste driver;
    std::unique_ptr<TfrmNotasconsumidor> janela;
    std::vector<std::string> vouchers;
};

BancosRetaguarda *GerenciadorNFCe::bancos_ = nullptr;
std::string GerenciadorNFCe::erroBancos_;

// A valid access key whose number is the sale's code.
std::string ChaveDe(const std::string &codigo) {
    const std::string chave43 = "3526121122233300018165001000" + codigo + "100000001";
    int dv = 0;
    base::CalcularDigitoChave(dv, chave43);
    return chave43 + std::to_string(dv);
}

// The situation answer naming `chave` whatever key was asked.
RespostaSoap SituacaoDaChave(int cStat, const std::string &xMotivo, const std::string &chave) {
    RespostaSoap r = Situacao(cStat, xMotivo);
    for (size_t p; (p = r.corpo.find("{chave}")) != std::string::npos;)
        r.corpo.replace(p, 7, chave);
    return r;
}

void InserirCupom(BancoTeste &b, const std::string &codigo, const std::string &data, int offline,
                  const std::string &protocolo, const std::string &cancelada, const char *cliente,
                  int nfceNum, const std::string &erro = "") {
    platform::db::Query q(
        *b.conexao, "INSERT INTO CUPOM (CODIGO, NUMERO, DATA, VALOR_TOTAL, CANCELADO, COD_CAIXA, "
                    "NFCE_SERIE, NFCE_NUM, NFCE_PROTOCOLO, NFCE_CANCELADA, CHAVE_NFCE, OFFLINE, "
                    "COD_SUP_AUT, COD_CLIENTE, ERRO_CONTINGENCIA) VALUES (:C, :N, :D, 12.5, :CANC, :CAIXA, "
                    "1, :NUM, :P, :NC, :CH, :O, :SUP, :CLI, :E)");
    q.bind(":C", codigo)
        .bind(":N", codigo)
        .bind(":D", QDateTime(QDate::fromString(QString::fromStdString(data), "yyyy-MM-dd"), QTime(0, 0)))
        .bind(":CANC", cancelada == "S" ? 1 : 0)
        .bind(":P", protocolo)
        .bind(":CH", ChaveDe(codigo))
        .bind(":CAIXA", b.v().CodCaixa)
        .bind(":O", offline)
        .bind(":SUP", cancelada == "S" ? kGerente : 0)
        .bind(":E", erro);
    if (nfceNum)
        q.bind(":NUM", nfceNum);
    else
        q.bindNull(":NUM", QMetaType::Int);
    if (cancelada.empty())
        q.bindNull(":NC");
    else
        q.bind(":NC", cancelada);
    if (cliente)
        q.bind(":CLI", std::stoi(cliente));
    else
        q.bindNull(":CLI", QMetaType::Int);
    q.exec();
}

// A coupon cancelled while it was open (no note, no protocol) is listed in the legend's "Cancelada"
// colour, not on white.
TEST_F(GerenciadorNFCe, CupomCanceladoAbertoNaCorDeCancelada) {
    auto &b = t->b;
    InserirCupom(b, "000009", "2026-12-14", 0, "", "", nullptr, 0);
    b.Sql("UPDATE CUPOM SET CANCELADO = 1 WHERE CODIGO = '000009'");
    auto &j = abrir(1);
    ASSERT_EQ(j.grid->rowCount(), 1);
    EXPECT_EQ(j.grid->item(0, 0)->background().color(), QColor(255, 145, 145));
}

// Every OFFLINE value, a cancelled sale, a sale without a customer row: each filter's rows, each row's
// colour, the authoriser of a cancelled row, the stored error.
TEST_F(GerenciadorNFCe, FiltersColoursAndPanel) {
    auto &b = t->b;
    b.Sql("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'ANA')");
    InserirCupom(b, "000001", "2026-12-14", 0, "135000000000001", "", "1", 1);
    InserirCupom(b, "000002", "2026-12-14", 1, "", "", "1", 2, "Rejeicao: sem resposta");
    InserirCupom(b, "000003", "2026-12-14", 2, "", "", "1", 0);
    InserirCupom(b, "000004", "2026-12-14", 3, "", "", "1", 4);
    InserirCupom(b, "000005", "2026-12-14", 3, "135000000000005", "", "1", 5);
    InserirCupom(b, "000006", "2026-12-14", 0, "135000000000006", "S", "1", 6);
    InserirCupom(b, "000007", "2026-12-14", 0, "", "", nullptr, 7);
    InserirCupom(b, "000008", "2026-12-13", 0, "135000000000008", "", "1", 8);

    const std::map<std::string, std::optional<QColor>> cores = {
        {"000001", QColor(187, 255, 187)}, {"000002", QColor(226, 151, 82)},
        {"000003", QColor(192, 192, 192)}, {"000004", QColor(84, 154, 224)},
        {"000005", QColor(187, 255, 187)}, {"000006", QColor(255, 145, 145)},
        {"000007", std::nullopt}};
    struct Caso {
        int filtro;
        std::vector<std::string> numeros;
    };
    const Caso casos[] = {
        {0, {"000007", "000006", "000005", "000004", "000003", "000002", "000001"}},
        {1, {"000006"}},
        {2, {"000002"}},
        {3, {"000005", "000004"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.filtro);
        auto &j = abrir(c.filtro);
        std::vector<std::string> numeros;
        for (int i = 0; i < j.grid->rowCount(); ++i) {
            const std::string numero = j.grid->item(i, 1)->text().toStdString();
            numeros.push_back(numero);
            const auto cor = cores.at(numero);
            const QBrush fundo = j.grid->item(i, 0)->background();
            if (cor)
                EXPECT_EQ(fundo.color(), *cor) << numero;
            else
                EXPECT_EQ(fundo.style(), Qt::NoBrush) << numero;
        }
        EXPECT_EQ(numeros, c.numeros);
    }

    // Enter in each of the filter's fields filters as Filtrar does.
    {
        auto &k = abrir(1);
        int filtro = 0;
        for (QWidget *campo : {static_cast<QWidget *>(k.Combo), static_cast<QWidget *>(k.dataini),
                               static_cast<QWidget *>(k.datafin)}) {
            SCOPED_TRACE(campo->objectName().toStdString());
            k.Combo->setCurrentIndex(filtro);
            QTest::keyClick(campo, Qt::Key_Return);
            EXPECT_EQ(k.grid->rowCount(), filtro == 0 ? 7 : 1);
            filtro = 1 - filtro;
        }
        k.Combo->setCurrentIndex(0);
        k.dataini->setDate(kHoje.addDays(-1));
        k.datafin->setDate(kHoje.addDays(-1));
        QTest::keyClick(k.datafin, Qt::Key_Enter);
        ASSERT_EQ(k.grid->rowCount(), 1);
        EXPECT_EQ(k.grid->item(0, 1)->text(), "000008");
    }

    auto &j = abrir();
    EXPECT_EQ(j.grid->item(0, 4)->text(), ""); // no customer row
    EXPECT_EQ(j.grid->item(0, 5)->text(), "12,50");
    j.grid->setCurrentCell(1, 0); // cancelled
    EXPECT_EQ(j.pnMen->text(), "Cancelamento autorizado por: GERENTE");
    j.grid->setCurrentCell(2, 0);
    EXPECT_EQ(j.pnMen->text(), "");
    clicar(j.btnVerMensagem);
    j.grid->setCurrentCell(5, 0);
    clicar(j.btnVerMensagem);
    ASSERT_EQ(driver.vistos.size(), 2u);
    EXPECT_EQ(driver.vistos[0].texto, "NFC-e sem erros!");
    EXPECT_EQ(driver.vistos[0].titulo, "Mensagem de erro da nota 5");
    EXPECT_EQ(driver.vistos[1].texto, "Rejeicao: sem resposta");
    EXPECT_EQ(driver.vistos[1].titulo, "Mensagem de erro da nota 2");
    EXPECT_EQ(j.Legenda->findChildren<QLabel *>().size(), 6);

    // Without a number there is nothing to ask the authority.
    j.grid->setCurrentCell(4, 0); // the receipt
    clicar(j.btnConsultar);
    EXPECT_EQ(driver.vistos.back().texto, "Venda ainda não enviada para a sefaz!!!");
    EXPECT_TRUE(R->Pedidos().empty());
}

// A contingency note sent: authorised, filed, PDF written, counted; the log restarts at 3000 lines. A
// transport error counts as not sent and is logged.
TEST_F(GerenciadorNFCe, EnviarSendsTheContingencyNote) {
    venda({{kCaminhoStatus, Status(108)}});
    ASSERT_EQ(n("select OFFLINE from CUPOM"), 1);
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    const std::string log = platform::os::PastaDoPrograma() + "logNotasOffline.txt";
    {
        std::ofstream f(log, std::ios::binary);
        for (int i = 0; i < 3000; ++i)
            f << "[01/12/2026 10:00:00] : linha " << i << "\r\n";
    }

    fs::remove_all(pasta("pdf"));
    R->Roteiro({{kCaminhoAutorizacao, Recebido()},
                {kCaminhoRetorno, RetornoLote(100, "Autorizado o uso da NF-e")},
                {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")}});
    auto &j = abrir();
    ASSERT_EQ(j.grid->rowCount(), 1);
    clicar(j.btnEnviaOFF);
    EXPECT_EQ(textos(), std::vector<std::string>{"Processo concluído!\r\n1 NFC-e enviadas.\r\n0 NFC-e não "
                                                 "enviadas."});
    EXPECT_EQ(driver.vistos.back().titulo, "Zorvana");
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 3);
    EXPECT_EQ(texto("select NFCE_PROTOCOLO from CUPOM"), "135260000000777");
    EXPECT_TRUE(fs::exists(pasta("validadas") + "/202612/" + chave + "-nfe.xml"));
    EXPECT_FALSE(notas("pdf").empty());
    const std::string linhas = LerArquivo(log);
    EXPECT_NE(linhas.find("] : Limite de Linhas Atingido! Limpando log..."), std::string::npos);
    EXPECT_EQ(linhas.find("linha 0"), std::string::npos);
    EXPECT_NE(linhas.find("Nota Fiscal: OK"), std::string::npos) << linhas;
    // The list is reloaded: the row is now a sent contingency note.
    EXPECT_EQ(j.grid->item(0, 0)->background().color(), QColor(187, 255, 187));

    // A second contingency note, the authority unreachable.
    venda({{kCaminhoStatus, Status(108)}});
    R->Roteiro({{"*", RespostaSoap{.status = 503, .corpo = "fora do ar"}}});
    driver.vistos.clear();
    auto &j2 = abrir(2);
    ASSERT_EQ(j2.grid->rowCount(), 1);
    clicar(j2.btnEnviaOFF);
    ASSERT_FALSE(driver.vistos.empty());
    EXPECT_EQ(driver.vistos.back().texto,
              "Processo concluído!\r\n0 NFC-e enviadas.\r\n1 NFC-e não enviadas.");
    EXPECT_EQ(n("select count(*) from CUPOM where OFFLINE = 1"), 1);
    EXPECT_NE(LerArquivo(log).find("Erro ao"), std::string::npos);
}

// "Imprimir Danfe" on a till without a printer: the contingency note's DANFC-e is kept as a PDF in the PDF
// folder, and the operator told its name.
TEST_F(GerenciadorNFCe, ImprimirDanfeSemImpressoraGravaOPdfEDizOnde) {
    if (!platform::report::noPrinter({}))
        GTEST_SKIP() << "this machine has a printer";
    venda({{kCaminhoStatus, Status(108)}});
    ASSERT_EQ(n("select OFFLINE from CUPOM"), 1);
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    danfe->Dados().ArquivoImpressao.clear();
    fs::remove_all(app::PastaPDF());
    auto &j = abrir();
    ASSERT_EQ(j.grid->rowCount(), 1);
    driver.vistos.clear();
    clicar(j.btnImprimir);
    const std::string pdf = (fs::path(app::PastaPDF()) / (chave + "-nfe.pdf")).lexically_normal().string();
    ASSERT_TRUE(fs::exists(pdf)) << (textos().empty() ? std::string() : textos()[0]);
    EXPECT_NE(PdfTexto(pdf).find("EMITIDA EM CONTING"), std::string::npos) << PdfTexto(pdf);
    EXPECT_EQ(textos(), std::vector<std::string>{"Sem impressora: o documento foi gravado em PDF:\n" + pdf});
}

// By the keys alone: Enter in the filter lists the rows and the keyboard goes to them, so Down moves in
// the list and not the filter; Tab leaves the list for the buttons.
TEST_F(GerenciadorNFCe, FiltroPeloTecladoLevaALista) {
    InserirCupom(t->b, "000001", "2026-12-14", 0, "135000000000001", "", nullptr, 1);
    InserirCupom(t->b, "000002", "2026-12-14", 0, "135000000000002", "", nullptr, 2);
    auto &j = abrir();
    j.Combo->setFocus();
    QTest::keyClick(j.Combo, Qt::Key_Return);
    ASSERT_EQ(j.grid->rowCount(), 2);
    EXPECT_EQ(QApplication::focusWidget(), j.grid);
    EXPECT_EQ(j.grid->currentRow(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(j.Combo->currentIndex(), 0);
    EXPECT_EQ(j.grid->currentRow(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), j.btnEnviaOFF);
}

// A contingency note whose sale is cancelled at the till (F4) before it is sent: the sale is cancelled
// and the note kept to be sent, since it was printed with its QR code; the manager and the counters show it
// cancelled with its cancellation pending. "Enviar" sends the note and then its cancellation event; while
// the authority does not register the event the row stays pending and "Enviar" sends the event again.
TEST_F(GerenciadorNFCe, ContingencyNoteCancelledAtTheTillIsSentThenCancelled) {
    R->Roteiro({{kCaminhoStatus, Status(108)}});
    AbrirTela();
    vender();
    confirmar();
    ASSERT_EQ(n("select OFFLINE from CUPOM"), 1);
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    const std::string contingencia = texto("select CHAVE_NFCE_OFF from CUPOM");
    EXPECT_TRUE(frm->sessao().cancelamento.Cancela_cupom_fechado(""));
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 1);
    EXPECT_EQ(texto("select NFCE_CANCELADA from CUPOM"), "N");
    EXPECT_EQ(n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_TRUE(fs::exists(contingencia));
    EXPECT_NE(dialogos().back().find("NFC-e em contingência cancelada no caixa."), std::string::npos);
    const auto &v = t->janelas->variaveis;
    EXPECT_NE(std::find(v.begin(), v.end(), std::pair<std::string, std::string>{"chave", chave}), v.end());
    EXPECT_NE(std::find(v.begin(), v.end(),
                        std::pair<std::string, std::string>{"protocolo", "Cancelamento pendente"}),
              v.end());
    EXPECT_TRUE(frm->sessao().FormClose());
    EXPECT_EQ(t->janelas->alerta,
              "Atenção! 1 notas estão em contingencia e sem enviar! 1 canceladas no caixa "
              "com cancelamento pendente na SEFAZ.");
    frm->sessao().cupom.ZerarFlags();
    frm->close();
    frm.reset();

    // Among the cancelled sales, in the colour of a pending cancellation.
    const QColor pendente(255, 200, 220);
    auto &j = abrir(1);
    ASSERT_EQ(j.grid->rowCount(), 1);
    EXPECT_EQ(j.grid->item(0, 0)->background().color(), pendente);
    EXPECT_EQ(j.pnMen->text(), "Cancelada no caixa: enviar a nota, o cancelamento segue na SEFAZ");

    // Sent and authorised; the event refused: the cancellation stays pending.
    R->Roteiro({{kCaminhoAutorizacao, Recebido()},
                {kCaminhoRetorno, RetornoLote(100, "Autorizado o uso da NF-e")},
                {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")},
                {kCaminhoEvento, {.corpo = RetEnvEvento(128, 999, "Rejeicao: Erro nao catalogado")}}});
    clicar(j.btnEnviaOFF);
    EXPECT_EQ(textos().back(), "Processo concluído!\r\n1 NFC-e enviadas.\r\n0 NFC-e não enviadas.");
    EXPECT_EQ(n("select OFFLINE from CUPOM"), 3);
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(texto("select NFCE_CANCELADA from CUPOM"), "N");
    EXPECT_EQ(pedidos(kCaminhoEvento), 1u);
    EXPECT_EQ(j.grid->item(0, 0)->background().color(), pendente);
    EXPECT_EQ(j.pnMen->text(), "Cancelada no caixa: cancelamento pendente na SEFAZ (Enviar)");

    // "Enviar" again: the event registered, the note answered cancelled.
    R->Roteiro({{kCaminhoEvento, {.corpo = RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")}},
                {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
    driver.vistos.clear();
    clicar(j.btnEnviaOFF);
    EXPECT_EQ(textos(), std::vector<std::string>{"Informação do Evento\rNúmero da NFCe: 7\rMensagem: "
                                                 "Cancelamento de NF-e homologado"});
    EXPECT_EQ(pedidos(kCaminhoAutorizacao), 0u);
    const auto enviados = R->Pedidos("bom");
    ASSERT_FALSE(enviados.empty());
    EXPECT_NE(enviados[0].corpo.find("<xJust>Venda cancelada no caixa antes do envio da NFC-e em contingencia"
                                     "</xJust>"),
              std::string::npos);
    EXPECT_EQ(texto("select NFCE_CANCELADA from CUPOM"), "S");
    EXPECT_TRUE(fs::exists(pasta("canceladas") + "/202612/" + chave + "-nfe.xml"));
    EXPECT_EQ(j.grid->item(0, 0)->background().color(), QColor(255, 145, 145));
}

// Cancelling an authorised NFC-e: the supervisor, the justification, the event registered and the note
// answered cancelled; the note moves, the sale and its items are cancelled under the supervisor's code,
// the voucher shows key and protocol, and only then is the fuel delivery released.
TEST_F(GerenciadorNFCe, CancelarNFCeAtTheAuthority) {
    venda(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    ASSERT_EQ(n("select OFFLINE from CUPOM"), 0);
    Posto(7);
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    const auto transmitidas = notas("transmitidas");
    ASSERT_EQ(transmitidas.size(), 1u);

    // The reprint first: the DANFC-e of the authorised note.
    auto &j = abrir();
    clicar(j.btnImprimir);
    EXPECT_TRUE(fs::exists(impressoraDanfe));
    EXPECT_TRUE(driver.vistos.empty());

    // The event not registered (573): nothing changes, the delivery stays sold.
    R->Roteiro({{kCaminhoEvento, {.corpo = RetEnvEvento(128, 573, "Rejeicao: Duplicidade de evento")}}});
    {
        Operador operador;
        clicar(j.btnCancelar);
        EXPECT_EQ(operador.janelas, (std::vector<std::string>{"frmSenha_Supervisor", "CaixaEntradaMascara"}));
    }
    EXPECT_TRUE(viu("Informação do Evento\rcStat: 573\rNúmero da NFCe: 7\rMensagem: Rejeicao: Duplicidade"));
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 0);
    EXPECT_EQ(n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 0);
    EXPECT_EQ(notas("transmitidas"), transmitidas);
    EXPECT_EQ(ex(7), 1);
    EXPECT_TRUE(vouchers.empty());

    // Registered (135) and answered cancelled (101).
    R->Roteiro({{kCaminhoEvento, {.corpo = RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")}},
                {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
    driver.vistos.clear();
    t->b.v().WebAtivo = true;
    fs::create_directories(platform::os::PastaDoPrograma() + "snd");
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(textos(), std::vector<std::string>{"Informação do Evento\rcStat: 135\rNúmero da NFCe: 7\r"
                                                 "Mensagem: Cancelamento de NF-e homologado"});
    const auto pedidos = R->Pedidos("bom");
    ASSERT_FALSE(pedidos.empty());
    EXPECT_NE(pedidos[0].corpo.find("<xJust>Cliente desistiu da compra</xJust>"), std::string::npos);
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(texto("select NFCE_CANCELADA from CUPOM"), "S");
    EXPECT_EQ(n("select COD_SUP_AUT from CUPOM"), kGerente);
    EXPECT_EQ(n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_TRUE(notas("transmitidas").empty());
    EXPECT_TRUE(fs::exists(pasta("canceladas") + "/202612/" + chave + "-nfe.xml"));
    EXPECT_TRUE(fs::exists(platform::os::PastaDoPrograma() + "snd/" + chave + "-nfe.xml"));
    EXPECT_EQ(ex(7), 0);
    ASSERT_EQ(vouchers.size(), 1u);
    std::string pdf = PdfTexto(vouchers[0]);
    std::erase(pdf, '\n'); // the key may wrap
    EXPECT_NE(pdf.find("CUPOM FISCAL CANCELADO"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Número: 7"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find(chave), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("135260000000888"), std::string::npos) << pdf;
    // Back on the row, now cancelled.
    EXPECT_EQ(j.pnMen->text(), "Cancelamento autorizado por: GERENTE");

    // A second attempt is refused before the authority is asked.
    R->Roteiro({});
    driver.vistos.clear();
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(textos(), std::vector<std::string>{"NFCe já Cancelada"});
    EXPECT_TRUE(R->Pedidos().empty());
    // A cancelled note prints nothing.
    fs::remove(impressoraDanfe);
    clicar(j.btnImprimir);
    EXPECT_FALSE(fs::exists(impressoraDanfe));
}

// A note whose exchange voucher has paid another sale since is not cancelled (nor the authority asked): the
// goods would go back twice. With the voucher still open the note is cancelled and the voucher voided
// with it, and the operator told to take it back.
TEST_F(GerenciadorNFCe, CancelarNFCeWithItsExchangeVoucher) {
    venda(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    const std::string codigo = texto("select CODIGO from CUPOM");
    const std::string numero = texto("select NUMERO from CUPOM");
    t->b.Sql("INSERT INTO TROCA (CODIGO, IDENT, COD_CUPOM, VALOR, DATA_RESGATE, VALOR_FINAL, CUPOM_RESGATE) "
             "VALUES (1, '000012345678', '" +
             numero + "', 8.99, CURRENT_TIMESTAMP, 20, 'CX009000001')");
    auto &j = abrir();
    R->Roteiro({});
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_TRUE(viu("O voucher de troca 000012345678 deste cupom já foi usado em outra venda"));
    EXPECT_TRUE(R->Pedidos().empty());
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 0);

    t->b.Sql("UPDATE TROCA SET DATA_RESGATE = NULL, VALOR_FINAL = NULL, CUPOM_RESGATE = NULL");
    R->Roteiro({{kCaminhoEvento, {.corpo = RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")}},
                {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
    driver.vistos.clear();
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(texto("select CUPOM_RESGATE || '|' || cast(VALOR_FINAL as integer) || '|' || "
                    "iif(DATA_RESGATE is null, 'aberto', 'fechado') from TROCA"),
              codigo + "|0|fechado");
    EXPECT_TRUE(
        viu("Voucher de troca 000012345678 (R$ 8,99) anulado com o cancelamento: recolha-o do cliente."));
}

// One record rule over the authority's answers, the same whichever window cancels: the sale is recorded
// cancelled (under the supervisor, its note moved to the cancelled folder, its voucher printed) only when
// the answers show the note cancelled: the event registered (135 or 155) whatever the consultation then
// says, or a duplicate event (573) the consultation answers cancelled.
TEST_F(GerenciadorNFCe, CancelarRecordsTheSaleByOneRuleOverTheAnswers) {
    const RespostaSoap registrado{.corpo = RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")};
    const RespostaSoap duplicidade{.corpo = RetEnvEvento(128, 573, "Rejeicao: Duplicidade de evento")};
    const RespostaSoap cancelada = Situacao(101, "Cancelamento de NF-e homologado");
    const RespostaSoap falhaHttp{.status = 503};
    const std::string outra = ChaveDe("999999");
    struct Caso {
        const char *nome;
        std::map<std::string, RespostaSoap> roteiro;
        bool cancela;
        std::string dialogo;
    };
    const std::string homologado = "Informação do Evento\rcStat: 135\rNúmero da NFCe: ";
    const Caso casos[] = {
        {"transport error", {{kCaminhoEvento, falhaHttp}}, false, "Erro ao enviar Evento"},
        // The component reports a lot without event answers as its failure.
        {"lot refused",
         {{kCaminhoEvento, {.corpo = RetEnvEvento(215, 0, "")}}},
         false,
         "Erro ao enviar Evento"},
        {"event refused",
         {{kCaminhoEvento, {.corpo = RetEnvEvento(128, 999, "Rejeicao: Erro nao catalogado")}}},
         false,
         "Informação do Evento\rcStat: 999"},
        {"135 then 101", {{kCaminhoEvento, registrado}, {kCaminhoConsulta, cancelada}}, true, homologado},
        {"135 without a consultation answer",
         {{kCaminhoEvento, registrado}, {kCaminhoConsulta, falhaHttp}},
         true,
         homologado},
        {"573 answered cancelled",
         {{kCaminhoEvento, duplicidade}, {kCaminhoConsulta, cancelada}},
         true,
         "Informação do Evento\rcStat: 573"},
        {"573 without a consultation answer",
         {{kCaminhoEvento, duplicidade}, {kCaminhoConsulta, falhaHttp}},
         false,
         "Informação do Evento\rcStat: 573"},
        {"155",
         {{kCaminhoEvento, {.corpo = RetEnvEvento(128, 155, "Cancelamento homologado fora de prazo")}},
          {kCaminhoConsulta, cancelada}},
         true,
         "Informação do Evento\rcStat: 155"},
        // Answers about another note say nothing of this one.
        {"135 about another key",
         {{kCaminhoEvento, {.corpo = RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e", outra)}},
          {kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")}},
         false,
         "Erro ao enviar Evento"},
        {"573 answered cancelled about another key",
         {{kCaminhoEvento, duplicidade},
          {kCaminhoConsulta, SituacaoDaChave(101, "Cancelamento de NF-e homologado", outra)}},
         false,
         "Informação do Evento\rcStat: 573"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const char *tabela : {"CUPOM_ITEM", "CUPOM_FORMA", "CUPOM_CONSUMIDOR", "CUPOM"})
            t->b.Sql(std::string("DELETE FROM ") + tabela);
        venda({{kCaminhoStatus, Status(107)},
               {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
        ASSERT_EQ(n("select OFFLINE from CUPOM"), 0);
        const std::string chave = texto("select CHAVE_NFCE from CUPOM");
        const long long itens = n("select count(*) from CUPOM_ITEM");
        const std::string noCancelado = pasta("canceladas") + "/202612/" + chave + "-nfe.xml";
        vouchers.clear();
        driver.vistos.clear();
        auto &j = abrir();
        R->Roteiro(caso.roteiro);
        {
            Operador operador;
            clicar(j.btnCancelar);
        }
        ASSERT_FALSE(driver.vistos.empty());
        EXPECT_TRUE(driver.vistos.front().texto.starts_with(caso.dialogo))
            << driver.vistos.front().texto << " / " << driver.vistos.front().titulo;
        EXPECT_EQ(n("select CANCELADO from CUPOM"), caso.cancela ? 1 : 0);
        EXPECT_EQ(texto("select NFCE_CANCELADA from CUPOM"), caso.cancela ? "S" : "N");
        EXPECT_EQ(n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), caso.cancela ? 0 : itens);
        EXPECT_EQ(fs::exists(noCancelado), caso.cancela);
        EXPECT_EQ(vouchers.size(), caso.cancela ? 1u : 0u);
        if (caso.cancela) {
            EXPECT_EQ(n("select COD_SUP_AUT from CUPOM"), kGerente);
        }
        janela.reset();
    }
}

// A receipt cancels without the network, with its copy for the web module; a second cancellation is
// refused and keeps the first authoriser.
TEST_F(GerenciadorNFCe, CancelarReceiptLocally) {
    const std::string xml = t->b.pasta() + "/Comprovantes/CP000003.xml";
    fs::create_directories(fs::path(xml).parent_path());
    std::ofstream(xml) << "<nfeProc/>";
    InserirCupom(t->b, "000003", "2026-12-14", 2, "", "", nullptr, 0);
    t->b.Sql("UPDATE CUPOM SET CHAVE_NFCE = '" + xml + "'");
    t->b.Sql(
        "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, UNIDADE, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL, "
        "VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, CANCELADO) VALUES "
        "('I1', '000003', 1, 'LT', 2, 5, 10, 0, 0, 10, '060', 0, 'F1', 0)");
    Posto(9);
    t->b.v().WebAtivo = true;
    fs::create_directories(platform::os::PastaDoPrograma() + "snd");
    R->Roteiro({});

    auto &j = abrir();
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(textos(), std::vector<std::string>{"Cupom Cancelado"});
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(n("select COD_SUP_AUT from CUPOM"), kGerente);
    EXPECT_EQ(n("select CANCELADO from CUPOM_ITEM"), 1);
    const std::string copia = platform::os::PastaDoPrograma() + "snd/CP000003.xml.cancxml";
    EXPECT_TRUE(fs::exists(copia));
    EXPECT_EQ(ex(9), 0);
    EXPECT_TRUE(R->Pedidos().empty());

    fs::remove(copia);
    t->b.Sql("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, INFO4, SITUACAO) VALUES (21, 'OUTRO', '" +
             app::GerarHashSenha("9999") + "', '4', 'OUTRO', 1)");
    driver.vistos.clear();
    {
        Operador operador;
        operador.senha = "9999";
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(textos(), std::vector<std::string>{"Cupom já cancelado!"});
    EXPECT_EQ(n("select COD_SUP_AUT from CUPOM"), kGerente);
    EXPECT_FALSE(fs::exists(copia));

    // Without a supervisor nothing happens.
    t->b.Sql("UPDATE CUPOM SET CANCELADO = 0, NFCE_CANCELADA = NULL");
    driver.vistos.clear();
    {
        Operador operador;
        operador.senha = "0000";
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 0);
}

// The receipt list: only receipts, cancelled with a supervisor (rows, copy, delivery), refused the second
// time; the reprint of a receipt whose file is gone says so.
TEST_F(GerenciadorNFCe, ReceiptListCancelsAndReprints) {
    const std::string xml = t->b.pasta() + "/Comprovantes/CP000003.xml";
    fs::create_directories(fs::path(xml).parent_path());
    std::ofstream(xml) << "<nfeProc/>";
    InserirCupom(t->b, "000001", "2026-12-14", 0, "135000000000001", "", nullptr, 1);
    InserirCupom(t->b, "000003", "2026-12-14", 2, "", "", nullptr, 0);
    InserirCupom(t->b, "000004", "2026-12-14", 2, "", "", nullptr, 0);
    t->b.Sql("UPDATE CUPOM SET CHAVE_NFCE = '" + xml + "' WHERE CODIGO = '000003'");
    t->b.Sql("UPDATE CUPOM SET CHAVE_NFCE = '/nao/existe.xml' WHERE CODIGO = '000004'");
    t->b.Sql(
        "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, UNIDADE, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL, "
        "VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, CANCELADO) VALUES "
        "('I1', '000003', 1, 'LT', 2, 5, 10, 0, 0, 10, '060', 0, 'F1', 0)");
    Posto(9);
    t->b.v().WebAtivo = true;
    fs::create_directories(platform::os::PastaDoPrograma() + "snd");

    backoffice::TfrmNotasComprovantes j(*t->b.contexto);
    j.show();
    // Shown on today's receipts at once.
    j.dataini->setDate(kHoje);
    j.datafin->setDate(kHoje);
    clicar(j.btnOK);
    ASSERT_EQ(j.grid->rowCount(), 2);
    EXPECT_EQ(j.grid->item(0, 1)->text(), "000004");
    EXPECT_EQ(j.grid->item(1, 0)->background().color(), QColor(187, 255, 187));

    clicar(j.btnImprimir);
    EXPECT_EQ(textos(), std::vector<std::string>{"Arquivo XML não encontrado\r/nao/existe.xml"});

    j.grid->setCurrentCell(1, 0);
    driver.vistos.clear();
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(textos(), std::vector<std::string>{"Cupom Cancelado"});
    EXPECT_EQ(n("select CANCELADO from CUPOM where CODIGO = '000003'"), 1);
    EXPECT_EQ(n("select COD_SUP_AUT from CUPOM where CODIGO = '000003'"), kGerente);
    EXPECT_EQ(n("select CANCELADO from CUPOM_ITEM"), 1);
    EXPECT_TRUE(fs::exists(platform::os::PastaDoPrograma() + "snd/CP000003.xml.cancxml"));
    EXPECT_EQ(ex(9), 0);
    // Back on the row, now red.
    EXPECT_EQ(j.grid->currentRow(), 1);
    EXPECT_EQ(j.grid->item(1, 0)->background().color(), QColor(255, 145, 145));
    driver.vistos.clear();
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_EQ(textos(), std::vector<std::string>{"Cupom já cancelado!"});
    j.Combo->setCurrentIndex(1);
    clicar(j.btnOK);
    EXPECT_EQ(j.grid->rowCount(), 1);
}

// The cancellation registered (135) and its record refused moves the note to the cancelled folder; a new
// window (as after a restart) finds it there and settles it by the consultation, sending nothing again.
TEST_F(GerenciadorNFCe, RegisteredCancellationNotRecordedIsSettledAfterARestart) {
    venda(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    const std::string noCancelado = pasta("canceladas") + "/202612/" + chave + "-nfe.xml";
    t->b.Sql("CREATE EXCEPTION E_GRAVA 'gravacao recusada'");
    t->b.Sql("CREATE TRIGGER T_GRAVA FOR CUPOM BEFORE UPDATE AS BEGIN EXCEPTION E_GRAVA; END");
    R->Roteiro({{kCaminhoEvento, {.corpo = RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")}},
                {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
    {
        auto &j = abrir();
        Operador operador;
        clicar(j.btnCancelar);
    }
    ASSERT_TRUE(viu("registrado na SEFAZ, mas não gravado no caixa"));
    ASSERT_EQ(n("select CANCELADO from CUPOM"), 0);
    ASSERT_TRUE(fs::exists(noCancelado));
    t->b.Sql("DROP TRIGGER T_GRAVA");
    janela.reset();

    struct Caso {
        const char *nome;
        RespostaSoap consulta;
        bool cancela;
    };
    const Caso casos[] = {
        {"no answer", {.status = 503}, false},
        {"answered about another key",
         SituacaoDaChave(101, "Cancelamento de NF-e homologado", ChaveDe("999999")), false},
        {"answered cancelled", Situacao(101, "Cancelamento de NF-e homologado"), true},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        R->Roteiro({{kCaminhoConsulta, caso.consulta}});
        driver.vistos.clear();
        vouchers.clear();
        auto &j = abrir();
        {
            Operador operador;
            clicar(j.btnCancelar);
        }
        EXPECT_EQ(pedidos(kCaminhoEvento), 0u);
        EXPECT_EQ(n("select CANCELADO from CUPOM"), caso.cancela ? 1 : 0);
        EXPECT_EQ(n("select count(*) from CUPOM_ITEM where CANCELADO = 0") == 0, caso.cancela);
        EXPECT_EQ(vouchers.size(), caso.cancela ? 1u : 0u);
        EXPECT_EQ(viu("Erro ao enviar Evento"), !caso.cancela);
        EXPECT_TRUE(fs::exists(noCancelado));
        janela.reset();
    }
}

// A coupon opened before midnight on a month's last day and issued after it: its note is filed under the
// key's month, and the cancellation finds it there, whatever the sale row's date.
TEST_F(GerenciadorNFCe, NoteAcrossTheMonthsTurnIsFoundByItsKey) {
    venda(
        {{kCaminhoStatus, Status(107)}, {kCaminhoAutorizacao, Autorizacao(100, "Autorizado o uso da NF-e")}});
    const std::string chave = texto("select CHAVE_NFCE from CUPOM");
    ASSERT_EQ(chave.substr(2, 4), "2612");
    t->b.Sql("UPDATE CUPOM SET DATA = '2026-11-30'");
    R->Roteiro({{kCaminhoEvento, {.corpo = RetEnvEvento(128, 135, "Evento registrado e vinculado a NF-e")}},
                {kCaminhoConsulta, Situacao(101, "Cancelamento de NF-e homologado")}});
    auto &j = abrir();
    j.dataini->setDate(QDate(2026, 11, 30));
    clicar(j.btnOK);
    ASSERT_EQ(j.grid->rowCount(), 1);
    j.grid->setCurrentCell(0, 0);
    {
        Operador operador;
        clicar(j.btnCancelar);
    }
    EXPECT_FALSE(viu("Erro ao enviar Evento"));
    EXPECT_EQ(pedidos(kCaminhoEvento), 1u);
    EXPECT_EQ(n("select CANCELADO from CUPOM"), 1);
    EXPECT_TRUE(notas("transmitidas").empty());
    EXPECT_TRUE(fs::exists(pasta("canceladas") + "/202612/" + chave + "-nfe.xml"));
    EXPECT_EQ(vouchers.size(), 1u);
}

// "Consultar Entrega" applies what the authority answers: 100 stores the protocol (a contingency note
// becomes sent), 101 cancels.
TEST_F(GerenciadorNFCe, ConsultarEntregaAppliesTheAnswer) {
    struct Caso {
        int offline, cStat;
        long long offlineDepois, canceladoDepois;
        const char *protocolo;
        bool outraChave = false;
    };
    const Caso casos[] = {
        {1, 100, 3, 0, "135260000000777"},
        {0, 100, 0, 0, "135260000000777"},
        {0, 101, 0, 1, ""},
        // Every answer of a cancelled note, as the cancellation counts them.
        {0, 151, 0, 1, ""},
        {0, 155, 0, 1, ""},
        // An answer about another note changes nothing.
        {0, 101, 0, 0, "", true},
        {1, 100, 1, 0, "", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.offline) + "/" + std::to_string(c.cStat) +
                     (c.outraChave ? "/outra" : ""));
        t->b.Sql("DELETE FROM CUPOM_ITEM");
        t->b.Sql("DELETE FROM CUPOM");
        InserirCupom(t->b, "000001", "2026-12-14", c.offline, "", "", nullptr, 1);
        t->b.Sql(
            "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, QTDE, UNIDADE, VALOR_UNITARIO, "
            "VALOR_SUBTOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, "
            "CANCELADO) "
            "VALUES ('000001001', '000001', 1, 5, 1, 'UN', 12.5, 12.5, 0, 0, 12.5, '000', 0, 'F1', 0)");
        const std::string motivo = "Resposta " + std::to_string(c.cStat);
        R->Roteiro({{kCaminhoConsulta, c.outraChave ? SituacaoDaChave(c.cStat, motivo, ChaveDe("999999"))
                                                    : Situacao(c.cStat, motivo)}});
        driver.vistos.clear();
        auto &j = abrir();
        clicar(j.btnConsultar);
        // An answer about another key reads as no answer (state 0), with the authority's own words.
        ASSERT_EQ(textos(), std::vector<std::string>{std::to_string(c.outraChave ? 0 : c.cStat) +
                                                     ": Resposta " + std::to_string(c.cStat)});
        EXPECT_EQ(driver.vistos[0].titulo, "Gerenciador NFCe");
        EXPECT_EQ(n("select OFFLINE from CUPOM"), c.offlineDepois);
        EXPECT_EQ(n("select CANCELADO from CUPOM"), c.canceladoDepois);
        // The items with their coupon.
        EXPECT_EQ(n("select CANCELADO from CUPOM_ITEM"), c.canceladoDepois);
        EXPECT_EQ(texto("select coalesce(NFCE_PROTOCOLO, '') from CUPOM"), c.protocolo);
    }
    // "Consultar Todas" walks the period's pending notes of this till.
    t->b.Sql("DELETE FROM CUPOM_ITEM");
    t->b.Sql("DELETE FROM CUPOM");
    InserirCupom(t->b, "000001", "2026-12-14", 1, "", "", nullptr, 1);
    InserirCupom(t->b, "000002", "2026-12-14", 1, "", "", nullptr, 2);
    R->Roteiro({{kCaminhoConsulta, Situacao(100, "Autorizado o uso da NF-e")}});
    driver.vistos.clear();
    ASSERT_EQ(n("select count(*) from CUPOM where COD_CAIXA = " + std::to_string(t->b.v().CodCaixa)), 2);
    auto &j = abrir();
    clicar(j.btnConsultarTodas);
    EXPECT_EQ(textos(), std::vector<std::string>{"Processo concluído."});
    EXPECT_EQ(driver.vistos[0].titulo, "Consulta de Todas as NFC-e");
    EXPECT_EQ(n("select count(*) from CUPOM where OFFLINE = 3"), 2);
    EXPECT_EQ(pedidos(kCaminhoConsulta), 2u)
        << LerArquivo(platform::os::PastaDoPrograma() + "logNotasOffline.txt");
}

} // namespace
} // namespace zv::test
