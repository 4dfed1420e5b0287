/*
 * Turns an open coupon into a filled CF-e whose item values are recomputed with the equipment's
 * own arithmetic. Both entry points end in Preenchimento, which runs its steps in a fixed order
 * over one coupon, one CF-e and one CFeMontagem. Items are first filled with the till's values and
 * the coupon's shared discount, then repriced, and only then summed into the totals. Steps report
 * failure by throwing, and the progress marker they leave in CFeMontagem is what MontaCFeDoCupom
 * logs when it turns the exception into false.
 */
#include "sale/MontaCFe.h"

#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "sale/ItensDocumento.h"

#include <algorithm>
#include <optional>
#include <random>

namespace zv::sale {

using base::Currency;

namespace {

using namespace documento;

// The grid's CST column of a normal-regime item.
constexpr Codigo<base::TpcnCSTIcms> kCST[] = {
    {"000", base::cst00}, {"010", base::cst10}, {"020", base::cst20}, {"030", base::cst30},
    {"040", base::cst40}, {"041", base::cst41}, {"050", base::cst50}, {"051", base::cst51},
    {"060", base::cst60}, {"070", base::cst70}, {"090", base::cst90},
};

// Payment kinds in the order they are tried; a later match overrides an earlier one.
constexpr FormaDaLista<base::TpcnCodigoMP> kKinds[] = {
    {&NFCeFormas::Dinheiro, base::mpDinheiro},
    {&NFCeFormas::Cheque, base::mpCheque},
    {&NFCeFormas::CreditoLoja, base::mpCreditoLoja},
    {&NFCeFormas::CartaoDebito, base::mpCartaodeDebito},
    {&NFCeFormas::CartaoCredito, base::mpCartaodeCredito},
    {&NFCeFormas::Convenio, base::mpCreditoLoja},
    {&NFCeFormas::ValeAlimentacao, base::mpValeAlimentacao},
    {&NFCeFormas::ValeRefeicao, base::mpValeRefeicao},
    {&NFCeFormas::ValeCombustivel, base::mpValeCombustivel},
    {&NFCeFormas::ValePresente, base::mpValePresente},
    {&NFCeFormas::Outros, base::mpOutros},
};

// PIS and COFINS of a Simples Nacional item: CST 49 at 0.65 %, written as a fraction.
constexpr double kAliquotaPisCofinsSimples = 0.0065;
// The approximate taxes of an item: 12 % of its value.
constexpr double kFracaoLei12741 = 0.12;

// An amount as the CF-e's writer puts it: half away from zero to `casas` decimals.
Currency Escrito(double valor, int casas) {
    // Currency counts ten-thousandths, so corte is the number of raw units in the last decimal
    // kept. With 3 decimals, 1.2345 is raw 12345; adding 5 and cutting to tens gives 12350,
    // written 1.235.
    const int64_t corte = casas >= 4 ? 1 : casas == 3 ? 10 : casas == 2 ? 100 : 1000;
    const int64_t raw = Currency::FromDouble(valor).Raw();
    // The half takes the value's sign because integer division cuts towards zero; this is what
    // rounds negatives away from zero too.
    const int64_t meio = raw < 0 ? -corte / 2 : corte / 2;
    return Currency::FromRaw((raw + meio) / corte * corte);
}

// The item's gross value as the equipment computes it from qCom and vUnCom as written: the exact product,
// in cents, rounded by ABNT NBR 5891 under indRegra "A" or truncated under "T".
Currency ValorBrutoNoEquipamento(Currency qCom, Currency vUnCom, bool truncar) {
    constexpr __int128 corte = 1000000; // 10^8 of the product to cents
    // Done in 128 bits because the product of two raw values carries eight decimals and could
    // overflow 64.
    const __int128 produto = static_cast<__int128>(qCom.Raw()) * vUnCom.Raw();
    __int128 centavos = produto / corte;
    const __int128 resto = produto % corte;
    // An exact half goes to the even cent: 0.5 x 0.15 = 0.075 leaves 7 cents and a half, and 7 is
    // odd, so 0.08; 1.5 x 0.15 = 0.225 stays at 0.22. Truncation would give 0.07 and 0.22.
    if (!truncar && (2 * resto > corte || (2 * resto == corte && centavos % 2 != 0)))
        ++centavos;
    return Currency::FromRaw(static_cast<int64_t>(centavos) * 100);
}

int CodigoAleatorio() {
    // One generator for the run, seeded once.
    static std::mt19937 gerador{std::random_device{}()};
    // Both bounds are included, so the code fits eight digits and 99999999 is never drawn.
    return std::uniform_int_distribution<int>(0, 99999998)(gerador);
}

// One build of the CF-e. It keeps references to the coupon, the CF-e and the result, so all three
// must outlive it.
class Preenchimento {
public:
    Preenchimento(const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m, std::optional<Currency> totalVenda)
        : e_(e), cfe_(cfe), m_(m), CD(e.ConfereCasaDecimal != 0 ? 3 : 2), totalVenda_(totalVenda) {}

    // The order matters: Emitente settles the tax regime that Itens reads, Restos needs the shares
    // Itens worked out, ValoresDoEquipamento needs discounts already final, and Totais must add
    // the vProd it rewrites.
    void Executar(const std::string &numero) {
        m_ = CFeMontagem{};
        Identificacao(numero);
        Emitente();
        Consumidor();
        Itens();
        Restos();
        ValoresDoEquipamento();
        Totais();
        Pagamentos();
        InformacoesAdicionais();
    }

private:
    const NFCeEntrada &e_;
    sat::TCFe &cfe_;
    CFeMontagem &m_;
    const int CD;
    // Empty means the items' own sum is the total to reach.
    const std::optional<Currency> totalVenda_;
    bool simples_ = true;
    Rateio rateio_;

    void Identificacao(const std::string &numero) {
        const base::TDateTime agora = e_.Agora != 0 ? e_.Agora : base::DataHoraAtual();
        auto &ide = cfe_.ide;
        const int nCFe = InteiroObrigatorio(base::Aparar(numero), "número do CF-e");
        // The coupon may supply its own code generator, which receives the parsed number;
        // otherwise the code is random.
        ide.cNF = e_.CodigoNumerico ? e_.CodigoNumerico(nCFe) : CodigoAleatorio();
        ide.nCFe = nCFe;
        ide.dEmi(agora);
        ide.hEmi(agora);
        ide.cUF = base::CodigoUFDaSigla(e_.Emitente.UF);
        // A negative code means the state was not recognised. The marker is still 0 here, so the
        // log tells this failure apart from later ones.
        if (ide.cUF < 0)
            throw ENFCeMontagem("UF do emitente inválida: '" + e_.Emitente.UF + "'");
        m_.Marcador = 1;
    }

    void Emitente() {
        auto &emi = cfe_.Emit;
        emi.CNPJ = e_.Emitente.CNPJ;
        emi.IE = e_.Emitente.IE;
        emi.xNome = e_.Emitente.Nome;
        emi.xFant = e_.Emitente.Fantasia;
        emi.IM = base::ExtrairDigitos(e_.Emitente.IM);
        m_.Marcador = 2;
        auto &end = emi.EnderEmit;
        end.CEP = InteiroDosDigitos(e_.Emitente.CEP);
        end.xLgr = e_.Emitente.Endereco;
        end.nro = e_.Emitente.EnderecoNumero;
        end.xCpl = e_.Emitente.Complemento;
        end.xBairro = e_.Emitente.Bairro;
        end.xMun = e_.Emitente.Cidade;
        m_.Marcador = 3;
        // Only "1" counts as Simples here; "2" or an empty value takes the normal regime, whereas
        // the NFC-e build treats 2 as Simples as well.
        simples_ = base::Aparar(e_.Emitente.CRT) == "1";
        emi.cRegTrib = simples_ ? base::RTSimplesNacional : base::RTRegimeNormal;
        m_.Marcador = 4;
    }

    void Consumidor() {
        cfe_.Dest.CNPJCPF = base::ExtrairDigitos(e_.Consumidor.CPF);
        cfe_.Dest.xNome = e_.Consumidor.Nome;
        m_.Marcador = 5;
    }

    void Itens() {
        // Must come before the walk, since Item hands these shares to each line's discount and
        // surcharge.
        rateio_ = RateioDoCupom(e_);
        PercorreItens(e_, m_.Marcador, [this](const NFCeLinha &linha, int nItem) { Item(linha, nItem); });
    }

    void Item(const NFCeLinha &linha, int nItem) {
        // Looked up before the item is added, so a product that is not found leaves no half-filled
        // item behind.
        const NFCeProduto p = ProdutoDaLinha(e_, linha);
        sat::TDetCollectionItem &det = cfe_.Det.New();
        det.nItem = nItem;
        sat::TProd &prod = det.Prod;
        ValoresDoItem(prod, linha, p, CD);
        // A code that fails the check digit is left out rather than sent; the NFC-e writes "SEM
        // GTIN" in the same case.
        prod.cEAN = p.SemGtin != 1 && ValidaGTIN(p.CodBarra) ? p.CodBarra : std::string();
        DescontoEAcrescimo(prod, linha, rateio_);
        SomaTributos(e_, prod.NCM, prod.vProd, m_);
        Impostos(det, linha, p);
    }

    // Works from vProd as the till holds it, because ValoresDoEquipamento runs later.
    void Impostos(sat::TDetCollectionItem &det, const NFCeLinha &linha, const NFCeProduto &p) {
        const sat::TProd &prod = det.Prod;
        sat::TImposto &imp = det.Imposto;
        imp.vItem12741 = C(R(prod.vProd.ToDouble() * kFracaoLei12741, 2));
        imp.ICMS.orig = base::oeNacional;
        imp.ICMS.pICMS = C(p.AliqNacional);
        imp.ICMS.vICMS = Currency();
        imp.PIS.vBC = prod.vProd;
        imp.COFINS.vBC = prod.vProd;
        if (simples_) {
            imp.ICMS.CSOSN = CSOSNDoTexto(base::Aparar(p.CSOSN));
            imp.PIS.CST = base::pis49;
            imp.PIS.pPIS = C(kAliquotaPisCofinsSimples);
            imp.COFINS.CST = base::cof49;
            imp.COFINS.pCOFINS = C(kAliquotaPisCofinsSimples);
            return;
        }
        // Normal regime: the CST groups; a CSOSN would be refused by the equipment for this regime.
        imp.ICMS.CSOSN = base::csosnVazio;
        // A CST that is not in kCST, "080" included, becomes 00.
        imp.ICMS.CST = Procurar(kCST, base::Aparar(linha.CST)).value_or(base::cst00);
        const auto &emi = e_.Emitente;
        // Relies on the first nine enum values being consecutive: CST 4 is pis01 + 3. A number
        // outside 1 to 9 leaves the CST the item was created with.
        if (emi.CSTPIS >= 1 && emi.CSTPIS <= 9)
            imp.PIS.CST = static_cast<base::TpcnCstPis>(base::pis01 + (emi.CSTPIS - 1));
        imp.PIS.pPIS = C(R(emi.PIS / 100, 4));
        // Taken from the percentage, not from the rounded fraction above: 1.65 on 200.00 writes
        // pPIS 0.0165 and vPIS 3.30.
        imp.PIS.vPIS = C(R(emi.PIS * prod.vProd.ToDouble() / 100, 2));
        if (emi.CSTCOFINS >= 1 && emi.CSTCOFINS <= 9)
            imp.COFINS.CST = static_cast<base::TpcnCstCofins>(base::cof01 + (emi.CSTCOFINS - 1));
        imp.COFINS.pCOFINS = C(R(emi.COFINS / 100, 4));
        imp.COFINS.vCOFINS = C(R(emi.COFINS * prod.vProd.ToDouble() / 100, 2));
    }

    void Restos() {
        // The namespace is needed: inside the class, plain Restos would name this method and hide
        // the template.
        documento::Restos<sat::TProd>(cfe_.Det, e_, rateio_, m_.Marcador);
        m_.Marcador = 8;
    }

    // The equipment computes each item's vProd itself, from qCom and vUnCom as written, and the CF-e's
    // total from the items: a price with more decimals than written, or a line whose value the till
    // rounded otherwise, is matched by the line's own discount or surcharge, and what is left of the
    // sale's total by the first item that takes it.
    void ValoresDoEquipamento() {
        Currency intencao, soma;
        for (sat::TDetCollectionItem &det : cfe_.Det) {
            sat::TProd &p = det.Prod;
            // Kept before vProd is overwritten, as it is the value the line has to go on costing.
            const Currency valor = Centavos(p.vProd);
            intencao += valor - p.vDesc + p.vOutro;
            p.vUnCom = Escrito(p.vUnCom, p.EhCombustivel ? 3 : 2).ToDouble();
            // Uses the unit price just rounded, so these two lines cannot be swapped. Fuel keeps
            // three decimals and is truncated; other items keep two and are rounded.
            p.vProd = ValorBrutoNoEquipamento(p.qCom, Currency::FromDouble(p.vUnCom), p.EhCombustivel);
            // Example: 3 units at 1.666 that the till holds at 5.00. The price is written 1.67,
            // the equipment gets 5.01, and the extra 0.01 becomes a discount, so the line still
            // costs 5.00.
            Ajusta(p, p.vProd - valor);
            soma += p.vProd - p.vDesc + p.vOutro;
        }
        // Each Ajusta above preserves its line's net value, so soma equals intencao and a
        // remainder can only come from totalVenda_.
        const Currency alvo = totalVenda_ ? Centavos(*totalVenda_) : intencao;
        const Currency resto = soma - alvo;
        if (resto.IsZero())
            return;
        for (sat::TDetCollectionItem &det : cfe_.Det) {
            sat::TProd &p = det.Prod;
            // Raising suits the first item whatever its value. Lowering needs an item still worth
            // at least one cent afterwards: with 0.03 to remove, a 0.03 item is passed over and a
            // 0.05 item takes it all. The remainder is never split between items.
            if (resto < Currency() || p.vProd - p.vDesc + p.vOutro - resto >= Currency::FromRaw(100)) {
                Ajusta(p, resto);
                return;
            }
        }
        // Reached when no single item can absorb the remainder, or when there are no items at all;
        // the marker then still reads 8.
        throw ENFCeMontagem("Total da venda " + alvo.ToString() + " não cabe nos itens do CF-e");
    }

    // The item's value lowered by `diferenca` (raised when negative): its surcharge or discount undone
    // first.
    static void Ajusta(sat::TProd &p, Currency diferenca) {
        if (diferenca > Currency()) {
            // Lowering by 0.05 an item with a 0.02 surcharge clears the surcharge and adds 0.03 to
            // the discount. Either branch moves the net value by exactly diferenca and leaves
            // neither field negative if both started at zero or more.
            const Currency menos = std::min(diferenca, p.vOutro);
            p.vOutro -= menos;
            p.vDesc += diferenca - menos;
        } else if (diferenca < Currency()) {
            const Currency menos = std::min(-diferenca, p.vDesc);
            p.vDesc -= menos;
            p.vOutro += -diferenca - menos;
        }
    }

    void Totais() {
        auto &tot = cfe_.Total.ICMSTot;
        tot.vICMS = Currency();
        tot.vProd = Currency();
        Currency tributos;
        for (const sat::TDetCollectionItem &det : cfe_.Det) {
            tot.vProd += det.Prod.vProd;
            tributos += det.Imposto.vItem12741;
        }
        // The document's approximate taxes are those its items carry.
        cfe_.Total.vCFeLei12741 = tributos;
        tot.vDesc = Centavos(e_.DescontoCupom);
        tot.vPIS = Currency();
        tot.vCOFINS = Currency();
        tot.vOutro = Centavos(e_.AcrescimoCupom);
        auto &iss = cfe_.Total.ISSQNtot;
        iss.vBC = iss.vISS = iss.vPIS = iss.vCOFINS = iss.vPISST = iss.vCOFINSST = Currency();
        m_.Marcador = 9;
    }

    void Pagamentos() {
        m_.Marcador = 11;
        for (const NFCePagamento &pg : e_.Pagamentos) {
            sat::TMPCollectionItem &mp = cfe_.Pagto.New();
            m_.Marcador = 12;
            // A form that matches no configured kind is recorded as cash.
            mp.cMP = FormaDoPagamento(kKinds, e_.Formas, pg.Forma).value_or(base::mpDinheiro);
            m_.Marcador = 13;
            mp.vMP = Centavos(pg.Valor.ToDouble());
            m_.Marcador = 15;
        }
        m_.Marcador = 16;
    }

    void InformacoesAdicionais() {
        // Needs the tax sums that SomaTributos gathered in m_ item by item, so it has to follow
        // Itens.
        cfe_.InfAdic.infCpl =
            InformacoesComplementares(e_, m_.TributosFederais, m_.TributosEstaduais, m_.TributosMunicipais,
                                      e_.Emitente.UF == "RJ" ? "..." : nullptr);
        m_.Marcador = 17;
    }
};

} // namespace

// Items and payments are added to cfe and never cleared first, so it should arrive without either.
// After an exception it stays partly filled.
void PreencheCFe(const std::string &numero, const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m,
                 std::optional<Currency> totalVenda) {
    Preenchimento(e, cfe, m, totalVenda).Executar(numero);
}

bool MontaCFeDoCupom(const std::string &numero, const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m,
                     const std::function<void(const std::string &)> &log) {
    try {
        // Passes no sale total, so the CF-e is held to the sum of its items.
        PreencheCFe(numero, e, cfe, m);
        return true;
    } catch (const std::exception &ex) {
        if (log)
            log(std::string("Erro na geração da CFE\rErro: ") + ex.what() + "\r\n" +
                std::to_string(m.Marcador));
        // cfe may hold a partial build at this point and must not be used; m.Marcador keeps the
        // last step reached.
        return false;
    }
}

} // namespace zv::sale
