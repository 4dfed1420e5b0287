/*
 * Turns the field lines of a payment response into the properties of a TFscTEFResp.
 * ConteudoToPropertyPayGoWeb resets the values that would otherwise carry over, then hands each
 * content line to lerLinha. Vouchers, instalments and the result are looked up by code afterwards,
 * because they combine several fields or need properties that the loop has filled. All steps work
 * on the same response, so their order matters: lerParcelas uses the ValorTotal, NSU and local
 * transaction date left by lerLinha.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fiscal/base/texto.h"
#include "fiscal/base/utf8.h"
#include "tef/FscTEFPayGoComum.h"
#include "tef/FscTEFPayGoRedes.h"
#include "tef/FscTEFResp.h"

namespace zv::tef {

namespace {

// The information codes the response is read from.
enum : int {
    PWINFO_POSID = 17,
    PWINFO_TOTAMNT = 37,
    PWINFO_CURRENCY = 38,
    PWINFO_FISCALREF = 40,
    PWINFO_CARDTYPE = 41,
    PWINFO_DATETIME = 49,
    PWINFO_REQNUM = 50,
    PWINFO_AUTHSYST = 53,
    PWINFO_VIRTMERCH = 54,
    PWINFO_FINTYPE = 59,
    PWINFO_INSTALLMENTS = 60,
    PWINFO_INSTALLMDATE = 61,
    PWINFO_RESULTMSG = 66,
    PWINFO_CNFREQ = 67,
    PWINFO_AUTLOCREF = 68,
    PWINFO_AUTEXTREF = 69,
    PWINFO_AUTHCODE = 70,
    PWINFO_AUTDATETIME = 72,
    PWINFO_DISCOUNTAMT = 73,
    PWINFO_CASHBACKAMT = 74,
    PWINFO_CARDNAME = 75,
    PWINFO_BOARDINGTAX = 77,
    PWINFO_TIPAMOUNT = 78,
    PWINFO_INSTALLM1AMT = 79,
    PWINFO_INSTALLMAMNT = 80,
    PWINFO_RCPTFULL = 82,
    PWINFO_RCPTMERCH = 83,
    PWINFO_RCPTCHOLDER = 84,
    PWINFO_RCPTCHSHORT = 85,
    PWINFO_TRNORIGDATE = 87,
    PWINFO_TRNORIGNSU = 88,
    PWINFO_TRNORIGAMNT = 96,
    PWINFO_TRNORIGTIME = 115,
    PWINFO_CNCDSPMSG = 116,
    PWINFO_CARDENTMODE = 192,
    PWINFO_CARDFULLPAN = 193,
    PWINFO_CARDEXPDATE = 194,
    PWINFO_CARDNAMESTD = 196,
    PWINFO_CARDPARCPAN = 200,
    PWINFO_RCPTPRN = 244,
    PWINFO_CHOLDERNAME = 7992,
    PWINFO_DEFAULTCARDPARCPAN = 8002,
    PWINFO_AUTHPOSQRCODE = 8055,
};

// The value as text: "\x" escapes back into bytes, which are Windows-1252.
std::string texto(const base::TFscInformacao &info) {
    return base::utf8::DeAnsi(info.AsBinary());
}

std::string textoDe(TFscTEFResp &r, int codigo) {
    return texto(r.LeInformacao(codigo, 0));
}

// Trims first, so trailing blanks do not count as digits. "************1234" gives "1234", and a
// text of four characters or fewer comes back whole.
std::string ultimosQuatro(const std::string &numero) {
    const std::string n = base::Aparar(numero);
    return n.size() > 4 ? n.substr(n.size() - 4) : n;
}

// Lines of a voucher; a line break at the end closes the last line, and a blank voucher has none.
std::vector<std::string> linhasDe(const std::string &t) {
    if (base::Aparar(t).empty())
        return {};
    return base::DividirLinhas(t);
}

// Text made of blanks alone counts as missing, so the fallbacks below also step past fields filled
// with spaces.
bool vazio(const std::string &t) {
    return base::Aparar(t).empty();
}

// Halves go away from zero: 33.33 gives 333300. The caller checks the size first, as llround has
// no defined result for a value beyond the range of its type.
int64_t emDezMilesimos(double valor) {
    return std::llround(static_cast<long double>(valor) * 10000.0L);
}

// Plain cases assign, so a repeated field keeps its last value. The fees and the cancelled
// transaction's date and time are added up instead and rely on the caller having zeroed them.
void lerLinha(TFscTEFResp &r, TFscTEFLinha &linha, TFscTEFPayGoTabelaRedes &redes) {
    const auto &info = linha.Informacao();
    switch (linha.Identificacao()) {
    case PWINFO_POSID:
        r.SerialPOS = texto(info);
        break;
    case PWINFO_TOTAMNT:
        r.ValorTotal = info.AsFloat();
        break;
    case PWINFO_CURRENCY:
        r.Moeda = CodigoISOParaMoeda(info.AsInteger());
        break;
    case PWINFO_FISCALREF:
        r.DocumentoVinculado = texto(info);
        break;
    case PWINFO_CARDTYPE:
        r.Credito = info.AsInteger() == 1;
        r.Debito = info.AsInteger() == 2;
        break;
    case PWINFO_DATETIME:
        r.DataHoraTransacaoLocal = info.AsTimeStampSQL();
        break;
    case PWINFO_REQNUM:
        r.NumeroLoteTransacao = info.AsInt64();
        // The same field is kept twice: as text it keeps leading zeros that the number above
        // loses.
        r.NSU_TEF = texto(info);
        break;
    case PWINFO_AUTHSYST: {
        r.Rede = texto(info);
        if (vazio(r.Rede))
            break;
        // A network found in the table supplies the acquirer data for the invoice. Its name serves
        // as card brand only while no other field has given one.
        if (const TFscTEFPayGoRede *rede = redes.FindPGWeb(r.Rede)) {
            if (r.NFCeSAT.Bandeira.empty())
                r.NFCeSAT.Bandeira = rede->NomePGWeb;
            r.NFCeSAT.CNPJCredenciadora = rede->CNPJ;
            r.NFCeSAT.CodCredenciadora = base::InteiroComZeros(rede->CodSATCFe, 3);
        }
        break;
    }
    case PWINFO_VIRTMERCH:
        r.Estabelecimento = texto(info);
        break;
    case PWINFO_FINTYPE:
        switch (info.AsInteger()) {
        case 2:
            r.ParceladoPor = parcADM;
            r.TipoOperacao = opParcelado;
            break;
        case 4:
            r.ParceladoPor = parcLoja;
            r.TipoOperacao = opParcelado;
            break;
        case 8:
            r.ParceladoPor = parcNenhum;
            r.TipoOperacao = opPreDatado;
            break;
        case 16:
            r.ParceladoPor = parcNenhum;
            r.TipoOperacao = opOutras;
            break;
        // A code outside the four above, including a value that reads as 0, counts as a cash sale.
        default:
            r.ParceladoPor = parcNenhum;
            r.TipoOperacao = opAvista;
            break;
        }
        break;
    case PWINFO_INSTALLMDATE:
        r.DataPreDatado = info.AsDate();
        break;
    case PWINFO_CNFREQ:
        r.Confirmar = base::Aparar(texto(info)) == "1";
        break;
    case PWINFO_AUTLOCREF:
        r.Finalizacao = texto(info);
        break;
    case PWINFO_AUTEXTREF:
        r.NSU = texto(info);
        // One reference serves three properties. lerParcelas also copies NSU into each instalment,
        // which is why it runs after the loop.
        r.CodigoPSP = r.NSU;
        r.NFCeSAT.Autorizacao = r.NSU;
        break;
    case PWINFO_AUTHCODE:
        r.CodigoAutorizacaoTransacao = texto(info);
        break;
    case PWINFO_AUTDATETIME:
        r.DataHoraTransacaoHost = info.AsTimeStampSQL();
        break;
    case PWINFO_DISCOUNTAMT:
        r.Desconto = info.AsFloat();
        break;
    case PWINFO_CASHBACKAMT:
        r.Saque = info.AsFloat();
        break;
    case PWINFO_CARDNAME:
        r.CodigoBandeiraPadrao = texto(info);
        if (r.NFCeSAT.Bandeira.empty())
            r.NFCeSAT.Bandeira = r.CodigoBandeiraPadrao;
        break;
    case PWINFO_BOARDINGTAX:
    case PWINFO_TIPAMOUNT:
        // Both fees go into one amount: 1.50 and 2.00 give 3.50.
        r.TaxaServico += info.AsFloat();
        break;
    case PWINFO_TRNORIGDATE:
        // Date and time of the cancelled transaction arrive in separate fields. The date is whole
        // days and the time a fraction of a day, so adding them gives the full moment whichever
        // comes first.
        r.DataHoraTransacaoCancelada += info.AsDate();
        break;
    case PWINFO_TRNORIGNSU:
        r.NSUTransacaoCancelada = texto(info);
        break;
    case PWINFO_TRNORIGAMNT:
        r.ValorOriginal = info.AsFloat();
        break;
    case PWINFO_TRNORIGTIME:
        r.DataHoraTransacaoCancelada += info.AsTime();
        break;
    case PWINFO_CARDENTMODE:
        r.Digitado = info.AsInteger() == 1 || info.AsInteger() == 256;
        break;
    case PWINFO_CARDFULLPAN:
    case PWINFO_DEFAULTCARDPARCPAN: {
        // Only the BIN is kept of the card number: the whole number has no place in a response that is
        // written to disk and logged.
        const std::string numero = texto(info);
        r.BIN = BINDoCartao(numero);
        // The last four digits are kept beside the BIN for the invoice. This assignment overwrites
        // a value taken earlier from PWINFO_CARDPARCPAN, which itself only fills an empty one.
        r.NFCeSAT.UltimosQuatroDigitos = ultimosQuatro(numero);
        break;
    }
    case PWINFO_CARDEXPDATE:
        r.NFCeSAT.DataExpiracao = texto(info);
        break;
    case PWINFO_CARDNAMESTD:
        r.NomeAdministradora = texto(info);
        // Sets the brand unconditionally, while the network and PWINFO_CARDNAME cases only fill an
        // empty one. A name that is not empty therefore wins in either order.
        r.NFCeSAT.Bandeira = r.NomeAdministradora;
        break;
    case PWINFO_CARDPARCPAN:
        if (r.NFCeSAT.UltimosQuatroDigitos.empty())
            r.NFCeSAT.UltimosQuatroDigitos = ultimosQuatro(texto(info));
        break;
    case PWINFO_CHOLDERNAME:
        r.NFCeSAT.DonoCartao = texto(info);
        break;
    case PWINFO_AUTHPOSQRCODE:
        r.QRCode = texto(info);
        break;
    default:
        // Voucher, instalment amount and result fields land here too. The base implementation
        // ignores them, as it acts only on identification 899; they are read by code after the
        // loop.
        r.ProcessarTipoInterno(linha);
        break;
    }
}

// Selects the vouchers by the PWINFO_RCPTPRN value: "1" fills only the customer's copy, "2" only
// the merchant's, "3" both, and a blank value counts as "3". Any other value leaves both empty. A
// missing merchant text falls back to the full receipt.
void lerComprovantes(TFscTEFResp &r) {
    std::string vias = base::Aparar(textoDe(r, PWINFO_RCPTPRN));
    if (vias.empty())
        vias = "3";

    r.ImagemComprovante2aVia.clear();
    if (vias == "2" || vias == "3") {
        std::string loja = textoDe(r, PWINFO_RCPTMERCH);
        if (vazio(loja))
            loja = textoDe(r, PWINFO_RCPTFULL);
        r.ImagemComprovante2aVia = linhasDe(loja);
    }

    r.ImagemComprovante1aVia.clear();
    if (vias == "1" || vias == "3") {
        // The customer's copy is tried in the wanted length, then in the other length, and last as
        // the full receipt, so a host that sends just one form still yields a voucher.
        const int preferida = r.ViaClienteReduzida ? PWINFO_RCPTCHSHORT : PWINFO_RCPTCHOLDER;
        const int outra = r.ViaClienteReduzida ? PWINFO_RCPTCHOLDER : PWINFO_RCPTCHSHORT;
        std::string cliente = textoDe(r, preferida);
        if (vazio(cliente))
            cliente = textoDe(r, outra);
        if (vazio(cliente))
            cliente = textoDe(r, PWINFO_RCPTFULL);
        r.ImagemComprovante1aVia = linhasDe(cliente);
    }

    r.QtdLinhasComprovante =
        static_cast<int>(std::max(r.ImagemComprovante1aVia.size(), r.ImagemComprovante2aVia.size()));
}

// Builds the instalment list from the count, the first due date and the amounts, deriving what the
// response lacks. A count of zero or less leaves the list empty and also protects the division
// below.
void lerParcelas(TFscTEFResp &r) {
    r.Parcelas.clear();
    r.QtdParcelas = r.LeInformacao(PWINFO_INSTALLMENTS, 0).AsInteger();
    if (r.QtdParcelas <= 0)
        return;

    TDateTime vencimento = r.LeInformacao(PWINFO_INSTALLMDATE, 0).AsDate();
    // Without a due date the first instalment falls 30 days after the local transaction date;
    // floor drops the time of day.
    if (vencimento == 0)
        vencimento = std::floor(r.DataHoraTransacaoLocal) + 30;

    double comum = r.LeInformacao(PWINFO_INSTALLMAMNT, 0).AsFloat();
    // An even share rounded to cents: 100.00 in 3 gives 33.33, and the loop below then makes the
    // last one 33.34.
    if (comum == 0)
        comum = base::ArredondarABNT(r.ValorTotal / r.QtdParcelas, 2);
    double primeira = r.LeInformacao(PWINFO_INSTALLM1AMT, 0).AsFloat();
    if (primeira == 0)
        primeira = comum;

    // Amounts no card transaction holds (R$ 10^12 or more, or no number) and more instalments than the
    // host's two digits give no instalments: in ten-thousandths their sums would pass the integer's range.
    const auto foraDoAlcance = [](double v) { return !(std::fabs(v) < 1e12); };
    // The negated comparison also refuses NaN, for which "less than" is false. At the limits, 99 x
    // 10^12 x 10^4 is 9.9 x 10^17, about a tenth of what int64_t holds. QtdParcelas keeps the
    // number read even when the list stays empty.
    if (r.QtdParcelas > 99 || foraDoAlcance(r.ValorTotal) || foraDoAlcance(comum) || foraDoAlcance(primeira))
        return;

    // Sums in ten-thousandths, so the last instalment takes exactly what the others left.
    const int64_t total = emDezMilesimos(r.ValorTotal);
    int64_t atribuido = 0;
    for (int n = 1; n <= r.QtdParcelas; ++n) {
        TFscTEFRespParcela p;
        p.Vencimento = vencimento;
        int64_t valor = n == 1 ? emDezMilesimos(primeira) : emDezMilesimos(comum);
        // With 100.00 in 3 this is 1000000 - 666600 = 333400, or 33.34. The n > 1 condition lets a
        // single instalment keep the first amount as given.
        if (n == r.QtdParcelas && n > 1)
            valor = total - atribuido;
        atribuido += valor;
        p.Valor = static_cast<double>(valor) / 10000.0;
        p.NSUParcela = r.NSU;
        r.Parcelas.push_back(std::move(p));
        // Due dates step by 30 days, not by calendar month: 31/01 is followed by 02/03 in a common
        // year.
        vencimento += 30;
    }
}

// The final result code is "000-000"; a response without it did not succeed.
bool resultadoOk(TFscTEFResp &r) {
    const std::string codigo = base::Aparar(r.LeInformacao(0, 0).AsString());
    // Any run of zeros passes, such as "0" or "000"; an empty value or "-1" does not.
    return !codigo.empty() && codigo.find_first_not_of('0') == std::string::npos;
}

} // namespace

void ConteudoToPropertyPayGoWeb(TFscTEFResp &Resp, TFscTEFPayGoTabelaRedes &Redes) {
    Resp.ImagemComprovante1aVia.clear();
    Resp.ImagemComprovante2aVia.clear();
    Resp.Debito = Resp.Credito = Resp.Digitado = false;
    // The loop adds to this and to the cancellation moment below, so without the reset a second
    // reading of the same response would double them.
    Resp.TaxaServico = 0;
    Resp.DataHoraTransacaoCancelada = 0;

    for (int i = 0; i < Resp.Conteudo.Count(); ++i)
        lerLinha(Resp, Resp.Conteudo.Linha(i), Redes);

    lerComprovantes(Resp);
    lerParcelas(Resp);
    // Cleared after the loop because the date line may come before the line that sets the
    // operation type. The instalments are unaffected, as lerParcelas reads the date field itself.
    if (Resp.TipoOperacao != opPreDatado)
        Resp.DataPreDatado = 0;

    Resp.Sucesso = resultadoOk(Resp);
    // Success and failure take their message from different fields, so Sucesso must be set first.
    // A blank message gets a fixed text, and one leading carriage return is removed from any
    // other.
    std::string msg = textoDe(Resp, Resp.Sucesso ? PWINFO_RESULTMSG : PWINFO_CNCDSPMSG);
    if (vazio(msg))
        msg = "TRANSACAO FINALIZADA";
    else if (msg.front() == '\r')
        msg.erase(0, 1);
    Resp.TextoEspecialOperador = msg;
}

} // namespace zv::tef
