/*
 * Keeps an open sale in the database so that it can be resumed after the program stops. The
 * coupon's CUPOM_TEMP row holds its steps, consumer, document, import and cancellation,
 * CUPOM_ITEM_TEMP holds its items, and the till's PARAMETROS row holds the reservation and the
 * open mark. Updates and direct reads of CUPOM_TEMP go through NaInstancia, which limits them to
 * this store's instance. These methods insert no coupon or item row: the row has to exist already,
 * and an update without one changes nothing and raises no error of its own. On resuming, LerCupom
 * rebuilds the coupon with its items and issued document, while a note still in doubt, the import
 * and the reservation have readers of their own.
 */
#include "sale/RecoveryStore.h"

#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/CupomItem.h"
#include "sale/DadosRecuperacao.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace zv::sale {

using platform::db::Query;

namespace {

// A step's name as callers give it, and the complete statement that marks it.
struct Etapa {
    std::string_view nome;
    const char *sql;
};

// The statements are fixed texts: the step name only chooses one, it never reaches the SQL.
constexpr std::array<Etapa, 5> kEtapas = {{
    {"TOTALIZADO", "update cupom_temp set totalizado = 1"},
    {"PAGO1", "update cupom_temp set PAGO1 = 1"},
    {"PAGO2", "update cupom_temp set PAGO2 = 1"},
    {"PAGO3", "update cupom_temp set PAGO3 = 1"},
    {"FINALIZADO", "update cupom_temp set FINALIZADO = 1"},
}};

// A NUMERIC column's value as the double nearest its decimal digits: the engine hands it over as a double
// computed from its scaled integer (0,355 as 0.35500000000000004), which the coupon never held.
double naEscala(double valor, int casas) {
    const double escala = std::pow(10.0, casas);
    // With 4 places, 0.35500000000000004 becomes about 3550, rounds to 3550 and divides back to
    // 0.355. Halves round away from zero.
    return std::round(valor * escala) / escala;
}

// DOC_AUTORIZADA of a note sent without a final answer (0 and 1: a document issued).
constexpr int kNotaSemResposta = -1;
// Sent, and answered in a way that keeps it possibly valid (an authorisation whose files failed after it).
constexpr int kNotaRespondida = -2;
// DOC_CANCELAMENTO of a cancellation asked and not answered yet (a registered one keeps its protocol).
constexpr const char *kCancelamentoPedido = "PEDIDO";

} // namespace

// A row whose INSTANCIA is NULL counts as the fiscal instance's. The prefix qualifies the column
// where several tables are joined: "t." gives COALESCE(t.INSTANCIA, ...).
std::string RecoveryStore::CondicaoInstancia(const std::string &prefixo) const {
    // Both numbers are the program's own, never typed text.
    return "COALESCE(" + prefixo + "INSTANCIA, " + std::to_string(kInstanciaFiscal) +
           ") = " + std::to_string(instancia_);
}

// Appends the instance condition at the very end, so the statement passed in must not end in an
// ORDER BY. An existing condition must not hold a bare OR either: AND binds tighter, and the
// instance would then limit just its last part.
Query RecoveryStore::NaInstancia(const std::string &sql) {
    // The word is looked for with a space on both sides, in any case. "DELETE FROM CUPOM_TEMP" has
    // none and gets " where "; the update in MarcaNotaRespondida has one and gets " and ".
    const bool temWhere = QString::fromStdString(sql).contains(QLatin1String(" where "), Qt::CaseInsensitive);
    return Query(conexao_, sql + (temWhere ? " and " : " where ") + CondicaoInstancia());
}

// The name must match exactly, upper case included; an unknown one changes nothing. Steps are only
// ever set here, never taken back, so marking one twice does no harm.
void RecoveryStore::TEMP_EDIT(const std::string &etapa) {
    for (const auto &e : kEtapas)
        if (e.nome == etapa) {
            NaInstancia(e.sql).exec();
            return;
        }
}

// The order matters: ApagaItensEncerrados spares the items whose coupon still has a CUPOM_TEMP
// row, so run first it would leave this coupon's items behind.
void RecoveryStore::ApagaTemp() {
    EncerraTemp();
    ApagaItensEncerrados();
}

// Ends the coupon by its row alone. Its items stay in CUPOM_ITEM_TEMP until ApagaItensEncerrados
// runs, and LerItens no longer returns them because their coupon row is gone.
void RecoveryStore::EncerraTemp() {
    NaInstancia("DELETE FROM CUPOM_TEMP").exec();
    // The mark goes with the row: left "SIM" without it, the next start would take it for a coupon whose
    // rows were lost and record one more, empty and cancelled, under a new number.
    MarcaPdvAberto(false);
}

// Not limited to this instance: an item stays while a CUPOM_TEMP row of either instance has its
// number, so clearing one instance keeps the other's open coupon whole.
void RecoveryStore::ApagaItensEncerrados() {
    Query(conexao_, "DELETE FROM CUPOM_ITEM_TEMP item WHERE NOT EXISTS (SELECT 1 FROM CUPOM_TEMP t WHERE "
                    "t.NUMERO = item.COD_CUPOM)")
        .exec();
}

// Rebuilds the item list in the order of the coupon. The join to the product is a left one, so an
// item whose product is no longer registered is still returned. A failure to read an item's DADOS
// is logged, if a log was given, and doesn't drop the item.
std::vector<ItemCupom> RecoveryStore::LerItens(const Log &log) {
    using base::Currency;
    // A discount row's key is its item's key and a letter, so it sorts after the row it belongs to.
    // Only the rows under the recovery row's number: a sold coupon's rows wait for the next opening.
    Query q(conexao_, "select item.*, prod.nome as produto from cupom_item_temp item left join estoque prod "
                      "on item.cod_produto = prod.codigo where exists (select 1 from cupom_temp t where "
                      "t.numero = item.cod_cupom and " +
                          CondicaoInstancia("t.") + ") order by item.item, item.cancelado, item.codigo");
    q.exec();
    std::vector<ItemCupom> itens;
    while (q.next()) {
        ItemCupom i;
        i.numero = static_cast<int>(q.inteiro("ITEM"));
        i.codigo = q.texto("COD_PRODUTO");
        // With no product name to show, the item is named by its product code.
        i.descricao = q.isNull("PRODUTO") ? i.codigo : q.texto("PRODUTO");
        // Rounded to 4 places here and the rate to 2 below, while the money values go through
        // Currency.
        i.quantidade = naEscala(q.real("QTDE"), 4);
        i.unitario = Currency::FromDouble(q.real("VALOR_UNITARIO"));
        i.desconto = Currency::FromDouble(q.real("VALOR_DESCONTO"));
        i.acrescimo = Currency::FromDouble(q.real("VALOR_ACRESCIMO"));
        i.total = Currency::FromDouble(q.real("VALOR_TOTAL"));
        i.aliquota = naEscala(q.real("ALIQUOTA"), 2);
        i.cst = q.texto("CST");
        i.unidade = q.texto("UNIDADE");
        i.cancelado = q.inteiro("CANCELADO") != 0;
        // The row's own key tells a discount row from its item. It is trimmed first, since
        // trailing blanks would hide the suffix letter.
        i.descontoDoItem = QString::fromStdString(q.texto("CODIGO")).trimmed().endsWith(kSufixoDescontoItem);
        i.custo = Currency::FromDouble(q.real("VALOR_CUSTO"));
        // The variant and barcode the row keeps: the sale's records take them from the resumed item.
        i.tamanho = q.texto("TAMANHO");
        i.cor = q.texto("COR");
        i.grade = q.inteiro("GRADE") != 0;
        i.codBarras = q.texto("GRADE_CODBARRAS");
        i.abastecimento = q.isNull("NUMABAST") ? 0 : static_cast<int>(q.inteiro("NUMABAST"));
        // The name as registered (a variant's own), the groups and fiscal columns; a row without them (an
        // older version's) names the item by its product.
        const std::string produto = i.descricao;
        const std::string cupom = base::Aparar(q.texto("COD_CUPOM"));
        if (!q.isNull("DADOS"))
            if (const std::string motivo = LerDadosDoItem(q.texto("DADOS"), cupom, i); !motivo.empty() && log)
                log("Dados de recuperação do item " + std::to_string(i.numero) + " do cupom " + cupom +
                    " não lidos: " + motivo);
        // An item is not left without a name when the saved data brings none.
        if (i.descricao.empty())
            i.descricao = produto;
        itens.push_back(std::move(i));
    }
    return itens;
}

// Position 0 says that a row exists; 1 to 5 follow the column order of the SELECT, so the two must
// change together. A coupon totalled with its first payment made gives true, true, true, false,
// false, false. No row at all gives nullopt, which is different from a coupon with no step done.
std::optional<std::array<bool, 6>> RecoveryStore::LerStatus() {
    Query q = NaInstancia("SELECT TOTALIZADO, PAGO1, PAGO2, PAGO3, FINALIZADO FROM CUPOM_TEMP");
    q.exec();
    if (!q.next())
        return std::nullopt;
    std::array<bool, 6> s{};
    s[0] = true;
    // Column i - 1 fills position i. NULL, as in a step never marked, reads as not done.
    for (int i = 1; i <= 5; ++i)
        s[static_cast<size_t>(i)] = !q.value(i - 1).isNull() && q.value(i - 1).toInt() == 1;
    return s;
}

// Without a value it empties the document columns, after which neither LerDocumento nor
// LerNotaEnviada finds anything, as both need DOC_TIPO. With a value it writes 1 or 0 in
// DOC_AUTORIZADA, replacing the -1 or -2 of a note in doubt, so the row stops being a pending note
// and becomes an issued document.
void RecoveryStore::GuardaDocumento(const std::optional<DocumentoGuardado> &g) {
    if (!g) {
        NaInstancia("update cupom_temp set DOC_TIPO = NULL, DOC_NUMERO = NULL, DOC_ARQUIVO = NULL, "
                    "DOC_CHAVE = NULL, DOC_PROTOCOLO = NULL, DOC_AUTORIZADA = NULL, DOC_CONTINGENCIA = NULL")
            .exec();
        return;
    }
    // The sucesso flag has no column; LerDocumento sets it again on reading.
    const DocumentoEmitido &d = g->documento;
    NaInstancia("update cupom_temp set DOC_TIPO = :TIPO, DOC_NUMERO = :NUMERO, DOC_ARQUIVO = :ARQUIVO, "
                "DOC_CHAVE = :CHAVE, DOC_PROTOCOLO = :PROTOCOLO, DOC_AUTORIZADA = :AUTORIZADA, "
                "DOC_CONTINGENCIA = :CONTINGENCIA")
        .bind(":TIPO", static_cast<int>(g->tipo))
        .bind(":NUMERO", d.numero)
        .bind(":ARQUIVO", d.caminho)
        .bind(":CHAVE", d.chave)
        .bind(":PROTOCOLO", d.protocolo)
        .bind(":AUTORIZADA", d.autorizada ? 1 : 0)
        .bind(":CONTINGENCIA", d.contingencia ? 1 : 0)
        .exec();
}

namespace {

// Text columns of the recovery row kept from a value's fields, each cut to its width.
template <typename T> struct ColunaTexto {
    const char *coluna;
    // The pointer to member lets one table serve both ways: GuardaCupom reads the field through it
    // and LerCupom writes it. A line added to a table is therefore saved and restored together,
    // provided the database has the column.
    std::string T::*campo;
    // Applied on saving, in QString characters and not bytes: "São" counts as 3 although its UTF-8
    // form takes 4 bytes, so a cut never splits an accented letter's bytes.
    int largura;
};

// The consumer's columns (as wide as the customer's own).
const ColunaTexto<ConsumidorCupom> kColunasConsumidor[] = {
    {"DEST_CODIGO", &ConsumidorCupom::codigo, 20},
    {"DEST_NOME", &ConsumidorCupom::nome, 100},
    {"DEST_CPF", &ConsumidorCupom::cpf, 20},
    {"DEST_EMAIL", &ConsumidorCupom::email, 50},
    {"DEST_ENDERECO", &ConsumidorCupom::endereco, 100},
    {"DEST_NUMERO", &ConsumidorCupom::numero, 100},
    {"DEST_COMPLEMENTO", &ConsumidorCupom::complemento, 100},
    {"DEST_BAIRRO", &ConsumidorCupom::bairro, 100},
    {"DEST_CIDADE", &ConsumidorCupom::cidade, 100},
    {"DEST_COD_MUNICIPIO", &ConsumidorCupom::codMunicipio, 20},
    {"DEST_UF", &ConsumidorCupom::uf, 2},
    {"DEST_CEP", &ConsumidorCupom::cep, 50},
};

// The receipt's identification: the customer's document, name, and address with district, city and state.
const ColunaTexto<IdentificacaoCupom> kColunasIdentificacao[] = {
    {"CONSUMIDOR_CPF", &IdentificacaoCupom::ConsumidorCPF, 20},
    {"CONSUMIDOR_NOME", &IdentificacaoCupom::ConsumidorNome, 100},
    {"CONSUMIDOR_ENDERECO", &IdentificacaoCupom::ConsumidorEndereco, 310},
};

// The vehicle as typed (its seller is never given); whether it was given is INFORMA_PLACA.
const ColunaTexto<VeiculoCupom> kColunasVeiculo[] = {
    {"PLACA", &VeiculoCupom::Placa, 100},
    {"KM", &VeiculoCupom::Km, 100},
    {"MOTORISTA", &VeiculoCupom::Motorista, 100},
};

} // namespace

// Writes the coupon's consumer, identification and vehicle in one update, with the rest packed in
// DADOS by DadosDoCupom. Items, document and step marks are not touched; they have their own
// writers.
void RecoveryStore::GuardaCupom(const Cupom &c) {
    // These two columns come first so that the lambda can put a comma before each column it adds.
    std::string sql = "update cupom_temp set INFORMA_PLACA = :INFORMA_PLACA, DADOS = :DADOS";
    const auto colunas = [&sql](const auto &tabela) {
        for (const auto &k : tabela)
            sql += std::string(", ") + k.coluna + " = :" + k.coluna;
    };
    colunas(kColunasConsumidor);
    colunas(kColunasIdentificacao);
    colunas(kColunasVeiculo);
    // The text must be complete before the query is made from it. The same three tables then
    // supply the values, so each placeholder added above gets its own.
    Query q = NaInstancia(sql);
    const auto ligar = [&q](const auto &tabela, const auto &valor) {
        // A value longer than its column is shortened instead of making the update fail: a DEST_UF
        // of three letters keeps the first two.
        for (const auto &k : tabela)
            q.bind((std::string(":") + k.coluna).c_str(),
                   QString::fromStdString(valor.*k.campo).left(k.largura).toStdString());
    };
    ligar(kColunasConsumidor, c.consumidor);
    ligar(kColunasIdentificacao, c.identificacao);
    ligar(kColunasVeiculo, c.veiculo);
    q.bind(":INFORMA_PLACA", c.veiculo.InformaPlaca ? 1 : 0).bind(":DADOS", DadosDoCupom(c));
    q.exec();
}

// Returns nullopt when this instance has no open row. Otherwise the coupon comes back even if its
// DADOS can't be read, since the reason is just logged. semConsumidor is the consumer to use when
// the row names none.
std::optional<Cupom> RecoveryStore::LerCupom(const ConsumidorCupom &semConsumidor, const Log &log) {
    Query q = NaInstancia("SELECT * FROM CUPOM_TEMP");
    q.exec();
    if (!q.next())
        return std::nullopt;
    Cupom c;
    // Set before DADOS is read, because the coupon is handed to LerDadosDoCupom with its number
    // already in place.
    c.numero = base::Aparar(q.texto("NUMERO"));
    // The day and time the coupon opened, as its row keeps them (a coupon resumed the next day keeps its
    // date).
    c.abertura = QDateTime(q.value("DATA").toDate(), q.value("HORA").toTime());
    const auto ler = [&q](const auto &tabela, auto &valor) {
        for (const auto &k : tabela)
            valor.*k.campo = q.texto(k.coluna);
    };
    ler(kColunasConsumidor, c.consumidor);
    // A row that names nobody (an older version's) keeps the consumer the session has.
    if (q.isNull("DEST_CODIGO") && q.isNull("DEST_CPF"))
        c.consumidor = semConsumidor;
    ler(kColunasIdentificacao, c.identificacao);
    ler(kColunasVeiculo, c.veiculo);
    c.veiculo.InformaPlaca = !q.isNull("INFORMA_PLACA") && q.inteiro("INFORMA_PLACA") != 0;
    // A DADOS that is not this coupon's, or not whole, gives nothing: the coupon resumes with the seller
    // and payments unset rather than another sale's.
    if (!q.isNull("DADOS"))
        if (const std::string motivo = LerDadosDoCupom(q.texto("DADOS"), c); !motivo.empty() && log)
            log("Dados de recuperação do cupom " + c.numero + " não lidos: " + motivo);
    // The items come from a query of their own, which finds them through the same instance's row.
    c.itens = LerItens(log);
    // Filled just for an issued document. A note sent without a settled answer leaves the coupon
    // without one, and the caller has to ask LerNotaEnviada about it.
    if (auto guardado = LerDocumento()) {
        c.documento = guardado->documento;
        c.tipoDocumento = guardado->tipo;
    }
    return c;
}

// Zeros are stored as zeros and not as NULL, so LerDescAcre can tell a coupon given no discount
// from one whose values were never saved.
void RecoveryStore::GuardaDescAcre(const DescAcreGuardado &d) {
    NaInstancia("update cupom_temp set DESCONTO_CUPOM = :DESCONTO, ACRESCIMO_CUPOM = :ACRESCIMO")
        .bind(":DESCONTO", d.desconto.ToDouble())
        .bind(":ACRESCIMO", d.acrescimo.ToDouble())
        .exec();
}

// Gives nullopt when both columns are NULL. With one filled the other counts as zero: a discount
// of 5.00 and a NULL surcharge read as 5.00 and 0.
std::optional<RecoveryStore::DescAcreGuardado> RecoveryStore::LerDescAcre() {
    Query q = NaInstancia("SELECT DESCONTO_CUPOM, ACRESCIMO_CUPOM FROM CUPOM_TEMP");
    q.exec();
    if (!q.next() || (q.isNull("DESCONTO_CUPOM") && q.isNull("ACRESCIMO_CUPOM")))
        return std::nullopt;
    DescAcreGuardado d;
    d.desconto = base::Currency::FromDouble(q.isNull("DESCONTO_CUPOM") ? 0 : q.real("DESCONTO_CUPOM"));
    d.acrescimo = base::Currency::FromDouble(q.isNull("ACRESCIMO_CUPOM") ? 0 : q.real("ACRESCIMO_CUPOM"));
    return d;
}

// Returns an issued document, authorised or not. The marks -1 and -2 are turned away, because such
// a note may or may not be valid and must not be resumed as issued.
std::optional<RecoveryStore::DocumentoGuardado> RecoveryStore::LerDocumento() {
    Query q =
        NaInstancia("SELECT DOC_TIPO, DOC_NUMERO, DOC_ARQUIVO, DOC_CHAVE, DOC_PROTOCOLO, DOC_AUTORIZADA, "
                    "DOC_CONTINGENCIA FROM CUPOM_TEMP");
    q.exec();
    if (!q.next() || q.isNull("DOC_TIPO") || q.inteiro("DOC_AUTORIZADA") == kNotaSemResposta ||
        q.inteiro("DOC_AUTORIZADA") == kNotaRespondida)
        return std::nullopt;
    const long long tipo = q.inteiro("DOC_TIPO");
    // Checked before the cast, so a stored number outside the enum is treated as no document. The
    // test needs NFCe to stay the lowest value and Comprovante the highest; a kind added outside
    // them would not be read back.
    if (tipo < static_cast<int>(TipoDocumento::NFCe) || tipo > static_cast<int>(TipoDocumento::Comprovante))
        return std::nullopt;
    DocumentoGuardado g;
    g.tipo = static_cast<TipoDocumento>(tipo);
    DocumentoEmitido &d = g.documento;
    // Not stored: a row that gets this far holds a document that was issued.
    d.sucesso = true;
    d.numero = static_cast<int>(q.inteiro("DOC_NUMERO"));
    d.caminho = q.texto("DOC_ARQUIVO");
    d.chave = q.texto("DOC_CHAVE");
    d.protocolo = q.texto("DOC_PROTOCOLO");
    d.autorizada = q.inteiro("DOC_AUTORIZADA") != 0;
    d.contingencia = q.inteiro("DOC_CONTINGENCIA") != 0;
    return g;
}

// For a caller with no transaction open; with one open it throws before writing anything.
void RecoveryStore::GuardaNotaEnviada(const NotaEnviada &nota) {
    // The row must stand, committed, before the note leaves: never written inside a caller's transaction.
    if (conexao_.EmTransacao())
        throw std::logic_error("GuardaNotaEnviada dentro de uma transação");
    gravaNotaEnviada(nota);
}

// For a caller already in a transaction. The commit takes along whatever else was done in it, so
// the other changes must be complete before this call, and the caller can no longer roll them
// back.
void RecoveryStore::GuardaNotaEnviada(const NotaEnviada &nota, platform::db::Transaction &transacao) {
    gravaNotaEnviada(nota);
    transacao.commit();
}

// Records the note as sent and unanswered, with the number, file and key needed to find it again
// after a restart. The protocol is emptied and contingency set to 0, so that nothing of an earlier
// document in the row is taken for this note's.
void RecoveryStore::gravaNotaEnviada(const NotaEnviada &nota) {
    NaInstancia("update cupom_temp set DOC_TIPO = :TIPO, DOC_NUMERO = :NUMERO, DOC_ARQUIVO = :ARQUIVO, "
                "DOC_CHAVE = :CHAVE, DOC_PROTOCOLO = NULL, DOC_AUTORIZADA = :PENDENTE, "
                "DOC_CONTINGENCIA = 0")
        .bind(":TIPO", static_cast<int>(TipoDocumento::NFCe))
        .bind(":NUMERO", nota.numero)
        .bind(":ARQUIVO", nota.arquivo)
        .bind(":CHAVE", nota.chave)
        .bind(":PENDENTE", kNotaSemResposta)
        .exec();
}

// The counterpart of LerDocumento: with the same row, at most one of the two answers.
// DOC_AUTORIZADA at -1 gives a note with respondida false, -2 gives it with true, and 0 or 1 gives
// nullopt.
std::optional<RecoveryStore::NotaEnviada> RecoveryStore::LerNotaEnviada() {
    Query q =
        NaInstancia("SELECT DOC_TIPO, DOC_NUMERO, DOC_ARQUIVO, DOC_CHAVE, DOC_AUTORIZADA FROM CUPOM_TEMP");
    q.exec();
    if (!q.next() || q.isNull("DOC_TIPO") ||
        (q.inteiro("DOC_AUTORIZADA") != kNotaSemResposta && q.inteiro("DOC_AUTORIZADA") != kNotaRespondida) ||
        q.inteiro("DOC_TIPO") != static_cast<int>(TipoDocumento::NFCe))
        return std::nullopt;
    NotaEnviada n;
    n.numero = static_cast<int>(q.inteiro("DOC_NUMERO"));
    n.chave = q.texto("DOC_CHAVE");
    n.arquivo = q.texto("DOC_ARQUIVO");
    n.respondida = q.inteiro("DOC_AUTORIZADA") == kNotaRespondida;
    return n;
}

// Moves -1 to -2 and nothing else. The condition keeps an issued document's 0 or 1 from being
// turned back into a note in doubt, and makes a second call harmless.
void RecoveryStore::MarcaNotaRespondida() {
    NaInstancia("update cupom_temp set DOC_AUTORIZADA = :RESPONDIDA where DOC_AUTORIZADA = :PENDENTE")
        .bind(":RESPONDIDA", kNotaRespondida)
        .bind(":PENDENTE", kNotaSemResposta)
        .exec();
}

// Records where an imported sale came from. The order numbers go into one text column: 12 and 15
// are kept as "12,15", which LerImportacao splits again.
void RecoveryStore::GuardaImportacao(const ImportacaoGuardada &i) {
    QStringList pedidos;
    for (int p : i.pedidos)
        pedidos << QString::number(p);
    Query q =
        NaInstancia("update cupom_temp set IMPORTADO_TIPO = :TIPO, IMPORTADO_CODIGO = :CODIGO, "
                    "IMPORTADO_REFERENCIA = :REFERENCIA, IMPORTADO_DAV = :DAV, IMPORTADO_PEDIDOS = :PEDIDOS, "
                    "IMPORTADO_ANTERIOR = :ANTERIOR, IMPORTADO_COMPLETO = :COMPLETO");
    q.bind(":TIPO", static_cast<int>(i.tipo))
        .bind(":CODIGO", i.codigo)
        .bind(":REFERENCIA", i.referencia)
        .bind(":DAV", i.numeroDAV)
        .bind(":PEDIDOS", pedidos.join(',').toStdString())
        .bind(":COMPLETO", i.completo ? 1 : 0);
    // NULL stands for having no earlier value, which LerImportacao gives back as an unset optional
    // and not as an empty text.
    if (i.anterior)
        q.bind(":ANTERIOR", *i.anterior);
    else
        q.bindNull(":ANTERIOR");
    q.exec();
}

void RecoveryStore::GuardaPedidoModulo(const std::string &id) {
    NaInstancia("update cupom_temp set PEDIDO_MODULO = :PEDIDO").bind(":PEDIDO", id).exec();
}

// No row and no saved order both answer an empty text, so the caller can't tell them apart here.
std::string RecoveryStore::LerPedidoModulo() {
    Query q = NaInstancia("SELECT PEDIDO_MODULO FROM CUPOM_TEMP");
    q.exec();
    return q.next() && !q.isNull("PEDIDO_MODULO") ? q.texto("PEDIDO_MODULO") : std::string();
}

// A sale that wasn't imported has no IMPORTADO_TIPO and stays as it is.
void RecoveryStore::MarcaImportacaoCompleta() {
    NaInstancia("update cupom_temp set IMPORTADO_COMPLETO = 1 where IMPORTADO_TIPO is not null").exec();
}

// Gives nullopt for a coupon that wasn't imported. An import whose completo is false was recorded
// without being marked as finished, and the caller has to decide how to go on.
std::optional<RecoveryStore::ImportacaoGuardada> RecoveryStore::LerImportacao() {
    Query q = NaInstancia("SELECT IMPORTADO_TIPO, IMPORTADO_CODIGO, IMPORTADO_REFERENCIA, IMPORTADO_DAV, "
                          "IMPORTADO_PEDIDOS, IMPORTADO_ANTERIOR, IMPORTADO_COMPLETO FROM CUPOM_TEMP");
    q.exec();
    if (!q.next() || q.isNull("IMPORTADO_TIPO"))
        return std::nullopt;
    const long long tipo = q.inteiro("IMPORTADO_TIPO");
    // A kind outside the enum is treated as no import. The test relies on PreVenda being the
    // lowest value and OrdemServico the highest.
    if (tipo < static_cast<int>(TipoImportacao::PreVenda) ||
        tipo > static_cast<int>(TipoImportacao::OrdemServico))
        return std::nullopt;
    ImportacaoGuardada i;
    i.tipo = static_cast<TipoImportacao>(tipo);
    i.codigo = static_cast<int>(q.inteiro("IMPORTADO_CODIGO"));
    i.referencia = q.texto("IMPORTADO_REFERENCIA");
    i.numeroDAV = q.texto("IMPORTADO_DAV");
    // Empty parts are skipped, so an empty column gives an empty list and not a single order 0.
    for (const QString &p :
         QString::fromStdString(q.texto("IMPORTADO_PEDIDOS")).split(',', Qt::SkipEmptyParts))
        i.pedidos.push_back(p.trimmed().toInt());
    if (!q.isNull("IMPORTADO_ANTERIOR"))
        i.anterior = q.texto("IMPORTADO_ANTERIOR");
    i.completo = q.inteiro("IMPORTADO_COMPLETO") == 1;
    return i;
}

// One till row holds a reservation for each instance side by side: TIPO becomes RESERVA_TIPO for
// the fiscal instance and RESERVA_NF_TIPO otherwise.
std::string RecoveryStore::ColunaReserva(const char *coluna) const {
    // Fixed names only: the instance chooses the prefix, the caller one of its own column names.
    return std::string(instancia_ == kInstanciaFiscal ? "RESERVA_" : "RESERVA_NF_") + coluna;
}

// Kept in the till's PARAMETROS row and not in CUPOM_TEMP, so the reservation outlives the coupon
// row that EncerraTemp deletes. It stays until ApagaReserva or the next call to this method.
void RecoveryStore::GuardaReserva(const ReservaLocal &r) {
    QStringList pedidos;
    for (int p : r.pedidos)
        pedidos << QString::number(p);
    Query q(conexao_, "update parametros set " + ColunaReserva("TIPO") + " = :TIPO, " +
                          ColunaReserva("CODIGO") + " = :CODIGO, " + ColunaReserva("ANTERIOR") +
                          " = :ANTERIOR, " + ColunaReserva("FEITA") + " = :FEITA, " +
                          ColunaReserva("PEDIDOS") + " = :PEDIDOS where COD_CAIXA = :CAIXA");
    // Three flags share one FEITA number, the furthest state winning: sold is 3, else cancelled 2,
    // else made 1, else 0. A reservation both made and sold is stored as 3, and LerReserva sets
    // both flags again from it.
    q.bind(":TIPO", static_cast<int>(r.tipo))
        .bind(":CODIGO", r.codigo)
        .bind(":FEITA", r.vendido     ? 3
                        : r.cancelado ? 2
                        : r.feita     ? 1
                                      : 0)
        .bind(":PEDIDOS", pedidos.join(',').toStdString())
        .bind(":CAIXA", codCaixa_);
    if (r.anterior)
        q.bind(":ANTERIOR", *r.anterior);
    else
        q.bindNull(":ANTERIOR");
    q.exec();
}

// A NULL kind is what LerReserva takes as no reservation. The last condition spares a write to the
// till's row when there is nothing to erase.
void RecoveryStore::ApagaReserva() {
    Query(conexao_, "update parametros set " + ColunaReserva("TIPO") + " = null, " + ColunaReserva("CODIGO") +
                        " = null, " + ColunaReserva("ANTERIOR") + " = null, " + ColunaReserva("FEITA") +
                        " = null, " + ColunaReserva("PEDIDOS") + " = null where COD_CAIXA = :CAIXA and " +
                        ColunaReserva("TIPO") + " is not null")
        .bind(":CAIXA", codCaixa_)
        .exec();
}

// The aliases give the columns the same names for both instances, so the reading below doesn't
// depend on the prefix.
std::optional<RecoveryStore::ReservaLocal> RecoveryStore::LerReserva() {
    Query q(conexao_, "SELECT " + ColunaReserva("TIPO") + " AS TIPO, " + ColunaReserva("CODIGO") +
                          " AS CODIGO, " + ColunaReserva("ANTERIOR") + " AS ANTERIOR, " +
                          ColunaReserva("FEITA") + " AS FEITA, " + ColunaReserva("PEDIDOS") +
                          " AS PEDIDOS FROM PARAMETROS WHERE COD_CAIXA = :CAIXA");
    q.bind(":CAIXA", codCaixa_).exec();
    if (!q.next() || q.isNull("TIPO"))
        return std::nullopt;
    const long long tipo = q.inteiro("TIPO");
    if (tipo < static_cast<int>(TipoImportacao::PreVenda) ||
        tipo > static_cast<int>(TipoImportacao::OrdemServico))
        return std::nullopt;
    ReservaLocal r;
    r.tipo = static_cast<TipoImportacao>(tipo);
    r.codigo = static_cast<int>(q.inteiro("CODIGO"));
    if (!q.isNull("ANTERIOR"))
        r.anterior = q.texto("ANTERIOR");
    const long long feita = q.inteiro("FEITA");
    // Cancelled and sold both imply that the reservation had been made, so 2 and 3 set feita as
    // well.
    r.feita = feita == 1 || feita == 2 || feita == 3;
    r.cancelado = feita == 2;
    r.vendido = feita == 3;
    for (const QString &p : QString::fromStdString(q.texto("PEDIDOS")).split(',', Qt::SkipEmptyParts))
        r.pedidos.push_back(p.trimmed().toInt());
    return r;
}

// Replaces the mark left by MarcaCancelamentoPedido with the protocol, which makes the
// cancellation a registered one. An empty protocol is stored as the fixed text "135", so the
// column still shows that the cancellation was registered. A row without a document key is left
// alone.
void RecoveryStore::GuardaCancelamentoNota(const std::string &protocolo) {
    NaInstancia("update cupom_temp set DOC_CANCELAMENTO = :PROTOCOLO where DOC_CHAVE is not null")
        .bind(":PROTOCOLO", protocolo.empty() ? std::string("135") : protocolo.substr(0, 100))
        .exec();
}

// Meant to come before the answer is known: a stop in between then leaves a trace that
// LerCancelamentoNota reports as asked and unanswered.
void RecoveryStore::MarcaCancelamentoPedido() {
    NaInstancia("update cupom_temp set DOC_CANCELAMENTO = :PEDIDO where DOC_CHAVE is not null")
        .bind(":PEDIDO", kCancelamentoPedido)
        .exec();
}

// Takes back just the unanswered mark. Once a protocol is stored the condition no longer matches,
// so a registered cancellation can't be erased here.
void RecoveryStore::DesmarcaCancelamentoPedido() {
    NaInstancia("update cupom_temp set DOC_CANCELAMENTO = null where DOC_CANCELAMENTO = :PEDIDO")
        .bind(":PEDIDO", kCancelamentoPedido)
        .exec();
}

// Needs both the mark and the document key, and gives nullopt if either is NULL. "PEDIDO" comes
// back with an empty protocol and the last field true; another text comes back as the protocol.
std::optional<RecoveryStore::CancelamentoGuardado> RecoveryStore::LerCancelamentoNota() {
    Query q = NaInstancia("SELECT DOC_CHAVE, DOC_CANCELAMENTO FROM CUPOM_TEMP");
    q.exec();
    if (!q.next() || q.isNull("DOC_CANCELAMENTO") || q.isNull("DOC_CHAVE"))
        return std::nullopt;
    const std::string guardado = base::Aparar(q.texto("DOC_CANCELAMENTO"));
    if (guardado == kCancelamentoPedido)
        return CancelamentoGuardado{base::Aparar(q.texto("DOC_CHAVE")), {}, true};
    return CancelamentoGuardado{base::Aparar(q.texto("DOC_CHAVE")), guardado};
}

void RecoveryStore::MarcaSemReserva(bool semReserva) {
    NaInstancia("update cupom_temp set SEM_RESERVA = :SEM").bind(":SEM", semReserva ? 1 : 0).exec();
}

// A missing row, a NULL and a 0 all read as false.
bool RecoveryStore::LerSemReserva() {
    Query q = NaInstancia("SELECT SEM_RESERVA FROM CUPOM_TEMP");
    q.exec();
    return q.next() && !q.isNull("SEM_RESERVA") && q.inteiro("SEM_RESERVA") == 1;
}

// The open mark belongs to the fiscal instance. A call from the other one returns at once, so
// ending its coupon through EncerraTemp doesn't clear the mark of a fiscal coupon still open.
void RecoveryStore::MarcaPdvAberto(bool aberto) {
    if (instancia_ != kInstanciaFiscal)
        return;
    // Keyed by the till: a database shared by several tills keeps each one's mark.
    const auto ligar = [aberto](Query &q) { q.bind(":SIT", aberto ? "SIM" : "NAO"); };
    // Both ways get the same column text and the same binding; the free function serves a store
    // that was given no module.
    if (modulo_)
        modulo_->EscreveContadoresParametros(conexao_, codCaixa_, "PDV_ABERTO = :SIT", "", ligar);
    else
        app::AtualizaParametrosDoCaixa(conexao_, codCaixa_, "PDV_ABERTO = :SIT", "", ligar);
}

// Saved for this till alone, in its settings row, so it doesn't depend on a coupon being open.
void RecoveryStore::GravarImpressoraTipo(int tipo) {
    Query(conexao_, "update parametros set IMPRESSORA_TIPO = :TIPO where COD_CAIXA = :CAIXA")
        .bind(":TIPO", tipo)
        .bind(":CAIXA", codCaixa_)
        .exec();
}

} // namespace zv::sale
