/*
 * Turns the steps of a sale into receipt lines on one shared TImpressao, and opens the cash drawer
 * through a separate device. Each routine that prints hands its lines as a lambda to imprimir,
 * which makes sure the printer exists, checks the printer type, sets the port and only then runs
 * the lambda. Store data, dates and till number come from the IAplicacaoRecibo and sale totals
 * from the IVendaRecibo; no amount is calculated here. The shared printer also carries the final
 * line count, set by the footer and read again by AvancaPapel.
 */
#include "printing/raw/RotinasImpressao.h"

#include "devices/FscDevice.h"
#include "fiscal/base/datahora.h"
#include "printing/raw/textoimpressao.h"

#include <string_view>

namespace zv::printing {

namespace {

struct Gaveta {
    std::string_view modelo;
    std::string_view bytes;
};

// The lengths are given by hand because the EPSON sequence holds a zero byte: built from the bare
// literal, the view would stop there and keep 2 of its 5 bytes. A new entry needs its exact byte
// count.
constexpr Gaveta kGavetas[] = {
    {"BEMATECH", std::string_view("\x1B\x76", 2)},
    {"DARUMA", std::string_view("\x1B\x70", 2)},
    {"EPSON", std::string_view("\x1B\x70\x00\x0A\x64", 5)},
};

// Pads on the left, so "42" with size 6 becomes "000042". A text already that long or longer comes
// back whole, never cut.
std::string completaZeros(std::string texto, size_t tamanho) {
    if (texto.size() < tamanho)
        texto.insert(0, tamanho - texto.size(), '0');
    return texto;
}

// The label is filled with dots to 35 characters before the colon, so "TOTAL" gets 30 dots and
// amounts start in the same column. `Valor` may be Currency or double; overload resolution picks
// the matching FormataValor.
template <class Valor> std::string linhaValor(std::string_view rotulo, Valor valor) {
    return CompletaDireita(rotulo, ".", 35) + ": " + FormataValor(valor);
}

} // namespace

// The copy is made from the view's length, which keeps a zero byte inside the sequence. AbreGaveta
// takes the empty result as "send nothing".
std::string BytesGaveta(const std::string &modelo) {
    for (const auto &g : kGavetas)
        if (g.modelo == modelo)
            return std::string(g.bytes);
    return {};
}

// Neither object is owned: `aplicacao` must outlive this one, and a sale must stay alive until
// SetVenda replaces it or the last receipt is printed.
TRotinasImpressao::TRotinasImpressao(IAplicacaoRecibo &aplicacao, IVendaRecibo *venda)
    : aplicacao_(aplicacao), venda_(venda) {}

TRotinasImpressao::~TRotinasImpressao() = default;

// Does nothing once a printer exists. ConfigurarDispositivo therefore has to be assigned before
// the first routine runs; assigned later, it no longer reaches this printer's device, only the
// drawer's.
void TRotinasImpressao::CriaImpressao() {
    if (Impressao)
        return;
    Impressao = std::make_unique<TImpressao>();
    if (ConfigurarDispositivo)
        ConfigurarDispositivo(Impressao->Dispositivo());
}

template <class Linhas>
void TRotinasImpressao::imprimir(const std::string &porta, std::string &resultado, Linhas linhas) {
    // Runs before the type check, so the printer exists after any routine, even on a till where
    // nothing is printed.
    CriaImpressao();
    if (aplicacao_.TipoImpressora() == NaoFiscal) {
        // Set again on every call because one printer serves all the routines and the previous
        // call may have used another port.
        Impressao->SetPorta(porta);
        Impressao->SetConcomitante(true);
        linhas(*Impressao);
    }
    resultado = "OK";
}

// The unnamed parameters, the customer's data and the identification flag, are accepted but not
// printed.
void TRotinasImpressao::ImprimeCabecalhoCupom(const std::string &porta, const std::string &numero,
                                              const std::string &, const std::string &, const std::string &,
                                              bool, std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) {
        // The issuer is read whole before the first line, so a database error prints nothing.
        auto emitente = [&](const char *campo) {
            return aplicacao_.RetornaStringTabela(campo, "EMITENTE", "COD_EMP", 1);
        };
        const std::string fantasia = emitente("FANTASIA");
        const std::string endereco = emitente("ENDERECO");
        const std::string cidade = emitente("CIDADE");
        const std::string cep = emitente("CEP");
        const std::string telefone = emitente("TELEFONE");
        const std::string regua = Replica("-", 49);
        // In these masks "mm" is the month and "nn" the minutes. The date is the till's movement
        // date while the time comes from its clock, so the two can belong to different days.
        const std::string documento = "No. " + completaZeros(numero, 6) + "  Emis: " +
                                      base::FormatarDataHora("dd/mm/yyyy", aplicacao_.DataMovimento()) + " " +
                                      base::FormatarDataHora("hh:nn", aplicacao_.Agora()) +
                                      " Caixa: " + completaZeros(std::to_string(aplicacao_.CodCaixa()), 6);
        imp.Imprime(fantasia, fNegrito | Centraliza);
        imp.Imprime(endereco, Centraliza);
        imp.Imprime(cidade + " - CEP " + cep, Centraliza);
        imp.Imprime("Telefone: " + telefone, Centraliza);
        imp.Imprime(regua, Centraliza);
        imp.Imprime(documento, Centraliza);
        imp.Imprime(regua, Centraliza);
        imp.Imprime("P R O D U T O  QTDE   X   UNITARIO  =  VLR.TOTAL", Centraliza);
        imp.Imprime(regua, Centraliza);
    });
}

// Prints two lines, code with description and then the amounts. The rate, discount, surcharge and
// discount type are ignored, and `total` is printed as received, not worked out from quantity and
// price.
void TRotinasImpressao::ImprimeItemCupom(const std::string &porta, const std::string &codigo,
                                         const std::string &descricao, const std::string &unidade,
                                         const std::string &, double quantidade, base::Currency valorUnitario,
                                         base::Currency, base::Currency, const std::string &,
                                         base::Currency total, std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) {
        imp.Imprime(completaZeros(codigo, 6) + " " + descricao, Esquerda);
        // Quantity, unit and "X" fill a 16-character column so that the prices line up: "2,000 UN
        // X " has 12 characters and gets 4 spaces.
        imp.Imprime(CompletaDireita(FormataQuantidade(quantidade) + " " + unidade + "  X ", " ", 16) +
                        FormataValor(valorUnitario) + "    =    " + FormataValor(total),
                    Direita);
    });
}

void TRotinasImpressao::ImprimeItemCancelado(const std::string &porta, const std::string &item,
                                             std::string &resultado) {
    imprimir(porta, resultado,
             [&](TImpressao &imp) { imp.Imprime("Item " + item + " cancelado.", Esquerda); });
}

void TRotinasImpressao::ImprimeVendaCancelada(const std::string &porta, std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) {
        imp.Imprime("", Centraliza);
        imp.Imprime("***** VENDA CANCELADA *****", Centraliza);
        // Feeds the paper past the banner by a fixed six lines, independent of the printer's final
        // line count.
        for (int i = 0; i < 6; ++i)
            imp.Imprime("");
    });
}

void TRotinasImpressao::ImprimeSubtotalCupom(const std::string &porta, const std::string &tipo,
                                             const std::string &modo, double valor, std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) {
        // Only "D" means a discount; any other `tipo`, the empty text included, is labelled as a
        // surcharge. With "D" and a `modo` of "%" the label reads "DESCONTO(%)".
        const std::string rotulo = (tipo == "D" ? "DESCONTO" : "ACRESCIMO");
        imp.Imprime(Replica("-", 49), Centraliza);
        imp.Imprime("** Meios de  Pagamento **", Centraliza);
        // Both totals are asked from the sale at print time, so it must already include the
        // discount or surcharge for TOTAL to show it.
        imp.Imprime(linhaValor("SUBTOTAL", venda_ ? venda_->TotalCupom() : base::Currency()), Esquerda);
        imp.Imprime(linhaValor(rotulo + "(" + modo + ")", valor), Esquerda);
        imp.Imprime(linhaValor("TOTAL", venda_ ? venda_->TotalPagar() : base::Currency()), Esquerda);
    });
}

void TRotinasImpressao::ImprimeFormaPagamento(const std::string &porta, const std::string &forma,
                                              base::Currency valor, std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) { imp.Imprime(linhaValor(forma, valor), Esquerda); });
}

void TRotinasImpressao::ImprimeRodapeCupom(const std::string &porta, const std::string &mensagem,
                                           base::Currency valorPago, base::Currency troco,
                                           std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) {
        // Comes before the closing loop, which reads the count back from the printer. The setting
        // stays on the shared printer after this receipt.
        imp.SetLinhasFinal(aplicacao_.LinhasFinais());
        imp.Imprime("                     VL. PAGO:    " + FormataValor(valorPago), Esquerda);
        imp.Imprime("                        TROCO:    " + FormataValor(troco), Esquerda);
        imp.Imprime(mensagem);
        // The signature block appears only for a sale with a credit amount above zero; without a
        // sale it is skipped.
        if (venda_ && venda_->ValorCrediario() > base::Currency()) {
            imp.Imprime("", Centraliza);
            imp.Imprime("", Centraliza);
            imp.Imprime("-----------------------", Centraliza);
            imp.Imprime("assinatura", Centraliza);
        }
        imp.Imprime("Zorvana", t17cpi | Direita);
        // The bound is inclusive, so a count of 5 feeds six lines and 0 still feeds one.
        for (int i = 0; i <= imp.LinhasFinal(); ++i)
            imp.Imprime("");
    });
}

void TRotinasImpressao::ImprimeLinha(const std::string &porta, const std::string &texto,
                                     std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) { imp.Imprime(texto); });
}

void TRotinasImpressao::ImprimeLinhaCentralizada(const std::string &porta, const std::string &texto,
                                                 std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) { imp.Imprime(texto, Centraliza); });
}

// Sets no count of its own: the feed is the shared printer's current final line count plus one,
// normally what the last footer left there.
void TRotinasImpressao::AvancaPapel(const std::string &porta, std::string &resultado) {
    imprimir(porta, resultado, [&](TImpressao &imp) {
        for (int i = 0; i <= imp.LinhasFinal(); ++i)
            imp.Imprime(" ");
    });
}

// Prints nothing and ignores its arguments; it only makes sure the printer exists and reports
// "OK".
void TRotinasImpressao::FechaCupom(const std::string &, const std::string &, const std::string &,
                                   base::Currency, std::string &resultado) {
    CriaImpressao();
    resultado = "OK";
}

void TRotinasImpressao::AbreGaveta(const std::string &porta, std::string &resultado) {
    // The model lookup is inside the try as well, so a database error is reported in `resultado`
    // like a port error instead of reaching the caller.
    try {
        const std::string bytes = BytesGaveta(aplicacao_.RetornaStringTabela(
            "IMPRESSORA_MODELO", "PARAMETROS", "COD_CAIXA", aplicacao_.CodCaixa()));
        if (!bytes.empty()) {
            devices::TFscDevice gaveta;
            if (ConfigurarDispositivo)
                ConfigurarDispositivo(gaveta);
            // Set after ConfigurarDispositivo, so the port passed by the caller replaces one the
            // setup may have chosen.
            gaveta.SetPorta(porta);
            gaveta.Ativar();
            gaveta.EnviaString(bytes);
            gaveta.Desativar();
        }
        resultado = "OK";
    } catch (const std::exception &e) {
        resultado = "Não foi possível abrir a gaveta na porta \"" + porta + "\": " + e.what();
        aplicacao_.RegistrarLog(resultado);
    }
}

} // namespace zv::printing
