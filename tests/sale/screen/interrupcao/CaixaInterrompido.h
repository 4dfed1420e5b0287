#pragma once

// A receipt-only till (or an NFC-e till talking to the local SOAP responder) whose sales a separate test
// program runs on a data root until a SIGKILL stops it, and the same till at the sale screen again, as the
// tests of the recovery restart it. Both sides take the rows, the settings held in memory, the receipt
// printer and the document from here, so the program that is killed and the screen that resumes are the
// same till.

#include "sale/FakesVenda.h"
#include "sale/ProdutosTeste.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "platform/os/Paths.h"
#include "sale/EmissorComprovante.h"
#include "sale/ReceiptPrinter.h"
#include "sale/StatusFiscalNFCe.h"
#include "sale/screen/PainelFechamento.h"
#include "sale/screen/frmVenda.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace zv::test::interrupcao {

// Files of the data root the test program and the tests share: the coupons it resumed ("retomado <COO>",
// "adotado <COO>" when the receipt the stop left whole became theirs) and the sales it recorded
// ("gravado <COO>"), and the receipts the till's document issued ("<COO>", one
// line a call).
inline std::string Raiz() {
    const char *raiz = std::getenv("ZORVANA_HOME");
    return raiz ? raiz : "";
}
inline std::string ArquivoDiario() {
    return Raiz() + "/diario.txt";
}
inline std::string ArquivoEmitidos() {
    return Raiz() + "/emitidos.txt";
}
inline std::string PastaComprovantes() {
    return Raiz() + "/PDV/Comprovantes";
}
inline void Anotar(const std::string &arquivo, const std::string &linha) {
    std::ofstream(arquivo, std::ios::app) << linha << '\n';
}

// The rows of the till, written once on a new data root: the products (with their tax data, for the
// receipt document), the issuer, the receipt folder.
inline void PrepararBanco(BancoTeste &b) {
    SemearProdutos(*b.conexao);
    b.Sql("UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, UF, "
          "COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
          "'MERCADO DEMONSTRACAO LTDA', 'MERCADO DEMO', '11222333000181', '110042490114', '01310-100', "
          "'(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', 'BELA VISTA', 'SAO PAULO', '1')");
    b.Sql("UPDATE PARAMETROS SET ID_EMITENTE = '000001', WEB = 0, PASTA_XML_COMPROVANTES = '" +
          PastaComprovantes() +
          "', PERGUNTA_PLACA = 1, ATIVA_N_FISCAL = 1, PDV_ABERTO = 'NAO', LIMITE_PRECO = 1000");
    b.Sql("UPDATE ESTOQUE SET NCM = '10063021', ALIQNACIONAL = 0, PRED_BC = 0");
}

inline std::string PastaNFCe(const std::string &nome) {
    return Raiz() + "/NFCe/" + nome;
}

// The same till issuing NFC-e (homologation in SP, note numbers from 1, folders under the data root)
// against the responder at `base` (its service paths below), with the certificate store at `certificados`
// (password "1234") and the responder's authority `ca`.
inline constexpr const char *kServicoStatus = "/ws/NFeStatusServico4.asmx";
inline constexpr const char *kServicoAutorizacao = "/ws/NFeAutorizacao4.asmx";
inline constexpr const char *kServicoRetorno = "/ws/NFeRetAutorizacao4.asmx";
inline constexpr const char *kServicoConsulta = "/ws/NFeConsultaProtocolo4.asmx";
inline constexpr const char *kServicoEvento = "/ws/NFeRecepcaoEvento4.asmx";

inline void PrepararNFCe(BancoTeste &b, const std::string &base, const std::string &certificados,
                         const std::string &ca) {
    namespace fs = std::filesystem;
    b.Sql("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, NFCE_SAT = 0, PERGUNTAR_NFCE = 1, NFCE_AMBIENTE = 1, "
          "NFCE_FORMA_EMISSAO = 1, NFCE_UF = 'SP', NFCE_NUMERO_SERIE_CERTIFICADO = 'AB0001', "
          "NFCE_ID_TOKEN = '000001', NFCE_TOKEN = 'CSCTESTE0123456789ABCDEF0123456789', NFCE_NUMERO = 1, "
          "NFCE_SERIE = 1, NFCE_MOSTRAPREVIEW_DANFE = 1, PERGUNTA_IMPRESSAO = 1, PERGUNTA_DELIVERY = 1, "
          "NFCE_GERAR_PDF = 1, NFCE_TIPO_DANFE = 1, CONFERE_CASA_DECIMAL = 0, NFCE_PATHSALVAR = '" +
          PastaNFCe("salvar") + "', NFCE_PASTA_VALIDADAS = '" + PastaNFCe("validadas") +
          "', NFCE_PASTA_TRANSMITIDAS = '" + PastaNFCe("transmitidas") + "', NFCE_PASTA_CONTINGENCIAS = '" +
          PastaNFCe("contingencias") + "', NFCE_PASTA_PDF = '" + PastaNFCe("pdf") + "'");
    auto &cfg = b.contexto->settings;
    cfg.Gravar("Certificado", "Pasta", certificados);
    cfg.Gravar("Certificado", "Senha", "1234");
    cfg.Gravar("HTTPS", "ArquivoCAExtra", ca);
    const std::string programa = platform::os::PastaDoPrograma();
    fs::create_directories(programa);
    std::ofstream(programa + "FscNFeServicos.ini")
        << "[NFCe_SP_H]\nNfeStatusServico_4.00=" << base << kServicoStatus << "\nNFeAutorizacao_4.00=" << base
        << kServicoAutorizacao << "\nNFeRetAutorizacao_4.00=" << base << kServicoRetorno
        << "\nNfeConsultaProtocolo_4.00=" << base << kServicoConsulta << "\nRecepcaoEvento_1.00=" << base
        << kServicoEvento
        << "\nURL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
           "URL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";
    for (const char *d : {"Schemas", "Report"})
        if (!fs::exists(programa + d))
            fs::create_directory_symlink(std::string(ZV_RESOURCES_DIR) + "/" + d, programa + d);
}

// What the login and the data module's start leave in memory on this till.
inline void PrepararMemoria(app::TContexto &c) {
    auto &m = c.modulo;
    m.FormasDinheiro = {"DINHEIRO"};
    m.WebAtivo = false;
    c.frmmodulo->tbForma_Pgto = {{"DINHEIRO", 0, 0, 1, 0}, {"CHEQUE", 0, 0, 2, 1}};
    auto &p = c.principal;
    p.CaixaAberto = true;
    p.InstanciaFiscal = 0;
    p.CodOperador = 1;
    p.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
    p.TipoImpressora = app::TImpressora::NaoFiscal;
    p.PortaImpressora = Raiz() + "/impressora.txt";
}

// The receipt printer of the till writing to its file; it counts its calls and, when a stop is asked at
// one of them, the program is killed there. A line `recusa` names is refused as a printer out of paper
// refuses it: nothing printed, the printer's error answered.
struct ImpressoraInterrompida : sale::ReceiptPrinterRaw {
    using Parada = std::function<void(const std::string &)>;
    ImpressoraInterrompida(app::TContexto &c, Parada parada)
        : ReceiptPrinterRaw(c), parada_(std::move(parada)) {}
    std::map<std::string, int> chamadas;
    std::function<bool(const std::string &)> recusa;
    static constexpr const char *kRecusada = "Erro na impressora: Impressora sem papel.";

    std::string ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero,
                                      const std::string &cpf, const std::string &nome,
                                      const std::string &endereco, bool identifica) override {
        if (chamar("cabecalho")) // the coupon's number taken, its recovery row not written yet
            return kRecusada;
        return ReceiptPrinterRaw::ImprimeCabecalhoCupom(porta, numero, cpf, nome, endereco, identifica);
    }
    std::string ImprimeItemCupom(const std::string &porta, const std::string &codigo,
                                 const std::string &descricao, const std::string &unidade,
                                 const std::string &aliquota, double quantidade, base::Currency valorUnitario,
                                 base::Currency desconto, base::Currency acrescimo,
                                 const std::string &tipoDesconto, base::Currency total) override {
        if (chamar("item")) // the coupon's recovery row stands, its item's not yet
            return kRecusada;
        return ReceiptPrinterRaw::ImprimeItemCupom(porta, codigo, descricao, unidade, aliquota, quantidade,
                                                   valorUnitario, desconto, acrescimo, tipoDesconto, total);
    }
    std::string ImprimeSubtotalCupom(const std::string &porta, const std::string &tipo,
                                     const std::string &modo, double valor) override {
        if (chamar("subtotal")) // the document was issued
            return kRecusada;
        return ReceiptPrinterRaw::ImprimeSubtotalCupom(porta, tipo, modo, valor);
    }
    std::string ImprimeFormaPagamento(const std::string &porta, const std::string &forma,
                                      base::Currency valor) override {
        if (chamar("pagamento"))
            return kRecusada;
        return ReceiptPrinterRaw::ImprimeFormaPagamento(porta, forma, valor);
    }
    std::string ImprimeRodapeCupom(const std::string &porta, const std::string &mensagem, base::Currency pago,
                                   base::Currency troco) override {
        if (chamar("rodape")) // TOTALIZADO and PAGO1 are marked
            return kRecusada;
        return ReceiptPrinterRaw::ImprimeRodapeCupom(porta, mensagem, pago, troco);
    }

private:
    // True when the line is refused.
    bool chamar(const std::string &nome) {
        ++chamadas[nome];
        if (parada_)
            parada_(nome);
        return recusa && recusa(nome);
    }
    Parada parada_;
};

// The till's own receipt document, each issue noted with its coupon number.
struct ComprovanteContado : sale::EmissorComprovante {
    using EmissorComprovante::EmissorComprovante;
    sale::DocumentoEmitido Emitir(const sale::Cupom &cupom, const sale::AjustesEmissao &ajustes,
                                  sale::PortaEmissao &porta) override {
        sale::DocumentoEmitido d = EmissorComprovante::Emitir(cupom, ajustes, porta);
        if (d.sucesso)
            Anotar(ArquivoEmitidos(), cupom.numero);
        return d;
    }
};

// The sale screen over a new session on the data root's till, driven by the keys a cashier presses.
// `respostas` answer the start's questions (empty: Yes); `portas` changes the till's ports before the
// session takes them (another fiscal status, a card client); `agora` is the clock's time (empty: now).
struct Tela {
    std::unique_ptr<sale::TfrmVenda> frm;
    sale::PainelFechamento *pf = nullptr;
    ImpressoraInterrompida *impressora = nullptr;
    DialogosFalsos *dialogos = nullptr;
    RelogioFixo *relogio = nullptr; // the session's clock, moved by a caller whose time passes

    Tela(app::TContexto &c, std::deque<bool> respostas, ImpressoraInterrompida::Parada parada = {},
         bool nfce = false, const std::function<void(sale::SalePorts &)> &portas = {},
         const QDateTime &agora = {}) {
        sale::SalePorts p;
        p.pausa = std::make_unique<PausaFalsa>();
        auto relogio = std::make_unique<RelogioFixo>();
        relogio->agora = agora.isValid() ? agora : QDateTime::currentDateTime();
        this->relogio = relogio.get();
        p.relogio = std::move(relogio);
        auto di = std::make_unique<DialogosFalsos>();
        di->respostas = std::move(respostas);
        dialogos = di.get();
        p.dialogos = std::move(di);
        p.janelas = std::make_unique<JanelasFalsas>();
        p.processos = std::make_unique<ProcessosFalsos>();
        p.bloqueio = std::make_unique<BloqueioFalso>();
        if (nfce)
            p.fiscal = std::make_unique<sale::StatusFiscalNFCe>(c);
        else
            p.fiscal = std::make_unique<FiscalFalso>();
        auto imp = std::make_unique<ImpressoraInterrompida>(c, std::move(parada));
        impressora = imp.get();
        imp->rotinas().CriaImpressao();
        imp->rotinas().Impressao->Pausa = nullptr;
        p.impressora = std::move(imp);
        if (portas)
            portas(p);
        frm = std::make_unique<sale::TfrmVenda>(c, std::make_unique<sale::SaleSession>(c, std::move(p)));
        if (!nfce)
            s().emissores.Registrar(std::make_unique<ComprovanteContado>(c));
        pf = frm->findChild<sale::PainelFechamento *>("pn_fechamento");
        frm->show();
        QApplication::setActiveWindow(frm.get());
        [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(frm.get());
        if (frm->isVisible())
            frm->ed_barra->setFocus();
        QCoreApplication::processEvents();
    }
    ~Tela() {
        if (!frm)
            return;
        s().cupom.ZerarFlags();
        frm->close();
    }
    // The program stops where it stands: the screen goes without closing anything.
    void queda() {
        s().cupom.ZerarFlags();
        frm.reset();
    }
    sale::SaleSession &s() { return frm->sessao(); }
    QWidget *foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k) { QTest::keyClick(foco(), k); }
    void digita(const QString &texto) {
        if (auto *ed = qobject_cast<QLineEdit *>(foco()))
            ed->selectAll();
        QTest::keyClicks(foco(), texto);
    }
    void registrar(const char *entrada) {
        frm->ed_barra->setFocus();
        digita(QString::fromLatin1(entrada));
        tecla(Qt::Key_Return);
    }
    // F5, the item's number, Enter and the confirmation.
    void cancelarItem(const char *numero) {
        frm->ed_barra->setFocus();
        tecla(Qt::Key_F5);
        digita(QString::fromLatin1(numero));
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
    }
    // F3, no discount, cash, the amount, Enter and CONFIRMAR; true when the sale was recorded.
    bool fechar(const char *valor = "100,00") {
        frm->ed_barra->setFocus();
        tecla(Qt::Key_F3);
        // The discount is not offered while the coupon is bound to its note: the panel opens on the form.
        if (foco() != static_cast<QWidget *>(pf->cb_forma[0]))
            tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
        digita(QString::fromLatin1(valor));
        tecla(Qt::Key_Return);
        if (foco() != static_cast<QWidget *>(pf->bt_confirmar_fechamento))
            return false;
        tecla(Qt::Key_Return);
        if (s().cupom.Aberto())
            return false;
        Anotar(ArquivoDiario(), "gravado " + s().cupomAberto.numero);
        return true;
    }
};

// The seller the till asks for as each coupon opens (IDENTIFICA_VENDEDOR 0).
struct VendedorEscolhido : sale::JanelasVenda {
    static constexpr int kCodigo = 7;
    bool Vendedor(int &codigo, std::string &nome) override {
        codigo = kCodigo;
        nome = "MARCIA";
        return true;
    }
};
inline void ComVendedor(sale::SalePorts &p) {
    p.janelasVenda = std::make_unique<VendedorEscolhido>();
}

// The fuel delivery the coupon of every change sells, and the promotion it earns: 3,00 off each three
// items of group 7 (every product's).
inline constexpr int kAbastecimento = 4711;
inline constexpr double kPromocaoGrupo = 3.00;

// The rows of a till that asks for the seller, sells fuel and gives the group's promotion.
inline void PrepararMudancas(BancoTeste &b) {
    b.Sql("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0");
    b.Sql("UPDATE ESTOQUE SET GRUPO = '7', SUBGRUPO = '9'");
    b.Sql("INSERT INTO PROMOCAO (CODIGO, ATIVO, DESCRICAO, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, TIPO_DESC, "
          "DESCONTO, DATA_INICIO, DATA_FIM, C_MAIORQUE, C_CLI_IDENT) VALUES ('PG', 1, 'GRUPO', 1, "
          "'7', 3, 0, 3, '2020-01-01', '2099-12-31 23:59:59', 0, 0)");
}

// A coupon with each kind of change the recovery keeps: the seller chosen at its opening, the table it
// sells (its kind only: the back office is out of reach, and the table is settled there later), a fuel
// delivery, items of the group earning its promotion once, another item cancelled, a consumer named.
inline void VendaComMudancas(Tela &t) {
    auto &s = t.s();
    s.modulo().HabPosto = true;
    s.cupomAberto.importacao = sale::TipoImportacao::Mesa;
    t.registrar("555");
    s.cupom.NumAbastecimento = kAbastecimento; // a quarter of a litre: 0,25 of a unit for the promotion
    t.registrar("1313");
    t.registrar("7000000000006");
    t.registrar("555");
    t.registrar("7000000000004");
    t.cancelarItem("5");
    s.cupomAberto.consumidor = {"000005",
                                "MARIA DA SILVA",
                                "52998224725",
                                "maria@exemplo.com.br",
                                "RUA A",
                                "10",
                                "",
                                "CENTRO",
                                "NITEROI",
                                "3303302",
                                "RJ",
                                "24020-000"};
    s.ConsumidorAlterado();
}

} // namespace zv::test::interrupcao
