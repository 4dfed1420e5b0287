#include "sale/NFCeDaVenda.h"

#include "fiscal/base/texto.h"
#include "sale/AjustesEmissao.h"
#include "sale/DadosNFCe.h"
#include "sale/SaleGrid.h"

#include <QString>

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
double ValorProduto(const ItemCupom &i, int casas) {
    return R(R(i.unitario.ToDouble(), casas) * R(i.quantidade, 3), casas);
}

// The products of the lines as the scan read them; those of items that came without them (restored after a
// stop, registered by another window) and the tax rates of every line read in one statement each rather
// than two per line. A code the batch did not bring is still looked up alone.
void PreCarregarProdutos(NFCeEntrada &e, platform::db::Conexao &db, const Cupom &cupom) {
    std::map<std::string, NFCeProduto> daVenda;
    for (const ItemCupom *i : cupom.vivos())
        if (i->fiscal)
            daVenda.emplace(base::Aparar(i->codigo), *i->fiscal);
    std::vector<std::string> codigos;
    for (const NFCeLinha &l : e.Linhas)
        if (!daVenda.count(base::Aparar(l.Codigo)))
            codigos.push_back(base::Aparar(l.Codigo));
    ProdutosNFCe lidos = codigos.empty() ? ProdutosNFCe() : LerProdutosEIbptsNFCe(db, codigos);
    if (!daVenda.empty()) {
        // The tax row is looked up by the NCM's digits, as for the products read here.
        std::vector<std::string> ncms;
        for (const auto &[codigo, p] : daVenda)
            ncms.push_back(base::ExtrairDigitos(p.NCM));
        lidos.ibpts.merge(LerIbptsNFCe(db, ncms));
        lidos.ncmsConsultados.insert(ncms.begin(), ncms.end());
        lidos.produtos.merge(daVenda);
    }
    const auto produtos =
        std::make_shared<const std::map<std::string, NFCeProduto>>(std::move(lidos.produtos));
    const auto ibpts = std::make_shared<const std::map<std::string, NFCeIbpt>>(std::move(lidos.ibpts));
    const auto consultados = std::make_shared<const std::set<std::string>>(std::move(lidos.ncmsConsultados));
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

std::vector<NFCeLinha> LinhasNFCe(const Cupom &cupom, int casas) {
    std::vector<NFCeLinha> r;
    for (const ItemCupom *i : cupom.vivos()) {
        NFCeLinha n;
        n.Tipo = kLinhaItem;
        n.Codigo = i->codigo;
        n.Produto = i->descricao;
        n.Qtde = i->quantidade;
        n.Preco = i->unitario;
        n.CST = i->cst;
        const double liquido =
            R(i->total.ToDouble() - (i->descontoDoItem ? i->desconto.ToDouble() : 0), casas);
        const double diferenca = R(ValorProduto(*i, casas) - liquido, casas);
        if (diferenca > 0)
            n.Desconto = base::Currency::FromDouble(diferenca);
        else if (diferenca < 0)
            n.Acrescimo = base::Currency::FromDouble(-diferenca);
        r.push_back(n);
    }
    return r;
}

base::Currency ValorLinhasNFCe(const std::vector<NFCeLinha> &linhas, int casas) {
    double soma = 0;
    for (const NFCeLinha &l : linhas)
        soma = R(soma + R(R(l.Preco.ToDouble(), casas) * R(l.Qtde, 3), casas) - l.Desconto.ToDouble() +
                     l.Acrescimo.ToDouble(),
                 casas);
    return base::Currency::FromDouble(soma);
}

namespace {

// The payments as the note lists them: the panel's used slots in order, each form cut to its column
// and the amount to cents.
std::vector<NFCePagamento> PagamentosNFCe(const Cupom &cupom) {
    std::vector<NFCePagamento> r;
    for (const PagamentoCupom &p : cupom.pagamentos)
        if (p.valor > base::Currency())
            r.push_back({QString::fromStdString(p.forma).left(30).toStdString(),
                         base::Currency::FromDouble(std::round(p.valor.ToDouble() * 100) / 100)});
    return r;
}

NFCeConsumidor ConsumidorNFCe(const ConsumidorCupom &c) {
    return {c.cpf, c.nome, c.cep, c.endereco, c.numero, c.complemento, c.bairro, c.codMunicipio, c.cidade};
}

} // namespace

NFCeEntrada EntradaNFCe(const Cupom &cupom, const AjustesEmissao &ajustes, platform::db::Conexao &db) {
    NFCeEntrada e = ajustes.Nota;
    e.Produto = [&db](const std::string &codigo) { return LerProdutoNFCe(db, codigo); };
    e.Ibpt = [&db](const std::string &ncm) { return LerIbptNFCe(db, ncm); };
    e.Consumidor = ConsumidorNFCe(cupom.consumidor);
    e.InformaPlaca = cupom.veiculo.InformaPlaca;
    e.Placa = cupom.veiculo.Placa;
    e.Km = cupom.veiculo.Km;
    e.Motorista = cupom.veiculo.Motorista;
    e.Pagamentos = PagamentosNFCe(cupom);
    const int casas = e.ConfereCasaDecimal != 0 ? 3 : 2;
    e.Linhas = LinhasNFCe(cupom, casas);
    PreCarregarProdutos(e, db, cupom);
    e.Troco = cupom.troco;
    const double totalPagar = cupom.totalPagar.ToDouble();
    if (totalPagar > 0) {
        const double diferenca = R(totalPagar - ValorLinhasNFCe(e.Linhas, casas).ToDouble(), casas);
        e.DescontoCupom = base::Currency::FromDouble(diferenca < 0 ? -diferenca : 0);
        e.AcrescimoCupom = base::Currency::FromDouble(diferenca > 0 ? diferenca : 0);
    } else {
        // Without the panel's amount: the coupon's own values, less the item discounts that
        // SomaDescontosItens put into DescontoCupom and the lines already carry.
        double descontosItens = 0;
        for (const ItemCupom *i : cupom.vivos())
            if (i->descontoDoItem)
                descontosItens += i->desconto.ToDouble();
        e.DescontoCupom =
            base::Currency::FromDouble(std::max(0.0, R(cupom.desconto.ToDouble() - descontosItens, casas)));
        e.AcrescimoCupom = cupom.acrescimo;
    }
    return e;
}

} // namespace zv::sale
