// The till program. The sale screen and the till's windows are registered here, before the run, so the
// main window and the sale screen open them.

#include "app/Programa.h"
#include "app/TelaVenda.h"
#ifdef ZV_TELA_VENDA
#include "sale/screen/frmVenda.h"
#endif
#ifdef ZV_BACKOFFICE
#include "backoffice/JanelasCaixa.h"
#include "backoffice/JanelasConsulta.h"
#include "backoffice/JanelasDocumentos.h"
#endif
#ifdef ZV_ORDERS
#include "orders/ModuloComandos.h"
#include "orders/frmMesas.h"
#include "orders/frmOS.h"
#include "orders/frmOrcamento_Abrir.h"
#include "orders/frmPre_Venda.h"
#include "orders/frm_abastecimento.h"
#include "orders/frmcontasreceber.h"
#include "orders/frmvenda_troca.h"
#endif

int main(int argc, char **argv) {
#ifdef ZV_TELA_VENDA
    zv::sale::RegistrarTelaVendaPrograma();
#endif
#ifdef ZV_BACKOFFICE
    zv::backoffice::RegistrarJanelasCaixa();
    zv::backoffice::RegistrarJanelasConsulta();
    zv::backoffice::RegistrarJanelasDocumentos();
#endif
#ifdef ZV_ORDERS
    zv::orders::RegistrarModuloPedidos();
    zv::orders::RegistrarJanelaAbastecimentos();
    zv::orders::RegistrarJanelaPlaca();
    zv::orders::RegistrarJanelaTroca();
    zv::orders::RegistrarJanelaContasReceber();
    zv::orders::RegistrarJanelaPreVenda();
    zv::orders::RegistrarJanelaOrcamento();
    zv::orders::RegistrarJanelasMesa();
    zv::orders::RegistrarJanelaOS();
#endif
    return zv::app::ExecutarPrograma(argc, argv);
}
