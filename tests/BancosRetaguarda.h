#pragma once

// The store's back office ("retaguarda") and fuel concentrator ("f_auto") for the tests: a private
// MariaDB server running as a Windows server does (table names without case), both databases built
// from tests/retaguarda/bancos.sql, the till's account, and small routines that seed rows.
//
//   static BancosRetaguarda *bancos; std::string erro;  // once per test suite: a server start costs
//   bancos->Iniciar(erro);                              // a few seconds
//   bancos->Recriar();                                   // per test: empty tables, sequences at 1
//   b.Sql(linhaParametros(1, bancos->ColunasParametros(), bancos->ValoresParametros()));
//   InserirProduto(bancos->retaguarda(), {.codigo = "000010", .produto = "ARROZ"});
//   InserirAbastecimento(bancos->posto(), {.registro = 7, .total_r = 50, .ppu = 5});

#include "MariaDbServer.h"
#include "TempDir.h"

#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "BancosRetaguarda.h needs ZV_SOURCE_DIR (set for every test binary by zv_test)"
#endif

namespace zv::test {

// The back office's engines the till opens: a MariaDB server, or a Firebird database file opened embedded
// (as the demo's). Faults differ between them.
enum class Motor { MariaDb, Firebird };
inline const char *NomeMotor(Motor m) {
    return m == Motor::MariaDb ? "MariaDb" : "Firebird";
}

class BancosRetaguarda {
public:
    static constexpr const char *kRetaguarda = "retaguarda";
    static constexpr const char *kPosto = "f_auto"; // the till's default fuel database name
    static constexpr const char *kUsuario = "zorvana_web";
    static constexpr const char *kSenha = "Gral@50317264"; // the till's default, cfg/zorvana.ini
    // The till's default account on a Firebird back office (cfg/zorvana.ini).
    static constexpr const char *kUsuarioFirebird = "SYSDBA";
    static constexpr const char *kSenhaFirebird = "brondilvu";

    // The tables of a Firebird back office, created on an open connection (the program's own schema of
    // its demo back office: orders::RetaguardaDemonstracao::CriarTabelas).
    using Esquema = void (*)(platform::db::Conexao &);

    BancosRetaguarda() : servidor_({"--lower-case-table-names=1"}) {}
    // A Firebird back office: a file in a folder of its own, no fuel database.
    explicit BancosRetaguarda(Esquema firebird) : motor_(Motor::Firebird), esquema_(firebird) {}

    Motor motor() const { return motor_; }

    // Starts the server and builds both databases; false with the reason when MariaDB cannot run.
    bool Iniciar(std::string &erro) {
        if (motor_ == Motor::MariaDb && !servidor_.Iniciar(erro))
            return false;
        if (!Recriar()) {
            erro = motor_ == Motor::MariaDb ? "bancos.sql falhou" : "retaguarda Firebird falhou";
            return false;
        }
        return true;
    }

    // Drops and builds both databases again from the script (empty tables, sequences at 1, the
    // default customer); the seeding connections reconnect. On Firebird, the same rows in the one file.
    bool Recriar() {
        if (motor_ == Motor::Firebird)
            return RecriarFirebird();
        retaguarda_.reset();
        posto_.reset();
        std::ifstream f(std::string(ZV_SOURCE_DIR) + "/tests/retaguarda/bancos.sql", std::ios::binary);
        return f && servidor_.Sql(std::string(std::istreambuf_iterator<char>(f), {}));
    }

    int porta() const { return motor_ == Motor::MariaDb ? servidor_.porta() : 0; }
    // The host as the till's PARAMETROS (BANCO_HOST, HOST_POSTO) names it (none for an embedded file).
    std::string Host() const {
        return motor_ == Motor::MariaDb ? "127.0.0.1:" + std::to_string(porta()) : std::string();
    }
    // The database as PARAMETROS.BANCO_CAMINHO_BASE names it: MariaDB's name, or the Firebird file.
    std::string Caminho() const { return motor_ == Motor::MariaDb ? std::string(kRetaguarda) : arquivo_; }

    // The till's row reaches both databases with these columns (for linhaParametros).
    std::string ColunasParametros() const { return ", BANCO_HOST, BANCO_CAMINHO_BASE, HOST_POSTO"; }
    std::string ValoresParametros() const {
        return ", '" + Host() + "', '" + Caminho() + "', '" + Host() + "'";
    }

    // Connection parameters of the till's account to one of the databases.
    platform::db::ParametrosConexao Parametros(const std::string &banco) const {
        platform::db::ParametrosConexao p;
        if (motor_ == Motor::Firebird) {
            p.banco = arquivo_; // the back office: there is no fuel database on Firebird
            p.usuario = kUsuarioFirebird;
            p.senha = kSenhaFirebird;
            p.gravacaoSincrona = false;
            return p;
        }
        p.dialeto = platform::db::Dialeto::MySql;
        p.servidor = "127.0.0.1";
        p.porta = porta();
        p.banco = banco;
        p.usuario = kUsuario;
        p.senha = kSenha;
        return p;
    }
    // A new connection of its own (another till, another transaction).
    std::unique_ptr<platform::db::Conexao> NovaConexao(const std::string &banco) const {
        auto c = std::make_unique<platform::db::Conexao>(Parametros(banco));
        c->Abrir();
        return c;
    }

    // The seeding connections, opened on first use.
    platform::db::Conexao &retaguarda() { return aberta(retaguarda_, kRetaguarda); }
    platform::db::Conexao &posto() { return aberta(posto_, kPosto); }

    // Runs SQL as the server's administrator (several statements allowed).
    bool Sql(const std::string &sql) { return servidor_.Sql(sql); }

    // Keeps what the back office holds now in `pasta` (created): on MariaDB the server's log and both
    // databases dumped, on Firebird a copy of the file. For the diagnosis of a failed run.
    void Guardar(const std::string &pasta) const {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories(pasta, ec);
        if (motor_ == Motor::Firebird) {
            fs::copy_file(arquivo_, pasta + "/retaguarda.fdb", fs::copy_options::overwrite_existing, ec);
            return;
        }
        fs::copy_file(servidor_.ArquivoLog(), pasta + "/mariadb.log", fs::copy_options::overwrite_existing,
                      ec);
        servidor_.Despejar({kRetaguarda, kPosto}, pasta + "/bancos.sql");
    }

private:
    platform::db::Conexao &aberta(std::unique_ptr<platform::db::Conexao> &c, const char *banco) {
        if (!c) {
            c = NovaConexao(banco);
            // The tests' own reads join columns with || on both engines.
            if (motor_ == Motor::MariaDb)
                c->Executar("SET SESSION sql_mode = CONCAT(@@sql_mode, ',PIPES_AS_CONCAT')");
        }
        return *c;
    }

    // The file built once with the schema; afterwards emptied in place (a till of the test may still
    // hold it open), its numbering restarted; then the rows bancos.sql starts with.
    bool RecriarFirebird() {
        try {
            if (arquivo_.empty()) {
                arquivo_ = pasta_.path() + "/retaguarda.fdb";
                auto p = Parametros(kRetaguarda);
                p.criarSeFaltar = true;
                platform::db::Conexao c(p);
                c.Abrir();
                esquema_(c);
            }
            auto &c = retaguarda();
            std::vector<std::string> tabelas, identidades;
            {
                platform::db::Query q(c, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                         "RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
                q.exec();
                while (q.next())
                    tabelas.push_back(q.value(0).toString().toStdString());
                platform::db::Query i(c, "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM "
                                         "RDB$RELATION_FIELDS WHERE RDB$IDENTITY_TYPE IS NOT NULL");
                i.exec();
                while (i.next())
                    identidades.push_back(i.value(0).toString().toStdString());
            }
            for (const auto &t : tabelas)
                c.Executar(QString::fromStdString("DELETE FROM " + t));
            for (const auto &i : identidades) {
                const auto ponto = i.find('.');
                c.ExecutarDefinicao(QString::fromStdString("ALTER TABLE " + i.substr(0, ponto) + " ALTER " +
                                                           i.substr(ponto + 1) + " RESTART WITH 0"));
            }
            for (const char *sql :
                 {"INSERT INTO c000000 (codigo, sequencia) VALUES ('000032', 1)",
                  "INSERT INTO c000000 (codigo, sequencia) VALUES ('000042', 1)",
                  "INSERT INTO c000000 (codigo, sequencia) VALUES ('000044', 1)",
                  "INSERT INTO c000000 (codigo, sequencia) VALUES ('000048', 1)",
                  "INSERT INTO c000000 (codigo, sequencia) VALUES ('000049', 1)",
                  "INSERT INTO c000001 (codigo, contasreceber_carencia) VALUES (1, 0)",
                  "INSERT INTO c000007 (codigo, nome, situacao) VALUES ('000001', 'CONSUMIDOR', 1)"})
                c.Executar(sql);
            return true;
        } catch (const std::exception &e) {
            // Also built into the benches, which have no test framework: the caller checks the result.
            std::fprintf(stderr, "retaguarda Firebird: %s\n", e.what());
            return false;
        }
    }

    Motor motor_ = Motor::MariaDb;
    Esquema esquema_ = nullptr;
    MariaDbServer servidor_;
    TempDir pasta_; // Firebird: the file
    std::string arquivo_;
    std::unique_ptr<platform::db::Conexao> retaguarda_, posto_;
};

// One row into a table of the seeding databases: every value bound. Names are the test's own.
inline void InserirLinha(platform::db::Conexao &c, const std::string &tabela,
                         std::initializer_list<std::pair<const char *, QVariant>> colunas) {
    std::string nomes, valores;
    for (const auto &[nome, valor] : colunas) {
        (void)valor;
        nomes += (nomes.empty() ? "" : ", ") + std::string(nome);
        valores += (valores.empty() ? ":" : ", :") + std::string(nome);
    }
    platform::db::Query q(c, "INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + valores + ")");
    for (const auto &[nome, valor] : colunas)
        q.bind((":" + std::string(nome)).c_str(), valor);
    q.exec();
}

// Sets a code sequence of codifica (inserting the key when missing).
inline void DefinirSequencia(platform::db::Conexao &c, const std::string &codigo, int sequencia) {
    platform::db::Query(c, "DELETE FROM c000000 WHERE codigo = :codigo").bind(":codigo", codigo).exec();
    platform::db::Query(c, "INSERT INTO c000000 (codigo, sequencia) VALUES (:codigo, :sequencia)")
        .bind(":codigo", codigo)
        .bind(":sequencia", sequencia)
        .exec();
}

struct ClienteRetaguarda {
    std::string codigo = "000002", nome = "CLIENTE TESTE", cpf = "52998224725", endereco = "RUA UM",
                numero = "10", complemento = "", bairro = "CENTRO", cidade = "SAO PAULO", uf = "SP",
                cep = "01001000", cod_municipio_ibge = "3550308", email = "";
    double limite = 0;
    int situacao = 1;
};
inline void InserirCliente(platform::db::Conexao &c, const ClienteRetaguarda &x) {
    InserirLinha(c, "c000007",
                 {{"codigo", QString::fromStdString(x.codigo)},
                  {"nome", QString::fromStdString(x.nome)},
                  {"cpf", QString::fromStdString(x.cpf)},
                  {"endereco", QString::fromStdString(x.endereco)},
                  {"numero", QString::fromStdString(x.numero)},
                  {"complemento", QString::fromStdString(x.complemento)},
                  {"bairro", QString::fromStdString(x.bairro)},
                  {"cidade", QString::fromStdString(x.cidade)},
                  {"uf", QString::fromStdString(x.uf)},
                  {"cep", QString::fromStdString(x.cep)},
                  {"cod_municipio_ibge", QString::fromStdString(x.cod_municipio_ibge)},
                  {"email", QString::fromStdString(x.email)},
                  {"limite", x.limite},
                  {"situacao", x.situacao}});
}

inline void InserirVendedor(platform::db::Conexao &c, const std::string &codigo, const std::string &nome) {
    InserirLinha(c, "c000008",
                 {{"codigo", QString::fromStdString(codigo)}, {"nome", QString::fromStdString(nome)}});
}

struct ProdutoRetaguarda {
    std::string codigo = "000001", produto = "PRODUTO TESTE", codbarra = "7891234567895", unidade = "UN",
                cst = "000", aliquota = "18";
    double preco_venda = 10;
    double comissao = 0;
};
inline void InserirProduto(platform::db::Conexao &c, const ProdutoRetaguarda &x) {
    InserirLinha(c, "c000025",
                 {{"codigo", QString::fromStdString(x.codigo)},
                  {"produto", QString::fromStdString(x.produto)},
                  {"codbarra", QString::fromStdString(x.codbarra)},
                  {"unidade", QString::fromStdString(x.unidade)},
                  {"cst", QString::fromStdString(x.cst)},
                  {"aliquota", QString::fromStdString(x.aliquota)},
                  {"comissao", x.comissao},
                  {"preco_venda", x.preco_venda}});
}

// A pre-sale (tipo other than 9) or quote (tipo 9) header; its items go in with InserirItemPreVenda.
struct PreVendaRetaguarda {
    std::string codigo = "000001", codcliente = "000001", codvendedor = "000001", codcaixa = "000001";
    double total = 0, desconto = 0, acrescimo = 0;
    int tipo = 1, situacao = 1;
    std::string dav = "", data = "2026-01-05";
};
inline void InserirPreVenda(platform::db::Conexao &c, const PreVendaRetaguarda &x) {
    InserirLinha(c, "c000074",
                 {{"codigo", QString::fromStdString(x.codigo)},
                  {"data", QString::fromStdString(x.data)},
                  {"codcliente", QString::fromStdString(x.codcliente)},
                  {"codvendedor", QString::fromStdString(x.codvendedor)},
                  {"codcaixa", QString::fromStdString(x.codcaixa)},
                  {"total", x.total},
                  {"subtotal", x.total + x.desconto - x.acrescimo},
                  {"desconto", x.desconto},
                  {"acrescimo", x.acrescimo},
                  {"tipo", x.tipo},
                  {"situacao", x.situacao},
                  {"dav", QString::fromStdString(x.dav)}});
}

struct ItemPreVendaRetaguarda {
    std::string codigo = "0000000001", nota = "000001", codproduto = "000001", unidade = "UN",
                codcliente = "000001", codvendedor = "000001";
    double qtde = 1, unitario = 10, desconto = 0, acrescimo = 0;
    std::string data = "2026-01-05"; // the pre-sale's date (its cancellation and merge read it)
};
// codnota and numeronota both carry the header's code (quotes read one, pre-sales the other).
inline void InserirItemPreVenda(platform::db::Conexao &c, const ItemPreVendaRetaguarda &x) {
    InserirLinha(c, "c000075",
                 {{"codigo", QString::fromStdString(x.codigo)},
                  {"codnota", QString::fromStdString(x.nota)},
                  {"numeronota", QString::fromStdString(x.nota)},
                  {"codproduto", QString::fromStdString(x.codproduto)},
                  {"qtde", x.qtde},
                  {"unitario", x.unitario},
                  {"total", x.qtde * x.unitario - x.desconto + x.acrescimo},
                  {"desconto", x.desconto},
                  {"acrescimo", x.acrescimo},
                  {"unidade", QString::fromStdString(x.unidade)},
                  {"codcliente", QString::fromStdString(x.codcliente)},
                  {"codvendedor", QString::fromStdString(x.codvendedor)},
                  {"data", QString::fromStdString(x.data)}});
}

// An open table or comanda with one order row per InserirPedidoMesa.
inline void InserirMesa(platform::db::Conexao &c, int numero, const std::string &coo = "000000") {
    InserirLinha(c, "r000001",
                 {{"codigo", numero},
                  {"data", QString("2026-01-05")},
                  {"hora", QString("12:00:00")},
                  {"ecf", QString("001")},
                  {"cer", QString("0000")},
                  {"coo", QString::fromStdString(coo)}});
}
inline void InserirPedidoMesa(platform::db::Conexao &c, int mesa, const std::string &codProduto,
                              const std::string &produto, double qtde, double unitario, int cancelado = 0) {
    InserirLinha(c, "r000002",
                 {{"cod_mesa", mesa},
                  {"cod_produto", QString::fromStdString(codProduto)},
                  {"produto", QString::fromStdString(produto)},
                  {"qtde", qtde},
                  {"unitario", unitario},
                  {"total", qtde * unitario},
                  {"cancelado", cancelado}});
}

// A till session of c000045 (situacao 1: open).
inline void InserirCaixaRetaguarda(platform::db::Conexao &c, const std::string &codigo, int situacao,
                                   const std::string &data = "2026-01-05") {
    InserirLinha(c, "c000045",
                 {{"codigo", QString::fromStdString(codigo)},
                  {"situacao", situacao},
                  {"data", QString::fromStdString(data)}});
}

// A receivable title of c000049 (valor_atual negative: a credit of the customer). Dates as text; an
// empty payment date is NULL.
struct TituloRetaguarda {
    std::string codigo = "000001/01", codcliente = "000002", codvenda = "000001", documento = "DOC1",
                nossonumero = "", data_emissao = "2026-01-01", data_vencimento = "2026-01-05",
                data_pagamento = "";
    double valor_original = 100, valor_pago = 0, valor_atual = 100, valor_juros = 0;
    int situacao = 1;
};
inline void InserirTitulo(platform::db::Conexao &c, const TituloRetaguarda &x) {
    InserirLinha(
        c, "c000049",
        {{"codigo", QString::fromStdString(x.codigo)},
         {"codcliente", QString::fromStdString(x.codcliente)},
         {"codvenda", QString::fromStdString(x.codvenda)},
         {"documento", QString::fromStdString(x.documento)},
         {"nossonumero", QString::fromStdString(x.nossonumero)},
         {"data_emissao", QString::fromStdString(x.data_emissao)},
         {"data_vencimento", QString::fromStdString(x.data_vencimento)},
         {"data_pagamento", x.data_pagamento.empty() ? QVariant(QMetaType(QMetaType::QString))
                                                     : QVariant(QString::fromStdString(x.data_pagamento))},
         {"valor_original", x.valor_original},
         {"valor_pago", x.valor_pago},
         {"valor_atual", x.valor_atual},
         {"valor_juros", x.valor_juros},
         {"situacao", x.situacao}});
}

// A bank account of c000041.
inline void InserirContaCorrente(platform::db::Conexao &c, const std::string &codigo,
                                 const std::string &conta, const std::string &banco) {
    InserirLinha(c, "c000041",
                 {{"codigo", QString::fromStdString(codigo)},
                  {"conta", QString::fromStdString(conta)},
                  {"banco", QString::fromStdString(banco)},
                  {"agencia", QString("0001")},
                  {"titular", QString("LOJA TESTE")}});
}

// A nozzle of the concentrator.
struct BicoPosto {
    int bico = 1;
    std::string hexa = "01", combustivel = "GASOLINA COMUM";
    int bomba = 1, tanque = 1;
};
inline void InserirBico(platform::db::Conexao &c, const BicoPosto &x) {
    InserirLinha(c, "bicos",
                 {{"bico", x.bico},
                  {"hexa", QString::fromStdString(x.hexa)},
                  {"combustivel", QString::fromStdString(x.combustivel)},
                  {"bomba", x.bomba},
                  {"tanque", x.tanque}});
}

// A delivery on the nozzle whose channel is `canal`; ex 0 is pending.
struct AbastecimentoPosto {
    int registro = 1;
    std::string canal = "01";
    double total_r = 50, ppu = 5, encerrante = 1000;
    double total_lt = -1; // -1: total_r / ppu (0 when ppu is 0)
    int ex = 0;
    std::string data = "2026-01-05", hora = "10:00:00";
};
inline void InserirAbastecimento(platform::db::Conexao &c, const AbastecimentoPosto &x) {
    const double litros = x.total_lt >= 0 ? x.total_lt : (x.ppu > 0 ? x.total_r / x.ppu : 0);
    InserirLinha(c, "abastecimentos",
                 {{"registro", x.registro},
                  {"canal", QString::fromStdString(x.canal)},
                  {"data", QString::fromStdString(x.data)},
                  {"hora", QString::fromStdString(x.hora)},
                  {"total_lt", litros},
                  {"total_r", x.total_r},
                  {"ppu", x.ppu},
                  {"encerrante", x.encerrante},
                  {"ex", x.ex}});
}

// The ex flag of a delivery; -1 when there is no such delivery.
inline int ExAbastecimento(platform::db::Conexao &c, int registro) {
    platform::db::Query q(c, "SELECT ex FROM abastecimentos WHERE registro = :registro");
    q.bind(":registro", registro).exec();
    return q.next() ? static_cast<int>(q.inteiro("ex")) : -1;
}

// A test suite over the two databases: the server started once for the suite (a failure kept in erro_,
// which each test reports), both databases recreated before each test.
// A suite whose motor() is Firebird (tests/orders/RetaguardaMotores.h runs a suite on both) gets a Firebird
// back office of its own, started on its first test.
class SuiteRetaguarda : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bancos_ = mariadb_ = new BancosRetaguarda;
        mariadb_->Iniciar(erro_);
    }
    static void TearDownTestSuite() {
        delete mariadb_;
        delete firebird_;
        mariadb_ = firebird_ = bancos_ = nullptr;
        erroFirebird_.clear();
    }
    virtual Motor motor() const { return Motor::MariaDb; }
    virtual BancosRetaguarda::Esquema esquemaFirebird() const { return nullptr; }
    void SetUp() override {
        if (motor() == Motor::Firebird && !firebird_) {
            firebird_ = new BancosRetaguarda(esquemaFirebird());
            firebird_->Iniciar(erroFirebird_);
        }
        bancos_ = motor() == Motor::Firebird ? firebird_ : mariadb_;
        const std::string &erro = motor() == Motor::Firebird ? erroFirebird_ : erro_;
        ASSERT_TRUE(erro.empty()) << erro;
        ASSERT_TRUE(bancos_->Recriar());
    }

    static inline BancosRetaguarda *bancos_ = nullptr;
    static inline BancosRetaguarda *mariadb_ = nullptr, *firebird_ = nullptr;
    static inline std::string erro_, erroFirebird_;
};

} // namespace zv::test
