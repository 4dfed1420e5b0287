#pragma once

#include "sale/LocalizarProduto.h"

#include <QByteArray>

#include "platform/db/Conexao.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <optional>
#include <string>
#include <thread>

namespace zv::sale {

// The till's products as the sale reads them: ESTOQUE (never a product whose SITUACAO is 1), its
// size/colour variants in ESTOQUE_GRADE and its price table in TABELA_PRECO. Every typed text is bound;
// the text searches bind their LIKE pattern with "%" and "_" escaped, so the operator's text is matched
// as written. Database errors throw EBancoDados.
class ProductRepository {
public:
    explicit ProductRepository(platform::db::Conexao &conexao) : conexao_(conexao) {}

    std::optional<ProdutoEstoque> PorCodBarra(const std::string &codBarra);
    // The code as typed, or as the number it holds ("00123" also finds "123").
    std::optional<ProdutoEstoque> PorCodigo(const std::string &codigo);
    // The first product whose reference contains the text (upper case), in reference, colour, size order.
    std::optional<ProdutoEstoque> PorReferencia(const std::string &texto);

    // PorReferencia and PorCodBarra of one text together, as a long code scanned asks them; on most
    // scans one statement answers both.
    struct ReferenciaECodBarra {
        std::optional<ProdutoEstoque> porReferencia, porCodBarra;
    };
    ReferenciaECodBarra PorReferenciaECodBarra(const std::string &texto);

    // Products whose name contains the text (upper case), in name order: the first, and whether more match.
    struct ResultadoNome {
        std::optional<ProdutoEstoque> primeiro;
        bool varios = false;
    };
    ResultadoNome PorNome(const std::string &texto);

    std::optional<VarianteGrade> VariantePorCodBarra(const std::string &codBarra);

    // The ten prices P1 to P10 of the product's price table (VAR_PRECO1-5, ATAC_PRECO1-5); empty without one.
    std::optional<std::array<double, 10>> PrecosTabela(int codProduto);

    // The product's photo; empty when it has none.
    QByteArray Foto(const std::string &codigo);

    // Prepares the statements a scanned code runs, each in a transaction of its own that ends at once; the
    // connection keeps them for the scans. Database errors throw EBancoDados.
    void PrepararEntrada();

private:
    // PorReferencia with the counter of reference changes already read, when it was.
    std::optional<ProdutoEstoque> porReferencia(const std::string &texto, std::optional<long long> versao);

    platform::db::Conexao &conexao_;
};

// The list of references the scans look a code up in, kept off the scan while a sale screen is open: on a
// thread of its own with an attachment of its own, read whole at once when no list is held (the first scan
// of a start) and whenever a scan finds it must be (a day without scans), and brought up to date with the
// catalogue's changes (an import elsewhere) as they commit, the counter asked a few times a second. While
// the list is read whole the scans ask the database; a commit not in it yet is read by the scan that meets
// it, its references gathered a few thousand characters a row. The object cuts a read short and waits for its
// thread when destroyed.
class LeituraReferencias {
public:
    explicit LeituraReferencias(platform::db::Conexao &principal);
    ~LeituraReferencias();
    LeituraReferencias(const LeituraReferencias &) = delete;
    LeituraReferencias &operator=(const LeituraReferencias &) = delete;

    // Whether the list, or the references new to it, are being read (or sorted, after a scan read them).
    bool Lendo() const;
    // Asks for a new reading; the caller holds the lists' lock.
    void pedir();

private:
    void trabalhar();
    // The whole list; the references new to it.
    void lerInteira(platform::db::Conexao &c);
    void atualizar(platform::db::Conexao &c);

    platform::db::ParametrosConexao parametros_;
    std::string chave_;
    std::condition_variable sinal_;
    bool pedido_ = false;
    std::atomic<bool> parar_{false};
    std::thread linha_;
};

// "%" + the text with "\", "%" and "_" escaped + "%", for "LIKE :P ESCAPE '\'".
std::string PadraoContem(const std::string &texto);

} // namespace zv::sale
