// A SAT till at the sale screen: the equipment's state on the screen, and cash sales by the keys a
// cashier presses, issued through the SAT library stand-in installed as the program's own "dllsat.so".

#include "PortaEmissaoGravada.h"
#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"

#include "app/DANFCe.h"
#include "app/ExtratoSAT.h"
#include "app/frmmodulo.h"
#include "fiscal/base/sistema.h"
#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/ui/Cores.h"
#include "printing/FscSATExtratoFortes.h"
#include "sale/AjustesEmissao.h"
#include "sale/CancelamentoSAT.h"
#include "sale/EmissorSAT.h"
#include "sale/StatusFiscalSAT.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace zv::sale {
namespace {

namespace fs = std::filesystem;
using test::SessaoTeste;

std::string ler(const std::string &arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

std::string executar(const QString &programa, const QStringList &args) {
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

std::string textoPdf(const std::string &pdf) {
    return executar("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
}

// One field of pdfinfo ("Pages").
std::string infoPdf(const std::string &pdf, const std::string &campo) {
    std::smatch m;
    const std::string info = executar("pdfinfo", {QString::fromStdString(pdf)});
    return std::regex_search(info, m, std::regex(campo + ":\\s*(\\S+)")) ? m[1].str() : "0";
}

// The program log, as text.
std::string logPDV() {
    return platform::os::AnsiParaUtf8(ler(platform::os::PastaDoPrograma() + "/logPDV.txt"));
}

std::vector<std::string> arquivos(const std::string &pasta) {
    std::vector<std::string> r;
    std::error_code ec;
    if (fs::exists(pasta))
        for (const auto &e : fs::recursive_directory_iterator(pasta, ec))
            if (e.is_regular_file())
                r.push_back(e.path().string());
    return r;
}

// A fiscal SAT till (NFCE_SAT 1) of a Simples Nacional store, its screen made with the program's SAT
// status; the stand-in library in the program folder when `comBiblioteca`. Without `comTela` there is no
// screen nor session: the data module's SAT component is configured and initialised as the status does.
struct CaixaSAT {
    SessaoTeste t;
    std::string estado;
    std::unique_ptr<TfrmVenda> frm;
    PainelFechamento *p = nullptr;
    std::unique_ptr<test::ScopedEnv> pastaEstado;
    // The program's SAT receipt, printing to a file-backed printer.
    std::unique_ptr<printing::TFscSATExtratoFortes> extrato;
    std::string arquivoExtrato;

    explicit CaixaSAT(bool comBiblioteca = true, bool comTela = true) {
        test::SemearProdutos(*t.b.conexao);
        const std::string pdv = platform::os::PastaDoPrograma();
        fs::create_directories(pdv);
        estado = t.b.pasta() + "/estado-sat";
        fs::create_directories(estado);
        pastaEstado = std::make_unique<test::ScopedEnv>("ZV_DLLSAT_PASTA", estado);
        std::ofstream(estado + "/estado.ini") << "cnpjSoftwareHouse=11222333000181\n"
                                                 "cnpjEmitente=11222333000181\n"
                                                 "signAC=ASSINATURA-DO-AC\n"
                                                 "codigoAtivacao=CODIGO-ATIV-987\n";
        if (comBiblioteca)
            fs::copy_file(ZV_DLLSAT, pdv + "/dllsat.so", fs::copy_options::overwrite_existing);
        t.b.Sql(
            "UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, UF, "
            "COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
            "'MERCADO DEMONSTRACAO LTDA', 'MERCADO DEMO', '11222333000181', '110042490114', "
            "'01310-100', '(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', "
            "'BELA VISTA', 'SAO PAULO', '1')");
        t.b.Sql("UPDATE PARAMETROS SET ID_EMITENTE = '000001', WEB = 0, NFCE_SAT = 1, NFCE_NUMERO = 41, "
                "NFCE_TIPO_DANFE = 1, COD_ATIV_SAT = 'CODIGO-ATIV-987', SAT_AC = 'ASSINATURA-DO-AC', "
                "PERGUNTA_PLACA = 1, "
                "ATIVA_N_FISCAL = 1, PDV_ABERTO = 'NAO', LIMITE_PRECO = 1000");
        t.b.Sql("UPDATE ESTOQUE SET NCM = '10063021', ALIQNACIONAL = 0, PRED_BC = 0, CSOSN = '102'");
        auto &m = t.b.v();
        m.FormasDinheiro = {"DINHEIRO"};
        t.b.modulo().tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}};
        auto &p0 = t.b.contexto->principal;
        p0.InstanciaFiscal = 1;
        p0.CodOperador = 1;
        p0.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        p0.TipoImpressora = app::TImpressora::NaoFiscal;
        p0.PortaImpressora = t.b.pasta() + "/impressora.txt";

        extrato = app::CriarFscSATExtratoFortes(t.b.contexto->settings);
        arquivoExtrato = t.b.pasta() + "/extrato.pdf";
        extrato->ArquivoImpressao = arquivoExtrato;
        app::LigarFscSATExtratoFortes(t.b.modulo(), extrato.get());
        if (!comTela) {
            t.b.modulo().ConfigurarSat();
            t.b.modulo().FscSAT->Inicializado(true);
            return;
        }

        abrir();
    }
    // The screen started on the till's rows and files; the start's question answered as given (none: the
    // fakes' own answers).
    void abrir(std::deque<bool> respostas = {}) {
        if (!respostas.empty())
            t.dialogos->respostas = std::move(respostas);
        auto portas = t.Portas();
        portas.fiscal = std::make_unique<StatusFiscalSAT>(*t.b.contexto, std::move(portas.fiscal));
        frm = std::make_unique<TfrmVenda>(*t.b.contexto,
                                          std::make_unique<SaleSession>(*t.b.contexto, std::move(portas)));
        auto &rotinas = dynamic_cast<ReceiptPrinterRaw &>(frm->sessao().impressora()).rotinas();
        rotinas.CriaImpressao();
        rotinas.Impressao->Pausa = nullptr;
        p = frm->findChild<PainelFechamento *>("pn_fechamento");
        frm->show();
        QApplication::setActiveWindow(frm.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        frm->ed_barra->setFocus();
        QCoreApplication::processEvents();
    }
    // The program stops where it stands: the screen goes without closing anything, the rows and files stay.
    void queda() {
        frm->sessao().cupom.ZerarFlags();
        frm.reset();
    }
    ~CaixaSAT() {
        if (frm) {
            frm->sessao().cupom.ZerarFlags();
            frm->close();
            frm.reset();
        }
        if (t.b.contexto->frmmodulo)
            t.b.modulo().FscSAT->DesInicializar();
    }
    QWidget *foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    void digita(const QString &texto) {
        if (auto *ed = qobject_cast<QLineEdit *>(foco()))
            ed->selectAll();
        QTest::keyClicks(foco(), texto);
    }
    void item(const QString &codigo) {
        digita(codigo);
        tecla(Qt::Key_Return);
    }
    // F3, the coupon discount, cash, the amount, Enter, CONFIRMAR.
    void fechar(const QString &desconto, const QString &valor) {
        tecla(Qt::Key_F3);
        digita(desconto);
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return); // form 1: DINHEIRO
        digita(valor);
        tecla(Qt::Key_Return);
        ASSERT_EQ(foco(), p->bt_confirmar_fechamento);
        tecla(Qt::Key_Return);
    }
    long long n(const std::string &sql) { return t.Inteiro(sql); }
    std::string texto(const std::string &sql) {
        platform::db::Query q(*t.b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : std::string("<nenhuma linha>");
    }
    void falha(const std::string &linha) {
        std::ofstream(estado + "/falhas.txt", std::ios::app) << linha << "\n";
    }
    std::string diario() const { return ler(estado + "/diario.txt"); }
    bool exibiu(const std::string &trecho) const {
        for (const auto &v : t.dialogos->vistos)
            if (v.texto.find(trecho) != std::string::npos)
                return true;
        return false;
    }
};

TEST(VendaSAT, EstadoDoEquipamentoNaTela) {
    {
        CaixaSAT c;
        const QLabel *modo = c.frm->findChild<QLabel *>("lbModo");
        EXPECT_EQ(modo->text(), "S@T ONLINE");
        EXPECT_EQ(modo->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        EXPECT_TRUE(c.frm->sessao().emissao.ModoSAT);
        EXPECT_EQ(c.t.b.modulo().FscSAT->Config().ide_numeroCaixa, c.t.b.v().CodCaixa);
        EXPECT_TRUE(c.t.b.modulo().FscSAT->CFe().IdentarXML);
        // The data module's fixed settings, on the program folder.
        const auto &sat = *c.t.b.modulo().FscSAT;
        const std::string pdv = platform::os::PastaDoPrograma();
        EXPECT_EQ(fs::path(sat.NomeDLL()), fs::path(pdv) / "dllsat.so");
        EXPECT_EQ(fs::path(sat.ArqLOG), fs::path(pdv) / "LogSAT.txt");
        EXPECT_EQ(sat.Modelo(), sat::satDinamico_stdcall);
        EXPECT_TRUE(sat.ValidarNumeroSessaoResposta);
        EXPECT_DOUBLE_EQ(sat.Config().infCFe_versaoDadosEnt, 0.08);
        EXPECT_EQ(sat.Config().ide_tpAmb, base::taProducao);
        EXPECT_EQ(sat.Config().PaginaDeCodigo, 65001);
        EXPECT_EQ(c.extrato->FscSAT(), &sat);
        EXPECT_EQ(c.extrato->LarguraBobina, 250);
        EXPECT_FALSE(c.extrato->MostraPreview);
    }
    CaixaSAT semBiblioteca(false);
    const QLabel *modo = semBiblioteca.frm->findChild<QLabel *>("lbModo");
    EXPECT_EQ(modo->text(), "S@T OFFLINE");
    EXPECT_EQ(modo->palette().color(QPalette::WindowText),
              QColor::fromRgb(zv::platform::ui::cores::kVermelhoVivo));
    EXPECT_NE(logPDV().find("SAT não inicializado"), std::string::npos);
}

// Two items (one barcode that is no GTIN), a coupon discount, cash: the equipment gets the sale data,
// the coupon is recorded with the CF-e's number and file, both copies are filed and the CF-e's signature
// verifies; the activation code reaches no log.
TEST(VendaSAT, VendaEmDinheiroEmitidaEGravada) {
    CaixaSAT c;
    c.item("1");
    c.item("555");
    c.fechar("0,40", "40,00");

    EXPECT_NE(c.diario().find("EnviarDadosVenda"), std::string::npos);
    const std::string pdv = platform::os::PastaDoPrograma();
    const std::string mes = QDate::currentDate().toString("yyyy/MM").toStdString();
    // The sale data as sent, kept in Enviadas.
    const auto enviadas = arquivos(pdv + "/SAT/Enviadas");
    ASSERT_EQ(enviadas.size(), 1u);
    EXPECT_TRUE(std::regex_search(enviadas[0], std::regex(mes + "/\\d{14}-\\d{6}-env\\.xml$")))
        << enviadas[0];
    const std::string d = ler(enviadas[0]);
    // The barcode that is no GTIN goes as no cEAN at all; PIS and COFINS in the CST 49 groups.
    EXPECT_TRUE(std::regex_search(d, std::regex("<cProd>5</cProd>\\s*<xProd>"))) << d;
    EXPECT_NE(d.find("<cEAN>7891000100103</cEAN>"), std::string::npos) << d;
    EXPECT_TRUE(std::regex_search(d, std::regex("<PISSN>\\s*<CST>49</CST>"))) << d;
    EXPECT_TRUE(std::regex_search(d, std::regex("<COFINSSN>\\s*<CST>49</CST>"))) << d;
    EXPECT_NE(d.find("<vItem12741>3.11</vItem12741>"), std::string::npos) << d; // 12 % of 25.90
    EXPECT_NE(d.find("<vItem12741>0.54</vItem12741>"), std::string::npos) << d; // 12 % of 4.50
    EXPECT_NE(d.find("<vDesc>"), std::string::npos) << d;

    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    const std::string arquivo = c.texto("select CHAVE_NFCE from CUPOM");
    EXPECT_EQ(c.n("select OFFLINE from CUPOM"), 0);
    EXPECT_GT(std::stod(c.texto("select VALOR_DESCONTO from CUPOM")), 0);
    EXPECT_EQ(c.texto("select NFCE_CANCELADA from CUPOM"), "N");
    EXPECT_TRUE(std::regex_search(arquivo, std::regex("/SAT/Transmitidas/" + mes + "/\\d{44}\\.xml$")))
        << arquivo;
    ASSERT_TRUE(fs::exists(arquivo));
    const std::string cfe = ler(arquivo);
    const std::smatch nCFe = [&] {
        std::smatch m;
        std::regex_search(cfe, m, std::regex("<nCFe>(\\d+)</nCFe>"));
        return m;
    }();
    ASSERT_FALSE(nCFe.empty());
    EXPECT_EQ(c.n("select NFCE_NUM from CUPOM"), std::stoll(nCFe[1].str()));

    EXPECT_EQ(base::ExecutarPrograma("xmlsec1", {"--verify", "--trusted-pem", ZV_DLLSAT_CERTIFICADO,
                                                 "--id-attr:Id", "infCFe", arquivo}),
              0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA"), 1);
    EXPECT_FALSE(c.frm->sessao().cupom.Aberto());

    for (const std::string &log : {ler(pdv + "/LogSAT.txt"), logPDV()})
        EXPECT_EQ(log.find("CODIGO-ATIV-987"), std::string::npos);

    // The receipt went to the printer once, with the CF-e's key.
    const std::string chave = c.t.b.modulo().FscSAT->CFe().infCFe.ID;
    ASSERT_TRUE(fs::exists(c.arquivoExtrato));
    const std::string impresso = textoPdf(c.arquivoExtrato);
    EXPECT_EQ(std::stoi(infoPdf(c.arquivoExtrato, "Pages")), 1);
    EXPECT_NE(impresso.find(chave.substr(0, 4) + " " + chave.substr(4, 4)), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("002 5 ACU"), std::string::npos) << impresso; // the full receipt, with its items

    // The coupon cancellation's routine: the sale cancelled by the equipment, its receipt with both keys.
    fs::remove(c.arquivoExtrato);
    auto &sat = *c.t.b.modulo().FscSAT;
    const CancelamentoCFe canc = CancelaCFe(sat, arquivo);
    ASSERT_TRUE(canc.cancelado) << canc.mensagem;
    EXPECT_TRUE(fs::exists(canc.arquivo)) << canc.arquivo;
    EXPECT_NE(canc.arquivo.find("/SAT/Cancelamentos/"), std::string::npos) << canc.arquivo;
    ImprimeCancelamentoCFe(sat);
    const std::string cancelamento = textoPdf(c.arquivoExtrato);
    EXPECT_NE(cancelamento.find("CANCELAMENTO"), std::string::npos) << cancelamento;
    for (const std::string &k : {chave, canc.chave})
        EXPECT_NE(cancelamento.find(k.substr(40, 4)), std::string::npos) << k << "\n" << cancelamento;
    // Asked again before the coupon's record stands, the equipment's "already cancelled" is the
    // cancellation this till asked for; once recorded (the mark gone) it cancels nothing more.
    EXPECT_TRUE(CancelamentoCFePedido(arquivo));
    EXPECT_TRUE(CancelaCFe(sat, arquivo).cancelado);
    EsqueceCancelamentoCFe(arquivo);
    EXPECT_FALSE(CancelaCFe(sat, arquivo).cancelado);
    EXPECT_FALSE(CancelamentoCFePedido(arquivo));
    EXPECT_FALSE(CancelaCFe(sat, pdv + "/nao-existe.xml").cancelado);
}

// A SAT till without a printer: the sale's receipt is kept as a PDF in the PDF folder, and the sale is
// recorded at the first CONFIRMAR with the payment and change the CF-e carries.
TEST(VendaSAT, SemImpressoraOExtratoFicaEmPdfEAVendaEGravadaComOTroco) {
    if (!platform::report::noPrinter({}))
        GTEST_SKIP() << "this machine has a printer";
    CaixaSAT c;
    c.extrato->ArquivoImpressao.clear();
    fs::remove_all(app::PastaPDF());
    c.item("1");
    c.fechar("0", "50,00");
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    EXPECT_FALSE(c.frm->sessao().cupom.Aberto());
    const long long total = std::llround(std::stod(c.texto("select VALOR_TOTAL from CUPOM")) * 100);
    ASSERT_GT(total, 0);
    EXPECT_EQ(std::llround(std::stod(c.texto("select VALOR_PAGO from CUPOM")) * 100), 5000);
    EXPECT_EQ(std::llround(std::stod(c.texto("select VALOR_TROCO from CUPOM")) * 100), 5000 - total);
    EXPECT_EQ(c.texto("select FORMA from CUPOM_FORMA"), "DINHEIRO");
    // The CF-e says the same.
    const std::string cfe = ler(c.texto("select CHAVE_NFCE from CUPOM"));
    const auto centavos = [&](const char *tag) {
        std::smatch m;
        return std::regex_search(cfe, m, std::regex(std::string("<") + tag + ">([0-9.]+)</"))
                   ? std::llround(std::stod(m[1].str()) * 100)
                   : -1LL;
    };
    EXPECT_EQ(centavos("vMP"), 5000) << cfe;
    EXPECT_EQ(centavos("vTroco"), 5000 - total) << cfe;
    // The receipt, with the CF-e's key, kept as a PDF and named in the log.
    const auto pdfs = arquivos(app::PastaPDF());
    ASSERT_EQ(pdfs.size(), 1u) << logPDV();
    EXPECT_TRUE(pdfs[0].ends_with(".pdf")) << pdfs[0];
    const std::string chave = c.t.b.modulo().FscSAT->CFe().infCFe.ID;
    EXPECT_NE(textoPdf(pdfs[0]).find(chave.substr(40, 4)), std::string::npos) << textoPdf(pdfs[0]);
    EXPECT_NE(logPDV().find(pdfs[0]), std::string::npos) << logPDV();
    EXPECT_TRUE(c.t.dialogos->vistos.empty()) << c.t.dialogos->vistos[0].texto;
}

// Under the data root of a real installation (more than 40 characters) the sale keeps its CF-e's file and
// is recorded at the first CONFIRMAR, with one CF-e issued.
TEST(VendaSAT, RaizDeDadosLongaGravaAVendaComUmSoCFe) {
    const std::string temporaria =
        (fs::temp_directory_path() / "zvtest-raiz-de-dados-de-uma-instalacao-real").string();
    fs::create_directories(temporaria);
    {
        test::ScopedEnv tmp("TMPDIR", temporaria);
        CaixaSAT c;
        ASSERT_GE(c.t.b.pasta().size(), 40u) << c.t.b.pasta();
        c.item("1");
        c.fechar("0", "30,00");
        ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
        const std::string arquivo = c.texto("select CHAVE_NFCE from CUPOM");
        EXPECT_TRUE(arquivo.starts_with(c.t.b.pasta() + "/PDV/SAT/Transmitidas/")) << arquivo;
        EXPECT_TRUE(fs::exists(arquivo)) << arquivo;
        EXPECT_FALSE(c.frm->sessao().cupom.Aberto());
        const std::string diario = c.diario();
        size_t vendas = 0;
        for (auto i = diario.find("EnviarDadosVenda"); i != std::string::npos;
             i = diario.find("EnviarDadosVenda", i + 1))
            ++vendas;
        EXPECT_EQ(vendas, 1u) << diario;
    }
    std::error_code erro;
    fs::remove_all(temporaria, erro);
}

// A CF-e the equipment issued (6000) whose returned content cannot be decoded or read is the sale's: the
// sale is recorded from the answer's key and number, its answer kept aside under that key, the cashier
// told the receipt will not print, and no second CF-e is ever issued for the coupon.
TEST(VendaSAT, CFeEmitidoIlegivelGravaAVendaPelaResposta) {
    for (const char *falha : {"EnviarDadosVenda base64-invalido", "EnviarDadosVenda nitem-invalido"}) {
        SCOPED_TRACE(falha);
        CaixaSAT c;
        c.falha(falha);
        c.item("1");
        c.fechar("0", "30,00");
        ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
        EXPECT_FALSE(c.frm->sessao().cupom.Aberto());
        // The key the equipment answered names the file set aside and gives the sale its number.
        const std::string arquivo = c.texto("select CHAVE_NFCE from CUPOM");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(arquivo, m, std::regex("quarentena-Venda-(\\d{44})-"))) << arquivo;
        const std::string chave = m[1].str();
        EXPECT_TRUE(fs::exists(arquivo));
        EXPECT_EQ(c.n("select NFCE_NUM from CUPOM"), std::stoll(chave.substr(31, 6)));
        EXPECT_TRUE(c.exibiu("CFe" + chave + " emitido pelo SAT, mas o arquivo retornado não pôde ser lido"));
        EXPECT_FALSE(fs::exists(c.arquivoExtrato));
        const std::string diario = c.diario();
        EXPECT_EQ(diario.find("EnviarDadosVenda"), diario.rfind("EnviarDadosVenda")) << diario;
    }
}

// The notices of a sale the equipment issued (its CF-e unreadable, the authority's message) open only once
// the CF-e is bound to the coupon's recovery row: a stop while one is on screen resumes the coupon with its
// CF-e instead of leaving it issued for no coupon.
TEST(VendaSAT, AvisosDoCFeEmitidoDepoisDeGuardadoNoCupom) {
    CaixaSAT c;
    c.falha("EnviarDadosVenda base64-invalido");
    std::vector<std::string> guardados;
    c.t.dialogos->aoExibir = [&c, &guardados](const test::DialogosFalsos::Visto &v) {
        if (v.texto.find("emitido pelo SAT") != std::string::npos)
            guardados.push_back(c.texto("select DOC_CHAVE from CUPOM_TEMP"));
    };
    c.item("1");
    c.fechar("0", "30,00");
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    std::smatch m;
    const std::string arquivo = c.texto("select CHAVE_NFCE from CUPOM");
    ASSERT_TRUE(std::regex_search(arquivo, m, std::regex("quarentena-Venda-(\\d{44})-"))) << arquivo;
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(guardados[0], "CFe" + m[1].str());
}

// The cancellation of a sale recorded from the equipment's answer (its file kept aside holds no CF-e)
// cancels nothing, not the CF-e the component held from the next sale, which stays valid.
TEST(VendaSAT, CancelamentoDoCFeIlegivelNaoCancelaOutro) {
    CaixaSAT c;
    c.falha("EnviarDadosVenda base64-invalido");
    c.item("1");
    c.fechar("0", "30,00");
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    const std::string ilegivel = c.texto("select CHAVE_NFCE from CUPOM");
    c.item("1");
    c.fechar("0", "30,00");
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 2) << logPDV();
    EXPECT_FALSE(CancelaCFe(*c.t.b.modulo().FscSAT, ilegivel).cancelado);
    EXPECT_EQ(ler(c.estado + "/cfe.txt").find("cancelado"), std::string::npos);
}

// The equipment refuses the sale with the authority's message: its warning and the refusal both show,
// nothing is recorded and the coupon stays open.
// The SAT emitter on its own, without a session: a coupon of 2 x 4,50 and the settings made here; the
// CF-e issued with the coupon's amounts, or the equipment's refusal shown through the port.
TEST(VendaSAT, EmissorSemSessao) {
    CaixaSAT c(true, false);
    Cupom cupom;
    cupom.numero = "000001";
    ItemCupom i;
    i.numero = 1;
    i.codigo = "5";
    i.descricao = "ACUCAR CRISTAL";
    i.quantidade = 2;
    i.unitario = base::Currency::FromDouble(4.50);
    i.total = cupom.total = cupom.totalPagar = base::Currency(9);
    i.cst = "000";
    i.unidade = "UN";
    cupom.itens.push_back(i);
    cupom.pagamentos[0] = {"DINHEIRO", base::Currency(10), 1};
    cupom.troco = base::Currency(1);
    AjustesEmissao a = LerAjustesEmissao(c.t.b.modulo(), c.t.b.v(), c.t.b.contexto->settings, {});
    a.Nota.Emitente.CNPJ = "11222333000181";
    a.Nota.Emitente.IE = "110042490114";
    a.Nota.Emitente.Nome = "MERCADO DEMONSTRACAO LTDA";
    EmissorSAT emissor(*c.t.b.contexto);

    test::PortaGravada porta;
    const DocumentoEmitido d = emissor.Emitir(cupom, a, porta);
    ASSERT_TRUE(d.sucesso) << d.erro << logPDV();
    EXPECT_FALSE(d.erroGeracao);
    ASSERT_TRUE(fs::exists(d.caminho)) << d.caminho;
    const std::string cfe = ler(d.caminho);
    EXPECT_NE(cfe.find("<nCFe>" + QString::number(d.numero).rightJustified(6, '0').toStdString() + "</nCFe>"),
              std::string::npos);
    EXPECT_TRUE(std::regex_search(cfe, std::regex("<qCom>2\\.0+</qCom>"))) << cfe;
    EXPECT_NE(cfe.find("<vCFe>9.00</vCFe>"), std::string::npos) << cfe;
    EXPECT_NE(cfe.find("<vTroco>1.00</vTroco>"), std::string::npos) << cfe;
    EXPECT_EQ(d.chave, c.t.b.modulo().FscSAT->CFe().infCFe.ID);
    const std::vector<std::string> esperadas = {"Progresso           AGUARDE...  GERANDO CF-E",
                                                "Progresso           AGUARDE...  ENVIANDO CF-E"};
    EXPECT_EQ(porta.chamadas, esperadas);

    c.falha("EnviarDadosVenda erro 06010|1999|Erro de validação do conteúdo.|1234|Rejeição: teste de recusa");
    porta = {};
    const DocumentoEmitido recusado = emissor.Emitir(cupom, a, porta);
    EXPECT_FALSE(recusado.sucesso);
    EXPECT_TRUE(recusado.erroGeracao);
    ASSERT_GE(porta.chamadas.size(), 3u);
    EXPECT_EQ(porta.chamadas.front(), esperadas.front());
    EXPECT_TRUE(
        porta.chamadas[porta.chamadas.size() - 2].starts_with("Mensagem SAT: Erro de validação do conteúdo."))
        << porta.chamadas[porta.chamadas.size() - 2];
    EXPECT_EQ(porta.chamadas.back(), "LiberaEntrada");
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
}

TEST(VendaSAT, RecusaDoSATNaoGravaNada) {
    CaixaSAT c;
    c.falha("EnviarDadosVenda erro 06010|1999|Erro de validação do conteúdo.|1234|Rejeição: teste de recusa");
    c.item("1");
    c.fechar("0", "30,00");
    EXPECT_TRUE(c.exibiu("1234-Rejeição: teste de recusa"));
    EXPECT_TRUE(c.exibiu("Erro de validação do conteúdo."));
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_FORMA"), 0);
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
    EXPECT_TRUE(c.p->bt_confirmar_fechamento->isEnabled());
}

// F4 on an open coupon whose CF-e the equipment issued (its receipt failed after it): the CF-e is cancelled
// on the equipment before the coupon is recorded cancelled with it; refused there, the coupon stays open
// with its CF-e and the cashier sees the equipment's message.
TEST(VendaSAT, CancelamentoDoCupomAbertoCancelaOCFeNoEquipamento) {
    CaixaSAT c;
    app::LigarFscSATExtratoFortes(c.t.b.modulo(), nullptr);
    c.item("1");
    c.fechar("0", "30,00");
    auto &s = c.frm->sessao();
    ASSERT_TRUE(s.cupom.Aberto());
    ASSERT_TRUE(s.cupomAberto.documento && s.cupomAberto.documento->sucesso) << logPDV();
    const std::string arquivo = s.cupomAberto.documento->caminho;
    const int numero = s.cupomAberto.documento->numero;
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 0);
    app::LigarFscSATExtratoFortes(c.t.b.modulo(), c.extrato.get());
    c.frm->ed_barra->setFocus();

    c.falha("CancelarUltimaVenda erro 07099|0000|Erro desconhecido no cancelamento.||");
    c.tecla(Qt::Key_F4);
    EXPECT_TRUE(c.exibiu("Erro desconhecido no cancelamento."));
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_TRUE(s.cupom.Aberto());
    ASSERT_TRUE(s.cupomAberto.documento);
    EXPECT_EQ(s.cupomAberto.documento->caminho, arquivo);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 1);

    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_FALSE(s.cupom.Aberto());
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    EXPECT_EQ(c.n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(c.texto("select CHAVE_NFCE from CUPOM"), arquivo);
    EXPECT_EQ(c.n("select NFCE_NUM from CUPOM"), numero);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    std::smatch chave;
    ASSERT_TRUE(std::regex_search(arquivo, chave, std::regex("\\d{44}")));
    EXPECT_NE(ler(c.estado + "/cfe.txt").find("cancelado CFe" + chave.str()), std::string::npos);
    EXPECT_NE(textoPdf(c.arquivoExtrato).find("CANCELAMENTO"), std::string::npos);
    EXPECT_NE(ler(c.t.b.pasta() + "/impressora.txt").find("CANCELADA"), std::string::npos);
}

// F4 on a finished SAT coupon whose record is refused after the equipment cancelled its CF-e: the coupon
// stays live and no cancellation receipt is printed; the next F4 meets the equipment's "already
// cancelled" (07007) for the CF-e this till asked to cancel, records the coupon cancelled and prints the
// receipt then.
TEST(VendaSAT, CancelamentoDoCupomFechadoGravadoNaTentativaSeguinte) {
    CaixaSAT c;
    c.item("1");
    c.fechar("0", "30,00");
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    const std::string arquivo = c.texto("select CHAVE_NFCE from CUPOM");
    fs::remove(c.arquivoExtrato);
    c.t.b.Sql("CREATE EXCEPTION E_CANC_SAT 'gravacao recusada'");
    c.t.b.Sql("CREATE TRIGGER T_CANC_SAT FOR CUPOM BEFORE UPDATE AS BEGIN EXCEPTION E_CANC_SAT; END");
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_TRUE(c.exibiu("não gravado")) << logPDV();
    EXPECT_EQ(c.n("select CANCELADO from CUPOM"), 0);
    EXPECT_NE(ler(c.estado + "/cfe.txt").find("cancelado"), std::string::npos);
    EXPECT_FALSE(fs::exists(c.arquivoExtrato));

    c.t.b.Sql("DROP TRIGGER T_CANC_SAT");
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_EQ(c.n("select CANCELADO from CUPOM"), 1) << logPDV();
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    ASSERT_TRUE(fs::exists(c.arquivoExtrato)) << logPDV();
    EXPECT_NE(textoPdf(c.arquivoExtrato).find("CANCELAMENTO"), std::string::npos);
    EXPECT_FALSE(CancelamentoCFePedido(arquivo));
}

struct Parada {};

// The open coupon's CF-e cancelled by the equipment and the till stopped before the record: CONFIRMAR never
// records the sale live with that CF-e, and F4 records the coupon cancelled on the equipment's "already
// cancelled". A cancellation answer that cannot be read (7000 with a CF-e that is not Base64) cancels the
// coupon at once.
TEST(VendaSAT, CancelamentoDoCupomAbertoPedidoNuncaGravaAVenda) {
    for (const bool ilegivel : {false, true}) {
        SCOPED_TRACE(ilegivel ? "resposta ilegível" : "parada depois do 7000");
        CaixaSAT c;
        app::LigarFscSATExtratoFortes(c.t.b.modulo(), nullptr);
        c.item("1");
        c.fechar("0", "30,00");
        auto &s = c.frm->sessao();
        ASSERT_TRUE(s.cupomAberto.documento && s.cupomAberto.documento->sucesso) << logPDV();
        const std::string arquivo = s.cupomAberto.documento->caminho;
        app::LigarFscSATExtratoFortes(c.t.b.modulo(), c.extrato.get());
        auto &canc = s.cancelamento;
        if (ilegivel) {
            c.falha("CancelarUltimaVenda base64-invalido");
            c.frm->ed_barra->setFocus();
            c.tecla(Qt::Key_F4);
        } else {
            const auto original = canc.CancelarSAT;
            canc.CancelarSAT = [&](const std::string &a) -> RespostaCancelamentoSAT {
                original(a);
                throw Parada{};
            };
            EXPECT_THROW(canc.Cancela_cupom_aberto(), Parada);
            canc.CancelarSAT = original;
            ASSERT_NE(ler(c.estado + "/cfe.txt").find("cancelado"), std::string::npos);
            ASSERT_TRUE(s.cupom.Aberto());
            // CONFIRMAR (and leaving the panel) consult this refusal before any record.
            EXPECT_NE(canc.NotaDoCupomCancelada().find("foi pedido ao SAT"), std::string::npos);
            EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
            EXPECT_TRUE(s.cupom.Aberto());
            c.frm->ed_barra->setFocus();
            c.tecla(Qt::Key_F4);
        }
        EXPECT_FALSE(s.cupom.Aberto());
        ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
        EXPECT_EQ(c.n("select CANCELADO from CUPOM"), 1);
        EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
        EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
        EXPECT_FALSE(CancelamentoCFePedido(arquivo));
    }
}

// The open coupon's CF-e cancelled by the equipment and the program stopped before the record: the screen
// started again resumes the coupon from its recovery rows, the mark of the ask beside its CF-e. CONFIRMAR
// never records the sale live with that CF-e nor issues another; F4 records the coupon cancelled on the
// equipment's "already cancelled".
TEST(VendaSAT, CupomRetomadoComCancelamentoPedidoNuncaGravaAVenda) {
    CaixaSAT c;
    app::LigarFscSATExtratoFortes(c.t.b.modulo(), nullptr);
    c.item("1");
    c.fechar("0", "30,00");
    {
        auto &s = c.frm->sessao();
        ASSERT_TRUE(s.cupomAberto.documento && s.cupomAberto.documento->sucesso) << logPDV();
    }
    const std::string arquivo = c.frm->sessao().cupomAberto.documento->caminho;
    app::LigarFscSATExtratoFortes(c.t.b.modulo(), c.extrato.get());
    auto &canc = c.frm->sessao().cancelamento;
    const auto original = canc.CancelarSAT;
    canc.CancelarSAT = [&](const std::string &a) -> RespostaCancelamentoSAT {
        original(a);
        throw Parada{};
    };
    EXPECT_THROW(canc.Cancela_cupom_aberto(), Parada);
    ASSERT_NE(ler(c.estado + "/cfe.txt").find("cancelado"), std::string::npos);
    ASSERT_TRUE(CancelamentoCFePedido(arquivo));
    c.queda();

    c.abrir({true});
    auto &s = c.frm->sessao();
    ASSERT_TRUE(s.cupom.Aberto());
    ASSERT_TRUE(s.cupomAberto.documento) << logPDV();
    EXPECT_EQ(s.cupomAberto.documento->caminho, arquivo);
    // The resumed panel starts at the payment form: the sale's discount went out with its CF-e.
    c.tecla(Qt::Key_F3);
    ASSERT_EQ(c.foco()->objectName(), "cb_forma1");
    c.tecla(Qt::Key_Return); // DINHEIRO
    c.digita("30,00");
    c.tecla(Qt::Key_Return);
    if (c.foco() == c.p->bt_confirmar_fechamento)
        c.tecla(Qt::Key_Return);
    EXPECT_TRUE(c.exibiu("foi pedido ao SAT")) << logPDV();
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_TRUE(s.cupom.Aberto());
    const std::string diario = c.diario();
    EXPECT_EQ(diario.find("EnviarDadosVenda"), diario.rfind("EnviarDadosVenda")) << diario;

    for (int i = 0; i < 3 && s.fechamento.painelAberto; ++i)
        c.tecla(Qt::Key_Escape);
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_FALSE(s.cupom.Aberto()) << logPDV();
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    EXPECT_EQ(c.n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(c.texto("select CHAVE_NFCE from CUPOM"), arquivo);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_FALSE(CancelamentoCFePedido(arquivo));
}

// F4 on a finished SAT coupon cut short after the equipment's answer (the 7000 seen, or lost on the way):
// neither the next start nor the next customer's sale leaves that sale live with its cancelled CF-e. The
// cancellation is recorded before the next CF-e is issued, and the cashier told.
TEST(VendaSAT, CancelamentoDoCupomFechadoPendenteGravadoAntesDaProximaVenda) {
    for (const bool respostaPerdida : {false, true})
        for (const bool reinicio : {true, false}) {
            SCOPED_TRACE(std::string(respostaPerdida ? "resposta perdida" : "7000 visto") +
                         (reinicio ? ", novo início" : ", próxima venda"));
            CaixaSAT c;
            c.item("1");
            c.fechar("0", "30,00");
            ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
            const std::string arquivo = c.texto("select CHAVE_NFCE from CUPOM");
            auto &canc = c.frm->sessao().cancelamento;
            const auto original = canc.CancelarSAT;
            canc.CancelarSAT = [&](const std::string &a) -> RespostaCancelamentoSAT {
                original(a);
                throw Parada{};
            };
            EXPECT_THROW(canc.Cancela_cupom_fechado(""), Parada);
            canc.CancelarSAT = original;
            ASSERT_NE(ler(c.estado + "/cfe.txt").find("cancelado"), std::string::npos);
            ASSERT_TRUE(CancelamentoCFePedido(arquivo));
            if (respostaPerdida)
                std::ofstream(MarcaCancelamentoCFe(arquivo), std::ios::trunc);
            ASSERT_EQ(c.n("select CANCELADO from CUPOM"), 0);
            if (reinicio) {
                c.queda();
                c.abrir();
                EXPECT_EQ(c.n("select CANCELADO from CUPOM"), 1) << logPDV();
            }
            c.frm->ed_barra->setFocus();
            c.item("5");
            c.fechar("0", "10,00");
            ASSERT_EQ(c.n("select count(*) from CUPOM"), 2) << logPDV();
            EXPECT_EQ(
                c.n("select count(*) from CUPOM where CANCELADO = 1 and CHAVE_NFCE = '" + arquivo + "'"), 1);
            EXPECT_EQ(
                c.n("select count(*) from CUPOM where CANCELADO = 0 and CHAVE_NFCE <> '" + arquivo + "'"), 1);
            EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 1);
            EXPECT_FALSE(CancelamentoCFePedido(arquivo));
            EXPECT_TRUE(c.exibiu("feito no SAT e não gravado no caixa, foi gravado agora"));
            // One cancellation on the equipment, before the second sale.
            const std::string cfe = ler(c.estado + "/cfe.txt");
            EXPECT_EQ(cfe.find("cancelado"), cfe.rfind("cancelado")) << cfe;
            EXPECT_LT(cfe.find("cancelado"), cfe.rfind("emitido")) << cfe;
        }
}

// F4 on an open coupon that sells a pre-sale and has no CF-e: nothing goes to the equipment, the coupon is
// recorded cancelled with its items (a cancelled coupon, not a sale without items or payments).
TEST(VendaSAT, CupomDePreVendaCanceladoAbertoSemCFe) {
    CaixaSAT c;
    c.item("1");
    c.item("6");
    auto &s = c.frm->sessao();
    ASSERT_TRUE(s.cupom.Aberto());
    auto &v = s.modulo();
    s.cupomAberto.importacao = sale::TipoImportacao::PreVenda;
    v.VendedorPreVenda = 50;
    v.RefPreVenda = "PV0000000050";
    c.frm->ed_barra->setFocus();
    c.tecla(Qt::Key_F4);
    EXPECT_FALSE(s.cupom.Aberto());
    ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
    EXPECT_EQ(c.n("select CANCELADO from CUPOM"), 1);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 0"), 0);
    EXPECT_EQ(c.n("select count(*) from CUPOM_ITEM where CANCELADO = 1"), 2);
    EXPECT_EQ(c.n("select count(*) from CUPOM_TEMP"), 0);
    EXPECT_EQ(ler(c.estado + "/cfe.txt").find("cancelado"), std::string::npos);
    EXPECT_FALSE(s.cupomAberto.importacao);
}

// The CF-e carries the sale's total: weighed items whose values the till rounds item by item, a price with
// three decimals at a till of two and of three decimals. The record, the CF-e's vCFe, its items' sum and
// its change agree, computed here from the quantities and the price: each item's exact value rounded to
// the cent (a half cent followed by zeros to the even cent), the items summed.
TEST(VendaSAT, TotalDoCFeEOTotalDaVenda) {
    struct Caso {
        const char *nome;
        int confereCasaDecimal;
        const char *preco;
        std::vector<std::pair<QString, long long>> itens; // as typed, and the quantity in thousandths
        long long precoMilesimos;
    };
    const Caso casos[] = {
        {"pesados", 0, "3.33", {{"0,333X123", 333}, {"0,5X123", 500}}, 3330},
        {"três casas num caixa de duas", 0, "4.995", {{"7X123", 7000}}, 4995},
        {"três casas num caixa de três", 1, "4.995", {{"7X123", 7000}}, 4995},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        CaixaSAT c(true, false);
        c.t.b.Sql(std::string("UPDATE ESTOQUE SET PRECO_VENDA = ") + k.preco + " WHERE CODIGO = '123'");
        c.t.b.Sql("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = " + std::to_string(k.confereCasaDecimal));
        c.t.b.v().CasasDecimais = k.confereCasaDecimal != 0 ? 3 : 2;
        c.t.b.modulo().FscSAT->DesInicializar();
        c.abrir();
        // Each item: thousandths times thousandths of a real is 10^-6, rounded by ABNT to the till's places
        // (cents, or thousandths at a till of three); the sum paid in cents, half a cent up.
        const long long corte = k.confereCasaDecimal != 0 ? 1000 : 10000;
        long long soma = 0;
        for (const auto &[digitado, milesimos] : k.itens) {
            c.item(digitado);
            const long long produto = milesimos * k.precoMilesimos;
            long long item = produto / corte;
            const long long resto = produto % corte;
            if (2 * resto > corte || (2 * resto == corte && item % 2 != 0))
                ++item;
            soma += item;
        }
        const long long centavos = k.confereCasaDecimal != 0 ? (soma + 5) / 10 : soma;
        c.fechar("0", "50,00");
        ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
        const auto reais = [](long long v) {
            return std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") + std::to_string(v % 100);
        };
        EXPECT_EQ(std::llround(std::stod(c.texto("select VALOR_TOTAL from CUPOM")) * 100), centavos);
        EXPECT_EQ(std::llround(std::stod(c.texto("select VALOR_TROCO from CUPOM")) * 100), 5000 - centavos);
        const std::string cfe = ler(c.texto("select CHAVE_NFCE from CUPOM"));
        EXPECT_NE(cfe.find("<vCFe>" + reais(centavos) + "</vCFe>"), std::string::npos) << cfe;
        EXPECT_NE(cfe.find("<vTroco>" + reais(5000 - centavos) + "</vTroco>"), std::string::npos) << cfe;
        long long somaItens = 0;
        const std::regex vItem("<vItem>(\\d+)\\.(\\d\\d)</vItem>");
        for (auto i = std::sregex_iterator(cfe.begin(), cfe.end(), vItem); i != std::sregex_iterator(); ++i)
            somaItens += std::stoll((*i)[1]) * 100 + std::stoll((*i)[2]);
        EXPECT_EQ(somaItens, centavos) << cfe;
    }
}

// The CF-e is the sale's once issued: its receipt failed, confirming again (after a stop with the payment
// retyped, or at once with the panel's own amounts) records the payments and change the CF-e carries.
// Amounts computed here: 25,90 of rice, 50,00 handed over at the first CONFIRMAR, 24,10 of change.
TEST(VendaSAT, VendaGravadaComOsPagamentosDoCFe) {
    const long long total = 2590, pago = 5000;
    for (const bool queda : {true, false}) {
        SCOPED_TRACE(queda ? "parada e pagamento redigitado" : "segundo CONFIRMAR");
        CaixaSAT c;
        app::LigarFscSATExtratoFortes(c.t.b.modulo(), nullptr);
        c.item("1");
        c.fechar("0", "50,00");
        ASSERT_TRUE(c.frm->sessao().cupomAberto.documento) << logPDV();
        ASSERT_EQ(c.n("select count(*) from CUPOM"), 0);
        const std::string cfe = ler(c.frm->sessao().cupomAberto.documento->caminho);
        app::LigarFscSATExtratoFortes(c.t.b.modulo(), c.extrato.get());
        if (queda) {
            c.queda();
            c.abrir({true});
        }
        c.frm->ed_barra->setFocus();
        c.tecla(Qt::Key_F3);
        ASSERT_EQ(c.foco()->objectName(), "cb_forma1");
        c.tecla(Qt::Key_Return); // DINHEIRO
        if (queda)
            c.digita("30,00");
        c.tecla(Qt::Key_Return);
        if (c.foco() == c.p->bt_confirmar_fechamento)
            c.tecla(Qt::Key_Return);
        ASSERT_EQ(c.n("select count(*) from CUPOM"), 1) << logPDV();
        const auto centavos = [&c](const std::string &sql) {
            return std::llround(std::stod(c.texto(sql)) * 100);
        };
        EXPECT_EQ(centavos("select VALOR_TOTAL from CUPOM"), total);
        EXPECT_EQ(centavos("select VALOR_PAGO from CUPOM"), pago);
        EXPECT_EQ(centavos("select VALOR_TROCO from CUPOM"), pago - total);
        EXPECT_EQ(centavos("select sum(VALOR) from CUPOM_FORMA"), pago);
        EXPECT_EQ(c.texto("select FORMA from CUPOM_FORMA"), "DINHEIRO");
        // The CF-e says the same.
        const auto doCFe = [&cfe](const char *tag) {
            std::smatch m;
            return std::regex_search(cfe, m, std::regex(std::string("<") + tag + ">([0-9.]+)</"))
                       ? std::llround(std::stod(m[1].str()) * 100)
                       : -1LL;
        };
        EXPECT_EQ(doCFe("vMP"), pago) << cfe;
        EXPECT_EQ(doCFe("vTroco"), pago - total) << cfe;
        const std::string diario = c.diario();
        EXPECT_EQ(diario.find("EnviarDadosVenda"), diario.rfind("EnviarDadosVenda")) << diario;
    }
}

// An answer with no error code that is not 6000 issued nothing.
TEST(VendaSAT, RespostaSemCodigoDeErroQueNaoE6000) {
    CaixaSAT c;
    c.falha("EnviarDadosVenda erro 06098|SAT em processamento.|0|");
    c.item("1");
    c.fechar("0", "30,00");
    EXPECT_TRUE(c.exibiu("SAT em processamento."));
    EXPECT_EQ(c.n("select count(*) from CUPOM"), 0);
    EXPECT_TRUE(c.frm->sessao().cupom.Aberto());
}

} // namespace
} // namespace zv::sale
