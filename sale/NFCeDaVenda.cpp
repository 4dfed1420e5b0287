#include "sale/NFCeDaVenda.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "sale/DadosNFCe.h"
#include "sale/SaleGrid.h"
#include "sale/SaleSession.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace zv::sale {

namespace {

double R(double v, int casas) {
    return base::ArredondarABNT(v, casas);
}

// The value of the line as the build computes it: rounded price times rounded quantity.
double ValorProduto(const SaleLine &l, int casas) {
    return R(R(l.Preco, casas) * R(l.Qtde, 3), casas);
}

// An item discount (as opposed to a price lowered at entry) leaves a discount row with the item's
// number; its Desconto is then the amount for the whole line.
bool TemDescontoDoItem(const SaleGrid &grid, const SaleLine &item) {
    return std::ranges::any_of(grid.Linhas(), [&](const SaleLine &l) {
        return l.Tipo == kLinhaDesconto && l.Cancelado == 1 && !item.Item.empty() && l.Item == item.Item;
    });
}

// The products and tax rates of every line read in two statements rather than two per line; a code the
// batch did not bring is still looked up alone.
void PreCarregarProdutos(NFCeEntrada &e, platform::db::Conexao &db) {
    std::vector<std::string> codigos;
    for (const NFCeLinha &l : e.Linhas)
        codigos.push_back(base::Aparar(l.Codigo));
    const auto produtos =
        std::make_shared<const std::map<std::string, NFCeProduto>>(LerProdutosNFCe(db, codigos));
    std::vector<std::string> ncms;
    for (const auto &[codigo, p] : *produtos)
        ncms.push_back(base::ExtrairDigitos(p.NCM));
    const auto ibpts = std::make_shared<const std::map<std::string, NFCeIbpt>>(LerIbptsNFCe(db, ncms));
    const auto consultados = std::make_shared<const std::set<std::string>>(ncms.begin(), ncms.end());
    auto produto = std::move(e.Produto);
    auto ibpt = std::move(e.Ibpt);
    e.Produto = [produtos, produto](const std::string &codigo) -> std::optional<NFCeProduto> {
        if (const auto it = produtos->find(base::Aparar(codigo)); it != produtos->end())
            return it->second;
        return produto ? produto(codigo) : std::nullopt;
    };
    e.Ibpt = [ibpts, consultados, ibpt](const std::string &ncm) -> std::optional<NFCeIbpt> {
        if (const auto it = ibpts->find(ncm); it != ibpts->end())
            return it->second;
        if (consultados->count(ncm))
            return std::nullopt;
        return ibpt ? ibpt(ncm) : std::nullopt;
    };
}

} // namespace

std::vector<NFCeLinha> LinhasNFCe(const SaleGrid &grid, int casas) {
    std::vector<NFCeLinha> r;
    for (const SaleLine &l : grid.Linhas()) {
        if (l.Tipo != kLinhaItem || l.Cancelado != 0)
            continue;
        NFCeLinha n;
        n.Tipo = l.Tipo;
        n.Codigo = l.Codigo;
        n.Produto = l.Produto;
        n.Qtde = l.Qtde;
        n.Preco = l.Preco;
        n.CST = l.CST;
        const double liquido = R(l.Total - (TemDescontoDoItem(grid, l) ? l.Desconto : 0), casas);
        const double diferenca = R(ValorProduto(l, casas) - liquido, casas);
        if (diferenca > 0)
            n.Desconto = diferenca;
        else if (diferenca < 0)
            n.Acrescimo = -diferenca;
        r.push_back(n);
    }
    return r;
}

double ValorLinhasNFCe(const std::vector<NFCeLinha> &linhas, int casas) {
    double soma = 0;
    for (const NFCeLinha &l : linhas)
        soma = R(soma + R(R(l.Preco, casas) * R(l.Qtde, 3), casas) - l.Desconto + l.Acrescimo, casas);
    return soma;
}

NFCeEntrada EntradaNFCe(SaleSession &sessao, double totalPagar, double troco) {
    NFCeEntrada e;
    LerDadosNFCe(sessao.dados(), sessao.modulo(), sessao.contexto().settings, e);
    const int casas = e.ConfereCasaDecimal != 0 ? 3 : 2;
    e.Linhas = LinhasNFCe(sessao.grid, casas);
    PreCarregarProdutos(e, sessao.dados().Local());
    e.Troco = troco;
    if (totalPagar > 0) {
        const double diferenca = R(totalPagar - ValorLinhasNFCe(e.Linhas, casas), casas);
        e.DescontoCupom = diferenca < 0 ? -diferenca : 0;
        e.AcrescimoCupom = diferenca > 0 ? diferenca : 0;
    } else {
        // Without the panel's amount: the coupon's own values, less the item discounts that
        // SomaDescontosItens put into DescontoCupom and the lines already carry.
        double descontosItens = 0;
        for (const SaleLine &l : sessao.grid.Linhas())
            if (l.Tipo == kLinhaItem && l.Cancelado == 0 && TemDescontoDoItem(sessao.grid, l))
                descontosItens += l.Desconto;
        e.DescontoCupom = std::max(0.0, R(sessao.cupom.DescontoCupom - descontosItens, casas));
        e.AcrescimoCupom = sessao.cupom.AcrescimoCupom;
    }
    return e;
}

bool MontaNFCe(SaleSession &sessao, const std::string &numero, nfe::TNFe &nota, NFCeMontagem &m,
               double totalPagar, double troco) {
    auto log = [&](const std::string &t) { sessao.contexto().logs.Log(t); };
    try {
        const NFCeEntrada e = EntradaNFCe(sessao, totalPagar, troco);
        return MontaNFCe(numero, e, nota, m, log);
    } catch (const std::exception &ex) {
        log(std::string("Erro na geração da NFCE\rErro: ") + ex.what() + "\r\n" + std::to_string(m.Marcador));
        return false;
    }
}

} // namespace zv::sale
