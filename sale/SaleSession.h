#pragma once

// The sale without its screen: the open coupon's state, the till's settings, the local database and
// the ports to the world (screen, dialogs, windows, devices). The sale screen TfrmVenda is a thin layer
// that maps keys and controls onto these operations; the order module drives the same session.
//
// Operations keep the names of the screen's handlers (FecharCupom1Click, Abre_Venda, ...). Each area
// of the sale defines its operations in its own file (SaleSession_<Area>.cpp); the declarations below
// are grouped by area, and each area adds its members in its own marked block.

#include "app/ContextoFwd.h"
#include "platform/db/ConexaoFwd.h"
#include "sale/ControleCartoes.h"
#include "sale/ControleFechamento.h"
#include "sale/ControleImportacao.h"
#include "sale/ControlePosto.h"
#include "sale/ControleServidor.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/EmissorDocumento.h"
#include "sale/EnvioEmailNota.h"
#include "sale/FinalizacaoVenda.h"
#include "sale/JanelasVenda.h"
#include "sale/LocalizarProduto.h"
#include "sale/ModuloPedidos.h"
#include "sale/NotaPendente.h"
#include "sale/PagamentosVenda.h"
#include "sale/Ports.h"
#include "sale/Promocoes.h"
#include "sale/ReceiptPrinter.h"
#include "sale/RecoveryStore.h"
#include "sale/SaleGrid.h"
#include "sale/TillSettings.h"
// --- item entry and closing panel ---
#include "sale/ControleEntrada.h"
#include "sale/EntradaItem.h"
#include "sale/PainelPagamento.h"
#include "sale/PortaTEF.h"
#include "sale/TelaPainelFechamento.h"
// --- supervisor panel and cancellations ---
#include "sale/ControleCancelamento.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::sale {

// The ports a session owns, given by whoever creates it (the program's own are in screen/PortsQt.h); the
// screen is borrowed (the form registers itself).
struct SalePorts {
    std::unique_ptr<Pauser> pausa;
    std::unique_ptr<Clock> relogio;
    std::unique_ptr<Dialogs> dialogos;
    std::unique_ptr<Windows> janelas;
    std::unique_ptr<ProcessControl> processos;
    std::unique_ptr<InputLock> bloqueio;
    std::unique_ptr<FiscalStatus> fiscal;
    // --- further ports (add below; the constructor gives the missing ones a plain default) ---
    // Opening, lookup and registration: the receipt printer and the seller/product/price-table windows.
    std::unique_ptr<ReceiptPrinter> impressora;
    std::unique_ptr<JanelasVenda> janelasVenda;
    // Card payments: the main window's TEF (none: the till has no TEF client).
    std::unique_ptr<PortaTEF> tef;
};

class SaleSession : public ServicosVenda,
                    public PassosCancelamento,
                    public PassosFechamento,
                    public PassosEntrada,
                    public PassosFinalizacao {
public:
    // The data module (contexto.frmmodulo) must exist: the session works on its local connection. Every
    // port up to `fiscal` must be given (std::invalid_argument otherwise).
    SaleSession(app::TContexto &contexto, SalePorts portas);
    virtual ~SaleSession();
    SaleSession(const SaleSession &) = delete;
    SaleSession &operator=(const SaleSession &) = delete;

    // --- Context and ports -------------------------------------------------------------------------
    app::TContexto &contexto() override { return ctx_; }
    app::TVariaveisModulo &modulo();
    app::TVariaveisPrincipal &principal();
    app::Tfrmmodulo &dados();
    platform::db::Conexao &conexao();

    // The screen; without one (order module, tests of the core) every screen call is ignored.
    void DefinirTela(SaleScreen *tela);
    SaleScreen &tela() override { return *tela_; }
    Pauser &pausa() override { return *portas_.pausa; }
    Clock &relogio() override { return *portas_.relogio; }
    Dialogs &dialogos() override { return *portas_.dialogos; }
    Windows &janelas() override { return *portas_.janelas; }
    ProcessControl &processos() { return *portas_.processos; }
    InputLock &bloqueio() override { return *portas_.bloqueio; }
    FiscalStatus &fiscal() { return *portas_.fiscal; }
    SalePorts &portas() { return portas_; }
    ReceiptPrinter &impressora() override { return *portas_.impressora; }
    JanelasVenda &janelasVenda() override { return *portas_.janelasVenda; }
    PortaTEF &tef() override { return *portas_.tef; }

    // Runs a command of the key table. The hook, when set, sees the operation's name first and may
    // take it over (returns true): the order module's tracing and the tests of the key table use it.
    using Operacao = void (SaleSession::*)();
    void Comando(std::string_view nome, Operacao operacao);
    // ... a row that calls into an area of the sale (posto.Abastecimento1Click, ...).
    void Comando(std::string_view nome, const std::function<void()> &operacao);
    std::function<bool(std::string_view operacao)> Interceptar;

    // --- State of the open coupon -------------------------------------------------------------------
    // The sale in progress, its one holder: items as registered, cancelled and discounted, their sums,
    // the closing panel's payments, seller, number and the document issued for it; the grid shows it.
    Cupom cupomAberto;
    SaleGrid grid;                      // the 22-column sale grid
    std::vector<std::string> grid_topo; // the coupon's header lines
    CouponState cupom;
    // The item being entered: the lookup's, priced and edited at entry, or the one an import or the fuel
    // panel hands over. Registra_Item turns it into the coupon's item.
    ItemEntrada itemEntrada;
    EmissionState emissao;
    TillSettings parametros;
    RecoveryStore temp;
    // The display line as last written (kept here, so a session without a screen knows it too).
    std::string TextoDisplay = "                                    C A I X A    L I V R E";
    Cor CorDisplay = Cor::Branco;
    std::string TextoDisplayAnterior;
    Cor CorDisplayAnterior = Cor::Branco;
    int iImpressora = 0;
    // The number panel's mode while it is open (reprint, exchange or the coupon's number); empty when shut.
    std::string ModoPainelNumero;

    // --- The screen as a whole: creation, close check, display line, totals -------------------------
    // Creation: printer kind, order-module folder, consumer defaults, fiscal status label.
    void FormCreate();
    // The close check: false (with the message) while a coupon is open; otherwise the contingency
    // alert and the order module's program ended.
    bool FormClose();
    // With a coupon open: "CUPOM ABERTO!" on the display and true (what was asked waits for the coupon).
    bool RecusaCupomAberto();
    // What waits for the open coupon to end, from the keys or from the order program's commands: the
    // till's closing (Ctrl+F), the operator's (Ctrl+Shift+F), a withdrawal (Ctrl+R), a supply (Ctrl+S).
    enum class OperacaoCaixa { FechamentoCaixa, FechamentoOperador, Sangria, Suprimento };
    // The refusal of that operation while a coupon is open; empty when none is.
    std::string RecusaOperacaoCaixa(OperacaoCaixa operacao) const;
    // The screen's start when it shows (recovery of an unfinished sale).
    void FormShow();

    void Imprime_display(const std::string &texto, Cor cor) override;
    void Imprime_display_anterior() override;
    const std::string &textoDisplay() const override { return TextoDisplay; }
    // The screen of no coupon: controls, grid, consumer and the coupon's sums (ZerarValores).
    void Limpa_controles() override;
    // "Consumidor: " + name, and the CPF/CNPJ when the document has one.
    std::string TextoConsumidor() const;
    // The consumer chosen (Ctrl+I): shown, and kept with the open coupon for a resumption after a stop.
    void ConsumidorAlterado();
    void MostraLogo(bool mostrar) override;
    void DefineTipoImpressora(int tipo);
    void MarcaPdvAberto() override;
    void MostraCursor(bool mostrar);
    std::string FormataValor(const std::string &mascara, double valor) const override;
    // lb_total and lb_item from the coupon's sums.
    void AtualizaTotais() override;
    // No item in the open coupon, nor on the grid.
    void LimpaItensCupom();
    // A live item joins the open coupon and the grid shows it with that text; returns its grid row.
    int LancaItem(ItemCupom item, std::string texto) override;
    // Sets a step flag of the open coupon and its CUPOM_TEMP column.
    void MarcaEtapa(int indice);
    // The payment-form names of the closing panel's combos.
    std::vector<std::string> NomesFormasPagamento() const override;
    // "Data: dd/mm/yyyy ---- hh:nn:ss hrs".
    std::string TextoRelogio() const;
    // The order module's program (folder of the executable) and its command folder.
    std::string ProgramaModulo() const;
    std::string PastaComandosModulo() const;

    // --- Key table: main pop-up menu ---------------------------------------------------------------
    void Opes1Click();                 // F1
    void CancelarCupom1Click();        // F4
    void CancelarItem1Click();         // F5
    void ConsultadePreos1Click();      // F6
    void ConsultadeClientes1Click();   // F7
    void MenuFiscal2Click();           // F8
    void N4Click();                    // Ctrl+N
    void CaixaIndisponvel1Click();     // Ctrl+I
    void ImprimirdadosclienteClick();  // Ctrl+Shift+I
    void AcionaGaveta1Click();         // Ctrl+G
    void ReimprimirCupom1Click();      // Ctrl+Shift+P
    void Cupons1Click();               // Ctrl+P
    void MeiosdePagamento1Click();     // the payment-means report: no key or menu item opens it
    void abastClick();                 // Ctrl+A
    void alterar_num_cupomClick();     // Ctrl+Q
    void Recebimento1Click();          // Ctrl+B
    void troca_produtoClick();         // Ctrl+Shift+T
    void Fabricao1Click();             // Ctrl+F3
    void FecharCaixa1Click();          // Ctrl+F
    void FecharUsuario1Click();        // Ctrl+Shift+F
    void Suprimento1Click();           // Ctrl+S
    void Sangria1Click();              // Ctrl+R
    void rocarOperador1Click();        // Ctrl+O
    void EFModoAdministrativo1Click(); // Ctrl+T
    void EFCancelamento1Click();       // (Ctrl+C, second in menu order)
    void btnmodocontingenciaClick();
    void Retornar1Click();      // Esc
    void Sair1Click();          // F11
    void trocaImpressaoClick(); // Ctrl+F8

    // --- Timers ------------------------------------------------------------------------------------
    void timer_cargaTimer();
    void tmrModuloTimer();

    // --- Opening a coupon (SaleSession_Abertura.cpp) --------------------------------------------------
    // Opens a new coupon (number, CUPOM_TEMP row, receipt header, header lines, PDV_ABERTO); true when
    // it is open.
    bool Abre_Venda() override;
    // The consumer of an imported pre-sale, quote or fuel delivery.
    void ConsumidorImportado();
    // An integer column of this till's PARAMETROS row, read now (the item entry's, inside its transaction).
    int ParametroCaixa(const char *coluna) override;

    // --- Item entry, the scale, the lookup, the item's registration and discount (ControleEntrada) --
    ControleEntrada entrada;

    // --- Closing and payment panel (ControleFechamento) ---------------------------------------------
    ControleFechamento fechamento;

    // --- Finishing the sale and its records (FinalizacaoVenda, SaleSession_Finalizacao.cpp) ------------
    // The documents this program can issue (the screen registers them); a branch without one refuses.
    EmissoresDocumento emissores;
    // Every change to the open coupon (an item registered or cancelled, a discount, the closing panel
    // left) calls this: a receipt document issued for the coupon as it was, and held by no recorded sale,
    // is discarded with its outbox copy, so the next confirmation issues one for the sale as it stands. A
    // fiscal note stays with the coupon (it may already be valid at the tax authority).
    void CupomAlterado() override;
    // The confirmation with the closing panel's amounts; true when the sale was recorded.
    bool ConfirmarFechamento(const ValoresFechamento &valores, int tipoDescAcre) override;

    // --- The note by e-mail (EnvioEmailNota) ------------------------------------------------------
    EnvioEmailNota envioEmail;
    // --- Supervisor password panel (SaleSession_Cancelamento.cpp) ---------------------------------------
    // Supervisor panel modes (the panel's title text); the cancellations' are ControleCancelamento's.
    static constexpr const char *kModoAbrirGaveta = "Abrir Gaveta";
    // The mode of the supervisor panel while it is open (empty when closed).
    std::string ModoSenha;
    // The grid row the item cancellation and the item discount work on (the grid's selected row), -1 when
    // none.
    int LinhaSelecionada = -1;
    // Opens the supervisor panel in a mode: shown, titled, password emptied and focused.
    void AbrePainelSenha(const std::string &modo) override;
    void ed_senhaEnter();
    void ed_senhaExit();
    // Enter ('\r') checks the password, Esc ('\x1b') leaves.
    void ed_senhaKeyPress(char tecla);
    // --- Cancellations of an item and of the coupon (ControleCancelamento) --------------------------
    ControleCancelamento cancelamento;

    // --- The coupon's discount and promotions (SaleSession_Desconto.cpp) ----------------------------
    // DescontoCupom := the sum of the live items' item discounts.
    void SomaDescontosItens() override;
    // The sum of the live items' item discounts. The coupon's DescontoCupom is that plus the discount of
    // the closing panel (typed, or the promotions'), as the sale records it.
    base::Currency DescontosDosItens() const override;
    // DescontoCupom and AcrescimoCupom as the closing panel holds them now, the items' discounts kept, and
    // the panel's pair kept on the recovery row; the coupon's receipt is given up when they change.
    void TomaDescAcreDoPainel() override;
    // The panel's own discount and surcharge kept on the recovery row (a failure is logged).
    void GuardaDescAcre(base::Currency desconto, base::Currency acrescimo) override;
    // The coupon is bound to a note or CF-e that may be valid: its items, discount and surcharge are the
    // document's.
    bool CupomPresoAoDocumento() const override;
    // The open coupon holds card charges (approved or confirmed): its items, discount and surcharge stay as
    // the cards paid them until it is finished or cancelled. With `avisar` the cashier is told why.
    bool CupomPresoAosCartoes(bool avisar) override;
    // DescontoPromocaoCupom := the sum of the promotions of PROMOCAO valid now over the coupon's items.
    // Runs after every change of the live items (registered, imported, cancelled, discounted, resumed),
    // so a promotion never outlives the items that earned it.
    void AplicaPromocoes() override;
    // ... with the promotion rows already read (inside the item's transaction, so it commits once).
    void AplicaPromocoes(const std::vector<Promocao> &promocoes) override;

    // --- Reprint, goods exchange and the coupon's number (SaleSession_Comandos.cpp) -------------------
    // Opens the number panel in a mode, shown on the display line and kept with the panel: a later text on
    // the display (the change timer's) does not change what Enter does.
    void AbrePainelNumeroCupom(const char *modo);
    // Enter ('\r') acts by the panel's mode, Esc ('\x1b') leaves.
    void ed_numero_cupomKeyPress(char tecla);
    // The items the customer still holds of the finished coupon a typed number names (its NFC-e number on a
    // fiscal till), with today's prices; an empty list for no number or an unknown one; none for a
    // cancelled coupon.
    std::optional<TrocaCupom> ListaTroca(const std::string &texto);
    // Prints a finished coupon again (empty: the latest); true when something was sent to print.
    bool reimprime_cupom_fechado(const std::string &numcup);
    // Prints a reprinted document (the screen sets it over the DANFC-e component); failures throw.
    std::function<void(const ReimpressaoDocumento &)> ImprimirReimpressao;

    // --- Starting the screen and resuming an unfinished sale (SaleSession_Inicio.cpp) ---------------
    // The recovery: a coupon a crash interrupted (PDV_ABERTO "SIM", or its CUPOM_TEMP row left) is rebuilt
    // from its recovery rows and offered for continuing, or cancelled; true when it was resumed.
    bool RecuperaCupom();
    // The grid and totals of the open coupon rebuilt from its recovery rows.
    void RecuperaItensCupom(std::vector<ItemCupom> itens);
    // At least a whole day lies between the till's opening and now.
    bool CaixaDiaAnteriorAberto();
    // cupomAberto.documento written to the open coupon's recovery row (or cleared there), so that a sale
    // resumed after a stop is recorded with the document already issued; a failure is logged.
    void GuardaDocumentoCupom() override;
    // The certificate warnings of the screen's start (expired, or 15 days or less left); errors ignored.
    void AvisoCertificado();
    // A resumed coupon the operator cancels: its receipt document (kept or left by the stop) goes with it.
    void DescartaComprovanteRecuperado();
    // The resumed coupon's receipt file written before the stop let its recovery row name it becomes the
    // coupon's document (one sale, one receipt); a temporary file the stop caught halfway is removed.
    void AdotaComprovanteRecuperado();
    // --- Card payments through TEF (ControleCartoes) -------------------------------------------------
    ControleCartoes cartoes;

    // --- The back-office connection of the imports (ControleServidor) ------------------------------
    ControleServidor retaguarda;

    // --- Imports into a coupon (ControleImportacao; the sale's side in SaleSession_Importacao.cpp) ----
    ControleImportacao importacao;
    // Cancels the registered item of that number (a cancelled order of a table or comanda).
    void CancelaItemImportado(int numero);

    // --- Order module (SaleSession_Modulo.cpp) ------------------------------------------------------
    // The command-file handler of this session, made by the registered factory at the first tick (or
    // given by whoever drives the session).
    std::unique_ptr<ModuloPedidos> moduloPedidos;
    // Adds num + 1 to this till's next order number (PARAMETROS.MODULO_NUMPED) and to NumPedModulo; a
    // failure is only logged.
    void SomaNumPedidoModulo(int num);
    // Adds num (negative to take off) to this till's drink count (PARAMETROS.MODULO_MIRVENAS_NUMBAT); a
    // failure is only logged ("Erro ao somar num batidos: ").
    void SomaNumBatidoModulo(int num) override;
    // The screen's start in order-module mode with the till open: tmrModulo on and the order program
    // started when it does not run yet.
    void IniciaModuloPedidos();

    // --- Fuel deliveries (ControlePosto) ------------------------------------------------------------
    ControlePosto posto;
    // --- NFC-e emission (SaleSession_NFCe.cpp, EmissorNFCe) -----------------------------------------
    // The note of the open coupon that may be valid without a final answer known (NotaPendente).
    NotaPendente notaPendente;
    // While a note of the open coupon may be valid (sent without final answer, authorised, issued
    // offline), the coupon's items, discounts and payments stay as the note has them: true (with
    // "DOCUMENTO SENDO EMITIDO!" on the display) when a change is refused. For the payments only a note
    // without final answer counts: the panel still shows the payments it was issued with, whereas a panel
    // opened again after a printing error must take them anew.
    bool DocumentoSendoEmitido(bool pagamento = false) override;

private:
    void AposFechamento(); // after the closing window: the screen again, or its end
    VendaImportacao vendaImportacao();
    // The item-number panels (item cancel, item discount): their field keeps the focus until a way out
    // frees it, and the menu keys do not act while one is open (item entry gives them back). Esc closes
    // the panel and the item entry takes over.
    void entrarPainelItem() override;
    void sairPainelItem(Painel painel) override;
    void fecharPainelItem(Painel painel) override;
    // Whether the open coupon's items may change now (told on the display when it has none).
    bool itensAlteraveis() override;
    void AbreJanelaPlaca() override;
    std::string NotaDoCupomCancelada() override { return cancelamento.NotaDoCupomCancelada(); }
    void AcertaCancelamentosPendentes() override { cancelamento.AcertaCancelamentosPendentes(); }
    bool ImportacaoDesfeita() const override { return importacao.CupomNaoVendavel(); }

    app::TContexto &ctx_;
    SalePorts portas_;
    std::unique_ptr<SaleScreen> semTela_;
    SaleScreen *tela_;
};

} // namespace zv::sale
