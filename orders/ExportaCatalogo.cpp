/*
 * Writes the order program's catalogue as text files in one folder: customers, groups, classes,
 * drinks, extras, waffles, payment forms and supervisors' digests. For each file a reader turns
 * query rows into lines of fields closed by semicolons, and one writer joins the lines, converts
 * them to the ANSI code page and replaces the file. Products are the exception: a single pass over
 * the stock sorts them into three lists by barcode.
 */
#include "orders/ExportaCatalogo.h"

#include "app/Senha.h"
#include "orders/RotinasModulo.h"
#include "orders/XmlModulo.h"
#include "platform/db/Query.h"
#include "platform/os/ArquivoEntregue.h"
#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace zv::orders {

using platform::db::Conexao;
using platform::db::Query;

namespace {

// One line: every value followed by ";".
std::string linha(std::initializer_list<std::string> valores) {
    // The last value gets its separator too: "1" and "Ana" give "1;Ana;". An empty value still
    // takes its place, so the later fields keep their positions.
    std::string s;
    for (const auto &v : valores)
        s += v + ";";
    return s;
}

// Every line ends in CR LF, and an empty list still writes an empty file. Any failure to write
// comes out as EModulo naming the file.
void gravar(const std::string &pasta, const char *nome, const std::vector<std::string> &linhas,
            bool reservado = false) {
    std::string conteudo;
    for (const auto &l : linhas)
        conteudo += l + "\r\n";
    conteudo = platform::os::Utf8ParaAnsi(conteudo);
    // A link planted under the export's name is replaced, never written through (SenhaSup.txt holds the
    // supervisors' digests).
    try {
        platform::os::GravarArquivoComum(platform::os::JuntarCaminho(pasta, nome), conteudo, reservado);
    } catch (const std::exception &e) {
        throw EModulo(std::string("Não foi possível gravar ") + nome + ": " + e.what());
    }
}

// Rounds to three decimals before making the text: 12.3456 becomes 12.346.
std::string preco(double valor) {
    return TextoNumero(std::round(valor * 1000.0) / 1000.0);
}

// preco_venda of the first product with that barcode, whatever its situation.
std::optional<std::string> precoDoCodigo(Conexao &c, const std::string &codBarra) {
    Query q(c, "select PRECO_VENDA from estoque where cod_barra = :cod");
    q.bind(":cod", codBarra).exec();
    // No product is kept apart from a price of zero, because the callers put different text in its
    // place.
    if (!q.next())
        return std::nullopt;
    return preco(q.real("PRECO_VENDA"));
}

std::vector<std::string> clientes(Conexao &c) {
    std::vector<std::string> r;
    Query q(c, "select * from cliente");
    q.exec();
    while (q.next())
        r.push_back(
            linha({std::to_string(q.inteiro("CODIGO")), q.texto("NOME"), q.texto("CPF"), q.texto("ENDERECO"),
                   q.texto("END_NUM"), q.texto("COMPLEMENTO"), q.texto("BAIRRO"), q.texto("CIDADE"),
                   q.texto("CEP"), q.texto("TELEFONE1"), q.texto("TELEFONE2"), q.texto("TELEFONE3")}));
    return r;
}

// Groups and subgroups share one file. The "99" prefix keeps their codes apart and the third field
// names the parent: subgroup 5 of group 2 gives "995", its name and "2", while a group leaves that
// field empty.
std::vector<std::string> grupos(Conexao &c) {
    std::vector<std::string> r;
    Query g(c, "select * from grupo");
    g.exec();
    while (g.next())
        r.push_back(linha({NormalizaInteiro(g.texto("CODIGO")), g.texto("GRUPO"), ""}));
    Query s(c, "select * from subgrupo");
    s.exec();
    while (s.next())
        r.push_back(linha({"99" + NormalizaInteiro(s.texto("CODIGO")), s.texto("SUBGRUPO"),
                           NormalizaInteiro(s.texto("CODGRUPO"))}));
    return r;
}

// The same groups again, without the parent field.
std::vector<std::string> classes(Conexao &c) {
    std::vector<std::string> r;
    Query g(c, "select * from grupo");
    g.exec();
    while (g.next())
        r.push_back(linha({NormalizaInteiro(g.texto("CODIGO")), g.texto("GRUPO")}));
    return r;
}

struct Produtos {
    std::vector<std::string> batidos, extras, waffles;
};

bool comeca(const std::string &s, const char *prefixo) {
    return s.rfind(prefixo, 0) == 0;
}

// The order program's products, known by their barcodes: drinks ("CSB"/"CSC", seventh character "M" or
// "P", or the "TRIO"), extras ("CSE") and waffles ("CSW" with "TR" in seventh and eighth place).
Produtos produtos(Conexao &c) {
    Produtos r;
    // In SQL a null situacao fails this comparison as well, so such products are left out.
    Query q(c, "select * from estoque where situacao <> 1");
    q.exec();
    while (q.next()) {
        const std::string barra = q.texto("COD_BARRA");
        const std::string nome = q.texto("NOME");
        const std::string raiz = barra.substr(0, 6);
        const std::string proprio = preco(q.real("PRECO_VENDA"));
        // A barcode shorter than seven characters gives a null character, which matches neither
        // size letter.
        const char setimo = barra.size() >= 7 ? barra[6] : '\0';
        if ((comeca(barra, "CSB") || comeca(barra, "CSC")) &&
            (setimo == 'M' || setimo == 'P' || nome == "TRIO")) {
            // A "P" product repeats its own price. Otherwise the second price is that of the
            // sibling ending in "G": "CSB001M" looks up "CSB001G", and "0" stands in when there is
            // none.
            const std::string segundo = setimo == 'P' ? proprio : precoDoCodigo(c, raiz + "G").value_or("0");
            const bool nomeInteiro =
                nome == "SALADA DE FRUTAS SIMPLES" || nome == "SALADA DE FRUTAS PREMIUM" || nome == "TRIO";
            // Drops the first three characters of the name. Going through QString counts
            // characters, not UTF-8 bytes, so an accented letter is not cut in half.
            const std::string nomeLinha =
                nomeInteiro ? nome : QString::fromStdString(nome).mid(3).toStdString();
            r.batidos.push_back(
                linha({raiz, NormalizaInteiro(q.texto("GRUPO")), proprio, segundo, nomeLinha}));
        }
        if (comeca(barra, "CSE"))
            r.extras.push_back(linha({raiz, "0", "Extra " + nome, proprio}));
        // The two extra prices come from the siblings "M1" and "M2" of the same six-character
        // root; a missing one leaves its field empty, unlike the "0" of the drinks.
        if (comeca(barra, "CSW") && barra.size() >= 8 && barra.compare(6, 2, "TR") == 0)
            r.waffles.push_back(linha({raiz, NormalizaInteiro(q.texto("GRUPO")), proprio,
                                       precoDoCodigo(c, raiz + "M1").value_or(""),
                                       precoDoCodigo(c, raiz + "M2").value_or("")}));
    }
    return r;
}

std::vector<std::string> formas(Conexao &c) {
    std::vector<std::string> r;
    Query q(c, "select * from formas order by tipo, codigo asc");
    q.exec();
    while (q.next())
        r.push_back(linha({q.texto("FORMA_PGTO"), q.texto("TIPO")}));
    return r;
}

// The supervisors' password digests as the order program checks them. INFO2 keeps only a salted hash:
// the digest is the one kept beside it; an older database whose INFO2 is still in clear gives its digest.
std::vector<std::string> senhasSupervisores(Conexao &c) {
    std::vector<std::string> r;
    Query q(c, "select * from ADM where INFO3 = '4'");
    q.exec();
    while (q.next()) {
        const std::string md5 = q.texto("SENHA_MD5");
        const std::string info2 = q.texto("INFO2");
        // A stored digest wins over INFO2. A supervisor with no digest and a hashed or empty INFO2
        // gets no line, since a digest cannot be worked out from the hash.
        if (!md5.empty())
            r.push_back(md5);
        else if (!info2.empty() && !app::SenhaEmHash(info2))
            r.push_back(MD5Texto(info2));
    }
    return r;
}

} // namespace

// Without `tudo` only the customers are written. The files go out one after another, so an error
// stops the export and leaves those already written in place.
void ExportaCatalogo(Conexao &conexao, const std::string &pasta, bool tudo) {
    gravar(pasta, "Clientes.txt", clientes(conexao));
    if (!tudo)
        return;
    gravar(pasta, "Grupos.txt", grupos(conexao));
    gravar(pasta, "Classes.txt", classes(conexao));
    const Produtos p = produtos(conexao);
    gravar(pasta, "Batidos.txt", p.batidos);
    gravar(pasta, "Extras.txt", p.extras);
    gravar(pasta, "Waffles.txt", p.waffles);
    // With no payment forms the file is not touched, so one from an earlier export stays as it
    // was.
    if (const auto f = formas(conexao); !f.empty())
        gravar(pasta, "Formas.txt", f);
    // The only file written with the reserved flag, as it carries the digests.
    gravar(pasta, "SenhaSup.txt", senhasSupervisores(conexao), true);
}

} // namespace zv::orders
