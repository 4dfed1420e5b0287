#include "orders/PedidoVenda.h"

#include "app/Contexto.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "backoffice/ConsultaCliente.h"
#include "orders/ModuloComandos.h"
#include "orders/RotinasModulo.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/RecoveryStore.h"
#include "sale/SaleSession.h"

#include <QString>

#include <filesystem>

namespace zv::orders {

namespace fs = std::filesystem;
using platform::db::Query;
using sale::CampoPainel;

namespace {

constexpr size_t kMaximoPagamentos = 3;
constexpr const char *kDocumentoSendoEmitido = "Erro de cancelamento de cupom : 'DOCUMENTO SENDO EMITIDO!'";

std::string erroVenda(const std::string &texto) {
    return "Erro na venda : '" + texto + "'";
}

std::string cupomDeOutroPedido(const std::string &dono) {
    return "Cupom aberto pelo pedido " + dono + ", aguardando CONTINUA ou CANCELA";
}

// Names joined as the tickets print them: "name, " after each.
template <typename Lista, typename Nome> std::string juntar(const Lista &lista, Nome nome) {
    std::string r;
    for (const auto &x : lista)
        r += nome(x) + ", ";
    return r;
}

} // namespace

bool ExtraCobrado(const std::string &codigo) {
    const QString c = QString::fromStdString(codigo);
    return c.size() < 4 || c[3] != QLatin1Char('B');
}

PedidoModulo LerPedidoModulo(const NoXml &raiz) {
    if (raiz.filhos.size() < 2)
        throw EModulo("Pedido sem cabeçalho ou sem pagamentos.");
    PedidoModulo p;
    const NoXml &cabecalho = raiz.filhos[0];
    const auto campo = [&cabecalho](size_t i) -> const std::string & {
        if (i >= cabecalho.filhos.size())
            throw EModulo("Campo " + std::to_string(i) + " do cabeçalho do pedido não encontrado.");
        return cabecalho.filhos[i].texto;
    };
    p.ImprimeDanfe = LerBooleano(campo(0));
    p.Entrega = LerBooleano(campo(1));
    p.Fiscal = LerBooleano(campo(2));
    p.Desconto = LerDecimalRegional(campo(3));
    p.Acrescimo = LerDecimalRegional(campo(4));
    p.Cliente = campo(5);
    p.NomeOuDocumento = campo(6);
    if (p.Entrega)
        p.Frete = LerDecimalRegional(campo(7));
    p.NomeParaTickets = LerBooleano(campo(8));

    // The panel has three payment fields: an order with more would be sold without some of them.
    const auto &pagamentos = raiz.filhos[1].filhos;
    if (pagamentos.empty())
        throw EModulo(erroVenda("Pedido sem forma de pagamento"));
    if (pagamentos.size() > kMaximoPagamentos)
        throw EModulo(erroVenda("Pedido com " + std::to_string(pagamentos.size()) +
                                " formas de pagamento, o caixa aceita até 3"));
    for (const auto &pg : pagamentos)
        p.Pagamentos.push_back({static_cast<int>(LerInteiro(pg.TextoFilho("tipo"))),
                                LerDecimalRegional(pg.TextoFilho("valor"))});

    for (size_t i = 2; i < raiz.filhos.size(); ++i) {
        const NoXml &d = raiz.filhos[i];
        PedidoModulo::Bebida b;
        const NoXml *batido = d.Filho("batido");
        if (!batido)
            throw EModulo("Node \"batido\" não encontrada.");
        b.codigo = batido->TextoFilho("codigo");
        b.tipo = batido->TextoFilho("tipo");
        b.tamanho = d.TextoFilho("tamanho");
        if (const NoXml *frutas = d.Filho("Frutas"))
            for (const auto &f : frutas->filhos)
                b.frutas.push_back(f.TextoFilho("nome"));
        if (const NoXml *extras = d.Filho("extras"))
            for (const auto &x : extras->filhos)
                b.extras.push_back({x.TextoFilho("descricao"), x.TextoFilho("codigo")});
        p.Bebidas.push_back(std::move(b));
    }
    return p;
}

TPedidoVenda::TPedidoVenda(TModuloComandos &modulo, sale::SaleSession &sessao)
    : modulo_(modulo), s_(sessao) {}

std::string TPedidoVenda::arquivoPedido(const std::string &id) const {
    if (!IdentificadorSeguro(id))
        throw EModulo("Identificador de comando inválido.");
    return platform::os::JuntarCaminho(modulo_.PastaComandos(), "ENV" + id + ".xml");
}

void TPedidoVenda::Executar(const std::string &texto, const std::string &id) {
    if (texto == "CANCELA") {
        const std::string arquivo = arquivoPedido(id);
        // The coupon another order left open is that order's to give up: neither it nor this order's file
        // is touched.
        const std::string dono = pedidoDoCupom();
        if (!dono.empty() && dono != id)
            throw EModulo("Erro de cancelamento de cupom : '" + cupomDeOutroPedido(dono) + "'");
        // Refused before the order is given up: the order program keeps it until the till settles it.
        if (s_.cupom.Aberto() && s_.DocumentoSendoEmitido())
            throw EModulo(kDocumentoSendoEmitido);
        std::error_code e;
        fs::remove(arquivo, e);
        modulo_.RespondeModulo(99, "CANCELA", "", id);
        cancelarCupomAberto();
        return;
    }
    if (texto != "REALIZAR" && texto != "CONTINUA")
        return;
    const std::string arquivo = arquivoPedido(id);
    // Sold already (a stop came after its sale, before its files were deleted): answered as sold again.
    if (const std::optional<std::string> numero = pedidoVendido(id)) {
        std::error_code e;
        fs::remove(arquivo, e);
        modulo_.RespondeModulo(99, "REALIZADA", *numero, id);
        return;
    }
    // Sold and then cancelled at the till: the cashier undid that sale, and the same order is never sold
    // again on its own. The order program gives it up (CANCELA) or sends it as a new order.
    if (const std::optional<std::string> cupom = pedidoCancelado(id))
        throw EModulo(erroVenda("O pedido " + id + " foi vendido no cupom " + *cupom +
                                ", que foi cancelado no caixa. Ele não é vendido de novo."));
    // The coupon another order left open is that order's until its own CONTINUA or CANCELA: never added
    // to, nor given up for another order.
    const std::string dono = pedidoDoCupom();
    if (!dono.empty() && dono != id)
        throw EModulo(erroVenda(cupomDeOutroPedido(dono)));
    // A coupon a failed attempt left open is given up before the order is replayed; so is the order's own
    // coupon found open again (a stop while its tickets printed), never added to a second time.
    if (texto == "CONTINUA" || dono == id)
        cancelarCupomAberto();

    // Only a regular file is read: a link, pipe or folder of that name is set aside as not there.
    const std::optional<std::string> conteudo = modulo_.LerArquivoEntregue(arquivo);
    if (!conteudo) {
        modulo_.RespondeModulo(-1, "OK", "", id);
        return;
    }
    const PedidoModulo pedido = LerPedidoModulo(modulo_.LerXmlArquivo(arquivo, *conteudo));

    // The order chooses the kind of document, its printing and the delivery of its own sale only: the
    // operator's next sale is the till's own again, whatever became of the order.
    struct Restaurar {
        sale::SaleSession &s;
        int instancia = s.principal().InstanciaFiscal;
        bool imprimir = s.emissao.ImprimirDocumento;
        bool entrega = s.modulo().ModuloEntrega;
        long double frete = s.modulo().ModuloValorFrete;
        ~Restaurar() {
            s.principal().InstanciaFiscal = instancia;
            s.emissao.ImprimirDocumento = imprimir;
            s.modulo().ModuloEntrega = entrega;
            s.modulo().ModuloValorFrete = frete;
        }
    } restaurar{s_};

    const std::string numero = realizar(pedido, id);
    std::error_code e;
    fs::remove(arquivo, e);
    modulo_.RespondeModulo(99, "REALIZADA", numero, id);
}

void TPedidoVenda::cancelarCupomAberto() {
    if (s_.fechamento.painelAberto)
        s_.fechamento.bt_cancelar_fechamentoClick();
    if (!s_.cupom.Aberto())
        return;
    // A note that may already be valid at the tax authority is never dropped with its coupon: the
    // operator settles that sale at the till.
    if (s_.DocumentoSendoEmitido())
        throw EModulo(kDocumentoSendoEmitido);
    s_.cancelamento.Cancela_cupom_aberto();
    if (s_.cupom.Aberto())
        throw EModulo("Erro de cancelamento de cupom : '" + s_.TextoDisplay + "'");
}

std::string TPedidoVenda::pedidoDoCupom() {
    if (!s_.cupom.Aberto())
        return {};
    return sale::RecoveryStore(s_.conexao(), s_.modulo().CodCaixa, nullptr, s_.principal().InstanciaCupom)
        .LerPedidoModulo();
}

std::optional<std::string> TPedidoVenda::pedidoVendido(const std::string &id) {
    Query q(s_.conexao(), "select NUMPED from CUPOM where PEDIDO_MODULO = :PEDIDO and CANCELADO = 0 and "
                          "COD_CAIXA = :CAIXA");
    q.bind(":PEDIDO", id).bind(":CAIXA", s_.modulo().CodCaixa).exec();
    if (!q.next())
        return std::nullopt;
    return std::to_string(q.inteiro("NUMPED"));
}

std::optional<std::string> TPedidoVenda::pedidoCancelado(const std::string &id) {
    Query q(s_.conexao(), "select NUMERO from CUPOM where PEDIDO_MODULO = :PEDIDO and CANCELADO = 1 and "
                          "COD_CAIXA = :CAIXA order by NUMERO desc");
    q.bind(":PEDIDO", id).bind(":CAIXA", s_.modulo().CodCaixa).exec();
    if (!q.next())
        return std::nullopt;
    return q.texto("NUMERO");
}

std::string TPedidoVenda::realizar(const PedidoModulo &pedido, const std::string &id) {
    auto &v = s_.modulo();
    // The sale holds the till's stored order number, whatever this run counted before: the number it
    // records is the one answered and printed.
    v.NumPedModulo = numeroDoCaixa();
    // The coupon (an open one takes the drinks too), this order's from now on.
    if (!s_.cupom.Aberto())
        abrirCupom();
    sale::RecoveryStore(s_.conexao(), v.CodCaixa, nullptr, s_.principal().InstanciaCupom)
        .GuardaPedidoModulo(id);
    // The drinks, their chargeable extras and their tickets.
    for (const auto &b : pedido.Bebidas) {
        registrarCodigo(b.CodigoBarras(), false);
        for (const auto &x : b.extras)
            if (ExtraCobrado(x.codigo))
                registrarCodigo(x.codigo, true);
        Batido ticket{b.tipo, b.tamanho, juntar(b.frutas, [](const std::string &f) { return f; }),
                      juntar(b.extras, [](const PedidoModulo::Extra &x) { return x.descricao; })};
        if (pedido.Entrega)
            ticket.extras = "É Delivery, " + ticket.extras;
        if (b.tamanho != "X")
            modulo_.ImprimeBatido(ticket, true, pedido.NomeCliente());
    }
    // The payment panel, its discount or surcharge, the consumer and the delivery.
    s_.fechamento.FecharCupom1Click();
    if (!s_.fechamento.painelAberto)
        throw EModulo(erroVenda(textoFalha()));
    s_.emissao.ImprimirDocumento = pedido.ImprimeDanfe;
    descontoAcrescimo(pedido);
    consumidor(pedido);
    v.ModuloEntrega = pedido.Entrega;
    v.ModuloValorFrete = pedido.Entrega ? pedido.Frete : 0;
    // The payments, the kind of document, the sum and the change.
    pagamentos(pedido);
    s_.principal().InstanciaFiscal = pedido.Fiscal ? 1 : 0;
    totais(pedido);
    confirmar();
    // The order number answered is the one the sale holds; the till's count moved past it with the sale.
    const std::string numero = pedidoVendido(id).value_or(std::to_string(v.NumPedModulo));
    v.NumPedModulo = numeroDoCaixa();
    imprimirSenha(pedido, numero);
    s_.SomaNumBatidoModulo(static_cast<int>(pedido.Bebidas.size()));
    return numero;
}

int TPedidoVenda::numeroDoCaixa() {
    Query q(s_.conexao(), "select MODULO_NUMPED as N from parametros where COD_CAIXA = :caixa");
    q.bind(":caixa", s_.modulo().CodCaixa).exec();
    return q.next() ? static_cast<int>(q.inteiro("N")) : s_.modulo().NumPedModulo;
}

void TPedidoVenda::abrirCupom() {
    bool aberto = false;
    s_.bloqueio().Bloquear(true);
    try {
        aberto = s_.Abre_Venda();
    } catch (...) {
        s_.bloqueio().Bloquear(false);
        throw;
    }
    s_.bloqueio().Bloquear(false);
    if (!aberto) {
        s_.cupomAberto.importacao.reset();
        throw EModulo("Não foi possível abrir venda : ''");
    }
}

void TPedidoVenda::registrarCodigo(const std::string &codigo, bool extra) {
    s_.tela().EscreverEntrada(codigo);
    // From the lookup to the item's row one transaction, as at the barcode field: one commit per item.
    struct FimTransacao {
        sale::SaleSession &s;
        ~FimTransacao() { s.entrada.EncerraTransacaoItem(); }
    } fimTransacao{s_};
    s_.entrada.IniciaTransacaoItem();
    if (!s_.entrada.Localizar_Produto(codigo)) {
        if (extra)
            s_.Imprime_display("PRODUTO NÃO ENCONTRADO!", sale::Cor::Vermelho);
        s_.tela().FocarEntrada();
        throw EModulo((extra ? "EXTRA não encontrado : '" : "Produto não encontrado : '") + codigo + "'");
    }
    s_.tela().LimparEntrada();
    const int antes = s_.cupomAberto.quantidadeItens;
    s_.entrada.Registra_Item();
    // An item the printer refused is not in the coupon: the order is not sold without it.
    if (s_.cupomAberto.quantidadeItens == antes)
        throw EModulo(erroVenda(s_.TextoDisplay));
    s_.tela().Repintar();
}

void TPedidoVenda::mostrar() {
    if (s_.fechamento.telaPainel)
        s_.fechamento.telaPainel->Mostrar(s_.fechamento.painel, s_.cupom.MascaraValor);
}

void TPedidoVenda::focar(CampoPainel campo) {
    if (s_.fechamento.telaPainel)
        s_.fechamento.telaPainel->Focar(campo);
}

// The discount, or else the surcharge, keyed into the panel's field in money, in place of what the panel
// proposed. An order with neither keeps what the panel applied (a promotion, the items' discounts): the
// coupon's totals are the panel's, never set apart from it, so the record, the note and the closing
// hold the same discount.
void TPedidoVenda::descontoAcrescimo(const PedidoModulo &pedido) {
    auto &p = s_.fechamento.painel;
    int modo = -1;
    double valor = 0;
    if (pedido.Desconto > 0) {
        modo = sale::mdaDescontoValor;
        valor = pedido.Desconto;
    } else if (pedido.Acrescimo > 0) {
        modo = sale::mdaAcrescimoValor;
        valor = pedido.Acrescimo;
    }
    if (modo < 0) {
        mostrar();
        return;
    }
    focar(CampoPainel::ED_DESC_ACRE);
    p.ModoDescAcre = modo;
    p.ValorDescAcre = valor;
    mostrar();
    s_.fechamento.ED_DESC_ACREExit();
    focar(CampoPainel::ed_forma1);
}

void TPedidoVenda::consumidor(const PedidoModulo &pedido) {
    auto &v = s_.modulo();
    if (pedido.Cliente != "-1" && pedido.Cliente != "9999999") {
        // A code the till does not know leaves every field empty.
        backoffice::ClienteParaConsumidor(
            backoffice::ClienteComMunicipio(s_.conexao(), static_cast<int>(LerInteiro(pedido.Cliente))), v,
            s_.cupomAberto.consumidor);
    } else if (pedido.NomeOuDocumento != "SEMCPF" && !pedido.NomeParaTickets) {
        s_.cupomAberto.consumidor.nome = "Consumidor Final";
        s_.cupomAberto.consumidor.cpf = pedido.NomeOuDocumento;
    }
}

// The payments as the operator keys them: form and amount of each field, the fields the order does not
// use left empty (never the rest the panel proposes on its own).
void TPedidoVenda::pagamentos(const PedidoModulo &pedido) {
    auto &p = s_.fechamento.painel;
    const int formas = static_cast<int>(p.Formas().size());
    for (const auto &pg : pedido.Pagamentos)
        if (pg.tipo < 1 || pg.tipo > formas)
            throw EModulo(erroVenda("Forma de pagamento " + std::to_string(pg.tipo) + " não encontrada"));
    const int n = static_cast<int>(pedido.Pagamentos.size());
    const auto preencher = [&](int i) {
        auto &f = p.Forma(i);
        f.Visivel = true;
        f.Indice = pedido.Pagamentos[static_cast<size_t>(i - 1)].tipo - 1;
        f.Valor = base::Currency::FromDouble(pedido.Pagamentos[static_cast<size_t>(i - 1)].valor);
        f.ParcelasVisivel = false;
        f.Parcelas = 1;
        mostrar();
    };
    focar(CampoPainel::ed_forma1);
    preencher(1);
    focar(CampoPainel::cb_forma1);
    for (int i = 2; i <= n; ++i) {
        p.Forma(i).Visivel = true;
        mostrar();
        focar(sale::CampoValor(i));
        preencher(i);
    }
    for (int i = n + 1; i <= 3; ++i)
        p.Forma(i) = sale::FormaPainel{};
    mostrar();
}

// The sum of the payments and the change; a delivery's freight is paid with the order, out of the
// change.
void TPedidoVenda::totais(const PedidoModulo &pedido) {
    auto &p = s_.fechamento.painel;
    base::Currency soma;
    for (int i = 1; i <= 3; ++i)
        if (p.Forma(i).Visivel)
            soma += sale::ArredondaCentavos(p.Forma(i).Valor);
    p.Totalizador = soma;
    p.Troco = soma - sale::ArredondaCentavos(p.TotalPagar);
    mostrar();
    focar(CampoPainel::bt_confirmar_fechamento);
    if (pedido.Entrega) {
        p.Troco = sale::ArredondaCentavos(p.Troco) -
                  sale::ArredondaCentavos(base::Currency::FromDouble(pedido.Frete));
        mostrar();
    }
}

// The confirmation button. The order is sold only when the session recorded the sale (the coupon is
// then closed); anything else is answered with what the sale showed.
void TPedidoVenda::confirmar() {
    s_.modulo().MensagemErroNota.clear();
    try {
        s_.fechamento.LerPainel();
        s_.fechamento.bt_confirmar_fechamentoClick();
    } catch (const std::exception &e) {
        throw EModulo(erroVenda(e.what()));
    }
    if (!s_.cupom.Aberto())
        return;
    throw EModulo(erroVenda(textoFalha()));
}

// What the sale said when it stopped: the document's error, else the red line of the display (still
// shown, or just put back after a refusal), else a call to look at the till.
std::string TPedidoVenda::textoFalha() const {
    const std::string &nota = s_.modulo().MensagemErroNota;
    if (!nota.empty())
        return nota;
    if (s_.CorDisplay == sale::Cor::Vermelho && !s_.TextoDisplay.empty())
        return s_.TextoDisplay;
    if (s_.CorDisplayAnterior == sale::Cor::Vermelho && !s_.TextoDisplayAnterior.empty())
        return s_.TextoDisplayAnterior;
    return "FAVOR VERIFICAR O PDV";
}

// The order ticket. The sale is recorded by then: a ticket that does not print is logged, never a
// reason to sell the order again.
void TPedidoVenda::imprimirSenha(const PedidoModulo &pedido, const std::string &numero) {
    std::string classes;
    for (const auto &b : pedido.Bebidas)
        classes += b.tipo + " " + b.tamanho + "\n";
    const std::string rodape =
        s_.dados().RetornaStringTabela("TEXTO_RODAPE", "PARAMETROS", "COD_CAIXA", s_.modulo().CodCaixa);
    const std::string modelo =
        platform::os::JuntarCaminho(platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Report"),
                                    "impmirvenasSenha" + s_.modulo().SufixoDanfe + ".fr3");
    try {
        modulo_.impressao->Imprimir(modelo,
                                    {{"classebatido", classes},
                                     {"numbatido", "Pedido: " + numero},
                                     {"nomecli", pedido.NomeCliente()},
                                     {"infcpl", rodape + "\n"}},
                                    "");
    } catch (const std::exception &e) {
        s_.contexto().logs.Log("Erro ao imprimir a senha do pedido " + numero + ": " + e.what());
    }
}

} // namespace zv::orders
