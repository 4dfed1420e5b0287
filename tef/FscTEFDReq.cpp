/*
 * Keeps each request value in two forms, a member for the program and a numbered field in
 * conteudo_. The setters write both together, so going around them would let the two drift apart.
 */
#include "tef/FscTEFDReq.h"

#include "fiscal/base/texto.h"

namespace zv::tef {

void TFscTEFDReq::Clear() {
    conteudo_.Clear();
    header_.clear();
    documentoVinculado_.clear();
    cmc7_.clear();
    documentoPessoa_.clear();
    rede_.clear();
    nsu_.clear();
    codigoAutorizacao_.clear();
    finalizacao_.clear();
    banco_.clear();
    agencia_.clear();
    agenciaDC_.clear();
    conta_.clear();
    contaDC_.clear();
    cheque_.clear();
    chequeDC_.clear();
    id_ = 0;
    moeda_ = 0;
    valorTotal_ = 0;
    // The member returns to its default without a field 6 being written; that field appears only
    // once SetTipoPessoa is called.
    tipoPessoa_ = 'F';
    dataCheque_ = 0;
    dataHoraComprovante_ = 0;
}

// Stores the same text in both places, so callers clean it beforehand, as SetNSU does by trimming.
void TFscTEFDReq::texto(std::string &campo, int identificacao, const std::string &v) {
    campo = v;
    conteudo_.GravaInformacao(identificacao, 0, v);
}

void TFscTEFDReq::SetHeader(const std::string &v) {
    texto(header_, 0, v);
}

void TFscTEFDReq::SetID(int v) {
    id_ = v;
    // The converter info_ is shared by several setters, so it must be loaded right before each
    // write.
    info_.SetAsInteger(v);
    conteudo_.GravaInformacao(1, 0, info_);
}

void TFscTEFDReq::SetDocumentoVinculado(const std::string &v) {
    texto(documentoVinculado_, 2, base::ExtrairDigitos(v));
}

void TFscTEFDReq::SetValorTotal(double v) {
    valorTotal_ = v;
    info_.SetAsFloat(v);
    conteudo_.GravaInformacao(3, 0, info_);
}

void TFscTEFDReq::SetMoeda(int v) {
    moeda_ = v;
    conteudo_.GravaInformacao(4, 0, std::to_string(v));
}

void TFscTEFDReq::SetTipoPessoa(char v) {
    tipoPessoa_ = v;
    conteudo_.GravaInformacao(6, 0, std::string(1, v));
}

void TFscTEFDReq::SetDataCheque(TDateTime v) {
    dataCheque_ = v;
    info_.SetAsDate(v);
    conteudo_.GravaInformacao(8, 0, info_);
}

void TFscTEFDReq::SetNSU(const std::string &v) {
    texto(nsu_, 12, base::Aparar(v));
}

void TFscTEFDReq::SetCodigoAutorizacaoTransacao(const std::string &v) {
    texto(codigoAutorizacao_, 13, base::Aparar(v));
}

void TFscTEFDReq::SetDataHoraTransacaoComprovante(TDateTime v) {
    dataHoraComprovante_ = v;
    // One moment fills two fields, the date in 22 and the time in 23; the converter is loaded
    // again in between.
    info_.SetAsDate(v);
    conteudo_.GravaInformacao(22, 0, info_);
    info_.SetAsTime(v);
    conteudo_.GravaInformacao(23, 0, info_);
}

} // namespace zv::tef
