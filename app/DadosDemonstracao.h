#pragma once

#include "platform/db/Conexao.h"

#include <string>
#include <string_view>

namespace zv::app {

// The demonstration till that the run command lays out on a machine without a data root: one till in
// the homologation environment, a store, an operator and a supervisor, payment forms, the issuer and a
// few dozen products.
struct DadosDemonstracao {
    // Logins and passwords of the demo users (stored hashed; the README lists them).
    static constexpr const char *kOperador = "CAIXA";
    static constexpr const char *kSenhaOperador = "1234";
    static constexpr const char *kSupervisor = "GERENTE";
    static constexpr const char *kSenhaSupervisor = "9999";
    static constexpr const char *kCnpj = "11222333000181";
    static constexpr const char *kIe = "85500619"; // Rio de Janeiro
    static constexpr const char *kUf = "RJ";
    // The product sold by weight: its own code, and the label of its scale for 0,500 kg at 6,98 a kilo
    // (price-embedded: "2", the code in 5 digits, a filler digit, the total 3,49 in cents, check digit),
    // read with the till's 5 code digits (BALANCA_NDIGITOS).
    static constexpr const char *kCodBarraPesado = "1031";
    static constexpr const char *kEtiquetaPesado = "2010310003491";

    // Fills an empty local database (the schema already in place). Nothing is written, and false is
    // returned, when the till already has its settings row: an existing data root is never touched.
    static bool Semear(platform::db::Conexao &conexao);

    // The folders the settings name, under the data root.
    static void CriarPastas();

    // The store's demonstration certificate: a self-signed A1 for the issuer's CNPJ, good for a year,
    // in the certificates folder ("Certificados/demonstracao.pfx"), under a password made for this data
    // root and kept in the settings file ([Certificado] Senha). Returns its serial number in hex, which
    // the till's settings name. Only the homologation environment accepts notes signed by it (and
    // SEFAZ refuses it, so the demo till issues its notes in offline contingency).
    static std::string CriarCertificado();
};

// The GTIN-13 with its check digit for the first twelve digits.
std::string Gtin13(std::string_view dozeDigitos);

} // namespace zv::app
