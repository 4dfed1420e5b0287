#pragma once

// The customers of the till (CLIENTE with its municipality) as the lookup windows read and add them,
// and the consumer's document as the operator types it.

#include "app/ConsumidorDocumento.h"

#include <string>
#include <vector>

namespace zv::app {
struct TVariaveisModulo;
}
namespace zv::platform::db {
class Conexao;
}

namespace zv::backoffice {

// The refusal of a document whose check digits fail, wherever it would enter the note.
inline constexpr const char *kMsgDocumentoInvalido = "Documento inválido";

// The document in the CPF mask (fewer than 12 characters) or the CNPJ mask, the typed characters kept;
// places the text does not fill stay "_".
std::string FormatarDocumento(const std::string &documento);
// Accepted as a CPF or, failing that, as a CNPJ.
bool DocumentoValido(const std::string &documentoFormatado);

struct ClienteLocalizado {
    int CODIGO = 0;
    std::string CPF, NOME, ENDERECO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, OBS, ATUALIZADO, END_NUM, EMAIL;
    int SITUACAO = 0, PRECOAPRAZO = 0, PRECOAVISTA = 0;
    long long LIMITE = 0, UTILIZADO = 0, DISPONIVEL = 0; // cents
    std::string CODIGO_MUNICIPIO;
};

// The locator's columns, in grid order, and the texts of one row.
std::vector<std::string> TitulosLocalizador();
std::vector<std::string> ColunasLocalizador(const ClienteLocalizado &c);

// The locator's search: customers whose name, CPF or a phone contains T, by name, rows [inicio, inicio +
// quantidade). Database errors throw.
std::vector<ClienteLocalizado> LocalizarClientes(platform::db::Conexao &conexao, const std::string &T,
                                                 int inicio, int quantidade);

// The customer query's search: names starting with T (upper case); when none, the code T (a whole
// number); when none, the CPF T. Every match, by name.
std::vector<ClienteLocalizado> ConsultarClientes(platform::db::Conexao &conexao, const std::string &T);
// One customer by code (its municipality not needed); CODIGO 0 when there is none.
ClienteLocalizado ClientePorCodigo(platform::db::Conexao &conexao, int codigo);

// One customer by code with its municipality's code; a customer whose city is not among the
// municipalities is not found (CODIGO 0).
ClienteLocalizado ClienteComMunicipio(platform::db::Conexao &conexao, int codigo);

// The chosen customer into the selected-customer variables and into the consumer of the sale's document; no
// customer (CODIGO 0) leaves them all empty. The e-mail and the CEP are the caller's to take.
void ClienteParaConsumidor(const ClienteLocalizado &c, app::TVariaveisModulo &v,
                           app::ConsumidorDocumento &consumidor);

// A customer typed in the quick registration.
struct NovoCliente {
    std::string NOME, CPF, CEP, ENDERECO, END_NUM, COMPLEMENTO, BAIRRO, CIDADE, UF, TELEFONE1, TELEFONE2,
        EMAIL;
};

// The code a customer registered at the till takes: the next after the highest of the till's band
// (app::kPrimeiroCodigoClienteCaixa), which no import writes. Run inside the transaction that inserts
// the row.
long long ProximoCodigoClienteCaixa(platform::db::Conexao &conexao);

// Whether a customer's stored document may go into the note: none, or a CPF or CNPJ whose check digits
// hold (in any punctuation).
bool DocumentoDoClienteValido(const std::string &documento);

// Records the customer (SITUACAO 1, EX 0) under the next free code and returns that code. The code is
// taken in the same transaction as the row: a till that took the same code first makes this one take the
// next, so no two customers share one.
int CadastrarCliente(platform::db::Conexao &conexao, const NovoCliente &cliente);

} // namespace zv::backoffice
