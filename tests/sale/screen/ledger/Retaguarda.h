#pragma once

// The back office the ledger's tills import from: a private MariaDB server (tests/BancosRetaguarda.h) that
// the test starts once and the till's program reaches through ZV_LIVRO_RETAGUARDA (its port). The harness
// lays out pre-sales and tables there with items of the store's products at prices of their own, notes each
// in the journal ("doc <kind> <code> <product>:<thousandths>:<cents> ..."), and reads back what the back
// office holds of each, to compare with the coupons that sold them.

#include "BancosRetaguarda.h"
#include "Livro.h"
#include "Modelo.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test::livro {

enum class TipoDoc { PreVenda, Mesa };
inline const char *NomeTipoDoc(TipoDoc t) {
    return t == TipoDoc::PreVenda ? "prevenda" : "mesa";
}

struct ItemDoc {
    std::string codigo;      // the store's code ("1")
    long long milesimos = 0; // the quantity
    long long preco = 0;     // the document's unit price in cents
    long long Total() const { return ArredondaABNT(milesimos * preco, 1000); } // in cents
};

struct Documento {
    TipoDoc tipo = TipoDoc::PreVenda;
    std::string codigo; // a pre-sale's c000074.codigo, a table's number
    std::vector<ItemDoc> itens;
    long long Total() const {
        long long t = 0;
        for (const auto &i : itens)
            t += i.Total();
        return t;
    }
    const ItemDoc *Item(const std::string &codigo) const {
        for (const auto &i : itens)
            if (i.codigo == codigo)
                return &i;
        return nullptr;
    }
};

inline std::string LinhaDocumento(const Documento &d) {
    std::string l = std::string("doc ") + NomeTipoDoc(d.tipo) + " " + d.codigo;
    for (const auto &i : d.itens)
        l += " " + i.codigo + ":" + std::to_string(i.milesimos) + ":" + std::to_string(i.preco);
    return l;
}

inline std::optional<Documento> LerDocumento(const std::string &linha) {
    std::istringstream e(linha);
    std::string doc, tipo;
    Documento d;
    e >> doc >> tipo >> d.codigo;
    if (doc != "doc" || (tipo != "prevenda" && tipo != "mesa") || d.codigo.empty())
        return std::nullopt;
    d.tipo = tipo == "mesa" ? TipoDoc::Mesa : TipoDoc::PreVenda;
    for (std::string item; e >> item;) {
        ItemDoc i;
        const auto a = item.find(':'), b = item.rfind(':');
        if (a == std::string::npos || a == b)
            return std::nullopt;
        i.codigo = item.substr(0, a);
        i.milesimos = std::stoll(item.substr(a + 1, b - a - 1));
        i.preco = std::stoll(item.substr(b + 1));
        d.itens.push_back(i);
    }
    return d;
}

// The back office's product code of a store's product ("1" -> "000001").
inline std::string CodigoRetaguarda(const std::string &codigo) {
    return std::string(6 - std::min<size_t>(6, codigo.size()), '0') + codigo;
}

// The products the documents carry (by the store's code), with a seller for the pre-sales; the default
// customer comes with the database.
inline void SemearRetaguarda(platform::db::Conexao &r) {
    InserirVendedor(r, "000001", "VENDEDOR DO LIVRO");
    for (const auto &p : kProdutosLoja)
        if (!p.pesado)
            InserirProduto(r, {.codigo = CodigoRetaguarda(p.codigo),
                               .produto = std::string("PRODUTO ") + p.codigo,
                               .codbarra = p.digitado,
                               .preco_venda = static_cast<double>(p.preco) / 100});
}

// The till's program reaches the back office through the port the test gives it, or the Firebird file
// (a path) of a back office on that engine.
inline std::unique_ptr<platform::db::Conexao> ConexaoRetaguarda() {
    const QString dado = qEnvironmentVariable("ZV_LIVRO_RETAGUARDA");
    if (dado.startsWith('/')) {
        platform::db::ParametrosConexao p;
        p.banco = dado.toStdString();
        p.usuario = BancosRetaguarda::kUsuarioFirebird;
        p.senha = BancosRetaguarda::kSenhaFirebird;
        auto c = std::make_unique<platform::db::Conexao>(p);
        c->Abrir();
        return c;
    }
    const long porta = VariavelInteira("ZV_LIVRO_RETAGUARDA", 0);
    if (porta <= 0)
        return nullptr;
    platform::db::ParametrosConexao p;
    p.dialeto = platform::db::Dialeto::MySql;
    p.servidor = "127.0.0.1";
    p.porta = static_cast<int>(porta);
    p.banco = BancosRetaguarda::kRetaguarda;
    p.usuario = BancosRetaguarda::kUsuario;
    p.senha = BancosRetaguarda::kSenha;
    auto c = std::make_unique<platform::db::Conexao>(p);
    c->Abrir();
    return c;
}

// The document written whole (one transaction): a pre-sale's header and items, or a table's head and
// orders.
inline void CriarDocumento(platform::db::Conexao &r, const Documento &d) {
    platform::db::Transaction t(r);
    const double reais = static_cast<double>(d.Total()) / 100;
    if (d.tipo == TipoDoc::PreVenda) {
        const std::string hoje = QDate::currentDate().toString(Qt::ISODate).toStdString();
        InserirPreVenda(r, {.codigo = d.codigo, .total = reais, .data = hoje});
        int n = 0;
        for (const auto &i : d.itens)
            InserirItemPreVenda(r, {.codigo = d.codigo + std::to_string(1000 + ++n).substr(0, 4),
                                    .nota = d.codigo,
                                    .codproduto = CodigoRetaguarda(i.codigo),
                                    .qtde = static_cast<double>(i.milesimos) / 1000,
                                    .unitario = static_cast<double>(i.preco) / 100,
                                    .data = hoje});
    } else {
        const int mesa = std::stoi(d.codigo);
        InserirMesa(r, mesa);
        for (const auto &i : d.itens)
            InserirPedidoMesa(r, mesa, CodigoRetaguarda(i.codigo), std::string("PRODUTO ") + i.codigo,
                              static_cast<double>(i.milesimos) / 1000, static_cast<double>(i.preco) / 100);
    }
    t.commit();
}

// What the back office holds of a document: a pre-sale's situacao (1 open, 2 sold or being sold, 3
// cancelled; -1 none); a table's head (its cer, "-2" while a till is paying it) and orders; the items or
// orders that are the document's own, as it was made.
struct EstadoDoc {
    bool existe = false;
    int situacao = -1;
    std::string cer;
    int itens = 0;  // rows of the document, as made (product, quantity, price)
    int outros = 0; // rows that are not
};

inline EstadoDoc LerEstado(platform::db::Conexao &r, const Documento &d) {
    EstadoDoc e;
    const bool mesa = d.tipo == TipoDoc::Mesa;
    platform::db::Query cab(r, mesa ? "select cer, 0 as situacao from r000001 where codigo = :c"
                                    : "select '' as cer, situacao from c000074 where codigo = :c");
    cab.bind(":c", mesa ? QVariant(std::stoi(d.codigo)) : QVariant(QString::fromStdString(d.codigo))).exec();
    if (cab.next()) {
        e.existe = true;
        e.cer = cab.texto("cer");
        e.situacao = static_cast<int>(cab.inteiro("situacao"));
    }
    platform::db::Query it(
        r, mesa ? "select cod_produto as p, qtde, unitario from r000002 where cod_mesa = :c"
                : "select codproduto as p, qtde, unitario from c000075 where numeronota = :c");
    it.bind(":c", mesa ? QVariant(std::stoi(d.codigo)) : QVariant(QString::fromStdString(d.codigo))).exec();
    while (it.next()) {
        bool proprio = false;
        for (const auto &i : d.itens)
            proprio = proprio || (CodigoRetaguarda(i.codigo) == it.texto("p") &&
                                  std::llround(it.real("qtde") * 1000) == i.milesimos &&
                                  std::llround(it.real("unitario") * 100) == i.preco);
        ++(proprio ? e.itens : e.outros);
    }
    return e;
}

} // namespace zv::test::livro
