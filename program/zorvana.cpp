// The till program. The sale screen is registered here, before the run, so the main window opens it.

#include "app/Programa.h"
#include "app/TelaVenda.h"
#ifdef ZV_TELA_VENDA
#include "sale/screen/frmVenda.h"
#endif

int main(int argc, char **argv) {
#ifdef ZV_TELA_VENDA
    zv::sale::RegistrarTelaVendaPrograma();
#endif
    return zv::app::ExecutarPrograma(argc, argv);
}
