#pragma once

#include <memory>

namespace zv::platform::os {
class Settings;
}
namespace zv::printing {
class TFscSATExtratoFortes;
}

namespace zv::app {

class Tfrmmodulo;

// The SAT receipt of the data module's SAT component, with its fixed settings: it lives with the
// screens, since it paints. The software house's name and site come from cfg/zorvana.ini.
std::unique_ptr<printing::TFscSATExtratoFortes> CriarFscSATExtratoFortes(platform::os::Settings &settings);

// Links the receipt and the data module's SAT component both ways (the receipt unlinks itself when it
// goes); null unlinks.
void LigarFscSATExtratoFortes(Tfrmmodulo &modulo, printing::TFscSATExtratoFortes *extrato);

} // namespace zv::app
