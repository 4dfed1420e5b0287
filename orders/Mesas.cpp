/*
 * Reads the open restaurant tables from the server database and passes one on, either to the sale
 * screen or to a printed conference sheet. CabecaDaMesa and ItensMesa supply the head row and the
 * orders for the sheet, and ItensMesa is also the reader EntregaMesa leaves with the import
 * control. The sheet is built once, through small functions that send each line to the receipt
 * printer or gather it for a PDF. An answer of "OK" or an error text is carried from step to step,
 * and the head row is updated after the paper feed or the PDF has succeeded.
 */
#include "orders/Mesas.h"

#include "app/Contexto.h"
#include "app/DANFCe.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "backoffice/RelatorioGerencial.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/report/ImpressaoOuPdf.h"
#include "platform/report/Report.h"
#include "sale/ControleImportacao.h"
#include "sale/ReceiptPrinter.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zv::orders {

using platform::db::Query;

// The sheet's PDF layout, compiled into the library from impConferenciaMesa.fr3.
std::string_view ModeloConferenciaMesa();

namespace {

// Pads or cuts to exactly n columns. The work is done on a QString because an accented letter
// takes two bytes in UTF-8 but one column on paper.
std::string esquerda(const std::string &texto, int n) {
    QString t = QString::fromStdString(texto);
    return t.leftJustified(n, QLatin1Char(' '), true).toStdString();
}
std::string direita(const std::string &texto, int n) {
    return QString::fromStdString(texto).rightJustified(n, QLatin1Char(' '), true).toStdString();
}
// Pads but does not cut: "7" with n = 3 gives "007", while a text longer than n stays whole.
// Blanks around the value are removed first, so they don't count as digits.
std::string zeros(const std::string &texto, int n) {
    return QString::fromStdString(texto).trimmed().rightJustified(n, QLatin1Char('0')).toStdString();
}

// The width in characters that the column sums and the centring of the sheet rely on.
constexpr int kColunas = 48;
const std::string kTracos(kColunas, '-');

// The sheet's lines, as the receipt printer takes them, kept as a PDF in the PDF folder; its path.
std::string GravaFolhaPdf(const std::vector<std::string> &folha, const std::string &nome) {
    QStringList linhas;
    for (const auto &l : folha)
        linhas << QString::fromStdString(l);
    platform::report::Report r;
    const std::string_view modelo = ModeloConferenciaMesa();
    r.loadFromText(QString::fromUtf8(modelo.data(), static_cast<qsizetype>(modelo.size())),
                   QStringLiteral("impConferenciaMesa"));
    // The layout gets the whole sheet as one variable, with the lines separated by line feeds.
    r.setVariable(QStringLiteral("linhas"), linhas.join('\n'));
    r.prepare();
    return platform::report::keepAsPdf(r, QString::fromStdString(app::PastaPDF()),
                                       QString::fromStdString(nome))
        .toStdString();
}

} // namespace

// The join leaves out a table without orders. A table whose orders are all cancelled still
// appears, with a consumption of 0.
std::vector<MesaAberta> MesasAbertas(platform::db::Conexao &servidor) {
    // The consumption counts what the sheet totals: the orders not cancelled.
    Query q(servidor, "select sum(case when r000002.cancelado = 0 then r000002.total else 0 end) soma,\n"
                      "r000001.codigo, r000001.data, r000001.hora\n"
                      "from r000001, r000002\n"
                      "where r000001.codigo = r000002.cod_mesa\n"
                      "group by r000001.codigo, r000001.data, r000001.hora\n"
                      "order by r000001.codigo");
    q.exec();
    std::vector<MesaAberta> lista;
    while (q.next())
        lista.push_back({static_cast<int>(q.inteiro("codigo")), q.value("data").toDate(),
                         q.value("hora").toTime(), q.real("soma")});
    return lista;
}

// A number without a row comes back with `existe` false and empty fields, not as an error.
CabecaMesa CabecaDaMesa(platform::db::Conexao &servidor, int numero) {
    Query q(servidor, "select * from r000001\nwhere codigo = :numero");
    q.bind(":numero", numero).exec();
    CabecaMesa c;
    if (!q.next())
        return c;
    c.existe = true;
    c.ecf = q.texto("ecf");
    c.cer = q.texto("cer");
    c.coo = q.texto("coo");
    c.data = q.value("data").toDate();
    c.hora = q.value("hora").toTime();
    return c;
}

// Cancelled orders are included with their flag, so a caller that adds up totals has to skip them
// itself. An order whose product code is not in c000025 drops out through the join.
std::vector<sale::ItemImportado> ItensMesa(platform::db::Conexao &servidor, int numero) {
    // The order row has a produto column of its own: the catalogue's name is read by its alias.
    Query q(servidor, "select r000002.*, C000025.produto produto_cadastro, C000025.unidade,\n"
                      "c000025.cst, c000025.aliquota, c000025.codbarra\n"
                      "from r000002, c000025\n"
                      "where r000002.cod_produto = c000025.codigo\n"
                      "and r000002.cod_mesa = :numero\n"
                      "order by r000002.codigo");
    q.bind(":numero", numero).exec();
    std::vector<sale::ItemImportado> itens;
    while (q.next()) {
        sale::ItemImportado it;
        it.codigo = QString::fromStdString(q.texto("cod_produto")).trimmed().toInt();
        it.produto = q.texto("produto_cadastro");
        // A blank catalogue name falls back to the name stored with the order.
        if (it.produto.empty())
            it.produto = q.texto("produto");
        it.unidade = q.texto("unidade");
        it.cst = q.texto("cst");
        it.aliquota = QString::fromStdString(q.texto("aliquota")).trimmed().replace(',', '.').toDouble();
        it.codbarra = q.texto("codbarra");
        it.qtde = q.real("qtde");
        it.unitario = base::Currency::FromDouble(q.real("unitario"));
        it.total = base::Currency::FromDouble(q.real("total"));
        it.cancelado = static_cast<int>(q.inteiro("cancelado"));
        // The order row's own code, not the table number, so the item can be traced back to its
        // row in r000002.
        it.pedido = static_cast<int>(q.inteiro("codigo"));
        it.forma_pagamento = q.texto("forma_pagamento");
        itens.push_back(std::move(it));
    }
    return itens;
}

std::string TextoCabecalhoMesa(const CabecaMesa &c, int numero) {
    return "ECF: " + zeros(c.ecf, 3) + " - Conferência de Mesa - " + "CER No. " + zeros(c.cer, 4) + " - " +
           "COO No. " + zeros(c.coo, 6) + " - Mesa: " + zeros(std::to_string(numero), 6);
}

// Sets everything the sale screen takes over in one go: the kind of document, the number, the
// header text and the items. `itens` is taken by value and moved, so a caller that no longer needs
// its list can move it in.
void EntregaMesa(sale::ControleImportacao &importacao, int numero, bool comanda, const CabecaMesa &cabeca,
                 std::vector<sale::ItemImportado> itens) {
    auto &v = importacao.modulo();
    importacao.DocumentoEntregue() = comanda ? sale::TipoImportacao::Comanda : sale::TipoImportacao::Mesa;
    v.NumeroMesa = numero;
    v.CabecalhoMesa = TextoCabecalhoMesa(cabeca, numero);
    importacao.ItensImportados = std::move(itens);
    // Lets the import control read the table again later, on the connection it passes. The number
    // is captured by value because this call will have ended by then.
    importacao.LeDocumento = [numero](platform::db::Conexao &s) { return ItensMesa(s, numero); };
}

// `r` holds the last answer, "OK" or the printer's error text, and decides whether the next steps
// run. The lambdas hide the choice between printer and PDF, so the numbered steps are the same for
// both.
void ImprimeConferenciaMesa(sale::ControleImportacao &s, int numero) {
    auto &v = s.modulo();
    const std::string porta = s.principal().PortaImpressora;
    auto &impressora = s.impressora();
    // Without a receipt printer the lines are gathered and kept as a PDF once the paper would be fed.
    const bool semImpressora = s.principal().TipoImpressora != app::TImpressora::NaoFiscal;
    std::vector<std::string> folha;
    std::string pdf;
    const auto linha = [&](const std::string &texto) {
        if (!semImpressora)
            return impressora.ImprimeLinha(porta, texto);
        folha.push_back(texto);
        return std::string("OK");
    };
    const auto centralizada = [&](const std::string &texto) {
        if (!semImpressora)
            return impressora.ImprimeLinhaCentralizada(porta, texto);
        // Counted in characters, not bytes: the 19 of "CONFERÊNCIA DE MESA" leave 29 free columns
        // and a margin of 14. A text wider than the sheet gets no margin.
        const int margem = std::max<int>(0, (kColunas - QString::fromStdString(texto).size()) / 2);
        folha.push_back(std::string(margem, ' ') + texto);
        return std::string("OK");
    };
    // Feeding the paper ends the sheet, so this is where the gathered lines are written out and
    // `pdf` gets its path.
    const auto avanca = [&] {
        if (!semImpressora)
            return impressora.AvancaPapel(porta);
        pdf = GravaFolhaPdf(folha, "ConferenciaMesa_" + std::to_string(numero));
        return std::string("OK");
    };
    // True means that the operator wants another attempt.
    const auto pergunta = [&](const char *inicio, const std::string &resultado) {
        return s.dialogos().CaixaMensagem(std::string(inicio) + "\rMensagem: " + resultado +
                                              "\rDeseja tentar outra vez?",
                                          "Erro", platform::ui::InfoDialogo::Tipo::Erro, true);
    };
    const auto proximoNumero = [&] { return backoffice::ProximoNumeroRecibo(s.conexao()); };
    const auto linhas = [&](const std::vector<std::string> &textos) {
        std::string r = "OK";
        for (const auto &t : textos)
            r = linha(t);
        return r;
    };

    // 2. The title and the numbers.
    std::string r, coo;
    // Each attempt takes a new receipt number, and `coo` keeps the one of the last attempt. That
    // number is written to the head row at the end.
    for (;;) {
        r = centralizada("CONFERÊNCIA DE MESA");
        coo = proximoNumero();
        if (r == "OK" || !pergunta("Erro no ECF!", r))
            break;
    }
    if (r == "OK") {
        // A further number, separate from `coo`, shared by GNF and GRG.
        v.GNF = proximoNumero();
        v.GRG = v.GNF;
    }
    // 3. The head.
    const CabecaMesa cabeca = CabecaDaMesa(s.BaseServidor(), numero);
    while (r == "OK") {
        r = linhas({"********    AGUARDE A EMISSAO DO CUPOM *********", kTracos,
                    "Numero da Mesa: " + std::to_string(numero),
                    "Abertura......: " + cabeca.data.toString(QStringLiteral("dd/MM/yyyy")).toStdString() +
                        " " + cabeca.hora.toString(QStringLiteral("hh:mm:ss")).toStdString()});
        if (r == "OK" || !pergunta("Erro na impressão do relatório gerencial!", r))
            break;
    }
    // 4. The items.
    const std::vector<sale::ItemImportado> itens = ItensMesa(s.BaseServidor(), numero);
    // Summed in whole cents, so that many items do not build up a binary rounding error.
    long long total = 0;
    // A table without items goes straight to its total of 0,00.
    if (r == "OK" && !itens.empty()) {
        r = linhas({kTracos, "Item Codigo        Descricao",
                    "                    Qtde Un.  Vl.Unit    Vl.Item", kTracos});
        int n = 0;
        for (const auto &it : itens) {
            ++n;
            if (it.cancelado == 0)
                total += std::llround(it.total.ToDouble() * 100);
            // A cancelled item is printed with its mark but stays out of the total. The mark takes
            // 16 of the 30 name columns, leaving 14 for the product.
            const std::string nome = (it.cancelado != 0 ? "** CANCELADO ** " : "") + it.produto;
            for (;;) {
                // Both lines fill the 48 columns: 3 + 1 + 13 + 1 + 30 for the first, 14 + 10 + 2 +
                // 1 + 10 + 11 for the second. A change to one width has to be balanced by another
                // in the same line.
                r = linhas({zeros(std::to_string(n), 3) + " " + zeros(std::to_string(it.codigo), 13) + " " +
                                esquerda(nome, 30),
                            std::string(14, ' ') +
                                direita(base::FormatarValorBr(it.qtde, "###,###,##0.000"), 10) +
                                esquerda(it.unidade, 2) + " " +
                                direita(base::FormatarValorBr(it.unitario, "###,###,##0.000"), 10) +
                                direita(base::FormatarValorBr(it.total, "###,###,##0.00"), 11)});
                if (r == "OK" || !pergunta("Erro no ECF!", r))
                    break;
            }
        }
    }
    // 5. The total of the orders not cancelled.
    while (r == "OK") {
        r = linhas({kTracos, "                               Total:" +
                                 direita(base::FormatarValorBr(total / 100.0, "###,###,##0.00"), 11)});
        if (r == "OK" || !pergunta("Erro na impressão do relatório gerencial!", r))
            break;
    }
    // 6. The closing line, the paper and the head row.
    r = linha("*******   AGUARDE A EMISSAO DO CUPOM ********");
    // From here on a failure returns before the update below, so the head row keeps its former COO
    // and CER.
    if (r != "OK")
        return;
    for (;;) {
        r = avanca();
        if (r == "OK" || !pergunta("Erro no ECF!", r))
            break;
    }
    if (r != "OK")
        return;
    v.CER = "-1";
    Query(s.BaseServidor(), "update r000001 set COO = :coo,\nCER = :cer,\necf = '01'\nwhere codigo = :numero")
        .bind(":coo", coo)
        .bind(":cer", v.CER)
        .bind(":numero", numero)
        .exec();
    // The path is set only when the sheet went to a PDF; after a printed sheet there is nothing to
    // tell.
    if (!pdf.empty()) {
        s.contexto().logs.Log("Conferência de Mesa gravada em " + pdf);
        s.dialogos().CaixaMensagem(
            "Sem impressora. O relatório \"Conferência de Mesa\" foi gravado em PDF:\n" + pdf, "Zorvana",
            platform::ui::InfoDialogo::Tipo::Info);
    }
}

} // namespace zv::orders
