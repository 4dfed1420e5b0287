// Item entry, the scale, the product lookup and the item's registration.

#include "sale/ControleEntrada.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/BuscaProduto.h"
#include "sale/CouponState.h"
#include "sale/Cupom.h"
#include "sale/CupomItem.h"
#include "sale/EntradaItem.h"
#include "sale/JanelasVenda.h"
#include "sale/LinhasCupom.h"
#include "sale/LocalizarProduto.h"
#include "sale/ParametrosCaixa.h"
#include "sale/ProductRepository.h"
#include "sale/Promocoes.h"
#include "sale/ReceiptPrinter.h"
#include "sale/SaleGrid.h"

#include <QString>

#include <algorithm>

namespace zv::sale {

using zv::base::FormatarValorBr;

namespace {

// The till's parameters an item entry reads, in one statement.
std::vector<std::string> parametrosEntrada() {
    return {"CONFERE_CASA_DECIMAL", "BALANCA_PUXA_PESO", "LIMITE_PRECO"};
}

// The first `n` characters (not bytes) of a text.
std::string inicio(const std::string &texto, size_t n) {
    return QString::fromStdString(texto).left(static_cast<qsizetype>(n)).toStdString();
}

} // namespace

ControleEntrada::ControleEntrada(VendaEntrada venda)
    : ctx_(venda.contexto), servicos_(venda.servicos), s_(venda.passos), cupomAberto(venda.aberto),
      grid(venda.grid), cupom(venda.cupom), itemEntrada(venda.item),
      LinhaSelecionada(venda.linhaSelecionada) {}

ControleEntrada::~ControleEntrada() = default;

app::TVariaveisModulo &ControleEntrada::modulo() {
    return ctx_.modulo;
}
app::TVariaveisPrincipal &ControleEntrada::principal() {
    return ctx_.principal;
}
app::Tfrmmodulo &ControleEntrada::dados() {
    return *ctx_.frmmodulo;
}
platform::db::Conexao &ControleEntrada::conexao() {
    return ctx_.frmmodulo->Local();
}

int ControleEntrada::LancaItem(ItemCupom item, std::string texto) {
    return s_.LancaItem(std::move(item), std::move(texto));
}

Balanca &ControleEntrada::balanca() {
    if (!balancaVenda)
        balancaVenda = std::make_unique<BalancaFsc>(modulo());
    return *balancaVenda;
}

bool ControleEntrada::ed_barraTecla(char32_t c) {
    // The grid repaints by itself after a key: no event loop is run inside the key's handling.
    return CaractereAceitoBarra(c);
}

void ControleEntrada::ed_barraEnter() {
    tela().MenuAtivo("pop_principal");
    if (telaEntrada)
        telaEntrada->SelecionarEntrada();
    itemEntrada.codBarras.clear();
}

void ControleEntrada::ed_barraExit() {
    if (tela().MenuAtivo() == "pop_principal")
        tela().MenuAtivo("");
}

void ControleEntrada::ItemEditEnter() {
    tela().MenuAtivo("pop_principal");
    tela().FecharPainel(Painel::CancelarItem);
}

void ControleEntrada::ed_barraKeyPress() {
    auto &v = modulo();
    const std::string texto = app::Aparado(tela().TextoDigitado());
    if (texto.empty()) {
        tela().FocarEntrada();
        return;
    }
    // The open coupon's note may already be valid: its items stay as the note has them.
    if (DocumentoSendoEmitido() || CupomPresoAosCartoes(true)) {
        tela().LimparEntrada();
        tela().FocarEntrada();
        return;
    }

    // A quantity that is no number in the till's format is refused before anything is opened or searched.
    if (LerQuantidade(texto).invalida) {
        Imprime_display(kMsgQuantidadeInvalida, Cor::Vermelho);
        pausa().Pausar(2000);
        if (telaEntrada)
            telaEntrada->SelecionarEntrada();
        return;
    }

    // Enter ends the continuous reading: the last weight is the quantity unless the item is weighed again.
    bool pesado = false;
    if (LeituraBalancaContinua) {
        LeituraBalancaContinua = false;
        tela().Timer("timer_balanca", false);
        try {
            balanca().Desativar();
        } catch (const std::exception &) {
        }
        pesado = true;
    }

    if (!cupom.Aberto()) {
        bool aberto = false;
        bloqueio().Bloquear(true);
        try {
            aberto = Abre_Venda();
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao abrir o cupom: ") + e.what());
        }
        bloqueio().Bloquear(false);
        if (!aberto) {
            cupomAberto.importacao.reset();
            Imprime_display(kMsgErroAbrirCupom, Cor::Vermelho);
            return;
        }
    }

    v.ProdutoEscolhido = 1;
    itemEntrada.codBarras = texto;
    // From the lookup to the item's row, one transaction: Registra_Item commits it, any other way out of
    // here rolls it back.
    struct FimTransacao {
        ControleEntrada &s;
        ~FimTransacao() { s.EncerraTransacaoItem(); }
    } fimTransacao{*this};
    IniciaTransacaoItem();
    if (!Localizar_Produto(texto)) {
        EncerraTransacaoItem();
        Imprime_display(kMsgProdutoNaoEncontrado, Cor::Vermelho);
        if (dados().RetornaIntegerTabela("MOSTRA_BALAO_PRODUTO", "PARAMETROS", "COD_CAIXA", v.CodCaixa) == 0)
            dialogos().ExibeDialogo(kMsgDialogoProdutoNaoEncontrado, "Ponto de Venda", app::tdtErro);
        if (telaEntrada)
            telaEntrada->SelecionarEntrada();
        PassoFinalEntrada();
        return;
    }

    const bool puxaPeso = ParametroCaixa("BALANCA_PUXA_PESO") == 0;
    ItemEntrada &item = itemEntrada;
    if (EntradaPesavel(texto, puxaPeso, item.unidade)) {
        try {
            balanca().Ativar();
            const double peso = balanca().LePeso(v.BalancaTimeout);
            BalancaLePeso(v, peso, balanca().UltimoPesoLido());
            Imprime_display(TextoPeso(peso), Cor::Amarelo);
            tela().Repintar();
            if (v.PesoBalanca <= 0) {
                Imprime_display(v.StatusBalanca, Cor::Vermelho);
                return;
            }
        } catch (const std::exception &e) {
            Imprime_display(e.what(), Cor::Vermelho);
            return;
        }
        pesado = true;
        try {
            balanca().Desativar();
        } catch (const std::exception &) {
        }
    }

    auto recusar = [&](const Recusa &r) {
        Imprime_display(r.Texto, Cor::Vermelho);
        if (r.Pausa > 0)
            pausa().Pausar(static_cast<int>(r.Pausa * 1000));
    };
    if (auto r = VerificaFracionado(item.quantidade, item.unidade)) {
        recusar(r);
        return;
    }
    // The price limit and the stock hold for the quantity actually sold, weighed ones included.
    // A scale label's total is charged as printed; a weighing at the till replaces it.
    const QtdeTotal final =
        item.totalDaEtiqueta && !pesado
            ? QtdeTotalDaEtiqueta(item.total, item.unitario)
            : CalculaQtdeTotal(item.quantidade, item.unitario, pesado, v.PesoBalanca, v.CasasDecimais);
    const LimitesItem limites{ParametroCaixa("LIMITE_PRECO"), v.BloqueiaEstoqueNegativo};
    if (auto r = VerificaLimites(limites, final.Total.ToDouble(), final.Qtde, item.estoque)) {
        recusar(r);
        return;
    }
    item.quantidade = final.Qtde;
    item.total = final.Total;
    tela().MostrarCampoItem(CampoItem::Quantidade, FormatarValorBr(item.quantidade, kMascaraPeso));
    tela().MostrarCampoItem(CampoItem::Unitario, FormataValor(cupom.MascaraValor, item.unitario.ToDouble()));
    tela().MostrarCampoItem(CampoItem::Total, FormataValor(cupom.MascaraValor, item.total.ToDouble()));

    if (v.MudaQtde || v.MudaUnitario || v.MudaTotal) {
        Imprime_display(item.descricao, Cor::Branco);
        if (telaEntrada) {
            telaEntrada->SomenteLeitura(CampoItem::Quantidade, !v.MudaQtde);
            telaEntrada->SomenteLeitura(CampoItem::Unitario, !v.MudaUnitario || item.promocao);
            telaEntrada->SomenteLeitura(CampoItem::Total, !v.MudaTotal || item.promocao);
        }
        tela().FocarCampoItem(CampoItem::Quantidade);
        return;
    }
    if (auto r = VerificaValores(item.quantidade, item.unitario.ToDouble(), item.total.ToDouble())) {
        recusar(r);
        return;
    }
    tela().LimparEntrada();
    Registra_Item();
    PassoFinalEntrada();
}

void ControleEntrada::ed_qtdeExit() {
    const double qtde = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Quantidade));
    const double unitario = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Unitario));
    tela().MostrarCampoItem(CampoItem::Total, FormatarValorBr(unitario * qtde, cupom.MascaraValor));
}

bool ControleEntrada::ed_unitarioKeyPress(char32_t c) {
    if (!itemEntrada.promocao || c < U'0' || c > U'9')
        return true;
    Imprime_display(kMsgProdutoEmPromocao, Cor::Vermelho);
    pausa().Pausar(1500);
    Imprime_display_anterior();
    return false;
}

void ControleEntrada::ed_total_itemKeyPress() {
    auto &v = modulo();
    auto recusar = [&](const Recusa &r) {
        Imprime_display(r.Texto, Cor::Vermelho);
        pausa().Pausar(static_cast<int>(r.Pausa * 1000));
    };
    ItemEntrada &item = itemEntrada;
    if (item.codBarras.empty()) {
        recusar({kMsgCodigoEmBranco, 2});
        return;
    }
    const double unitario = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Unitario));
    const double qtdeEditada = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Quantidade));
    const double totalEditado = NumeroCampoItem(tela().CampoItemDigitado(CampoItem::Total));
    if (auto r = VerificaValores(qtdeEditada, unitario, totalEditado)) {
        recusar(r);
        return;
    }
    double qtde = 0;
    base::Currency total;
    if (v.MudaTotal) {
        const auto qt = QtdePorTotalDigitado(totalEditado, unitario, v.CasasDecimais, cupom.MascaraNumero);
        qtde = qt.Qtde;
        total = qt.Total;
        // A total no quantity gives is refused as a total of zero.
        if (auto r = VerificaValores(qtde, unitario, total.ToDouble())) {
            recusar(r);
            return;
        }
    } else {
        qtde = qtdeEditada;
        total = totalEditado != 0
                    ? base::Currency::FromDouble(totalEditado)
                    : base::Currency::QtdeVezesPreco(base::Milesimos(qtde),
                                                     base::Currency::FromDouble(unitario), v.CasasDecimais);
    }
    // The edited item answers to the same limits as a typed one.
    const LimitesItem limites{
        dados().RetornaIntegerTabela("LIMITE_PRECO", "PARAMETROS", "COD_CAIXA", v.CodCaixa),
        v.BloqueiaEstoqueNegativo};
    if (auto r = VerificaLimites(limites, total.ToDouble(), qtde, item.estoque)) {
        recusar(r);
        return;
    }
    tela().LimparEntrada();
    item.quantidade = qtde;
    item.total = total;
    if (v.MudaTotal)
        tela().MostrarCampoItem(CampoItem::Quantidade, FormatarValorBr(qtde, kMascaraPeso));
    item.desconto = item.acrescimo = base::Currency();
    if (v.MudaUnitario) {
        const double unitarioProduto = item.unitario.ToDouble();
        const auto d = DiferencaUnitario(unitario, unitarioProduto);
        item.acrescimo = base::Currency::FromDouble(d.Acrescimo);
        item.desconto = base::Currency::FromDouble(d.Desconto);
        if (DescontoPedeSupervisor(d.Desconto, unitarioProduto, v.SenhaDesconto, v.DescontoMaximo) &&
            !janelas().SenhaSupervisor())
            return;
    }
    Registra_Item();
}

// The product chosen in the search window is entered as if typed: its code in the field and Enter.
bool ControleEntrada::entrarProdutoPesquisado() {
    const int codigo = janelasVenda().PesquisaProduto("");
    if (codigo <= 0)
        return false;
    tela().EscreverEntrada(std::to_string(codigo));
    tela().FocarEntrada();
    if (telaEntrada)
        telaEntrada->SimularEnter();
    else
        ed_barraKeyPress();
    return true;
}

void ControleEntrada::PesquisadeProdutos1Click() {
    // Set before the Enter runs, so that the entry's last step opens the search again on touch tills.
    const bool anterior = cupom.PesquisaProdutoContinua;
    cupom.PesquisaProdutoContinua = true;
    if (!entrarProdutoPesquisado())
        cupom.PesquisaProdutoContinua = anterior;
}

void ControleEntrada::PassoFinalEntrada() {
    tela().Repintar();
    if (!principal().hab_touch || !cupom.PesquisaProdutoContinua)
        return;
    cupom.PesquisaProdutoContinua = entrarProdutoPesquisado();
}

void ControleEntrada::AcionaBalana1Click() {
    if (!balanca().TemModelo()) {
        Imprime_display("BALANÇA NÃO CONFIGURADA NESTE CAIXA", Cor::Amarelo);
        return;
    }
    try {
        balanca().Ativar();
    } catch (const std::exception &) {
    }
    LeituraBalancaContinua = true;
    tela().Timer("timer_balanca", true, 100);
}

void ControleEntrada::timer_balancaTimer() {
    auto &v = modulo();
    double peso = 0;
    try {
        peso = balanca().LePeso(v.BalancaTimeout);
    } catch (const std::exception &) {
    }
    BalancaLePeso(v, peso, balanca().UltimoPesoLido());
    Imprime_display(TextoPeso(v.PesoBalanca), Cor::Amarelo);
    tela().Repintar();
}

void ControleEntrada::PararLeituraBalanca() {
    tela().FocarEntrada();
    if (!LeituraBalancaContinua)
        return;
    LeituraBalancaContinua = false;
    tela().Timer("timer_balanca", false);
    try {
        balanca().Desativar();
    } catch (const std::exception &) {
    }
    Imprime_display("Informe o Produto...", Cor::Branco);
}

// --- Product lookup and item registration ---------------------------------------------------------

int ControleEntrada::ParametroCaixa(const char *coluna) {
    if (!transacaoItem_ || conexao().dialeto() != platform::db::Dialeto::Firebird)
        return dados().RetornaIntegerTabela(coluna, "PARAMETROS", "COD_CAIXA", modulo().CodCaixa);
    if (const auto i = parametrosItem_.find(coluna); i != parametrosItem_.end())
        return i->second;
    // The item entry's own parameters together; any other column alone.
    std::vector<std::string> colunas = parametrosEntrada();
    if (!parametrosItem_.empty() || std::find(colunas.begin(), colunas.end(), coluna) == colunas.end())
        colunas = {coluna};
    parametrosItem_.merge(LerParametrosCaixa(conexao(), colunas, modulo().CodCaixa));
    return parametrosItem_.at(coluna);
}

void ControleEntrada::IniciaTransacaoItem() {
    if (!transacaoItem_ && !conexao().EmTransacao()) {
        transacaoItem_ = std::make_unique<platform::db::Transaction>(conexao());
        parametrosItem_.clear();
    }
}

void ControleEntrada::EncerraTransacaoItem() {
    transacaoItem_.reset();
}

void ControleEntrada::PrepararEntrada() {
    // Preparing a statement costs the engine a few milliseconds, which the first scan of a start would
    // pay while the cashier waits: the scan's statements are prepared as the sale screen opens, each in a
    // read that ends at once, and the connection keeps them. Only Firebird keeps statements.
    if (conexao().dialeto() != platform::db::Dialeto::Firebird)
        return;
    try {
        LerParametrosCaixa(conexao(), parametrosEntrada(), modulo().CodCaixa);
        ProductRepository(conexao()).PrepararEntrada();
        { GravadorCupomItem gravador(ctx_, conexao(), TabelaCupomItem::CupomAberto); }
        LerPromocoes(conexao(), relogio().Agora());
    } catch (const platform::db::EBancoDados &e) {
        // The scan runs them again, and says what fails.
        ctx_.logs.Log(std::string("Erro ao preparar a entrada de itens: ") + e.what());
    }
}

bool ControleEntrada::Localizar_Produto(const std::string &referencia) {
    // The lookup's reads share one transaction (the item's, when it is open).
    platform::db::TransacaoUnidade leitura(conexao());
    ProductRepository repositorio(conexao());
    ParametrosBusca par;
    par.dataMovimento = principal().DataMovimento;
    par.agora = relogio().Agora();
    par.confereCasaDecimal = ParametroCaixa("CONFERE_CASA_DECIMAL");
    par.balancaDigitos = modulo().BalancaDigitos;
    par.produtoEscolhido = modulo().ProdutoEscolhido;
    par.casasDecimais = modulo().CasasDecimais;
    // No item is being entered while the search runs (its windows included).
    itemEntrada = ItemEntrada{};
    ResultadoLocalizar r = LocalizarProduto(repositorio, referencia, par, &janelasVenda());
    itemEntrada = std::move(r.item);
    if (r.resultado == ResultadoBusca::ForaDaPromocao)
        Imprime_display("PRODUTO FORA DE DATA DE PROMOÇÃO", Cor::Vermelho);
    if (!r.vendavel())
        return false;
    cupom.MascaraValor = r.mascaras.valor;
    cupom.MascaraNumero = r.mascaras.numero;
    // Most products have no photo: the lookup's row tells, and only a photo there is read.
    tela().FotoProduto(r.temFoto ? repositorio.Foto(r.codigo) : QByteArray());
    leitura.commit();
    return true;
}

bool ControleEntrada::Registra_Item() {
    auto &v = modulo();
    const int casas = v.CasasDecimais;
    MostraLogo(true);

    // The item as the coupon holds it, made once: the printed line, the row, the grid and the sums read it.
    ItemCupom registrado = ItemDaEntrada(itemEntrada, cupomAberto.proximoItem, cupom.NumAbastecimento);
    const double qtde = registrado.quantidade;
    const std::string resultado = impressora().ImprimeItemCupom(
        principal().PortaImpressora, app::CompletaZeros(registrado.codigo, 6), registrado.descricao,
        inicio(registrado.unidade, 2), app::TributacaoECF(registrado.cst, 0, registrado.aliquota), qtde,
        registrado.unitario,
        base::Currency::QtdeVezesPreco(base::Milesimos(qtde), registrado.desconto, casas),
        base::Currency::QtdeVezesPreco(base::Milesimos(qtde), registrado.acrescimo, casas), "$",
        registrado.total);
    if (resultado != "OK") {
        Imprime_display(resultado, Cor::Vermelho);
        pausa().Pausar(1500);
        return false;
    }

    std::string quantidade = tela().CampoItemDigitado(CampoItem::Quantidade);
    if (quantidade.empty())
        quantidade = base::FormatarValorBr(qtde, "0.000");

    const base::Currency totalItem = registrado.total;
    const base::Currency descontoItem = registrado.desconto;
    const base::Currency acrescimoItem = registrado.acrescimo;
    const std::string descricao = registrado.descricao;

    // The recovery row is written and committed before the lines are shown: a row that cannot be
    // written leaves no line on the screen that the totals, the closing and the documents would disagree
    // with, and a line shown is on disk. The item's open transaction holds its lookup's reads too: one
    // commit makes the item durable.
    // The promotions are read in that transaction too: each commit is a synchronous write. A caller that
    // registers without a lookup (an import) gets one here.
    IniciaTransacaoItem();
    const auto transacao = std::move(transacaoItem_);
    InserirCupomItem(ctx_, conexao(), TabelaCupomItem::CupomAberto, cupomAberto.numero, registrado);
    std::optional<std::vector<Promocao>> promocoes;
    if (transacao) {
        try {
            promocoes = LerPromocoes(conexao(), relogio().Agora());
        } catch (const platform::db::EBancoDados &e) {
            ctx_.logs.Log(std::string("Erro ao ler as promoções: ") + e.what());
            promocoes.emplace();
        }
        transacao->commit();
    }

    const std::string linha = LinhaItem({cupomAberto.proximoItem, itemEntrada.codigo, descricao,
                                         registrado.unidade, quantidade, registrado.unitario.ToDouble(),
                                         totalItem.ToDouble(), v.ExibeEstoqueVenda, itemEntrada.estoque},
                                        cupom.MascaraNumero, casas);
    LancaItem(std::move(registrado), linha);
    if (descontoItem > base::Currency())
        grid.AdicionarTexto(LinhaDescontoItem(descontoItem.ToDouble() * qtde, cupom.MascaraValor, casas),
                            kLinhaDesconto);
    if (acrescimoItem > base::Currency())
        grid.AdicionarTexto(LinhaAcrescimoItem(acrescimoItem.ToDouble() * qtde, cupom.MascaraValor, casas),
                            kLinhaAcrescimo);

    tela().FocarGrade();
    tela().FocarEntrada();

    cupomAberto.total = ArredondaSoma(cupomAberto.total + totalItem, casas);
    ++cupomAberto.quantidadeItens;
    ++cupomAberto.proximoItem;
    CupomAlterado();
    if (promocoes)
        AplicaPromocoes(*promocoes);
    else
        AplicaPromocoes();

    Imprime_display(descricao, Cor::Branco);
    AtualizaTotais();
    tela().LimparEntrada();
    cupom.NumAbastecimento = 0;
    return true;
}

} // namespace zv::sale
