#pragma once

#include "fiscal/dfe/ConfiguracoesNFe.h"
#include "fiscal/dfe/FscDFe.h"
#include "fiscal/nfe/ConversaoNFe.h"

#include <memory>
#include <string>

namespace zv::test {

// A fiscal-document component with the NF-e configuration and the NF-e schema names, as the NF-e
// component builds on the base.
class DFeNFeTeste : public dfe::TFscDFe {
public:
    dfe::TConfiguracoesNFe &Cfg() const { return static_cast<dfe::TConfiguracoesNFe &>(Configuracoes()); }

    std::string NomeServicoToNomeSchema(const std::string &NomeServico) const override {
        bool ok = false;
        const auto layout = nfe::ServicoToLayOut(ok, NomeServico);
        return ok ? nfe::SchemaNFeToStr(nfe::LayOutToSchema(layout)) : "";
    }
    std::string GetNomeModeloDFe() const override { return nfe::ModeloDFToPrefixo(Cfg().Geral().ModeloDF()); }

protected:
    std::unique_ptr<dfe::TConfiguracoes> CreateConfiguracoes() override {
        return std::make_unique<dfe::TConfiguracoesNFe>(this);
    }
};

template <class F> std::string MensagemDFe(F &&f) {
    try {
        f();
    } catch (const dfe::EFscDFeException &e) {
        return e.what();
    }
    return "<nada lançado>";
}

} // namespace zv::test
