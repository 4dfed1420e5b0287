#pragma once

// The confirmation of a sale ("CONFIRMAR" of the closing panel): the payment checks, the coupon taken
// from the session once (Cupom), the sale's document through its EmissorDocumento, the closing receipt
// steps and the final records, in one call. A refusal or a failure leaves the coupon open and nothing
// recorded; a document once issued stays with the open coupon while the coupon is unchanged, so confirming
// again continues the same sale (a change discards a receipt document: SaleSession::CupomAlterado).

#include "sale/Cupom.h"
#include "sale/EmissorDocumento.h"
#include "sale/FechamentoCupom.h"
#include "sale/PagamentosVenda.h"
#include "sale/SaleRecordWriter.h"

#include <optional>
#include <string>
#include <vector>

namespace zv::sale {

class SaleSession;

class FinalizacaoVenda {
public:
    explicit FinalizacaoVenda(SaleSession &sessao) : s_(sessao) {}

    // True when the sale was recorded and the screen is free again.
    bool Confirmar(const ValoresFechamento &valores, int tipoDescAcre);

    // Passes of the records before the coupon is left open with the error shown.
    static constexpr int kTentativasGravacao = 3;

private:
    bool recusa(const std::string &texto);
    void liberaConfirmar();
    bool verificacoes(const ValoresFechamento &v);
    bool emiteDocumento(Cupom &cupom);
    void imprimeDocumento(EmissorDocumento &emissor, const DocumentoEmitido &doc, TipoDocumento tipo,
                          const Cupom &cupom);
    void erroNoDocumento(const std::string &texto);
    void relatorioDelivery();
    void fixaNumero();
    DadosFechamento dadosFechamento(const ValoresFechamento &v, int tipoDescAcre) const;
    RegistroVenda registroVenda(const Cupom &cupom) const;
    std::optional<RegistroGerencial> comprovanteCrediario(const ValoresFechamento &v, const Cupom &cupom);
    std::vector<std::string> segundaViaCupom(const Cupom &cupom) const;
    bool gravaVenda(const ValoresFechamento &v, const Cupom &cupom,
                    const std::optional<RegistroGerencial> &gerencial);
    void liberaTela(const ValoresFechamento &v);
    int parametro(const char *coluna) const;
    std::string parametroTexto(const char *coluna) const;

    SaleSession &s_;
};

} // namespace zv::sale
