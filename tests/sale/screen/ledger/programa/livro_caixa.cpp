// The till driven by a seeded cashier, for the ledger test: it starts the sale screen on the data root of
// ZORVANA_HOME (answering the start's question on an unfinished coupon as the seed says), then runs steps
// up to --passos. Each step draws one cashier action (and perhaps a fault for it) from the tables below,
// presses its keys, and checks every invariant of the sale's money; the first one broken is printed with
// the seed, the step and the two sides that disagree, and the program ends with 1. A "queda" step kills
// the program with SIGKILL (now, or at the next receipt line of a chosen kind); the test restarts it.
//
//   zv_livro_caixa --semente=<n> --passos=<n> [--nfce | --sat | --cartao]
//
// --nfce: the till issues NFC-e against the local SOAP responder acting as the tax authority; the program
// scripts its replies through the file ZV_LIVRO_ROTEIRO and reads what it authorised in ZV_LIVRO_AUTORIZADAS.
// --sat: the till issues CF-e through the SAT stand-in (the program's dllsat.so, its state in
// ZV_DLLSAT_PASTA): the program scripts its faults there and reads what the equipment issued and cancelled.
// --cartao: a receipt-only till with credit and debit cards through the card client stand-in (its folder
// TEF/PGWeb under the program folder): the program scripts each step's host there and reads what it holds.
//
// ZV_LIVRO_SEM (every till), ZV_LIVRO_SEM_NFCE and ZV_LIVRO_SEM_SAT (that till) leave actions or faults out
// by name (comma separated; "promocao" is read by the test, which then seeds no promotion), while a fault
// they meet is being mended elsewhere. Exit 0 when the last step was run.

#include "ledger/Documento.h"
#include "ledger/Livro.h"
#include "ledger/Modelo.h"
#include "ledger/Retaguarda.h"
#include "ledger/programa/ResumoRecebimentos.h"

#include "interrupcao/CaixaInterrompido.h"
#include "sale/screen/CaixaNFCe.h"

#include "app/ExtratoSAT.h"
#include "app/SinaisEncerramento.h"
#include "app/TEFPrincipal.h"
#include "app/Utilitarios.h"
#include "app/UtilitariosTela.h"
#include "app/frExibeMensagem.h"
#include "backoffice/EditValor.h"
#include "backoffice/MovimentoCaixa.h"
#include "backoffice/RegistroMovimento.h"
#include "backoffice/ResumoFechamento.h"
#include "fiscal/base/datahora.h"
#include "fiscal/sat/FscSAT.h"
#include "orders/ModuloComandos.h"
#include "orders/PedidoVenda.h"
#include "orders/frmMesas.h"
#include "orders/frmOS.h"
#include "orders/frmPre_Venda.h"
#include "orders/frmcontasreceber.h"
#include "orders/frmcontasreceber_pgto.h"
#include "orders/frmvenda_troca.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/ui/PlataformaUi.h"
#include "printing/FscSATExtratoFortes.h"
#include "sale/StatusFiscalSAT.h"
#include "sale/screen/PortaTEFPrincipal.h"
#include "tef/Venda.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace zv;
namespace livro = zv::test::livro;
using platform::db::Query;
using zv::test::interrupcao::Tela;

long long Cents(double v) {
    return std::llround(v * 100.0);
}
long long Cents(base::Currency v) {
    return Cents(v.ToDouble());
}
// Ten-thousandths of a real, as the till's Currency holds them.
long long Raw(double v) {
    return std::llround(v * 10000.0);
}
long long Raw(base::Currency v) {
    return v.Raw();
}
std::string Reais(long long c);
// An amount in ten-thousandths, written with as many decimals as it has (two at least).
std::string ReaisRaw(long long r) {
    if (r % 100 == 0)
        return Reais(r / 100);
    std::ostringstream o;
    o << (r < 0 ? "-" : "") << std::llabs(r) / 10000 << ',' << std::setw(4) << std::setfill('0')
      << std::llabs(r) % 10000;
    return o.str();
}
std::string Reais(long long c) {
    std::ostringstream o;
    o << (c < 0 ? "-" : "") << std::llabs(c) / 100 << ',' << (std::llabs(c) % 100 < 10 ? "0" : "")
      << std::llabs(c) % 100;
    return o.str();
}

// One invariant broken: which, and its two sides.
struct Violacao {
    std::string invariante, ladoA, ladoB;
};
using Resultado = std::optional<Violacao>;

Resultado Difere(const std::string &inv, const std::string &nomeA, long long a, const std::string &nomeB,
                 long long b) {
    if (a == b)
        return std::nullopt;
    return Violacao{inv, nomeA + " = " + Reais(a), nomeB + " = " + Reais(b)};
}

Resultado DifereRaw(const std::string &inv, const std::string &nomeA, long long a, const std::string &nomeB,
                    long long b) {
    if (a == b)
        return std::nullopt;
    return Violacao{inv, nomeA + " = " + ReaisRaw(a), nomeB + " = " + ReaisRaw(b)};
}
// Cents of an amount in ten-thousandths, half away from zero (as a NUMERIC column of two decimals keeps it).
long long CentavosDe(long long raw) {
    return livro::ArredondaMetade(raw, livro::kCentavo);
}

// The coupon as the cashier confirmed it: what its CUPOM row must hold.
struct Confirmado {
    std::string coo;
    long long produto = 0, desconto = 0, acrescimo = 0, total = 0, troco = 0;
    bool cfeAnterior = false; // a CF-e issued at an earlier CONFIRMAR: the sale takes its payments
    int itens = 0;
    std::multiset<std::pair<std::string, long long>> formas;
};

// The journal as read so far: it only grows, so each read takes the lines added since the last.
const std::vector<std::string> &Diario() {
    static std::vector<std::string> linhas;
    static std::streamoff lido = 0;
    std::ifstream f(livro::ArquivoLivro(), std::ios::binary);
    if (!f)
        return linhas;
    f.seekg(0, std::ios::end);
    const std::streamoff fim = f.tellg();
    if (fim <= lido)
        return linhas;
    std::string novo(static_cast<size_t>(fim - lido), '\0');
    f.seekg(lido);
    f.read(novo.data(), static_cast<std::streamsize>(novo.size()));
    const size_t ultimo = novo.rfind('\n');
    if (ultimo == std::string::npos)
        return linhas;
    lido += static_cast<std::streamoff>(ultimo + 1);
    std::istringstream e(novo.substr(0, ultimo + 1));
    for (std::string l; std::getline(e, l);)
        if (!l.empty())
            linhas.push_back(l);
    return linhas;
}

// --- The till --------------------------------------------------------------------------------------

struct Caixa {
    explicit Caixa(app::TContexto &c) : ctx(c) {}
    app::TContexto &ctx;
    std::unique_ptr<Tela> tela;
    uint64_t semente = 0;
    std::set<std::string> sem; // actions and faults left out
    std::string pontoQueda;    // a receipt line that kills the program when printed ("" none)
    int linhasRecusadas = 0;   // receipt lines the printer still refuses
    std::string linhaRecusada; // a receipt line of this kind the printer refuses once ("" none)
    long passo = 0;
    std::optional<Confirmado> confirmado;
    bool nfce = false;
    bool sat = false;
    bool cartao = false;
    int serieRoteiro = 0;
    long sefazForaAte = 0;       // the authority out of reach up to this step
    std::string hostAteReinicio; // the card host's faults that hold until the next start
    int casas = 2;               // the till's decimals, as the test set them up
    QDateTime agora;             // the till's clock at this step
    int vendas = 0;              // sales this step recorded
    long recusaBancoAte = 0;     // the trigger refusing the sale's rows stands up to this step (0: none)
    std::thread vigia;           // kills the program when the authority receives a cancellation event
    std::atomic<bool> vigiando{false};

    // Stops and answers drawn for the dialogs and the cash movements.
    bool terminoNoDialogo = false;    // a SIGTERM at the next dialog the till opens
    std::optional<bool> respostaErro; // the answer to the receipt printer's next "try again?"
    std::string quedaMovimento;       // where the next cash movement is killed ("" nowhere)
    bool iniciando = false;           // the screen is starting (its start's questions)

    // The open coupon as the cashier made it, and what this step typed into it.
    livro::CupomModelo modelo;
    long passoAbertura = 0; // the step its coupon was first seen open
    std::string acao;       // this step's action
    struct ItemDigitado {
        std::string codigo;
        long long milesimos;
        long long etiqueta = 0; // a scale label's total, in ten-thousandths
    };
    std::optional<ItemDigitado> digitado;
    std::optional<int> cancelamentoDigitado;
    std::optional<std::pair<int, long long>> descontoDigitado; // item, cents
    std::optional<std::pair<int, long long>> descAcreDigitado; // mode, hundredths
    std::optional<livro::CupomModelo>
        vendido; // the coupon this step's CONFIRMAR closed, as the cashier made it
    // The same, for its fiscal document; with whether the document went out before this CONFIRMAR (a coupon
    // bound to it: its payments are the earlier ones').
    std::optional<livro::CupomModelo> vendidoDocumento;
    bool documentoAnterior = false;

    sale::SaleSession &s() { return tela->s(); }
    sale::TfrmVenda &frm() { return *tela->frm; }
    sale::PainelFechamento &pf() { return *tela->pf; }
    platform::db::Conexao &db() { return s().conexao(); }
    bool aberto() { return s().cupom.Aberto(); }
    bool painel() { return s().fechamento.painelAberto; }
    // The main screen waits for an item: no coupon panel open.
    bool livre() {
        return !painel() && !frm().pn_cancelar_item->isVisible() && !frm().pn_desc_acres_item->isVisible() &&
               !frm().pn_senha_cancelar->isVisible() && !frm().pn_numero_cupom->isVisible();
    }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(tela->foco(), k, m); }
    void digita(const std::string &t) { tela->digita(QString::fromStdString(t)); }
    void barra() { frm().ed_barra->setFocus(); }
    // Esc until the main screen waits again (a panel a refused key left open).
    void sossegar() {
        for (int i = 0; i < 4 && !livre() && !painel(); ++i)
            tecla(Qt::Key_Escape);
    }
};

// The till's dialogs as the test answers them, with the moments a stop is drawn for: `aoExibir` runs as a
// dialog opens, before its answer; `resposta` may answer it instead of the scripted answers.
struct DialogosLivro : test::DialogosFalsos {
    std::function<void(const std::string &texto, const std::string &titulo)> aoExibir;
    std::function<std::optional<bool>(const std::string &texto, const std::string &titulo)> resposta;
    bool ExibeDialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo,
                      bool forcar, int espera) override {
        if (aoExibir)
            aoExibir(texto, titulo);
        if (const auto r = resposta ? resposta(texto, titulo) : std::nullopt) {
            vistos.push_back({texto, titulo, espera});
            return *r;
        }
        return DialogosFalsos::ExibeDialogo(texto, titulo, tipo, forcar, espera);
    }
    bool CaixaMensagem(const std::string &texto, const std::string &titulo,
                       platform::ui::InfoDialogo::Tipo tipo, bool simNao) override {
        if (aoExibir)
            aoExibir(texto, titulo);
        if (const auto r = resposta ? resposta(texto, titulo) : std::nullopt) {
            vistos.push_back({texto, titulo});
            return *r;
        }
        return DialogosFalsos::CaixaMensagem(texto, titulo, tipo, simNao);
    }
    bool CaixaEntrada(const std::string &titulo, const std::string &rotulo, std::string &valor) override {
        if (aoExibir)
            aoExibir(rotulo, titulo);
        return DialogosFalsos::CaixaEntrada(titulo, rotulo, valor);
    }
};

// A SIGTERM while a question is open, as the machine's shutdown sends it: the program's own handling
// (installed as the program installs it) ends the process where it stands with code 0, without taking the
// signal as the question's answer; what the till stored waits for the next start, as after a kill. A real
// modal box stands for the question, so the handler meets what it meets at the till. Noted "termino
// <step>" first: the test tells this end from a crash by it. Should the program go on, that is the
// violation.
[[noreturn]] void TerminoComDialogo(uint64_t semente, long passo, const std::string &texto) {
    livro::Anotar("termino " + std::to_string(passo));
    QMessageBox caixa(QMessageBox::Question, QStringLiteral("Zorvana"), QString::fromStdString(texto),
                      QMessageBox::Yes | QMessageBox::No);
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    caixa.exec();
    const std::string v =
        "violação: semente " + std::to_string(semente) + ", passo " + std::to_string(passo) +
        " (termino), invariante 6 progresso: SIGTERM com o diálogo \"" + texto +
        "\" aberto | o programa seguiu (" + (caixa.clickedButton() ? "respondido" : "sem resposta") + ")";
    std::cout << v << std::endl;
    livro::Anotar("violacao " + v);
    std::_Exit(1);
}

// --- Cashier actions -------------------------------------------------------------------------------

using Rng = std::mt19937_64;
int Entre(Rng &r, int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(r);
}

// Products by the code the cashier types (the test products: arroz 25,90, açúcar 4,50, café 15,00, leite
// on a price promotion at 6,50, óleo 7,00), and the ones sold by weight (feijão 10,00 and queijo 39,87 the
// kilo).
constexpr const char *kCodigos[] = {"7891000100103", "555", "7000000000006", "1010", "1111"};
constexpr const char *kPesados[] = {"123", "124"};

void Registrar(Caixa &c, const std::string &entrada) {
    if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        std::cout << "  " << entrada << std::endl;
    c.barra();
    c.digita(entrada);
    c.tecla(Qt::Key_Return);
    // A quantity or price left to edit: Enter through the item edits registers it as it stands.
    for (int i = 0; i < 3 && c.tela->foco() != static_cast<QWidget *>(c.frm().ed_barra) && c.livre(); ++i)
        c.tecla(Qt::Key_Return);
}

void Item(Caixa &c, Rng &r) {
    const char *digitado = kCodigos[Entre(r, 0, std::size(kCodigos) - 1)];
    c.digitado = Caixa::ItemDigitado{livro::ProdutoDigitado(digitado)->codigo, 1000};
    Registrar(c, digitado);
}
void Quantidade(Caixa &c, Rng &r) {
    const int q = Entre(r, 2, 6);
    const char *digitado = kCodigos[Entre(r, 0, std::size(kCodigos) - 1)];
    c.digitado = Caixa::ItemDigitado{livro::ProdutoDigitado(digitado)->codigo, 1000LL * q};
    Registrar(c, std::to_string(q) + "X" + digitado);
}
void Peso(Caixa &c, Rng &r) {
    const int g = Entre(r, 50, 3000);
    const char *produto = kPesados[Entre(r, 0, std::size(kPesados) - 1)];
    c.digitado = Caixa::ItemDigitado{produto, g};
    Registrar(c, std::to_string(g / 1000) + "," + std::to_string(1000 + g % 1000).substr(1) + "*" + produto);
}

#include "ledger/programa/Etiquetas.h"

// The live item numbers of the coupon.
std::vector<int> ItensVivos(Caixa &c) {
    std::vector<int> r;
    for (const auto &l : c.s().grid.Linhas())
        if (l.Tipo == sale::kLinhaItem && l.Cancelado == 0)
            r.push_back(std::stoi(l.Item));
    return r;
}

void CancelaItem(Caixa &c, Rng &r) {
    const auto vivos = ItensVivos(c);
    if (vivos.empty())
        return;
    c.cancelamentoDigitado = vivos[Entre(r, 0, vivos.size() - 1)];
    c.barra();
    c.tecla(Qt::Key_F5);
    c.digita(std::to_string(*c.cancelamentoDigitado));
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return);
    c.sossegar();
}

void DescontoItem(Caixa &c, Rng &r) {
    const auto vivos = ItensVivos(c);
    if (vivos.empty())
        return;
    const int item = vivos[Entre(r, 0, vivos.size() - 1)];
    const int linha = c.s().grid.BuscarItem(item);
    const long long total = Cents(c.s().grid.Linha(linha).Total);
    c.barra();
    c.tecla(Qt::Key_F5, Qt::ControlModifier);
    c.digita(std::to_string(item));
    c.tecla(Qt::Key_Return);
    const long long desconto = Entre(r, 1, std::max<long long>(1, total));
    c.descontoDigitado = {item, desconto};
    c.digita(Reais(desconto));
    c.tecla(Qt::Key_Return);
    c.tecla(Qt::Key_Return); // SIM
    c.sossegar();
}

void Fechar(Caixa &c, Rng &) {
    c.barra();
    c.tecla(Qt::Key_F3);
}

// In the panel: a coupon discount or surcharge, in one of the four modes.
void DescAcre(Caixa &c, Rng &r) {
    c.pf().ED_DESC_ACRE->setFocus();
    // A field the panel does not offer now (a payment begun) is not typed in: digits typed on the form box
    // would go to its amount.
    if (c.tela->foco() != static_cast<QWidget *>(c.pf().ED_DESC_ACRE))
        return;
    const int modo = Entre(r, 0, 3);
    for (int i = 0; i < 4 && c.pf().cb_desc_acre->currentIndex() != modo; ++i)
        c.tecla(Qt::Key_F6);
    const bool percentual = modo == sale::mdaDescontoPercentual || modo == sale::mdaAcrescimoPercentual;
    const long long total = Cents(c.s().fechamento.painel.TotalCupom);
    const long long valor = percentual ? Entre(r, 0, 10000) : Entre(r, 0, std::max<long long>(0, total));
    c.descAcreDigitado = {modo, valor};
    c.digita(Reais(valor));
    c.tecla(Qt::Key_Return);
}

// A credit card taken on the store's own machine asks its instalments first: one, as it stands.
void ParcelaUnica(Caixa &c, int n) {
    if (c.tela->foco() == static_cast<QWidget *>(c.pf().cb_forma_parcela[n]))
        c.tecla(Qt::Key_Return);
}

// In the panel: one to three forms, the amounts short, exact or over. A payment begun goes on at the next
// form, as a cashier completes the one it started.
void Pagar(Caixa &c, Rng &r) {
    auto &painel = c.modelo.painel;
    size_t primeira = painel ? painel->formas.size() : 0;
    if (primeira >= 3 || !c.pf().cb_forma[primeira]->isVisible())
        primeira = 0;
    // The payments as typed from the first form being paid on: they replace the panel's once one is taken.
    std::vector<std::pair<std::string, long long>> formas;
    if (painel && primeira > 0)
        formas = painel->formas;
    c.pf().cb_forma[primeira]->setFocus();
    if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        std::cout << "  pagar a partir da forma " << primeira + 1 << " de "
                  << (painel ? ReaisRaw(painel->pagar - painel->Pago()) : std::string("?")) << ", foco "
                  << (c.tela->foco() ? c.tela->foco()->objectName().toStdString() : std::string("nenhum"))
                  << std::endl;
    for (int n = static_cast<int>(primeira); n < 3; ++n) {
        if (c.tela->foco() != static_cast<QWidget *>(c.pf().cb_forma[n]))
            return;
        // On the card till: cash, credit or debit. A form the coupon already took is not taken again: the
        // cashier goes on to one it did not.
        QComboBox *cb = c.pf().cb_forma[n];
        for (int abaixo = c.cartao          ? Entre(r, 0, 2)
                          : c.nfce || c.sat ? Entre(r, 0, 3)
                                            : 0;
             abaixo > 0; --abaixo)
            c.tecla(Qt::Key_Down);
        std::set<QString> usadas;
        for (int k = 0; k < n; ++k)
            usadas.insert(c.pf().cb_forma[k]->currentText());
        // TROCA, the last form, is paid only by a voucher (Ctrl+Shift+Y).
        usadas.insert(sale::kFormaTroca);
        const int oferecidas = cb->count() - (cb->findText(sale::kFormaTroca) >= 0 ? 1 : 0);
        if (usadas.count(cb->currentText()))
            c.tecla(Qt::Key_Home);
        for (int i = 0;
             i < cb->count() && usadas.count(cb->currentText()) && cb->currentIndex() + 1 < oferecidas; ++i)
            c.tecla(Qt::Key_Down);
        const bool ultima = n == std::min(2, oferecidas - 1);
        c.tecla(Qt::Key_Return);
        ParcelaUnica(c, n);
        if (c.tela->foco() != static_cast<QWidget *>(c.pf().ed_forma[n])) {
            if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
                std::cout << "  forma " << n + 1 << " escolhida: foco "
                          << (c.tela->foco() ? c.tela->foco()->objectName().toStdString()
                                             : std::string("nenhum"))
                          << ", " << c.s().TextoDisplay << std::endl;
            return;
        }
        // What is left to pay, by the cashier's own account when it has one.
        livro::PainelModelo pago;
        pago.formas = formas;
        const long long resta =
            painel ? std::max(0LL, painel->pagar - pago.Pago()) / livro::kCentavo
                   : Cents(c.pf().ed_forma[n]->text().isEmpty() ? base::Currency()
                                                                : c.s().fechamento.painel.Forma(n + 1).Valor);
        long long valor = resta;
        // The last form the till offers pays what is left.
        switch (ultima ? Entre(r, 1, 3) : Entre(r, 0, 3)) {
        case 0:
            valor = Entre(r, 1, std::max<long long>(1, resta));
            break; // short: the next form
        case 1:
            valor = resta + Entre(r, 1, 5000);
            break; // change
        default:
            break;
        }
        const std::string forma = c.pf().cb_forma[n]->currentText().toStdString();
        c.digita(Reais(valor));
        c.tecla(Qt::Key_Return);
        if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
            std::cout << "  forma " << n + 1 << " " << forma << " " << Reais(valor) << ": foco "
                      << (c.tela->foco() ? c.tela->foco()->objectName().toStdString() : std::string("nenhum"))
                      << ", " << c.s().TextoDisplay << std::endl;
        if (c.tela->foco() == static_cast<QWidget *>(c.pf().ed_forma[n]))
            return; // refused: the amount is typed again at the next payment
        formas.emplace_back(forma, valor * livro::kCentavo);
        if (painel)
            painel->formas = formas;
        if (painel && painel->Pago() >= painel->pagar)
            return;
    }
}

#include "ledger/programa/NumeroDigitado.h"

void NotarEnvioGaveta(Caixa &c, const Confirmado &k);
// CONFIRMAR, or (`forma`) the panel's key that finishes the coupon with that one form for the amount to pay.
void ConfirmarCom(Caixa &c, std::optional<int> forma) {
    if (!forma && c.tela->foco() != static_cast<QWidget *>(c.pf().bt_confirmar_fechamento)) {
        if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
            std::cout << "  confirmar: foco "
                      << (c.tela->foco() ? c.tela->foco()->objectName().toStdString() : std::string("nenhum"))
                      << std::endl;
        return;
    }
    auto &s = c.s();
    Confirmado k;
    k.coo = NumeroDaVenda(c);
    k.produto = Cents(s.cupomAberto.total.ToDouble());
    k.desconto = Cents(s.fechamento.painel.DescontoCupom);
    for (const auto &l : s.grid.Linhas())
        if (l.Tipo == sale::kLinhaItem && l.Cancelado == 0)
            k.desconto += Cents(l.Desconto);
    k.acrescimo = Cents(s.fechamento.painel.AcrescimoCupom);
    // A line with its own discount is recorded at quantity times price: a label's rounding to it counts as
    // the line's discount or surcharge, and so in the coupon's.
    for (const auto &[numero, im] : c.modelo.itens) {
        if (im.cancelado || im.desconto <= 0)
            continue;
        const long long fora = CentavosDe(LinhaNotaDoItem(im, c.casas).vProd - im.total);
        k.desconto += std::max(fora, 0LL);
        k.acrescimo += std::max(-fora, 0LL);
    }
    k.total = Cents(s.fechamento.painel.TotalPagar);
    k.troco = Cents(s.fechamento.painel.Troco);
    k.cfeAnterior = c.sat && s.CupomPresoAoDocumento();
    k.itens = static_cast<int>(ItensVivos(c).size());
    for (int n = 1; n <= 3; ++n)
        if (s.fechamento.painel.Forma(n).Visivel && Cents(s.fechamento.painel.Forma(n).Valor) > 0)
            k.formas.insert({s.fechamento.painel.NomeForma(n), Cents(s.fechamento.painel.Forma(n).Valor)});
    if (forma) {
        const std::string nome = c.pf().cb_forma[0]->itemText(*forma - 1).toStdString();
        k.formas = {{nome, k.total}};
        k.troco = 0;
        if (c.modelo.painel)
            c.modelo.painel->formas = {{nome, c.modelo.painel->pagar}};
    }
    // Confirmed as the panel proposes it: the first form pays the amount to pay.
    if (c.modelo.painel && c.modelo.painel->formas.empty())
        c.modelo.painel->formas.emplace_back(c.pf().cb_forma[0]->currentText().toStdString(),
                                             c.modelo.painel->pagar);
    // The amounts the coupon's document goes out with, should it be bound to it.
    if (c.modelo.painel) {
        const auto &p = *c.modelo.painel;
        livro::Anotar("m envio " + c.modelo.coo + " 0 " + std::to_string(p.pagar) + " " +
                      std::to_string(p.desconto) + " " + std::to_string(p.acrescimo));
        c.modelo.envio = p;
        c.modelo.envio->formas.clear();
    }
    c.documentoAnterior = s.CupomPresoAoDocumento();
    // A CF-e issued at an earlier CONFIRMAR keeps the payments that CONFIRMAR noted (the last one noted of
    // the coupon), now for the operator confirming it.
    if (!k.cfeAnterior)
        NotarEnvioGaveta(c, k);
    else {
        std::string ultimo;
        for (const auto &l : Diario())
            if (l.starts_with("g envio " + k.coo + " "))
                ultimo = l;
        std::istringstream e(ultimo.substr(std::min(ultimo.size(), 8 + k.coo.size() + 1)));
        std::string operador, resto;
        e >> operador;
        std::getline(e, resto);
        if (!ultimo.empty())
            livro::Anotar("g envio " + k.coo + " " + std::to_string(s.principal().CodOperador) + resto);
    }
    // A stop within it leaves the coupon open under its own number, which the next start sells it under.
    if (!k.cfeAnterior && k.coo != s.cupomAberto.numero) {
        Confirmado proprio = k;
        proprio.coo = s.cupomAberto.numero;
        NotarEnvioGaveta(c, proprio);
        VouchersComONumero(proprio.coo, k.coo);
    }
    c.tecla(forma ? static_cast<Qt::Key>(Qt::Key_F1 + *forma - 1) : Qt::Key_Return);
    SeguirNumero(c);
    if (!c.aberto()) {
        c.modelo.coo = k.coo;
        c.vendidoDocumento = c.modelo;
        livro::Anotar("venda " + k.coo + " " +
                      std::to_string(c.modelo.painel ? CentavosDe(c.modelo.painel->pagar) : k.total) + " " +
                      std::to_string(c.passo));
        c.confirmado = k;
        c.vendido = c.modelo;
        ++c.vendas;
    }
}
void Confirmar(Caixa &c, Rng &) {
    ConfirmarCom(c, std::nullopt);
}

void Voltar(Caixa &c, Rng &) {
    c.tecla(Qt::Key_Escape);
    c.sossegar();
}

long CuponsCancelados(Caixa &c) {
    Query q(c.db(), "select count(*) from CUPOM where CANCELADO <> 0");
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

void AntesDoCancelamentoAberto(Caixa &c);
void DepoisDoCancelamentoAberto(Caixa &c);
void CancelaCupom(Caixa &c, Rng &) {
    const long antes = CuponsCancelados(c);
    AntesDoCancelamentoAberto(c);
    // A finished note's cancellation asks its justification.
    c.tela->dialogos->entradas = {std::string("Cliente desistiu da compra")};
    c.barra();
    c.tecla(Qt::Key_F4);
    c.sossegar();
    DepoisDoCancelamentoAberto(c);
    if (CuponsCancelados(c) > antes)
        livro::Anotar("cancelamento " + std::to_string(c.passo));
}

void Reimprime(Caixa &c, Rng &) {
    c.barra();
    c.tecla(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    if (c.frm().pn_numero_cupom->isVisible())
        c.tecla(Qt::Key_Return);
    c.sossegar();
}

// Withdrawal and supply as the till's movement window records them.
void Movimento(Caixa &c, Rng &r, backoffice::TipoMovimento tipo) {
    auto &v = c.s().modulo();
    backoffice::MovimentoCaixa m;
    m.tipo = tipo;
    m.centavos = Entre(r, 1, 20000);
    m.motivo = "LIVRO";
    m.IdECF = v.IdECF;
    m.DataMovimento = QDateTime(c.agora.date(), QTime(0, 0));
    m.indice = tipo == backoffice::TipoMovimento::Sangria ? v.TotalizadorSangria : v.TotalizadorSuprimento;
    m.dia = c.agora.date();
    m.hora = c.agora.time();
    m.COO = c.s().cupomAberto.numero;
    m.GNF = v.GNF;
    m.CodOperador = c.s().principal().CodOperador;
    m.CodCaixa = v.CodCaixa;
    // A movement refused is not recorded (the window shows why): the journal notes only what was.
    try {
        backoffice::GravarMovimento(c.db(), m);
    } catch (const std::exception &e) {
        if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
            std::cout << "  movimento recusado: " << e.what() << std::endl;
        return;
    }
    livro::Anotar(std::string(backoffice::NomeMovimento(tipo)) + " " + std::to_string(m.centavos) + " " +
                  c.agora.toString(Qt::ISODate).toStdString());
}
void Sangria(Caixa &c, Rng &r) {
    Movimento(c, r, backoffice::TipoMovimento::Sangria);
}
void Suprimento(Caixa &c, Rng &r) {
    Movimento(c, r, backoffice::TipoMovimento::Suprimento);
}

// A withdrawal or a supply through the movement window's own routine, with its voucher. The journal notes
// the movement asked ("mov_pendente <KIND> <cents> <when> <code>", the code the till's counter gives it)
// and its end ("mov_fim <code>"); a kill drawn for it (the fault "queda_movimento") stops the program
// before the routine (nothing written), while its voucher prints (the row written) or after it, before the
// journal knows; the next start then finds in the rows whether it was recorded (AcertarMovimento).
void MovimentoComprovante(Caixa &c, Rng &r, backoffice::TipoMovimento tipo) {
    const bool sangria = tipo == backoffice::TipoMovimento::Sangria;
    Query q(c.db(), std::string("select coalesce(") + (sangria ? "SANGRIA" : "SUPRIMENTO") +
                        ", 0) as N from SEQUENCIA");
    q.exec();
    const std::string codigo =
        c.s().modulo().IdECF + (sangria ? "SAN" : "SUP") + std::to_string(q.next() ? q.inteiro("N") : -1);
    backoffice::PedidoMovimento pedido;
    pedido.tipo = tipo;
    pedido.centavos = Entre(r, 1, 20000);
    pedido.motivo = "LIVRO";
    const std::string nome = backoffice::NomeMovimento(tipo);
    const std::string linha =
        nome + " " + std::to_string(pedido.centavos) + " " + c.agora.toString(Qt::ISODate).toStdString();
    livro::Anotar("mov_pendente " + linha + " " + codigo);
    const std::string queda = c.quedaMovimento;
    auto cair = [&queda](const char *onde) {
        if (queda != onde)
            return;
        livro::Anotar(std::string("mov_queda ") + onde);
        ::kill(::getpid(), SIGKILL);
    };
    cair("antes");
    std::string recusa;
    const backoffice::AvisosMovimento avisos{[&recusa](const std::string &t) { recusa = t; },
                                             [](const std::string &, app::TfrmDialogTipo) {}};
    const auto resultado = backoffice::RegistrarMovimentoCaixa(
        c.ctx, pedido, [&cair](const platform::report::Report &) { cair("comprovante"); }, avisos,
        [&c] { return c.agora; });
    cair("depois");
    if (resultado.gravado)
        livro::Anotar(linha);
    else if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        std::cout << "  movimento recusado: " << resultado.erro << recusa << std::endl;
    livro::Anotar("mov_fim " + codigo);
}
void SangriaComprovante(Caixa &c, Rng &r) {
    MovimentoComprovante(c, r, backoffice::TipoMovimento::Sangria);
}
void SuprimentoComprovante(Caixa &c, Rng &r) {
    MovimentoComprovante(c, r, backoffice::TipoMovimento::Suprimento);
}

// A movement a kill left between its request and the journal's end of it: recorded once (its row under
// the code it was asked with) and then the cashier's, or not at all. Noted "mov_acerto <code> gravado" or
// "ausente".
void AcertarMovimento(Caixa &c) {
    std::string pendente;
    bool anotado = false;
    for (const auto &l : Diario()) {
        if (l.starts_with("mov_pendente ")) {
            pendente = l.substr(13);
            anotado = false;
        } else if (l.starts_with("mov_fim "))
            pendente.clear();
        else if (!pendente.empty() && pendente.starts_with(l + " "))
            anotado = true;
    }
    if (pendente.empty())
        return;
    const std::string codigo = pendente.substr(pendente.rfind(' ') + 1);
    Query q(c.db(), "select count(*) from NAO_FISCAL where CODIGO = :C");
    q.bind(":C", codigo).exec();
    const bool gravado = q.next() && q.value(0).toInt() > 0;
    if (gravado && !anotado)
        livro::Anotar(pendente.substr(0, pendente.rfind(' ')));
    livro::Anotar("mov_acerto " + codigo + (gravado ? " gravado" : " ausente"));
    livro::Anotar("mov_fim " + codigo);
}

// A SIGTERM at the next dialog the till opens (a question at CONFIRMAR, F4, the printer's retry).
void Termino(Caixa &c, Rng &) {
    c.terminoNoDialogo = true;
}

// The cards the host holds for the open coupon (confirmed, or pending), in the order charged, in cents.
std::vector<std::pair<std::string, long long>> CartoesNoHost(Caixa &c);

// Types the payments from the first form on, each form chosen by its name; false when the panel did not
// take one.
bool DigitarFormas(Caixa &c, const std::vector<std::pair<std::string, long long>> &formas,
                   bool limpar = true) {
    if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        for (const auto &[forma, valor] : formas)
            std::cout << "  digitar " << forma << " " << Reais(valor) << std::endl;
    // A form a given-up split left below the ones to type holds a form they take, and the panel refuses
    // it as taken: the cashier first pays the whole amount in the first form, which takes the others off.
    auto &painel = c.s().fechamento.painel;
    if (limpar && !formas.empty() && formas.size() < 3 &&
        (painel.Forma(static_cast<int>(formas.size()) + 1).Visivel || painel.Forma(3).Visivel) &&
        !DigitarFormas(c, {{formas[0].first, Cents(painel.TotalPagar)}}, false))
        return false;
    for (size_t n = 0; n < formas.size() && n < 3; ++n) {
        if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
            std::cout << "  forma " << n + 1 << ": foco "
                      << (c.tela->foco() ? c.tela->foco()->objectName().toStdString() : std::string("nenhum"))
                      << ", " << c.s().TextoDisplay << std::endl;
        QComboBox *cb = c.pf().cb_forma[n];
        cb->setFocus();
        if (c.tela->foco() != static_cast<QWidget *>(cb))
            return false;
        c.tecla(Qt::Key_Home);
        for (int i = 0; i < cb->count() && cb->currentText().toStdString() != formas[n].first; ++i)
            c.tecla(Qt::Key_Down);
        if (cb->currentText().toStdString() != formas[n].first)
            return false;
        c.tecla(Qt::Key_Return);
        ParcelaUnica(c, static_cast<int>(n));
        // A form taken again with the amount it held goes past its amount: the cashier goes back to it.
        if (c.tela->foco() != static_cast<QWidget *>(c.pf().ed_forma[n]) && c.pf().ed_forma[n]->isEnabled())
            c.pf().ed_forma[n]->setFocus();
        if (c.tela->foco() != static_cast<QWidget *>(c.pf().ed_forma[n]))
            return false;
        c.digita(Reais(formas[n].second));
        c.tecla(Qt::Key_Return);
        if (c.tela->foco() == static_cast<QWidget *>(c.pf().ed_forma[n]))
            return false;
    }
    return true;
}

void Redivide(Caixa &c, Rng &r);

// The program killed: now, or at the next receipt line of a kind (an item, the document's subtotal, the
// closing footer with the payments marked).
void Queda(Caixa &c, Rng &r) {
    constexpr const char *kPontos[] = {"", "item", "subtotal", "pagamento", "rodape"};
    c.pontoQueda = kPontos[Entre(r, 0, std::size(kPontos) - 1)];
    if (c.pontoQueda.empty())
        ::kill(::getpid(), SIGKILL);
}

#include "ledger/programa/Importacoes.h"
// After the imports, whose hand-overs a merge makes.
#include "ledger/programa/Conciliacoes.h"
#include "ledger/programa/FormaNaTecla.h"
#include "ledger/programa/Mudancas.h"

struct Acao {
    const char *nome;
    int peso;
    bool (*pode)(Caixa &);
    void (*fazer)(Caixa &, Rng &);
};

bool NaTela(Caixa &c) {
    return c.livre();
}
bool ComCupom(Caixa &c) {
    return c.livre() && c.aberto();
}
bool SemCupom(Caixa &c) {
    return c.livre() && !c.aberto();
}
bool NoPainel(Caixa &c) {
    return c.painel();
}
// The coupon's discount or surcharge, where the panel takes one (not over a promotion or item discounts).
bool DescAcreAberto(Caixa &c) {
    return c.painel() && c.pf().ED_DESC_ACRE->isEnabled();
}
bool Sempre(Caixa &) {
    return true;
}
// In the panel of a coupon whose cards the host already charged.
bool ComCartoesRetidos(Caixa &c) {
    return c.painel() && c.cartao && !CartoesNoHost(c).empty();
}

#include "ledger/programa/Pedidos.h"

constexpr Acao kAcoes[] = {
    {"item", 30, NaTela, Item},
    {"quantidade", 8, NaTela, Quantidade},
    {"peso", 6, NaTela, Peso},
    {"etiqueta", 4, NaTela, Etiqueta},
    {"cancela_item", 7, ComCupom, CancelaItem},
    {"desconto_item", 5, ComCupom, DescontoItem},
    {"fechar", 14, ComCupom, Fechar},
    {"desc_acre", 6, DescAcreAberto, DescAcre},
    {"pagar", 14, NoPainel, Pagar},
    {"confirmar", 16, NoPainel, Confirmar},
    {"voltar", 3, NoPainel, Voltar},
    {"cancela_cupom", 3, ComCupom, CancelaCupom},
    {"cancela_ultimo", 8, SemCupom, CancelaCupom},
    {"reimprime", 8, SemCupom, Reimprime},
    {"numero_cupom", 4, PodeNumeroCupom, NumeroCupom},
    {"sangria", 2, SemCupom, Sangria},
    {"suprimento", 2, SemCupom, Suprimento},
    {"queda", 2, Sempre, Queda},
    {"documento", 6, ComRetaguarda, NovoDocumento},
    {"prevenda", 12, SemCupomComRetaguarda, ImportaPreVenda},
    {"mesa", 12, SemCupomComRetaguarda, ImportaMesa},
    {"concilia", 6, PodeConciliar, Concilia},
    {"muda_documento", 8, PodeMudarDocumento, MudaDocumento},
    {"encontro", 8, PodeEncontro, Encontro},
    {"atende_encontro", 400, PodeAtenderEncontro, AtendeEncontro},
    {"sangria_comprovante", 2, SemCupom, SangriaComprovante},
    {"suprimento_comprovante", 2, SemCupom, SuprimentoComprovante},
    {"termino", 2, Sempre, Termino},
    {"redivide", 40, ComCartoesRetidos, Redivide},
    {"pedido", 16, PodePedido, PedidoNovo},
    {"forma_tecla", 5, NoPainel, FormaNaTecla},
    {"tecla_trocada", 0, CupomSoCancela, TeclaTrocada},
};

// --- Injected faults -------------------------------------------------------------------------------

// A fault holds for one step: armed before the action, taken off after it.
struct Falha {
    const char *nome;
    int peso; // in a thousand steps
    void (*armar)(Caixa &, bool ligar);
};

// The receipt printer refuses a line (its port cannot be opened), then works again: the operator's retry
// goes through.
void PortaImpressora(Caixa &c, bool funciona) {
    c.s().principal().PortaImpressora =
        livro::Raiz() + (funciona ? "/impressora.txt" : "/nao/existe/impressora.txt");
}
void ImpressoraRecusa(Caixa &c, bool ligar) {
    c.linhasRecusadas = ligar ? 2 : 0;
    PortaImpressora(c, !ligar);
}

// The authority's replies for one step: the key of the service and its replies in turn. Outside a fault
// the responder is an authority that authorises every new note and answers consultations from what it
// authorised.
// A cancellation event answered: the batch (128) and the event's own status (135 registered).
test::RespostaSoap RetEnvEvento(int cStatEvento, const std::string &xMotivo) {
    return {.corpo = test::Envelope(
                "NFeRecepcaoEvento4",
                "<retEnvEvento versao=\"1.00\" xmlns=\"" + test::kNsNFeTeste +
                    "\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35"
                    "</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento "
                    "versao=\"1.00\"><infEvento Id=\"ID135260000000888\"><tpAmb>2</tpAmb><verAplic>"
                    "SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" +
                    std::to_string(cStatEvento) + "</cStat><xMotivo>" + xMotivo +
                    "</xMotivo><chNFe>{chave}</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento "
                    "registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-14T10:40:00-03:00"
                    "</dhRegEvento><nProt>135260000000888</nProt></infEvento></retEvento></retEnvEvento>")};
}
constexpr const char *kCaminhoEvento = test::interrupcao::kServicoEvento;

using Roteiro = std::map<std::string, std::vector<test::RespostaSoap>>;
void Roteirizar(Caixa &c, const Roteiro &mudancas) {
    Roteiro r = {{test::kCaminhoStatus, {test::Status(107)}},
                 {test::kCaminhoAutorizacao, {{.autoridade = "autorizacao"}}},
                 {test::kCaminhoConsulta, {{.autoridade = "consulta"}}},
                 {kCaminhoEvento, {RetEnvEvento(135, "Evento registrado e vinculado a NF-e")}}};
    // The authority out of reach: the status service down and its consultations answered "paused" (108).
    if (c.passo <= c.sefazForaAte) {
        r[test::kCaminhoStatus] = {test::Status(108)};
        r[test::kCaminhoConsulta] = {test::Situacao(108, "Rejeicao: Servico Paralisado Momentaneamente")};
    }
    for (const auto &[k, v] : mudancas)
        r[k] = v;
    const std::string arquivo = qEnvironmentVariable("ZV_LIVRO_ROTEIRO").toStdString();
    std::ofstream(arquivo + ".tmp") << test::ResponderSoap::TextoRoteiro(
        r, ++c.serieRoteiro + 1000 * static_cast<int>(::getpid()), true, true);
    std::filesystem::rename(arquivo + ".tmp", arquivo);
}
void Autoridade(Caixa &c, bool ligar, test::RespostaSoap envio) {
    Roteirizar(c, ligar ? Roteiro{{test::kCaminhoAutorizacao, {envio}}} : Roteiro{});
}
// The note authorised, its answer never arrives.
void RespostaPerdida(Caixa &c, bool ligar) {
    Autoridade(c, ligar, {.silencio = true, .autoridade = "autorizacao"});
}
// Nothing reaches the authority: the request waits without an answer.
void TempoEsgotado(Caixa &c, bool ligar) {
    Autoridade(c, ligar, {.silencio = true});
}
void Rejeicao225(Caixa &c, bool ligar) {
    Autoridade(c, ligar, test::Rejeicao(225, "Rejeicao: Falha no Schema XML da NFe"));
}
void Denegada110(Caixa &c, bool ligar) {
    Autoridade(c, ligar, test::Autorizacao(110, "Uso Denegado"));
}
void Denegada301(Caixa &c, bool ligar) {
    Autoridade(c, ligar, test::Autorizacao(301, "Uso Denegado: Irregularidade fiscal do emitente"));
}
// The note authorised; the answer's digest is not the note's.
void DigestErrado(Caixa &c, bool ligar) {
    Autoridade(c, ligar, {.autoridade = "autorizacao", .variante = "digest"});
}
// The batch received (103), the notes authorised all the same; the receipt's query answers with them.
void Recebido103(Caixa &c, bool ligar) {
    Roteiro r;
    if (ligar)
        r = {{test::kCaminhoAutorizacao, {{.autoridade = "autorizacao", .variante = "recebido"}}},
             {test::kCaminhoRetorno, {{.autoridade = "retorno"}}}};
    Roteirizar(c, r);
}
// The batch still being processed (105), the notes authorised all the same: the note's situation tells.
void Processando105(Caixa &c, bool ligar) {
    Autoridade(c, ligar, {.autoridade = "autorizacao", .variante = "processando"});
}
// The batch received (103); its receipt's first query answers 105, the next ones with the protocols.
void Recebido103Processando(Caixa &c, bool ligar) {
    Roteiro r;
    if (ligar)
        r = {{test::kCaminhoAutorizacao, {{.autoridade = "autorizacao", .variante = "recebido"}}},
             {test::kCaminhoRetorno,
              {{.autoridade = "retorno", .variante = "processando"}, {.autoridade = "retorno"}}}};
    Roteirizar(c, r);
}
// The note authorised and its answer lost; the note sent again is answered as a duplicate (204), or, sent
// again under another key with the same number, as a duplicate with another key (539).
void Duplicidade(Caixa &c, bool ligar) {
    Roteirizar(
        c, ligar ? Roteiro{{test::kCaminhoAutorizacao,
                            {{.silencio = true, .autoridade = "autorizacao"}, {.autoridade = "autorizacao"}}}}
                 : Roteiro{});
}
// A duplicate with another key (539) answered for a note the authority never authorised.
void Rejeicao539(Caixa &c, bool ligar) {
    Autoridade(
        c, ligar,
        test::Autorizacao(539, "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso "
                               "[chNFe:35261211222333000181650010000099991000099990][nRec:351000000000001]"));
}
// The authority out of reach for the next 20 steps (noted in the journal, so a restart keeps it): sales go
// on in contingency while a note sent before waits for an answer, and an open coupon may be cancelled or
// resumed with its offline note.
constexpr long kPassosSefazFora = 20;
void SefazFora(Caixa &c, bool ligar) {
    if (!ligar)
        return;
    c.sefazForaAte = c.passo + kPassosSefazFora;
    livro::Anotar("sefaz_fora " + std::to_string(c.sefazForaAte));
    Roteirizar(c, {});
}
// The keys of the cancellation events the responder received, in turn.
std::vector<std::string> EventosEnviados() {
    std::vector<std::string> chaves;
    for (const auto &l : livro::Linhas(qEnvironmentVariable("ZV_LIVRO_AUTORIZADAS").toStdString())) {
        if (l.find(kCaminhoEvento) == std::string::npos)
            continue;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
        const std::string corpo = o["corpo"].toString().toStdString();
        std::smatch m;
        if (o["caminho"].toString().toStdString() == kCaminhoEvento &&
            std::regex_search(corpo, m, std::regex("<chNFe>(\\d{44})</chNFe>")))
            chaves.push_back(m[1].str());
    }
    return chaves;
}
// The note's cancellation refused (its time is over): the note stays authorised. The events sent while it
// holds are noted by their turn ("recusa_eventos <first>", "recusa_fim <next>"; a stop within the step is
// closed at the next start), so that the check knows the authority registered none of them.
void CancelamentoRecusado(Caixa &c, bool ligar) {
    livro::Anotar((ligar ? "recusa_eventos " : "recusa_fim ") + std::to_string(EventosEnviados().size()));
    Roteirizar(c, ligar
                      ? Roteiro{{kCaminhoEvento,
                                 {RetEnvEvento(501, "Rejeicao: Prazo de Cancelamento superior ao previsto na "
                                                    "Legislacao")}}}
                      : Roteiro{});
}
// The transmitted-notes folder cannot be written (a file stands at its name) after the answer.
// (A kill within the step leaves it so: the next start puts the folder back.)
void GravacaoLocal(Caixa &, bool ligar) {
    namespace fs = std::filesystem;
    const std::string pasta = test::interrupcao::PastaNFCe("transmitidas");
    if (ligar) {
        fs::create_directories(pasta);
        fs::rename(pasta, pasta + ".livro");
        std::ofstream(pasta) << "";
    } else if (fs::exists(pasta + ".livro")) {
        fs::remove(pasta);
        fs::rename(pasta + ".livro", pasta);
    }
}

// The SAT equipment's faults: a line of its one-shot fault script for the step, taken off after it when
// no call used it.
std::string PastaSAT() {
    return qEnvironmentVariable("ZV_DLLSAT_PASTA").toStdString();
}
void FalhaSAT(bool ligar, const std::string &linha) {
    const std::string arquivo = PastaSAT() + "/falhas.txt";
    if (ligar)
        std::ofstream(arquivo, std::ios::app) << linha << '\n';
    else
        std::filesystem::remove(arquivo);
}
// The sale issued (6000), its CF-e coming back undecodable, or with an item number the reader refuses.
void SatBase64(Caixa &, bool ligar) {
    FalhaSAT(ligar, "EnviarDadosVenda base64-invalido");
}
void SatNItem(Caixa &, bool ligar) {
    FalhaSAT(ligar, "EnviarDadosVenda nitem-invalido");
}
// The sale refused: the content (06010), the equipment busy (06098), the application not bound (06004).
void SatRecusa06010(Caixa &, bool ligar) {
    FalhaSAT(ligar, "EnviarDadosVenda erro 06010|1999|Erro de validação do conteúdo.|1999|Rejeição: teste");
}
void SatRecusa06098(Caixa &, bool ligar) {
    FalhaSAT(ligar, "EnviarDadosVenda erro 06098|0000|SAT em processamento.||");
}
void SatRecusa06004(Caixa &, bool ligar) {
    FalhaSAT(ligar, "EnviarDadosVenda erro 06004|0000|Vinculação do AC não confere.||");
}
// The equipment slow to answer a sale or a cancellation (the library has no time-out of its own).
void SatDemora(Caixa &, bool ligar) {
    FalhaSAT(ligar, "* atraso 300");
}
// The cancellation refused.
void SatCancelamentoRecusado(Caixa &, bool ligar) {
    FalhaSAT(ligar, "CancelarUltimaVenda erro 07099|0000|Erro desconhecido no cancelamento.||");
}

// The card client's host for one step: its scenario written anew (the stand-in reads it again at the next
// transaction), approving every card unless a fault scripts otherwise.
std::string PastaCartao() {
    return platform::os::PastaDoPrograma() + "TEF/PGWeb";
}

// The card forms of the till, by the kind the client is told ("01" credit, "02" debit).
constexpr const char *kFormaCredito = "CARTAO CREDITO";
constexpr const char *kFormaDebito = "CARTAO DEBITO";

// A sale's card the host approved (operation 33), confirmed or still pending, as its state file holds it.
struct CartaoNoHost {
    std::string reqnum, situacao, fiscalref, forma;
    long long cupom = -1; // the fiscal reference as a number; -1 without one
    long long valor = 0;  // cents
};
std::vector<CartaoNoHost> CartoesAprovadosNoHost() {
    std::vector<CartaoNoHost> r;
    for (const auto &l : livro::Linhas(PastaCartao() + "/state.txt")) {
        if (!l.starts_with("trn|"))
            continue;
        std::map<std::string, std::string> campo;
        std::stringstream s(l);
        for (std::string par; std::getline(s, par, '|');)
            if (const auto igual = par.find('='); igual != std::string::npos)
                campo[par.substr(0, igual)] = par.substr(igual + 1);
        if (campo["oper"] != "33" || (campo["status"] != "confirmed" && campo["status"] != "pending"))
            continue;
        r.push_back({campo["reqnum"], campo["status"], campo["fiscalref"],
                     campo["cardtype"] == "02" ? kFormaDebito : kFormaCredito,
                     campo["fiscalref"].empty() ? -1 : std::stoll(campo["fiscalref"]),
                     std::stoll(campo["amount"].empty() ? "0" : campo["amount"])});
    }
    return r;
}
void Host(Caixa &c, const std::string &falha) {
    const std::string arquivo = PastaCartao() + "/scenario.txt";
    std::ofstream(arquivo + ".tmp", std::ios::binary)
        << "# " << ++c.serieRoteiro + 1000 * static_cast<long>(::getpid()) << '\n'
        << c.hostAteReinicio << falha;
    std::filesystem::rename(arquivo + ".tmp", arquivo);
}
void CartaoNegado(Caixa &c, bool ligar) {
    Host(c, ligar ? "transaction|oper=33\noutcome|result=-2574\nresult|info=66|value=NEGADA\n" : "");
}
// The host never answered the client.
void CartaoTempoEsgotado(Caixa &c, bool ligar) {
    Host(c, ligar ? "transaction|oper=33\noutcome|result=-2490\n" : "");
}
// The card's confirmation refused once; the charge stays pending.
void CartaoConfirmacaoFalha(Caixa &c, bool ligar) {
    Host(c, ligar ? "confirmation|fail=1|kind=confirm\n" : "");
}
// Every confirmation refused from now until the till starts again: the charges stay pending meanwhile.
void CartaoConfirmacaoPresa(Caixa &c, bool ligar) {
    if (!ligar)
        return;
    c.hostAteReinicio = "confirmation|fail=100000|kind=confirm\n";
    Host(c, "");
}
// The host answers an approval twice: the next card gets the same answer and references again.
void CartaoDuasVezes(Caixa &c, bool ligar) {
    Host(c, ligar ? "answertwice|on=1\n" : "");
}

// --- A database write refused, a kill inside F4, a resumed coupon cancelled -------------------------

// A sequence that goes on after the restart its kill causes: the start's question answered Yes, then F4
// on the resumed coupon ("retomar_f4 <step>", until "retomar_f4_fim <step>").
bool RetomarF4Pendente() {
    bool pendente = false;
    for (const auto &l : Diario()) {
        if (l.starts_with("retomar_f4 "))
            pendente = true;
        else if (l.starts_with("retomar_f4_fim "))
            pendente = false;
    }
    return pendente;
}

// The open coupon's recovery row names a note the authority may hold (authorised, or sent without an
// answer): F4 on it sends the note's cancellation event.
bool NotaNoCupomAberto(Caixa &c) {
    if (!c.aberto())
        return false;
    Query t(c.db(), "select DOC_CHAVE from CUPOM_TEMP");
    t.exec();
    const std::string chave = t.next() ? t.texto("DOC_CHAVE") : std::string();
    return chave.size() == 44 && chave[34] != '9';
}

// A statement of definition on an attachment of its own, as another program would run it.
void DefinicaoBanco(Caixa &c, const std::string &sql) {
    platform::db::Conexao outra(c.db().parametros());
    outra.Abrir();
    outra.ExecutarDefinicao(QString::fromStdString(sql));
}

// A database write refused: a trigger refuses every new row of CUPOM, CUPOM_ITEM or CUPOM_FORMA for two to
// eight steps, then is dropped ("recusa_banco <table> <last step>", "recusa_banco_fim <step>": a restart
// drops it on time). Met at CONFIRMAR (the note authorised, then the sale's rows refused) and at F4 on an
// open coupon with a note (the event registered, then the cancelled rows refused). After a CONFIRMAR that
// left the coupon open with its note, the till is stopped every other time, to be resumed and cancelled.
constexpr const char *kTabelasRecusadas[] = {"CUPOM", "CUPOM_ITEM", "CUPOM_FORMA"};
void TerminaRecusaBanco(Caixa &c) {
    if (c.recusaBancoAte == 0 || c.passo <= c.recusaBancoAte)
        return;
    try {
        DefinicaoBanco(c, "DROP TRIGGER T_LIVRO_RECUSA");
    } catch (const std::exception &) {
        // never created: the stop came between the journal and the trigger
    }
    c.recusaBancoAte = 0;
    livro::Anotar("recusa_banco_fim " + std::to_string(c.passo));
}
void RecusaBanco(Caixa &c, bool ligar) {
    Rng r = livro::Sorteio(c.semente, c.passo, 7);
    if (ligar) {
        if (c.recusaBancoAte != 0)
            return;
        const std::string tabela = kTabelasRecusadas[Entre(r, 0, std::size(kTabelasRecusadas) - 1)];
        c.recusaBancoAte = c.passo + Entre(r, 2, 8);
        livro::Anotar("recusa_banco " + tabela + " " + std::to_string(c.recusaBancoAte));
        DefinicaoBanco(c, "CREATE OR ALTER EXCEPTION E_LIVRO_RECUSA 'gravacao recusada pelo banco'");
        DefinicaoBanco(c, "CREATE TRIGGER T_LIVRO_RECUSA FOR " + tabela +
                              " BEFORE INSERT AS BEGIN EXCEPTION E_LIVRO_RECUSA; END");
        return;
    }
    if (c.acao.starts_with("confirmar") && NotaNoCupomAberto(c) && Entre(r, 0, 1) == 0) {
        livro::Anotar("retomar_f4 " + std::to_string(c.passo) + " nota");
        ::kill(::getpid(), SIGKILL);
    }
}

// A kill inside F4: the cancellation event of the open coupon's note reaches the authority, which
// registers it, and the program is killed before the answer comes back (the event's answer withheld, the
// log of what the authority received watched), so before any row is written.
void QuedaNoCancelamento(Caixa &c, bool ligar) {
    if (!ligar) {
        c.vigiando = false;
        if (c.vigia.joinable()) {
            c.vigia.join();
            Roteirizar(c, {});
        }
        return;
    }
    if (!NotaNoCupomAberto(c))
        return;
    Roteirizar(c, {{kCaminhoEvento, {{.silencio = true}}}});
    const std::string log = qEnvironmentVariable("ZV_LIVRO_AUTORIZADAS").toStdString();
    const auto desde = static_cast<std::streamoff>(std::filesystem::file_size(log));
    livro::Anotar("queda_cancelamento " + std::to_string(c.passo));
    c.vigiando = true;
    c.vigia = std::thread([&c, log, desde] {
        while (c.vigiando) {
            std::ifstream f(log, std::ios::binary);
            f.seekg(desde);
            const std::string novo((std::istreambuf_iterator<char>(f)), {});
            if (novo.find(kCaminhoEvento) != std::string::npos)
                ::kill(::getpid(), SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

// The till stops after the coupon's note was issued offline (the authority out of reach for this step)
// and before the sale's rows (killed at the receipt's subtotal); at the start the cashier answers Yes,
// then F4. Not stopped (the receipt never got there), nothing goes on after it.
void OfflineQueda(Caixa &c, bool ligar) {
    if (ligar) {
        livro::Anotar("retomar_f4 " + std::to_string(c.passo) + " offline");
        Roteirizar(c, {{test::kCaminhoStatus, {test::Status(108)}},
                       {test::kCaminhoConsulta,
                        {test::Situacao(108, "Rejeicao: Servico Paralisado Momentaneamente")}}});
        c.pontoQueda = "subtotal";
        return;
    }
    c.pontoQueda.clear();
    livro::Anotar("retomar_f4_fim " + std::to_string(c.passo));
    Roteirizar(c, {});
}

// The batch received (103) and its receipt never answered (the note authorised all the same), then the
// status service down with that note pending: the next CONFIRMAR cannot consult it.
void PendenteSefazFora(Caixa &c, bool ligar) {
    // Not again while the authority is out of reach: the coupon waits for it, and must be able to.
    if (c.passo <= c.sefazForaAte)
        return;
    if (ligar) {
        livro::Anotar("pendente_sefaz_fora " + std::to_string(c.passo));
        Roteirizar(c, {{test::kCaminhoAutorizacao, {{.autoridade = "autorizacao", .variante = "recebido"}}},
                       {test::kCaminhoRetorno, {{.silencio = true}}}});
        return;
    }
    SefazFora(c, true);
}

// The tills a fault can meet.
enum Caixas { kTodos = 15, kNFCe = 1, kSAT = 2, kComprovante = 4, kCartao = 8 };
// The printer refuses one line of a kind (out of paper), then prints again.
void ImpressoraRecusaLinha(Caixa &c, bool ligar) {
    constexpr const char *kLinhas[] = {"item", "subtotal", "pagamento", "rodape"};
    c.linhaRecusada = ligar ? kLinhas[static_cast<size_t>(c.passo) % std::size(kLinhas)] : "";
}

// The cash movement killed where the draw says (see MovimentoComprovante).
void QuedaMovimento(Caixa &c, bool ligar) {
    constexpr const char *kPontos[] = {"antes", "comprovante", "depois"};
    c.quedaMovimento = ligar ? kPontos[static_cast<size_t>(c.passo) % std::size(kPontos)] : "";
}
// The printer refuses a line of the closing receipt and the cashier answers No to trying again: the coupon
// stays open, its document issued and its cards confirmed.
void ImpressoraNao(Caixa &c, bool ligar) {
    constexpr const char *kLinhas[] = {"subtotal", "pagamento", "rodape"};
    c.linhaRecusada = ligar ? kLinhas[static_cast<size_t>(c.passo) % std::size(kLinhas)] : "";
    c.respostaErro = ligar ? std::optional<bool>(false) : std::nullopt;
}

// The clock set back at a coupon's opening (UltimoCupom.h); a SAT cancellation stopped after the equipment
// cancelled, an NFC-e one after the authority registered it (CancelamentoNaoGravado.h).
void RelogioAtrasado(Caixa &c, bool ligar);
void SatParadaNoCancelamento(Caixa &c, bool ligar);
void NFCeParadaNoCancelamento(Caixa &c, bool ligar);

struct FalhaTill {
    Falha falha;
    int caixas;
    // The actions it meets (comma separated), drawn there five times as often; none: any action.
    const char *acoes = nullptr;
};
constexpr FalhaTill kFalhas[] = {
    {{"impressora", 40, ImpressoraRecusa}, kTodos},
    {{"impressora_linha", 40, ImpressoraRecusaLinha}, kTodos},
    {{"resposta_perdida", 30, RespostaPerdida}, kNFCe, "confirmar"},
    {{"tempo_esgotado", 15, TempoEsgotado}, kNFCe, "confirmar"},
    {{"rejeicao_225", 20, Rejeicao225}, kNFCe, "confirmar"},
    {{"denegada_110", 8, Denegada110}, kNFCe, "confirmar"},
    {{"denegada_301", 8, Denegada301}, kNFCe, "confirmar"},
    {{"digest_errado", 20, DigestErrado}, kNFCe, "confirmar"},
    {{"recebido_103", 20, Recebido103}, kNFCe, "confirmar"},
    {{"gravacao_local", 20, GravacaoLocal}, kNFCe, "confirmar"},
    {{"processando_105", 15, Processando105}, kNFCe, "confirmar"},
    {{"recebido_103_105", 10, Recebido103Processando}, kNFCe, "confirmar"},
    {{"duplicidade", 15, Duplicidade}, kNFCe, "confirmar"},
    {{"rejeicao_539", 8, Rejeicao539}, kNFCe, "confirmar"},
    {{"cancelamento_recusado", 60, CancelamentoRecusado}, kNFCe, "cancela_ultimo,cancela_cupom"},
    {{"sefaz_fora", 10, SefazFora}, kNFCe},
    {{"sat_base64", 20, SatBase64}, kSAT, "confirmar"},
    {{"sat_nitem", 15, SatNItem}, kSAT, "confirmar"},
    {{"sat_06010", 15, SatRecusa06010}, kSAT, "confirmar"},
    {{"sat_06098", 10, SatRecusa06098}, kSAT, "confirmar"},
    {{"sat_06004", 10, SatRecusa06004}, kSAT, "confirmar"},
    {{"sat_demora", 10, SatDemora}, kSAT},
    {{"sat_cancelamento", 150, SatCancelamentoRecusado}, kSAT, "cancela_ultimo,cancela_cupom"},
    {{"cartao_negado", 40, CartaoNegado}, kCartao},
    {{"cartao_tempo", 20, CartaoTempoEsgotado}, kCartao},
    {{"cartao_confirmacao", 30, CartaoConfirmacaoFalha}, kCartao, "confirmar"},
    {{"cartao_duas_vezes", 20, CartaoDuasVezes}, kCartao},
    {{"cartao_confirmacao_presa", 30, CartaoConfirmacaoPresa}, kCartao, "confirmar"},
    {{"cartao_negado_no_fechamento", 15, CartaoNegado}, kCartao, "confirmar"},
    {{"impressora_importacao", 40, ImpressoraRecusaImportacao}, kTodos, "prevenda,mesa"},
    {{"queda_importacao", 16, QuedaNaImportacao}, kTodos, "prevenda,mesa"},
    {{"queda_apos_importacao", 16, QuedaAposImportacao}, kTodos, "prevenda,mesa"},
    {{"queda_abrindo_importacao", 16, QuedaAbrindoImportacao}, kTodos, "prevenda,mesa"},
    {{"queda_movimento", 150, QuedaMovimento}, kTodos, "sangria_comprovante,suprimento_comprovante"},
    {{"impressora_nao", 30, ImpressoraNao}, kCartao | kComprovante, "confirmar"},
    {{"recusa_banco", 12, RecusaBanco}, kNFCe, "confirmar,cancela_cupom"},
    {{"queda_cancelamento", 100, QuedaNoCancelamento}, kNFCe, "cancela_cupom"},
    {{"offline_queda", 6, OfflineQueda}, kNFCe, "confirmar"},
    {{"pendente_sefaz_fora", 6, PendenteSefazFora}, kNFCe, "confirmar"},
    {{"relogio_atrasado", 60, RelogioAtrasado}, kTodos, "item"},
    {{"sat_parada_cancelamento", 150, SatParadaNoCancelamento}, kSAT, "cancela_ultimo"},
    {{"nfce_parada_cancelamento", 40, NFCeParadaNoCancelamento}, kNFCe, "cancela_ultimo"},
};
int EsteCaixa(const Caixa &c) {
    return c.nfce ? kNFCe : c.sat ? kSAT : c.cartao ? kCartao : kComprovante;
}

// --- Invariants ------------------------------------------------------------------------------------

// 0. The cashier's own account. What the till shows of the open coupon is what the cashier typed, priced by
// the store's data: each live item's quantity and total, its discount, the coupon's total, the promotion
// from the live items and, in the panel, the discount or surcharge, the amount to pay and the change. The
// coupon's items are noted in the journal ("m item <COO> <n> <code> <thousandths> [<price> [<total>]]",
// "m desc <COO> <n> <cents>", "m canc <COO> <n>"), so that a restart knows what the resumed coupon must
// hold; an item a kill cut short (shown, never noted) is taken at the restart as the till shows it, priced
// by the store (a scale label's at the total its quantity came from).
void CarregarModelo(Caixa &c, const std::string &coo) {
    c.modelo = livro::CupomModelo{};
    c.modelo.coo = coo;
    c.passoAbertura = c.passo;
    bool aberto = false;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo, qual, numero;
        int n = 0;
        e >> tipo;
        if (tipo == "abre") {
            long passo = 0;
            e >> numero >> passo;
            if (numero == coo) {
                c.passoAbertura = passo;
                aberto = true;
            }
            continue;
        }
        if (tipo != "m")
            continue;
        e >> qual >> numero >> n;
        if (numero != coo)
            continue;
        if (qual == "envio") {
            livro::PainelModelo p;
            e >> p.pagar >> p.desconto >> p.acrescimo;
            c.modelo.envio = p;
            continue;
        }
        auto &i = c.modelo.itens[n];
        if (qual == "item") {
            e >> i.codigo >> i.milesimos;
            const auto *p = livro::ProdutoPorCodigo(i.codigo);
            i.preco = p ? p->preco : 0;
            if (long long preco = 0; e >> preco)
                i.preco = preco;
            i.total = livro::TotalItem(i.milesimos, i.preco, c.casas);
            if (long long total = 0; e >> total)
                i.total = total;
        } else if (qual == "desc")
            e >> i.desconto;
        else if (qual == "canc")
            i.cancelado = true;
    }
    if (!aberto)
        livro::Anotar("abre " + coo + " " + std::to_string(c.passo));
}

// On the card till: the host holds a card it approved for the coupon (pending or confirmed), charged with
// the amounts of the CONFIRMAR that went out: the coupon then pays those.
bool CartaoCobrado(Caixa &c, const std::string &coo) {
    if (!c.cartao || coo.empty())
        return false;
    const auto cartoes = CartoesAprovadosNoHost();
    return std::any_of(cartoes.begin(), cartoes.end(),
                       [&](const CartaoNoHost &h) { return h.fiscalref == coo; });
}

void NotarItem(const std::string &coo, int n, const livro::ItemModelo &i, int casas) {
    // An imported item's price is its document's, noted when it is not the store's.
    const auto *p = livro::ProdutoPorCodigo(i.codigo);
    livro::Anotar(
        "m item " + coo + " " + std::to_string(n) + " " + i.codigo + " " + std::to_string(i.milesimos) +
        (p && p->preco != i.preco ? " " + std::to_string(i.preco) : "") +
        (i.total != livro::TotalItem(i.milesimos, i.preco, casas)
             ? (p && p->preco != i.preco ? "" : " " + std::to_string(i.preco)) + " " + std::to_string(i.total)
             : ""));
}

void VoucherNoPainel(Caixa &c, livro::PainelModelo &p);
Resultado InvarianteModelo(Caixa &c) {
    auto &s = c.s();
    const bool inicio = c.acao == "início";
    struct Limpa { // the step's typing is spent, whatever the check finds
        Caixa &c;
        ~Limpa() {
            c.digitado.reset();
            c.cancelamentoDigitado.reset();
            c.descontoDigitado.reset();
            c.descAcreDigitado.reset();
        }
    } limpa{c};
    if (!s.cupom.Aberto()) {
        c.modelo = livro::CupomModelo{};
        return std::nullopt;
    }
    auto &m = c.modelo;
    if (m.coo != s.cupomAberto.numero)
        CarregarModelo(c, s.cupomAberto.numero);
    const std::string coo = m.coo;
    const std::string onde = "cupom " + coo + " item ";

    // The grid's items against the cashier's.
    std::set<int> vistos;
    for (const auto &l : s.grid.Linhas()) {
        if (l.Tipo != sale::kLinhaItem && l.Tipo != sale::kLinhaCancelamento)
            continue;
        if (l.Item.empty())
            continue;
        const int n = std::stoi(l.Item);
        const bool vivo = l.Tipo == sale::kLinhaItem && l.Cancelado == 0;
        if (!vivo) {
            if (auto it = m.itens.find(n); it != m.itens.end() && !it->second.cancelado) {
                if (!inicio && c.cancelamentoDigitado != n)
                    return Violacao{"0 modelo", onde + l.Item + " vivo no caixa do operador",
                                    "cancelado na grade"};
                it->second.cancelado = true;
                livro::Anotar("m canc " + coo + " " + std::to_string(n));
            }
            continue;
        }
        vistos.insert(n);
        auto it = m.itens.find(n);
        if (it == m.itens.end() || it->second.codigo.empty()) {
            livro::ItemModelo i;
            std::optional<livro::ItemDoc> doDocumento;
            long long etiqueta = 0;
            if (c.digitado && !inicio) {
                i.codigo = c.digitado->codigo;
                i.milesimos = c.digitado->milesimos;
                etiqueta = c.digitado->etiqueta;
                c.digitado.reset();
            } else if ((doDocumento = ItemDoDocumento(c, coo, n, l.Codigo))) {
                // Handed over from a document of the back office, at its quantity and price.
                i.codigo = doDocumento->codigo;
                i.milesimos = doDocumento->milesimos;
            } else if (inicio || c.acao.starts_with("queda")) {
                // A registration a kill cut short: the item as the till resumed it.
                i.codigo = l.Codigo;
                i.milesimos = std::llround(l.Qtde * 1000);
            } else
                return Violacao{"0 modelo", onde + l.Item + " (" + l.Produto + ") na grade",
                                "nenhum item digitado no passo (" + c.acao + ")"};
            const auto *p = livro::ProdutoPorCodigo(i.codigo);
            if (!p)
                return Violacao{"0 modelo", onde + l.Item + " de código " + l.Codigo,
                                "produto fora da loja do teste"};
            i.preco = doDocumento ? doDocumento->preco : p->preco;
            i.total = livro::TotalItem(i.milesimos, i.preco, c.casas);
            if (etiqueta > 0)
                i.total = etiqueta;
            else if (!doDocumento && (inicio || c.acao.starts_with("queda")) &&
                     TotalDeEtiqueta(i, Raw(l.Total), c.casas))
                i.total = Raw(l.Total);
            if (it != m.itens.end())
                i.desconto = it->second.desconto;
            m.itens[n] = i;
            NotarItem(coo, n, i, c.casas);
            it = m.itens.find(n);
        }
        auto &i = it->second;
        if (i.cancelado)
            return Violacao{"0 modelo", onde + l.Item + " cancelado pelo operador", "vivo na grade"};
        if (l.Codigo != i.codigo)
            return Violacao{"0 modelo", onde + l.Item + " digitado com o produto " + i.codigo,
                            "grade com o produto " + l.Codigo};
        if (std::llround(l.Qtde * 1000) != i.milesimos)
            return Violacao{"0 modelo",
                            onde + l.Item + " digitado com " + std::to_string(i.milesimos) + " milésimos",
                            "grade.Qtde = " + std::to_string(l.Qtde)};
        // A discount typed for this item and shown on it is the cashier's; another one is not.
        const long long desconto = Raw(l.Desconto);
        if (desconto != i.desconto && c.descontoDigitado && c.descontoDigitado->first == n &&
            i.desconto == 0) {
            i.desconto = c.descontoDigitado->second * livro::kCentavo;
            livro::Anotar("m desc " + coo + " " + std::to_string(n) + " " + std::to_string(i.desconto));
        } else if (desconto != i.desconto && i.desconto == 0 && inicio) {
            i.desconto = desconto;
            livro::Anotar("m desc " + coo + " " + std::to_string(n) + " " + std::to_string(i.desconto));
        }
        if (auto v = DifereRaw("0 modelo",
                               onde + l.Item + " total (" + std::to_string(i.milesimos) + " milésimos × " +
                                   Reais(i.preco) + ")",
                               i.total, "grade.Total", Raw(l.Total)))
            return v;
        if (auto v = DifereRaw("0 modelo", onde + l.Item + " desconto digitado", i.desconto, "grade.Desconto",
                               desconto))
            return v;
    }
    for (const auto &[n, i] : m.itens)
        if (!i.cancelado && !i.codigo.empty() && !vistos.count(n))
            return Violacao{"0 modelo",
                            onde + std::to_string(n) + " (" + i.codigo + ") vivo no caixa do operador",
                            "fora da grade"};
    // What each live row holds, to the ten-thousandth, goes with a disagreement on the coupon's total.
    auto linhasVivas = [&] {
        std::ostringstream o;
        o.precision(4);
        o << std::fixed;
        for (const auto &l : s.grid.Linhas())
            if (l.Tipo == sale::kLinhaItem && l.Cancelado == 0)
                o << " [" << l.Item << " " << l.Codigo << " " << l.Qtde << " × " << l.Preco.ToString()
                  << " = " << l.Total.ToString() << " - " << l.Desconto.ToString() << "]";
        return o.str();
    };
    if (auto v = DifereRaw("0 modelo", "cupom " + coo + " itens vivos menos descontos" + linhasVivas(),
                           m.Total(), "cupomAberto.total", Raw(s.cupomAberto.total)))
        return v;
    if (auto v = DifereRaw("0 modelo", "cupom " + coo + " promoção dos itens vivos", m.Promocao(),
                           "cupomAberto.descontoPromocoes", Raw(s.cupomAberto.descontoPromocoes)))
        return v;

    // The panel.
    if (!s.fechamento.painelAberto) {
        m.painel.reset();
        m.painelAberto = false;
        return std::nullopt;
    }
    if (!m.painelAberto) {
        m.painelAberto = true;
        // Opened by F3 before the cashier's eyes (a coupon bound to the document it went out with pays what
        // that holds); found open at a restart, its amounts are unknown.
        // (A table's or pre-sale's hand-over opens it as F3 would.) A coupon whose note the authority holds
        // cancelled (or may) can only be cancelled: its panel keeps the note's amounts until the cashier
        // leaves it, then the items' (not followed here).
        if ((c.acao.starts_with("fechar") || c.acao.starts_with("mesa") || c.acao.starts_with("prevenda") ||
             c.acao.starts_with("voucher")) &&
            s.cancelamento.NotaDoCupomCancelada().empty())
            m.painel = (s.CupomPresoAoDocumento() || CartaoCobrado(c, coo)) && m.envio ? *m.envio
                                                                                       : livro::AbrePainel(m);
        if (m.painel)
            VoucherNoPainel(c, *m.painel);
    }
    if (!m.painel)
        return std::nullopt;
    auto &p = *m.painel;
    const auto &sp = s.fechamento.painel;
    if (c.descAcreDigitado && sp.ModoDescAcre == c.descAcreDigitado->first &&
        Cents(sp.ValorDescAcre) == c.descAcreDigitado->second) {
        // The rate or amount the cashier typed, applied to the coupon's total; the payments start again.
        const auto [modo, valor] = *c.descAcreDigitado;
        const auto pagar = livro::PagarComDescAcre(modo, valor, m.Total());
        p.pagar = std::find(pagar.begin(), pagar.end(), Raw(sp.TotalPagar)) != pagar.end()
                      ? Raw(sp.TotalPagar)
                      : pagar.front();
        p.desconto = std::max(0LL, m.Total() - p.pagar);
        p.acrescimo = std::max(0LL, p.pagar - m.Total());
        p.formas.clear();
        if (valor > 0 && (modo == 0 || modo == 1))
            p.acrescimo = 0;
        if (valor > 0 && (modo == 2 || modo == 3))
            p.desconto = 0;
    }
    const std::string painel = "cupom " + coo + " painel: ";
    if (auto v = DifereRaw("0 modelo", painel + "a pagar", p.pagar, "painel.TotalPagar", Raw(sp.TotalPagar)))
        return v;
    if (auto v = DifereRaw("0 modelo", painel + "desconto", p.desconto, "painel.DescontoCupom",
                           Raw(sp.DescontoCupom)))
        return v;
    if (auto v = DifereRaw("0 modelo", painel + "acréscimo", p.acrescimo, "painel.AcrescimoCupom",
                           Raw(sp.AcrescimoCupom)))
        return v;
    if (!p.formas.empty() && p.Pago() >= p.pagar)
        if (auto v = DifereRaw("0 modelo", painel + "troco (pago " + ReaisRaw(p.Pago()) + ")",
                               p.Pago() - p.pagar, "painel.Troco", Raw(sp.Troco)))
            return v;
    return std::nullopt;
}

// The sale's fiscal document file: the NFC-e the CUPOM row names (its contingency file, or the authorised
// note under the transmitted folder by its key), or the CF-e file the SAT till recorded; "" when there is
// none to read (a receipt, a CF-e that came back unreadable, a note a local failure left unwritten).
std::string ArquivoDocumento(Caixa &c, const std::string &chave, bool offline,
                             const std::string &arquivoOff) {
    namespace fs = std::filesystem;
    std::error_code erro;
    // A CF-e kept in quarantine is the equipment's answer the till could not read, not a CF-e.
    if (c.sat)
        return !chave.empty() && fs::is_regular_file(chave, erro) &&
                       !fs::path(chave).filename().string().starts_with("quarentena")
                   ? chave
                   : std::string();
    if (offline)
        return fs::is_regular_file(arquivoOff, erro) ? arquivoOff : std::string();
    if (chave.size() != 44)
        return {};
    for (fs::recursive_directory_iterator it(test::interrupcao::PastaNFCe("transmitidas"), erro), fim;
         !erro && it != fim; it.increment(erro))
        if (it->path().filename() == chave + "-nfe.xml" && it->is_regular_file())
            return it->path().string();
    return {};
}

// 3. The fiscal document of the sale just recorded (the NFC-e or the CF-e) holds what the cashier typed,
// priced by the store: each live item's product, quantity, unit price and total in turn, the products'
// total, the discounts (items' and coupon's), the surcharge, the amount to pay (vNF, or the CF-e's vCFe),
// every payment and the change, each computed here; the item lines' discounts and surcharges add up to
// the totals'.
// 4. On the card till, the sale just recorded was charged on the card host (approved and confirmed, or
// still pending when its confirmation was refused) exactly the card payments the cashier typed, each its
// form and amount.
Resultado CartoesDaVenda(const livro::CupomModelo &m) {
    if (!m.painel)
        return std::nullopt;
    std::multiset<std::pair<std::string, long long>> cobrados, digitados;
    for (const auto &[forma, valor] : m.painel->formas)
        if ((forma == "CARTAO CREDITO" || forma == "CARTAO DEBITO") && CentavosDe(valor) > 0)
            digitados.insert({forma, CentavosDe(valor)});
    for (const auto &h : CartoesAprovadosNoHost())
        if (h.fiscalref == m.coo)
            cobrados.insert({h.forma, h.valor});
    if (cobrados == digitados)
        return std::nullopt;
    auto texto = [](const auto &fs) {
        std::string t;
        for (const auto &[nome, v] : fs)
            t += nome + " " + Reais(v) + "; ";
        return t.empty() ? std::string("nenhum") : t;
    };
    return Violacao{"4 cartões da venda", "cupom " + m.coo + " cobrado no host: " + texto(cobrados),
                    "cartões digitados = " + texto(digitados)};
}

// The payments and change of a document bound to its coupon before this CONFIRMAR, against the coupon's
// CONFIRMARs the journal holds.
Resultado DocumentoDeUmEnvio(const std::string &coo, const std::string &nome, bool sat,
                             const std::multiset<long long> &lidos, const std::string &textoLidos,
                             const std::string &vTroco) {
    const long long troco = livro::Decimal(vTroco.empty() ? "0" : vTroco, 2).value_or(-1);
    std::string envios;
    for (const auto &l : Diario()) {
        if (!l.starts_with("g envio " + coo + " "))
            continue;
        std::istringstream e(l.substr(8 + coo.size() + 1));
        std::string operador, quando, formas;
        long long trocoEnvio = 0;
        e >> operador >> quando >> trocoEnvio;
        std::getline(e, formas);
        std::multiset<long long> valores;
        std::stringstream f(formas);
        for (std::string par; std::getline(f, par, ';');)
            if (const auto igual = par.rfind('='); igual != std::string::npos)
                valores.insert(std::atoll(par.c_str() + igual + 1));
        if (valores == lidos && trocoEnvio == troco)
            return std::nullopt;
        envios += "[" +
                  formas.substr(formas.find_first_not_of(' ') == std::string::npos
                                    ? 0
                                    : formas.find_first_not_of(' ')) +
                  " troco " + Reais(trocoEnvio) + "] ";
    }
    return Violacao{"3 documento da venda",
                    nome + (sat ? "vMP = " : "vPag = ") + textoLidos +
                        "vTroco = " + (vTroco.empty() ? "(ausente)" : vTroco),
                    "CONFIRMARs do operador = " + (envios.empty() ? std::string("nenhum") : envios)};
}

Resultado InvarianteDocumentoDaVenda(Caixa &c) {
    if (!c.vendidoDocumento)
        return std::nullopt;
    const livro::CupomModelo m = *c.vendidoDocumento;
    c.vendidoDocumento.reset();
    if (c.cartao)
        return CartoesDaVenda(m);
    if (!c.nfce && !c.sat)
        return std::nullopt;
    Query r(c.db(),
            "select CHAVE_NFCE, OFFLINE, CHAVE_NFCE_OFF from CUPOM where NUMERO = :N and CANCELADO = 0");
    r.bind(":N", m.coo).exec();
    if (!r.next())
        return std::nullopt; // the record check says it
    const std::string arquivo =
        ArquivoDocumento(c, r.texto("CHAVE_NFCE"), r.inteiro("OFFLINE") != 0, r.texto("CHAVE_NFCE_OFF"));
    if (arquivo.empty())
        return std::nullopt;
    const std::string nome = (c.sat ? "CF-e " : "NFC-e ") +
                             std::filesystem::path(arquivo).filename().string() + " do cupom " + m.coo + ": ";
    if (!qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE"))
        std::cout << "  documento da venda " << m.coo << ": " << arquivo << std::endl;
    const auto d = livro::LerDocumentoFiscal(arquivo);
    if (!d)
        return Violacao{"3 documento da venda", nome + "XML", "ilegível"};
    // A tag against the cashier's amount in cents (quantities in thousandths).
    auto compara = [&](const std::string &tag, const std::string &texto, long long esperado, int casas = 2,
                       const std::string &lado = "operador") -> Resultado {
        const auto lido = livro::Decimal(texto.empty() ? "0" : texto, casas);
        if (lido && *lido == esperado)
            return std::nullopt;
        const std::string e = casas == 2 ? Reais(esperado) : std::to_string(esperado) + " milésimos";
        return Violacao{"3 documento da venda", nome + tag + " = " + (texto.empty() ? "(ausente)" : texto),
                        lado + " = " + e};
    };
    std::vector<const livro::ItemModelo *> vivos;
    long long produtos = 0, descontosItens = 0, acrescimosItens = 0;
    for (const auto &[n, i] : m.itens)
        if (!i.cancelado && !i.codigo.empty()) {
            vivos.push_back(&i);
            const LinhaNota linha = LinhaNotaDoItem(i, c.casas);
            produtos += CentavosDe(linha.vProd);
            descontosItens += linha.desconto;
            acrescimosItens += linha.acrescimo;
        }
    if (d->linhas.size() != vivos.size())
        return Violacao{"3 documento da venda", nome + std::to_string(d->linhas.size()) + " det",
                        "itens vivos digitados = " + std::to_string(vivos.size())};
    long long descLinhas = 0, acreLinhas = 0;
    for (size_t k = 0; k < vivos.size(); ++k) {
        const auto &l = d->linhas[k];
        const auto &i = *vivos[k];
        const std::string det = "det " + std::to_string(k + 1) + " ";
        if (l.codigo != i.codigo)
            return Violacao{"3 documento da venda", nome + det + "cProd = " + l.codigo,
                            "operador = " + i.codigo};
        if (auto v = compara(det + "qCom", l.qCom, i.milesimos, 3))
            return v;
        if (auto v = compara(det + "vUnCom", l.vUnCom, i.preco))
            return v;
        if (auto v = compara(det + "vProd", l.vProd, CentavosDe(LinhaNotaDoItem(i, c.casas).vProd)))
            return v;
        descLinhas += livro::Decimal(l.vDesc.empty() ? "0" : l.vDesc, 2).value_or(-1000000);
        acreLinhas += livro::Decimal(l.vOutro.empty() ? "0" : l.vOutro, 2).value_or(-1000000);
    }
    if (auto v = compara("vProd", d->vProd, produtos))
        return v;
    if (auto v = compara("vDesc", d->vDesc, descLinhas, 2, "soma dos vDesc dos det"))
        return v;
    if (auto v = compara("vOutro", d->vOutro, acreLinhas, 2, "soma dos vOutro dos det"))
        return v;
    // The panel's amounts, when the cashier saw it filled (not found open at a restart).
    if (!m.painel)
        return std::nullopt;
    const auto &p = *m.painel;
    const long long subDesc = livro::Decimal(d->vDescSubtot.empty() ? "0" : d->vDescSubtot, 2).value_or(0);
    const long long subAcre = livro::Decimal(d->vAcresSubtot.empty() ? "0" : d->vAcresSubtot, 2).value_or(0);
    if (auto v = compara(subDesc ? "vDesc + vDescSubtot" : "vDesc", d->vDesc,
                         CentavosDe(p.desconto + descontosItens) - subDesc))
        return v;
    if (auto v = compara(subAcre ? "vOutro + vAcresSubtot" : "vOutro", d->vOutro,
                         CentavosDe(p.acrescimo + acrescimosItens) - subAcre))
        return v;
    if (auto v = compara(c.sat ? "vCFe" : "vNF", d->vNF, CentavosDe(p.pagar)))
        return v;
    std::multiset<long long> lidos, digitados;
    std::string textoLidos, textoDigitados;
    for (const auto &v : d->pagamentos) {
        lidos.insert(livro::Decimal(v, 2).value_or(-1));
        textoLidos += v + "; ";
    }
    // A document that went out before this CONFIRMAR holds the payments and the change of the CONFIRMAR
    // that made it: one of the coupon's ("g envio <COO> <operator> <moment> <change> <form>=<cents>;...").
    if (c.documentoAnterior)
        return DocumentoDeUmEnvio(m.coo, nome, c.sat, lidos, textoLidos, d->vTroco);
    for (const auto &f : p.formas)
        if (CentavosDe(f.second) > 0) {
            digitados.insert(CentavosDe(f.second));
            textoDigitados += f.first + " " + Reais(CentavosDe(f.second)) + "; ";
        }
    if (lidos != digitados)
        return Violacao{"3 documento da venda", nome + (c.sat ? "vMP = " : "vPag = ") + textoLidos,
                        "operador = " + textoDigitados};
    return compara("vTroco", d->vTroco, CentavosDe(p.Pago() - p.pagar));
}

// 0. The sale the cashier just confirmed, recorded as the cashier made it: the CUPOM row's amounts, its
// forms and each of its items.
Resultado InvarianteVendido(Caixa &c) {
    if (auto v = InvarianteDocumentoDaVenda(c))
        return v;
    if (!c.vendido)
        return std::nullopt;
    const livro::CupomModelo m = *c.vendido;
    c.vendido.reset();
    Query r(c.db(), "select CODIGO, QTDE_ITEM, VALOR_PRODUTO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, "
                    "VALOR_TROCO, VALOR_PAGO from CUPOM where NUMERO = :N and CANCELADO = 0");
    r.bind(":N", m.coo).exec();
    if (!r.next())
        return std::nullopt; // the record check says it
    const std::string n = "CUPOM " + m.coo + ".";
    if (auto v = Difere("0 venda do operador", n + "VALOR_PRODUTO", Cents(r.real("VALOR_PRODUTO")),
                        "itens digitados menos descontos", CentavosDe(m.Total())))
        return v;
    if (r.inteiro("QTDE_ITEM") != m.Vivos())
        return Violacao{"0 venda do operador", n + "QTDE_ITEM = " + r.texto("QTDE_ITEM"),
                        "itens vivos digitados = " + std::to_string(m.Vivos())};
    Query i(c.db(),
            "select ITEM, COD_PRODUTO, QTDE, VALOR_TOTAL, VALOR_DESCONTO, VALOR_ACRESCIMO, CANCELADO from "
            "CUPOM_ITEM where COD_CUPOM = :C");
    i.bind(":C", r.texto("CODIGO")).exec();
    int vivos = 0;
    while (i.next()) {
        const int item = static_cast<int>(i.inteiro("ITEM"));
        const std::string ni = "CUPOM_ITEM " + m.coo + "/" + std::to_string(item) + ".";
        const auto it = m.itens.find(item);
        if (it == m.itens.end())
            return Violacao{"0 venda do operador", ni + " gravado", "item nunca digitado"};
        if ((i.inteiro("CANCELADO") != 0) != it->second.cancelado)
            return Violacao{"0 venda do operador", ni + "CANCELADO = " + i.texto("CANCELADO"),
                            std::string("operador: ") + (it->second.cancelado ? "cancelado" : "vivo")};
        if (it->second.cancelado)
            continue;
        ++vivos;
        // A line with its own discount is recorded at quantity times price, with what takes it to what it
        // cost (a label's rounding among it) as its discount and surcharge; a line without one at its total.
        const livro::ItemModelo &im = it->second;
        const LinhaNota linha = LinhaNotaDoItem(im, c.casas);
        const long long total = im.desconto > 0 ? linha.vProd : im.total;
        if (auto v = Difere("0 venda do operador", ni + "VALOR_TOTAL", Cents(i.real("VALOR_TOTAL")),
                            "digitado", CentavosDe(total)))
            return v;
        const long long ajuste = im.desconto > 0 ? linha.desconto - linha.acrescimo : 0;
        if (auto v = Difere("0 venda do operador", ni + "VALOR_DESCONTO - VALOR_ACRESCIMO",
                            Cents(i.real("VALOR_DESCONTO")) - Cents(i.real("VALOR_ACRESCIMO")), "digitado",
                            CentavosDe(ajuste)))
            return v;
    }
    if (vivos != m.Vivos())
        return Violacao{"0 venda do operador",
                        "CUPOM " + m.coo + " CUPOM_ITEM vivos = " + std::to_string(vivos),
                        "itens vivos digitados = " + std::to_string(m.Vivos())};
    if (!m.painel)
        return std::nullopt;
    const auto &p = *m.painel;
    // The coupon's discount and surcharge count the lines' own: a line with its own discount is recorded at
    // quantity times price, a label's rounding to it its discount or surcharge beside the item's discount.
    long long descontosItens = 0, acrescimosItens = 0;
    for (const auto &[numero, im] : m.itens) {
        if (im.cancelado || im.desconto <= 0)
            continue;
        const long long fora = LinhaNotaDoItem(im, c.casas).vProd - im.total;
        descontosItens += im.desconto + std::max(fora, 0LL);
        acrescimosItens += std::max(-fora, 0LL);
    }
    const std::pair<const char *, long long> campos[] = {{"VALOR_TOTAL", p.pagar},
                                                         {"VALOR_DESCONTO", p.desconto + descontosItens},
                                                         {"VALOR_ACRESCIMO", p.acrescimo + acrescimosItens},
                                                         {"VALOR_PAGO", p.Pago()},
                                                         {"VALOR_TROCO", p.Pago() - p.pagar}};
    // A CF-e that went out at an earlier CONFIRMAR of the coupon stands as issued: the sale is recorded with
    // its payments and change, those of one of the coupon's CONFIRMARs, whatever was typed after a stop.
    const bool cfeAnterior = c.sat && c.documentoAnterior;
    for (const auto &[coluna, esperado] : campos) {
        if (cfeAnterior && (std::string(coluna) == "VALOR_PAGO" || std::string(coluna) == "VALOR_TROCO"))
            continue;
        if (auto v = Difere("0 venda do operador", n + coluna, Cents(r.real(coluna)), "operador",
                            CentavosDe(esperado)))
            return v;
    }
    std::multiset<std::pair<std::string, long long>> formas, digitadas;
    for (const auto &f : p.formas)
        if (f.second > 0)
            digitadas.insert({f.first, CentavosDe(f.second)});
    Query f(c.db(), "select FORMA, VALOR from CUPOM_FORMA where COD_CUPOM = :C");
    f.bind(":C", r.texto("CODIGO")).exec();
    while (f.next())
        formas.insert({f.texto("FORMA"), Cents(f.real("VALOR"))});
    if (cfeAnterior && formas != digitadas)
        for (const auto &l : Diario()) {
            if (!l.starts_with("g envio " + m.coo + " "))
                continue;
            std::istringstream e(l.substr(8 + m.coo.size() + 1));
            std::string operador, quando, texto;
            long long troco = 0;
            e >> operador >> quando >> troco;
            std::getline(e, texto);
            std::multiset<std::pair<std::string, long long>> envio;
            std::stringstream fs(texto);
            for (std::string par; std::getline(fs, par, ';');)
                if (const auto igual = par.rfind('='); igual != std::string::npos)
                    envio.insert({par.substr(par.find_first_not_of(' '), igual - par.find_first_not_of(' ')),
                                  std::atoll(par.c_str() + igual + 1)});
            if (envio == formas && troco == Cents(r.real("VALOR_TROCO")))
                return std::nullopt;
        }
    if (formas != digitadas) {
        auto texto = [](const auto &fs) {
            std::string t;
            for (const auto &[nome, valor] : fs)
                t += nome + " " + Reais(valor) + "; ";
            return t;
        };
        return Violacao{"0 venda do operador", n + "CUPOM_FORMA = " + texto(formas),
                        "operador = " + texto(digitadas)};
    }
    return std::nullopt;
}

// 1. The open coupon: its live items less their discounts are its total, as the grid, the recovery rows
// and the session's sum each hold it; in the panel, the total less the coupon discount plus the surcharge
// is the amount to pay, never below zero, and a promotion never takes more than the items are worth.
Resultado InvariantePagamento(Caixa &c) {
    auto &s = c.s();
    if (!s.cupom.Aberto())
        return std::nullopt;
    long long grade = 0;
    for (const auto &l : s.grid.Linhas())
        if (l.Tipo == sale::kLinhaItem && l.Cancelado == 0)
            grade += Raw(l.Total) - Raw(l.Desconto);
    // An item's own row carries its discount; a cancellation ("C") and a discount line ("D") are rows of
    // their own under the same number.
    Query q(c.db(), "select coalesce(sum(i.VALOR_TOTAL - i.VALOR_DESCONTO), 0) from CUPOM_ITEM_TEMP i where "
                    "i.CODIGO not like '%C' and i.CODIGO not like '%D' and not exists (select 1 from "
                    "CUPOM_ITEM_TEMP x where x.ITEM = i.ITEM and x.CODIGO like '%C')");
    q.exec();
    const long long temp = q.next() ? Raw(q.value(0).toDouble()) : 0;
    if (auto v = DifereRaw("1 itens do cupom", "itens vivos na grade", grade, "cupomAberto.total",
                           Raw(s.cupomAberto.total)))
        return v;
    if (auto v = DifereRaw("1 itens do cupom", "CUPOM_ITEM_TEMP vivos", temp, "cupomAberto.total",
                           Raw(s.cupomAberto.total)))
        return v;
    const long long total = Cents(s.cupomAberto.total.ToDouble());
    if (Cents(s.cupomAberto.descontoPromocoes) > total)
        return Violacao{"1 promoção",
                        "DescontoPromocaoCupom = " + Reais(Cents(s.cupomAberto.descontoPromocoes)),
                        "itens vivos = " + Reais(total)};
    if (!s.fechamento.painelAberto)
        return std::nullopt;
    const auto &p = s.fechamento.painel;
    if (auto v = Difere("1 painel", "painel.TotalCupom", Cents(p.TotalCupom), "cupomAberto.total", total))
        return v;
    const long long pagar = Cents(p.TotalCupom) - Cents(p.DescontoCupom) + Cents(p.AcrescimoCupom);
    if (auto v = Difere("1 painel", "total - desconto + acréscimo", pagar, "painel.TotalPagar",
                        Cents(p.TotalPagar)))
        return v;
    if (Cents(p.TotalPagar) < 0)
        return Violacao{"1 painel", "painel.TotalPagar = " + Reais(Cents(p.TotalPagar)), "mínimo = 0,00"};
    return std::nullopt;
}

// 2. Every live CUPOM row adds up: its items are its product value, less discount plus surcharge its total,
// its forms less the change its total; the sale just confirmed is recorded as the panel held it. No
// recovery row outlives its coupon.
Resultado InvarianteRegistros(Caixa &c) {
    Query q(
        c.db(),
        "select c.NUMERO, c.QTDE_ITEM, c.VALOR_PRODUTO, c.VALOR_DESCONTO, c.VALOR_ACRESCIMO, c.VALOR_TOTAL, "
        "c.VALOR_PAGO, c.VALOR_TROCO, (select count(*) from CUPOM_ITEM i where i.COD_CUPOM = c.CODIGO and "
        "i.CANCELADO = 0) as ITENS, (select coalesce(sum(i.VALOR_TOTAL - i.VALOR_DESCONTO + "
        "i.VALOR_ACRESCIMO), 0) from CUPOM_ITEM i "
        "where i.COD_CUPOM = c.CODIGO and i.CANCELADO = 0) as SOMA_ITENS, (select "
        "coalesce(sum(i.VALOR_DESCONTO), "
        "0) from CUPOM_ITEM i where i.COD_CUPOM = c.CODIGO and i.CANCELADO = 0) as DESCONTO_ITENS, (select "
        "coalesce(sum(i.VALOR_ACRESCIMO), 0) from CUPOM_ITEM i where i.COD_CUPOM = c.CODIGO and i.CANCELADO "
        "= "
        "0) as ACRESCIMO_ITENS, (select "
        "coalesce(sum(f.VALOR), 0) from "
        "CUPOM_FORMA f where f.COD_CUPOM = c.CODIGO) as SOMA_FORMAS from CUPOM c where c.CANCELADO = 0"
        // An exchanged sale keeps the amounts it was sold for; its returned items are checked with it.
        " and not exists (select 1 from TROCA t where t.COD_CUPOM = c.NUMERO)");
    q.exec();
    while (q.next()) {
        const std::string n = "CUPOM " + q.texto("NUMERO") + ": ";
        const long long produto = Cents(q.real("VALOR_PRODUTO")), total = Cents(q.real("VALOR_TOTAL"));
        const long long formas = Cents(q.real("SOMA_FORMAS")), troco = Cents(q.real("VALOR_TROCO"));
        if (auto v = Difere("2 registros", n + "VALOR_PRODUTO", produto, "CUPOM_ITEM vivos",
                            Cents(q.real("SOMA_ITENS"))))
            return v;
        // VALOR_DESCONTO and VALOR_ACRESCIMO hold the items' and the coupon's; the product value is net of
        // the items' own.
        const long long descontoCupom = Cents(q.real("VALOR_DESCONTO")) - Cents(q.real("DESCONTO_ITENS"));
        const long long acrescimoCupom = Cents(q.real("VALOR_ACRESCIMO")) - Cents(q.real("ACRESCIMO_ITENS"));
        if (auto v = Difere("2 registros", n + "VALOR_TOTAL", total,
                            "PRODUTO - (DESCONTO - descontos dos itens) + (ACRESCIMO - acréscimos dos itens)",
                            produto - descontoCupom + acrescimoCupom))
            return v;
        if (auto v = Difere("2 registros", n + "VALOR_TOTAL", total, "CUPOM_FORMA - TROCO", formas - troco))
            return v;
        if (auto v =
                Difere("2 registros", n + "VALOR_PAGO", Cents(q.real("VALOR_PAGO")), "CUPOM_FORMA", formas))
            return v;
        if (q.inteiro("QTDE_ITEM") != q.inteiro("ITENS"))
            return Violacao{"2 registros", n + "QTDE_ITEM = " + q.texto("QTDE_ITEM"),
                            "CUPOM_ITEM vivos = " + q.texto("ITENS")};
    }
    if (!c.aberto()) {
        Query t(c.db(), "select count(*) from CUPOM_TEMP");
        t.exec();
        if (t.next() && t.value(0).toInt() != 0)
            return Violacao{"2 registros",
                            "CUPOM_TEMP = " + t.value(0).toString().toStdString() + " linha(s)",
                            "cupom aberto = nenhum"};
    }
    if (!c.confirmado)
        return std::nullopt;
    const Confirmado k = *c.confirmado;
    c.confirmado.reset();
    Query r(c.db(), "select CODIGO, QTDE_ITEM, VALOR_PRODUTO, VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, "
                    "VALOR_TROCO from CUPOM where NUMERO = :N and CANCELADO = 0");
    r.bind(":N", k.coo).exec();
    if (!r.next())
        return Violacao{"2 venda confirmada", "cupom " + k.coo + " fechado no caixa", "CUPOM vivo = nenhum"};
    const std::string n = "CUPOM " + k.coo + ".";
    const std::pair<const char *, long long> campos[] = {{"VALOR_PRODUTO", k.produto},
                                                         {"VALOR_DESCONTO", k.desconto},
                                                         {"VALOR_ACRESCIMO", k.acrescimo},
                                                         {"VALOR_TOTAL", k.total},
                                                         {"VALOR_TROCO", k.troco}};
    // A CF-e issued before stands with its payments and change, judged against the journal's CONFIRMARs
    // by the operator's sale (invariant 0).
    for (const auto &[coluna, esperado] : campos)
        if (!(k.cfeAnterior && std::string(coluna) == "VALOR_TROCO"))
            if (auto v = Difere("2 venda confirmada", n + coluna, Cents(r.real(coluna)), "painel", esperado))
                return v;
    if (r.inteiro("QTDE_ITEM") != k.itens)
        return Violacao{"2 venda confirmada", n + "QTDE_ITEM = " + r.texto("QTDE_ITEM"),
                        "itens vivos no caixa = " + std::to_string(k.itens)};
    Query f(c.db(), "select FORMA, VALOR from CUPOM_FORMA where COD_CUPOM = :C");
    f.bind(":C", r.texto("CODIGO")).exec();
    std::multiset<std::pair<std::string, long long>> formas;
    while (f.next())
        formas.insert({f.texto("FORMA"), Cents(f.real("VALOR"))});
    auto texto = [](const auto &fs) {
        std::string t;
        for (const auto &[nome, valor] : fs)
            t += nome + " " + Reais(valor) + "; ";
        return t;
    };
    if (formas != k.formas && !k.cfeAnterior)
        return Violacao{"2 venda confirmada", n + "CUPOM_FORMA = " + texto(formas),
                        "painel = " + texto(k.formas)};
    return std::nullopt;
}

// 2. Every row, cancelled ones too: no live item under a cancelled coupon, and every sale the cashier
// recorded keeps the amount it was recorded with, cancelled later or not.
Resultado InvarianteCancelados(Caixa &c) {
    Query q(c.db(),
            "select c.NUMERO, count(*) from CUPOM c join CUPOM_ITEM i on i.COD_CUPOM = c.CODIGO where "
            "c.CANCELADO <> 0 and i.CANCELADO = 0 group by c.NUMERO");
    q.exec();
    if (q.next())
        return Violacao{"2 cancelados", "CUPOM " + q.value(0).toString().toStdString() + " cancelado",
                        q.value(1).toString().toStdString() + " CUPOM_ITEM vivo(s) nele"};
    Query d(c.db(),
            "select NUMERO, count(*) from CUPOM where CANCELADO = 0 group by NUMERO having count(*) > 1");
    d.exec();
    if (d.next())
        return Violacao{"2 cancelados", "CUPOM vivos com o número " + d.value(0).toString().toStdString(),
                        d.value(1).toString().toStdString() + " linhas"};
    std::map<std::string, std::vector<long long>> valores; // coupon number -> totals of its rows
    Query t(c.db(), "select NUMERO, VALOR_TOTAL from CUPOM");
    t.exec();
    while (t.next())
        valores[t.texto("NUMERO")].push_back(Cents(t.real("VALOR_TOTAL")));
    for (const auto &l : Diario()) {
        if (!l.starts_with("venda "))
            continue;
        std::istringstream e(l.substr(6));
        std::string coo;
        long long pagar = -1;
        e >> coo >> pagar;
        const auto &v = valores[coo];
        if (pagar >= 0 && std::find(v.begin(), v.end(), pagar) == v.end())
            return Violacao{"2 cancelados", "venda " + coo + " gravada com " + Reais(pagar),
                            v.empty() ? std::string("nenhum CUPOM com o número")
                                      : "CUPOM.VALOR_TOTAL = " + Reais(v.front())};
    }
    return std::nullopt;
}

// The run's first day (the test gives it; the clock starts there).
QDate PrimeiroDia() {
    const QDate d = QDate::fromString(qEnvironmentVariable("ZV_LIVRO_DIA"), Qt::ISODate);
    return d.isValid() ? d : QDate::currentDate();
}

// The till's clock at a step: 300 steps a day from the run's first day; a day's first step at 00:00:00,
// its last at 23:59:59, the ones between from 06:00 on, so that sales fall on a period's first and last
// minute and the run crosses midnight.
constexpr long kPassosDia = 300;
QDateTime Relogio(long passo) {
    const long dia = passo / kPassosDia, i = passo % kPassosDia;
    const int minuto = i == 0                ? 0
                       : i == kPassosDia - 1 ? 1439
                                             : static_cast<int>(360 + (i - 1) * 1078 / (kPassosDia - 2));
    const int segundo = i == 0 ? 0 : i == kPassosDia - 1 ? 59 : static_cast<int>(passo * 37 % 60);
    return QDateTime(PrimeiroDia().addDays(dia), QTime(minuto / 60, minuto % 60, segundo));
}

#include "ledger/programa/Recebimentos.h"
// (After the receipts: the ledger's customer.)
#include "ledger/programa/OrdensServico.h"

// 5. The closing summary over the till's real periods (the run so far, today until now, yesterday whole):
// each payment kind is what the live rows of that kind dated in the period brought (cash less the whole
// change, even beyond the cash rows), all kinds together those rows' totals, and the withdrawals and
// supplies the ones the cashier made in it.
Resultado InvarianteFechamento(Caixa &c) {
    struct Linha {
        QDateTime quando;
        int tipo;
        long long valor;
    };
    std::vector<Linha> linhas;
    std::vector<std::pair<QDateTime, long long>> totais;
    {
        Query q(c.db(),
                "select f.FORMA_TIPO, f.VALOR, c.CODIGO, c.VALOR_TROCO, c.DATA, c.HORA from CUPOM c join "
                "CUPOM_FORMA f on f.COD_CUPOM = c.CODIGO where c.CANCELADO = 0 order by c.CODIGO, f.CODIGO");
        q.exec();
        std::map<std::string, std::pair<QDateTime, long long>> troco;
        while (q.next()) {
            const int tipo = static_cast<int>(q.inteiro("FORMA_TIPO"));
            long long valor = Cents(q.real("VALOR"));
            const QDateTime quando(q.value("DATA").toDate(), q.value("HORA").toTime());
            auto [it, novo] = troco.try_emplace(q.texto("CODIGO"), quando, Cents(q.real("VALOR_TROCO")));
            if (tipo == 0) {
                const long long parte = std::max(0LL, std::min(it->second.second, valor));
                it->second.second -= parte;
                valor -= parte;
            }
            linhas.push_back({quando, tipo, valor});
        }
        // Change beyond the cash paid (a voucher or a card over the amount) left the drawer in cash.
        for (const auto &[codigo, resto] : troco)
            if (resto.second > 0)
                linhas.push_back({resto.first, 0, -resto.second});
        Query t(c.db(), "select VALOR_TOTAL, DATA, HORA from CUPOM where CANCELADO = 0");
        t.exec();
        while (t.next())
            totais.push_back({QDateTime(t.value("DATA").toDate(), t.value("HORA").toTime()),
                              Cents(t.real("VALOR_TOTAL"))});
    }
    struct Movimento {
        bool sangria;
        long long valor;
        QDateTime quando;
    };
    std::vector<Movimento> movimentos;
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo, quando;
        long long valor = 0;
        e >> tipo >> valor >> quando;
        if (tipo == "SANGRIA" || tipo == "SUPRIMENTO")
            movimentos.push_back({tipo == "SANGRIA", valor,
                                  QDateTime::fromString(QString::fromStdString(quando), Qt::ISODate)});
    }

    const QDate hoje = c.agora.date();
    std::vector<std::pair<QDateTime, QDateTime>> periodos = {{QDateTime(PrimeiroDia(), QTime(0, 0)), c.agora},
                                                             {QDateTime(hoje, QTime(0, 0)), c.agora}};
    if (hoje > PrimeiroDia())
        periodos.push_back(
            {QDateTime(hoje.addDays(-1), QTime(0, 0)), QDateTime(hoje.addDays(-1), QTime(23, 59, 59))});
    for (const auto &[inicio, fim] : periodos) {
        backoffice::ParametrosFechamento p;
        p.InicioPeriodo = inicio;
        p.FimPeriodo = fim;
        p.TIPO_Z = 1;
        p.Agora = c.agora;
        const auto r = backoffice::ResumoFechamento(c.db(), p);
        auto dentro = [&](const QDateTime &q) { return q >= inicio && q <= fim; };
        const std::string nome = "5 fechamento " + inicio.toString("dd/MM hh:mm").toStdString() + " a " +
                                 fim.toString("dd/MM hh:mm:ss").toStdString();
        std::array<long long, 11> porTipo{};
        for (const auto &l : linhas)
            if (dentro(l.quando) && l.tipo >= 0 && l.tipo <= 10)
                porTipo[static_cast<size_t>(l.tipo)] += l.valor;
        long long soma = 0, vendas = 0;
        const long long recebido =
            SomarRecebimentos(porTipo, [&](const QDateTime &q, int) { return dentro(q); });
        for (size_t t = 0; t < porTipo.size(); ++t) {
            soma += Cents(r.TotalTipoFechamento[t].ToDouble());
            if (auto v = Difere(nome, "resumo tipo " + std::to_string(t),
                                Cents(r.TotalTipoFechamento[t].ToDouble()),
                                "CUPOM_FORMA vivos e recebimentos do período", porTipo[t]))
                return v;
        }
        for (const auto &[quando, valor] : totais)
            if (dentro(quando))
                vendas += valor;
        vendas += recebido; // the receivables received in the period, in their kinds
        if (auto v =
                Difere(nome, "resumo, todos os tipos", soma, "CUPOM.VALOR_TOTAL vivos do período", vendas))
            return v;
        long long sangria = 0, suprimento = 0;
        for (const auto &m : movimentos)
            if (dentro(m.quando))
                (m.sangria ? sangria : suprimento) += m.valor;
        if (auto v = Difere(nome, "resumo, sangrias", Cents(r.TotalSangriaFechamento.ToDouble()),
                            "sangrias feitas no período", sangria))
            return v;
        if (auto v = Difere(nome, "resumo, suprimentos", Cents(r.TotalSuprimentoFechamento.ToDouble()),
                            "suprimentos feitos no período", suprimento))
            return v;
    }
    return std::nullopt;
}

// 3. Every note the authority authorised belongs to exactly one live CUPOM row with its key, number and
// total, or to cancelled rows only once the authority registered its cancellation (an event it received and
// did not refuse), or is still pending on the open coupon's recovery row; a live row never holds a note
// whose cancellation was registered; every live row holds an authorised note or an offline one; every
// offline note is one row's, with its total, or the open coupon's; no note number serves two live rows.
std::string NotaCanceladaAGravar();
Resultado InvarianteDocumentos(Caixa &c) {
    if (!c.nfce)
        return std::nullopt;
    std::string pendente;
    if (c.aberto()) {
        Query t(c.db(), "select DOC_CHAVE from CUPOM_TEMP");
        t.exec();
        if (t.next())
            pendente = t.texto("DOC_CHAVE");
    }
    std::map<std::string, std::pair<long long, long long>> autorizadas; // key -> number, total
    for (const auto &l : livro::Linhas(qEnvironmentVariable("ZV_LIVRO_AUTORIZADAS").toStdString())) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
        if (o.contains("autorizada"))
            autorizadas[o["autorizada"].toString().toStdString()] = {o["numero"].toInt(),
                                                                     Cents(o["total"].toString().toDouble())};
    }
    // The cancellations the authority registered: every event it received, but those it refused.
    std::map<std::string, int> registrados;
    const std::vector<std::string> eventos = EventosEnviados();
    std::vector<bool> recusado(eventos.size(), false);
    size_t recusaDesde = eventos.size();
    for (const auto &l : Diario()) {
        if (l.starts_with("recusa_eventos "))
            recusaDesde = std::stoul(l.substr(15));
        else if (l.starts_with("recusa_fim ")) {
            for (size_t i = recusaDesde; i < std::min<size_t>(std::stoul(l.substr(11)), eventos.size()); ++i)
                recusado[i] = true;
            recusaDesde = eventos.size();
        }
    }
    for (size_t i = 0; i < eventos.size(); ++i)
        registrados[eventos[i]] += recusado[i] || i >= recusaDesde ? 0 : 1;
    for (const auto &[chave, nota] : autorizadas) {
        Query q(c.db(), "select NUMERO, NFCE_NUM, VALOR_TOTAL, CANCELADO from CUPOM where CHAVE_NFCE = :K");
        q.bind(":K", chave).exec();
        int vivas = 0, canceladas = 0;
        while (q.next()) {
            const std::string n = "CUPOM " + q.texto("NUMERO");
            if (q.inteiro("CANCELADO") != 0) {
                if (registrados[chave] == 0)
                    return Violacao{"3 documentos", "nota " + chave + " sem cancelamento registrado",
                                    n + " cancelado"};
                ++canceladas;
                continue;
            }
            if (registrados[chave] > 0 && chave != NotaCanceladaAGravar())
                return Violacao{"3 documentos", "nota " + chave + " com cancelamento registrado",
                                n + " vivo"};
            ++vivas;
            if (q.inteiro("NFCE_NUM") != nota.first)
                return Violacao{"3 documentos",
                                "nota " + chave + " autorizada com o número " + std::to_string(nota.first),
                                n + ".NFCE_NUM = " + q.texto("NFCE_NUM")};
            if (auto v = Difere("3 documentos", "nota " + chave + " vNF", nota.second, n + ".VALOR_TOTAL",
                                Cents(q.real("VALOR_TOTAL"))))
                return v;
        }
        if (vivas > 1)
            return Violacao{"3 documentos", "nota " + chave + " autorizada uma vez",
                            std::to_string(vivas) + " CUPOM vivos com ela"};
        if (canceladas > 1)
            return Violacao{"3 documentos", "nota " + chave + " cancelada uma vez",
                            std::to_string(canceladas) + " CUPOM cancelados com ela"};
        if (vivas == 0 && canceladas == 0 && chave != pendente)
            return Violacao{"3 documentos", "nota " + chave + " autorizada",
                            "nenhum CUPOM vivo; cupom aberto com a nota " +
                                (pendente.empty() ? "nenhuma" : pendente)};
    }
    // Every offline note in the contingency folder is one row's (a live one with its total, or a cancelled
    // one), or the open coupon's, named by its recovery row.
    namespace fs = std::filesystem;
    std::string doCupomAberto;
    if (c.aberto()) {
        Query t(c.db(), "select DOC_ARQUIVO from CUPOM_TEMP");
        t.exec();
        if (t.next())
            doCupomAberto = t.texto("DOC_ARQUIVO");
    }
    std::error_code erro;
    for (fs::recursive_directory_iterator it(test::interrupcao::PastaNFCe("contingencias"), erro), fim;
         !erro && it != fim; it.increment(erro)) {
        const std::string arquivo = it->path().string();
        if (!it->is_regular_file() || !arquivo.ends_with("-nfe.xml") || arquivo == doCupomAberto)
            continue;
        Query q(c.db(), "select NUMERO, VALOR_TOTAL, CANCELADO from CUPOM where CHAVE_NFCE_OFF = :A");
        q.bind(":A", arquivo).exec();
        if (!q.next())
            return Violacao{"3 documentos", "nota em contingência " + arquivo,
                            "nenhum CUPOM; cupom aberto com " +
                                (doCupomAberto.empty() ? "nenhuma" : doCupomAberto)};
        std::ifstream f(arquivo);
        const std::string xml((std::istreambuf_iterator<char>(f)), {});
        std::smatch m;
        const long long vNF =
            std::regex_search(xml, m, std::regex("<vNF>([0-9.]+)</vNF>")) ? Cents(std::stod(m[1].str())) : -1;
        // A coupon cancelled while open keeps the products' total, whatever discount its note went with.
        if (q.inteiro("CANCELADO") == 0)
            if (auto d = Difere("3 documentos", "nota em contingência " + arquivo + " vNF", vNF,
                                "CUPOM " + q.texto("NUMERO") + ".VALOR_TOTAL", Cents(q.real("VALOR_TOTAL"))))
                return d;
        if (q.next())
            return Violacao{"3 documentos", "nota em contingência " + arquivo, "mais de um CUPOM"};
    }
    Query v(c.db(), "select NUMERO, CHAVE_NFCE, OFFLINE, NFCE_NUM from CUPOM where CANCELADO = 0");
    v.exec();
    std::set<long long> numeros;
    while (v.next()) {
        const std::string n = "CUPOM " + v.texto("NUMERO");
        if (!autorizadas.count(v.texto("CHAVE_NFCE")) && v.inteiro("OFFLINE") == 0)
            return Violacao{"3 documentos", n + " vivo com a nota " + v.texto("CHAVE_NFCE"),
                            "autoridade: nota não autorizada"};
        if (!numeros.insert(v.inteiro("NFCE_NUM")).second)
            return Violacao{"3 documentos", n + ".NFCE_NUM = " + v.texto("NFCE_NUM"),
                            "número já de outro CUPOM vivo"};
    }
    return std::nullopt;
}

// 3. Every note a CUPOM row holds, live or cancelled, is the row's by its number (NFCE_NUM the key's), and
// its number is spent (the till's next number is above it); an offline note's row keeps its file
// (CHAVE_NFCE_OFF) and OFFLINE 1, so that it is sent, and its cancellation after it.
Resultado InvarianteNotasDosCupons(Caixa &c) {
    if (!c.nfce)
        return std::nullopt;
    Query p(c.db(), "select NFCE_NUMERO from PARAMETROS where COD_CAIXA = :CAIXA");
    p.bind(":CAIXA", c.s().modulo().CodCaixa).exec();
    const long long proximo = p.next() ? p.inteiro("NFCE_NUMERO") : 0;
    Query q(c.db(), "select NUMERO, CHAVE_NFCE, CHAVE_NFCE_OFF, OFFLINE, NFCE_NUM, CANCELADO from CUPOM");
    q.exec();
    while (q.next()) {
        const std::string chave = q.texto("CHAVE_NFCE");
        if (chave.size() != 44 || chave.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string n =
            "CUPOM " + q.texto("NUMERO") + (q.inteiro("CANCELADO") != 0 ? " cancelado" : "");
        const long long numero = std::stoll(chave.substr(25, 9));
        if (q.inteiro("NFCE_NUM") != numero)
            return Violacao{"3 documentos", n + " com a nota " + chave, "NFCE_NUM = " + q.texto("NFCE_NUM")};
        if (numero >= proximo)
            return Violacao{"3 documentos", n + " com a nota de número " + std::to_string(numero),
                            "PARAMETROS.NFCE_NUMERO = " + std::to_string(proximo)};
        if (chave[34] == '9' && (q.texto("CHAVE_NFCE_OFF").empty() || q.inteiro("OFFLINE") != 1))
            return Violacao{"3 documentos", n + " com a nota em contingência " + chave,
                            "OFFLINE = " + q.texto("OFFLINE") + ", CHAVE_NFCE_OFF = '" +
                                q.texto("CHAVE_NFCE_OFF") + "'"};
    }
    return std::nullopt;
}

// The 44 digits of a CF-e's key in what a row holds of it (its file's name, or "CFe<key>").
std::string ChaveCFe(const std::string &texto) {
    std::smatch m;
    return std::regex_search(texto, m, std::regex("(\\d{44})")) ? m[1].str() : std::string();
}

// 3. On the SAT till: every CF-e the equipment issued belongs to exactly one live CUPOM row with its key,
// number, total (vCFe) and change (vTroco), or to a cancelled row whose cancellation the equipment
// registered, or is still pending on the open coupon's recovery row; a live row never holds one the equipment
// cancelled, nor one it never issued; no CF-e number serves two live rows.
std::string CFeCanceladoAGravar();
// The change of each CONFIRMAR of the coupon the journal holds ("g envio <COO> <operator> <moment>
// <change>").
std::set<long long> TrocosDosEnvios(const std::string &coo) {
    std::set<long long> r;
    for (const auto &l : Diario())
        if (l.starts_with("g envio " + coo + " ")) {
            std::istringstream e(l.substr(8 + coo.size() + 1));
            std::string operador, quando;
            long long troco = 0;
            if (e >> operador >> quando >> troco)
                r.insert(troco);
        }
    return r;
}
Resultado InvarianteCFe(Caixa &c) {
    if (!c.sat)
        return std::nullopt;
    std::string pendente;
    if (c.aberto()) {
        Query t(c.db(), "select DOC_CHAVE from CUPOM_TEMP");
        t.exec();
        if (t.next())
            pendente = ChaveCFe(t.texto("DOC_CHAVE"));
    }
    std::map<std::string, long long> emitidos; // key -> vCFe
    std::map<std::string, long long> trocos;   // key -> vTroco
    std::set<std::string> cancelados;
    for (const auto &l : livro::Linhas(PastaSAT() + "/cfe.txt")) {
        std::istringstream s(l);
        std::string tipo, chave, valor, troco;
        s >> tipo >> chave >> valor >> troco;
        if (tipo == "emitido") {
            emitidos[ChaveCFe(chave)] = Cents(std::stod(valor));
            if (!troco.empty())
                trocos[ChaveCFe(chave)] = Cents(std::stod(troco));
        } else if (tipo == "cancelado")
            cancelados.insert(ChaveCFe(chave));
    }
    std::map<std::string, std::vector<std::pair<std::string, bool>>> linhas; // key -> (row, cancelled)
    Query q(c.db(), "select NUMERO, CHAVE_NFCE, NFCE_NUM, VALOR_TOTAL, VALOR_TROCO, CANCELADO from CUPOM");
    q.exec();
    std::set<long long> numeros;
    while (q.next()) {
        const std::string n = "CUPOM " + q.texto("NUMERO");
        const std::string chave = ChaveCFe(q.texto("CHAVE_NFCE"));
        const bool cancelado = q.inteiro("CANCELADO") != 0;
        linhas[chave].push_back({n, cancelado});
        if (cancelado)
            continue;
        const auto e = emitidos.find(chave);
        if (e == emitidos.end())
            return Violacao{"3 documentos", n + " vivo com o CF-e " + q.texto("CHAVE_NFCE"),
                            "SAT: CF-e não emitido"};
        if (cancelados.count(chave) && chave != CFeCanceladoAGravar())
            return Violacao{"3 documentos", n + " vivo com o CF-e " + chave, "SAT: CF-e cancelado"};
        if (auto v = Difere("3 documentos", "CF-e " + chave + " vCFe", e->second, n + ".VALOR_TOTAL",
                            Cents(q.real("VALOR_TOTAL"))))
            return v;
        // The change: the sale's, or, for a CF-e that went out at an earlier CONFIRMAR of the coupon (a
        // stop or a refusal after it), the change of one of its CONFIRMARs (invariant 3 documento da venda
        // holds its payments to that CONFIRMAR).
        if (const auto t = trocos.find(chave);
            t != trocos.end() && t->second != Cents(q.real("VALOR_TROCO")) &&
            !TrocosDosEnvios(QString::fromStdString(q.texto("NUMERO")).trimmed().toStdString())
                 .count(t->second))
            return Difere("3 documentos", "CF-e " + chave + " vTroco", t->second,
                          n + ".VALOR_TROCO (e os trocos dos CONFIRMAR do cupom)",
                          Cents(q.real("VALOR_TROCO")));
        if (q.inteiro("NFCE_NUM") != std::stoll(chave.substr(31, 6)))
            return Violacao{"3 documentos", "CF-e " + chave + " de número " + chave.substr(31, 6),
                            n + ".NFCE_NUM = " + q.texto("NFCE_NUM")};
        if (!numeros.insert(q.inteiro("NFCE_NUM")).second)
            return Violacao{"3 documentos", n + ".NFCE_NUM = " + q.texto("NFCE_NUM"),
                            "número já de outro CUPOM vivo"};
    }
    // Every CF-e the equipment issued or cancelled: a cancelled one is a cancelled row's, as a live one is
    // a live row's; only the open coupon's may still be without its row.
    std::set<std::string> documentos(cancelados);
    for (const auto &[chave, valor] : emitidos)
        documentos.insert(chave);
    for (const auto &chave : documentos) {
        const auto &l = linhas[chave];
        const auto vivas = std::count_if(l.begin(), l.end(), [](const auto &x) { return !x.second; });
        if (vivas > 1)
            return Violacao{"3 documentos", "CF-e " + chave + " emitido uma vez",
                            std::to_string(vivas) + " CUPOM vivos com ele"};
        if (!l.empty() && vivas == 0 && !cancelados.count(chave))
            return Violacao{"3 documentos", "CF-e " + chave + " não cancelado no SAT",
                            l.front().first + " cancelado"};
        if (l.empty() && chave != pendente) {
            const auto e = emitidos.find(chave);
            return Violacao{"3 documentos",
                            "CF-e " + chave +
                                (e == emitidos.end() ? std::string(" cancelado no SAT sem ter sido emitido")
                                                     : " emitido (" + Reais(e->second) + ")") +
                                (cancelados.count(chave) ? " e cancelado no SAT" : ""),
                            "nenhum CUPOM com ele; cupom aberto com o CF-e " +
                                (pendente.empty() ? "nenhum" : pendente)};
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, long long>> CartoesNoHost(Caixa &c) {
    std::vector<std::pair<std::string, long long>> r;
    if (!c.cartao || !c.aberto())
        return r;
    const long long coo = std::stoll(c.s().cupomAberto.numero);
    for (const auto &h : CartoesAprovadosNoHost())
        if (h.cupom == coo)
            r.emplace_back(h.forma, h.valor);
    return r;
}

// The cards of a coupon whose receipt was refused after they were confirmed, typed again split otherwise
// (an amount moved between two cards, or part of one card paid by the other kind): the till refuses
// (its message: the same payments) and the cashier types them as charged, or charges the new split. The
// card invariant judges what is recorded against what the host charged. Noted "redivisao <COO>" and, when
// refused, "redivisao_recusada <COO>".
void Redivide(Caixa &c, Rng &r) {
    const auto cartoes = CartoesNoHost(c);
    const long long pagar = Cents(c.s().fechamento.painel.TotalPagar);
    long long emCartoes = 0;
    for (const auto &[forma, valor] : cartoes)
        emCartoes += valor;
    if (cartoes.empty() || cartoes.size() > 2 || emCartoes > pagar)
        return;
    std::vector<std::pair<std::string, long long>> original = cartoes, nova = cartoes;
    if (pagar > emCartoes)
        original.emplace_back("DINHEIRO", pagar - emCartoes);
    if (nova.size() == 2 && nova[1].second > 1) {
        const long long k = Entre(r, 1, static_cast<int>(std::min<long long>(nova[1].second - 1, 5000)));
        nova[0].second += k;
        nova[1].second -= k;
    } else if (nova.size() == 1 && nova[0].second > 1) {
        const long long k = Entre(r, 1, static_cast<int>(std::min<long long>(nova[0].second - 1, 5000)));
        nova[0].second -= k;
        nova.emplace_back(nova[0].first == kFormaCredito ? kFormaDebito : kFormaCredito, k);
    } else
        return;
    if (pagar > emCartoes)
        nova.emplace_back("DINHEIRO", pagar - emCartoes);
    const std::string coo = c.s().cupomAberto.numero;
    livro::Anotar("redivisao " + coo);
    // What the panel holds is the cashier's account only when every form was taken as typed.
    auto digitar = [&c](const std::vector<std::pair<std::string, long long>> &formas) {
        const bool ok = DigitarFormas(c, formas);
        if (c.modelo.painel && !ok)
            c.modelo.painel.reset();
        if (c.modelo.painel) {
            c.modelo.painel->formas.clear();
            for (const auto &[forma, valor] : formas)
                c.modelo.painel->formas.emplace_back(forma, valor * livro::kCentavo);
        }
        return ok;
    };
    const size_t vistos = c.tela->dialogos->vistos.size();
    if (!digitar(nova))
        return;
    Confirmar(c, r);
    if (!c.aberto())
        return;
    bool recusada = false;
    for (size_t i = vistos; i < c.tela->dialogos->vistos.size(); ++i)
        recusada = recusada || c.tela->dialogos->vistos[i].texto.starts_with("Este cupom já tem");
    if (!recusada)
        return;
    livro::Anotar("redivisao_recusada " + coo);
    if (digitar(original))
        Confirmar(c, r);
}

// 4. Every card charge the host holds as confirmed, or still pending, belongs to a live recorded sale
// with that card form and amount, and each card form of a live sale is such a charge; a charge of a coupon
// that is not a live sale is undone or cancelled, or belongs to the open coupon (confirmed there when
// the receipt failed after the card: the coupon is then recorded with it, or its cancellation cancels it),
// or is confirmed (or still pending, its confirmation refused) for a sale recorded and cancelled later with
// that card form and amount (a finished coupon's cancellation leaves its card to the card client's own
// cancellation); a coupon cancelled while open keeps no charge.
Resultado InvarianteCartoes(Caixa &c) {
    if (!c.cartao)
        return std::nullopt;
    using Formas = std::multiset<std::pair<std::string, long long>>;
    auto texto = [](const Formas &fs) {
        std::string t;
        for (const auto &[nome, valor] : fs)
            t += nome + " " + Reais(valor) + "; ";
        return t.empty() ? std::string("nenhum") : t;
    };
    std::map<long long, Formas> vendas, canceladas; // coupon number -> its card forms
    Query q(c.db(), "select c.NUMERO, c.CANCELADO, f.FORMA, f.VALOR from CUPOM c left join CUPOM_FORMA f on "
                    "f.COD_CUPOM = c.CODIGO and f.FORMA in ('CARTAO CREDITO', 'CARTAO DEBITO')");
    q.exec();
    while (q.next()) {
        auto &f = (q.inteiro("CANCELADO") != 0 ? canceladas : vendas)[std::stoll(q.texto("NUMERO"))];
        if (!q.isNull("FORMA"))
            f.insert({q.texto("FORMA"), Cents(q.real("VALOR"))});
    }
    const long long aberto = c.aberto() ? std::stoll(c.s().cupomAberto.numero) : -1;
    // The sales the cashier saw recorded, cancelled later or not.
    std::set<long long> vendidos;
    for (const auto &l : Diario())
        if (l.starts_with("venda "))
            vendidos.insert(std::atoll(l.c_str() + 6));
    std::map<long long, Formas> cobrados, mantidos; // coupon number -> charges of a live, a cancelled sale
    for (const auto &h : CartoesAprovadosNoHost()) {
        const long long cupom = h.cupom;
        const std::string nome = "cartão " + h.reqnum + " (" + h.situacao + ", " + h.forma + " " +
                                 Reais(h.valor) + ", cupom " + h.fiscalref + ")";
        if (vendas.count(cupom))
            cobrados[cupom].insert({h.forma, h.valor});
        else if (canceladas.count(cupom) && vendidos.count(cupom))
            // A finished sale cancelled later: its card is the card client's to cancel; one still pending
            // (its confirmation refused) waits for the next start.
            mantidos[cupom].insert({h.forma, h.valor});
        else if (canceladas.count(cupom))
            return Violacao{"4 cartões", nome, "CUPOM " + h.fiscalref + " cancelado aberto, nunca vendido"};
        else if (cupom != aberto)
            return Violacao{"4 cartões", nome, "nenhuma venda viva com o cupom " + h.fiscalref};
    }
    for (const auto &[cupom, formas] : mantidos)
        if (!std::includes(canceladas[cupom].begin(), canceladas[cupom].end(), formas.begin(), formas.end()))
            return Violacao{"4 cartões",
                            "cartões confirmados do CUPOM cancelado " + std::to_string(cupom) + " = " +
                                texto(formas),
                            "CUPOM_FORMA de cartão = " + texto(canceladas[cupom])};
    for (const auto &[cupom, formas] : vendas)
        if (formas != cobrados[cupom])
            return Violacao{"4 cartões",
                            "CUPOM " + std::to_string(cupom) + " CUPOM_FORMA de cartão = " + texto(formas),
                            "cartões confirmados ou pendentes = " + texto(cobrados[cupom])};
    return std::nullopt;
}

// 7. Cash movements: the withdrawals and supplies the cashier made (the journal's, a movement a kill cut
// counted as its next start found it) are the NAO_FISCAL rows of their kind, in number and in sum: a
// movement is recorded once or not at all. Each supply's cash is its one CUPOM_FORMA row.
Resultado InvarianteMovimentos(Caixa &c) {
    std::map<std::string, std::pair<long long, long long>> feitos, gravados; // kind -> number, cents
    for (const auto &l : Diario()) {
        std::istringstream e(l);
        std::string tipo;
        long long valor = 0;
        e >> tipo >> valor;
        if (tipo == "SANGRIA" || tipo == "SUPRIMENTO") {
            ++feitos[tipo].first;
            feitos[tipo].second += valor;
        }
    }
    Query q(c.db(), "select DESCRICAO, count(*) as N, coalesce(sum(VALOR), 0) as V from NAO_FISCAL where "
                    "DESCRICAO in ('SANGRIA', 'SUPRIMENTO') group by DESCRICAO");
    q.exec();
    while (q.next())
        gravados[q.texto("DESCRICAO")] = {q.inteiro("N"), Cents(q.real("V"))};
    for (const char *tipo : {"SANGRIA", "SUPRIMENTO"}) {
        const auto f = feitos[tipo], g = gravados[tipo];
        if (f.first != g.first)
            return Violacao{"7 movimentos",
                            std::string(tipo) + " feitas pelo operador = " + std::to_string(f.first),
                            "NAO_FISCAL = " + std::to_string(g.first) + " linha(s)"};
        if (auto v = Difere("7 movimentos", std::string(tipo) + " feitas pelo operador", f.second,
                            "NAO_FISCAL.VALOR", g.second))
            return v;
    }
    Query f(c.db(), "select n.CODIGO, (select count(*) from CUPOM_FORMA f where f.COD_CUPOM = n.CODIGO) as N "
                    "from NAO_FISCAL n where n.DESCRICAO = 'SUPRIMENTO'");
    f.exec();
    while (f.next())
        if (f.inteiro("N") != 1)
            return Violacao{"7 movimentos", "SUPRIMENTO " + f.texto("CODIGO"),
                            f.texto("N") + " CUPOM_FORMA com ele"};
    return std::nullopt;
}

// 8. At a start, the coupon the last run left open (its recovery row's number, `pendente`) is resumed (the
// screen's open coupon) or cancelled, once: one CUPOM row of that number, cancelled. No number is any two
// CUPOM rows'.
Resultado InvarianteRetomada(Caixa &c, const std::string &pendente) {
    Query d(c.db(), "select NUMERO, count(*) from CUPOM group by NUMERO having count(*) > 1");
    d.exec();
    if (d.next())
        return Violacao{"8 retomada", "CUPOM com o número " + d.value(0).toString().toStdString(),
                        d.value(1).toString().toStdString() + " linhas"};
    if (pendente.empty())
        return std::nullopt;
    if (c.aberto()) {
        if (c.s().cupomAberto.numero != pendente)
            return Violacao{"8 retomada", "cupom " + pendente + " aberto antes do início",
                            "cupom aberto no início = " + c.s().cupomAberto.numero};
        return std::nullopt;
    }
    Query q(c.db(), "select CANCELADO from CUPOM where NUMERO = :N");
    q.bind(":N", pendente).exec();
    if (!q.next())
        return Violacao{"8 retomada", "cupom " + pendente + " aberto antes do início",
                        "nem retomado nem gravado cancelado"};
    if (q.inteiro("CANCELADO") == 0)
        return Violacao{"8 retomada", "cupom " + pendente + " aberto antes do início",
                        "gravado como venda viva no início"};
    return std::nullopt;
}

#include "ledger/programa/Gaveta.h"

#include "ledger/programa/CancelamentoNaoGravado.h"
#include "ledger/programa/CartoesDeOutraVenda.h"
#include "ledger/programa/NumeroAutorizado.h"
#include "ledger/programa/Trocas.h"
#include "ledger/programa/TrocoNaNota.h"
#include "ledger/programa/UltimoCupom.h"
#include "ledger/programa/ViradaDoMes.h"

using Invariante = Resultado (*)(Caixa &);
constexpr Invariante kInvariantes[] = {InvarianteModelo,
                                       InvarianteVendido,
                                       InvariantePagamento,
                                       InvarianteRegistros,
                                       InvarianteCancelados,
                                       InvarianteDocumentos,
                                       InvarianteCFe,
                                       InvarianteCartoes,
                                       InvarianteFechamento,
                                       InvarianteImportacoes,
                                       InvarianteMudancas,
                                       InvarianteMovimentos,
                                       InvarianteNotasDosCupons,
                                       InvarianteGaveta,
                                       InvarianteUltimoCupom,
                                       InvarianteCFeCanceladoGravado,
                                       InvarianteNotaCanceladaGravada,
                                       InvarianteCupomDaVirada,
                                       InvarianteTrocas,
                                       InvarianteNumeroAutorizado,
                                       InvarianteRecebimentos,
                                       InvarianteOrdensServico,
                                       InvariantePedidos,
                                       InvarianteNumeroCupom,
                                       InvarianteTeclas};

// --- The run ---------------------------------------------------------------------------------------

// The card client's own dialogs: its messages closed, its questions answered Yes.
struct DriverTEF : platform::ui::DriverDialogos {
    std::optional<bool> Responder(const platform::ui::InfoDialogo &info) override {
        if (!info.caixaSistema)
            return std::nullopt;
        return true;
    }
    void Exibido(const platform::ui::InfoDialogo &, QWidget *janela) override {
        if (auto *m = qobject_cast<QDialog *>(janela); m && dynamic_cast<app::TFormExibeMensagem *>(m))
            m->accept();
    }
};

std::string Argumento(int argc, char **argv, const std::string &nome, const std::string &padrao) {
    const std::string prefixo = "--" + nome + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).starts_with(prefixo))
            return std::string(argv[i]).substr(prefixo.size());
    return padrao;
}

// ZV_LIVRO_SEM, and the one of this till's kind too (ZV_LIVRO_SEM_NFCE, ZV_LIVRO_SEM_SAT,
// ZV_LIVRO_SEM_CARTAO).
std::set<std::string> Deixados(const Caixa &c) {
    std::set<std::string> r;
    const char *proprio = c.nfce     ? "ZV_LIVRO_SEM_NFCE"
                          : c.sat    ? "ZV_LIVRO_SEM_SAT"
                          : c.cartao ? "ZV_LIVRO_SEM_CARTAO"
                                     : "";
    for (const char *variavel : {"ZV_LIVRO_SEM", proprio}) {
        std::stringstream s(qEnvironmentVariable(variavel).toStdString());
        for (std::string nome; std::getline(s, nome, ',');)
            if (!nome.empty())
                r.insert(nome);
    }
    return r;
}

// Progress: the steps an open coupon may take to be finished or cancelled, and the steps the till may go
// without a sale.
constexpr long kPassosCupom = 120;
constexpr long kPassosSemVenda = 250;

// The step the journal stopped at (the last begun, finished or not).
long UltimoPasso() {
    long ultimo = 0;
    for (const auto &l : Diario())
        if (l.starts_with("inicio "))
            ultimo = std::stol(l.substr(7));
    return ultimo;
}

#include "ledger/programa/ConexaoEnsaio.h"

// Checks every invariant (or reports the one given); the first one broken is printed and noted.
bool Verificar(Caixa &c, long passo, const std::string &acao, Resultado dado = std::nullopt) {
    for (const auto inv : kInvariantes) {
        Resultado v = dado;
        try {
            if (!v)
                v = inv(c);
        } catch (const std::exception &e) {
            v = ConexaoDoEnsaioPerdida(e.what()) ? ChecarDeNovo(c, inv)
                                                 : Violacao{"verificação", "exceção", e.what()};
        }
        if (!v)
            continue;
        const std::string texto =
            (v->invariante == kFalhaEnsaio ? "falha do ensaio: semente " : "violação: semente ") +
            std::to_string(c.semente) + ", passo " + std::to_string(passo) + " (" + acao + "), invariante " +
            v->invariante + ": " + v->ladoA + " | " + v->ladoB;
        std::cout << texto << std::endl;
        livro::Anotar("violacao " + texto);
        return false;
    }
    return true;
}

// A coupon open this long, or while the other till waits for a document from this one, is brought to its
// end: no more items, changes or going back from the panel; one that still cannot be finished is given up
// (back from the panel, then cancelled), as a cashier would.
constexpr long kPassosFinalizar = 40;
constexpr long kPassosDesistir = 80;
bool Finalizando(Caixa &c, const Acao &a) {
    if (!c.aberto() || (c.passo - c.passoAbertura <= kPassosFinalizar && !PedidoAguardando(c)))
        return false;
    const std::string n = a.nome;
    if (c.passo - c.passoAbertura > kPassosDesistir)
        return n != "voltar" && n != "cancela_cupom";
    return n == "item" || n == "quantidade" || n == "peso" || n == "etiqueta" || n == "cancela_item" ||
           n == "desconto_item" || n == "voltar";
}

// A stop drawn for the start's question (a draw of its own, once a step: the start after it goes through):
// "queda" (SIGKILL) or "termino" (SIGTERM), or none.
std::string ParadaNaPergunta(uint64_t semente, long inicio) {
    for (const auto &l : Diario())
        if (l.starts_with("pergunta_inicio " + std::to_string(inicio) + " "))
            return "";
    Rng r = livro::Sorteio(semente, inicio, 2);
    switch (Entre(r, 0, 5)) {
    case 0:
        return "queda";
    case 1:
        return "termino";
    default:
        return "";
    }
}

const Acao &Sortear(Caixa &c, Rng &r) {
    if (const Acao *programa = AcaoDoPrograma(c))
        return *programa;
    if (const Acao *f4 = CancelaCFePendente(c);
        f4 || (f4 = CancelaNotaPendente(c)) || (f4 = EsperaNotaPendente(c)) || (f4 = ParadaNFCeUmaVez(c)) ||
        (f4 = CancelaUltimoAposRelogio(c)) || (f4 = AcaoDaVirada(c)) || (f4 = AcaoDoFuso(c)))
        return *f4;
    if (const Acao *cancela = CancelaAbertoAposAcrescimo(c))
        return *cancela;
    if (const Acao *cancela = CancelaComCartaoDeOutraVenda(c))
        return *cancela;
    if (const Acao *troco = TrocoNaNota(c))
        return *troco;
    // A sequence a kill cut short goes on: F4 on the resumed coupon.
    if (RetomarF4Pendente()) {
        livro::Anotar("retomar_f4_fim " + std::to_string(c.passo));
        if (ComCupom(c))
            for (const auto &a : kAcoes)
                if (std::string(a.nome) == "cancela_cupom")
                    return a;
    }
    if (TeclaTrocadaSorteada(c))
        for (const auto &a : kAcoes)
            if (std::string(a.nome) == "tecla_trocada")
                return a;
    // The cashier does what a refused CONFIRMAR said: out of the panel, then F4.
    if (const auto &vistos = c.tela->dialogos->vistos;
        c.aberto() && !vistos.empty() &&
        vistos.back().texto.find("cancele o cupom (F4)") != std::string::npos)
        for (const auto &a : kAcoes)
            if (std::string(a.nome) == (c.painel() ? "voltar" : "cancela_cupom") && a.pode(c))
                return a;
    if (const Acao *troca = TrocaSorteada(c))
        return *troca;
    if (const Acao *recebimento = RecebimentoSorteado(c))
        return *recebimento;
    if (const Acao *os = OrdemServicoSorteada(c))
        return *os;
    std::vector<const Acao *> possiveis;
    int soma = 0;
    for (const auto &a : kAcoes)
        if (!c.sem.count(a.nome) && a.pode(c) && !Finalizando(c, a)) {
            possiveis.push_back(&a);
            soma += a.peso;
        }
    int x = Entre(r, 0, soma - 1);
    for (const Acao *a : possiveis) {
        if (x < a->peso)
            return *a;
        x -= a->peso;
    }
    return kAcoes[0];
}

#include "ledger/programa/EncontroDeCaixas.h"
// Before the faults' table, which names its fault.
#include "ledger/programa/FimVenda.h"

#include "ledger/programa/FimCancelamento.h"

#include "ledger/programa/Encontros.h"

#include "ledger/programa/Progresso.h"

#include "ledger/programa/QuedaRetaguarda.h"

// An abort or a fault of the till's program leaves its stack in the program's output (the run's caixa.log),
// so that a crash met once on a loaded machine can be read from the files the run kept: frames of this
// program print as "(+0x<offset>)", for `addr2line -fCe zv_livro_caixa <offset>`. The signal is then raised
// again with its default action (a core where the machine keeps them).
void PilhaNoFim(int sinal) {
    char titulo[96];
    const int n = std::snprintf(titulo, sizeof titulo, "--- pilha do programa do caixa, sinal %d (%s) ---\n",
                                sinal, sigabbrev_np(sinal));
    [[maybe_unused]] auto escrito = ::write(STDERR_FILENO, titulo, static_cast<size_t>(std::max(n, 0)));
    void *pilha[128];
    backtrace_symbols_fd(pilha, backtrace(pilha, static_cast<int>(std::size(pilha))), STDERR_FILENO);
    escrito = ::write(STDERR_FILENO, "---\n", 4);
    std::signal(sinal, SIG_DFL);
    ::raise(sinal);
}
void PilhaNosErros() {
    void *pilha[1];
    backtrace(pilha, 1); // loads what backtrace needs now, not inside the handler
    struct sigaction acao {};
    acao.sa_handler = PilhaNoFim;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESETHAND;
    for (const int sinal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        ::sigaction(sinal, &acao, nullptr);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PilhaNosErros();
    QApplication app(argc, argv);
    const uint64_t semente = std::stoull(Argumento(argc, argv, "semente", "1"));
    const long passos = std::stol(Argumento(argc, argv, "passos", "100"));
    // Two tills on one back office: this start waits for its turn before it touches anything.
    AguardarVezDaPartida(UltimoPasso() + 1);
    bool nfce = false, sat = false, cartao = false;
    for (int i = 1; i < argc; ++i) {
        nfce = nfce || std::string(argv[i]) == "--nfce";
        sat = sat || std::string(argv[i]) == "--sat";
        cartao = cartao || std::string(argv[i]) == "--cartao";
    }

    app::TContexto contexto(app::LinhaComando::Ler({"-firebird"}));
    auto erro = [](const std::string &texto, const std::string &titulo) {
        std::cerr << titulo << ": " << texto << '\n';
    };
    contexto.exibirErro = erro;
    contexto.frmmodulo = std::make_unique<app::Tfrmmodulo>(contexto.settings, contexto.logs, contexto.modulo,
                                                           contexto.principal, contexto.linha, erro);
    if (!contexto.frmmodulo->DataModuleCreate())
        return 2;
    test::interrupcao::PrepararMemoria(contexto);
    contexto.principal.CodOperador = OperadorDoInicio(semente, UltimoPasso() + 1);
    contexto.modulo.DescAcres = "1111";
    orders::RegistrarJanelaPreVenda();
    orders::RegistrarJanelasMesa();
    orders::RegistrarJanelaOS();
    pedidos::Registrar();
    // SIGTERM, SIGINT and SIGHUP handled as the program handles them, installed after the database's attach.
    app::TSinaisEncerramento sinais([&contexto](int sinal) {
        contexto.logs.Log(std::string("Programa encerrado pelo sinal SIG") + sigabbrev_np(sinal));
    });
    // The SAT receipt goes to a file, as the equipment's receipt printer would take it.
    std::unique_ptr<printing::TFscSATExtratoFortes> extrato;
    if (sat) {
        contexto.principal.InstanciaFiscal = 1;
        extrato = app::CriarFscSATExtratoFortes(contexto.settings);
        extrato->ArquivoImpressao = livro::Raiz() + "/extrato-sat.pdf";
        app::LigarFscSATExtratoFortes(*contexto.frmmodulo, extrato.get());
    }
    // The card till: the main window's TEF on the card client stand-in, its own dialogs answered Yes.
    std::unique_ptr<tef::TVenda> vendaTef;
    std::unique_ptr<app::TTEFPrincipal> tef;
    DriverTEF driver;
    if (cartao) {
        auto &m = contexto.modulo;
        m.HabTEF = true;
        m.FormasCartaoCredito = {kFormaCredito};
        m.FormasCartaoDebito = {kFormaDebito};
        contexto.frmmodulo->tbForma_Pgto = {
            {"DINHEIRO", 0, 0, 1, 0}, {kFormaCredito, 0, 0, 3, 1}, {kFormaDebito, 0, 0, 4, 2}};
        vendaTef = std::make_unique<tef::TVenda>(platform::os::PastaDoPrograma() + "venda.ini");
        tef = std::make_unique<app::TTEFPrincipal>(contexto, *vendaTef, nullptr);
        tef->FscTEFD1.SetEsperaSleep(10);
        tef->FscTEFD1.EsperaMinimaMensagemFinal = 0;
        platform::ui::PlataformaUi::Instancia().InstalarDriver(&driver);
    }

    // The fiscal tills take cards on the store's own machine (no card client) and a cheque.
    if (nfce || sat)
        FormasSemCartaoIntegrado(contexto);
    // Every till redeems exchange vouchers as TROCA, of the "other" kind.
    contexto.frmmodulo->tbForma_Pgto.push_back({sale::kFormaTroca, 0, 0, 9, 10});
    orders::RegistrarJanelaTroca();
    orders::RegistrarJanelaContasReceber();

    int resultado = 0;
    {
        const long inicio = UltimoPasso() + 1;
        Rng r = livro::Sorteio(semente, inicio, 1);
        Caixa c(contexto);
        c.semente = semente;
        c.nfce = nfce;
        c.sat = sat;
        c.cartao = cartao;
        c.sem = Deixados(c);
        c.casas = static_cast<int>(livro::VariavelInteira("ZV_LIVRO_CASAS", 2));
        if (cartao)
            Host(c, "");
        if (sat)
            FalhaSAT(false, "");
        if (nfce) {
            // A refusal of cancellations a stop cut short ends here.
            bool recusando = false;
            for (const auto &l : Diario())
                recusando = l.starts_with("recusa_eventos ") || (recusando && !l.starts_with("recusa_fim "));
            if (recusando)
                livro::Anotar("recusa_fim " + std::to_string(EventosEnviados().size()));
            for (const auto &l : livro::Linhas(livro::ArquivoLivro()))
                if (l.starts_with("sefaz_fora "))
                    c.sefazForaAte = std::stol(l.substr(11));
            c.passo = inicio;
            Roteirizar(c, {});
            GravacaoLocal(c, false);
        }
        c.passo = inicio;
        RetaguardaNoPasso(c);
        // The coupon the last run left open, and a stop drawn for the start's question about it.
        std::string pendente;
        {
            Query q(contexto.frmmodulo->Local(), "select NUMERO from CUPOM_TEMP order by NUMERO");
            q.exec();
            if (q.next())
                pendente = QString::fromStdString(q.texto("NUMERO")).trimmed().toStdString();
        }
        long cuponsAntes = 0;
        {
            Query q(contexto.frmmodulo->Local(), "select count(*) from CUPOM");
            q.exec();
            if (q.next())
                cuponsAntes = q.value(0).toInt();
        }
        std::string paradaInicio = ParadaNaPergunta(semente, inicio);
        DialogosLivro *dialogosLivro = nullptr;
        c.iniciando = true;
        c.tela = std::make_unique<Tela>(
            contexto, std::deque<bool>{Entre(r, 0, 3) != 0 || RetomarF4Pendente()},
            [&c](const std::string &linha) {
                if (linha == c.pontoQueda)
                    ::kill(::getpid(), SIGKILL);
                if (c.linhasRecusadas > 0 && --c.linhasRecusadas == 0)
                    c.s().principal().PortaImpressora = livro::Raiz() + "/impressora.txt";
            },
            nfce,
            [&](sale::SalePorts &p) {
                if (sat)
                    p.fiscal = std::make_unique<sale::StatusFiscalSAT>(contexto,
                                                                       std::make_unique<test::FiscalFalso>());
                if (cartao)
                    p.tef = std::make_unique<sale::PortaTEFPrincipal>([&tef] { return tef.get(); });
                p.bloqueio = std::make_unique<BloqueioLivro>(c);
                p.janelas = std::make_unique<JanelasComTroca>(c);
                auto d = std::make_unique<DialogosLivro>();
                d->respostas = static_cast<test::DialogosFalsos &>(*p.dialogos).respostas;
                d->aoExibir = [&c, &paradaInicio, inicio, semente](const std::string &texto,
                                                                   const std::string &titulo) {
                    if (c.iniciando && titulo == "Atenção" && !paradaInicio.empty()) {
                        const std::string parada = std::exchange(paradaInicio, std::string());
                        livro::Anotar("pergunta_inicio " + std::to_string(inicio) + " " + parada);
                        if (parada == "queda")
                            ::kill(::getpid(), SIGKILL);
                        TerminoComDialogo(semente, inicio, texto);
                    }
                    if (std::exchange(c.terminoNoDialogo, false))
                        TerminoComDialogo(semente, c.passo, texto);
                };
                d->resposta = [&c](const std::string &texto,
                                   const std::string &titulo) -> std::optional<bool> {
                    if (const auto r = RespostaRetaguardaFora(c, texto))
                        return r;
                    if (!c.respostaErro || titulo != "Erro" ||
                        texto.find("tentar outra vez") == std::string::npos)
                        return std::nullopt;
                    return std::exchange(c.respostaErro, std::nullopt);
                };
                dialogosLivro = d.get();
                p.dialogos = std::move(d);
            },
            Relogio(inicio));
        c.tela->dialogos = dialogosLivro;
        c.iniciando = false;
        c.tela->impressora->recusa = [&c](const std::string &linha) {
            if (c.linhaRecusada.empty() || linha != c.linhaRecusada)
                return false;
            c.linhaRecusada.clear();
            return true;
        };
        c.passo = inicio - 1;
        c.agora = Relogio(inicio);
        c.acao = "início";
        AcertarMovimento(c);
        AcertarRecebimento(c);
        SoltarRecusasDoPasso(c);
        livro::Anotar("operador " + std::to_string(contexto.principal.CodOperador) + " " +
                      std::to_string(inicio));
        if (nfce) {
            // A refused write a stop cut short: its trigger stands until its last step.
            for (const auto &l : Diario()) {
                std::istringstream e(l);
                std::string tipo, tabela;
                e >> tipo;
                if (tipo == "recusa_banco")
                    e >> tabela >> c.recusaBancoAte;
                else if (tipo == "recusa_banco_fim")
                    c.recusaBancoAte = 0;
            }
            c.passo = inicio;
            TerminaRecusaBanco(c);
            c.passo = inicio - 1;
        }
        if (!Verificar(c, inicio - 1, "início"))
            resultado = 1;
        if (resultado == 0)
            if (auto v = InvarianteRetomada(c, pendente); v && !Verificar(c, inicio - 1, "início", v))
                resultado = 1;
        if (resultado == 0)
            if (auto v = InvarianteInicioSemCupom(c, pendente, cuponsAntes);
                v && !Verificar(c, inicio - 1, "início", v))
                resultado = 1;
        long ultimaVenda = 0;
        for (const auto &l : Diario())
            if (l.starts_with("venda ")) {
                std::istringstream e(l.substr(6));
                std::string coo;
                long long pagar = 0;
                e >> coo >> pagar >> ultimaVenda;
            }
        const bool detalhe = !qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE");
        size_t dialogosVistos = 0;
        for (long passo = inicio; resultado == 0 && passo <= passos; ++passo) {
            AguardarVez(passo);
            livro::Anotar("inicio " + std::to_string(passo));
            c.passo = passo;
            if (c.nfce && passo == c.sefazForaAte + 1)
                Roteirizar(c, {}); // the authority back
            RetaguardaNoPasso(c);
            c.agora = Relogio(passo);
            c.tela->relogio->agora = c.agora;
            if (c.nfce)
                TerminaRecusaBanco(c);
            Rng sorteio = livro::Sorteio(semente, passo);
            const Acao *entreCaixas = PassoEntreCaixas(c);
            std::optional<EncontroSorteado> encontro;
            if (!entreCaixas)
                encontro = SortearEncontro(c);
            const Acao &a = entreCaixas ? *entreCaixas : encontro ? *encontro->acao : Sortear(c, sorteio);
            std::string nome = a.nome;
            const Falha *falha = nullptr;
            const char *acoesFalha = nullptr;
            const bool semFalhas = FaltasSuspensas(c);
            for (const auto &f : kFalhas) {
                const bool encontra = !f.acoes || ("," + std::string(f.acoes) + ",").find("," + nome + ",") !=
                                                      std::string::npos;
                if (Entre(sorteio, 0, 999) < f.falha.peso * (f.acoes ? 5 : 1) && encontra && !semFalhas &&
                    !c.sem.count(f.falha.nome) && (f.caixas & EsteCaixa(c)) != 0) {
                    falha = &f.falha;
                    acoesFalha = f.acoes;
                }
            }
            falha = FaltaNaAcao(c, nome, falha, acoesFalha);
            if (!semFalhas)
                falha = FaltaCartoesDeOutraVenda(c, nome, falha);
            falha = QuedaDaRetaguarda(c, nome, falha, semFalhas);
            if (encontro)
                falha = encontro->falha;
            if (entreCaixas)
                falha = nullptr;
            if (falha) {
                nome += "+" + std::string(falha->nome);
                falha->armar(c, true);
            }
            c.acao = nome;
            // The action before its keys: a kill within the step leaves it in the output.
            if (detalhe)
                std::cout << "  >> " << passo << ' ' << nome << std::endl;
            a.fazer(c, sorteio);
            if (falha)
                falha->armar(c, false);
            if (!Verificar(c, passo, nome))
                resultado = 1;
            // Progress: a coupon is finished or cancelled within its bound, and the till keeps selling.
            std::string parado;
            if (c.aberto() && passo - c.passoAbertura > kPassosCupom)
                parado = "cupom " + c.s().cupomAberto.numero + " aberto desde o passo " +
                         std::to_string(c.passoAbertura);
            if (c.vendas > 0)
                ultimaVenda = passo;
            c.vendas = 0;
            if (passo - ultimaVenda > kPassosSemVenda)
                parado = "nenhuma venda desde o passo " + std::to_string(ultimaVenda);
            if (resultado == 0 && !parado.empty() &&
                !Verificar(c, passo, nome, Violacao{"6 progresso", parado, c.s().TextoDisplay}))
                resultado = 1;
            livro::Anotar("passo " + std::to_string(passo) + " " + nome);
            if (detalhe) {
                auto &vistos = c.tela->dialogos->vistos;
                for (; dialogosVistos < vistos.size(); ++dialogosVistos)
                    std::cout << "  diálogo: " << vistos[dialogosVistos].titulo << ": "
                              << vistos[dialogosVistos].texto << std::endl;
            }
            if (detalhe)
                std::cout << passo << ' ' << nome << ": " << c.s().TextoDisplay << " | total "
                          << Reais(Cents(c.s().cupomAberto.total.ToDouble())) << std::endl;
        }
    }
    if (sat && contexto.frmmodulo->FscSAT)
        contexto.frmmodulo->FscSAT->DesInicializar();
    tef.reset();
    if (cartao)
        platform::ui::PlataformaUi::Instancia().InstalarDriver(nullptr);
    contexto.frmmodulo.reset();
    return resultado;
}
