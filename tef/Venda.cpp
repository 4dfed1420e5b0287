/*
 * Keeps one sale with its payments in memory and stores it as INI text, so that a later run can
 * take it up again. Gravar writes the whole record to a temporary file and renames it over the old
 * one; Ler clears the sale and rebuilds it from that file, with a fallback for values that are
 * absent or unreadable. The payment list totals what is not cancelled and finds a payment by
 * network, NSU and amount to mark it. Such marks change memory only and reach the disk with the
 * next Gravar.
 */
#include "tef/Venda.h"

#include "fiscal/base/IniMemoria.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zv::tef {

using base::Currency;

namespace {

// Amounts as the Brazilian system writes them: "," decimals, no thousands, no trailing zeros.
std::string valorTexto(Currency v) {
    // Relies on ToString writing a decimal point: "10.5000" becomes "10,5" and "10.0000" becomes
    // "10". The point stops the stripping, so "0.0000" still leaves "0"; a bare "100" would lose
    // its zeros.
    std::string t = v.ToString();
    while (!t.empty() && t.back() == '0')
        t.pop_back();
    if (!t.empty() && t.back() == '.')
        t.pop_back();
    for (auto &c : t)
        if (c == '.')
            c = ',';
    return t;
}

// Goes through Currency so that amounts held as double are written in the same form as the others.
std::string numeroTexto(double v) {
    return valorTexto(Currency::FromDouble(v));
}

// A missing key reads as "0" and text that is no amount gives zero, so a damaged value does not
// stop the reading of the sale.
Currency lerValor(const base::TIniMemoria &ini, const std::string &secao, const char *chave) {
    bool ok = false;
    const Currency v = Currency::FromString(ini.LerString(secao, chave, "0"), ok);
    return ok ? v : Currency();
}

Currency arredondar2(Currency v) {
    const int64_t passo = 100; // ten-thousandths in one cent
    const int64_t r = v.Raw();
    // Division truncates toward zero, so half a step is added away from zero first: 1.2350 is
    // 12350, plus 50 makes 12400, which gives 124 cents. A negative amount mirrors this, -1.2350
    // becoming -1.24.
    const int64_t q = (r >= 0 ? r + passo / 2 : r - passo / 2) / passo;
    return Currency::FromRaw(q * passo);
}

std::string secaoPagamento(int i) {
    // Room for the five letters, ten digits and the terminator; past 999 the number simply grows
    // wider.
    char nome[16];
    std::snprintf(nome, sizeof nome, "Pagto%03d", i);
    return nome;
}

} // namespace

TPagamento &TListaPagamentos::New() {
    itens.emplace_back();
    // Only the time is filled in; the caller sets the rest through the returned reference, which
    // points into the list.
    itens.back().Hora = base::DataHoraAtual();
    return itens.back();
}

Currency TListaPagamentos::TotalPago() const {
    Currency total;
    for (const auto &p : itens)
        if (!p.Cancelada)
            total += p.ValorPago;
    // Rounded once, after the sum: two payments of 1.0040 total 2.0080 and give 2.01, where
    // rounding each first would give 2.00. Payments not yet confirmed are included.
    return arredondar2(total);
}

TPagamento *TListaPagamentos::AcharPagamento(const std::string &ARede, const std::string &ANSU,
                                             Currency AValor) {
    // All three values must be equal, the amount exactly; among duplicates the first one added is
    // returned.
    for (auto &p : itens)
        if (p.Rede == ARede && p.NSU == ANSU && p.ValorPago == AValor)
            return &p;
    return nullptr;
}

bool TListaPagamentos::ConfirmarPagamento(const std::string &ARede, const std::string &ANSU,
                                          Currency AValor) {
    auto *p = AcharPagamento(ARede, ANSU, AValor);
    if (p)
        p->Confirmada = true;
    // False tells the caller that no payment matched and nothing was changed.
    return p != nullptr;
}

bool TListaPagamentos::CancelarPagamento(const std::string &ARede, const std::string &ANSU, Currency AValor) {
    auto *p = AcharPagamento(ARede, ANSU, AValor);
    // The payment stays in the list and in the file; it merely stops counting in TotalPago.
    if (p)
        p->Cancelada = true;
    return p != nullptr;
}

std::string DescricaoTipoPagamento(const std::string &codigo) {
    static const struct {
        const char *codigo, *texto;
    } tipos[] = {{"01", "Dinheiro"},         {"02", "Cheque"},           {"03", "Cartão de Crédito"},
                 {"04", "Cartão de Débito"}, {"05", "Carteira Digital"}, {"99", "Outros"}};
    for (const auto &t : tipos)
        if (codigo == t.codigo)
            return t.texto;
    // An unknown code gives empty text, not "Outros", which belongs to code 99 alone.
    return {};
}

TVenda::TVenda(std::string ArqVenda) : arquivo_(std::move(ArqVenda)) {
    Clear();
}

// Resets memory only: the file name is kept, and the file on disk stays as it is until Gravar
// runs.
void TVenda::Clear() {
    NumOperacao = 0;
    Cupom.clear();
    DHInicio = 0;
    Status = TStatusVenda::stsLivre;
    ValorInicial = TotalAcrescimo = TotalDesconto = Currency();
    Pagamentos.itens.clear();
}

void TVenda::Gravar() const {
    base::TIniMemoria ini;
    ini.GravarInteiro("Venda", "NumOperacao", NumOperacao);
    ini.GravarString("Venda", "Cupom", Cupom);
    ini.GravarString("Venda", "DHInicio", base::FormatarDataHoraBr(DHInicio));
    ini.GravarInteiro("Venda", "Status", static_cast<int>(Status));
    ini.GravarString("Valores", "ValorInicial", valorTexto(ValorInicial));
    ini.GravarString("Valores", "TotalAcrescimo", valorTexto(TotalAcrescimo));
    ini.GravarString("Valores", "TotalDesconto", valorTexto(TotalDesconto));
    for (size_t i = 0; i < Pagamentos.itens.size(); ++i) {
        const auto &p = Pagamentos.itens[i];
        const std::string s = secaoPagamento(static_cast<int>(i));
        ini.GravarString(s, "TipoPagamento", p.TipoPagamento);
        ini.GravarString(s, "Valor", valorTexto(p.ValorPago));
        ini.GravarString(s, "Hora", base::FormatarDataHoraBr(p.Hora));
        ini.GravarString(s, "NSU", p.NSU);
        ini.GravarString(s, "Rede", p.Rede);
        ini.GravarString(s, "RedeCNPJ", p.RedeCNPJ);
        ini.GravarString(s, "Acrescimo", numeroTexto(p.Acrescimo));
        ini.GravarString(s, "Desconto", numeroTexto(p.Desconto));
        ini.GravarString(s, "Saque", numeroTexto(p.Saque));
        ini.GravarBooleano(s, "Confirmada", p.Confirmada);
        ini.GravarBooleano(s, "Cancelada", p.Cancelada);
        // Keys left out here read back as zero or empty text, so a payment without transaction
        // data survives the round trip.
        if (p.ValorTransacao > 0) {
            ini.GravarString(s, "ValorTransacao", numeroTexto(p.ValorTransacao));
            ini.GravarString(s, "DataHoraTransacao", base::FormatarDataHoraBr(p.DataHoraTransacao));
            ini.GravarString(s, "Autorizacao", p.Autorizacao);
        }
        if (p.ValorPedido != Currency())
            ini.GravarString(s, "ValorPedido", valorTexto(p.ValorPedido));
    }
    // Placed beside the target so that the rename stays within one folder.
    const std::string temporario = arquivo_ + ".tmp";
    {
        std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
        f << ini.Texto();
        // Pushes the buffered text out before the test, so that a full disk shows up here, while
        // the old file is still whole. The inner block then closes the stream before the rename.
        f.flush();
        if (!f)
            throw std::runtime_error("Não foi possível gravar " + arquivo_);
    }
    if (std::rename(temporario.c_str(), arquivo_.c_str()) != 0)
        throw std::runtime_error("Não foi possível gravar " + arquivo_);
}

void TVenda::Ler() {
    Clear();
    std::ifstream f(arquivo_, std::ios::binary);
    // A sale without a file is not an error; it stays in the cleared state.
    if (!f)
        return;
    const base::TIniMemoria ini(std::string((std::istreambuf_iterator<char>(f)), {}));
    NumOperacao = static_cast<int>(ini.LerInteiro("Venda", "NumOperacao", 0));
    Cupom = ini.LerString("Venda", "Cupom");
    // An unreadable start falls back to the current time, whereas the payment times below fall
    // back to 0.
    DHInicio = base::TextoParaDataHoraPadrao(ini.LerString("Venda", "DHInicio"), base::DataHoraAtual());
    const auto status = ini.LerInteiro("Venda", "Status", 0);
    // A number outside the known states is not cast to the enumeration but treated as a free sale.
    Status = status >= 0 && status <= static_cast<int>(TStatusVenda::stsFinalizada)
                 ? static_cast<TStatusVenda>(status)
                 : TStatusVenda::stsLivre;
    ValorInicial = lerValor(ini, "Valores", "ValorInicial");
    TotalAcrescimo = lerValor(ini, "Valores", "TotalAcrescimo");
    TotalDesconto = lerValor(ini, "Valores", "TotalDesconto");
    // Payments are written from index 000: read them from there, so a record read back is whole.
    for (int i = 0; ini.ExisteSecao(secaoPagamento(i)); ++i) {
        const std::string s = secaoPagamento(i);
        auto &p = Pagamentos.itens.emplace_back();
        // A payment without a type is read as 99, which DescricaoTipoPagamento shows as "Outros".
        p.TipoPagamento = ini.LerString(s, "TipoPagamento", "99");
        p.ValorPago = lerValor(ini, s, "Valor");
        p.Hora = base::TextoParaDataHoraPadrao(ini.LerString(s, "Hora"), 0);
        p.NSU = ini.LerString(s, "NSU");
        p.Rede = ini.LerString(s, "Rede");
        p.RedeCNPJ = ini.LerString(s, "RedeCNPJ");
        p.Acrescimo = lerValor(ini, s, "Acrescimo").ToDouble();
        p.Desconto = lerValor(ini, s, "Desconto").ToDouble();
        p.Saque = lerValor(ini, s, "Saque").ToDouble();
        p.Confirmada = ini.LerBooleano(s, "Confirmada", false);
        p.Cancelada = ini.LerBooleano(s, "Cancelada", false);
        p.ValorTransacao = lerValor(ini, s, "ValorTransacao").ToDouble();
        p.DataHoraTransacao = base::TextoParaDataHoraPadrao(ini.LerString(s, "DataHoraTransacao"), 0);
        p.Autorizacao = ini.LerString(s, "Autorizacao");
        p.ValorPedido = lerValor(ini, s, "ValorPedido");
    }
}

} // namespace zv::tef
