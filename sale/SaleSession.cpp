/*
 * Drives the till's sale screen: it holds the open coupon, its grid and its status marks, and
 * turns the operator's commands into changes of these or into windows opened through the ports.
 * The constructor checks the ports and hands the same coupon to the parts that enter items, close
 * and cancel, so a change made by one is seen by the others. DefinirTela has to come before
 * FormCreate, since until then all screen output goes to the null screen. FormCreate then sets up
 * printer, menus, issuer and fiscal mode. Cash operations and closings ask RecusaOperacaoCaixa
 * first, because none of them may start over an open coupon.
 */
#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/EmissorComprovante.h"
#include "sale/EmissorNFCe.h"
#include "sale/VariaveisCliente.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zv::sale {

using platform::db::Query;

namespace {

// Works byte by byte; the unsigned char parameter keeps bytes above 127 from reaching toupper as
// negative values, which would be undefined.
std::string maiusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// The order module's name comes from a setting: it may name a program of the program folder only.
bool prefixoSeguro(const std::string &prefixo) {
    // "abc" passes; "", "a/b", "a\b" and "..abc" do not. FormCreate deletes files in the folder
    // built from this name, so a prefix that could lead elsewhere must fail here.
    return !prefixo.empty() && prefixo.find('/') == std::string::npos &&
           prefixo.find('\\') == std::string::npos && prefixo.find("..") == std::string::npos;
}

} // namespace

// The initializers already dereference contexto.frmmodulo, so the data module has to exist before
// a session is created. The grid keeps a reference to cupomAberto and draws its rows from it, so
// the coupon must live as long as the grid. Seven ports are mandatory and their absence throws;
// the printer, the sale's windows and the card port are filled in when null.
SaleSession::SaleSession(app::TContexto &contexto, SalePorts portas)
    : grid(cupomAberto), temp(contexto.frmmodulo->Local(), contexto.modulo.CodCaixa, contexto.frmmodulo.get(),
                              contexto.principal.InstanciaCupom),
      entrada(VendaEntrada{contexto, *this, *this, cupomAberto, grid, cupom, itemEntrada, LinhaSelecionada}),
      fechamento(VendaFechamento{*this, *this, cupomAberto, cupom, temp, notaPendente, cartoes}),
      envioEmail(*this), cancelamento(VendaCancelamento{contexto, *this, *this, cupomAberto, grid, cupom,
                                                        emissao, temp, notaPendente, LinhaSelecionada,
                                                        fechamento.VoltarFormas, cartoes, posto, importacao}),
      cartoes(*this, cupomAberto), retaguarda(*this), importacao(vendaImportacao()),
      posto(VendaPosto{*this, cupomAberto, itemEntrada, cupom, [this] { return Abre_Venda(); },
                       [this] { return entrada.Registra_Item(); },
                       [this] { fechamento.FecharCupom1Click(); }}),
      notaPendente(*this, temp), ctx_(contexto), portas_(std::move(portas)),
      semTela_(std::make_unique<NullScreen>()), tela_(semTela_.get()) {
    // The ports come from whoever creates the session (the program's own, the order module's, a
    // test's); the receipt printer and the sale's windows have plain defaults of their own.
    if (!portas_.pausa || !portas_.relogio || !portas_.dialogos || !portas_.janelas || !portas_.processos ||
        !portas_.bloqueio || !portas_.fiscal)
        throw std::invalid_argument("SaleSession: porta ausente");
    if (!portas_.impressora)
        portas_.impressora = std::make_unique<ReceiptPrinterRaw>(ctx_);
    if (!portas_.janelasVenda)
        portas_.janelasVenda = std::make_unique<JanelasVenda>();
    if (!portas_.tef)
        portas_.tef = std::make_unique<PortaTEF>();
    // Read here for the session's use: FormCreate and N4Click decide by this copy and do not go
    // back to the table.
    parametros = TillSettings::Ler(dados(), modulo().CodCaixa);
    cupomAberto.consumidor = ConsumidorPadrao();
    // The documents the finishing can issue (a branch without one refuses the sale).
    emissores.Registrar(std::make_unique<EmissorComprovante>(ctx_));
    emissores.Registrar(std::make_unique<EmissorNFCe>(ctx_));
}

SaleSession::~SaleSession() = default;

app::TVariaveisModulo &SaleSession::modulo() {
    return ctx_.modulo;
}
app::TVariaveisPrincipal &SaleSession::principal() {
    return ctx_.principal;
}
app::Tfrmmodulo &SaleSession::dados() {
    return *ctx_.frmmodulo;
}
platform::db::Conexao &SaleSession::conexao() {
    return ctx_.frmmodulo->Local();
}

// The screen is not owned. Passing null puts the null screen back, so tela() stays usable without
// a check; do this before a screen is destroyed while the session lives on.
void SaleSession::DefinirTela(SaleScreen *tela) {
    tela_ = tela ? tela : semTela_.get();
}

// Wraps the member function and goes through the other overload, so both forms of command meet the
// same interception.
void SaleSession::Comando(std::string_view nome, Operacao operacao) {
    Comando(nome, [this, operacao] { (this->*operacao)(); });
}

void SaleSession::Comando(std::string_view nome, const std::function<void()> &operacao) {
    // An interceptor that returns true has taken the command over and the operation does not run.
    // With no interceptor set, the operation runs directly.
    if (Interceptar && Interceptar(nome))
        return;
    operacao();
}

// --- The screen as a whole ---------------------------------------------------------------------------

void SaleSession::FormCreate() {
    MostraCursor(true);

    // DefineTipoImpressora ignores a value outside 0 to 2, so with such a setting the program
    // keeps the printer type it had.
    iImpressora = parametros.ImpressoraTipo;
    DefineTipoImpressora(iImpressora);

    if (!modulo().CargaData.empty())
        tela().MostrarCarga("Carga: " + modulo().CargaData + " às " + modulo().CargaHora);
    else
        tela().MostrarCarga("");

    if (modulo().ModuloAtivo) {
        // Files only: the folders stay for the order program.
        const std::string pasta = PastaComandosModulo();
        // An empty path means the prefix was refused, and then nothing is deleted. Otherwise files
        // at every depth go, hidden ones included; one that cannot be removed is passed over.
        if (!pasta.empty()) {
            QDirIterator it(QString::fromStdString(pasta), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                QFile::remove(it.next());
        }
    }

    // The setting works in reverse: 0 turns the pre-sale on, any other value turns it off.
    modulo().PreVendaAtiva = parametros.AtivaPreVenda == 0;
    tela().MostrarMenu(MenuVenda::PreVenda, modulo().PreVendaAtiva);
    tela().MostrarMenu(MenuVenda::OrdemServico, modulo().OSAtiva);

    LimpaItensCupom();
    grid_topo.clear();
    if (fechamento.telaPainel)
        fechamento.telaPainel->MostrarFormas(NomesFormasPagamento());
    MostraLogo(modulo().HabLogo);

    cupomAberto.consumidor = ConsumidorInicial();
    // The receipts and notes of this screen name the store's issuer.
    try {
        // A failure here is logged and the screen still opens, so the till can start without the
        // issuer's data having been loaded.
        dados().CarregaDadosEmitente();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao carregar os dados do emitente: ") + e.what());
    }

    // When the setting and the running fiscal instance differ, the NFC-e is still configured, but
    // the service is not queried and the mode label stays blank. The return keeps the online check
    // below from running.
    if (parametros.AtivaNFiscal != principal().InstanciaFiscal) {
        try {
            fiscal().ConfigurarNFCe();
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao configurar a NFC-e: ") + e.what());
        }
        tela().MostrarModo("", Cor::Branco);
        return;
    }
    try {
        if (parametros.NfceSat == 1) {
            // Set before the equipment is configured, so the mode stands even when one of the next
            // calls throws.
            emissao.ModoSAT = true;
            fiscal().ConfigurarSat();
            const bool online = fiscal().InicializarSat();
            tela().MostrarModo(online ? "S@T ONLINE" : "S@T OFFLINE", online ? Cor::Verde : Cor::Vermelho);
        } else {
            fiscal().ConfigurarNFCe();
            // Just status 107 counts as online; any other answer shows the offline label. An
            // exception does not stop the screen from opening either, it ends in the red label.
            const bool online = fiscal().StatusServico() == 107;
            tela().MostrarModo(online ? "SEFAZ ONLINE" : "SEFAZ OFFLINE",
                               online ? Cor::Verde : Cor::Vermelho);
        }
    } catch (const std::exception &) {
        tela().MostrarModo("SEFAZ OFFLINE", Cor::Vermelho);
    }
}

// An empty text means the operation may go on, so callers test for empty rather than for a flag.
// The operator's closing has no wording of its own and falls to the general text at the end.
std::string SaleSession::RecusaOperacaoCaixa(OperacaoCaixa operacao) const {
    if (!cupom.Aberto())
        return {};
    switch (operacao) {
    case OperacaoCaixa::FechamentoCaixa:
        return "CUPOM ABERTO! FINALIZE-O ANTES DO FECHAMENTO";
    case OperacaoCaixa::Sangria:
        return "CUPOM ABERTO! FINALIZE-O ANTES DA SANGRIA";
    case OperacaoCaixa::Suprimento:
        return "CUPOM ABERTO! FINALIZE-O ANTES DO SUPRIMENTO";
    case OperacaoCaixa::FechamentoOperador:
        break;
    }
    return "CUPOM ABERTO!";
}

// Returns true when the caller must stop. It holds the warning for 1.5 seconds, then puts the
// product prompt and the entry focus back so the sale can continue.
bool SaleSession::RecusaCupomAberto() {
    const std::string recusa = RecusaOperacaoCaixa(OperacaoCaixa::FechamentoOperador);
    if (recusa.empty())
        return false;
    Imprime_display(recusa, Cor::Amarelo);
    pausa().Pausar(1500);
    Imprime_display("INFORME O PRODUTO...", Cor::Branco);
    tela().FocarEntrada();
    return true;
}

// False keeps the screen open, which happens just for an open coupon. Pending notes merely raise
// an alert, and a failed count is logged, so a database error cannot keep the operator from
// leaving.
bool SaleSession::FormClose() {
    if (RecusaCupomAberto())
        return false;
    try {
        // SaleRecordWriter stores offline = 1 for an NFC-e issued in contingency and not yet
        // authorised; these are the rows counted here.
        Query q(conexao(), "select count(*) as contagem from cupom where offline = 1");
        q.exec();
        // The null test in the second query is needed because null <> 'S' is not true in SQL, so a
        // note with no mark would drop out of the count. A cancelled sale with offline = 1 is
        // counted by both queries.
        const long long contagem = q.next() ? q.inteiro("contagem") : 0;
        // Sales cancelled at the till whose contingency note still waits for its cancellation.
        Query c(conexao(), "select count(*) as contagem from cupom where cancelado = 1 and offline in (1, 3) "
                           "and (nfce_cancelada is null or nfce_cancelada <> 'S')");
        c.exec();
        const long long canceladas = c.next() ? c.inteiro("contagem") : 0;
        // With 2 waiting and 1 cancelled the text reads "Atenção! 2 notas estão em contingencia e
        // sem enviar! 1 canceladas no caixa...". With 0 and 1 it starts from plain "Atenção!" and
        // the second part follows.
        std::string texto = contagem > 0 ? "Atenção! " + std::to_string(contagem) +
                                               " notas estão em contingencia e sem enviar!"
                                         : "Atenção!";
        if (canceladas > 0)
            texto +=
                " " + std::to_string(canceladas) + " canceladas no caixa com cancelamento pendente na SEFAZ.";
        if (contagem > 0 || canceladas > 0)
            janelas().AlertaContingencia(texto);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao contar as notas em contingência: ") + e.what());
    }
    // Placed after the coupon check, so a refused closing leaves the order module running.
    if (modulo().ModuloAtivo)
        processos().EncerrarModulo();
    return true;
}

void SaleSession::Imprime_display(const std::string &texto, Cor cor) {
    // The current message is saved before it is replaced. One step back is kept, no more.
    TextoDisplayAnterior = TextoDisplay;
    CorDisplayAnterior = CorDisplay;
    TextoDisplay = texto;
    CorDisplay = cor;
    tela().EscreverDisplay(texto, cor);
    ctx_.logs.LogDisplay(texto);
    tela().Repintar();
}

void SaleSession::Imprime_display_anterior() {
    // Copies are needed: Imprime_display takes the text by reference and overwrites
    // TextoDisplayAnterior first, so passing the member itself would show the current message
    // again. After A and then B, this shows A and remembers B; a second call shows B.
    const std::string texto = TextoDisplayAnterior;
    const Cor cor = CorDisplayAnterior;
    Imprime_display(texto, cor);
}

// Grid rows draw their figures from the coupon's items by number, so the two are emptied together;
// a row left behind would point to an item that is gone.
void SaleSession::LimpaItensCupom() {
    cupomAberto.itens.clear();
    grid.Limpar();
}

int SaleSession::LancaItem(ItemCupom item, std::string texto) {
    // Taken before the item is moved away. The item enters the coupon before its row enters the
    // grid, because a view told of the new row may draw it at once from the coupon. The result is
    // the row's index, not the item number.
    const int numero = item.numero;
    cupomAberto.itens.push_back(std::move(item));
    return grid.AdicionarItem(numero, PapelLinha::Item, std::move(texto));
}

// Clears the coupon's data and the screen, but not the StatusCupom marks or the recovery row;
// whoever ends the coupon deals with those.
void SaleSession::Limpa_controles() {
    // The coupon has ended: the next one starts with the final consumer and no vehicle.
    cupomAberto.consumidor = ConsumidorFinal();
    cupomAberto.LimparIdentificacao();
    cupomAberto.ZerarValores();
    cupom.NumAbastecimento = 0;
    LimpaItensCupom();
    grid_topo.clear();
    tela().MostrarCabecalho(grid_topo);
    tela().LimparEntrada();
    for (CampoItem c : {CampoItem::Quantidade, CampoItem::Unitario, CampoItem::Total})
        tela().MostrarCampoItem(c, "");
    tela().MostrarTotais("R$ 0,00", "0");
    Imprime_display("             C A I X A    L I V R E", Cor::Branco);
    tela().MostrarVendedor("");
    tela().MostrarConsumidor("");
    MostraLogo(true);
    tela().FocarEntrada();
}

// With the logo disabled in the settings, this neither shows nor hides anything.
void SaleSession::MostraLogo(bool mostrar) {
    if (modulo().HabLogo)
        tela().MostraLogo(mostrar);
}

// The range check protects the cast to the printer enum; an invalid type leaves both the icon and
// the current printer as they were.
void SaleSession::DefineTipoImpressora(int tipo) {
    if (tipo < 0 || tipo > 2)
        return;
    tela().IconeImpressora(tipo);
    principal().TipoImpressora = static_cast<app::TImpressora>(tipo);
}

// Stores the mark as it stands in memory, so the status has to be set before this is called.
void SaleSession::MarcaPdvAberto() {
    temp.MarcaPdvAberto(cupom.StatusCupom[kCupomAberto]);
}

void SaleSession::MostraCursor(bool mostrar) {
    tela().MostraCursor(mostrar);
}

// Rounds to the configured number of decimals before the mask is applied, so the mask works on the
// rounded amount and not on the raw double.
std::string SaleSession::FormataValor(const std::string &mascara, double valor) const {
    return base::FormatarValorBr(base::ArredondarABNT(valor, ctx_.modulo.CasasDecimais, 0.00001), mascara);
}

// Shows the coupon's total and item count as they are and calculates nothing, so call it after
// they have been updated.
void SaleSession::AtualizaTotais() {
    tela().MostrarTotais("R$ " + FormataValor(cupom.MascaraValor, cupomAberto.total.ToDouble()),
                         std::to_string(cupomAberto.quantidadeItens));
}

// An index outside the range from kTotalizado to kFinalizado is ignored, which also keeps a
// negative one from becoming a huge array index after the cast. The mark is set in memory and then
// handed to the recovery store.
void SaleSession::MarcaEtapa(int indice) {
    if (indice < kTotalizado || indice > kFinalizado)
        return;
    cupom.StatusCupom[static_cast<size_t>(indice)] = true;
    temp.TEMP_EDIT(EtapaStatus(indice));
}

// The payment names offered to the operator. Comparison is on the trimmed, upper-case name but the
// original case is returned: " Dinheiro " gives "Dinheiro", while "Troco" and blank names are left
// out.
std::vector<std::string> SaleSession::NomesFormasPagamento() const {
    std::vector<std::string> nomes;
    for (const auto &f : ctx_.frmmodulo->tbForma_Pgto) {
        const std::string nome = base::Aparar(f.Nome);
        const std::string m = maiusculas(nome);
        if (!nome.empty() && m != "VALOR RECEBIDO" && m != "TROCO")
            nomes.push_back(nome);
    }
    return nomes;
}

std::string SaleSession::TextoRelogio() const {
    return "Data: " +
           portas_.relogio->Agora().toString(QStringLiteral("dd/MM/yyyy ---- hh:mm:ss")).toStdString() +
           " hrs";
}

// Prefix "abc" gives "abc_module" in the program's folder; a refused prefix gives an empty text,
// which callers must check before using the path.
std::string SaleSession::ProgramaModulo() const {
    const std::string &prefixo = ctx_.modulo.PrefixoSistema;
    if (!prefixoSeguro(prefixo))
        return {};
    return platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), prefixo + "_module");
}

std::string SaleSession::PastaComandosModulo() const {
    const std::string &prefixo = ctx_.modulo.PrefixoSistema;
    if (!prefixoSeguro(prefixo))
        return {};
    return platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), prefixo + "_module/Comandos");
}

// --- Key table: the commands of the screen itself --------------------------------------------------

void SaleSession::Opes1Click() {
    tela().AbrirMenu("pop_principal", 60, 330);
}

void SaleSession::ConsultadePreos1Click() {
    Imprime_display("Consulta de Preço", Cor::Branco);
    janelas().ConsultaPreco();
    Imprime_display_anterior();
}

void SaleSession::ConsultadeClientes1Click() {
    Imprime_display("Consulta Cliente", Cor::Branco);
    janelas().ConsultaClientes();
    Imprime_display_anterior();
}

void SaleSession::MenuFiscal2Click() {
    if (cupom.Aberto()) {
        Imprime_display("DOCUMENTO SENDO EMITIDO!", Cor::Amarelo);
        pausa().Pausar(1000);
        Imprime_display("INFORME O PRODUTO...", Cor::Branco);
        return;
    }
    janelas().MenuFiscal();
}

// Uses the same test as FormCreate, so the list that opens matches the mode the screen started in.
void SaleSession::N4Click() {
    if (parametros.AtivaNFiscal == principal().InstanciaFiscal)
        janelas().GerenciadorNFCe();
    else
        janelas().ListaComprovantes();
}

// The window is handed the open coupon's own consumer, so the label and the saved coupon have to
// be brought up to date afterwards.
void SaleSession::CaixaIndisponvel1Click() {
    janelas().LocalizaCliente(cupomAberto.consumidor);
    ConsumidorAlterado();
}

std::string SaleSession::TextoConsumidor() const {
    const auto &c = cupomAberto.consumidor;
    return "Consumidor: " + c.nome + (c.cpf.empty() ? "" : " - CPF/CNPJ: " + c.cpf);
}

// With no coupon open there is nothing to save, so just the label changes. When saving fails the
// sale goes on with the consumer held in memory, and the failure goes to the log.
void SaleSession::ConsumidorAlterado() {
    tela().MostrarConsumidor(TextoConsumidor());
    if (!cupom.Aberto())
        return;
    try {
        temp.GuardaCupom(cupomAberto);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao guardar o consumidor do cupom: ") + e.what());
    }
}

void SaleSession::ImprimirdadosclienteClick() {
    // An empty CPF is taken as no customer identified yet, so one is searched for first. The
    // selected code is cleared beforehand: a code left from an earlier search would otherwise pass
    // for a choice when the operator leaves the window without one.
    if (cupomAberto.consumidor.cpf.empty()) {
        modulo().ClienteSelCodigo.clear();
        janelas().LocalizaCliente(cupomAberto.consumidor);
        ConsumidorAlterado();
        if (modulo().ClienteSelCodigo.empty())
            return;
    }
    Query q(conexao(), "select * from cliente where codigo = :codigo");
    q.bind(":codigo", cupomAberto.consumidor.codigo);
    q.exec();
    // A consumer whose code is not in the customer table has no row to print from, so the command
    // ends without a report.
    if (!q.next())
        return;
    janelas().ImprimirRelatorio("InformacoesCliente.fr3", VariaveisCliente(&q));
}

void SaleSession::Cupons1Click() {
    janelas().ListaVendas();
}

void SaleSession::MeiosdePagamento1Click() {
    janelas().MeiosPagamento();
}

void SaleSession::Fabricao1Click() {
    Imprime_display("FABRICAÇÃO INDISPONÍVEL NESTE CAIXA", Cor::Amarelo);
}

void SaleSession::FecharCaixa1Click() {
    if (const std::string recusa = RecusaOperacaoCaixa(OperacaoCaixa::FechamentoCaixa); !recusa.empty()) {
        Imprime_display(recusa, Cor::Vermelho);
        return;
    }
    tela().Ocultar();
    // The password is asked for just when the settings require it. If it is refused no closing
    // runs, yet AposFechamento is still called, because the screen was hidden above and someone
    // has to show it again.
    if (!modulo().AutorizaFechamento || janelas().SenhaSupervisor())
        janelas().Fechamento(true);
    AposFechamento();
}

void SaleSession::FecharUsuario1Click() {
    // The operator's period ends with no coupon of it left open.
    if (RecusaCupomAberto())
        return;
    // Unlike the till's closing, this one asks for no supervisor password; the false argument
    // tells the closing window which of the two it is.
    tela().Ocultar();
    janelas().Fechamento(false);
    AposFechamento();
}

void SaleSession::AposFechamento() {
    // After a closing the screen ends; the main window brings the login back.
    if (principal().FechamentoConcluido)
        tela().Fechar();
    else
        tela().Exibir();
}

void SaleSession::Suprimento1Click() {
    if (const std::string recusa = RecusaOperacaoCaixa(OperacaoCaixa::Suprimento); !recusa.empty()) {
        Imprime_display(recusa, Cor::Vermelho);
        return;
    }
    // The password comes after the open-coupon check, so a supervisor is not called for an
    // operation that would be refused anyway.
    if (janelas().SenhaSupervisor())
        janelas().Suprimento();
}

void SaleSession::Sangria1Click() {
    if (const std::string recusa = RecusaOperacaoCaixa(OperacaoCaixa::Sangria); !recusa.empty()) {
        Imprime_display(recusa, Cor::Vermelho);
        return;
    }
    if (janelas().SenhaSupervisor())
        janelas().Sangria();
}

void SaleSession::rocarOperador1Click() {
    principal().ModoSenha = "001";
    // A login given up leaves the operator's name on the screen unchanged.
    if (!janelas().Login())
        return;
    tela().MostrarOperador(principal().NomeOperador.substr(0, 10));
    dialogos().CaixaMensagem("Troca efetuada com sucesso!", "Aviso", platform::ui::InfoDialogo::Tipo::Info);
}

void SaleSession::EFModoAdministrativo1Click() {
    tef().ADM();
}

// The card client's own cancellation lives in its administrative menu; the item only points there, so a
// click never passes in silence.
void SaleSession::EFCancelamento1Click() {
    dialogos().ExibeDialogo("Para cancelar uma transação de cartão, use o Modo Administrativo (Ctrl+T) e "
                            "escolha o cancelamento no menu do TEF.",
                            "TEF", app::tdtInfo);
}

void SaleSession::Retornar1Click() {
    entrada.PararLeituraBalanca(); // focuses ed_barra
}

void SaleSession::Sair1Click() {
    // With the order module active the screen closes without asking; otherwise the operator has to
    // confirm.
    if (!modulo().ModuloAtivo &&
        !dialogos().ExibeDialogo("Confirma a saída do sistema?", "Zorvanatec", app::tdtPergunta))
        return;
    tela().Fechar();
}

void SaleSession::trocaImpressaoClick() {
    // Each click moves to the next type: from 0 to 1, from 1 to 2, then back to 0.
    iImpressora += 1;
    DefineTipoImpressora(iImpressora);
    temp.GravarImpressoraTipo(iImpressora);
    principal().iImpressora = iImpressora;
    static constexpr const char *kTipos[] = {"SEM IMPRESSORA", "IMPRESSORA NÃO FISCAL", "IMPRESSORA FISCAL"};
    if (iImpressora >= 0 && iImpressora <= 2)
        Imprime_display(std::string("TIPO DE IMPRESSÃO: ") + kTipos[iImpressora], Cor::Amarelo);
    // After type 2 the counter drops to -1 so that the next click's increment gives 0. This comes
    // last, after the value was saved and copied, so the settings hold 2 and not -1.
    if (iImpressora >= 2)
        iImpressora = -1;
}

void SaleSession::timer_cargaTimer() {
    try {
        // The second argument carries the filter and the order along with the table name, and the
        // helper returns the complete query text.
        Query q(conexao(), dados().PrimeiraLinha("CARGA_DATA, CARGA_HORA",
                                                 "CONFIG WHERE PARNOM IS NULL ORDER BY CODIGO"));
        q.exec();
        // Before the first load the row holds no date: the label stays empty, as at the show.
        if (q.next() && !q.texto("CARGA_DATA").empty())
            tela().MostrarCarga("Carga: " + q.texto("CARGA_DATA") + " às " + q.texto("CARGA_HORA"));
    } catch (const std::exception &) {
        // The label keeps its text until the next reading.
    }
}

} // namespace zv::sale
