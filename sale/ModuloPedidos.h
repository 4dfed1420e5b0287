#pragma once

// The external order program's side of the sale screen: the command protocol that tmrModulo polls is
// built outside the sale (orders/) and registered by the program; a session without it polls nothing.
// The process and folder routines the screen's start and the till closing share live here too.

#include <functional>
#include <memory>
#include <string>

namespace zv::sale {

class SaleSession;

// One session's command-file handler: each call handles at most one command.
class ModuloPedidos {
public:
    virtual ~ModuloPedidos() = default;
    virtual void tmrModuloTimer() = 0;
};

// Makes the handler of a session; none registered: tmrModulo does nothing.
using FabricaModuloPedidos = std::function<std::unique_ptr<ModuloPedidos>(SaleSession &)>;
FabricaModuloPedidos &FabricaModuloPedidosRegistrada();

// The pending fuel deliveries window (orders/), opened over the session by "Abastecimentos"; none
// registered: the Windows port's.
using JanelaVenda = std::function<void(SaleSession &)>;
JanelaVenda &JanelaAbastecimentosRegistrada();
// The receivables window (orders/), opened by "Recebimento" over the open back-office connection; none
// registered: the Windows port's.
JanelaVenda &JanelaContasReceberRegistrada();
// The vehicle data window (orders/), opened when the closing's "Deseja Informar Placa?" is answered yes:
// it edits the open coupon's vehicle it is handed (cancelled, leaves it as it was).
struct VeiculoCupom;
using JanelaPlaca = std::function<void(VeiculoCupom &)>;
JanelaPlaca &JanelaPlacaRegistrada();
// The goods exchange window (orders/) over a finished coupon's items, opened by the Windows port.
struct TrocaCupom;
using JanelaTroca = std::function<void(SaleSession &, const TrocaCupom &)>;
JanelaTroca &JanelaTrocaRegistrada();

// True when a running process has that executable name (its file name, compared without letter case;
// ".exe" on either side is ignored, our companion programs have none).
bool ProcessoAtivo(const std::string &exe);

// Deletes every file under the folder, descending into sub-folders; the folders stay and a missing
// folder does nothing. Symbolic links are removed as links: what they point to is never touched.
void LimpaPasta(const std::string &pasta);

} // namespace zv::sale
