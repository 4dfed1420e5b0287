#pragma once

#include "fiscal/base/datahora.h"

#include <string>
#include <string_view>

namespace zv::base {

enum TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

// How the UTC offset of the documents' date-times is decided: the system's, a table by state with the
// historic Brazilian daylight saving, or a fixed text.
class TTimeZoneConf {
public:
    TTimeZoneModoDeteccao ModoDeteccao() const { return modo_; }
    void SetModoDeteccao(TTimeZoneModoDeteccao Modo);
    const std::string &TimeZoneStr() const { return texto_; }
    // Throws EFscException with the rule the text breaks.
    void SetTimeZoneStr(std::string_view Texto);
    // Copies mode and text as they are; a null source changes nothing.
    void Assign(const TTimeZoneConf *Source);

private:
    TTimeZoneModoDeteccao modo_ = tzSistema;
    std::string texto_;
};

// The program's setting, created on first use.
TTimeZoneConf &ConfiguracaoFusoHorario();
// The offset ("-03:00") of the state at that date-time, by the program's setting.
std::string ObterFusoHorario(std::string_view UF, TDateTime DataHora);
std::string FusoHorarioDoSistema();
bool HorarioDeVeraoAtivo(std::string_view UF, TDateTime Data);
TDateTime InicioHorarioDeVerao(int Ano);
TDateTime FimHorarioDeVerao(int Ano);
TDateTime PrimeiroDomingoDoMes(int Ano, int Mes);
TDateTime TerceiroDomingoDoMes(int Ano, int Mes);
TDateTime DataCarnaval(int Ano);
TDateTime DataPascoa(int Ano);

} // namespace zv::base
