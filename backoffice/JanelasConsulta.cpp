/*
 * Fills the program's table of lookup windows with functions that run each window modally and hand
 * back its result. Results travel in three ways: as a return value read from the form or the
 * context, through a reference the window fills, or as true with output arguments. The form is a
 * local variable, so its result is copied out before the function ends.
 */
#include "backoffice/JanelasConsulta.h"

#include "app/Contexto.h"
#include "app/PortaJanelasConsulta.h"
#include "backoffice/Vendedores.h"
#include "backoffice/frmCliente_consulta.h"
#include "backoffice/frmConsulta_Estoque.h"
#include "backoffice/frmIdentifica.h"
#include "backoffice/frmPreco_consulta.h"
#include "backoffice/frmProduto_consulta.h"
#include "backoffice/frmVendedor.h"
#include "backoffice/frmVendedorConsulta.h"
#include "backoffice/frm_cliente.h"
#include "backoffice/frm_email.h"
#include "backoffice/frmtabela_preco.h"
#include "backoffice/frmxloc_cliente.h"
#include "platform/ui/Posicao.h"

#include <QLineEdit>

namespace zv::backoffice {

void RegistrarJanelasConsulta() {
    auto &j = app::JanelasConsultaRegistradas();
    j.PesquisaProduto = [](app::TContexto &ctx, QWidget *pai, const std::string &busca,
                           const app::GanchosVenda &ganchos) {
        TfrmProduto_consulta frm(ctx, ganchos, pai);
        // Over the sale screen's middle, below its heading (till, operator, state), not over it.
        platform::ui::CentrarSobre(&frm, pai);
        // Set before exec(), so the window opens with the text already in its search field.
        frm.ed_barra->setText(QString::fromStdString(busca));
        frm.exec();
        // The choice is read from the shared context, not from the dialog's result, so a cancelled
        // window returns whatever code the context then holds.
        return ctx.modulo.ItemCodigo;
    };
    j.TabelaPreco = [](app::TContexto &ctx, QWidget *pai, int codProduto, const std::string &nome) {
        Tfrmtabela_preco frm(ctx, codProduto, nome, pai);
        frm.exec();
        return frm.PrecoTabelaEscolhido;
    };
    j.Vendedor = [](app::TContexto &ctx, QWidget *pai, const app::GanchosVenda &ganchos, int &codigo,
                    std::string &nome) {
        TfrmVendedor frm(ctx, ganchos, pai);
        // On cancel codigo and nome keep the caller's values.
        if (frm.exec() != QDialog::Accepted)
            return false;
        // The code is a text in the form: "0012" gives 12, and a text that is no integer gives 0.
        codigo = QString::fromStdString(frm.Escolhido.codigo).toInt();
        nome = frm.Escolhido.nome;
        return true;
    };
    j.ConsultaPreco = [](app::TContexto &ctx, QWidget *pai, const app::GanchosVenda &ganchos) {
        TfrmPreco_consulta frm(ctx, ganchos, pai);
        platform::ui::CentrarSobre(&frm, pai);
        frm.exec();
    };
    j.ConsultaClientes = [](app::TContexto &ctx, QWidget *pai, const app::GanchosVenda &ganchos) {
        TfrmCliente_consulta frm(ctx, ganchos, pai);
        platform::ui::CentrarSobre(&frm, pai);
        frm.exec();
    };
    j.LocalizaCliente = [](app::TContexto &ctx, QWidget *pai, const app::ConsumidorDocumento &consumidor) {
        Tfrmxloc_cliente frm(ctx, pai, consumidor);
        frm.exec();
        // Returned however the window was closed, so the caller is not told of a cancel
        // separately.
        return frm.Consumidor;
    };
    j.IdentificaConsumidor = [](app::TContexto &, QWidget *pai, app::IdentificacaoConsumidor &identificacao) {
        // The form works on the caller's object through the reference, so nothing is returned.
        TfrmIdentifica frm(identificacao, pai);
        frm.exec();
    };
    j.Email = [](app::TContexto &ctx, QWidget *pai, std::string &endereco) {
        Tfrm_email frm(ctx, pai);
        if (frm.exec() != QDialog::Accepted)
            return false;
        // Reached after an accepted dialog; a cancelled one leaves endereco untouched.
        endereco = frm.Endereco;
        return true;
    };
}

} // namespace zv::backoffice
