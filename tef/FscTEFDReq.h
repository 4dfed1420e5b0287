/*
 * Holds a payment request twice over: as typed values for the getters and as numbered fields in a
 * TFscTEFArquivo, which is what Conteudo() hands out. The header's one-line text setters go
 * through one private helper, texto, which receives the member to fill, the field's identification
 * and the value. Fields written straight into the content bypass the typed members, so the getters
 * do not show them.
 */
#pragma once

#include <string>

#include "tef/FscTEFArquivo.h"

namespace zv::tef {

// The request sent to a TEF manager: each setter stores the value and writes its field at once.
class TFscTEFDReq {
public:
    TFscTEFDReq() = default;

    // The reference is to the live content: what a caller changes through it changes the request,
    // but leaves the values returned by the getters as they were.
    TFscTEFArquivo &Conteudo() { return conteudo_; }
    const TFscTEFArquivo &Conteudo() const { return conteudo_; }

    void Clear();
    // For fields without a setter of their own. Writing the number of a field that has one leaves
    // its getter on the old value.
    void GravaInformacao(int Identificacao, int Sequencia, const std::string &Informacao) {
        conteudo_.GravaInformacao(Identificacao, Sequencia, Informacao);
    }

    const std::string &Header() const { return header_; }
    void SetHeader(const std::string &v);
    int ID() const { return id_; }
    void SetID(int v);
    const std::string &DocumentoVinculado() const { return documentoVinculado_; }
    void SetDocumentoVinculado(const std::string &v);
    double ValorTotal() const { return valorTotal_; }
    void SetValorTotal(double v);
    int Moeda() const { return moeda_; }
    void SetMoeda(int v);
    const std::string &CMC7() const { return cmc7_; }
    // The number is the field's identification and must match the one the response reader uses: 5
    // is read back into CMC7 there.
    void SetCMC7(const std::string &v) { texto(cmc7_, 5, v); }
    char TipoPessoa() const { return tipoPessoa_; }
    void SetTipoPessoa(char v);
    const std::string &DocumentoPessoa() const { return documentoPessoa_; }
    void SetDocumentoPessoa(const std::string &v) { texto(documentoPessoa_, 7, v); }
    TDateTime DataCheque() const { return dataCheque_; }
    void SetDataCheque(TDateTime v);
    const std::string &Rede() const { return rede_; }
    void SetRede(const std::string &v) { texto(rede_, 10, v); }
    const std::string &NSU() const { return nsu_; }
    void SetNSU(const std::string &v);
    const std::string &CodigoAutorizacaoTransacao() const { return codigoAutorizacao_; }
    void SetCodigoAutorizacaoTransacao(const std::string &v);
    TDateTime DataHoraTransacaoComprovante() const { return dataHoraComprovante_; }
    void SetDataHoraTransacaoComprovante(TDateTime v);
    const std::string &Finalizacao() const { return finalizacao_; }
    void SetFinalizacao(const std::string &v) { texto(finalizacao_, 27, v); }
    const std::string &Banco() const { return banco_; }
    void SetBanco(const std::string &v) { texto(banco_, 33, v); }
    const std::string &Agencia() const { return agencia_; }
    void SetAgencia(const std::string &v) { texto(agencia_, 34, v); }
    const std::string &AgenciaDC() const { return agenciaDC_; }
    void SetAgenciaDC(const std::string &v) { texto(agenciaDC_, 35, v); }
    const std::string &Conta() const { return conta_; }
    void SetConta(const std::string &v) { texto(conta_, 36, v); }
    const std::string &ContaDC() const { return contaDC_; }
    void SetContaDC(const std::string &v) { texto(contaDC_, 37, v); }
    const std::string &Cheque() const { return cheque_; }
    void SetCheque(const std::string &v) { texto(cheque_, 38, v); }
    const std::string &ChequeDC() const { return chequeDC_; }
    void SetChequeDC(const std::string &v) { texto(chequeDC_, 39, v); }

private:
    // campo must be one of this object's own strings, since it is the value the matching getter
    // returns.
    void texto(std::string &campo, int identificacao, const std::string &v);

    TFscTEFArquivo conteudo_;
    base::TFscInformacao info_;
    std::string header_, documentoVinculado_, cmc7_, documentoPessoa_, rede_, nsu_, codigoAutorizacao_,
        finalizacao_, banco_, agencia_, agenciaDC_, conta_, contaDC_, cheque_, chequeDC_;
    int id_ = 0;
    int moeda_ = 0;
    double valorTotal_ = 0;
    // Until SetTipoPessoa is called the getter answers 'F', not a blank.
    char tipoPessoa_ = 'F';
    TDateTime dataCheque_ = 0;
    TDateTime dataHoraComprovante_ = 0;
};

} // namespace zv::tef
