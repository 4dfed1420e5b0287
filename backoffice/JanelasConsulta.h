#pragma once

namespace zv::backoffice {

// Registers the product, price, customer, seller and e-mail windows with the program, for the sale
// screen.
void RegistrarJanelasConsulta();

} // namespace zv::backoffice
