/*
 * Works out the UTC offset text for a state and date-time. ObterFusoHorario reads the one shared
 * setting and takes one of three paths: the system's present offset, the stored manual text, or
 * two state lists corrected by daylight saving. That correction rests on calendar arithmetic, in
 * which Easter gives Carnival, and Carnival can move the last day of the season. The mode has to
 * be set before the text, because the text is kept only in manual mode.
 */
#include "fiscal/base/TimeZoneConf.h"

#include "fiscal/base/FscException.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"

#include <cstdlib>
#include <ctime>

namespace zv::base {

namespace {

constexpr std::string_view kEstadosMenos4 = ",AM,RR,RO,MT,MS,";
constexpr std::string_view kEstadosMenos3 =
    ",AP,PA,MA,PI,TO,GO,CE,RN,PB,PE,AL,SE,BA,MG,ES,RJ,SP,PR,SC,RS,DF,";
constexpr std::string_view kEstadosComVerao = ",MT,MS,GO,MG,ES,RJ,SP,PR,SC,RS,DF,";

// The commas around each entry make the match whole, and the length test keeps out a longer piece
// such as "AM,RR". Case matters.
bool naLista(std::string_view lista, std::string_view uf) {
    return uf.size() == 2 && lista.find("," + std::string(uf) + ",") != std::string_view::npos;
}

// Returns -99 when anything is left unparsed; that lies outside both the hour and the minute
// range, so the callers' range tests refuse it.
int numeroComSinal(std::string_view s) {
    const std::string t(s);
    char *fim = nullptr;
    const long v = std::strtol(t.c_str(), &fim, 10);
    return (t.empty() || *fim != '\0') ? -99 : static_cast<int>(v);
}

bool domingo(TDateTime d) {
    return static_cast<long>(d) % 7 == 1;
} // day 1 (31/12/1899) was a Sunday

} // namespace

// Text exists only in manual mode: leaving that mode clears it, and entering it without one
// freezes the system's offset of that moment.
void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao Modo) {
    if (Modo == modo_)
        return;
    modo_ = Modo;
    if (Modo != tzManual)
        texto_.clear();
    else if (texto_.empty())
        texto_ = FusoHorarioDoSistema();
}

void TTimeZoneConf::SetTimeZoneStr(std::string_view Texto) {
    if (Texto == texto_)
        return;
    // Outside manual mode the text is dropped without an error, even a malformed one.
    if (modo_ != tzManual) {
        texto_.clear();
        return;
    }
    if (Aparar(Texto).empty()) {
        texto_ = FusoHorarioDoSistema();
        return;
    }
    if (Texto.size() != 6)
        throw EFscException(TextoNativo("Tamanho de TimeZone deve ser 6. Ex: -03:00"));
    if (Texto[0] != '+' && Texto[0] != '-')
        throw EFscException(TextoNativo("Primeiro caractere deve ser \"+,-\". Ex: -03:00"));
    if (Texto[3] != ':')
        throw EFscException(TextoNativo("Quarto caractere deve ser \":\". Ex: -03:00"));
    const int hora = numeroComSinal(Texto.substr(0, 3));
    if (hora < -11 || hora > 14)
        throw EFscException(TextoNativo("Hora deve estar entre -11 a +14. Ex: -03:00"));
    // The digit test comes first because strtol would also accept "+5" or " 5" as minutes.
    const int minuto = TextoSoDigitos(Texto.substr(4, 2)) ? numeroComSinal(Texto.substr(4, 2)) : -99;
    if (minuto < 0 || minuto > 59)
        throw EFscException(TextoNativo("Minuto deve estar entre 0 a 59. Ex: -03:00"));
    texto_ = Texto;
}

void TTimeZoneConf::Assign(const TTimeZoneConf *Source) {
    if (!Source)
        return;
    modo_ = Source->modo_;
    texto_ = Source->texto_;
}

TTimeZoneConf &ConfiguracaoFusoHorario() {
    static TTimeZoneConf conf;
    return conf;
}

// Uses the offset in force now, whatever the document's date. An offset of -10800 seconds gives
// -180 minutes and so "-03:00".
std::string FusoHorarioDoSistema() {
    const time_t agora = time(nullptr);
    std::tm tm{};
    localtime_r(&agora, &tm);
    const long minutos = tm.tm_gmtoff / 60;
    const long abs = minutos < 0 ? -minutos : minutos;
    return std::string(minutos < 0 ? "-" : "+") + InteiroComZeros(abs / 60, 2) + ":" +
           InteiroComZeros(abs % 60, 2);
}

std::string ObterFusoHorario(std::string_view UF, TDateTime DataHora) {
    const TTimeZoneConf &conf = ConfiguracaoFusoHorario();
    if (conf.ModoDeteccao() == tzSistema)
        return FusoHorarioDoSistema();
    if (conf.ModoDeteccao() == tzManual)
        return conf.TimeZoneStr();
    std::string uf(UF);
    // These two codes and an empty state count as DF; any other state not found below ends at
    // "-03:00".
    if (uf == "90" || uf == "91" || uf.empty())
        uf = "DF";
    if (naLista(kEstadosMenos4, uf))
        return HorarioDeVeraoAtivo(uf, DataHora) ? "-03:00" : "-04:00";
    if (naLista(kEstadosMenos3, uf))
        return HorarioDeVeraoAtivo(uf, DataHora) ? "-02:00" : "-03:00";
    if (uf == "AC")
        return "-05:00";
    return "-03:00";
}

TDateTime PrimeiroDomingoDoMes(int Ano, int Mes) {
    // Seven days in a row include one Sunday, so the zero after the loop is only a fallback.
    for (int dia = 1; dia <= 7; ++dia) {
        const TDateTime d = CodificarDataHora(Ano, Mes, dia);
        if (domingo(d))
            return d;
    }
    return 0;
}

TDateTime TerceiroDomingoDoMes(int Ano, int Mes) {
    return PrimeiroDomingoDoMes(Ano, Mes) + 14;
}

// For 2018, a = 100 % 30 = 10 and b = 77 % 7 = 0; the sum 10 is above 9, so Easter is April 1.
TDateTime DataPascoa(int Ano) {
    const int a = (19 * (Ano % 19) + 24) % 30;
    const int b = (2 * (Ano % 4) + 4 * (Ano % 7) + 6 * a + 5) % 7;
    if (a + b > 9)
        return CodificarDataHora(Ano, 4, a + b - 9);
    return CodificarDataHora(Ano, 3, a + b + 22);
}

TDateTime DataCarnaval(int Ano) {
    return DataPascoa(Ano) - 47;
}

TDateTime InicioHorarioDeVerao(int Ano) {
    if (Ano < 2018)
        return TerceiroDomingoDoMes(Ano, 10);
    if (Ano == 2018)
        return PrimeiroDomingoDoMes(Ano, 11);
    return 0;
}

TDateTime FimHorarioDeVerao(int Ano) {
    if (Ano > 2019)
        return 0;
    TDateTime fim = TerceiroDomingoDoMes(Ano, 2);
    // Carnival is a Tuesday, so two days earlier is its Sunday. In 2015 both fall on February 15,
    // and the end moves to the 22nd.
    if (fim == DataCarnaval(Ano) - 2)
        fim += 7;
    return fim;
}

bool HorarioDeVeraoAtivo(std::string_view UF, TDateTime Data) {
    const TPartesDataHora p = DecodificarDataHora(Data);
    // A season spans two years: January 2018 belongs to the one begun in October 2017. From the
    // 2019 season on both limits are 0, so no later date fits between them.
    const int primeiroAno = p.Mes >= 10 ? p.Ano : p.Ano - 1;
    const TDateTime inicio = InicioHorarioDeVerao(primeiroAno);
    const TDateTime fim = FimHorarioDeVerao(primeiroAno + 1);
    return inicio <= Data && Data <= fim && naLista(kEstadosComVerao, UF);
}

} // namespace zv::base
