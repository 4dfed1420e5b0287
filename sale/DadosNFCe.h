#pragma once

// Reading what the NFC-e build takes from the till: the issuer's row, this till's settings, the products
// and approximate-tax rows and the program-wide vehicle and order-module variables. The coupon's lines,
// amounts, payments and consumer come from the sale itself.

#include "app/ContextoFwd.h"
#include "platform/db/ConexaoFwd.h"
#include "sale/MontaNFCe.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zv::platform::os {
class Settings;
}

namespace zv::sale {

// Everything of the input except Consumidor, Linhas, Pagamentos, DescontoCupom, AcrescimoCupom, Troco and
// the products' and tax rows' look-ups.
void LerDadosNFCe(app::Tfrmmodulo &modulo, const app::TVariaveisModulo &v, platform::os::Settings &settings,
                  NFCeEntrada &e);

// ESTOQUE by code and IBPT_ALIQUOTAS by NCM on the given connection.
std::optional<NFCeProduto> LerProdutoNFCe(platform::db::Conexao &db, const std::string &codigo);
std::optional<NFCeIbpt> LerIbptNFCe(platform::db::Conexao &db, const std::string &ncm);

// The same for several codes and NCMs at once (one statement for up to a hundred of them), by the
// product's trimmed code and the NCM as stored.
std::map<std::string, NFCeProduto> LerProdutosNFCe(platform::db::Conexao &db,
                                                   const std::vector<std::string> &codigos);
std::map<std::string, NFCeIbpt> LerIbptsNFCe(platform::db::Conexao &db, const std::vector<std::string> &ncms);

// The products of the codes with the tax rows of their NCMs, joined in one statement where a product's NCM
// is stored as digits alone (the others' rows read apart): the NCMs (digits) answered, found or not.
struct ProdutosNFCe {
    std::map<std::string, NFCeProduto> produtos;
    std::map<std::string, NFCeIbpt> ibpts;
    std::set<std::string> ncmsConsultados;
};
ProdutosNFCe LerProdutosEIbptsNFCe(platform::db::Conexao &db, const std::vector<std::string> &codigos);

// The maker's details of the technical-responsible group and the web address closing the note's
// additional information ([ResponsavelTecnico] in cfg/zorvana.ini).
NFCeResponsavelTecnico LerResponsavelTecnico(platform::os::Settings &settings);

// The till's secret behind the notes' numeric codes ([NFCe] SegredoCodigoNumerico), drawn at random and
// stored the first time it is needed.
std::string SegredoCodigoNumerico(platform::os::Settings &settings);

} // namespace zv::sale
