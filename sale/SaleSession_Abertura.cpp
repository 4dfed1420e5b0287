// Opening a coupon, product lookup and item registration.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/BuscaProduto.h"
#include "sale/CouponNumbering.h"
#include "sale/CupomItem.h"
#include "sale/LinhasCupom.h"
#include "sale/ParametrosCaixa.h"
#include "sale/ProductRepository.h"
#include "sale/RegistroTemp.h"

#include <algorithm>

namespace zv::sale {

using platform::db::Query;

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

int SaleSession::ParametroCaixa(const char *coluna) {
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

void SaleSession::ConsumidorImportado() {
    auto &v = modulo();
    if (v.VendaAbastecimento) {
        v.ConsumidorCPF.clear();
        v.ConsumidorNome.clear();
        v.ConsumidorEndereco.clear();
        return;
    }
    if (!v.VendaPreVenda && !v.VendaDAV)
        return;
    Query q(conexao(), "select cpf, nome, endereco, bairro, cidade, uf from cliente where codigo = :codigo");
    // A quote or service order carries its customer in VendedorDAV (ClienteDAV is its attendant, or 0).
    q.bind(":codigo", v.VendaPreVenda ? v.ClientePreVenda : v.VendedorDAV).exec();
    const bool achou = q.next();
    auto campo = [&](const char *c) { return achou ? q.texto(c) : std::string(); };
    v.ConsumidorCPF = campo("cpf");
    v.ConsumidorNome = campo("nome");
    v.ConsumidorEndereco =
        campo("endereco") + " " + campo("bairro") + "  " + campo("cidade") + "  " + campo("uf");
}

bool SaleSession::Abre_Venda() {
    auto &v = modulo();
    auto &p = principal();
    tela().Timer("TimerTroco", false);

    // Seller: read anew, since an imported pre-sale names the seller of its own coupon only.
    v.IdentificaVendedor = ParametroCaixa("IDENTIFICA_VENDEDOR");
    cupomAberto.codVendedor = 0;
    cupomAberto.nomeVendedor.clear();
    if (v.IdentificaVendedor == 0) {
        bloqueio().Bloquear(false);
        int codigo = 0;
        std::string nome;
        bool escolhido = false;
        try {
            escolhido = janelasVenda().Vendedor(codigo, nome);
        } catch (...) {
            bloqueio().Bloquear(true);
            throw;
        }
        bloqueio().Bloquear(true);
        if (escolhido) {
            cupomAberto.codVendedor = codigo;
            cupomAberto.nomeVendedor = nome;
            tela().MostrarVendedor("Vendedor: " + nome);
        }
    }

    // Number: the largest stored one plus one (a fiscal printer would give its own).
    std::string numero = v.COO;
    if (p.TipoImpressora != app::TImpressora::Fiscal) {
        numero = CouponNumbering(conexao()).ProximoCOO();
        v.COO = numero;
        v.CCF = numero;
        ctx_.logs.Log("Nova Venda... Numero:" + v.COO);
    }

    ConsumidorImportado();

    // Receipt header.
    const std::string resultado =
        impressora().ImprimeCabecalhoCupom(p.PortaImpressora, v.ConsumidorCPF, cupomAberto.consumidor.nome,
                                           v.ConsumidorEndereco, v.IdentificaConsumidor);
    tela().MostrarConsumidor(TextoConsumidor());
    if (resultado != "OK") {
        Imprime_display(resultado, Cor::Vermelho);
        pausa().Pausar(1500);
        MarcaPdvAberto();
        return false;
    }

    // Number check: six characters for the number and the CCF.
    if (p.TipoImpressora == app::TImpressora::Fiscal)
        numero = resultado;
    if (numero.size() != 6) {
        Imprime_display(numero, Cor::Vermelho);
        return false;
    }
    v.COO = numero;
    v.ProximoCupom = numero;
    cupomAberto.numero = numero;
    if (v.CCF.size() != 6) {
        Imprime_display(v.CCF, Cor::Vermelho);
        return false;
    }

    // The opening time to the second, with its own day: a coupon opened past midnight is dated by it.
    const QDateTime momento = relogio().Agora();
    const QTime agora = momento.time();
    const QTime hora(agora.hour(), agora.minute(), agora.second());
    if (!hora.isValid()) {
        Imprime_display("Hora inválida!", Cor::Vermelho);
        return false;
    }
    v.CupomHora = QDateTime(momento.date(), hora);

    const QDate dia = app::DataDoRegistro(v.CupomHora, p.DataMovimento).date();
    {
        // The recovery row and the open mark together: a stop between the two would leave a row that
        // blocks its number, or a mark without its row. The row names the document imported into the
        // coupon from the start: a stop before the sale ends never leaves that document claimed for good.
        platform::db::Transaction t(conexao());
        InserirCupomTemp(conexao(), {cupomAberto.numero, v.CCF, v.IdECF, dia, hora});
        temp.GuardaConsumidor(cupomAberto.consumidor);
        if (importacao.ImportacaoAbrindo) {
            temp.GuardaImportacao(*importacao.ImportacaoAbrindo);
            temp.ApagaReserva(); // the row names the document now: its claim is no longer this till's to undo
        }
        temp.MarcaPdvAberto(true);
        t.commit();
    }

    Imprime_display("ABRINDO O CUPOM...", Cor::Branco);

    cupom.FlagsAbertura();
    cupomAberto.LimparPagamentos();
    fechamento.VoltarFormas = false;
    cupomAberto.ZerarValores();
    tela().MostrarTotais("R$ 0,00", "000");

    // The coupon's own day and time, as it is recorded: past midnight that is no longer the movement's day.
    grid_topo = LinhasCabecalhoCupom(dia, hora, cupomAberto.numero, v.ExibeEstoqueVenda);
    tela().MostrarCabecalho(grid_topo);
    LimpaItensCupom();

    if (ParametroCaixa("SOLICITA_ID_CUPOM") == 0)
        Comando("alterar_num_cupomClick", &SaleSession::alterar_num_cupomClick);

    MarcaPdvAberto();
    return true;
}

void SaleSession::IniciaTransacaoItem() {
    if (!transacaoItem_ && !conexao().EmTransacao()) {
        transacaoItem_ = std::make_unique<platform::db::Transaction>(conexao());
        parametrosItem_.clear();
    }
}

void SaleSession::EncerraTransacaoItem() {
    transacaoItem_.reset();
}

void SaleSession::PrepararEntrada() {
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

bool SaleSession::Localizar_Produto(const std::string &referencia) {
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

bool SaleSession::Registra_Item() {
    auto &v = modulo();
    const int casas = v.CasasDecimais;
    MostraLogo(true);

    // The item as the coupon holds it, made once: the printed line, the row, the grid and the sums read it.
    ItemCupom registrado = ItemDaEntrada(itemEntrada, cupomAberto.proximoItem, cupom.NumAbastecimento);
    const double qtde = registrado.quantidade;
    const std::string resultado = impressora().ImprimeItemCupom(
        principal().PortaImpressora, app::CompletaZeros(registrado.codigo, 6), registrado.descricao,
        inicio(registrado.unidade, 2), app::TributacaoECF(registrado.cst, 0, registrado.aliquota), qtde,
        registrado.unitario, registrado.desconto * qtde, registrado.acrescimo * qtde, "$", registrado.total);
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
