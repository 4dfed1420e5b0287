#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Dates in the Brazilian convention and the compact date form of the fiscal files.
//
// A date-time is a day count: the integer part is the date (day 0 is 30/12/1899, as in the stored files
// and settings of the system) and the fraction is the time of day. 0 also stands for "no date".
namespace zv::base {

using TDateTime = double;

struct TPartesDataHora {
    int Ano = 0, Mes = 0, Dia = 0, Hora = 0, Minuto = 0, Segundo = 0, Milissegundo = 0;
};

bool DataValida(int Ano, int Mes, int Dia);
bool HoraValida(int Hora, int Minuto, int Segundo, int Milissegundo = 0);
// false (and Resultado untouched) for an impossible date or time.
bool TentarCodificarDataHora(const TPartesDataHora &Partes, TDateTime &Resultado);
// Throws EConvertError for an impossible date or time.
TDateTime CodificarDataHora(int Ano, int Mes, int Dia, int Hora = 0, int Minuto = 0, int Segundo = 0,
                            int Milissegundo = 0);
TPartesDataHora DecodificarDataHora(TDateTime DataHora);
// Now, in the machine's local time.
TDateTime DataHoraAtual();
inline TDateTime ApenasData(TDateTime DataHora) {
    return static_cast<double>(static_cast<int64_t>(DataHora));
}
// Seconds since 1970 (UTC) for a local date-time, and back.
TDateTime DataHoraDeTempoUnix(int64_t Segundos, bool HoraLocal = true);

// Formats with a pattern: D/DD day, M/MM month (minutes right after an hour), YY/YYYY year, H/HH hour,
// N/NN minutes, S/SS seconds, Z/ZZZ milliseconds, "/" and ":" the separators; text in quotes and other
// characters are copied. Letters are not case-sensitive.
std::string FormatarDataHora(std::string_view Mascara, TDateTime DataHora, char SeparadorData = '/',
                             char SeparadorHora = ':');
std::string FormatarDataHoraBr(TDateTime DataHora, std::string_view Mascara = "DD/MM/YYYY hh:nn:ss");
std::string FormatarDataBr(TDateTime Data, std::string_view Mascara = "DD/MM/YYYY");
// "yyyymmddhhnnss".
std::string DataHoraParaTextoCompacto(TDateTime DataHora);
// Reads "yyyymmddhhnnss" by position; a missing or non-numeric part counts as 0; an impossible date or
// time gives 0.
TDateTime TextoCompactoParaDataHora(std::string_view Texto);
std::string AjustarSeparadoresDataHora(std::string_view Texto, char SeparadorData, char SeparadorHora);
// Reads a date-time in the order of Formato (default "DD/MM/YYYY hh:nn:ss"), with any of ".", "-" and "/"
// between date parts. An empty text or "0" gives 0. Throws EConvertError on an invalid text.
TDateTime TextoParaDataHora(std::string_view Texto, std::string_view Formato = "");
TDateTime TextoParaDataHoraPadrao(std::string_view Texto, TDateTime Padrao, std::string_view Formato = "");

} // namespace zv::base
