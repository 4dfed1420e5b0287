/*
 * Copies one column of the current row into a C++ variable, the type of the destination choosing
 * the overload, so LerCampos can visit a table of members without a switch.
 */
#include "platform/db/CamposLinha.h"

#include <cmath>

namespace zv::platform::db::detail {

void LerValor(const Query &q, const char *coluna, std::string &destino) {
    destino = q.texto(coluna);
}
void LerValor(const Query &q, const char *coluna, double &destino) {
    destino = q.real(coluna);
}
void LerValor(const Query &q, const char *coluna, int &destino) {
    destino = static_cast<int>(q.inteiro(coluna));
}
void LerValor(const Query &q, const char *coluna, long long &destino) {
    destino = q.inteiro(coluna);
}
void LerValor(const Query &q, const char *coluna, QDate &destino) {
    destino = q.value(coluna).toDate();
}
void LerValor(const Query &q, const char *coluna, QDateTime &destino) {
    destino = q.value(coluna).toDateTime();
}
// Rounds to the nearest cent instead of cutting: 19.99 * 100.0 is slightly under 1999 in a double,
// and a plain cast would give 1998.
long long LerCentavos(const Query &q, const char *coluna) {
    return std::llround(q.real(coluna) * 100.0);
}

} // namespace zv::platform::db::detail
