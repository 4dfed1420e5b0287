#pragma once

// What a sale around an area's controller gives it when no session is there: the ports' fakes, a screen
// that ignores every call, a printer that prints everything and the display line, each text written kept
// in order. A test overrides the port it watches. The session's steps around the closing and the
// confirmation are played by PassosFalsos.

#include "sale/FakesVenda.h"
#include "sale/ImpressoraOk.h"

#include "fiscal/base/texto.h"
#include "sale/ControleFechamento.h"
#include "sale/FinalizacaoVenda.h"
#include "sale/JanelasVenda.h"
#include "sale/PortaTEF.h"
#include "sale/ServicosVenda.h"

#include <optional>
#include <string>
#include <vector>

namespace zv::test {

struct ServicosFalsos : sale::ServicosVenda {
    explicit ServicosFalsos(app::TContexto &c) : ctx(c) {}
    app::TContexto &ctx;
    sale::NullScreen telaNula;
    PausaFalsa pausaFalsa;
    RelogioFixo relogioFixo;
    DialogosFalsos dialogosFalsos;
    JanelasFalsas janelasFalsas;
    BloqueioFalso bloqueioFalso;
    ImpressoraOk impressoraOk;
    sale::PortaTEF semTef;
    sale::JanelasVenda janelasDaVenda;
    std::vector<std::string> display;
    std::string ultimo;

    app::TContexto &contexto() override { return ctx; }
    sale::SaleScreen &tela() override { return telaNula; }
    sale::Dialogs &dialogos() override { return dialogosFalsos; }
    sale::InputLock &bloqueio() override { return bloqueioFalso; }
    sale::ReceiptPrinter &impressora() override { return impressoraOk; }
    sale::PortaTEF &tef() override { return semTef; }
    sale::Pauser &pausa() override { return pausaFalsa; }
    sale::Clock &relogio() override { return relogioFixo; }
    sale::Windows &janelas() override { return janelasFalsas; }
    sale::JanelasVenda &janelasVenda() override { return janelasDaVenda; }
    int ParametroCaixa(const char *) override { return 0; }
    void Imprime_display(const std::string &texto, sale::Cor) override { display.push_back(ultimo = texto); }
    void Imprime_display_anterior() override {}
    const std::string &textoDisplay() const override { return ultimo; }
};

// The sale's steps the closing and the confirmation run: what they change is recorded by name, the
// confirmation asked of the closing keeps the amounts.
struct PassosFalsos : sale::PassosFechamento, sale::PassosFinalizacao {
    std::vector<std::string> passos;
    std::optional<sale::ValoresFechamento> confirmado;
    int modoConfirmado = -1;
    std::string notaCancelada; // the refusal of a note cancelled at the authority

    std::vector<std::string> NomesFormasPagamento() const override {
        return {"DINHEIRO", "CHEQUE", "CARTAO"};
    }
    bool DocumentoSendoEmitido(bool) override { return false; }
    bool CupomPresoAoDocumento() const override { return false; }
    bool CupomPresoAosCartoes(bool) override { return false; }
    base::Currency DescontosDosItens() const override { return {}; }
    void SomaDescontosItens() override { passos.push_back("SomaDescontosItens"); }
    void TomaDescAcreDoPainel() override { passos.push_back("TomaDescAcreDoPainel"); }
    void GuardaDescAcre(base::Currency, base::Currency) override { passos.push_back("GuardaDescAcre"); }
    void AbrePainelSenha(const std::string &modo) override { passos.push_back("AbrePainelSenha " + modo); }
    void CupomAlterado() override { passos.push_back("CupomAlterado"); }
    std::string NotaDoCupomCancelada() override { return notaCancelada; }
    bool ImportacaoDesfeita() const override { return false; }
    bool ConfirmarFechamento(const sale::ValoresFechamento &valores, int tipoDescAcre) override {
        confirmado = valores;
        modoConfirmado = tipoDescAcre;
        return true;
    }
    void AbreJanelaPlaca() override { passos.push_back("AbreJanelaPlaca"); }

    void Limpa_controles() override { passos.push_back("Limpa_controles"); }
    void MostraLogo(bool) override { passos.push_back("MostraLogo"); }
    std::string FormataValor(const std::string &, double valor) const override {
        return base::FormatarValorBr(valor, "0.00");
    }
    void GuardaDocumentoCupom() override { passos.push_back("GuardaDocumentoCupom"); }
};

} // namespace zv::test
