#pragma once

#include "fiscal/base/enumerados.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::base {

// The Brazilian states with their IBGE codes.
struct UFCodigo {
    std::string_view Sigla;
    int Codigo;
};
inline constexpr auto TabelaCodigosUF = std::to_array<UFCodigo>(
    {{"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
     {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
     {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
     {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}});

// IBGE code of a state abbreviation, case included ("sp" is not a state); -1 when it is none of the 27.
int CodigoUFDaSigla(std::string_view UF);
// Abbreviation of a state code; empty when it is none of the 27 (90 and 91 included).
std::string SiglaDoCodigoUF(int Codigo);

// Event code of every TpcnTpEvento member, by ordinal. Some codes serve two members of different
// document families, so a code is read back only through the family's own reader (see below).
inline constexpr auto TabelaCodigosEvento = std::to_array<std::string_view>(
    {"-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113", "110114",
     "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601", "610611", "990900",
     "111500", "111501", "111502", "111503", "411500", "411501", "411502", "411503", "610500", "990910",
     "000000", "610610", "610110", "110170", "310610", "110115", "310611", "610614", "610510", "610514",
     "610554", "610615", "790700", "240130", "240131", "240140", "240150", "240160", "240170", "440130",
     "440140", "440150", "440160", "110112", "110116", "110180", "110181", "110115", "240140", "240150",
     "240170", "110116", "110117", "310112", "110130", "110131", "110150", "610130", "610131"});
static_assert(TabelaCodigosEvento.size() == Enumerado<TpcnTpEvento>::Membros.size());

std::string TpEventoParaCodigo(TpcnTpEvento valor);
// Name of the event type for folders and listings; empty for the members that have none.
std::string TpEventoParaNome(TpcnTpEvento valor);

// Readers of event codes, one per document family ("NFe", ...), registered at start-up.
using TStrToTpEvento = std::function<TpcnTpEvento(bool &ok, const std::string &s)>;
struct TStrToTpEventoDFe {
    TStrToTpEvento StrToTpEventoMethod;
    std::string NomeDFe; // upper-cased
};

class TListaConversoresTpEvento {
public:
    // Adds the family's reader; the first registration of a family name stays.
    void Registrar(TStrToTpEvento Conversor, std::string_view NomeDFe);
    // Reads through the family's reader; teNaoMapeado with Ok untouched when the family has none.
    TpcnTpEvento Ler(bool &Ok, std::string_view Texto, std::string_view NomeDFe) const;
    const std::vector<TStrToTpEventoDFe> &Entradas() const { return entradas_; }

private:
    std::vector<TStrToTpEventoDFe> entradas_;
};

// The program's registry, empty until the document families register at start-up.
TListaConversoresTpEvento &ConversoresTpEvento();
void RegistrarConversorTpEvento(TStrToTpEvento Conversor, std::string_view NomeDFe);
TpcnTpEvento TextoParaTpEventoDFe(bool &Ok, std::string_view Texto, std::string_view NomeDFe);

// Numeric codes an access key must not use (the last is the run 01234567).
inline constexpr auto CodigosNumericosRejeitados = std::to_array<int>(
    {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888, 99999999,
     12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234, 89012345, 90123456, 1234567});

// True when Codigo may be the numeric code of an access key of the document number Numero.
bool ValidarCodigoNumerico(int Codigo, int Numero);

// Country codes of the central bank's table as the NF-e layout uses it (Brazil is 1058), ascending.
inline constexpr auto ListaCodigosPais = std::to_array<int>(
    {132,  175,  230,  310,  370,  400,  418,  434,  477,  531,  590,  639,  647,  655,  698,  728,
     736,  779,  809,  817,  833,  850,  876,  884,  906,  930,  973,  981,  1015, 1058, 1082, 1112,
     1155, 1198, 1279, 1376, 1414, 1457, 1490, 1504, 1508, 1511, 1538, 1546, 1589, 1600, 1619, 1635,
     1651, 1694, 1732, 1775, 1830, 1872, 1902, 1937, 1953, 1961, 1988, 1996, 2291, 2321, 2356, 2399,
     2402, 2437, 2445, 2453, 2461, 2470, 2496, 2518, 2534, 2550, 2593, 2674, 2712, 2755, 2810, 2852,
     2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 3255, 3298, 3310, 3344, 3379, 3417, 3450,
     3514, 3557, 3573, 3595, 3611, 3654, 3697, 3727, 3751, 3794, 3832, 3867, 3913, 3964, 3999, 4030,
     4111, 4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499, 4502, 4525, 4553,
     4588, 4618, 4642, 4677, 4723, 4740, 4766, 4774, 4855, 4880, 4901, 4936, 4944, 4952, 4979, 4985,
     4995, 5010, 5053, 5070, 5088, 5118, 5177, 5215, 5258, 5282, 5312, 5355, 5380, 5428, 5452, 5487,
     5517, 5568, 5665, 5738, 5754, 5762, 5800, 5860, 5894, 5932, 5991, 6033, 6076, 6114, 6238, 6254,
     6289, 6408, 6475, 6602, 6653, 6700, 6750, 6769, 6777, 6781, 6858, 6874, 6904, 6912, 6955, 6971,
     7005, 7056, 7102, 7153, 7285, 7315, 7358, 7370, 7412, 7447, 7480, 7501, 7544, 7560, 7595, 7641,
     7676, 7706, 7722, 7765, 7803, 7820, 7838, 7889, 7919, 7951, 8001, 8052, 8109, 8150, 8206, 8230,
     8249, 8273, 8281, 8311, 8338, 8451, 8478, 8486, 8508, 8583, 8630, 8664, 8702, 8737, 8885, 8907});

// Items of the municipal service list, written without the dot (1.01 is 101, 10.01 is 1001), ascending.
inline constexpr auto ListaItensServico = std::to_array<int>(
    {101,  102,  103,  104,  105,  106,  107,  108,  201,  302,  303,  304,  305,  401,  402,  403,  404,
     405,  406,  407,  408,  409,  410,  411,  412,  413,  414,  415,  416,  417,  418,  419,  420,  421,
     422,  423,  501,  502,  503,  504,  505,  506,  507,  508,  509,  601,  602,  603,  604,  605,  701,
     702,  703,  704,  705,  706,  707,  708,  709,  710,  711,  712,  713,  716,  717,  718,  719,  720,
     721,  722,  801,  802,  901,  902,  903,  1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,
     1101, 1102, 1103, 1104, 1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213,
     1214, 1215, 1216, 1217, 1302, 1303, 1304, 1305, 1401, 1402, 1403, 1404, 1405, 1406, 1407, 1408, 1409,
     1410, 1411, 1412, 1413, 1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511, 1512, 1513,
     1514, 1515, 1516, 1517, 1518, 1601, 1701, 1702, 1703, 1704, 1705, 1706, 1708, 1709, 1710, 1711, 1712,
     1713, 1714, 1715, 1716, 1717, 1718, 1719, 1720, 1721, 1722, 1723, 1724, 1801, 1901, 2001, 2002, 2003,
     2101, 2201, 2301, 2401, 2501, 2502, 2503, 2504, 2601, 2701, 2801, 2901, 3001, 3101, 3201, 3301, 3401,
     3501, 3601, 3701, 3801, 3901, 4001});

// Municipality codes that are valid although their check digit does not match.
inline constexpr auto ListaExcecoesMunicipio =
    std::to_array<int>({2201919, 2202251, 2201988, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962});

} // namespace zv::base
