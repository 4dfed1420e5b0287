#include "sale/NFCeDaVenda.h"

#include "fiscal/base/texto.h"
#include "sale/AjustesEmissao.h"
#include "sale/DadosNFCe.h"
#include "sale/PainelPagamento.h"
#include "sale/SaleGrid.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace zv::sale {

namespace {

// The value of the line as the build computes it: rounded price times rounded quantity.
base::Currency ValorProduto(base::Currency preco, double qtde, int casas) {
    return base::Currency::QtdeVezesPreco(base::Milesimos(qtde), base::ArredondarABNT(preco, casas), casas);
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
        const base::Currency liquido =
            base::ArredondarABNT(i->total - (i->descontoDoItem ? i->desconto : base::Currency()), casas);
        const base::Currency diferenca =
            base::ArredondarABNT(ValorProduto(i->unitario, i->quantidade, casas) - liquido, casas);
        if (diferenca > base::Currency())
            n.Desconto = diferenca;
        else if (diferenca < base::Currency())
            n.Acrescimo = -diferenca;
        r.push_back(n);
    }
    return r;
}

base::Currency ValorLinhasNFCe(const std::vector<NFCeLinha> &linhas, int casas) {
    base::Currency soma;
    for (const NFCeLinha &l : linhas)
        soma = base::ArredondarABNT(soma + ValorProduto(l.Preco, l.Qtde, casas) - l.Desconto + l.Acrescimo,
                                    casas);
    return soma;
}

namespace {

// The payments as the note lists them: the panel's used slots in order, each form cut to its column
// and the amount to cents.
std::vector<NFCePagamento> PagamentosNFCe(const Cupom &cupom) {
    std::vector<NFCePagamento> r;
    for (const PagamentoCupom &p : cupom.pagamentos)
        if (p.valor > base::Currency())
            r.push_back({QString::fromStdString(p.forma).left(30).toStdString(), ArredondaCentavos(p.valor)});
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
    DescAcreDoCupom(e, cupom, casas);
    return e;
}

void DescAcreDoCupom(NFCeEntrada &e, const Cupom &cupom, int casas) {
    if (cupom.totalPagar > base::Currency()) {
        const base::Currency diferenca =
            base::ArredondarABNT(cupom.totalPagar - ValorLinhasNFCe(e.Linhas, casas), casas);
        e.DescontoCupom = diferenca < base::Currency() ? -diferenca : base::Currency();
        e.AcrescimoCupom = diferenca > base::Currency() ? diferenca : base::Currency();
    } else {
        // Without the panel's amount: the coupon's own values, less the item discounts that
        // SomaDescontosItens put into DescontoCupom and the lines already carry.
        base::Currency descontosItens;
        for (const ItemCupom *i : cupom.vivos())
            if (i->descontoDoItem)
                descontosItens += i->desconto;
        e.DescontoCupom =
            std::max(base::Currency(), base::ArredondarABNT(cupom.desconto - descontosItens, casas));
        e.AcrescimoCupom = cupom.acrescimo;
    }
}

} // namespace zv::sale
