#pragma once

// The till's cash movements outside a sale (withdrawals and supplies) as rows: the NAO_FISCAL row
// numbered by the movement's own SEQUENCIA counter and, for a supply, its CUPOM_FORMA row.

#include <QDateTime>
#include <QTime>

#include <optional>
#include <string>

namespace zv::platform::db {
class Conexao;
}

namespace zv::backoffice {

enum class TipoMovimento { Sangria, Suprimento };

struct MovimentoCaixa {
    TipoMovimento tipo = TipoMovimento::Sangria;
    long long centavos = 0;
    std::string motivo{};
    std::string IdECF;
    QDateTime DataMovimento;
    std::string indice; // the fiscal totalizer of the movement's kind
    QTime hora;
    QDate dia{};       // the day of `hora`; none: DataMovimento's
    std::string COO{}; // withdrawals only
    std::string GNF{}; // withdrawals only
    int CodOperador = 0;
    int CodCaixa = 0;
    // The supervisor who authorised this withdrawal; none when nobody was asked.
    std::optional<int> CodSupervisor{};
};

// "SANGRIA" / "SUPRIMENTO": the row's DESCRICAO, the counter's column and the voucher's title.
const char *NomeMovimento(TipoMovimento tipo);

// Records the movement and advances its counter in one transaction and returns its code (IdECF + "SAN"
// or "SUP" + the counter before the advance). The counter's row is locked first, so two tills on one
// database never take the same number; any database error rolls everything back and throws.
std::string GravarMovimento(platform::db::Conexao &conexao, const MovimentoCaixa &movimento);

} // namespace zv::backoffice
