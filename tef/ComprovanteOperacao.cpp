/*
 * Lays out the printable summary of a sale and stores it on disk. The layout is built in UTF-8 by
 * LinhasComprovanteOperacao alone, and GravarComprovanteOperacao only joins, converts and writes
 * those lines, so a change of layout belongs in the first. Neither changes the sale they are
 * given.
 */
#include "tef/ComprovanteOperacao.h"

#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "platform/os/CodePage.h"

#include <fstream>
#include <stdexcept>

namespace zv::tef {

namespace {

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx). "Ç" takes two bytes but one
// column, so size() would leave an accented title short.
size_t caracteres(const std::string &utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// The text in the middle of the line, the free space filled with dashes (the smaller half before it).
std::string titulo(const std::string &texto) {
    const size_t n = caracteres(texto);
    // " COMPROVANTE DE OPERAÇÃO " has 25 characters, so 23 are free: 11 dashes before and 12
    // after. A text of 48 characters or more gets no dashes and is not cut; the test keeps the
    // unsigned subtraction from wrapping.
    const size_t livre = n < kColunasComprovanteOperacao ? kColunasComprovanteOperacao - n : 0;
    return std::string(livre / 2, '-') + texto + std::string(livre - livre / 2, '-');
}

std::string valor(base::Currency v) {
    return base::FormatarValorBr(v.ToDouble(), "###,###,##0.00");
}

std::string negrito(const std::string &rotulo, const std::string &texto) {
    return rotulo + "<b>" + texto + "</b>";
}

} // namespace

std::vector<std::string> LinhasComprovanteOperacao(const TVenda &Venda) {
    std::vector<std::string> l;
    l.push_back(titulo(" COMPROVANTE DE OPERAÇÃO "));
    l.push_back(negrito("Número: ", base::PreencherZerosEsquerda(std::to_string(Venda.NumOperacao), 6)));
    l.push_back(negrito("Data/Hora: ", base::FormatarDataHora("DD/MM/YYYY hh:nn:ss", Venda.DHInicio)));
    l.emplace_back();
    l.push_back(negrito("Valor Inicial...: ", valor(Venda.ValorInicial)));
    l.push_back(negrito("Total Descontos.: ", valor(Venda.TotalDesconto)));
    l.push_back(negrito("Total Acréscimos: ", valor(Venda.TotalAcrescimo)));
    l.push_back(negrito("VALOR FINAL.....: ", valor(Venda.TotalVenda())));
    l.emplace_back();
    l.push_back(titulo(" Pagamentos "));
    for (const auto &p : Venda.Pagamentos.itens)
        if (!p.Cancelada)
            l.push_back(base::DistribuirEspacos(p.TipoPagamento + " - " +
                                                    DescricaoTipoPagamento(p.TipoPagamento) + "|" +
                                                    valor(p.ValorPago) + "|" + p.Rede,
                                                kColunasComprovanteOperacao));
    l.push_back(negrito("Total Pago......: ", valor(Venda.TotalPago())));
    // The change line appears only for a positive amount.
    if (Venda.Troco() > base::Currency())
        l.push_back(negrito("Troco...........: ", valor(Venda.Troco())));
    return l;
}

void GravarComprovanteOperacao(const TVenda &Venda, const std::string &Arquivo) {
    std::string texto;
    for (const auto &linha : LinhasComprovanteOperacao(Venda))
        texto += linha + "\r\n";
    std::ofstream f(Arquivo, std::ios::binary | std::ios::trunc);
    f << platform::os::Utf8ParaAnsi(texto);
    // Pushes the buffered bytes out before the test below; otherwise a full disk would show only
    // in the destructor, which reports nothing.
    f.flush();
    if (!f)
        throw std::runtime_error("Não foi possível gravar " + Arquivo);
}

} // namespace zv::tef
