/*
 * Holds the description of the till's local database as constant data: the columns of each table
 * with type, size, scale and flags, the references between tables and the extra indexes. Three
 * functions hand out these lists as spans, and TabelaLocal finds one table by name, whose own
 * methods then find its key or a column; ColunaLocalConhecida chains the two lookups. Searches are
 * linear, ignore letter case and answer nullptr or false for an unknown name. The data is
 * constexpr with static storage, so the spans and pointers stay valid for the whole run and need
 * no initialisation call.
 */
#include "app/EsquemaLocal.h"

#include <cctype>

namespace zv::app {

namespace {

using Tipo = TipoColuna;
using Coluna = ColunaEsquema;
using Tabela = TabelaEsquema;
using Referencia = ReferenciaEsquema;

// Equality for table and column names, ignoring letter case, so that "Enc_inicial" is found when
// asked for as "ENC_INICIAL". The whole name must match: there is no trimming and no prefix
// search.
bool mesmoNome(std::string_view a, std::string_view b) {
    // Different lengths settle it at once and also keep b[i] within range in the loop below.
    // "CUPOM" and "CUPOM_TEMP", 5 against 10 characters, part here. Two empty names pass both
    // tests and count as equal.
    if (a.size() != b.size())
        return false;
    // The casts to unsigned char are needed because toupper is undefined for negative values,
    // which a plain char gives for accented letters where it is signed.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// PARAMETROS: NFCE_ID_TOKEN is the row's identifier but not its primary key; the table is keyed by the
// till's number COD_CAIXA (one row per till), a key added at start-up, so COD_CAIXA is NOT NULL.
constexpr Coluna kAdm[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"INFO1", Tipo::Texto, 150, 0, 0},
    {"INFO2", Tipo::Texto, 150, 0, 0},
    {"INFO3", Tipo::Texto, 150, 0, 0},
    {"INFO4", Tipo::Texto, 150, 0, 0},
    {"INFO5", Tipo::Texto, 150, 0, 0},
    {"INFO6", Tipo::Texto, 150, 0, 0},
    {"SITUACAO", Tipo::Inteiro, 0, 0, 0},
    {"SITUACAO_ATUAL", Tipo::Texto, 50, 0, 0},
    {"CAIXA_DATA_MOVTO", Tipo::DataHora, 0, 0, 0},
    {"SALDO", Tipo::Numerico, 15, 2, 0},
    {"SUPRIMENTO", Tipo::Numerico, 15, 2, 0},
    {"FORMA_SUPRIMENTO", Tipo::Texto, 50, 0, 0},
    {"COMISSAO", Tipo::Numerico, 15, 2, 0},
    {"DATA_USUARIO", Tipo::DataHora, 0, 0, 0},
    // MD5 of the password for the order program's supervisor file; INFO2 holds only a salted hash.
    {"SENHA_MD5", Tipo::Texto, 32, 0, 0},
};
// Quantity and amounts are Real here, with no scale declared, unlike the coupon lines' Numerico
// columns. Code that compares these values with a two-decimal total has to round them first.
constexpr Coluna kBaixaItens[] = {
    {"CODBAIXA", Tipo::Texto, 10, 0, kObrigatoria | kChave},
    {"DATA", Tipo::DataHora, 0, 0, 0},
    {"CODPRODUTO", Tipo::Texto, 20, 0, 0},
    {"PRODUTO", Tipo::Texto, 80, 0, 0},
    {"UNIDADE", Tipo::Texto, 5, 0, 0},
    {"QTDE", Tipo::Real, 0, 0, 0},
    {"UNITARIO", Tipo::Real, 0, 0, 0},
    {"TOTAL", Tipo::Real, 0, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, 0},
};
// LOGO carries kSobDemanda, as do the schema's other Blob columns, ESTOQUE.FOTO and
// FECHAMENTOS.JSON. Keep the flag with the type when another Blob is added.
constexpr Coluna kBancos[] = {
    {"NUMERO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"BANCO", Tipo::Texto, 50, 0, 0},
    {"LOGO", Tipo::Blob, 0, 0, kSobDemanda},
    {"CARTAO_CREDITO", Tipo::Inteiro, 0, 0, 0},
    {"FINANCEIRA", Tipo::Inteiro, 0, 0, 0},
};
// CODIGO is the target of four references: from CUPOM, CUPOM_CHEQUES, CUPOM_CONSUMIDOR and
// CUPOM_CREDIARIO. Their columns are Inteiro like this key, and the types have to change together.
// CUPOM_TEMP repeats the widths of the name, document, e-mail and address columns in its DEST_
// columns, so widening one here means widening it there too, or an open coupon can no longer hold
// the customer whole.
constexpr Coluna kCliente[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"NOME", Tipo::Texto, 100, 0, kObrigatoria},
    {"CPF", Tipo::Texto, 20, 0, 0},
    {"ENDERECO", Tipo::Texto, 100, 0, 0},
    {"COMPLEMENTO", Tipo::Texto, 100, 0, 0},
    {"BAIRRO", Tipo::Texto, 100, 0, 0},
    {"CIDADE", Tipo::Texto, 100, 0, 0},
    {"UF", Tipo::Texto, 2, 0, 0},
    {"CEP", Tipo::Texto, 50, 0, 0},
    {"SITUACAO", Tipo::Inteiro, 0, 0, 0},
    {"OBS", Tipo::Texto, 200, 0, 0},
    {"LIMITE", Tipo::Numerico, 15, 2, 0},
    {"UTILIZADO", Tipo::Numerico, 15, 2, 0},
    {"DISPONIVEL", Tipo::Numerico, 15, 2, 0},
    {"ATUALIZADO", Tipo::Texto, 50, 0, 0},
    {"PRECOAPRAZO", Tipo::Inteiro, 0, 0, 0},
    {"PRECOAVISTA", Tipo::Inteiro, 0, 0, 0},
    {"END_NUM", Tipo::Texto, 100, 0, 0},
    {"TELEFONE1", Tipo::Texto, 100, 0, 0},
    {"TELEFONE2", Tipo::Texto, 100, 0, 0},
    {"TELEFONE3", Tipo::Texto, 100, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, 0},
    {"EMAIL", Tipo::Texto, 50, 0, 0},
};
// CODCLIENTE and CODBANCO have the type of CLIENTE.CODIGO and BANCOS.NUMERO, but kReferencias
// lists neither link. The schema therefore does not tie a row to an existing customer or bank, and
// code that joins them must allow for a missing partner. The three limit values are Real, while
// CLIENTE keeps its own as Numerico with two decimals.
constexpr Coluna kClienteCheques[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"CODCLIENTE", Tipo::Inteiro, 0, 0, 0},
    {"CODBANCO", Tipo::Inteiro, 0, 0, 0},
    {"AGENCIA", Tipo::Texto, 15, 0, 0},
    {"CONTA", Tipo::Texto, 15, 0, 0},
    {"LIMITE", Tipo::Real, 0, 0, 0},
    {"UTILIZADO", Tipo::Real, 0, 0, 0},
    {"DISPONIVEL", Tipo::Real, 0, 0, 0},
};
// Apart from the key, no column here is mandatory, so a reader must be ready for NULL in each
// setting. CARGA_DATA and CARGA_HORA are text of 10 characters, enough for a date written as
// dd/mm/yyyy, while the cash movement, opening and closing dates are DataHora. The text ones do
// not sort by time when written day first: "02/01" of one year comes before "31/12" of the year
// before.
constexpr Coluna kConfig[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"FORMA_CREDIARIO", Tipo::Texto, 255, 0, 0},
    {"FORMA_CHEQUE", Tipo::Texto, 255, 0, 0},
    {"FORMA_CARTAO_CREDITO", Tipo::Texto, 255, 0, 0},
    {"FORMA_CARTAO_DEBITO", Tipo::Texto, 255, 0, 0},
    {"FORMA_CONVENIO", Tipo::Texto, 255, 0, 0},
    {"FORMA_DINHEIRO", Tipo::Texto, 255, 0, 0},
    {"FORMA_VALE_ALIMENTACAO", Tipo::Texto, 255, 0, 0},
    {"FORMA_VALE_REFEICAO", Tipo::Texto, 255, 0, 0},
    {"FORMA_VALE_COMBUSTIVEL", Tipo::Texto, 255, 0, 0},
    {"FORMA_VALE_PRESENTE", Tipo::Texto, 255, 0, 0},
    {"FORMA_OUTRAS", Tipo::Texto, 255, 0, 0},
    {"NF_PAULISTA", Tipo::Inteiro, 0, 0, 0},
    {"TOTALIZADOR_NF_CREDIARIO", Tipo::Texto, 19, 0, 0},
    {"NOME_TOTALIZADOR_NF_CREDIARIO", Tipo::Texto, 19, 0, 0},
    {"TOTALIZADOR_NF_RECEBIMENTO", Tipo::Texto, 19, 0, 0},
    {"NOME_TOTALIZADOR_NF_RECEBIMENTO", Tipo::Texto, 19, 0, 0},
    {"TOTALIZADOR_SANGRIA", Tipo::Texto, 2, 0, 0},
    {"TOTALIZADOR_SUPRIMENTO", Tipo::Texto, 2, 0, 0},
    {"COMPROVANTE_CREDIARIO", Tipo::Inteiro, 0, 0, 0},
    {"COMPROVANTE_CREDIARIO_PRODUTO", Tipo::Inteiro, 0, 0, 0},
    {"USA_TEF", Tipo::Inteiro, 0, 0, 0},
    {"USA_TEF_TECBAN", Tipo::Inteiro, 0, 0, 0},
    {"USA_TEF_HIPERCARD", Tipo::Inteiro, 0, 0, 0},
    {"CAIXA_SITUACAO", Tipo::Texto, 10, 0, 0},
    {"CAIXA_DATA_MOVTO", Tipo::DataHora, 0, 0, 0},
    {"CAIXA_COO_INICIAL", Tipo::Texto, 10, 0, 0},
    {"MUDA_QTDE", Tipo::Inteiro, 0, 0, 0},
    {"MUDA_UNITARIO", Tipo::Inteiro, 0, 0, 0},
    {"MUDA_TOTAL", Tipo::Inteiro, 0, 0, 0},
    {"CARGA_DATA", Tipo::Texto, 10, 0, 0},
    {"CARGA_HORA", Tipo::Texto, 10, 0, 0},
    {"SENHA_DESCONTO", Tipo::Inteiro, 0, 0, 0},
    {"DESCONTO_MAXIMO", Tipo::Numerico, 15, 2, 0},
    {"PARNOM", Tipo::Texto, 200, 0, 0},
    {"PARVAL", Tipo::Texto, 200, 0, 0},
    {"PARTIP", Tipo::Texto, 1, 0, 0},
    {"ALTERNARPRECOS", Tipo::Inteiro, 0, 0, 0},
    {"PRECOCLIENTE", Tipo::Inteiro, 0, 0, 0},
    {"CONSULTACREDIARIO", Tipo::Inteiro, 0, 0, 0},
    {"AVISOSONORO", Tipo::Inteiro, 0, 0, 0},
    {"DESCACRECPADRAO", Tipo::Inteiro, 0, 0, 0},
    {"CORFUNDO", Tipo::Inteiro, 0, 0, 0},
    {"CORLETRAS", Tipo::Inteiro, 0, 0, 0},
    {"NAOVENDERSEMESTOQUE", Tipo::Inteiro, 0, 0, 0},
    {"FECHAMENTO", Tipo::DataHora, 0, 0, 0},
    {"PAPEL_PAREDE", Tipo::Texto, 150, 0, 0},
    {"P_PAREDE_ESTILO", Tipo::Texto, 150, 0, 0},
    {"ABERTURA", Tipo::DataHora, 0, 0, 0},
};
// The centre of the sale's tables: CODIGO, text of 50, is what the items, cheques, consumer and
// instalments refer to, and each of those columns is text of 50 as well. ID is neither mandatory
// nor the key, so it must not be used to link rows. An insert has to supply CODIGO, CANCELADO and
// COD_CAIXA at least. NUMERO is text and NFCE_NUM an integer: sorting by NUMERO puts "10" before
// "9" unless the numbers are padded with zeros.
constexpr Coluna kCupom[] = {
    {"ID", Tipo::Inteiro, 0, 0, 0},
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
    {"NUMERO", Tipo::Texto, 10, 0, 0},
    {"CCF", Tipo::Texto, 10, 0, 0},
    {"ECF", Tipo::Texto, 10, 0, 0},
    {"DATA", Tipo::DataHora, 0, 0, 0},
    {"HORA", Tipo::Hora, 0, 0, 0},
    {"QTDE_ITEM", Tipo::Inteiro, 0, 0, 0},
    {"VALOR_PRODUTO", Tipo::Numerico, 15, 2, 0},
    {"VALOR_DESCONTO", Tipo::Numerico, 15, 2, 0},
    {"VALOR_ACRESCIMO", Tipo::Numerico, 15, 2, 0},
    {"VALOR_TOTAL", Tipo::Numerico, 15, 2, 0},
    {"VALOR_PAGO", Tipo::Numerico, 15, 2, 0},
    {"VALOR_TROCO", Tipo::Numerico, 15, 2, 0},
    {"CANCELADO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"CPF_CONSUMIDOR", Tipo::Texto, 20, 0, 0},
    {"NOME_CONSUMIDOR", Tipo::Texto, 40, 0, 0},
    {"COD_VENDEDOR", Tipo::Inteiro, 0, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, 0},
    {"COD_CAIXA", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"ECF_CAIXA", Tipo::Texto, 10, 0, 0},
    {"NFCE_CANCELADA", Tipo::Texto, 1, 0, 0},
    {"NFCE_NUM", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_PROTOCOLO", Tipo::Texto, 100, 0, 0},
    {"NFCE_SERIE", Tipo::Inteiro, 0, 0, 0},
    // The access key of an NFC-e, or the file of a CF-e or a receipt under the data root.
    {"CHAVE_NFCE", Tipo::Texto, kLarguraCaminhoDocumento, 0, 0},
    {"CHAVE_NFCE_OFF", Tipo::Texto, kLarguraCaminhoDocumento, 0, 0},
    {"OFFLINE", Tipo::Inteiro, 0, 0, 0},
    {"COD_SUP_AUT", Tipo::Inteiro, 0, 0, 0},
    {"COD_OPERADOR", Tipo::Inteiro, 0, 0, 0},
    {"ERRO_CONTINGENCIA", Tipo::Texto, 200, 0, 0},
    {"WEB_EX", Tipo::Inteiro, 0, 0, 0},
    {"CANC_EX", Tipo::Inteiro, 0, 0, 0},
    {"NUMPED", Tipo::Inteiro, 0, 0, 0},
    {"NUMABAST", Tipo::Inteiro, 0, 0, 0},
    {"COD_CLIENTE", Tipo::Inteiro, 0, 0, 0},
    // The order program's sale order (its id) the coupon sold, recorded with the sale: the order found
    // again after a stop is answered as sold, never sold twice.
    {"PEDIDO_MODULO", Tipo::Texto, 50, 0, 0},
};
// A cheque refers both to a customer and to a coupon, and both columns accept NULL, so a cheque
// can be stored without either. When COD_CUPOM is filled, the CUPOM row has to exist first.
// CODBANCO has no entry in kReferencias, so nothing in the schema checks the bank number against
// BANCOS.
constexpr Coluna kCupomCheques[] = {
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
    {"EMISSAO", Tipo::DataHora, 0, 0, 0},
    {"VENCIMENTO", Tipo::DataHora, 0, 0, 0},
    {"SITUACAO", Tipo::Inteiro, 0, 0, 0},
    {"TITULAR", Tipo::Texto, 80, 0, 0},
    {"CODBANCO", Tipo::Inteiro, 0, 0, 0},
    {"AGENCIA", Tipo::Texto, 15, 0, 0},
    {"CONTA", Tipo::Texto, 15, 0, 0},
    {"DATA_CONTA", Tipo::DataHora, 0, 0, 0},
    {"NUMERO", Tipo::Texto, 15, 0, 0},
    {"VALOR", Tipo::Real, 0, 0, 0},
    {"OBS1", Tipo::Texto, 80, 0, 0},
    {"OBS2", Tipo::Texto, 80, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, 0},
    {"CODCLIENTE", Tipo::Inteiro, 0, 0, 0},
    {"COD_CUPOM", Tipo::Texto, 50, 0, 0},
};
// CODIGO is at once this table's key and its reference to CUPOM.CODIGO. That allows at most one
// consumer row for a coupon, and the coupon's row must be written before it. NOME holds 80
// characters against 100 in CLIENTE and 40 in CUPOM.NOME_CONSUMIDOR, so a registered name of 90
// characters has to be shortened before it is stored in either.
constexpr Coluna kCupomConsumidor[] = {
    {"NOME", Tipo::Texto, 80, 0, 0},
    {"ENDERECO", Tipo::Texto, 80, 0, 0},
    {"BAIRRO", Tipo::Texto, 80, 0, 0},
    {"CIDADE", Tipo::Texto, 80, 0, 0},
    {"UF", Tipo::Texto, 2, 0, 0},
    {"CEP", Tipo::Texto, 10, 0, 0},
    {"CPF", Tipo::Texto, 18, 0, 0},
    {"RG", Tipo::Texto, 20, 0, 0},
    {"PLACA", Tipo::Texto, 10, 0, 0},
    {"KM", Tipo::Texto, 10, 0, 0},
    {"VENDEDOR", Tipo::Texto, 50, 0, 0},
    {"INFO_ADICIONAL1", Tipo::Texto, 50, 0, 0},
    {"INFO_ADICIONAL2", Tipo::Texto, 50, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, 0},
    {"COD_CLIENTE", Tipo::Inteiro, 0, 0, 0},
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
};
// Each column is mandatory, so a row can only be written complete, with due date, amount and
// registered customer. The key is the row's own, not the coupon's, which lets one coupon have
// several rows: a sale in three instalments can take three, with the same COD_CUPOM and different
// VENCIMENTO. The references require the customer and the coupon to be stored first.
constexpr Coluna kCupomCrediario[] = {
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
    {"DATA", Tipo::DataHora, 0, 0, kObrigatoria},
    {"HORA", Tipo::Hora, 0, 0, kObrigatoria},
    {"VENCIMENTO", Tipo::DataHora, 0, 0, kObrigatoria},
    {"VALOR", Tipo::Numerico, 15, 2, kObrigatoria},
    {"DESCRICAO", Tipo::Texto, 30, 0, kObrigatoria},
    {"EX", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"COD_CLIENTE", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"COD_CUPOM", Tipo::Texto, 50, 0, kObrigatoria},
};
// The customer and the bank are kept as text of 10, although CLIENTE.CODIGO and BANCOS.NUMERO are
// integers. A join has to convert one side, and a comparison as text would tell "7" from "007". No
// reference is declared from this table. EX is mandatory besides the key, so an insert must give
// it a value.
constexpr Coluna kCupomFinanceira[] = {
    {"CODIGO", Tipo::Texto, 10, 0, kObrigatoria | kChave},
    {"CODBANCO", Tipo::Texto, 10, 0, 0},
    {"DATA", Tipo::DataHora, 0, 0, 0},
    {"CODCLIENTE", Tipo::Texto, 10, 0, 0},
    {"VALOR", Tipo::Numerico, 15, 2, 0},
    {"SITUACAO", Tipo::Inteiro, 0, 0, 0},
    {"DATA_PGTO", Tipo::DataHora, 0, 0, 0},
    {"VALOR_PAGO", Tipo::Numerico, 15, 2, 0},
    {"BORDERO", Tipo::Texto, 10, 0, 0},
    {"PROPOSTA", Tipo::Texto, 20, 0, 0},
    {"OBS", Tipo::Texto, 100, 0, 0},
    {"CODVENDA", Tipo::Texto, 10, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, kObrigatoria},
};
// One coupon can have several payments: 50.00 paid as 20.00 in cash and 30.00 by card takes two
// rows with the same COD_CUPOM. That link is not in kReferencias, so it gets no index from a
// reference, which is why kIndices lists one for it. PRESTACAO and FORMA_TIPO must be given even
// for a simple payment, while PARCELAS and TROCO may stay NULL.
constexpr Coluna kCupomForma[] = {
    {"ID", Tipo::Inteiro, 0, 0, 0},
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
    {"COD_CUPOM", Tipo::Texto, 50, 0, kObrigatoria},
    {"FORMA", Tipo::Texto, 30, 0, kObrigatoria},
    {"VALOR", Tipo::Numerico, 15, 2, kObrigatoria},
    {"PRESTACAO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"TIPO", Tipo::Texto, 30, 0, kObrigatoria},
    {"EX", Tipo::Inteiro, 0, 0, 0},
    {"TROCO", Tipo::Real, 0, 0, 0},
    {"PARCELAS", Tipo::Inteiro, 0, 0, 0},
    {"FORMA_TIPO", Tipo::Inteiro, 0, 0, kObrigatoria},
};
// The scales differ on purpose of storage: four decimals for the quantity, three for the unit
// price, two for the amounts. A line of 0.3570 at 6.980 comes to 2.49186 and can only be kept as
// 2.49, so totals must be rounded per line before they are added up, or the sum will differ from
// the stored lines. COD_PRODUTO is an integer, while ESTOQUE.CODIGO is text of 14, so a join
// between them converts.
constexpr Coluna kCupomItem[] = {
    {"ID", Tipo::Inteiro, 0, 0, 0},
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
    {"ITEM", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"COD_PRODUTO", Tipo::Inteiro, 0, 0, 0},
    {"UNIDADE", Tipo::Texto, 5, 0, kObrigatoria},
    {"QTDE", Tipo::Numerico, 15, 4, kObrigatoria},
    {"VALOR_UNITARIO", Tipo::Numerico, 15, 3, kObrigatoria},
    {"VALOR_SUBTOTAL", Tipo::Numerico, 15, 2, kObrigatoria},
    {"VALOR_DESCONTO", Tipo::Numerico, 15, 2, kObrigatoria},
    {"VALOR_ACRESCIMO", Tipo::Numerico, 15, 2, kObrigatoria},
    {"VALOR_TOTAL", Tipo::Numerico, 15, 2, kObrigatoria},
    {"CST", Tipo::Texto, 3, 0, kObrigatoria},
    {"ALIQUOTA", Tipo::Numerico, 15, 2, kObrigatoria},
    {"COD_TOTALIZADOR", Tipo::Texto, 7, 0, kObrigatoria},
    {"CANCELADO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"EX", Tipo::Inteiro, 0, 0, 0},
    {"TAMANHO", Tipo::Texto, 5, 0, 0},
    {"COR", Tipo::Texto, 5, 0, 0},
    {"GRADE", Tipo::Inteiro, 0, 0, 0},
    {"GRADE_CODBARRAS", Tipo::Texto, 13, 0, 0},
    {"VALOR_CUSTO", Tipo::Real, 0, 0, 0},
    {"NUMABAST", Tipo::Inteiro, 0, 0, 0},
    {"COD_CUPOM", Tipo::Texto, 50, 0, kObrigatoria},
    // The quantity of the line its exchanges took back (NULL: none); returned whole, CANCELADO is 1 too.
    {"QTDE_TROCADA", Tipo::Numerico, 15, 4, 0},
};
// COD_ITEM is mandatory but COD_CUPOM is not, and kReferencias ties neither to its table: deleting
// a coupon or an item does not reach these rows through the schema. QTDE keeps three decimals
// against four in CUPOM_ITEM, so a quantity such as 0.1255 does not fit here exactly.
constexpr Coluna kCupomItemComposicao[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave}, {"COD_CUPOM", Tipo::Texto, 50, 0, 0},
    {"COD_ITEM", Tipo::Inteiro, 0, 0, kObrigatoria},        {"COD_PROD", Tipo::Inteiro, 0, 0, 0},
    {"COD_PROD_RECEITA", Tipo::Inteiro, 0, 0, 0},           {"QTDE", Tipo::Numerico, 15, 3, 0},
};
// The lines of a coupon still open. The columns it shares with CUPOM_ITEM have the same types,
// widths and scales, so a line's values pass from one to the other without loss; a change to one
// of them belongs in both tables. GRADE is mandatory here and optional there. COD_CUPOM has no
// reference to CUPOM, which lets the lines be stored while the sale has no row of its own in that
// table.
constexpr Coluna kCupomItemTemp[] = {
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
    {"COD_CUPOM", Tipo::Texto, 50, 0, kObrigatoria},
    {"ITEM", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"COD_PRODUTO", Tipo::Inteiro, 0, 0, 0},
    {"UNIDADE", Tipo::Texto, 5, 0, kObrigatoria},
    {"QTDE", Tipo::Numerico, 15, 4, kObrigatoria},
    {"VALOR_UNITARIO", Tipo::Numerico, 15, 3, kObrigatoria},
    {"VALOR_SUBTOTAL", Tipo::Numerico, 15, 2, kObrigatoria},
    {"VALOR_DESCONTO", Tipo::Numerico, 15, 2, kObrigatoria},
    {"VALOR_ACRESCIMO", Tipo::Numerico, 15, 2, kObrigatoria},
    {"VALOR_TOTAL", Tipo::Numerico, 15, 2, kObrigatoria},
    {"CST", Tipo::Texto, 3, 0, kObrigatoria},
    {"ALIQUOTA", Tipo::Numerico, 15, 2, kObrigatoria},
    {"COD_TOTALIZADOR", Tipo::Texto, 7, 0, kObrigatoria},
    {"CANCELADO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"TAMANHO", Tipo::Texto, 5, 0, 0},
    {"COR", Tipo::Texto, 5, 0, 0},
    {"GRADE", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"GRADE_CODBARRAS", Tipo::Texto, 13, 0, 0},
    {"VALOR_CUSTO", Tipo::Real, 0, 0, 0},
    // The fuel delivery the item sells (as the sale's own row keeps it), and what else the coupon holds of
    // the item (its name as registered, groups, fiscal columns), so that a resumed coupon is the one held.
    {"NUMABAST", Tipo::Inteiro, 0, 0, 0},
    {"DADOS", Tipo::Texto, 2000, 0, 0},
};
// The header of a coupon still open, keyed by its NUMERO. Only that, CCF, ECF, DATA and HORA are
// mandatory: the other columns start as NULL and are filled as the sale advances, so NULL has to
// be read as "not yet" or "none". New columns should stay optional too, or rows already stored
// would break the rule. Some widths follow others: CONSUMIDOR_ENDERECO takes 100 for the address,
// 100 for the district, 100 for the city and 2 for the state, 302 in all, leaving 8 of its 310 for
// separators.
constexpr Coluna kCupomTemp[] = {
    {"ID", Tipo::Inteiro, 0, 0, 0},
    {"NUMERO", Tipo::Texto, 12, 0, kObrigatoria | kChave},
    {"CCF", Tipo::Texto, 12, 0, kObrigatoria},
    {"ECF", Tipo::Texto, 30, 0, kObrigatoria},
    {"DATA", Tipo::DataHora, 0, 0, kObrigatoria},
    {"HORA", Tipo::Hora, 0, 0, kObrigatoria},
    {"TOTALIZADO", Tipo::Inteiro, 0, 0, 0},
    {"PAGO1", Tipo::Inteiro, 0, 0, 0},
    {"PAGO2", Tipo::Inteiro, 0, 0, 0},
    {"PAGO3", Tipo::Inteiro, 0, 0, 0},
    {"FINALIZADO", Tipo::Inteiro, 0, 0, 0},
    // The document issued for the open coupon, kept with it so that a sale resumed after a stop is
    // recorded with that document instead of a second one (DOC_TIPO NULL: none issued yet).
    {"DOC_TIPO", Tipo::Inteiro, 0, 0, 0},
    {"DOC_NUMERO", Tipo::Inteiro, 0, 0, 0},
    {"DOC_ARQUIVO", Tipo::Texto, kLarguraCaminhoDocumento, 0, 0},
    {"DOC_CHAVE", Tipo::Texto, 100, 0, 0},
    {"DOC_PROTOCOLO", Tipo::Texto, 100, 0, 0},
    {"DOC_AUTORIZADA", Tipo::Inteiro, 0, 0, 0},
    {"DOC_CONTINGENCIA", Tipo::Inteiro, 0, 0, 0},
    // The cancellation of that note the authority registered when its record failed (the event's
    // protocol): the coupon is never finished with the note, and its cancellation is recorded at the next
    // try without asking the authority again.
    {"DOC_CANCELAMENTO", Tipo::Texto, 100, 0, 0},
    // The consumer the coupon names (its document's CPF/CNPJ, name, address and e-mail), so that a resumed
    // coupon's document names it whole; as wide as the customer's own columns.
    {"DEST_CODIGO", Tipo::Texto, 20, 0, 0},
    {"DEST_NOME", Tipo::Texto, 100, 0, 0},
    {"DEST_CPF", Tipo::Texto, 20, 0, 0},
    {"DEST_EMAIL", Tipo::Texto, 50, 0, 0},
    {"DEST_ENDERECO", Tipo::Texto, 100, 0, 0},
    {"DEST_NUMERO", Tipo::Texto, 100, 0, 0},
    {"DEST_COMPLEMENTO", Tipo::Texto, 100, 0, 0},
    {"DEST_BAIRRO", Tipo::Texto, 100, 0, 0},
    {"DEST_CIDADE", Tipo::Texto, 100, 0, 0},
    {"DEST_COD_MUNICIPIO", Tipo::Texto, 20, 0, 0},
    {"DEST_UF", Tipo::Texto, 2, 0, 0},
    {"DEST_CEP", Tipo::Texto, 50, 0, 0},
    // The consumer the receipt identifies (an imported document's customer: document, name, address with
    // district, city and state) and the vehicle typed at the closing (INFORMA_PLACA 1: the note carries
    // it), so that a resumed coupon records and issues them as the uninterrupted sale would.
    {"CONSUMIDOR_CPF", Tipo::Texto, 20, 0, 0},
    {"CONSUMIDOR_NOME", Tipo::Texto, 100, 0, 0},
    {"CONSUMIDOR_ENDERECO", Tipo::Texto, 310, 0, 0},
    {"INFORMA_PLACA", Tipo::Inteiro, 0, 0, 0},
    {"PLACA", Tipo::Texto, 100, 0, 0},
    {"KM", Tipo::Texto, 100, 0, 0},
    {"MOTORISTA", Tipo::Texto, 100, 0, 0},
    // The coupon's own discount and surcharge of the closing panel, so that a coupon resumed with its
    // document is recorded as that document holds them.
    {"DESCONTO_CUPOM", Tipo::Numerico, 15, 2, 0},
    {"ACRESCIMO_CUPOM", Tipo::Numerico, 15, 2, 0},
    // The back office's document the coupon sells (pre-sale, quote, service order, table or comanda), so
    // that a coupon resumed after a stop finishes or frees it as the uninterrupted sale would: its kind
    // (NULL: none) and key, the reference its receipt prints, its DAV number, the table's orders in the
    // coupon, the state its claim replaced, and whether all its items reached the coupon.
    {"IMPORTADO_TIPO", Tipo::Inteiro, 0, 0, 0},
    {"IMPORTADO_CODIGO", Tipo::Inteiro, 0, 0, 0},
    {"IMPORTADO_REFERENCIA", Tipo::Texto, 150, 0, 0},
    {"IMPORTADO_DAV", Tipo::Texto, 20, 0, 0},
    {"IMPORTADO_PEDIDOS", Tipo::Texto, 2000, 0, 0},
    {"IMPORTADO_ANTERIOR", Tipo::Texto, 20, 0, 0},
    {"IMPORTADO_COMPLETO", Tipo::Inteiro, 0, 0, 0},
    // The order program's sale order (its id) that opened the coupon, or took it over: only that order
    // continues or cancels it, and its sale records it.
    {"PEDIDO_MODULO", Tipo::Texto, 50, 0, 0},
    // What else the coupon holds (the seller chosen at its opening, the closing panel's payments), so that
    // a resumed coupon is the one held.
    {"DADOS", Tipo::Texto, 2000, 0, 0},
    // The instance that opened the coupon (1 fiscal, 0 receipt-only; NULL, a row of an older version: the
    // fiscal one's): a second instance on the same till keeps and resumes only its own coupon.
    {"INSTANCIA", Tipo::Inteiro, 0, 0, 0},
    // 1: the coupon holds items of a document the till does not hold claimed (its cancellation refused by
    // the printer): it is never sold, after a restart too, only cancelled.
    {"SEM_RESERVA", Tipo::Inteiro, 0, 0, 0},
};
// The two columns that tie the document to a sale, COO_CUPOM_FISCAL and CCF, accept NULL, so it
// can be recorded before or without a coupon. Its own COO, NUMERO, DATA, TITULO and VALOR must be
// there from the start. NUMERO is text of 10, while the counter in SEQUENCIA.OS is an integer, so
// the number is converted when it is stored.
constexpr Coluna kDav[] = {
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria | kChave},
    {"ECF", Tipo::Texto, 30, 0, 0},
    {"COO", Tipo::Texto, 6, 0, kObrigatoria},
    {"NUMERO", Tipo::Texto, 10, 0, kObrigatoria},
    {"DATA", Tipo::DataHora, 0, 0, kObrigatoria},
    {"TITULO", Tipo::Texto, 30, 0, kObrigatoria},
    {"VALOR", Tipo::Numerico, 15, 2, kObrigatoria},
    {"COO_CUPOM_FISCAL", Tipo::Texto, 10, 0, 0},
    {"CCF", Tipo::Texto, 6, 0, 0},
};
// PARAMETROS.ID_EMITENTE has the type and width of this key, text of 6, and the two must stay
// equal; no reference is declared between them. COD_EMP is the only other mandatory column. CNPJ,
// with 25 characters, has room for the number with its punctuation, which takes 18, and CEP, with
// 9, holds the form 00000-000 exactly. IPI and ISS are Numerico of 5 digits with 2 decimals, so
// 999.99 is their ceiling.
constexpr Coluna kEmitente[] = {
    {"CODIGO", Tipo::Texto, 6, 0, kObrigatoria | kChave},
    {"FILIAL", Tipo::Texto, 50, 0, 0},
    {"NOTAFISCAL", Tipo::Inteiro, 0, 0, 0},
    {"ENDERECO", Tipo::Texto, 60, 0, 0},
    {"CIDADE", Tipo::Texto, 30, 0, 0},
    {"UF", Tipo::Texto, 2, 0, 0},
    {"CEP", Tipo::Texto, 9, 0, 0},
    {"TELEFONE", Tipo::Texto, 25, 0, 0},
    {"CNPJ", Tipo::Texto, 25, 0, 0},
    {"IE", Tipo::Texto, 14, 0, 0},
    {"SEQNF", Tipo::Inteiro, 0, 0, 0},
    {"FAX", Tipo::Texto, 25, 0, 0},
    {"OBS1", Tipo::Texto, 100, 0, 0},
    {"OBS2", Tipo::Texto, 100, 0, 0},
    {"CONTRIBUINTE_IPI", Tipo::Texto, 1, 0, 0},
    {"SUBSTITUTO_TRIBUTARIO", Tipo::Texto, 1, 0, 0},
    {"EMPRESA_ESTADUAL", Tipo::Texto, 1, 0, 0},
    {"OPTANTE_SIMPLES", Tipo::Texto, 1, 0, 0},
    {"OPTANTE_SUPER_SIMPLES", Tipo::Texto, 1, 0, 0},
    {"ECF", Tipo::Texto, 1, 0, 0},
    {"TIPO", Tipo::Inteiro, 0, 0, 0},
    {"IPI", Tipo::Numerico, 5, 2, 0},
    {"ISS", Tipo::Numerico, 5, 2, 0},
    {"NUMERO", Tipo::Texto, 10, 0, 0},
    {"RESPONSAVEL", Tipo::Texto, 50, 0, 0},
    {"COMPLEMENTO", Tipo::Texto, 50, 0, 0},
    {"BAIRRO", Tipo::Texto, 30, 0, 0},
    {"FARMACIA_RESP_TECNICO", Tipo::Texto, 50, 0, 0},
    {"FARMACIA_CRF", Tipo::Texto, 10, 0, 0},
    {"FARMACIA_CPF", Tipo::Texto, 14, 0, 0},
    {"FARMCIA_DATA", Tipo::DataHora, 0, 0, 0},
    {"FARMACIA_UF", Tipo::Texto, 2, 0, 0},
    {"FARMACIA_SENHA", Tipo::Texto, 10, 0, 0},
    {"FARMACIA_EMAIL", Tipo::Texto, 10, 0, 0},
    {"FARMACIA_LOGIN", Tipo::Texto, 20, 0, 0},
    {"FARMACIA_ENVIO", Tipo::Texto, 100, 0, 0},
    {"CONHECIMENTO", Tipo::Inteiro, 0, 0, 0},
    {"INDUSTRIA", Tipo::Texto, 1, 0, 0},
    {"FARMACIA_NUMEROLICENCA", Tipo::Texto, 20, 0, 0},
    {"COD_MUNICIPIO_IBGE", Tipo::Texto, 10, 0, 0},
    {"IBGE", Tipo::Texto, 10, 0, 0},
    {"PIS", Tipo::Numerico, 15, 2, 0},
    {"COFINS", Tipo::Numerico, 15, 2, 0},
    {"EMAIL", Tipo::Texto, 60, 0, 0},
    {"ATIVIDADE", Tipo::Texto, 40, 0, 0},
    {"CONTADOR_COD_MUNICIPIO_IBGE", Tipo::Texto, 10, 0, 0},
    {"CONTADOR_NOME", Tipo::Texto, 60, 0, 0},
    {"CONTADOR_CPF", Tipo::Texto, 20, 0, 0},
    {"CONTADOR_CRC", Tipo::Texto, 15, 0, 0},
    {"CONTADOR_CNPJ", Tipo::Texto, 25, 0, 0},
    {"CONTADOR_CEP", Tipo::Texto, 10, 0, 0},
    {"CONTADOR_ENDERECO", Tipo::Texto, 60, 0, 0},
    {"CONTADOR_NUMERO", Tipo::Texto, 5, 0, 0},
    {"CONTADOR_COMPLEMENTO", Tipo::Texto, 60, 0, 0},
    {"CONTADOR_BAIRRO", Tipo::Texto, 60, 0, 0},
    {"CONTADOR_FONE", Tipo::Texto, 15, 0, 0},
    {"CONTADOR_FAX", Tipo::Texto, 15, 0, 0},
    {"CONTADOR_EMAIL", Tipo::Texto, 60, 0, 0},
    {"INSC_MUNICIPAL", Tipo::Texto, 20, 0, 0},
    {"DATA_ABERTURA", Tipo::DataHora, 0, 0, 0},
    {"CNAE", Tipo::Texto, 10, 0, 0},
    {"CRT", Tipo::Texto, 1, 0, 0},
    {"CONTADOR_CIDADE", Tipo::Texto, 30, 0, 0},
    {"CONTADOR_COD_MUNICIPIO", Tipo::Texto, 30, 0, 0},
    {"CONTADOR_UF", Tipo::Texto, 2, 0, 0},
    {"PERMITE_CREDITO", Tipo::Inteiro, 0, 0, 0},
    {"FANTASIA", Tipo::Texto, 60, 0, 0},
    {"DFIXAS", Tipo::Real, 0, 0, 0},
    {"TIPOCALCULO", Tipo::Inteiro, 0, 0, 0},
    {"HOMEPAGE", Tipo::Texto, 60, 0, 0},
    {"COD_EMP", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"IM", Tipo::Texto, 20, 0, 0},
    {"ENDERECO_NUMERO", Tipo::Texto, 6, 0, 0},
    {"CSTPIS", Tipo::Inteiro, 0, 0, 0},
    {"CSTCOFINS", Tipo::Inteiro, 0, 0, 0},
};
// Column names are in mixed case here, which the lookups accept because mesmoNome ignores case.
// The two meter readings are text of 50, so they have to be turned into numbers before one is
// subtracted from the other; as text "999" sorts after "1000". The key is marked kGerada instead
// of kObrigatoria, as in FECHAMENTOS, NAO_FISCAL and TABELA_PRECO.
constexpr Coluna kEncerrantes[] = {
    {"ID", Tipo::Inteiro, 0, 0, kGerada | kChave},
    {"Data", Tipo::DataHora, 0, 0, 0},
    {"Hora", Tipo::Hora, 0, 0, 0},
    {"Bico", Tipo::Inteiro, 0, 0, 0},
    {"Hexa", Tipo::Texto, 3, 0, 0},
    {"Enc_inicial", Tipo::Texto, 50, 0, 0},
    {"Enc_final", Tipo::Texto, 50, 0, 0},
    {"Reais", Tipo::Real, 0, 0, 0},
    {"Litros", Tipo::Numerico, 15, 3, 0},
    {"Combustivel", Tipo::Texto, 50, 0, 0},
    {"Operador", Tipo::Texto, 50, 0, 0},
};
// CODIGO is text of 14, but CUPOM_ITEM, ESTOQUE_INDICE and TABELA_PRECO hold the product as an
// integer, so only numeric codes can be carried over to them. PRECO_VENDA and PRECO_PROMOCAO have
// three decimals like the coupon line's unit price; PRECO_VENDA2 to PRECO_VENDA4 are Real and need
// rounding before they are used as one. Whoever loads products must supply IAT, IPPT, SITUACAO,
// FCP_PERCENT and SEM_GTIN besides the code.
constexpr Coluna kEstoque[] = {
    {"CODIGO", Tipo::Texto, 14, 0, kObrigatoria | kChave},
    {"COD_BARRA", Tipo::Texto, 15, 0, 0},
    {"NOME", Tipo::Texto, 80, 0, 0},
    {"UNIDADE", Tipo::Texto, 5, 0, 0},
    {"PRECO_VENDA", Tipo::Numerico, 15, 3, 0},
    {"PRECO_PROMOCAO", Tipo::Numerico, 15, 3, 0},
    {"INICIO_PROMOCAO", Tipo::DataHora, 0, 0, 0},
    {"FINAL_PROMOCAO", Tipo::DataHora, 0, 0, 0},
    {"CST", Tipo::Texto, 3, 0, 0},
    {"ALIQUOTA", Tipo::Numerico, 15, 2, 0},
    {"DESCONTO_MAXIMO", Tipo::Numerico, 15, 2, 0},
    {"ST", Tipo::Texto, 1, 0, 0},
    {"ESTOQUE", Tipo::Numerico, 15, 4, 0},
    {"IAT", Tipo::Texto, 1, 0, kObrigatoria},
    {"IPPT", Tipo::Texto, 1, 0, kObrigatoria},
    {"SITUACAO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"REFERENCIA", Tipo::Texto, 20, 0, 0},
    {"TAMANHO", Tipo::Texto, 5, 0, 0},
    {"COR", Tipo::Texto, 5, 0, 0},
    {"DESCRICAO_COR", Tipo::Texto, 50, 0, 0},
    {"DESCRICAO_MARCA", Tipo::Texto, 50, 0, 0},
    {"NCM", Tipo::Texto, 25, 0, 0},
    {"PRECO_VENDA2", Tipo::Real, 0, 0, 0},
    {"PRECO_VENDA3", Tipo::Real, 0, 0, 0},
    {"PRECO_VENDA4", Tipo::Real, 0, 0, 0},
    {"ALIQNACIONAL", Tipo::Numerico, 15, 2, 0},
    {"CSOSN", Tipo::Texto, 3, 0, 0},
    {"IMPRIME_PRODUCAO", Tipo::Inteiro, 0, 0, 0},
    {"PRECO_ATACADO", Tipo::Numerico, 15, 2, 0},
    {"QTD_PROMOCAO", Tipo::Numerico, 15, 2, 0},
    {"CEST", Tipo::Texto, 10, 0, 0},
    {"CFOP", Tipo::Texto, 4, 0, 0},
    {"FOTO", Tipo::Blob, 0, 0, kSobDemanda},
    {"GRUPO", Tipo::Texto, 30, 0, 0},
    {"SUBGRUPO", Tipo::Texto, 30, 0, 0},
    {"USA_TB_PC", Tipo::Texto, 3, 0, 0},
    {"INVERTE_PRECO_QTD", Tipo::Inteiro, 0, 0, 0},
    {"FCP_PERCENT", Tipo::Numerico, 15, 3, kObrigatoria},
    {"DATA_PROMO_RELAMPAGO", Tipo::DataHora, 0, 0, 0},
    {"C_BENEF", Tipo::Texto, 10, 0, 0},
    {"DATA_ESTOQUE", Tipo::DataHora, 0, 0, 0},
    {"PRECO_CUSTO", Tipo::Real, 0, 0, 0},
    {"SEM_GTIN", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"IMP_ALVO", Tipo::Inteiro, 0, 0, 0},
    {"PRED_BC", Tipo::Numerico, 15, 3, 0},
    {"COD_SERVER", Tipo::Texto, 20, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, 0},
};
// One row per size or colour of a product, with its own barcode and stock. CODBARRA holds 13
// characters, the length of a GTIN-13 and the width of GRADE_CODBARRAS in the coupon lines. It is
// indexed apart from ESTOQUE.COD_BARRA, so looking up a barcode in both tables takes two searches.
// CODPRODUTO has 6 characters, so longer product codes do not fit.
constexpr Coluna kEstoqueGrade[] = {
    {"CODIGO", Tipo::Texto, 6, 0, kObrigatoria | kChave},
    {"CODPRODUTO", Tipo::Texto, 6, 0, 0},
    {"NUMERACAO", Tipo::Texto, 10, 0, 0},
    {"CODBARRA", Tipo::Texto, 13, 0, 0},
    {"ESTOQUE", Tipo::Numerico, 15, 2, 0},
    {"COR", Tipo::Texto, 15, 0, 0},
    {"DIFERENCA", Tipo::Numerico, 15, 3, 0},
};
// The key is the second column, which is why code has to ask chave() and not take the first entry.
// All three columns are mandatory.
constexpr Coluna kEstoqueIndice[] = {
    {"COD_PRODUTO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"COD_INDICE", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"QTDE", Tipo::Numerico, 15, 3, kObrigatoria},
};
// The row's key is ID; CODIGO is mandatory but not protected against repetition by the key.
// Payments are spread over one column per kind, so a further kind needs a new column here and in
// the code that fills it, or has to go into F_OUTROS. EX and WEB_EX are separate marks and both
// must be given a value on insert. ERRO_ENVIO keeps up to 255 characters, so a longer message has
// to be cut.
constexpr Coluna kFechamentos[] = {
    {"ID", Tipo::Inteiro, 0, 0, kGerada | kChave},
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"DATA", Tipo::DataHora, 0, 0, kObrigatoria},
    {"COD_CAIXA", Tipo::Inteiro, 0, 0, 0},
    {"OPERADOR", Tipo::Texto, 150, 0, 0},
    {"F_DINHEIRO", Tipo::Real, 0, 0, 0},
    {"F_CHEQUE", Tipo::Real, 0, 0, 0},
    {"F_CART_CRED", Tipo::Real, 0, 0, 0},
    {"F_CART_DEB", Tipo::Real, 0, 0, 0},
    {"F_CRED_LJ", Tipo::Real, 0, 0, 0},
    {"F_VALE_ALI", Tipo::Real, 0, 0, 0},
    {"F_VALE_REF", Tipo::Real, 0, 0, 0},
    {"F_VALE_PRE", Tipo::Real, 0, 0, 0},
    {"F_VALE_COM", Tipo::Real, 0, 0, 0},
    {"F_CONVENIO", Tipo::Real, 0, 0, 0},
    {"F_OUTROS", Tipo::Real, 0, 0, 0},
    {"SANGRIA", Tipo::Real, 0, 0, 0},
    {"SUPRIMENTO", Tipo::Real, 0, 0, 0},
    {"JSON", Tipo::Blob, 0, 0, kSobDemanda},
    {"ERRO_ENVIO", Tipo::Texto, 255, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"WEB_EX", Tipo::Inteiro, 0, 0, kObrigatoria},
};
// FORMA_PGTO may have 120 characters, while CUPOM_FORMA.FORMA holds 30: a longer name cannot be
// copied whole into a payment. TIPO accepts NULL here, so code that depends on the kind of payment
// must handle a form without one.
constexpr Coluna kFormas[] = {
    {"CODIGO", Tipo::Texto, 10, 0, kObrigatoria | kChave},
    {"FORMA_PGTO", Tipo::Texto, 120, 0, kObrigatoria},
    {"TIPO", Tipo::Inteiro, 0, 0, 0},
};
// ESTOQUE keeps a group in a text column of 30, the width of GRUPO here and not that of CODIGO. A
// link made through that text breaks when the group is renamed, unless the products are updated
// too. SUBGRUPO.CODGRUPO, text of 6, matches the key, but no reference is declared.
constexpr Coluna kGrupo[] = {
    {"CODIGO", Tipo::Texto, 6, 0, kObrigatoria | kChave},
    {"GRUPO", Tipo::Texto, 30, 0, 0},
    {"ALTERA_PRECO_ABCFARMA", Tipo::Texto, 1, 0, 0},
    {"COMISSAO", Tipo::Numerico, 15, 2, 0},
    {"DESCONTO", Tipo::Numerico, 15, 2, 0},
    {"CAMINHO_IMPRESSORA", Tipo::Texto, 100, 0, 0},
};
// NCM is the key, so there is a single row of rates for a code. As text it keeps its leading
// zeros: 02013000 stored as a number would turn into 2013000 and no longer match the product's
// NCM. The rates have 6 digits with 2 decimals, so they go up to 9999.99.
constexpr Coluna kIbptAliquotas[] = {
    {"NCM", Tipo::Texto, 10, 0, kObrigatoria | kChave},
    {"TIPO", Tipo::Inteiro, 0, 0, 0},
    {"DESCRICAO", Tipo::Texto, 50, 0, 0},
    {"ALIQNAC", Tipo::Numerico, 6, 2, 0},
    {"ALIQIMP", Tipo::Numerico, 6, 2, 0},
    {"ALIQESTADUAL", Tipo::Numerico, 6, 2, 0},
    {"ALIQMUNICIPAL", Tipo::Numerico, 6, 2, 0},
};
// The key is an integer, but EMITENTE and CUPOM_TEMP store municipality codes as text, so
// comparing them needs a conversion. Customers carry only the city's name, hence the index on
// DESCRICAO. A name alone may match several rows, as Bom Jesus does in several states, so UF has
// to be part of the condition.
constexpr Coluna kMunicipios[] = {
    {"CODIGO_MUNICIPIO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"DESCRICAO", Tipo::Texto, 80, 0, kObrigatoria},
    {"UF", Tipo::Texto, 2, 0, 0},
};
// The receipt counters COO, GNF, GRG and CDC accept NULL, so a movement can be stored without
// them. CODIGO must be given but is not the key, ID being that, and so equal values are not
// refused. The day and the time are separate mandatory columns: selecting a period that starts or
// ends within a day needs both DATA and HORA.
constexpr Coluna kNaoFiscal[] = {
    {"ID", Tipo::Inteiro, 0, 0, kGerada | kChave},
    {"CODIGO", Tipo::Texto, 50, 0, kObrigatoria},
    {"ECF", Tipo::Texto, 10, 0, kObrigatoria},
    {"DATA", Tipo::DataHora, 0, 0, kObrigatoria},
    {"INDICE", Tipo::Texto, 2, 0, kObrigatoria},
    {"DESCRICAO", Tipo::Texto, 30, 0, kObrigatoria},
    {"VALOR", Tipo::Numerico, 15, 2, kObrigatoria},
    {"COO", Tipo::Texto, 6, 0, 0},
    {"GNF", Tipo::Texto, 6, 0, 0},
    {"GRG", Tipo::Texto, 6, 0, 0},
    {"CDC", Tipo::Texto, 6, 0, 0},
    {"DENOMINACAO", Tipo::Texto, 2, 0, kObrigatoria},
    {"HORA", Tipo::Hora, 0, 0, kObrigatoria},
    {"CODVENDEDOR", Tipo::Inteiro, 0, 0, 0},
    {"COD_CAIXA", Tipo::Inteiro, 0, 0, 0},
    {"COD_OPERADOR", Tipo::Inteiro, 0, 0, 0},
    {"EX", Tipo::Inteiro, 0, 0, 0},
    {"MOTIVO", Tipo::Texto, 60, 0, 0},
    {"COD_SUP", Tipo::Inteiro, 0, 0, 0},
};
// Thirty text columns of 400 characters, up to 12,000 in one row, numbered from 1 without gaps.
// Only the key is mandatory, so each INFO column may be NULL. The names say nothing of the
// content: whoever writes a position and whoever reads it must agree on the number.
constexpr Coluna kPaf[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"INFO1", Tipo::Texto, 400, 0, 0},
    {"INFO2", Tipo::Texto, 400, 0, 0},
    {"INFO3", Tipo::Texto, 400, 0, 0},
    {"INFO4", Tipo::Texto, 400, 0, 0},
    {"INFO5", Tipo::Texto, 400, 0, 0},
    {"INFO6", Tipo::Texto, 400, 0, 0},
    {"INFO7", Tipo::Texto, 400, 0, 0},
    {"INFO8", Tipo::Texto, 400, 0, 0},
    {"INFO9", Tipo::Texto, 400, 0, 0},
    {"INFO10", Tipo::Texto, 400, 0, 0},
    {"INFO11", Tipo::Texto, 400, 0, 0},
    {"INFO12", Tipo::Texto, 400, 0, 0},
    {"INFO13", Tipo::Texto, 400, 0, 0},
    {"INFO14", Tipo::Texto, 400, 0, 0},
    {"INFO15", Tipo::Texto, 400, 0, 0},
    {"INFO16", Tipo::Texto, 400, 0, 0},
    {"INFO17", Tipo::Texto, 400, 0, 0},
    {"INFO18", Tipo::Texto, 400, 0, 0},
    {"INFO19", Tipo::Texto, 400, 0, 0},
    {"INFO20", Tipo::Texto, 400, 0, 0},
    {"INFO21", Tipo::Texto, 400, 0, 0},
    {"INFO22", Tipo::Texto, 400, 0, 0},
    {"INFO23", Tipo::Texto, 400, 0, 0},
    {"INFO24", Tipo::Texto, 400, 0, 0},
    {"INFO25", Tipo::Texto, 400, 0, 0},
    {"INFO26", Tipo::Texto, 400, 0, 0},
    {"INFO27", Tipo::Texto, 400, 0, 0},
    {"INFO28", Tipo::Texto, 400, 0, 0},
    {"INFO29", Tipo::Texto, 400, 0, 0},
    {"INFO30", Tipo::Texto, 400, 0, 0},
};
// The pump concentrator's pending deliveries as the sale screen's fuel panel sells them: one row per
// delivery (REGISTRO, the concentrator's number), SITUACAO 0 pending, 1 sold.
constexpr Coluna kPostoAbastecimento[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"REGISTRO", Tipo::Inteiro, 0, 0, 0},
    {"COD_PRODUTO", Tipo::Texto, 14, 0, 0},
    {"SITUACAO", Tipo::Inteiro, 0, 0, 0},
    {"DATA", Tipo::DataHora, 0, 0, 0},
    {"HORA", Tipo::Hora, 0, 0, 0},
    {"BOMBA", Tipo::Inteiro, 0, 0, 0},
    {"BICO", Tipo::Inteiro, 0, 0, 0},
    {"TANQUE", Tipo::Inteiro, 0, 0, 0},
    {"COMBUSTIVEL", Tipo::Texto, 80, 0, 0},
    {"QTDE", Tipo::Numerico, 15, 3, 0},
    {"UNITARIO", Tipo::Numerico, 15, 3, 0},
    {"TOTAL", Tipo::Numerico, 15, 2, 0},
    {"EI", Tipo::Texto, 20, 0, 0},
    {"EF", Tipo::Texto, 20, 0, 0},
};
// The one table here without a column marked kChave: chave() returns nullptr for it, and a caller
// walking through the tables must test for that. Many settings are mandatory, so a new row needs a
// value for each of them, not just for the till's number. In the RESERVA_ groups the integer
// columns carry kEstado and the text ones do not; another integer column whose NULL has a meaning
// of its own needs the flag too.
constexpr Coluna kParametros[] = {
    {"NFCE_ID_TOKEN", Tipo::Texto, 10, 0, kObrigatoria},
    {"NFCE_TOKEN", Tipo::Texto, 100, 0, 0},
    {"NFCE_SERIE", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_NUMERO_SERIE_CERTIFICADO", Tipo::Texto, 100, 0, 0},
    {"NFCE_NUMERO", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_UF", Tipo::Texto, 2, 0, 0},
    {"NFCE_AMBIENTE", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_FORMA_EMISSAO", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_TIPO_DANFE", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_IMPRIMIR_DANFE", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_MOSTRAPREVIEW_DANFE", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_PASTA_CANCELADAS", Tipo::Texto, 240, 0, 0},
    {"NFCE_PASTA_CONTINGENCIAS", Tipo::Texto, 240, 0, 0},
    {"NFCE_PASTA_INUTILIZADAS", Tipo::Texto, 240, 0, 0},
    {"NFCE_PASTA_PDF", Tipo::Texto, 240, 0, 0},
    {"NFCE_PASTA_TRANSMITIDAS", Tipo::Texto, 240, 0, 0},
    {"NFCE_PASTA_VALIDADAS", Tipo::Texto, 240, 0, 0},
    {"NFCE_PATHSALVAR", Tipo::Texto, 240, 0, 0},
    {"NFCE_GERAR_XML", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_CFOP_PADRAO_VENDA", Tipo::Texto, 4, 0, 0},
    {"NFCE_GERAR_PDF", Tipo::Inteiro, 0, 0, 0},
    {"BANCO_HOST", Tipo::Texto, 50, 0, 0},
    {"BANCO_CAMINHO_BASE", Tipo::Texto, 250, 0, 0},
    {"COD_CAIXA", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"IMPRESSORA_TIPO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"IMPRESSORA_PORTA", Tipo::Texto, 100, 0, 0},
    {"IMPRESSORA_MODELO", Tipo::Texto, 25, 0, 0},
    {"GAVETA_TIPO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"GAVETA_PORTA", Tipo::Texto, 100, 0, 0},
    {"BALANCA_MODELO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"BALANCA_PORTA", Tipo::Texto, 50, 0, 0},
    {"BALANCA_TIMEOUT", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"CAIXA_ALOGIN", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"BALANCA_NDIGITOS", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"AUTORIZA_CAN_ITEM", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"AUTORIZA_CAN_CUPOM", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"CADASTRA_CHEQUE", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"CADASTRA_CRED", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"HAB_IMG_PRODUTO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"CAMINHO_IMG_PRODUTO", Tipo::Texto, 250, 0, 0},
    {"HAB_LOGO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"CAMINHO_LOGO", Tipo::Texto, 250, 0, 0},
    {"PDV_ABERTO", Tipo::Texto, 3, 0, 0},
    {"ATIVA_N_FISCAL", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"IDENTIFICA_VENDEDOR", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"LIMITE_PRECO", Tipo::Inteiro, 0, 0, 0},
    {"TIPO_Z", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"CONFERE_CASA_DECIMAL", Tipo::Inteiro, 0, 0, 0},
    {"ATIVA_PRE_VENDA", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"BALANCA_VELOCIDADE", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"LOCKUM_APP", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"FORMAS_PGTO", Tipo::Texto, 30, 0, kObrigatoria},
    {"HAB_TEF", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"DANFE_COPIAS", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"DESC_ACRES", Tipo::Texto, 15, 0, kObrigatoria},
    {"HAB_TOUCH", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"MODULO_ATIVADO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"MOSTRA_BALAO_PRODUTO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"PERGUNTA_IMPRESSAO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"MODULO_NUMPED", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"MODULO_MIRVENAS_NUMBAT", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"IMPRESSORA_COZINHA_PORTA", Tipo::Texto, 100, 0, 0},
    {"SOLICITA_ID_CUPOM", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"TEXTO_RODAPE", Tipo::Texto, 200, 0, kObrigatoria},
    {"TIPODANFENFCE", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"MODULO_TIPO", Tipo::Texto, 60, 0, kObrigatoria},
    {"EMAIL_OP", Tipo::Texto, 15, 0, kObrigatoria},
    {"EMAIL_ENDREC", Tipo::Texto, 80, 0, 0},
    {"HAB_2V_SANGRIA", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"AUTORIZA_DESC_ACRES", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"BLOCK_ESTQ_NEG", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"QTD_VIAS_FECHAMENTO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"AUTORIZA_FECHAMENTO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"FECHAMENTO_AGRUPARVENDEDOR", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"PERGUNTAR_NFCE", Tipo::Inteiro, 0, 0, 0},
    {"BALANCA_PUXA_PESO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"PERGUNTA_DELIVERY", Tipo::Inteiro, 0, 0, 0},
    {"PASTA_XML_COMPROVANTES", Tipo::Texto, 240, 0, 0},
    {"ID_EMITENTE", Tipo::Texto, 6, 0, 0},
    {"EXIBE_ESTQ_VENDA", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"HABILITA_MESA", Tipo::Inteiro, 0, 0, 0},
    {"HABILITA_IMP_COZ", Tipo::Inteiro, 0, 0, 0},
    {"QT_MESA", Tipo::Inteiro, 0, 0, 0},
    {"PERGUNTA_PLACA", Tipo::Inteiro, 0, 0, 0},
    {"HAB_POSTO", Tipo::Inteiro, 0, 0, 0},
    {"HOST_POSTO", Tipo::Texto, 80, 0, 0},
    {"PERGUNTA_EMAIL", Tipo::Inteiro, 0, 0, 0},
    {"WEB", Tipo::Inteiro, 0, 0, 0},
    {"ENVIA_EST", Tipo::Inteiro, 0, 0, 0},
    {"SOLICITA_DES", Tipo::Inteiro, 0, 0, 0},
    {"IMP_ENC", Tipo::Inteiro, 0, 0, 0},
    {"IMP_PRODUTOS", Tipo::Inteiro, 0, 0, 0},
    {"IMP_FECHAMENTO", Tipo::Inteiro, 0, 0, 0},
    {"NFCE_SAT", Tipo::Inteiro, 0, 0, 0},
    {"COD_ATIV_SAT", Tipo::Texto, 80, 0, 0},
    {"SAT_AC", Tipo::Texto, 500, 0, 0},
    // The back office's document this till is about to claim for a coupon (kind, NULL: none, and key), the
    // state its claim replaced, and whether the claim was made (1) or only asked (0): written before the
    // claim and cleared by the coupon's opening, so that a stop in between leaves the claim to be given
    // back at the next start instead of held for good. NULL is no claim: the settings' repair leaves them.
    {"RESERVA_TIPO", Tipo::Inteiro, 0, 0, kEstado},
    {"RESERVA_CODIGO", Tipo::Inteiro, 0, 0, kEstado},
    {"RESERVA_ANTERIOR", Tipo::Texto, 20, 0, 0},
    {"RESERVA_FEITA", Tipo::Inteiro, 0, 0, kEstado},
    // A sold table's or comanda's orders the sale took, to be deleted when its closing is done after a stop.
    {"RESERVA_PEDIDOS", Tipo::Texto, 2000, 0, 0},
    // The same for the receipt-only instance on the till (the RESERVA_ columns are the fiscal one's): each
    // instance records, finds and gives back only its own claim.
    {"RESERVA_NF_TIPO", Tipo::Inteiro, 0, 0, kEstado},
    {"RESERVA_NF_CODIGO", Tipo::Inteiro, 0, 0, kEstado},
    {"RESERVA_NF_ANTERIOR", Tipo::Texto, 20, 0, 0},
    {"RESERVA_NF_FEITA", Tipo::Inteiro, 0, 0, kEstado},
    {"RESERVA_NF_PEDIDOS", Tipo::Texto, 2000, 0, 0},
};
// Nothing but the key is mandatory, so a half-filled promotion can be stored. Code that applies
// one has to decide what a NULL in ATIVO, DATA_INICIO or DATA_FIM means, because in SQL a
// comparison with NULL is not true and the row would drop out of a date filter. QT_ENTRADA,
// DESCONTO and C_MAIORQUE keep three decimals.
constexpr Coluna kPromocao[] = {
    {"CODIGO", Tipo::Texto, 6, 0, kObrigatoria | kChave},
    {"ATIVO", Tipo::Inteiro, 0, 0, 0},
    {"DESCRICAO", Tipo::Texto, 120, 0, 0},
    {"TIPO", Tipo::Inteiro, 0, 0, 0},
    {"TIPO_ENTRADA", Tipo::Inteiro, 0, 0, 0},
    {"ENTRADA", Tipo::Texto, 255, 0, 0},
    {"QT_ENTRADA", Tipo::Numerico, 15, 3, 0},
    {"ENTRADA_INDV", Tipo::Inteiro, 0, 0, 0},
    {"TIPO_DESC", Tipo::Inteiro, 0, 0, 0},
    {"DESCONTO", Tipo::Numerico, 15, 3, 0},
    {"DATA_INICIO", Tipo::DataHora, 0, 0, 0},
    {"DATA_FIM", Tipo::DataHora, 0, 0, 0},
    {"C_MAIORQUE", Tipo::Numerico, 15, 3, 0},
    {"C_CLI_IDENT", Tipo::Inteiro, 0, 0, 0},
};
// Several independent counters share one row, so an update should name only the counter it
// advances. They accept NULL, and in SQL NULL + 1 is still NULL: a counter not started yet has to
// be read as zero, otherwise it would never leave NULL.
constexpr Coluna kSequencia[] = {
    {"NUMERO", Tipo::Texto, 12, 0, kObrigatoria | kChave},
    {"SANGRIA", Tipo::Inteiro, 0, 0, 0},
    {"SUPRIMENTO", Tipo::Inteiro, 0, 0, 0},
    {"BAIXA", Tipo::Inteiro, 0, 0, 0},
    {"FECHAMENTO", Tipo::Inteiro, 0, 0, 0},
    {"AFERICAO", Tipo::Inteiro, 0, 0, 0},
    {"PRODUTO", Tipo::Inteiro, 0, 0, 0},
    {"OS", Tipo::Inteiro, 0, 0, 0}, // the last DAV number given to a quote or service order
};
// CODGRUPO has the type and width of GRUPO.CODIGO, but the link is not in kReferencias, so the
// schema does not stop a group from being deleted while subgroups still name it. COMISSAO and
// DESCONTO accept NULL, which lets a subgroup without a value be told from one set to zero.
constexpr Coluna kSubgrupo[] = {
    {"CODIGO", Tipo::Texto, 6, 0, kObrigatoria | kChave},
    {"CODGRUPO", Tipo::Texto, 6, 0, 0},
    {"SUBGRUPO", Tipo::Texto, 30, 0, 0},
    {"ALTERA_PRECO_ABCFARMA", Tipo::Texto, 1, 0, 0},
    {"COMISSAO", Tipo::Numerico, 15, 2, 0},
    {"DESCONTO", Tipo::Numerico, 15, 2, 0},
};
// Prices have four decimals here and three in the coupon line's VALOR_UNITARIO: 1.2345 cannot be
// stored there as it is and must be rounded before the line's total is worked out. The key is the
// row's own number, so two rows for one product are possible as far as the schema goes.
// COD_PRODUTO is an integer against the text code of ESTOQUE.
constexpr Coluna kTabelaPreco[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kGerada | kChave}, {"COD_PRODUTO", Tipo::Inteiro, 0, 0, kObrigatoria},
    {"VAR_PRECO1", Tipo::Numerico, 15, 4, 0},          {"VAR_PRECO2", Tipo::Numerico, 15, 4, 0},
    {"VAR_PRECO3", Tipo::Numerico, 15, 4, 0},          {"VAR_PRECO4", Tipo::Numerico, 15, 4, 0},
    {"VAR_PRECO5", Tipo::Numerico, 15, 4, 0},          {"ATAC_PRECO1", Tipo::Numerico, 15, 4, 0},
    {"ATAC_PRECO2", Tipo::Numerico, 15, 4, 0},         {"ATAC_PRECO3", Tipo::Numerico, 15, 4, 0},
    {"ATAC_PRECO4", Tipo::Numerico, 15, 4, 0},         {"ATAC_PRECO5", Tipo::Numerico, 15, 4, 0},
};
// A voucher's row is written in two steps. IDENT and COD_CUPOM are mandatory from the start;
// DATA_RESGATE and CUPOM_RESGATE accept NULL and stay so until the voucher is used or voided.
// Since both outcomes fill CUPOM_RESGATE, comparing it with COD_CUPOM tells them apart: equal
// means voided with its own coupon. Neither column has a reference to CUPOM.
constexpr Coluna kTroca[] = {
    {"CODIGO", Tipo::Inteiro, 0, 0, kObrigatoria | kChave},
    {"IDENT", Tipo::Texto, 50, 0, kObrigatoria},
    {"COD_CUPOM", Tipo::Texto, 50, 0, kObrigatoria},
    {"DATA_ABERTO", Tipo::DataHora, 0, 0, 0},
    {"VALOR", Tipo::Numerico, 15, 3, 0},
    {"OPERADOR", Tipo::Inteiro, 0, 0, 0},
    {"DATA_RESGATE", Tipo::DataHora, 0, 0, 0},
    {"VALOR_FINAL", Tipo::Numerico, 15, 3, 0},
    // The CUPOM.CODIGO of the sale that redeemed the voucher (its cancellation gives the voucher back), or
    // of the coupon that issued it when that coupon's cancellation voided it.
    {"CUPOM_RESGATE", Tipo::Texto, 50, 0, 0},
};
// CODIGO is text of 6, while CUPOM.COD_VENDEDOR is an integer. "000007" becomes 7 in the coupon,
// so finding the seller again has to compare numbers or restore the zeros.
constexpr Coluna kVendedores[] = {
    {"CODIGO", Tipo::Texto, 6, 0, kObrigatoria | kChave},
    {"NOME", Tipo::Texto, 80, 0, 0},
};

// The list that makes a table known: an array above that has no entry here is not found by
// TabelaLocal and not in the span of TabelasLocais. Lookups do not depend on the order, but
// CLIENTE stands before CUPOM and CUPOM before the tables that refer to it. Keep that when adding
// entries, so that a caller going from top to bottom meets a referenced table first. The compiler
// takes the size from the entries.
constexpr Tabela kTabelas[] = {
    {"ADM", kAdm},
    {"BAIXA_ITENS", kBaixaItens},
    {"BANCOS", kBancos},
    {"CLIENTE", kCliente},
    {"CLIENTE_CHEQUES", kClienteCheques},
    {"CONFIG", kConfig},
    {"CUPOM", kCupom},
    {"CUPOM_CHEQUES", kCupomCheques},
    {"CUPOM_CONSUMIDOR", kCupomConsumidor},
    {"CUPOM_CREDIARIO", kCupomCrediario},
    {"CUPOM_FINANCEIRA", kCupomFinanceira},
    {"CUPOM_FORMA", kCupomForma},
    {"CUPOM_ITEM", kCupomItem},
    {"CUPOM_ITEM_COMPOSICAO", kCupomItemComposicao},
    {"CUPOM_ITEM_TEMP", kCupomItemTemp},
    {"CUPOM_TEMP", kCupomTemp},
    {"DAV", kDav},
    {"EMITENTE", kEmitente},
    {"ENCERRANTES", kEncerrantes},
    {"ESTOQUE", kEstoque},
    {"ESTOQUE_GRADE", kEstoqueGrade},
    {"ESTOQUE_INDICE", kEstoqueIndice},
    {"FECHAMENTOS", kFechamentos},
    {"FORMAS", kFormas},
    {"GRUPO", kGrupo},
    {"IBPT_ALIQUOTAS", kIbptAliquotas},
    {"MUNICIPIOS", kMunicipios},
    {"NAO_FISCAL", kNaoFiscal},
    {"PAF", kPaf},
    {"PARAMETROS", kParametros},
    {"POSTO_ABASTECIMENTO", kPostoAbastecimento},
    {"PROMOCAO", kPromocao},
    {"SEQUENCIA", kSequencia},
    {"SUBGRUPO", kSubgrupo},
    {"TABELA_PRECO", kTabelaPreco},
    {"TROCA", kTroca},
    {"VENDEDORES", kVendedores},
};

// Each entry reads: table, column, referenced table, referenced column. All of them lead to
// CLIENTE or CUPOM, so rows are inserted in the order customer, coupon, details, and deleted the
// other way round. The names are plain strings that the compiler does not check against kTabelas,
// so renaming a column means searching for it here and in kIndices. A sale without a registered
// customer leaves CUPOM.COD_CLIENTE as NULL; a 0 would need a customer numbered 0.
constexpr Referencia kReferencias[] = {
    {"CUPOM", "COD_CLIENTE", "CLIENTE", "CODIGO"},
    {"CUPOM_CHEQUES", "CODCLIENTE", "CLIENTE", "CODIGO"},
    {"CUPOM_CHEQUES", "COD_CUPOM", "CUPOM", "CODIGO"},
    {"CUPOM_CONSUMIDOR", "COD_CLIENTE", "CLIENTE", "CODIGO"},
    {"CUPOM_CONSUMIDOR", "CODIGO", "CUPOM", "CODIGO"},
    {"CUPOM_CREDIARIO", "COD_CLIENTE", "CLIENTE", "CODIGO"},
    {"CUPOM_CREDIARIO", "COD_CUPOM", "CUPOM", "CODIGO"},
    {"CUPOM_ITEM", "COD_CUPOM", "CUPOM", "CODIGO"},
};

} // namespace

// Returns the first column marked as key, wherever it stands: in CUPOM_CONSUMIDOR it is the last
// one. A second marked column would go unnoticed, so the description supports keys of one column
// only.
const ColunaEsquema *TabelaEsquema::chave() const {
    // The loop variable must stay a reference: the address returned is that of the array's own
    // element, while the address of a copy would be invalid after the return.
    for (const auto &c : colunas)
        if (c.chave())
            return &c;
    // Reached for PARAMETROS, whose key is not marked in its columns.
    return nullptr;
}

// Finds a column of this table by name, in any letter case, by trying them in order. The pointer
// leads into the constant array, so the caller may keep it and must not free it.
const ColunaEsquema *TabelaEsquema::coluna(std::string_view nome) const {
    for (const auto &c : colunas)
        if (mesmoNome(c.nome, nome))
            return &c;
    // An unknown or empty name ends here; callers have to test the result before using it.
    return nullptr;
}

// Gives a view of the list, not a copy, with the tables in the order written above.
std::span<const TabelaEsquema> TabelasLocais() {
    return kTabelas;
}
std::span<const ReferenciaEsquema> ReferenciasLocais() {
    // A view as well; whoever creates references from it needs the tables on both sides to exist
    // by then.
    return kReferencias;
}

namespace {
// ESTOQUE.CODIGO is the table's key and already indexed; CUPOM_ITEM.COD_CUPOM is indexed by its
// reference. The coupon's date and its payments' coupon keep the closing and the documents' lists to
// the period, however much history the till holds; the coupon's number and its note's number are looked
// up at every confirmation (a number already taken, a note already recorded); the municipality's name
// joins the customer locator's rows to their code.
constexpr IndiceEsquema kIndices[] = {
    {"IX_ESTOQUE_COD_BARRA", "ESTOQUE", "COD_BARRA"},
    {"IX_ESTOQUE_GRADE_CODBARRA", "ESTOQUE_GRADE", "CODBARRA"},
    {"IX_CUPOM_DATA", "CUPOM", "DATA"},
    {"IX_CUPOM_NUMERO", "CUPOM", "NUMERO"},
    {"IX_CUPOM_NFCE_NUM", "CUPOM", "NFCE_NUM"},
    {"IX_CUPOM_FORMA_COD_CUPOM", "CUPOM_FORMA", "COD_CUPOM"},
    {"IX_MUNICIPIOS_DESCRICAO", "MUNICIPIOS", "DESCRICAO"},
};
} // namespace

// Kept apart from the table list because an index can only be created once its table and column
// are there.
std::span<const IndiceEsquema> IndicesLocais() {
    return kIndices;
}

// The entry point for a single table: "cupom" and "CUPOM" give the same element. The pointer
// refers to the entry in kTabelas, so two calls for one table return equal pointers.
const TabelaEsquema *TabelaLocal(std::string_view nome) {
    for (const auto &t : kTabelas)
        if (mesmoNome(t.nome, nome))
            return &t;
    // No table has that name. The caller gets nullptr, not an error, and has to decide what that
    // means.
    return nullptr;
}

// Answers whether a column belongs to the described schema, for names in any letter case. It
// consults only the constant data above and not the database, so a column that exists in a
// database file but not here is unknown to it.
bool ColunaLocalConhecida(std::string_view tabela, std::string_view coluna) {
    const TabelaEsquema *t = TabelaLocal(tabela);
    // The test of t comes first because calling coluna through a null pointer would be undefined.
    // ("cupom_item", "qtde") gives true; ("CUPOM", "QTDE") gives false, as that table only has
    // QTDE_ITEM; an unknown table gives false without a search for the column.
    return t && t->coluna(coluna);
}

} // namespace zv::app
