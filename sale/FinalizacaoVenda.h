#pragma once

// The confirmation of a sale ("CONFIRMAR" of the closing panel): the payment checks, the open coupon taken
// once (Cupom), the sale's document through its EmissorDocumento, the closing receipt steps and the final
// records, in one call. A refusal or a failure leaves the coupon open and nothing recorded; a document once
// issued stays with the open coupon while the coupon is unchanged, so confirming again continues the same
// sale (a change discards a receipt document: CupomAlterado).

#include "app/ContextoFwd.h"
#include "platform/db/ConexaoFwd.h"
#include "sale/Cupom.h"
#include "sale/EmissorDocumento.h"
#include "sale/FechamentoCupom.h"
#include "sale/PagamentosVenda.h"
#include "sale/SaleRecordWriter.h"
#include "sale/ServicosVenda.h"

#include <optional>
#include <string>
#include <vector>

namespace zv::sale {

class ControleCartoes;
class ControleFechamento;
class ControleImportacao;
class ControlePosto;
class EnvioEmailNota;
class NotaPendente;
class RecoveryStore;
class SaleGrid;
struct CouponState;
struct EmissionState;
struct TillSettings;

// The steps of the sale around the confirmation that it runs (the session's).
class PassosFinalizacao {
public:
    // The screen of no coupon: controls, grid, consumer and the coupon's sums.
    virtual void Limpa_controles() = 0;
    virtual void MostraLogo(bool mostrar) = 0;
    virtual std::string FormataValor(const std::string &mascara, double valor) const = 0;
    // The open coupon's document written to its recovery row.
    virtual void GuardaDocumentoCupom() = 0;
    // The refusal while the open coupon's note is cancelled at the authority; empty when the sale may go on.
    virtual std::string NotaDoCupomCancelada() = 0;
    // Cancellations the equipment or the authority holds for a finished coupon that stayed live, recorded
    // before the next document is issued.
    virtual void AcertaCancelamentosPendentes() {}

protected:
    ~PassosFinalizacao() = default;
};

// The sale the confirmation finishes: the open coupon as the session holds it, the documents it can issue
// and the areas a finished sale settles (cards, fuel deliveries, imported documents, the note's e-mail).
struct VendaFinalizacao {
    ServicosVenda &servicos;
    PassosFinalizacao &passos;
    Cupom &aberto;
    CouponState &cupom;
    SaleGrid &grid;
    EmissionState &emissao;
    const TillSettings &parametros;
    RecoveryStore &temp;
    NotaPendente &notaPendente;
    EmissoresDocumento &emissores;
    ControleFechamento &fechamento;
    ControleCartoes &cartoes;
    ControlePosto &posto;
    ControleImportacao &importacao;
    EnvioEmailNota &envioEmail;
};

class FinalizacaoVenda {
public:
    explicit FinalizacaoVenda(VendaFinalizacao venda);

    // True when the sale was recorded and the screen is free again.
    bool Confirmar(const ValoresFechamento &painel, int tipoDescAcre);

    // Passes of the records before the coupon is left open with the error shown.
    static constexpr int kTentativasGravacao = 3;

private:
    bool recusa(const std::string &texto);
    void liberaConfirmar();
    bool verificacoes(const ValoresFechamento &v);
    bool emiteDocumento(Cupom &cupom);
    // The NFC-e could not be signed (the certificate expired): on a till whose settings let the operator
    // choose the receipt, the receipt's emitter when the operator takes it for this sale; else null.
    EmissorDocumento *comprovanteNoLugarDaNota(const DocumentoEmitido &doc, TipoDocumento tipo,
                                               int perguntar);
    // The payments and change of the CF-e just issued, kept with the open coupon and its recovery row.
    void guardaPagamentosDocumento(const Cupom &emitido);
    void imprimeDocumento(EmissorDocumento &emissor, const DocumentoEmitido &doc, TipoDocumento tipo,
                          const Cupom &cupom);
    void erroNoDocumento(const std::string &texto);
    void relatorioDelivery();
    void fixaNumero();
    // The open coupon takes that number (and the till's current number with it).
    void adotaNumero(const std::string &numero);
    DadosFechamento dadosFechamento(const ValoresFechamento &v, int tipoDescAcre) const;
    RegistroVenda registroVenda(const Cupom &cupom) const;
    std::optional<RegistroGerencial> comprovanteCrediario(const ValoresFechamento &v, const Cupom &cupom);
    std::vector<std::string> segundaViaCupom(const Cupom &cupom) const;
    bool gravaVenda(const ValoresFechamento &v, const Cupom &cupom,
                    const std::optional<RegistroGerencial> &gerencial);
    void liberaTela(const ValoresFechamento &v);
    int parametro(const char *coluna) const;
    std::string parametroTexto(const char *coluna) const;

    app::TContexto &contexto() const { return servicos_.contexto(); }
    app::TVariaveisModulo &modulo() const;
    app::TVariaveisPrincipal &principal() const;
    app::Tfrmmodulo &dados() const;
    platform::db::Conexao &conexao() const;
    SaleScreen &tela() { return servicos_.tela(); }
    Dialogs &dialogos() { return servicos_.dialogos(); }
    InputLock &bloqueio() { return servicos_.bloqueio(); }
    ReceiptPrinter &impressora() { return servicos_.impressora(); }
    Pauser &pausa() { return servicos_.pausa(); }
    Clock &relogio() const { return servicos_.relogio(); }
    Windows &janelas() { return servicos_.janelas(); }
    void Imprime_display(const std::string &texto, Cor cor) { servicos_.Imprime_display(texto, cor); }
    void Imprime_display_anterior() { servicos_.Imprime_display_anterior(); }

    // The sale's parts under the names its rules use.
    ServicosVenda &servicos_;
    PassosFinalizacao &s_;
    Cupom &cupomAberto;
    CouponState &estadoCupom; // the open coupon's flags and mask
    SaleGrid &grid;
    EmissionState &emissao;
    const TillSettings &parametros;
    RecoveryStore &temp;
    NotaPendente &notaPendente;
    EmissoresDocumento &emissores;
    ControleFechamento &fechamento;
    ControleCartoes &cartoes;
    ControlePosto &posto;
    ControleImportacao &importacao;
    EnvioEmailNota &envioEmail;
};

} // namespace zv::sale
