#pragma once

// What the sale session needs of the world around it: the screen, the clock and pauses, dialogs, the
// windows of the other subsystems, processes, the input lock and the fiscal services. The session owns
// one of each; the program gets the real ones (screen/PortsQt.h), tests their fakes. Further ports
// (receipt printer, drawer, scale, TEF, ...) are added here by the code that first needs them.

#include "app/ConsumidorDocumento.h"
#include "app/TipoDialogo.h"
#include "platform/ui/InfoDialogo.h"

#include <QByteArray>
#include <QDateTime>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zv::sale {

// Colours of the display line and the labels.
enum class Cor { Branco, Vermelho, Amarelo, Verde, Preto, Azul };

// The three edits of the item being entered.
enum class CampoItem { Quantidade, Unitario, Total };

// The panels laid over the item area, each with its prompt and one field: the supervisor's password, the
// number of the item to cancel or to discount (then its value), a coupon's number, the exchange voucher.
enum class Painel { SenhaSupervisor, CancelarItem, DescontoItem, NumeroCupom, VoucherTroca };

// The main menu's entries the till's settings offer or withdraw.
enum class MenuVenda { PreVenda, OrdemServico };

// The sale screen as the session sees it: what changed in the sale, told as events (totals, the item being
// entered, the fiscal mode, a panel asking for a value, ...), and the few things read back from it (what
// the cashier typed). How each is shown is the screen's.
class SaleScreen {
public:
    virtual ~SaleScreen() = default;
    // Writes the display line `lb_produto` (the session keeps the previous text and logs it).
    virtual void EscreverDisplay(const std::string &texto, Cor cor) = 0;
    // The coupon's sums changed: its total ("R$ 9,00") and its item count, as shown.
    virtual void MostrarTotais(const std::string & /*total*/, const std::string & /*itens*/) {}
    // The consumer's and the seller's lines ("" clears them).
    virtual void MostrarConsumidor(const std::string & /*texto*/) {}
    virtual void MostrarVendedor(const std::string & /*texto*/) {}
    // The fiscal mode ("SEFAZ ONLINE", "EM CONTINGENCIA", "" for none) in its colour.
    virtual void MostrarModo(const std::string & /*texto*/, Cor /*cor*/) {}
    // The last product load ("Carga: 14/12/2026 às 08:00", "" for none) and the operator's name.
    virtual void MostrarCarga(const std::string & /*texto*/) {}
    virtual void MostrarOperador(const std::string & /*nome*/) {}
    // The coupon's header lines, as the receipt printer has them (with its markup).
    virtual void MostrarCabecalho(const std::vector<std::string> & /*linhas*/) {}
    virtual void MostrarMenu(MenuVenda /*menu*/, bool /*visivel*/) {}
    virtual void HabilitarMenu(MenuVenda /*menu*/, bool /*habilitado*/) {}

    // --- the item entry ---
    // The entry line: the code or quantity the cashier types, written for them ("" clears it), focused,
    // and read.
    virtual void EscreverEntrada(const std::string & /*texto*/) {}
    void LimparEntrada() { EscreverEntrada({}); }
    virtual void FocarEntrada() {}
    virtual std::string TextoDigitado() const { return {}; }
    // One value of the item being entered, as the session formatted it ("1,500", "4,50"; "" clears it),
    // and the value as the cashier left it (the edits may be open to typing).
    virtual void MostrarCampoItem(CampoItem /*campo*/, const std::string & /*texto*/) {}
    virtual std::string CampoItemDigitado(CampoItem /*campo*/) const { return {}; }
    virtual void FocarCampoItem(CampoItem /*campo*/) {}
    // The item area (entry and coupon lines) taken out of use while the closing panel is open.
    virtual void HabilitarAreaItens(bool /*habilitada*/) {}
    // The coupon's lines take the focus (the row just selected shows).
    virtual void FocarGrade() {}

    // --- the panels ---
    // Shows a panel with its field holding `valor` and focused, its Yes/No question hidden.
    virtual void AbrirPainel(Painel /*painel*/, const std::string & /*valor*/) {}
    virtual void FecharPainel(Painel /*painel*/) {}
    // The panel's prompt ("Número do Item:", the password's mode).
    virtual void RotuloPainel(Painel /*painel*/, const std::string & /*texto*/) {}
    // The panel's field: what the cashier typed, written over, focused again.
    virtual std::string ValorPainel(Painel /*painel*/) const { return {}; }
    virtual void DefinirValorPainel(Painel /*painel*/, const std::string & /*valor*/) {}
    virtual void FocarPainel(Painel /*painel*/) {}
    // The panel asks Yes/No in place of its field, Yes focused.
    virtual void ConfirmarNoPainel(Painel /*painel*/) {}

    // The form's pop-up menu, whose shortcuts act: "pop_principal", "pop_fechamento" or "" (none).
    virtual void MenuAtivo(const std::string &menu) = 0;
    virtual std::string MenuAtivo() const = 0;
    // Opens a pop-up menu at a point of the form.
    virtual void AbrirMenu(const std::string &menu, int x, int y) = 0;
    // Starts (optionally with a new interval) or stops one of the form's timers.
    virtual void Timer(const std::string &timer, bool ativo, int intervaloMs = -1) = 0;
    // Lets the screen repaint before a long step (no user input is handled meanwhile).
    virtual void Repintar() = 0;
    // The printer-kind icon: 0 grey, 1 green, 2 yellow.
    virtual void IconeImpressora(int tipo) = 0;
    virtual void MostraLogo(bool mostrar) = 0;
    // The photo of the product just looked up (image file bytes); empty hides it.
    virtual void FotoProduto(const QByteArray & /*imagem*/) {}
    virtual void MostraCursor(bool mostrar) = 0;
    // The button "CANCELAR TEF (ESC)" shown while card transactions run, hidden after them.
    virtual void BotaoCancelarTef(bool /*visivel*/) {}
    // Hides / shows the form around another modal window (till closing).
    virtual void Ocultar() = 0;
    virtual void Exibir() = 0;
    // Minimises the form and the main window behind it (the order program asks for the desktop).
    virtual void Minimizar() { Ocultar(); }
    // Asks the form to close (it goes through the session's close check).
    virtual void Fechar() = 0;
};

// The screen of a session that has none: every call is ignored.
class NullScreen : public SaleScreen {
public:
    void EscreverDisplay(const std::string &, Cor) override {}
    void MenuAtivo(const std::string &menu) override { menu_ = menu; }
    std::string MenuAtivo() const override { return menu_; }
    void AbrirMenu(const std::string &, int, int) override {}
    void Timer(const std::string &, bool, int) override {}
    void Repintar() override {}
    void IconeImpressora(int) override {}
    void MostraLogo(bool) override {}
    void MostraCursor(bool) override {}
    void Ocultar() override {}
    void Exibir() override {}
    void Fechar() override {}

private:
    std::string menu_;
};

// Pauses after a message (1, 1.5, 2 s); the screen repaints meanwhile.
class Pauser {
public:
    virtual ~Pauser() = default;
    virtual void Pausar(int ms) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Agora() const = 0;
};

// The program's dialogs.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual bool ExibeDialogo(const std::string &texto, const std::string &titulo, app::TfrmDialogTipo tipo,
                              bool forcar = false, int espera = 0) = 0;
    // A plain message box; true for OK / Yes.
    virtual bool CaixaMensagem(const std::string &texto, const std::string &titulo,
                               platform::ui::InfoDialogo::Tipo tipo, bool simNao = false) = 0;
    // The input box with one edit; true (with the text in `valor`) when confirmed.
    virtual bool CaixaEntrada(const std::string & /*titulo*/, const std::string & /*rotulo*/,
                              std::string & /*valor*/) {
        return false;
    }
};

// One item of a finished coupon the customer still holds, offered for exchange, its texts as the exchange
// grid shows them (QT the quantity held, Total what returning all of it is worth).
struct ItemTroca {
    int item = 0; // CUPOM_ITEM.ITEM
    std::string nome, precoUnit, qtde, total, codigo;
    long long totalCentavos = 0;
    long long retida = 0;   // the quantity held, in ten-thousandths
    bool porUnidade = true; // returned by whole units; a weighed (fractional) line goes back whole
};

// The coupon handed to the exchange window: its NUMERO (empty when none was found) and the items still
// held.
struct TrocaCupom {
    std::string scod_cupom;
    std::vector<ItemTroca> itens;
    bool trocado = false; // its exchanges took everything back: nothing is listed
};

// A finished coupon's document printed again from its XML file: an NFC-e without its item lines on the
// receipt printer, or a receipt (`comprovante`) with its template on the system's current printer.
struct ReimpressaoDocumento {
    std::string arquivo;
    bool comprovante = false;
    std::string impressora{}; // NFC-e: PortaImpressora
    std::string modelo{};     // receipt: template file under the program's "Report" folder
};

// The modal windows of the other subsystems that the sale screen opens. A window not built yet does
// nothing and answers false.
class Windows {
public:
    virtual ~Windows() = default;
    virtual bool SenhaSupervisor() { return false; } // true when a supervisor accepted
    virtual bool Login() { return false; }           // the login form with ModoSenha set; LoginOk
    virtual void ConsultaPreco() {}
    virtual void ConsultaClientes() {}
    // The customer locator: the chosen customer, or the CPF/CNPJ alone, into the consumer it is handed
    // (the open coupon's); left as it was when nothing is chosen.
    virtual void LocalizaCliente(app::ConsumidorDocumento & /*consumidor*/) {}
    virtual void MenuFiscal() {}
    virtual void GerenciadorNFCe() {}
    virtual void ListaComprovantes() {}
    virtual void ListaVendas() {}
    virtual void MeiosPagamento() {}
    virtual void Fechamento(bool /*bFecharCaixa*/) {}
    virtual void Sangria() {}
    virtual void Suprimento() {}
    virtual void AberturaCaixa() {} // the till opening; CaixaAberto once it opened
    virtual void ContasReceber() {}
    virtual void Abastecimentos() {}
    virtual void TefAdministrativo() {}
    // The goods exchange window over a finished coupon's items.
    virtual void TrocaMercadoria(const TrocaCupom & /*troca*/) {}
    // Prints a report template of the program's "Report" folder with its variables, without a printer
    // dialog.
    using Variaveis = std::vector<std::pair<std::string, std::string>>;
    virtual void ImprimirRelatorio(const std::string & /*modelo*/, const Variaveis & /*variaveis*/) {}
    // The main window's alert label (unsent contingency notes).
    virtual void AlertaContingencia(const std::string & /*texto*/) {}
    // Asks the program to end (the sale screen cannot work, e.g. without an issuer).
    virtual void EncerrarPrograma() {}
    // The operator's wait window with a text ("Aguarde! ..."); an empty text hides it.
    virtual void MensagemOperador(const std::string & /*texto*/) {}
};

// The order module's program: started and ended by this program only, by its own process.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Starts the program (a path, no shell) with its arguments; false when it could not start.
    virtual bool IniciarModulo(const std::string &programa) = 0;
    virtual bool ModuloEmExecucao() const = 0;
    // Ends the program this control started, if it still runs; other processes are never touched.
    virtual void EncerrarModulo() = 0;
};

// Keyboard and mouse of the program's windows held back while a document is issued.
class InputLock {
public:
    virtual ~InputLock() = default;
    virtual void Bloquear(bool bloquear) = 0;
};

// The input locked for a scope: every way out of it releases the input.
class EntradaBloqueada {
public:
    explicit EntradaBloqueada(InputLock &bloqueio) : bloqueio_(bloqueio) { bloqueio_.Bloquear(true); }
    ~EntradaBloqueada() { bloqueio_.Bloquear(false); }
    EntradaBloqueada(const EntradaBloqueada &) = delete;
    EntradaBloqueada &operator=(const EntradaBloqueada &) = delete;

private:
    InputLock &bloqueio_;
};

// What the screen's creation asks of the NF-e and SAT components. Failures throw.
class FiscalStatus {
public:
    virtual ~FiscalStatus() = default;
    virtual void ConfigurarNFCe() = 0;
    // The authority's answer code to the service-status request (107: in operation).
    virtual int StatusServico() = 0;
    virtual void ConfigurarSat() = 0;
    // Initialises the SAT equipment when it is not yet; true when it reports itself initialised.
    virtual bool InicializarSat() = 0;
    // The expiry of the certificate the NF-e component is configured with; raises when none can be
    // loaded.
    virtual QDateTime ValidadeCertificado() {
        throw std::runtime_error("Certificado digital não configurado");
    }
};

} // namespace zv::sale
