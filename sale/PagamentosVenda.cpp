/*
 * Checks the payments entered when a sale is closed and derives card amounts, the document kind
 * and random text. Each Verifica function stops at the first broken rule and returns its message,
 * or an empty string when the values pass. Payment forms are mostly matched by name against
 * configured lists, through ContaComo. MontaCartoes must run before VerificaCartoes, which takes
 * its result. No state is kept between calls.
 */
#include "sale/PagamentosVenda.h"

#include "app/VariaveisModulo.h"
#include "fiscal/base/Currency.h"
#include "fiscal/base/texto.h"
#include "sale/VoucherTroca.h"

#include <QRandomGenerator>
#include <QString>

namespace zv::sale {

namespace {

using base::Currency;

// Goes through QString so that accented letters are upper-cased too: "Cartão" and "CARTÃO" match,
// which a byte-by-byte conversion of UTF-8 would miss.
std::string maiuscula(const std::string &texto) {
    return QString::fromStdString(texto).toUpper().toStdString();
}

bool mesmoNome(const std::string &forma, const std::string &entrada) {
    return maiuscula(forma) == maiuscula(entrada);
}

} // namespace

// A payment of zero or less never counts, whatever its form, so unused slots cannot match a list.
bool ContaComo(const PagamentoVenda &pagamento, const std::vector<std::string> &formas) {
    if (!(pagamento.valor > Currency()))
        return false;
    for (const auto &f : formas)
        if (mesmoNome(pagamento.forma, f))
            return true;
    return false;
}

// A payment is added once even when its name appears twice in the list, because ContaComo only
// answers yes or no.
Currency SomaFormas(const ValoresFechamento &valores, const std::vector<std::string> &formas) {
    Currency soma;
    for (const auto &p : valores.pagamentos)
        if (ContaComo(p, formas))
            soma += p.valor;
    return soma;
}

std::string VerificaPagamentos(const ValoresFechamento &v, const app::TVariaveisModulo &modulo) {
    const Currency troco = v.troco;
    Currency pagos;
    for (const auto &p : v.pagamentos)
        pagos += p.valor;

    // The cash rules apply only when there is change; a negative change skips them and is refused
    // further down.
    if (troco > Currency()) {
        bool algumDinheiro = false;
        Currency emDinheiro;
        for (size_t i = 0; i < v.pagamentos.size(); ++i) {
            const auto &p = v.pagamentos[i];
            // The exchange voucher in payment 1 is cash too, counted once even if listed as cash.
            const bool troca = i == 0 && p.valor > Currency() && maiuscula(p.forma) == kFormaTroca;
            if (troca || ContaComo(p, modulo.FormasDinheiro)) {
                algumDinheiro = true;
                emDinheiro += p.valor;
            }
        }
        if (!algumDinheiro)
            return "Troco somente com formas em dinheiro";
        // Strict comparison: cash of 20.00 with change of 20.00 is refused as well.
        if (!(emDinheiro > troco))
            return "Valor em dinheiro menor que o troco";
        if (!(pagos - emDinheiro < v.totalizador))
            return "Formas sem dinheiro maiores que o valor da nota";
    }

    if (troco < Currency())
        return "Troco não pode ser negativo!";
    for (const auto &p : v.pagamentos)
        if (p.valor < Currency())
            return "Pagamento não pode ser negativo!";
    if (Currency::FromDouble(v.descAcre) < Currency() || v.totalPagar < Currency() ||
        v.totalizador < Currency())
        return "Existe valor negativo!";
    if (v.totalizador < v.totalPagar)
        return "Valor lançado é inferior ao total do cupom!";
    return {};
}

std::string MsgValorTroca(Currency valorVoucher) {
    return "Valor da TROCA: R$ " + base::FormatarValorBr(valorVoucher.ToDouble(), "#,##0.00") +
           " (o do voucher)";
}

std::string MsgVoucherSemTroco(Currency valorVoucher, Currency total) {
    return "Voucher de troca de R$ " + base::FormatarValorBr(valorVoucher.ToDouble(), "#,##0.00") +
           " maior que o total da venda (R$ " + base::FormatarValorBr(total.ToDouble(), "#,##0.00") +
           "): o voucher não dá troco.";
}

// The voucher must be the only one, have a code, be found open, match its open value exactly and
// not exceed totalPagar: an open voucher of 50.00 against 40.00 to pay is refused.
std::string VerificaTroca(const ValoresFechamento &v, const std::string &voucher,
                          const std::optional<Currency> &valorAberto,
                          const std::vector<std::string> &formasDinheiro) {
    int trocas = 0;
    Currency dinheiro;
    for (const auto &p : v.pagamentos) {
        if (!(p.valor > Currency()) || !FormaTroca(p.forma))
            continue;
        if (++trocas > 1)
            return kMsgTrocaSemVoucher;
        if (voucher.empty())
            return kMsgTrocaSemVoucher;
        if (!valorAberto)
            return kMsgVoucherNaoEncontrado;
        if (p.valor != *valorAberto)
            return MsgValorTroca(*valorAberto);
        // A discount given after the voucher was read: the rest of it would leave the drawer as change.
        if (p.valor > v.totalPagar)
            return MsgVoucherSemTroco(p.valor, v.totalPagar);
    }
    // Unlike in VerificaPagamentos, the voucher is left out of the cash here, even if listed as a
    // cash form. With a 50.00 voucher, a 60.00 card and 10.00 change, the cash is 0 and the sale
    // is refused.
    for (const auto &p : v.pagamentos)
        if (!FormaTroca(p.forma) && ContaComo(p, formasDinheiro))
            dinheiro += p.valor;
    // A card or cheque paid over the rest would hand the voucher out as cash: the change is the cash's.
    if (trocas > 0 && v.troco > dinheiro)
        return "Troco somente com formas em dinheiro";
    return {};
}

CartoesVenda MontaCartoes(const ValoresFechamento &v, const app::TVariaveisModulo &modulo) {
    CartoesVenda c;
    Currency total;
    for (const auto &p : v.pagamentos) {
        if (ContaComo(p, modulo.FormasCartaoDebito))
            total += p.valor;
        if (ContaComo(p, modulo.FormasCartaoCredito))
            total += p.valor;
    }
    c.totalCartoes = total;

    // valores and tipos grow together, so the same index describes one payment. The order is that
    // of the lists, debit, credit, then digital wallet, not that of the payments.
    auto porLista = [&](const std::vector<std::string> &lista, const char *tipo) {
        for (const auto &entrada : lista)
            for (const auto &p : v.pagamentos)
                if (p.valor > Currency() && mesmoNome(p.forma, entrada)) {
                    c.valores.push_back(p.valor);
                    c.tipos.push_back(tipo);
                }
    };
    porLista(modulo.FormasCartaoDebito, "04");
    porLista(modulo.FormasCartaoCredito, "03");
    porLista({kFormaCarteiraDigital}, "05");
    return c;
}

std::string VerificaCartoes(const ValoresFechamento &v, const CartoesVenda &cartoes) {
    // One raw Currency unit of excess is tolerated; the digital wallet is not part of
    // totalCartoes.
    if (v.totalPagar + Currency::FromRaw(1) < cartoes.totalCartoes)
        return "Valor em Cartão maior que o cupom!";
    return {};
}

bool EscolheuTef(const ValoresFechamento &v) {
    for (const auto &p : v.pagamentos)
        if (p.forma == kFormaTEF)
            return true;
    return false;
}

// The character class is drawn first, so a given digit (1 in 30) is likelier than a given letter
// (1 in 78). A quantidade of zero or less gives an empty text.
std::string TextoAleatorio(int quantidade) {
    auto *rng = QRandomGenerator::global();
    std::string texto;
    for (int i = 0; i < quantidade; ++i) {
        switch (rng->bounded(3)) {
        case 0:
            texto += static_cast<char>('a' + rng->bounded(26));
            break;
        case 1:
            texto += static_cast<char>('A' + rng->bounded(26));
            break;
        default:
            texto += static_cast<char>('0' + rng->bounded(10));
        }
    }
    return texto;
}

// nfceSat matters only for a fiscal sale; otherwise it is ignored.
TipoDocumento EscolheDocumento(bool fiscal, bool nfceSat) {
    if (!fiscal)
        return TipoDocumento::Comprovante;
    return nfceSat ? TipoDocumento::SAT : TipoDocumento::NFCe;
}

} // namespace zv::sale
