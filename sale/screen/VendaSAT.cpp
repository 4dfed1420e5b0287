#include "sale/screen/VendaSAT.h"

#include "sale/EmissorSAT.h"
#include "sale/SaleSession.h"

namespace zv::sale {

void RegistrarVendaSAT(SaleSession &sessao, app::TContexto &) {
    sessao.emissores.Registrar(std::make_unique<EmissorSAT>());
}

} // namespace zv::sale
