/*
 * Reads open service orders from the server database, turns one into items for a coupon, and
 * prints it as a DAV-OS report whose result is then recorded. An order's row, services and parts
 * travel together in DadosDAVOS. For a print, NumeroDAVImpressao must run first, because
 * BlocosDAVOS puts the chosen number in the heading. ImprimeDAVOS then sends the blocks and fills
 * ImpressaoDAVOS with the report's counters, and GravaImpressaoDAVOS stores them in the till's
 * database and marks the order as printed on the server.
 */
#include "orders/OrdensServico.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/CamposLinha.h"
#include "platform/db/Query.h"

#include <QString>

#include <stdexcept>

namespace zv::orders {

using platform::db::Query;
using platform::db::Transaction;

namespace {

// Width of a printed line in letters. The padded columns in BlocosDAVOS are sized to add up to it,
// so changing it means changing their sizes too.
constexpr int kLargura = 48;
const std::string kTraco(kLargura, '-');

// Spaces after the text up to the size, cut to it (letters, not bytes).
std::string esquerda(const std::string &texto, int tamanho) {
    return QString::fromStdString(texto).leftJustified(tamanho, ' ', true).toStdString();
}
// Right-aligned in the size; a wider value prints whole.
std::string direita(const std::string &texto, int tamanho) {
    return QString::fromStdString(texto).rightJustified(tamanho, ' ', false).toStdString();
}
// Three decimals; the print uses it for unit prices as well as for quantities, while line totals
// go through valor with two.
std::string quantidade(double v) {
    return base::FormatarValorBr(v, "###,###,##0.000");
}
std::string valor(double v) {
    return base::FormatarValorBr(v, "###,###,##0.00");
}

// The joins are inner ones, so an order whose customer or attendant has no row is not found at
// all. The pattern accepts any text after ABERTA. The text stops inside the where clause so that
// callers can append a further condition or an order by.
const char *const kSelecaoOrdens = "select\n"
                                   "  c000051.*,\n"
                                   "  c000007.Nome Cliente,\n"
                                   "  c000007.cpf as cnpj,\n"
                                   "  c000008.Nome Vendedor\n"
                                   "from\n"
                                   "  c000051, c000007, c000008\n"
                                   "where\n"
                                   "  c000051.codcliente = c000007.codigo and\n"
                                   "  c000051.codatendente = c000008.codigo and\n"
                                   "  c000051.situacao like 'ABERTA%'";

// Pairs each result column with the field it fills. Cliente, cnpj and Vendedor are aliases given
// in kSelecaoOrdens, so renaming one there means renaming it here; the remaining names come from
// c000051.*.
const platform::db::Campo<OrdemServico> kCamposOrdem[] = {
    {"codigo", &OrdemServico::codigo},
    {"dav_atual", &OrdemServico::davAtual},
    {"data", &OrdemServico::data},
    {"Cliente", &OrdemServico::cliente},
    {"cnpj", &OrdemServico::cnpj},
    {"Vendedor", &OrdemServico::atendente},
    {"codcliente", &OrdemServico::codCliente},
    {"codatendente", &OrdemServico::codAtendente},
    {"dav", &OrdemServico::dav},
    {"situacao", &OrdemServico::situacao},
    {"dav_impresso", &OrdemServico::davImpresso},
    {"Marca", &OrdemServico::marca},
    {"Modelo", &OrdemServico::modelo},
    {"Serial", &OrdemServico::serial},
    {"total", &OrdemServico::total},
    {"subtotal", &OrdemServico::subtotal},
    {"desconto", &OrdemServico::desconto},
    {"servico_subtotal", &OrdemServico::servicoSubtotal},
    {"servico_desconto", &OrdemServico::servicoDesconto},
    {"servico_total", &OrdemServico::servicoTotal},
    {"produto_subtotal", &OrdemServico::produtoSubtotal},
    {"produto_desconto", &OrdemServico::produtoDesconto},
    {"produto_total", &OrdemServico::produtoTotal},
};

// Both DAV fields are trimmed because NumeroDAVImpressao tests them for emptiness and compares
// them with each other; padding from the database would make blank look filled and equal numbers
// look different.
OrdemServico lerOrdem(const Query &q) {
    OrdemServico o;
    platform::db::LerCampos(q, kCamposOrdem, o);
    o.davAtual = app::Aparado(o.davAtual);
    o.dav = app::Aparado(o.dav);
    return o;
}

// The labels are padded so that the three amounts, right-aligned in 11 letters, end in the same
// column. An amount wider than 11 is not cut and makes its line longer.
std::vector<std::string> subtotais(double subtotal, double desconto, double total) {
    return {"                            Subtotal:" + direita(valor(subtotal), 11),
            "                            Desconto:" + direita(valor(desconto), 11),
            "                               Total:" + direita(valor(total), 11)};
}

} // namespace

// --- The orders -------------------------------------------------------------------------------------------

std::vector<OrdemServico> OrdensServicoAbertas(platform::db::Conexao &servidor) {
    Query q(servidor, std::string(kSelecaoOrdens) + "\nORDER BY c000051.CODIGO");
    q.exec();
    std::vector<OrdemServico> lista;
    while (q.next())
        lista.push_back(lerOrdem(q));
    return lista;
}

// Applies the same open-order condition as the list, so an order that was closed since it was
// listed gives false. On false, ordem keeps its previous content.
bool OrdemServicoAberta(platform::db::Conexao &servidor, const std::string &codigo, OrdemServico &ordem) {
    Query q(servidor, std::string(kSelecaoOrdens) + " and\n  c000051.codigo = :codigo");
    q.bind(":codigo", codigo).exec();
    if (!q.next())
        return false;
    ordem = lerOrdem(q);
    return true;
}

std::vector<ServicoOS> ServicosOS(platform::db::Conexao &servidor, const std::string &codigo) {
    Query q(servidor, "select * from c000053\nwhere codos = :codos");
    q.bind(":codos", codigo).exec();
    std::vector<ServicoOS> r;
    while (q.next())
        r.push_back({q.texto("codservico"), q.texto("servico"), q.real("valor")});
    return r;
}

// A sum over no rows still returns one row, holding null; the isNull test turns that into 0 for an
// order without services.
double SomaServicosOS(platform::db::Conexao &servidor, const std::string &codigo) {
    Query q(servidor, "select sum(valor) total from c000053\nwhere codos = :codos");
    q.bind(":codos", codigo).exec();
    return q.next() && !q.isNull("total") ? q.real("total") : 0;
}

// The inner join leaves out a part whose product no longer exists. Rows come in the order of
// c000032.codigo, which becomes the item order on the print and the coupon.
std::vector<ItemDocumento> PecasOS(platform::db::Conexao &servidor, const std::string &codigo) {
    // The product's columns by name: the part's row has tax columns of its own that may be empty.
    Query q(servidor,
            "select orc.codproduto, orc.qtde, orc.unitario, orc.total, orc.desconto, orc.acrescimo,\n"
            "orc.unidade, prod.produto, prod.codbarra, prod.cst, prod.comissao, prod.aliquota\n"
            "from c000032 orc,\n"
            "c000025 prod where orc.codproduto = prod.codigo and orc.codnota = :codigo\n"
            "order by orc.codigo");
    q.bind(":codigo", codigo).exec();
    std::vector<ItemDocumento> pecas;
    while (q.next())
        pecas.push_back(LerItemDocumento(q));
    return pecas;
}

// All services of an order become one fixed item, with the money carried in the quantity at a unit
// price of 1. Services adding up to 150.50 give quantity 150.50 x 1 = 150.50, so quantity times
// price always agrees with the total.
sale::ItemImportado ItemServicoOS(double soma) {
    sale::ItemImportado it;
    it.produto = "PRESTAC.DE SERVICO MUNICIPAL";
    it.unidade = "UN";
    it.cst = "041";
    it.aliquota = 0;
    it.codigo = 999999;
    it.codbarra = "9999999999999";
    it.qtde = soma;
    it.unitario = 1;
    it.total = base::Currency::FromDouble(soma);
    return it;
}

std::vector<sale::ItemImportado> ItensCupomOS(double somaServicos, const std::vector<ItemDocumento> &pecas) {
    std::vector<sale::ItemImportado> itens;
    // The sum is compared in whole cents, so the noise of a double does not create an item: 0.004
    // gives 0 and adds nothing, 0.01 gives 1 and adds the service item. When present, that item
    // comes before the parts.
    if (std::llround(somaServicos * 100) > 0)
        itens.push_back(ItemServicoOS(somaServicos));
    itens.insert(itens.end(), pecas.begin(), pecas.end());
    return itens;
}

// The shared numbering gets the statement that stores the number as the order's dav_atual,
// together with the order's total and key.
std::string NumeraDAVOS(app::TContexto &contexto, platform::db::Conexao &servidor, const OrdemServico &o) {
    return NumeraDocumentoDAV(contexto, servidor, "OS", o.total,
                              "update c000051 set dav_atual = :dav where codigo = :codigo", o.codigo);
}

// --- The DAV-OS print
// ----------------------------------------------------------------------------------------

void NumeroDAVImpressao(DadosDAVOS &d, const std::function<std::string()> &novo) {
    // These refer into d.ordem, which is left unchanged here: GravaImpressaoDAVOS still needs the
    // old davAtual to move it into the list of earlier numbers.
    const std::string &atual = d.ordem.davAtual, &anteriores = d.ordem.dav;
    // A new number is taken for a reprint, or when the order has none yet; a first print keeps the
    // number already given. For a printed order with davAtual 12, the earlier numbers shown are
    // "12" when dav is empty or is itself 12, and "12, 10,11" when dav is "10,11".
    if (d.ordem.davImpresso == 1 || atual.empty()) {
        d.numero = novo();
        if (d.ordem.davImpresso != 1)
            d.anteriores = anteriores;
        else if (anteriores.empty())
            d.anteriores = atual;
        else if (anteriores == atual)
            d.anteriores = anteriores;
        else
            d.anteriores = atual + ", " + anteriores;
    } else {
        d.numero = atual;
        d.anteriores = anteriores;
    }
}

// Splits the document into the units ImprimeDAVOS sends and retries as a whole: heading, one per
// service, one per part, and the totals. Lines that must be repeated together after a failure
// therefore belong in the same block.
std::vector<BlocoDAVOS> BlocosDAVOS(const DadosDAVOS &d) {
    using Tipo = BlocoDAVOS::Tipo;
    const OrdemServico &o = d.ordem;
    std::vector<BlocoDAVOS> blocos;

    BlocoDAVOS cabecalho{Tipo::Cabecalho,
                         {"  N Ã O   É   D O C U M E N T O   F I S C A L   ",
                          "N Ã O   É   V Á L I D O   C O M O   R E C I B O ",
                          "         E   C O M O   G A R A N T I A          ",
                          "           D E   M E R C A D O R I A            ",
                          "   N Ã O   C O M P R O V A   P A G A M E N T O  ", std::string(kLargura, ' '),
                          "Identificação do Destinatario                   ", kTraco,
                          "Nome: " + esquerda(o.cliente, 42), "CPF/CNPJ: " + esquerda(o.cnpj, 38), kTraco,
                          "Identificação do Equipamento                    ", kTraco, "Marca.: " + o.marca,
                          "Modelo: " + o.modelo, "No.Fabricação: " + o.serial, kTraco,
                          esquerda("DAV: " + d.numero, 42)}};
    // Added only when the order had earlier numbers; a first print with none goes straight to the
    // fiscal document line.
    if (!d.anteriores.empty())
        cabecalho.linhas.push_back("Nº do(s) Documento(s) Anterior(es): " + d.anteriores);
    cabecalho.linhas.push_back("Nº do Documento Fiscal: xxxxxx");
    blocos.push_back(std::move(cabecalho));

    if (!d.servicos.empty()) {
        for (size_t i = 0; i < d.servicos.size(); ++i) {
            const ServicoOS &s = d.servicos[i];
            // The last item is flagged because ImprimeDAVOS lets a failed item be skipped only
            // while others follow it in the list. The section heading travels in the first item's
            // block, so retrying that item prints the heading again.
            BlocoDAVOS b{Tipo::Servico, {}, i + 1 == d.servicos.size()};
            if (i == 0)
                b.linhas = {kTraco,
                            "     S E R V I Ç O S    E X E C U T A D O S     ",
                            kTraco,
                            "Item Codigo Descricao",
                            "                    Qtde Un.  Vl.Unit    V.Total",
                            kTraco};
            // Number, code and description take 3 + 1 + 6 + 1 + 37 = 48 letters. A longer
            // description is cut.
            b.linhas.push_back(app::CompletaZeros(std::to_string(i + 1), 3) + " " +
                               app::CompletaZeros(app::Aparado(s.codservico), 6) + " " +
                               esquerda(s.servico, 37));
            // Each service prints as quantity 1, so its value appears both as unit price and as
            // total. The columns are 14 + 10 + 2 + 1 + 10 + 11 = 48 letters.
            b.linhas.push_back(std::string(14, ' ') + direita("1", 10) + "UN" + " " +
                               direita(quantidade(s.valor), 10) + direita(valor(s.valor), 11));
            blocos.push_back(std::move(b));
        }
        // The subtotals come from the order's own row, not from adding up the services listed
        // above.
        BlocoDAVOS sub{Tipo::Subtotal, {kTraco}};
        for (auto &l : subtotais(o.servicoSubtotal, o.servicoDesconto, o.servicoTotal))
            sub.linhas.push_back(std::move(l));
        blocos.push_back(std::move(sub));
    }

    if (!d.pecas.empty()) {
        for (size_t i = 0; i < d.pecas.size(); ++i) {
            const ItemDocumento &p = d.pecas[i];
            BlocoDAVOS b{Tipo::Peca, {}, i + 1 == d.pecas.size()};
            if (i == 0)
                b.linhas = {"  M E R C A D O R I A S    U T I L I Z A D A S  ", kTraco,
                            "Item Codigo        Descricao",
                            "                    Qtde Un.  Vl.Unit    Vl.Item", kTraco};
            // The code column is 13 wide here against 6 for services, which leaves 3 + 1 + 13 + 1
            // + 30 = 48 letters with a shorter description.
            b.linhas.push_back(app::CompletaZeros(std::to_string(i + 1), 3) + " " +
                               app::CompletaZeros(app::Aparado(p.codProduto), 13) + " " +
                               esquerda(p.produto, 30));
            b.linhas.push_back(std::string(14, ' ') + direita(quantidade(p.qtde), 10) +
                               esquerda(p.unidade, 2) + " " + direita(quantidade(p.unitario.ToDouble()), 10) +
                               direita(valor(p.total.ToDouble()), 11));
            // The discount line appears only when the discount amounts to at least a cent after
            // rounding. It belongs to the part's block and, being its last line, is then the one
            // whose answer decides whether the block printed.
            if (std::llround(p.desconto.ToDouble() * 100) != 0)
                b.linhas.push_back("              Desconto:  -" + direita(valor(p.desconto.ToDouble()), 8));
            blocos.push_back(std::move(b));
        }
        BlocoDAVOS sub{Tipo::Subtotal, {kTraco}};
        for (auto &l : subtotais(o.produtoSubtotal, o.produtoDesconto, o.produtoTotal))
            sub.linhas.push_back(std::move(l));
        blocos.push_back(std::move(sub));
    }

    // Printed even when the order has neither services nor parts, so the report then consists of
    // the heading and these totals.
    BlocoDAVOS total{Tipo::Subtotal, {kTraco, "    T O T A L I Z A Ç Ã O    D A    O . S .     ", kTraco}};
    for (auto &l : subtotais(o.subtotal, o.desconto, o.total))
        total.linhas.push_back(std::move(l));
    total.linhas.push_back(kTraco);
    blocos.push_back(std::move(total));
    return blocos;
}

// Returns true only once the report is closed, and only then is impressao complete; after false it
// may hold just the opening counters. tentarDeNovo receives the message and answers true to repeat
// the failed step, with no limit on the number of attempts.
bool ImprimeDAVOS(RelatorioGerencial &rel, const DadosDAVOS &dados,
                  const std::function<bool(const std::string &)> &tentarDeNovo, ImpressaoDAVOS &impressao) {
    const auto erroECF = [&](const std::string &r) {
        return tentarDeNovo("Erro no ECF!\rMensagem: " + r + "\r" + "Deseja tentar outra vez?");
    };
    const auto erroRelatorio = [&](const std::string &r) {
        return tentarDeNovo("Erro na impressão do relatório gerencial!\rMensagem: " + r + "\r" +
                            "Deseja tentar outra vez?");
    };

    // The opening, with the counters it is recorded under.
    for (;;) {
        const std::string r = rel.Abre(kTituloDAVOS);
        // Read again on every attempt, before the answer is checked, so it is filled even when the
        // opening fails and is given up.
        impressao.coo = rel.COO();
        if (r == "OK")
            break;
        if (!erroECF(r))
            return false;
    }
    impressao.gnf = rel.GNF();
    impressao.grg = rel.GRG();

    // Each unit is judged by its last line. A list's item declined goes on with the next item; any
    // other unit declined, or a list whose last item did not print, ends the report unclosed.
    for (const BlocoDAVOS &bloco : BlocosDAVOS(dados)) {
        const bool item = bloco.tipo == BlocoDAVOS::Tipo::Servico || bloco.tipo == BlocoDAVOS::Tipo::Peca;
        for (;;) {
            std::string r;
            // A retry starts again from the block's first line, so lines that had already come out
            // are printed twice.
            for (const std::string &linha : bloco.linhas)
                r = rel.Linha(linha);
            if (r == "OK")
                break;
            if (item ? erroECF(r) : erroRelatorio(r))
                continue;
            // With three services, declining the second leaves it off the paper and goes on to the
            // third; declining the third returns false.
            if (!item || bloco.ultimoDaLista)
                return false;
            break;
        }
    }

    for (;;) {
        const std::string r = rel.Fecha();
        if (r == "OK")
            break;
        if (!erroECF(r))
            return false;
    }
    // Taken after the closing succeeded, so it is the time reported by then and not that of the
    // opening.
    impressao.dataHora = rel.DataHora();
    return true;
}

void GravaImpressaoDAVOS(app::TContexto &contexto, platform::db::Conexao &servidor, const DadosDAVOS &d,
                         const ImpressaoDAVOS &impressao) {
    auto &local = contexto.frmmodulo->Local();

    // Both databases in their transactions: the till's rows are committed only with the order's update
    // in reach, and the order is updated only once the till's rows stand.
    Transaction tl(local);
    Transaction ts(servidor);
    backoffice::GravaRelatorioGerencial(contexto, impressao);
    // A number that already has its DAV row, such as one given before this print, only gets the
    // COO of the report; otherwise the row is created with it.
    Query existe(local, "select count(*) N from DAV where numero = :numero");
    existe.bind(":numero", d.numero).exec();
    if (existe.next() && existe.inteiro("N") > 0)
        Query(local, "update DAV set COO = :COO where numero = :numero")
            .bind(":COO", impressao.coo)
            .bind(":numero", d.numero)
            .exec();
    else
        // Keyed by its number, as the list's rows: reports on the receipt printer share their COO until the
        // next coupon, so the coupon key would repeat.
        GravaDAV(contexto, local, d.numero, d.numero, impressao.coo, "OS", d.ordem.total);

    // The dav column is written only on a reprint. On a first print no number is being replaced,
    // so the stored list stays as it is.
    Query u(servidor,
            d.ordem.davImpresso == 1
                ? "update c000051\nset dav_impresso = 1, dav_atual = :dav_atual, dav = :dav\n"
                  "where codigo = :codigo"
                : "update c000051\nset dav_impresso = 1, dav_atual = :dav_atual\nwhere codigo = :codigo");
    u.bind(":dav_atual", d.numero).bind(":codigo", d.ordem.codigo);
    // Bound only here because the first-print statement has no :dav. Reprinting an order with
    // davAtual 12 and dav "10,11" under the new number 13 stores dav_atual 13 and dav "12,10,11".
    if (d.ordem.davImpresso == 1)
        // The number this print replaces, before the earlier ones (no empty entry when there are none).
        u.bind(":dav", d.ordem.dav.empty() ? d.ordem.davAtual : d.ordem.davAtual + "," + d.ordem.dav);
    u.exec();
    tl.commit();
    ts.commit();
}

} // namespace zv::orders
