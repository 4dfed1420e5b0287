/*
 * Finds the product for what was typed or scanned and prepares the sale item. LocalizarProduto
 * separates quantity from reference, BuscarProduto tries the searches that fit the kind of
 * reference, and the product found then passes the promotion, price and tax checks. The first
 * search to find something wins, so their order decides which product is sold.
 */
#include "sale/BuscaProduto.h"

#include "platform/db/Conexao.h"

namespace zv::sale {

namespace {

using Encontrado = std::optional<ProdutoEncontrado>;

Encontrado produto(std::optional<ProdutoEstoque> p) {
    if (!p)
        return std::nullopt;
    return ProdutoEncontrado{std::move(*p), std::nullopt, 0};
}

// Searches whose database errors count as "not found".
template <class F> auto semErro(F f) -> decltype(f()) {
    // Catches database errors alone; other exceptions go on to the caller. The searches called
    // without this wrapper let their database errors through too.
    try {
        return f();
    } catch (const platform::db::EBancoDados &) {
        return {};
    }
}

// Without windows, or with a code below 1 from the window, nothing was chosen and the result is
// empty.
Encontrado porJanela(ProductRepository &r, JanelasVenda *janelas, const std::string &busca) {
    const int codigo = janelas ? janelas->PesquisaProduto(busca) : 0;
    if (codigo < 1)
        return std::nullopt;
    return produto(r.PorCodigo(std::to_string(codigo)));
}

// The variant barcode; the item takes its product's data.
Encontrado porVariante(ProductRepository &r, const std::string &ref) {
    auto variante = semErro([&] { return r.VariantePorCodBarra(ref); });
    if (!variante)
        return std::nullopt;
    auto p = r.PorCodigo(variante->CODPRODUTO);
    if (!p)
        return std::nullopt;
    return ProdutoEncontrado{std::move(*p), std::move(variante), 0};
}

// The name search; `semLinhas` tells the caller to try the variant barcode next.
Encontrado porNome(ProductRepository &r, JanelasVenda *janelas, const std::string &ref, int produtoEscolhido,
                   bool &semLinhas) {
    auto nome = r.PorNome(ref);
    // Set before the window may open: leaving that window without a choice is then not mistaken
    // for a name with no rows, and no variant search follows.
    semLinhas = !nome.primeiro;
    // With several matches, the window opens just when the setting is 1; otherwise the first match
    // is taken.
    if (nome.varios && produtoEscolhido == 1)
        return porJanela(r, janelas, ref);
    return produto(std::move(nome.primeiro));
}

} // namespace

Encontrado BuscarProduto(ProductRepository &r, const std::string &ref, int balancaDigitos,
                         int produtoEscolhido, JanelasVenda *janelas) {
    bool semLinhas = false;
    switch (ClassificarReferencia(ref)) {
    case TipoReferencia::Vazia:
        return porJanela(r, janelas, "");
    case TipoReferencia::CodigoCurto:
        if (auto p = produto(r.PorCodBarra(ref)))
            return p;
        // Reached when no barcode matched; an error in this search still lets the variant barcode
        // be tried.
        if (auto p = produto(semErro([&] { return r.PorCodigo(ref); })))
            return p;
        return porVariante(r, ref);
    case TipoReferencia::TextoCurto:
        if (auto p = produto(r.PorCodBarra(ref)))
            return p;
        if (auto p = produto(r.PorReferencia(ref)))
            return p;
        if (auto p = porNome(r, janelas, ref, produtoEscolhido, semLinhas))
            return p;
        return semLinhas ? porVariante(r, ref) : std::nullopt;
    case TipoReferencia::EtiquetaBalanca: {
        // A label whose code has no product is not searched any further.
        const auto etiqueta = LerEtiquetaBalanca(ref, balancaDigitos);
        if (!etiqueta)
            return std::nullopt;
        // The label's total travels with the product, for LocalizarProduto to pass on to the
        // pricing step.
        auto p = produto(semErro([&] { return r.PorCodBarra(etiqueta->codBarra); }));
        if (p)
            p->totalEtiqueta = etiqueta->total;
        return p;
    }
    case TipoReferencia::TextoLongo: {
        // One call brings both answers; a match by reference wins over one by barcode.
        auto achados = r.PorReferenciaECodBarra(ref);
        if (auto p = produto(std::move(achados.porReferencia)))
            return p;
        if (auto p = produto(std::move(achados.porCodBarra)))
            return p;
        if (auto p = porNome(r, janelas, ref, produtoEscolhido, semLinhas))
            return p;
        return semLinhas ? porVariante(r, ref) : std::nullopt;
    }
    }
    return std::nullopt;
}

ResultadoLocalizar LocalizarProduto(ProductRepository &r, const std::string &texto,
                                    const ParametrosBusca &par, JanelasVenda *janelas) {
    ResultadoLocalizar res;
    const EntradaQuantidade entrada = LerQuantidade(texto);
    // Stored before the search, so the quantity is there even when no product is found.
    res.item.quantidade = entrada.quantidade;

    const auto achado =
        BuscarProduto(r, entrada.referencia, par.balancaDigitos, par.produtoEscolhido, janelas);
    if (!achado)
        return res;
    const ProdutoEstoque &p = achado->produto;
    res.codigo = p.CODIGO;
    res.temFoto = p.TEM_FOTO;
    // A variant follows its product's flash promotion: the variant row has no date of its own.
    res.item = PreencherItem(p, achado->variante ? &*achado->variante : nullptr, entrada.quantidade);
    // Checked before pricing, so a product outside its promotion never opens the price table
    // window.
    if (ForaDaPromocaoRelampago(p.DATA_PROMO_RELAMPAGO, par.agora)) {
        res.resultado = ResultadoBusca::ForaDaPromocao;
        return res;
    }
    // The price comes from the price table window, or is 0 when there are no windows, and is set
    // before AplicarPrecoEQuantidade receives the item.
    if (p.USA_TB_PC == "SIM")
        res.item.unitario =
            base::Currency::FromDouble(janelas ? janelas->TabelaPreco(res.item.codigo, p.NOME) : 0);
    switch (
        AplicarPrecoEQuantidade(res.item, p, achado->totalEtiqueta, par.dataMovimento, par.casasDecimais)) {
    case RecusaPreco::SemTributacao:
        res.resultado = ResultadoBusca::SemTributacao;
        return res;
    case RecusaPreco::PrecoZerado:
        res.resultado = ResultadoBusca::PrecoZerado;
        return res;
    case RecusaPreco::Nenhuma:
        break;
    }
    // Reached just when the price was accepted, as the masks depend on the item's total.
    res.mascaras = MascarasPorTotal(res.item.total, par.confereCasaDecimal);
    res.resultado = ResultadoBusca::Vendavel;
    return res;
}

} // namespace zv::sale
