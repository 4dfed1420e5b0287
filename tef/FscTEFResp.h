#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tef/FscTEFArquivo.h"

namespace zv::tef {

enum TFscTEFRespParceladoPor { parcNenhum, parcADM, parcLoja };
enum TFscTEFRespTipoOperacao { opOutras, opAvista, opParcelado, opPreDatado };

struct TFscTEFRespParcela {
    TDateTime Vencimento = 0;
    double Valor = 0;
    std::string NSUParcela;
    void Clear() { *this = {}; }
};
using TFscTEFRespParcelas = std::vector<TFscTEFRespParcela>;

// The card data that an electronic invoice (NFC-e, CF-e) needs.
struct TFscTEFRespNFCeSAT {
    std::string CodCredenciadora, CNPJCredenciadora, Bandeira, Autorizacao, DonoCartao, DataExpiracao,
        UltimosQuatroDigitos;
    void Clear() { *this = {}; }
};

// One correspondent-banking title.
struct TFscTEFRespCB {
    double Acrescimo = 0, Desconto = 0, ValorOriginal = 0, ValorPago = 0;
    TDateTime DataPagamento = 0, DataVencimento = 0;
    std::string Documento, NSUCancelamento, NSUTransacaoCB;
    int TipoDocumento = 0;
    void Clear() { *this = {}; }
};

struct TFscTEFRespListaCB {
    std::vector<TFscTEFRespCB> Itens;
    double TotalTitulos = 0, TotalTitulosNaoPago = 0;
    void Clear() { *this = {}; }
};

// One TEF response: the field list it was read from and the properties taken from it.
class TFscTEFResp {
public:
    TFscTEFResp() = default;
    virtual ~TFscTEFResp() = default;

    virtual bool TransacaoAprovada() const { return Sucesso; }
    // Copies the lines, every property, the vouchers and the sub-lists, then reads the content again.
    virtual void Assign(const TFscTEFResp &Source);
    virtual void ConteudoToProperty() {}
    virtual void ProcessarTipoInterno(const TFscTEFLinha &ALinha);
    virtual void Clear();

    void LeArquivo(const std::string &NomeArquivo);
    base::TFscInformacao &LeInformacao(int Identificacao, int Sequencia) {
        return Conteudo.LeInformacao(Identificacao, Sequencia);
    }

    bool CNFEnviado() const { return cnfEnviado_; }
    void SetCNFEnviado(bool v); // also writes 899-001
    const std::string &ArqBackup() const { return arqBackup_; }
    void SetArqBackup(const std::string &v);
    // The sale a payment was charged for, as the host names it; kept in the backup file (899-200), so a
    // transaction left pending is settled by its own sale.
    void SetVenda(const std::string &v); // also writes 899-200

    TFscTEFArquivo Conteudo;
    TFscTEFRespParcelas Parcelas;
    TFscTEFRespListaCB CorrespBancarios;
    std::vector<std::string> ImagemComprovante1aVia, ImagemComprovante2aVia;
    TFscTEFRespNFCeSAT NFCeSAT;

    std::string Header, DocumentoVinculado, Venda;
    int ID = 0, Moeda = 0;
    double ValorTotal = 0, ValorOriginal = 0, Saque = 0, Desconto = 0, TaxaServico = 0,
           ValorRecargaCelular = 0, ValorEntradaCDC = 0;
    std::string Rede, NSU, NSU_TEF, Finalizacao, StatusTransacao, CodigoAutorizacaoTransacao,
        NSUTransacaoCancelada, NomeAdministradora, Instituicao, CodigoBandeiraPadrao, CodigoRedeAutorizada,
        BIN, Autenticacao, Trailer, SerialPOS, Estabelecimento;
    int TipoTransacao = 0, QtdParcelas = 0, TipoParcelamento = 0, QtdLinhasComprovante = 0, IdPagamento = 0,
        IdRespostaFiscal = 0;
    int64_t NumeroLoteTransacao = 0;
    TDateTime DataHoraTransacaoHost = 0, DataHoraTransacaoLocal = 0, DataHoraTransacaoComprovante = 0,
              DataHoraTransacaoCancelada = 0, DataPreDatado = 0, DataCheque = 0, DataVencimento = 0,
              DataEntradaCDC = 0;
    std::string CMC7, Banco, Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC, DocumentoPessoa;
    char TipoPessoa = ' ';
    bool Debito = false, Credito = false, Digitado = false;
    TFscTEFRespParceladoPor ParceladoPor = parcNenhum;
    TFscTEFRespTipoOperacao TipoOperacao = opOutras;
    std::string ModalidadePagto, ModalidadePagtoDescrita, ModalidadePagtoExtenso;
    std::string TextoEspecialOperador, TextoEspecialCliente, QRCode, IdCarteiraDigital, NomeCarteiraDigital,
        CodigoPSP, CodigoOperadoraCelular, NomeOperadoraCelular, NumeroRecargaCelular;
    bool Confirmar = false, ViaClienteReduzida = false, Sucesso = false;
    std::string ArqRespPendente;

protected:
    TFscTEFResp(const TFscTEFResp &) = default;
    TFscTEFResp &operator=(const TFscTEFResp &) = default;

private:
    bool cnfEnviado_ = false;
    std::string arqBackup_;
};

// An owning list of responses.
template <class T> class TFscTEFListaRespostas {
public:
    int Count() const { return static_cast<int>(itens_.size()); }
    T &Objects(int Index) const { return *itens_.at(static_cast<size_t>(Index)); }
    int Add(std::unique_ptr<T> r) {
        itens_.push_back(std::move(r));
        return Count() - 1;
    }
    void Insert(int Index, std::unique_ptr<T> r) { itens_.insert(itens_.begin() + Index, std::move(r)); }
    void Delete(int Index) { itens_.erase(itens_.begin() + Index); }
    void Clear() { itens_.clear(); }
    auto begin() const { return itens_.begin(); }
    auto end() const { return itens_.end(); }

private:
    std::vector<std::unique_ptr<T>> itens_;
};

using TFscTEFRespostas = TFscTEFListaRespostas<TFscTEFResp>;

// Approved responses of a sale, with what they paid.
class TFscTEFRespostasPendentes : public TFscTEFRespostas {
public:
    // Sum of (ValorTotal - Saque), rounded to cents.
    double TotalPago() const;
    // Minus the sum of the discounts, rounded to cents: ready to be passed on as a discount.
    double TotalDesconto() const;
};

// Rounds to cents, half away from zero, without the binary noise of the sums.
double ArredondarCentavos(double valor);

} // namespace zv::tef
