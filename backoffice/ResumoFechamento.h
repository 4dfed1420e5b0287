#pragma once

// The closing summary of a till or operator period, without any window: the rows of the closing grid
// (GridFechamento), the payment and non-fiscal totals grids, the per-kind totals the closing row stores
// and the closing record (a one-line JSON text), and the storing of that closing row.

#include "fiscal/base/Currency.h"

#include <QDateTime>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv::platform::db {
class Conexao;
}

namespace zv::backoffice {

using base::Currency;

enum class TipoLinha { Branco, Titulo, Detalhe, Total };

struct LinhaResumo {
    TipoLinha tipo = TipoLinha::Branco;
    std::string Forma; // label
    std::string Valor; // value text
    bool negrito = false;
    bool operator==(const LinhaResumo &) const = default;
};

// A row of grid_forma or grid_outros ("ID", "Descrição", "Valor-R$").
struct LinhaTotal {
    std::string ID;
    std::string Descricao;
    std::string Valor;
    bool operator==(const LinhaTotal &) const = default;
};

// What the blind count receives (the computed amounts) and gives back (one divergence per line, in the
// order cash, credit card, debit card, store credit, food voucher, meal voucher, agreement, other,
// withdrawal, supply). No answer keeps every divergence at zero.
using Divergencias = std::array<Currency, 10>;
struct ResultadoFechamento;
using ConferenciaCega = std::function<std::optional<Divergencias>(const ResultadoFechamento &)>;

struct ParametrosFechamento {
    QDateTime InicioPeriodo;
    QDateTime FimPeriodo;
    bool bFecharCaixa = true;      // till closing; false: the operator's closing
    int CodOperadorFechamento = 0; // the operator of an operator closing
    bool FechamentoAgruparVendedor = false;
    int TIPO_Z = 1;
    int IMP_PRODUTOS = 1;
    bool Mirvenas = false;  // order module active and of the "Mirvenas" kind
    bool SqlServer = false; // the local database's dialect
    std::string EmitenteCNPJ;
    std::string CodCaixa;        // the till number shown in the window
    std::string NomeOperador;    // the operator's name shown in the window
    QDateTime Agora;             // the moment of the build (local time); empty: now
    ConferenciaCega conferencia; // asked when TIPO_Z is 3
};

struct ResultadoFechamento {
    std::vector<LinhaResumo> GridFechamento;
    std::array<Currency, 11> TotalTipoFechamento{};
    Currency TotalSangriaFechamento;
    Currency TotalSuprimentoFechamento;
    std::string RegistroFechamento;
};

// Fills the till's settings of the summary from its PARAMETROS row (TIPO_Z, IMP_PRODUTOS, the order
// module of the "Mirvenas" kind) and the connection's dialect. Without a row the defaults stay.
void LerParametrosFechamento(platform::db::Conexao &conexao, int codCaixa, ParametrosFechamento &p);

// The full summary (TIPO_Z not 0). Rows, kind totals, withdrawal and supply totals and record of the
// period; every build starts from zero.
ResultadoFechamento ResumoFechamento(platform::db::Conexao &conexao, const ParametrosFechamento &p);
// The simple summary (TIPO_Z 0): its own rows; the kind totals and the record are those of the full
// summary of the same period, so a closing row always holds real figures.
ResultadoFechamento ResumoFechamentoSimples(platform::db::Conexao &conexao, const ParametrosFechamento &p);
// The summary chosen by p.TIPO_Z.
ResultadoFechamento MontarFechamento(platform::db::Conexao &conexao, const ParametrosFechamento &p);

// grid_forma: gross per form (with the simple summary) or net of change (with the full one).
std::vector<LinhaTotal> TotaisFechamentoFormas(platform::db::Conexao &conexao, const ParametrosFechamento &p,
                                               bool liquido);
// grid_outros: the non-fiscal movements per index and description.
std::vector<LinhaTotal> TotaisFechamentoOutros(platform::db::Conexao &conexao, const ParametrosFechamento &p);

// What the closing window shows: the summary chosen by p.TIPO_Z, grid_forma (net of change with the full
// summary) and grid_outros, as MontarFechamento, TotaisFechamentoFormas and TotaisFechamentoOutros give
// them, with the payments read once.
struct FechamentoJanela {
    ResultadoFechamento resumo;
    std::vector<LinhaTotal> formas;
    std::vector<LinhaTotal> outros;
};
FechamentoJanela MontarFechamentoJanela(platform::db::Conexao &conexao, const ParametrosFechamento &p);

// Writes the FECHAMENTOS row of a till closing and advances SEQUENCIA.FECHAMENTO, inside the
// transaction the caller holds (it commits or rolls back). Returns the row's CODIGO.
int GravarFechamento(platform::db::Conexao &conexao, const ResultadoFechamento &r, const QDateTime &data,
                     int codCaixa, const std::string &operador);

// Helpers of the record, exposed for its callers' checks.
std::string TextoJson(const std::string &texto); // a JSON string literal, quotes included
std::string NumeroJson(Currency valor);          // general form, up to 15 significant digits

} // namespace zv::backoffice
