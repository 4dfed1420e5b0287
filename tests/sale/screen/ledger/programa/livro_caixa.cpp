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

#include "ledger/Livro.h"

#include "interrupcao/CaixaInterrompido.h"
#include "sale/screen/CaixaNFCe.h"

#include "app/ExtratoSAT.h"
#include "app/TEFPrincipal.h"
#include "app/frExibeMensagem.h"
#include "backoffice/MovimentoCaixa.h"
#include "backoffice/ResumoFechamento.h"
#include "fiscal/sat/FscSAT.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/ui/PlataformaUi.h"
#include "printing/FscSATExtratoFortes.h"
#include "sale/StatusFiscalSAT.h"
#include "sale/screen/PortaTEFPrincipal.h"
#include "tef/Venda.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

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

// The coupon as the cashier confirmed it: what its CUPOM row must hold.
struct Confirmado {
    std::string coo;
    long long produto = 0, desconto = 0, acrescimo = 0, total = 0, troco = 0;
    int itens = 0;
    std::multiset<std::pair<std::string, long long>> formas;
};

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
    long sefazForaAte = 0; // the authority out of reach up to this step

    sale::SaleSession &s() { return tela->s(); }
    sale::TfrmVenda &frm() { return *tela->frm; }
    sale::PainelFechamento &pf() { return *tela->pf; }
    platform::db::Conexao &db() { return s().conexao(); }
    bool aberto() { return s().cupom.Aberto(); }
    bool painel() { return s().painelAberto; }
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

// --- Cashier actions -------------------------------------------------------------------------------

using Rng = std::mt19937_64;
int Entre(Rng &r, int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(r);
}

// Products by the code the cashier types (the test products: arroz 25,90, açúcar 4,50, café 15,00, leite
// on a price promotion at 6,50, óleo 7,00).
constexpr const char *kCodigos[] = {"7891000100103", "555", "7000000000006", "1010", "1111"};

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
    Registrar(c, kCodigos[Entre(r, 0, std::size(kCodigos) - 1)]);
}
void Quantidade(Caixa &c, Rng &r) {
    Registrar(c, std::to_string(Entre(r, 2, 6)) + "X" + kCodigos[Entre(r, 0, std::size(kCodigos) - 1)]);
}
void Peso(Caixa &c, Rng &r) {
    const int g = Entre(r, 50, 3000);
    Registrar(c, std::to_string(g / 1000) + "," + std::to_string(1000 + g % 1000).substr(1) + "*123");
}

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
    c.barra();
    c.tecla(Qt::Key_F5);
    c.digita(std::to_string(vivos[Entre(r, 0, vivos.size() - 1)]));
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
    c.digita(Reais(Entre(r, 1, std::max<long long>(1, total))));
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
    const int modo = Entre(r, 0, 3);
    for (int i = 0; i < 4 && c.pf().cb_desc_acre->currentIndex() != modo; ++i)
        c.tecla(Qt::Key_F6);
    const bool percentual = modo == sale::mdaDescontoPercentual || modo == sale::mdaAcrescimoPercentual;
    const long long total = Cents(c.s().painel.TotalCupom);
    const long long valor = percentual ? Entre(r, 0, 10000) : Entre(r, 0, std::max<long long>(0, total));
    c.digita(Reais(valor));
    c.tecla(Qt::Key_Return);
}

// In the panel: one to three forms, the amounts short, exact or over.
void Pagar(Caixa &c, Rng &r) {
    c.pf().cb_forma[0]->setFocus();
    for (int n = 0; n < 3; ++n) {
        if (c.tela->foco() != static_cast<QWidget *>(c.pf().cb_forma[n]))
            return;
        // On the card till: cash, credit or debit.
        for (int abaixo = c.cartao ? Entre(r, 0, 2) : 0; abaixo > 0; --abaixo)
            c.tecla(Qt::Key_Down);
        c.tecla(Qt::Key_Return);
        if (c.tela->foco() != static_cast<QWidget *>(c.pf().ed_forma[n]))
            return;
        const long long resta =
            Cents(c.pf().ed_forma[n]->text().isEmpty() ? base::Currency() : c.s().painel.Forma(n + 1).Valor);
        long long valor = resta;
        switch (Entre(r, 0, 3)) {
        case 0:
            valor = Entre(r, 1, std::max<long long>(1, resta));
            break; // short: the next form
        case 1:
            valor = resta + Entre(r, 1, 5000);
            break; // change
        default:
            break;
        }
        c.digita(Reais(valor));
        c.tecla(Qt::Key_Return);
    }
}

void Confirmar(Caixa &c, Rng &) {
    if (c.tela->foco() != static_cast<QWidget *>(c.pf().bt_confirmar_fechamento))
        return;
    auto &s = c.s();
    Confirmado k;
    k.coo = s.modulo().COO;
    k.produto = Cents(s.cupom.TotalCupom.ToDouble());
    k.desconto = Cents(s.painel.DescontoCupom);
    for (const auto &l : s.grid.Linhas())
        if (l.Tipo == sale::kLinhaItem && l.Cancelado == 0)
            k.desconto += Cents(l.Desconto);
    k.acrescimo = Cents(s.painel.AcrescimoCupom);
    k.total = Cents(s.painel.TotalPagar);
    k.troco = Cents(s.painel.Troco);
    k.itens = static_cast<int>(ItensVivos(c).size());
    for (int n = 1; n <= 3; ++n)
        if (s.painel.Forma(n).Visivel && Cents(s.painel.Forma(n).Valor) > 0)
            k.formas.insert({s.painel.NomeForma(n), Cents(s.painel.Forma(n).Valor)});
    c.tecla(Qt::Key_Return);
    if (!c.aberto()) {
        livro::Anotar("venda " + k.coo);
        c.confirmado = k;
    }
}

void Voltar(Caixa &c, Rng &) {
    c.tecla(Qt::Key_Escape);
    c.sossegar();
}

void CancelaCupom(Caixa &c, Rng &) {
    // A finished note's cancellation asks its justification.
    c.tela->dialogos->entradas = {std::string("Cliente desistiu da compra")};
    c.barra();
    c.tecla(Qt::Key_F4);
    c.sossegar();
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
    m.DataMovimento = c.s().principal().DataMovimento;
    m.indice = tipo == backoffice::TipoMovimento::Sangria ? v.TotalizadorSangria : v.TotalizadorSuprimento;
    m.hora = QTime(10, 30);
    m.COO = v.COO;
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
    livro::Anotar(std::string(backoffice::NomeMovimento(tipo)) + " " + std::to_string(m.centavos));
}
void Sangria(Caixa &c, Rng &r) {
    Movimento(c, r, backoffice::TipoMovimento::Sangria);
}
void Suprimento(Caixa &c, Rng &r) {
    Movimento(c, r, backoffice::TipoMovimento::Suprimento);
}

// The program killed: now, or at the next receipt line of a kind (an item, the document's subtotal, the
// closing footer with the payments marked).
void Queda(Caixa &c, Rng &r) {
    constexpr const char *kPontos[] = {"", "item", "subtotal", "pagamento", "rodape"};
    c.pontoQueda = kPontos[Entre(r, 0, std::size(kPontos) - 1)];
    if (c.pontoQueda.empty())
        ::kill(::getpid(), SIGKILL);
}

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
bool Sempre(Caixa &) {
    return true;
}

constexpr Acao kAcoes[] = {
    {"item", 30, NaTela, Item},
    {"quantidade", 8, NaTela, Quantidade},
    {"peso", 6, NaTela, Peso},
    {"cancela_item", 7, ComCupom, CancelaItem},
    {"desconto_item", 5, ComCupom, DescontoItem},
    {"fechar", 14, ComCupom, Fechar},
    {"desc_acre", 6, NoPainel, DescAcre},
    {"pagar", 14, NoPainel, Pagar},
    {"confirmar", 16, NoPainel, Confirmar},
    {"voltar", 3, NoPainel, Voltar},
    {"cancela_cupom", 3, ComCupom, CancelaCupom},
    {"cancela_ultimo", 8, SemCupom, CancelaCupom},
    {"reimprime", 2, SemCupom, Reimprime},
    {"sangria", 2, SemCupom, Sangria},
    {"suprimento", 2, SemCupom, Suprimento},
    {"queda", 2, Sempre, Queda},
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
    Roteirizar(c, ligar ? Roteiro{{test::kCaminhoAutorizacao,
                                   {{.autoridade = "autorizacao", .variante = "recebido"}}},
                                  {test::kCaminhoRetorno, {{.autoridade = "retorno"}}}}
                        : Roteiro{});
}
// The batch still being processed (105), the notes authorised all the same: the note's situation tells.
void Processando105(Caixa &c, bool ligar) {
    Autoridade(c, ligar, {.autoridade = "autorizacao", .variante = "processando"});
}
// The batch received (103); its receipt's first query answers 105, the next ones with the protocols.
void Recebido103Processando(Caixa &c, bool ligar) {
    Roteirizar(
        c, ligar
               ? Roteiro{{test::kCaminhoAutorizacao, {{.autoridade = "autorizacao", .variante = "recebido"}}},
                         {test::kCaminhoRetorno,
                          {{.autoridade = "retorno", .variante = "processando"}, {.autoridade = "retorno"}}}}
               : Roteiro{});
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
void Host(Caixa &c, const std::string &falha) {
    const std::string arquivo = PastaCartao() + "/scenario.txt";
    std::ofstream(arquivo + ".tmp", std::ios::binary)
        << "# " << ++c.serieRoteiro + 1000 * static_cast<long>(::getpid()) << '\n'
        << falha;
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
// The host answers an approval twice: the next card gets the same answer and references again.
void CartaoDuasVezes(Caixa &c, bool ligar) {
    Host(c, ligar ? "answertwice|on=1\n" : "");
}

// The tills a fault can meet.
enum Caixas { kTodos = 15, kNFCe = 1, kSAT = 2, kComprovante = 4, kCartao = 8 };
// The printer refuses one line of a kind (out of paper), then prints again.
void ImpressoraRecusaLinha(Caixa &c, bool ligar) {
    constexpr const char *kLinhas[] = {"item", "subtotal", "pagamento", "rodape"};
    c.linhaRecusada = ligar ? kLinhas[static_cast<size_t>(c.passo) % std::size(kLinhas)] : "";
}

struct FalhaTill {
    Falha falha;
    int caixas;
};
constexpr FalhaTill kFalhas[] = {
    {{"impressora", 40, ImpressoraRecusa}, kTodos},
    {{"impressora_linha", 40, ImpressoraRecusaLinha}, kTodos},
    {{"resposta_perdida", 30, RespostaPerdida}, kNFCe},
    {{"tempo_esgotado", 15, TempoEsgotado}, kNFCe},
    {{"rejeicao_225", 20, Rejeicao225}, kNFCe},
    {{"denegada_110", 8, Denegada110}, kNFCe},
    {{"denegada_301", 8, Denegada301}, kNFCe},
    {{"digest_errado", 20, DigestErrado}, kNFCe},
    {{"recebido_103", 20, Recebido103}, kNFCe},
    {{"gravacao_local", 20, GravacaoLocal}, kNFCe},
    {{"processando_105", 15, Processando105}, kNFCe},
    {{"recebido_103_105", 10, Recebido103Processando}, kNFCe},
    {{"duplicidade", 15, Duplicidade}, kNFCe},
    {{"rejeicao_539", 8, Rejeicao539}, kNFCe},
    {{"cancelamento_recusado", 60, CancelamentoRecusado}, kNFCe},
    {{"sefaz_fora", 10, SefazFora}, kNFCe},
    {{"sat_base64", 20, SatBase64}, kSAT},
    {{"sat_nitem", 15, SatNItem}, kSAT},
    {{"sat_06010", 15, SatRecusa06010}, kSAT},
    {{"sat_06098", 10, SatRecusa06098}, kSAT},
    {{"sat_06004", 10, SatRecusa06004}, kSAT},
    {{"sat_demora", 10, SatDemora}, kSAT},
    {{"sat_cancelamento", 30, SatCancelamentoRecusado}, kSAT},
    {{"cartao_negado", 40, CartaoNegado}, kCartao},
    {{"cartao_tempo", 20, CartaoTempoEsgotado}, kCartao},
    {{"cartao_confirmacao", 30, CartaoConfirmacaoFalha}, kCartao},
    {{"cartao_duas_vezes", 20, CartaoDuasVezes}, kCartao},
};
int EsteCaixa(const Caixa &c) {
    return c.nfce ? kNFCe : c.sat ? kSAT : c.cartao ? kCartao : kComprovante;
}

// --- Invariants ------------------------------------------------------------------------------------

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
            grade += Cents(l.Total) - Cents(l.Desconto);
    // An item's own row carries its discount; a cancellation ("C") and a discount line ("D") are rows of
    // their own under the same number.
    Query q(c.db(), "select coalesce(sum(i.VALOR_TOTAL - i.VALOR_DESCONTO), 0) from CUPOM_ITEM_TEMP i where "
                    "i.CODIGO not like '%C' and i.CODIGO not like '%D' and not exists (select 1 from "
                    "CUPOM_ITEM_TEMP x where x.ITEM = i.ITEM and x.CODIGO like '%C')");
    q.exec();
    const long long temp = q.next() ? Cents(q.value(0).toDouble()) : 0;
    const long long total = Cents(s.cupom.TotalCupom.ToDouble());
    if (auto v = Difere("1 itens do cupom", "itens vivos na grade", grade, "cupom.TotalCupom", total))
        return v;
    if (auto v = Difere("1 itens do cupom", "CUPOM_ITEM_TEMP vivos", temp, "cupom.TotalCupom", total))
        return v;
    if (Cents(s.cupom.DescontoPromocaoCupom) > total)
        return Violacao{"1 promoção",
                        "DescontoPromocaoCupom = " + Reais(Cents(s.cupom.DescontoPromocaoCupom)),
                        "itens vivos = " + Reais(total)};
    if (!s.painelAberto)
        return std::nullopt;
    const auto &p = s.painel;
    if (auto v = Difere("1 painel", "painel.TotalCupom", Cents(p.TotalCupom), "cupom.TotalCupom", total))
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
        "i.CANCELADO = 0) as ITENS, (select coalesce(sum(i.VALOR_TOTAL - i.VALOR_DESCONTO), 0) from "
        "CUPOM_ITEM i "
        "where i.COD_CUPOM = c.CODIGO and i.CANCELADO = 0) as SOMA_ITENS, (select "
        "coalesce(sum(i.VALOR_DESCONTO), "
        "0) from CUPOM_ITEM i where i.COD_CUPOM = c.CODIGO and i.CANCELADO = 0) as DESCONTO_ITENS, (select "
        "coalesce(sum(f.VALOR), 0) from "
        "CUPOM_FORMA f where f.COD_CUPOM = c.CODIGO) as SOMA_FORMAS from CUPOM c where c.CANCELADO = 0");
    q.exec();
    while (q.next()) {
        const std::string n = "CUPOM " + q.texto("NUMERO") + ": ";
        const long long produto = Cents(q.real("VALOR_PRODUTO")), total = Cents(q.real("VALOR_TOTAL"));
        const long long formas = Cents(q.real("SOMA_FORMAS")), troco = Cents(q.real("VALOR_TROCO"));
        if (auto v = Difere("2 registros", n + "VALOR_PRODUTO", produto, "CUPOM_ITEM vivos",
                            Cents(q.real("SOMA_ITENS"))))
            return v;
        // VALOR_DESCONTO holds the items' discounts and the coupon's; the product value is net of the first.
        const long long descontoCupom = Cents(q.real("VALOR_DESCONTO")) - Cents(q.real("DESCONTO_ITENS"));
        if (auto v = Difere("2 registros", n + "VALOR_TOTAL", total,
                            "PRODUTO - (DESCONTO - descontos dos itens) + ACRESCIMO",
                            produto - descontoCupom + Cents(q.real("VALOR_ACRESCIMO"))))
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
    for (const auto &[coluna, esperado] : campos)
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
    if (formas != k.formas)
        return Violacao{"2 venda confirmada", n + "CUPOM_FORMA = " + texto(formas),
                        "painel = " + texto(k.formas)};
    return std::nullopt;
}

// 5. The closing summary of the period: each payment kind is what the live rows of that kind brought
// (cash less the change), all kinds together the live rows' totals, and the withdrawals and supplies the
// ones the cashier made.
Resultado InvarianteFechamento(Caixa &c) {
    backoffice::ParametrosFechamento p;
    p.InicioPeriodo = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    p.FimPeriodo = QDateTime(QDate(2100, 1, 1), QTime(23, 59, 59));
    p.TIPO_Z = 1;
    const auto r = backoffice::ResumoFechamento(c.db(), p);

    std::array<long long, 11> porTipo{};
    Query q(c.db(),
            "select f.FORMA_TIPO, f.VALOR, c.CODIGO, c.VALOR_TROCO from CUPOM c join CUPOM_FORMA f on "
            "f.COD_CUPOM = c.CODIGO where c.CANCELADO = 0 order by c.CODIGO, f.CODIGO");
    q.exec();
    std::map<std::string, long long> troco;
    while (q.next()) {
        const int tipo = static_cast<int>(q.inteiro("FORMA_TIPO"));
        long long valor = Cents(q.real("VALOR"));
        if (tipo == 0) {
            auto [it, novo] = troco.try_emplace(q.texto("CODIGO"), Cents(q.real("VALOR_TROCO")));
            const long long parte = std::max(0LL, std::min(it->second, valor));
            it->second -= parte;
            valor -= parte;
        }
        if (tipo >= 0 && tipo <= 10)
            porTipo[static_cast<size_t>(tipo)] += valor;
    }
    long long soma = 0;
    for (size_t t = 0; t < porTipo.size(); ++t) {
        soma += Cents(r.TotalTipoFechamento[t].ToDouble());
        if (auto v = Difere("5 fechamento", "resumo tipo " + std::to_string(t),
                            Cents(r.TotalTipoFechamento[t].ToDouble()), "CUPOM_FORMA vivos", porTipo[t]))
            return v;
    }
    Query t(c.db(), "select coalesce(sum(VALOR_TOTAL), 0) from CUPOM where CANCELADO = 0");
    t.exec();
    t.next();
    if (auto v = Difere("5 fechamento", "resumo, todos os tipos", soma, "CUPOM.VALOR_TOTAL vivos",
                        Cents(t.value(0).toDouble())))
        return v;
    long long sangria = 0, suprimento = 0;
    for (const auto &l : livro::Linhas(livro::ArquivoLivro())) {
        if (l.starts_with("SANGRIA "))
            sangria += std::stoll(l.substr(8));
        else if (l.starts_with("SUPRIMENTO "))
            suprimento += std::stoll(l.substr(11));
    }
    if (auto v = Difere("5 fechamento", "resumo, sangrias", Cents(r.TotalSangriaFechamento.ToDouble()),
                        "sangrias feitas", sangria))
        return v;
    return Difere("5 fechamento", "resumo, suprimentos", Cents(r.TotalSuprimentoFechamento.ToDouble()),
                  "suprimentos feitos", suprimento);
}

// 3. Every note the authority authorised belongs to exactly one live CUPOM row with its key, number and
// total, or to cancelled rows only once the authority registered its cancellation (an event it received and
// did not refuse), or is still pending on the open coupon's recovery row; a live row never holds a note
// whose cancellation was registered; every live row holds an authorised note or an offline one; every
// offline note is one row's, with its total, or the open coupon's; no note number serves two live rows.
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
    for (const auto &l : livro::Linhas(livro::ArquivoLivro())) {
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
            if (registrados[chave] > 0)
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

// The 44 digits of a CF-e's key in what a row holds of it (its file's name, or "CFe<key>").
std::string ChaveCFe(const std::string &texto) {
    std::smatch m;
    return std::regex_search(texto, m, std::regex("(\\d{44})")) ? m[1].str() : std::string();
}

// 3. On the SAT till: every CF-e the equipment issued belongs to exactly one live CUPOM row with its key,
// number and total, or to a cancelled row whose cancellation the equipment registered, or is still pending
// on the open coupon's recovery row; a live row never holds one the equipment cancelled, nor one it never
// issued; no CF-e number serves two live rows.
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
    std::set<std::string> cancelados;
    for (const auto &l : livro::Linhas(PastaSAT() + "/cfe.txt")) {
        std::istringstream s(l);
        std::string tipo, chave, valor;
        s >> tipo >> chave >> valor;
        if (tipo == "emitido")
            emitidos[ChaveCFe(chave)] = Cents(std::stod(valor));
        else if (tipo == "cancelado")
            cancelados.insert(ChaveCFe(chave));
    }
    std::map<std::string, std::vector<std::pair<std::string, bool>>> linhas; // key -> (row, cancelled)
    Query q(c.db(), "select NUMERO, CHAVE_NFCE, NFCE_NUM, VALOR_TOTAL, CANCELADO from CUPOM");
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
        if (cancelados.count(chave))
            return Violacao{"3 documentos", n + " vivo com o CF-e " + chave, "SAT: CF-e cancelado"};
        if (auto v = Difere("3 documentos", "CF-e " + chave + " vCFe", e->second, n + ".VALOR_TOTAL",
                            Cents(q.real("VALOR_TOTAL"))))
            return v;
        if (q.inteiro("NFCE_NUM") != std::stoll(chave.substr(31, 6)))
            return Violacao{"3 documentos", "CF-e " + chave + " de número " + chave.substr(31, 6),
                            n + ".NFCE_NUM = " + q.texto("NFCE_NUM")};
        if (!numeros.insert(q.inteiro("NFCE_NUM")).second)
            return Violacao{"3 documentos", n + ".NFCE_NUM = " + q.texto("NFCE_NUM"),
                            "número já de outro CUPOM vivo"};
    }
    for (const auto &[chave, valor] : emitidos) {
        const auto &l = linhas[chave];
        const auto vivas = std::count_if(l.begin(), l.end(), [](const auto &x) { return !x.second; });
        if (vivas > 1)
            return Violacao{"3 documentos", "CF-e " + chave + " emitido uma vez",
                            std::to_string(vivas) + " CUPOM vivos com ele"};
        if (!l.empty() && vivas == 0 && !cancelados.count(chave))
            return Violacao{"3 documentos", "CF-e " + chave + " não cancelado no SAT",
                            l.front().first + " cancelado"};
        if (l.empty() && chave != pendente && !cancelados.count(chave))
            return Violacao{"3 documentos", "CF-e " + chave + " emitido (" + Reais(valor) + ")",
                            "nenhum CUPOM com ele; cupom aberto com o CF-e " +
                                (pendente.empty() ? "nenhum" : pendente)};
    }
    return std::nullopt;
}

// The card forms of the till, by the kind the client is told ("01" credit, "02" debit).
constexpr const char *kFormaCredito = "CARTAO CREDITO";
constexpr const char *kFormaDebito = "CARTAO DEBITO";

// 4. Every card charge the host holds as confirmed, or still pending, belongs to a live recorded sale
// with that card form and amount, and each card form of a live sale is such a charge; a charge of a coupon
// that is not a live sale is undone or cancelled, or belongs to the open coupon (confirmed there when
// the receipt failed after the card: the coupon is then recorded with it, or its cancellation cancels it),
// or is confirmed for a finished sale cancelled later with that card form and amount (a finished coupon's
// cancellation leaves its card to the card client's own cancellation).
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
    const long long aberto = c.aberto() ? std::stoll(c.s().modulo().COO) : -1;
    std::map<long long, Formas> cobrados, mantidos; // coupon number -> charges of a live, a cancelled sale
    for (const auto &l : livro::Linhas(PastaCartao() + "/state.txt")) {
        if (!l.starts_with("trn|"))
            continue;
        std::map<std::string, std::string> campo;
        std::stringstream s(l);
        for (std::string par; std::getline(s, par, '|');)
            if (const auto igual = par.find('='); igual != std::string::npos)
                campo[par.substr(0, igual)] = par.substr(igual + 1);
        const std::string situacao = campo["status"];
        if (campo["oper"] != "33" || (situacao != "confirmed" && situacao != "pending"))
            continue;
        const std::string forma = campo["cardtype"] == "02" ? kFormaDebito : kFormaCredito;
        const long long cupom = campo["fiscalref"].empty() ? -1 : std::stoll(campo["fiscalref"]);
        const long long valor = std::stoll(campo["amount"].empty() ? "0" : campo["amount"]);
        const std::string nome = "cartão " + campo["reqnum"] + " (" + situacao + ", " + forma + " " +
                                 Reais(valor) + ", cupom " + campo["fiscalref"] + ")";
        if (vendas.count(cupom))
            cobrados[cupom].insert({forma, valor});
        else if (canceladas.count(cupom) && situacao == "confirmed")
            mantidos[cupom].insert({forma, valor});
        else if (cupom != aberto)
            return Violacao{"4 cartões", nome, "nenhuma venda viva com o cupom " + campo["fiscalref"]};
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

using Invariante = Resultado (*)(Caixa &);
constexpr Invariante kInvariantes[] = {InvariantePagamento, InvarianteRegistros, InvarianteDocumentos,
                                       InvarianteCFe,       InvarianteCartoes,   InvarianteFechamento};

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

// The step the journal stopped at (the last begun, finished or not).
long UltimoPasso() {
    long ultimo = 0;
    for (const auto &l : livro::Linhas(livro::ArquivoLivro()))
        if (l.starts_with("inicio "))
            ultimo = std::stol(l.substr(7));
    return ultimo;
}

// Checks every invariant; the first one broken is printed and noted.
bool Verificar(Caixa &c, long passo, const std::string &acao) {
    for (const auto inv : kInvariantes) {
        Resultado v;
        try {
            v = inv(c);
        } catch (const std::exception &e) {
            v = Violacao{"verificação", "exceção", e.what()};
        }
        if (!v)
            continue;
        const std::string texto = "violação: semente " + std::to_string(c.semente) + ", passo " +
                                  std::to_string(passo) + " (" + acao + "), invariante " + v->invariante +
                                  ": " + v->ladoA + " | " + v->ladoB;
        std::cout << texto << std::endl;
        livro::Anotar("violacao " + texto);
        return false;
    }
    return true;
}

const Acao &Sortear(Caixa &c, Rng &r) {
    std::vector<const Acao *> possiveis;
    int soma = 0;
    for (const auto &a : kAcoes)
        if (!c.sem.count(a.nome) && a.pode(c)) {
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

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const uint64_t semente = std::stoull(Argumento(argc, argv, "semente", "1"));
    const long passos = std::stol(Argumento(argc, argv, "passos", "100"));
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
    contexto.modulo.DescAcres = "1111";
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
        if (cartao)
            Host(c, "");
        if (sat)
            FalhaSAT(false, "");
        if (nfce) {
            // A refusal of cancellations a stop cut short ends here.
            bool recusando = false;
            for (const auto &l : livro::Linhas(livro::ArquivoLivro()))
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
        c.tela = std::make_unique<Tela>(
            contexto, std::deque<bool>{Entre(r, 0, 3) != 0},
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
            });
        c.tela->impressora->recusa = [&c](const std::string &linha) {
            if (c.linhaRecusada.empty() || linha != c.linhaRecusada)
                return false;
            c.linhaRecusada.clear();
            return true;
        };
        if (!Verificar(c, inicio - 1, "início"))
            resultado = 1;
        const bool detalhe = !qEnvironmentVariableIsEmpty("ZV_LIVRO_DETALHE");
        for (long passo = inicio; resultado == 0 && passo <= passos; ++passo) {
            livro::Anotar("inicio " + std::to_string(passo));
            c.passo = passo;
            if (c.nfce && passo == c.sefazForaAte + 1)
                Roteirizar(c, {}); // the authority back
            Rng sorteio = livro::Sorteio(semente, passo);
            const Acao &a = Sortear(c, sorteio);
            std::string nome = a.nome;
            const Falha *falha = nullptr;
            for (const auto &f : kFalhas)
                if (Entre(sorteio, 0, 999) < f.falha.peso && !c.sem.count(f.falha.nome) &&
                    (f.caixas & EsteCaixa(c)) != 0)
                    falha = &f.falha;
            if (falha) {
                nome += "+" + std::string(falha->nome);
                falha->armar(c, true);
            }
            a.fazer(c, sorteio);
            if (falha)
                falha->armar(c, false);
            if (!Verificar(c, passo, nome))
                resultado = 1;
            livro::Anotar("passo " + std::to_string(passo) + " " + nome);
            if (detalhe)
                std::cout << passo << ' ' << nome << ": " << c.s().TextoDisplay << " | total "
                          << Reais(Cents(c.s().cupom.TotalCupom.ToDouble())) << std::endl;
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
