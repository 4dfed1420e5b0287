/*
 * Prints the end of a sale on the receipt printer and copies it, line by line, to the item grid.
 * ImprimeRecibo runs subtotal, payments, change, footer and closing lines in that order and stops
 * at the first step that returns false. The static builders only turn DadosFechamento into text;
 * printing, questions and marks go through the p_ port. The status_ array belongs to the caller
 * and outlives this object, so a later pass over the same coupon knows which steps to skip, while
 * retorno_ holds the latest printer answer.
 */
#include "sale/FechamentoCupom.h"

#include "fiscal/base/texto.h"

#include <QString>

namespace zv::sale {

namespace {

// Dashes for the item grid; the 48-wide ones go into the footer message sent to the printer.
const std::string kTracos62(62, '-');
const std::string kTracos48(48, '-');
constexpr const char *kLF = "\n";

// Left-aligned in `n` characters, cut to them.
std::string esquerda(const std::string &texto, int n) {
    // Width counts QString characters, not bytes, so an accented letter takes one column although
    // it is two bytes in UTF-8.
    return QString::fromStdString(texto).leftJustified(n, ' ', true).toStdString();
}
// Right-aligned in `n` characters, cut to them.
std::string direita(const std::string &texto, int n) {
    return QString::fromStdString(texto).rightJustified(n, ' ', true).toStdString();
}
// Pads but never cuts: 7 gives 007, and 1234 stays 1234.
std::string tresDigitos(int codigo) {
    return QString::number(codigo).rightJustified(3, '0').toStdString();
}

// Money value of the discount or surcharge field. With type 0 or 2 the field is a rate, so 10 on a
// total of 200.00 gives 20; with 1 or 3 the same 10 is already the amount.
double valorDescAcre(const DadosFechamento &d) {
    const bool percentual = d.tipoDescAcre == 0 || d.tipoDescAcre == 2;
    return percentual ? d.valores.descAcre / 100 * d.totalCupom.ToDouble() : d.valores.descAcre;
}

} // namespace

// The mask is the same whatever casasDecimais is; that argument acts only on the rounding done
// before it.
std::string FormataValorVenda(double valor, int casasDecimais) {
    return base::FormatarValorBr(base::ArredondarABNT(valor, casasDecimais, 0.00001), "###,###,##0.00");
}

std::string FormataValorVenda(base::Currency valor, int casasDecimais) {
    return base::FormatarValorBr(base::ArredondarABNT(valor, casasDecimais), "###,###,##0.00");
}

std::vector<std::string> FechamentoCupom::LinhasSubtotal(const DadosFechamento &d) {
    // Generic so that it picks the double or the Currency overload of FormataValorVenda by the
    // argument's type.
    auto valor = [&](auto v) { return direita(FormataValorVenda(v, d.casasDecimais), 10); };
    std::vector<std::string> linhas{kTracos62};
    if (d.valores.descAcre > 0) {
        linhas.push_back("</i><b>TOTAL DOS PRODUTOS R$                        " + valor(d.totalCupom) +
                         "</b>");
        // A discount is shown negative: 10 percent of 200.00 goes to the grid as minus 20. Types
        // above 1 are surcharges and keep their sign.
        if (d.tipoDescAcre <= 1)
            linhas.push_back("</b></i><FONT color=\"#FF0000\">DESCONTO R$                                  " +
                             valor(-valorDescAcre(d)) + "</FONT></b></i>");
        else
            linhas.push_back("</b></i>ACRÉSCIMO R$                                 " +
                             valor(valorDescAcre(d)) + "</b></i>");
        linhas.push_back("                                        ----------------");
    }
    linhas.push_back("<b></i>T O T A L   D O   C U P O M   R$             " + valor(d.valores.totalPagar) +
                     "</b>");
    return linhas;
}

// The name fills 45 columns and the amount 10, so amounts of successive payments line up whatever
// the name's length.
std::string FechamentoCupom::LinhaForma(const DadosFechamento &d, const PagamentoVenda &p) {
    return "</b></i>" + esquerda(p.forma, 45) + direita(FormataValorVenda(p.valor, d.casasDecimais), 10) +
           "</b></i>";
}

std::string FechamentoCupom::LinhaTroco(const DadosFechamento &d) {
    return "</b></i><FONT color=\"#FF0000\">T R O C O   R$                               " +
           direita(FormataValorVenda(d.valores.troco, d.casasDecimais), 10) + "</b></i></FONT>";
}

// Builds the footer in one of three shapes: no customer name, a customer printed with address
// lines, or a sale with both consumer CPF and name, which leaves the customer lines out. The
// seller line brings its own line break, so when it is empty no blank line remains.
std::string FechamentoCupom::MensagemRodape(const DadosFechamento &d) {
    const std::string referencias = d.refPreVenda + d.refDAV + d.refAbastecimento + d.cabecalhoMesa;
    const std::string vendedor =
        d.identificaVendedor
            ? esquerda("Vendedor " + tresDigitos(d.codVendedor) + " - " + d.nomeVendedor, 37) + kLF
            : std::string();
    std::string m;
    bool linhasConsumidor = false;
    if (d.destinatario.nome.empty()) {
        m = referencias + (d.modoPosto ? kLF : "") + kTracos48 + kLF + vendedor;
    } else if (d.consumidorCPF.empty() || d.consumidorNome.empty()) {
        m = referencias + kLF + kTracos48 + kLF + vendedor + esquerda("Cliente: " + d.destinatario.nome, 37) +
            kLF + esquerda("Enderec: " + d.destinatario.endereco, 37) + kLF +
            esquerda("Cida/UF: " + d.destinatario.cidade + " " + d.destinatario.uf, 37);
        // A consumer identified by CPF at a fuel station prints without the customer's CPF line.
        if (d.consumidorCPF.empty() || !d.modoPosto)
            m += kLF + esquerda("CPF....: " + d.destinatario.cpf, 37);
        // The customer lines end without a line break, unlike the other two shapes, so the vehicle
        // line below must add one first.
        linhasConsumidor = true;
    } else {
        m = referencias + kLF + kTracos48 + kLF + vendedor;
    }
    if (d.modoPosto)
        m += (linhasConsumidor ? kLF : "") + std::string("Placa..: ") + esquerda(d.placa, 10) +
             "KM: " + esquerda(d.km, 10) + "VD: " + esquerda(d.nomeVendedorCupom, 17);
    return m;
}

std::vector<std::string> FechamentoCupom::LinhasEncerramento(const DadosFechamento &d) {
    std::vector<std::string> linhas;
    if (!d.destinatario.nome.empty()) {
        linhas.push_back(kTracos62);
        if (d.identificaVendedor)
            linhas.push_back("Vended. " + esquerda(tresDigitos(d.codVendedor) + " - " + d.nomeVendedor, 47));
        linhas.push_back("Cliente " + esquerda(d.destinatario.nome, 47));
        linhas.push_back("Endere: " + esquerda(d.destinatario.endereco, 47));
        linhas.push_back(
            "Cid/UF: " +
            esquerda(d.destinatario.cidade + "/" + d.destinatario.uf + " " + d.destinatario.cep, 47));
        linhas.push_back("CPF...: " + esquerda(d.destinatario.cpf, 47));
        if (d.modoPosto)
            linhas.push_back("Placa.: " +
                             esquerda(d.placa + "  Km: " + d.km + "  Vendedor: " + d.nomeVendedorCupom, 47));
    }
    // The closing dashes and thanks are added even when no customer is named.
    linhas.push_back(kTracos62);
    linhas.push_back("              Obrigado!!! Volte Sempre!!!               ");
    return linhas;
}

ResultadoRecibo FechamentoCupom::ImprimeRecibo(const DadosFechamento &d) {
    // The flag describes one pass only; a stop at the footer in an earlier pass must not count for
    // this one.
    parouNoRodape_ = false;
    // The short circuit keeps payments from being sent to the printer after a subtotal that
    // failed.
    if (!subtotal(d) || !pagamentos(d))
        return ResultadoRecibo::Interrompido;
    // Change has no flag in status_, so this line is added on each pass that gets here with change
    // above zero.
    if (d.valores.troco > base::Currency())
        p_.LinhaGrid(LinhaTroco(d));
    if (!rodape(d))
        return ResultadoRecibo::Interrompido;
    for (const auto &l : LinhasEncerramento(d))
        p_.LinhaGrid(l);
    p_.ProcessaMensagens();
    status_[5] = true;
    return ResultadoRecibo::Concluido;
}

bool FechamentoCupom::subtotal(const DadosFechamento &d) {
    if (status_[1])
        return true;
    // Marked before printing: a crash in the middle leaves the subtotal counted as printed rather than
    // printed twice.
    status_[1] = true;
    p_.MarcaPasso("TOTALIZADO");
    try {
        static const char *const kTipo[] = {"D", "D", "A", "A"};
        static const char *const kModo[] = {"%", "$", "%", "$"};
        // A type outside 0 to 3 would index past the tables, so it is sent as a percentage
        // discount.
        const int i = d.tipoDescAcre >= 0 && d.tipoDescAcre <= 3 ? d.tipoDescAcre : 0;
        retorno_ = p_.ImprimeSubtotalCupom(kTipo[i], kModo[i], d.valores.descAcre);
        if (retorno_ != "OK") {
            p_.Display(retorno_, CorDisplay::Vermelho);
            // Taking the flag back lets the next confirmation print the subtotal again. Unlike
            // payments and footer, this step asks no retry question.
            status_[1] = false;
            return false;
        }
        p_.Display("Iniciando o fechamento do Cupom...", CorDisplay::Branco);
        for (const auto &l : LinhasSubtotal(d))
            p_.LinhaGrid(l);
        p_.ProcessaMensagens();
    } catch (...) {
        status_[1] = false;
        // Confirmar catches standard exceptions from here, logs them and enables the confirm
        // button again.
        throw;
    }
    return true;
}

// Payment slots 0 to 2 use flags 2 to 4 and marks PAGO1 to PAGO3. If the first slot printed and
// the operator gives up on the second, the next confirmation skips the first and resumes at the
// second.
bool FechamentoCupom::pagamentos(const DadosFechamento &d) {
    static const char *const kPasso[] = {"PAGO1", "PAGO2", "PAGO3"};
    for (int n = 0; n < 3; ++n) {
        const auto &pg = d.valores.pagamentos[n];
        // A slot without a positive value is passed over and left unmarked.
        if (status_[n + 2] || !(pg.valor > base::Currency()))
            continue;
        // Repeats the same payment until the printer answers OK or the operator declines;
        // declining leaves this slot's flag unset.
        for (;;) {
            retorno_ = p_.ImprimeFormaPagamento(pg.forma, pg.valor);
            if (retorno_ == "OK")
                break;
            if (!p_.PerguntaErro("Erro ao lançar o " + pg.forma + "!\rMensagem: " + retorno_ +
                                     "\rDeseja tentar outra vez?",
                                 "Erro")) {
                p_.Display(retorno_, CorDisplay::Vermelho);
                return false;
            }
        }
        p_.LinhaGrid(LinhaForma(d, pg));
        status_[n + 2] = true;
        p_.MarcaPasso(kPasso[n]);
        p_.ProcessaMensagens();
    }
    return true;
}

// Does not look at status_[5], so the footer is printed on each pass that reaches it.
bool FechamentoCupom::rodape(const DadosFechamento &d) {
    for (;;) {
        retorno_ = p_.ImprimeRodapeCupom(MensagemRodape(d), d.valores.totalizador, d.valores.troco);
        if (retorno_ == "OK")
            break;
        if (!p_.PerguntaErro("Erro no ECF!\rMensagem: " + retorno_ + "\rDeseja tentar outra vez?", "Erro")) {
            // Confirmar reads this through ParouNoRodape to clear the imported document's
            // references, so the next footer is built without them.
            parouNoRodape_ = true;
            p_.Display(retorno_, CorDisplay::Vermelho);
            return false;
        }
    }
    status_[5] = true;
    // PortasSessao ignores this mark; other implementations of the port still receive it.
    p_.MarcaPasso("FINALIZADO");
    return true;
}

} // namespace zv::sale
