/*
 * Empties, loads and copies a response, and keeps the program's own values inside the response
 * content as lines with identification 899. LeArquivo and Assign end in the virtual
 * ConteudoToProperty, so the receiving object's class decides how the lines become properties.
 * SetCNFEnviado and SetVenda write their line at once, and ProcessarTipoInterno turns such lines
 * back into properties when a derived class passes them on. The pending list adds up amounts from
 * the loaded responses.
 */
#include "tef/FscTEFResp.h"

#include <cmath>

#include "fiscal/base/texto.h"

namespace zv::tef {

// The nudge of 1e-7 goes away from zero on either side. 1.005 is stored slightly low and gives
// 100.49999..., which the nudge lifts over the half, so the result is 1.01; -1.005 gives -1.01.
double ArredondarCentavos(double valor) {
    const long double c = static_cast<long double>(valor) * 100.0L;
    return static_cast<double>(std::llround(c + (c >= 0 ? 1e-7L : -1e-7L))) / 100.0;
}

// Assigning a response to itself skips the copy but still reads the content again. The qualified
// operator copies only the members of this class; a derived class must copy its own.
void TFscTEFResp::Assign(const TFscTEFResp &Source) {
    if (this != &Source)
        TFscTEFResp::operator=(Source);
    ConteudoToProperty();
}

// Returns the members to the initial values in the class declaration. A member added there needs a
// line here too, or LeArquivo would carry its old value into the next response.
void TFscTEFResp::Clear() {
    Conteudo.Clear();
    Parcelas.clear();
    CorrespBancarios.Clear();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    NFCeSAT.Clear();
    Header.clear();
    DocumentoVinculado.clear();
    Venda.clear();
    ID = Moeda = 0;
    ValorTotal = ValorOriginal = Saque = Desconto = TaxaServico = ValorRecargaCelular = ValorEntradaCDC = 0;
    for (std::string *s : {&Rede,
                           &NSU,
                           &NSU_TEF,
                           &Finalizacao,
                           &StatusTransacao,
                           &CodigoAutorizacaoTransacao,
                           &NSUTransacaoCancelada,
                           &NomeAdministradora,
                           &Instituicao,
                           &CodigoBandeiraPadrao,
                           &CodigoRedeAutorizada,
                           &BIN,
                           &Autenticacao,
                           &Trailer,
                           &SerialPOS,
                           &Estabelecimento,
                           &CMC7,
                           &Banco,
                           &Agencia,
                           &AgenciaDC,
                           &Conta,
                           &ContaDC,
                           &Cheque,
                           &ChequeDC,
                           &DocumentoPessoa,
                           &ModalidadePagto,
                           &ModalidadePagtoDescrita,
                           &ModalidadePagtoExtenso,
                           &TextoEspecialOperador,
                           &TextoEspecialCliente,
                           &QRCode,
                           &IdCarteiraDigital,
                           &NomeCarteiraDigital,
                           &CodigoPSP,
                           &CodigoOperadoraCelular,
                           &NomeOperadoraCelular,
                           &NumeroRecargaCelular,
                           &ArqRespPendente,
                           &arqBackup_})
        s->clear();
    TipoTransacao = QtdParcelas = TipoParcelamento = QtdLinhasComprovante = IdPagamento = IdRespostaFiscal =
        0;
    NumeroLoteTransacao = 0;
    DataHoraTransacaoHost = DataHoraTransacaoLocal = DataHoraTransacaoComprovante =
        DataHoraTransacaoCancelada = DataPreDatado = DataCheque = DataVencimento = DataEntradaCDC = 0;
    TipoPessoa = ' ';
    Debito = Credito = Digitado = false;
    ParceladoPor = parcNenhum;
    TipoOperacao = opOutras;
    // The flag is set directly, not through SetCNFEnviado, which would write an 899 line into the
    // content just emptied.
    Confirmar = ViaClienteReduzida = Sucesso = cnfEnviado_ = false;
}

void TFscTEFResp::LeArquivo(const std::string &NomeArquivo) {
    Clear();
    Conteudo.LeArquivo(NomeArquivo);
    ConteudoToProperty();
}

// Field and content line change together. LeArquivo clears the field, so after a reload only the
// line can bring the flag back.
void TFscTEFResp::SetCNFEnviado(bool v) {
    cnfEnviado_ = v;
    Conteudo.GravaInformacao(899, 1, v ? "S" : "N");
}

void TFscTEFResp::SetVenda(const std::string &v) {
    Venda = v;
    Conteudo.GravaInformacao(899, 200, v);
}

// Kept in memory only, without a content line, so it does not come back from a file.
void TFscTEFResp::SetArqBackup(const std::string &v) {
    arqBackup_ = base::Aparar(v);
}

// Reads the 899 lines; other identifications and unknown sequences are ignored. Some properties
// set here, such as Rede and SerialPOS, are also filled from host fields in lerLinha, where the
// later line in the content wins.
void TFscTEFResp::ProcessarTipoInterno(const TFscTEFLinha &ALinha) {
    if (ALinha.Identificacao() != 899)
        return;
    const auto &info = ALinha.Informacao();
    switch (ALinha.Sequencia()) {
    case 1: {
        // A lower-case "s" counts too; any other value means not sent.
        cnfEnviado_ = base::Maiusculas(info.AsString()) == "S";
        break;
    }
    case 100:
        Header = info.AsString();
        break;
    case 101:
        ID = info.AsInteger();
        break;
    case 102:
        DocumentoVinculado = info.AsString();
        break;
    case 103:
        ValorTotal += info.AsFloat();
        break;
    case 104:
        Rede = info.AsString();
        break;
    case 200:
        Venda = info.AsString();
        break;
    case 500:
        IdPagamento = info.AsInteger();
        break;
    case 501:
        IdRespostaFiscal = info.AsInteger();
        break;
    case 502:
        SerialPOS = info.AsString();
        break;
    case 503:
        Estabelecimento = info.AsString();
        break;
    default:
        break;
    }
}

// Cash handed out is not payment for the sale: 120.00 with a Saque of 20.00 counts as 100.00.
// Rounding happens once, on the sum, and an empty list gives 0.
double TFscTEFRespostasPendentes::TotalPago() const {
    double soma = 0;
    for (const auto &r : *this)
        soma += r->ValorTotal - r->Saque;
    return ArredondarCentavos(soma);
}

// Discounts of 5.00 and 2.50 give -7.50.
double TFscTEFRespostasPendentes::TotalDesconto() const {
    double soma = 0;
    for (const auto &r : *this)
        soma += r->Desconto;
    return -ArredondarCentavos(soma);
}

} // namespace zv::tef
