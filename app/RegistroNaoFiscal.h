#pragma once

// The one writer of the till's movement rows (NAO_FISCAL): withdrawals, supplies, managerial reports,
// receipts of receivables and pump calibrations all pass their row as these fields.

#include "fiscal/base/Currency.h"

#include <QDateTime>
#include <QTime>

#include <optional>
#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::app {

// One NAO_FISCAL row. An optional column left empty is written NULL; an empty text is written as such.
struct RegistroNaoFiscal {
    std::string CODIGO;
    std::string ECF;
    QDateTime DATA;
    QTime HORA;
    std::string INDICE;
    std::string DESCRICAO;
    base::Currency VALOR;
    std::optional<std::string> COO, GNF, GRG, CDC;
    std::string DENOMINACAO;
    std::optional<std::string> MOTIVO;
    std::optional<int> EX, COD_SUP, CODVENDEDOR, COD_CAIXA, COD_OPERADOR;
};

// The means by which a receivables receipt came in: each writes its own receipt row, named in MOTIVO, and
// moves the closing's expected amount of its payment kind (the FORMA_TIPO codes; -1: a deposit into a bank
// account, nothing in the till). A receipt row without a means is an older one, of cash.
struct MeioRecebimento {
    const char *nome;
    int tipo;
};
inline constexpr MeioRecebimento kMeiosRecebimento[] = {
    {"DINHEIRO", 0}, {"CHEQUE A VISTA", 1}, {"CHEQUE A PRAZO", 1},
    {"CARTAO", 2},   {"BOLETO", 10},        {"BANCO", -1},
};

// The ECF column of a receivables receipt's rows: a withdrawal's or a calibration's names the till.
inline constexpr const char *kEcfRecebimento = "NAO FISCAL";

// The means a NAO_FISCAL row came in by when it is a receivables receipt's part, read from the row itself
// (its ECF and MOTIVO), whatever totalizer the store has set; nullptr for any other row (a withdrawal's
// MOTIVO is the operator's free text, so the ECF column tells them apart).
const MeioRecebimento *MeioDoRecebimento(const std::string &ecf, const std::string &motivo);

// Inserts the row. Inside a transaction the caller holds open it joins that one (the row stands or falls
// with the caller's other rows); otherwise it is committed on its own. Throws EBancoDados.
void GravarNaoFiscal(platform::db::Conexao &local, const RegistroNaoFiscal &r);

} // namespace zv::app
