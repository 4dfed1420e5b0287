#include "sale/ProductRepository.h"

#include "app/EsquemaLocal.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "sale/MontaNFCe.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string.h>
#include <string_view>
#include <utility>
#include <vector>

namespace zv::sale {

using platform::db::Query;

namespace {

// The columns the lookup reads, with those the fiscal documents take of the product (the record is read
// once, at the scan, rather than again when the sale is confirmed). The photo is read apart, only when
// the row has one.
constexpr const char *kColunas =
    "CODIGO, COD_BARRA, NOME, UNIDADE, GRUPO, SUBGRUPO, CST, ALIQUOTA, ESTOQUE, PRECO_VENDA, PRECO_CUSTO, "
    "DESCONTO_MAXIMO, TAMANHO, COR, REFERENCIA, SITUACAO, USA_TB_PC, CSOSN, CFOP, PRECO_PROMOCAO, "
    "INICIO_PROMOCAO, FINAL_PROMOCAO, DATA_PROMO_RELAMPAGO, INVERTE_PRECO_QTD, "
    "CASE WHEN FOTO IS NULL THEN 0 ELSE 1 END, NCM, ALIQNACIONAL, CEST, FCP_PERCENT, C_BENEF, SEM_GTIN, "
    "PRED_BC";

// Sellable products only.
constexpr const char *kFiltro = " and situacao <> 1 ";

// Column sizes: a longer text cannot be stored there, so it matches no row.
constexpr size_t kTamCodigo = 14, kTamCodBarra = 15, kTamCodBarraGrade = 13;

std::string sqlProduto(const char *condicao, const char *ordem = "", const std::string &mais = "") {
    std::string sql = "select ";
    sql.append(kColunas).append(mais);
    for (const char *parte : {" from ESTOQUE where ", condicao, kFiltro, ordem})
        sql.append(parte);
    return sql;
}

double arredondar(double v, int casas) {
    const double f = std::pow(10.0, casas);
    return std::round(v * f) / f;
}

// Positions of kColunas: values are read by position, since a lookup by name asks the driver to
// describe the whole row again for every column.
enum Coluna {
    cCodigo,
    cCodBarra,
    cNome,
    cUnidade,
    cGrupo,
    cSubgrupo,
    cCst,
    cAliquota,
    cEstoque,
    cPrecoVenda,
    cPrecoCusto,
    cDescontoMaximo,
    cTamanho,
    cCor,
    cReferencia,
    cSituacao,
    cUsaTbPc,
    cCsosn,
    cCfop,
    cPrecoPromocao,
    cInicioPromocao,
    cFinalPromocao,
    cDataPromoRelampago,
    cInverte,
    cTemFoto,
    cNcm,
    cAliqNacional,
    cCest,
    cFcpPercent,
    cCBenef,
    cSemGtin,
    cPredBC,
    cVersao // read by PorReferenciaECodBarra only
};

std::string texto(const Query &q, int c) {
    const QVariant v = q.value(c);
    return v.isNull() ? std::string() : v.toString().toStdString();
}

double real(const Query &q, int c) {
    const QVariant v = q.value(c);
    return v.isNull() ? 0.0 : v.toDouble();
}

QDateTime dataHora(const Query &q, int c) {
    const QVariant v = q.value(c);
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// The text columns kept as the table has them.
constexpr std::pair<std::string ProdutoEstoque::*, Coluna> kTextos[] = {
    {&ProdutoEstoque::COD_BARRA, cCodBarra},    {&ProdutoEstoque::NOME, cNome},
    {&ProdutoEstoque::UNIDADE, cUnidade},       {&ProdutoEstoque::GRUPO, cGrupo},
    {&ProdutoEstoque::SUBGRUPO, cSubgrupo},     {&ProdutoEstoque::CST, cCst},
    {&ProdutoEstoque::TAMANHO, cTamanho},       {&ProdutoEstoque::COR, cCor},
    {&ProdutoEstoque::REFERENCIA, cReferencia}, {&ProdutoEstoque::USA_TB_PC, cUsaTbPc},
    {&ProdutoEstoque::CSOSN, cCsosn},           {&ProdutoEstoque::CFOP, cCfop}};

ProdutoEstoque lerProduto(const Query &q) {
    ProdutoEstoque p;
    p.CODIGO = base::Aparar(texto(q, cCodigo));
    for (const auto &[campo, coluna] : kTextos)
        p.*campo = texto(q, coluna);
    p.ALIQUOTA = arredondar(real(q, cAliquota), 2);
    p.ESTOQUE = arredondar(real(q, cEstoque), 4);
    p.PRECO_VENDA = arredondar(real(q, cPrecoVenda), 3);
    p.PRECO_CUSTO = real(q, cPrecoCusto);
    p.DESCONTO_MAXIMO = arredondar(real(q, cDescontoMaximo), 2);
    p.PRECO_PROMOCAO = arredondar(real(q, cPrecoPromocao), 3);
    p.SITUACAO = static_cast<int>(real(q, cSituacao));
    p.INVERTE_PRECO_QTD = static_cast<int>(real(q, cInverte));
    p.INICIO_PROMOCAO = dataHora(q, cInicioPromocao);
    p.FINAL_PROMOCAO = dataHora(q, cFinalPromocao);
    p.DATA_PROMO_RELAMPAGO = dataHora(q, cDataPromoRelampago);
    p.TEM_FOTO = real(q, cTemFoto) != 0;
    auto fiscal = std::make_shared<NFCeProduto>();
    fiscal->Codigo = p.CODIGO;
    fiscal->Nome = p.NOME;
    fiscal->CodBarra = p.COD_BARRA;
    fiscal->NCM = texto(q, cNcm);
    fiscal->CST = p.CST;
    fiscal->AliqNacional = arredondar(real(q, cAliqNacional), 4);
    fiscal->CSOSN = p.CSOSN;
    fiscal->CEST = texto(q, cCest);
    fiscal->CFOP = p.CFOP;
    fiscal->Unidade = p.UNIDADE;
    fiscal->FcpPercent = arredondar(real(q, cFcpPercent), 4);
    fiscal->CBenef = base::Aparar(texto(q, cCBenef));
    fiscal->SemGtin = static_cast<int>(real(q, cSemGtin));
    fiscal->PredBC = arredondar(real(q, cPredBC), 4);
    p.fiscal = std::move(fiscal);
    return p;
}

// The barcode's row with the counter of reference changes, as a long code scanned reads them.
std::string sqlCodBarraEContador() {
    return sqlProduto("cod_barra = :BARRA", "",
                      std::string(", gen_id(") + app::kContadorReferencias + ", 0)");
}

std::optional<ProdutoEstoque> primeiro(Query &q) {
    q.exec();
    if (!q.next())
        return std::nullopt;
    return lerProduto(q);
}

std::string maiusculas(const std::string &texto) {
    return QString::fromStdString(texto).toUpper().toStdString();
}

// References each followed by a NUL, the longest first; `ate[n]` is where those of n bytes or more end, so
// a text is searched only among the references long enough to hold it, which for a barcode scanned is
// usually none. Built in two passes by length, without sorting.
struct ListaPorTamanho {
    std::string texto;
    std::vector<size_t> ate = std::vector<size_t>(1);

    void montar(const std::vector<std::string_view> &referencias) {
        size_t maior = 0;
        for (const auto r : referencias)
            maior = std::max(maior, r.size());
        std::vector<size_t> bytes(maior + 2, 0);
        for (const auto r : referencias)
            bytes[r.size()] += r.size() + 1;
        ate.assign(maior + 1, 0);
        for (size_t n = maior + 1; n-- > 0;)
            ate[n] = bytes[n] + (n < maior ? ate[n + 1] : 0);
        // Where the next reference of each length goes: after the longer ones.
        std::vector<size_t> pos(maior + 1, 0);
        for (size_t n = 0; n < maior; ++n)
            pos[n] = ate[n + 1];
        texto.assign(ate[0], '\0');
        for (const auto r : referencias) {
            memcpy(texto.data() + pos[r.size()], r.data(), r.size());
            pos[r.size()] += r.size() + 1;
        }
    }
    bool podeConter(std::string_view busca) const {
        if (busca.size() >= ate.size())
            return false;
        return memmem(texto.data(), ate[busca.size()], busca.data(), busca.size()) != nullptr;
    }
};

// The references of the sellable products of one database, in upper case as the database writes them: a
// code scanned is first looked for among the references, and on most scans no reference holds it. While
// the database's counter of reference changes stands still the list answers "no product can match"
// without reading the table; any possible match is still asked of the database, so the row found is
// always the query's own. The list may hold more than the table (a reference taken out of sale stays
// until the next full read), never less. References brought into sale after the full read are added
// from the table of new references, a list for each row read: an import brings tens of thousands of
// them, and what is held already is never copied again to add them.
struct ReferenciasDoBanco {
    using Relogio = std::chrono::steady_clock;
    long long versao = -1;
    bool comparavel = false;
    ListaPorTamanho lista;
    std::vector<ListaPorTamanho> novas;
    // Rows a scan read while a reader serves the database, searched whole until the reader sorts them into
    // `novas` off the scan: the scan that meets an import only keeps what it read.
    std::vector<std::shared_ptr<const std::string>> brutas;
    // The keys of the commits whose new references are in `novas`. A commit's rows share its key and
    // become visible together (each read sees one snapshot), so a key read once is never read again.
    std::set<long long> idsLidos;
    // The counter's values as they were seen, with when: the new references are read from the value seen
    // a while ago, so a change that became visible just after one read is found by the next.
    std::deque<std::pair<Relogio::time_point, long long>> vistos;
    Relogio::time_point mudanca, leitura;
    // The reader that reads the whole list off the scan for this database, while a sale screen is open;
    // `lendo` while it reads, and the scans then ask the database.
    LeituraReferencias *leitor = nullptr;
    bool lendo = false, lendoNovas = false;
    // Moves with every list built, so a reading meant for an older list is dropped.
    unsigned geracao = 0;

    void montar(const std::vector<std::string> &referencias) {
        lista.montar(std::vector<std::string_view>(referencias.begin(), referencias.end()));
        novas.clear();
        brutas.clear();
        idsLidos.clear();
        ++geracao;
    }
    // Notes a counter value seen: the window for late commits starts.
    void visto(Relogio::time_point agora, long long v) {
        if (vistos.empty() || vistos.back().second < v) {
            vistos.emplace_back(agora, v);
            mudanca = agora;
        }
    }
    // `referencias`: one row's, each followed by a NUL.
    static ListaPorTamanho ordenar(std::string_view referencias) {
        std::vector<std::string_view> refs;
        refs.reserve(static_cast<size_t>(std::count(referencias.begin(), referencias.end(), '\0')) + 1);
        while (!referencias.empty()) {
            const size_t fim = referencias.find('\0');
            refs.push_back(referencias.substr(0, fim));
            referencias.remove_prefix(fim == std::string_view::npos ? referencias.size() : fim + 1);
        }
        ListaPorTamanho l;
        l.montar(refs);
        return l;
    }
    bool podeConter(const std::string &busca) const {
        // A commit's references come one a line: a line break may stand inside a reference.
        if (busca.find('\0') != std::string::npos || busca.find('\n') != std::string::npos)
            return true;
        return lista.podeConter(busca) ||
               std::any_of(novas.begin(), novas.end(), [&](const auto &n) { return n.podeConter(busca); }) ||
               std::any_of(brutas.begin(), brutas.end(), [&](const auto &b) {
                   return memmem(b->data(), b->size(), busca.data(), busca.size()) != nullptr;
               });
    }
    // The counter's value from which the new references are read: the latest seen at least `janela` ago
    // (or the oldest one kept).
    long long desde(Relogio::time_point agora, Relogio::duration janela) {
        while (vistos.size() > 1 && vistos[1].first <= agora - janela)
            vistos.pop_front();
        return vistos.empty() ? versao : vistos.front().second;
    }
};

// How often the reader of an open sale screen asks the counter, so the list follows the catalogue's
// changes before the scans need them.
constexpr auto kIntervaloLeitor = std::chrono::milliseconds(250);

// A change committed while a scan read the counter may show in the table only to a later scan: for this
// long after a change each scan looks for new references again.
constexpr auto kJanelaNovas = std::chrono::seconds(3);
// The table keeps its rows for weeks; a list not asked for a day is read whole again.
constexpr auto kValidadeLista = std::chrono::hours(24);

std::mutex mutexReferencias;

std::map<std::string, ReferenciasDoBanco> &referenciasPorBanco() {
    static auto *mapa = new std::map<std::string, ReferenciasDoBanco>;
    return *mapa;
}

std::string chaveBanco(platform::db::Conexao &c) {
    return c.parametros().servidor + "|" + c.BancoAberto();
}

// The counter of reference changes as the connection sees it now; none without a row.
std::optional<long long> lerContador(platform::db::Conexao &c) {
    Query q(c, std::string("select gen_id(") + app::kContadorReferencias + ", 0) from rdb$database");
    q.exec();
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The reader no longer serves the database: the scans keep the list themselves, and one it was reading
// whole is read again by the next scan.
void soltarLeitor(ReferenciasDoBanco &r) {
    r.leitor = nullptr;
    if (r.lendo) {
        r.lendo = false;
        r.versao = -1;
    }
    r.lendoNovas = false;
    for (const auto &b : r.brutas)
        r.novas.push_back(ReferenciasDoBanco::ordenar(*b));
    r.brutas.clear();
}

// The list answers for LIKE only when REFERENCIA is a VARCHAR of the database's UTF8 character set with
// its default (binary) collation: there "contains" is a plain comparison of the bytes.
bool referenciaComparavelPorBytes(platform::db::Conexao &c) {
    Query q(
        c, "select f.RDB$FIELD_TYPE, coalesce(f.RDB$CHARACTER_SET_ID, 0), coalesce(rf.RDB$COLLATION_ID, "
           "f.RDB$COLLATION_ID, 0) from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
           "rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = 'ESTOQUE' and rf.RDB$FIELD_NAME = 'REFERENCIA'");
    q.exec();
    return q.next() && q.value(0).toInt() == 37 && q.value(1).toInt() == 4 && q.value(2).toInt() == 0;
}

// The whole list as one read sees it; `parar` cuts a read nobody waits for any more.
struct ListaLida {
    bool comparavel = false;
    std::vector<std::string> referencias;
};
std::optional<ListaLida> lerLista(platform::db::Conexao &c, const std::atomic<bool> *parar = nullptr) {
    ListaLida l;
    l.comparavel = referenciaComparavelPorBytes(c);
    if (l.comparavel) {
        Query q(c,
                "select upper(REFERENCIA) from ESTOQUE where REFERENCIA is not null" + std::string(kFiltro));
        q.exec();
        while (q.next()) {
            if (parar && parar->load(std::memory_order_relaxed))
                return std::nullopt;
            l.referencias.push_back(q.value(0).toString().toStdString());
        }
    }
    return l;
}

void instalar(ReferenciasDoBanco &r, ListaLida lista, long long versao,
              ReferenciasDoBanco::Relogio::time_point agora) {
    r.montar(lista.referencias);
    r.comparavel = lista.comparavel;
    r.vistos.assign(1, {agora, versao});
    r.mudanca = agora;
    r.versao = versao;
}

// The ranges of counter values above `desde` whose new references were not read yet: between the keys
// already read. A commit's rows share its key and become visible together (each read sees one snapshot),
// so a key read once is never read again.
using Faixas = std::vector<std::pair<long long, long long>>;
Faixas faixasNaoLidas(ReferenciasDoBanco &r, long long desde) {
    // never read again
    r.idsLidos.erase(r.idsLidos.begin(), r.idsLidos.upper_bound(desde));
    Faixas faixas;
    long long de = desde + 1;
    for (const long long lido : r.idsLidos) {
        if (lido - 1 >= de)
            faixas.emplace_back(de, lido - 1);
        de = lido + 1;
    }
    faixas.emplace_back(de, std::numeric_limits<long long>::max());
    return faixas;
}

// Both bounds on the key's first part inclusive: a strict bound walks every entry of the bound's own key
// first (a bulk import leaves tens of thousands of rows under one key).
constexpr const char *kCondicaoFaixa = " where ID >= :DE and ID <= :ATE";

std::string sqlNovas() {
    return std::string("select ID, REFERENCIA, ") + app::kColunaReferenciasCommit + " from " +
           app::kReferenciasNovas + kCondicaoFaixa;
}

// The new references of the ranges, a row at a time with the key of its commit, each reference followed
// by a NUL. A commit's references come a few thousand characters a row, one a line (an import of 20,000
// products is some fifty rows, each kept as read: a buffer past the allocator's mapping threshold costs
// the scan its fresh pages); rows written before commits were gathered hold one reference each.
using NovasLidas = std::vector<std::pair<long long, std::string>>;
NovasLidas lerNovas(platform::db::Conexao &c, const Faixas &faixas,
                    const std::atomic<bool> *parar = nullptr) {
    NovasLidas n;
    Query q(c, sqlNovas());
    for (const auto &[de, ate] : faixas) {
        q.bind(":DE", de).bind(":ATE", ate).exec();
        while (q.next()) {
            if (parar && parar->load(std::memory_order_relaxed))
                return {};
            std::string texto;
            if (const QVariant ref = q.value(1); !ref.isNull()) {
                texto = ref.toString().toStdString();
                texto.push_back('\0');
            }
            if (const QVariant refs = q.value(2); !refs.isNull()) {
                texto += refs.toString().toStdString();
                std::replace(texto.begin(), texto.end(), '\n', '\0');
                if (!texto.empty() && texto.back() != '\0')
                    texto.push_back('\0');
            }
            n.emplace_back(q.value(0).toLongLong(), std::move(texto));
        }
    }
    return n;
}

// A commit the scan and the reader both read is added once; sorted by length, or as read (`brutas`).
void juntar(ReferenciasDoBanco &r, NovasLidas n, bool ordenar) {
    std::vector<long long> agora;
    for (auto &[id, texto] : n) {
        if (std::find(agora.begin(), agora.end(), id) == agora.end()) {
            if (!r.idsLidos.insert(id).second)
                continue;
            agora.push_back(id);
        }
        if (texto.empty())
            continue;
        if (ordenar)
            r.novas.push_back(ReferenciasDoBanco::ordenar(texto));
        else
            r.brutas.push_back(std::make_shared<const std::string>(std::move(texto)));
    }
}

// Adds the references brought into sale under counter values above `desde`; false when the table of new
// references cannot be read (a database from before it), and the list must be read whole. Only the keys
// not read yet are asked for: after a large import the scans of the next seconds read nothing again, and
// the scan that meets it reads its gathered rows.
bool lerReferenciasNovas(platform::db::Conexao &c, ReferenciasDoBanco &r, long long desde) {
    try {
        // With a reader the rows are sorted off the scan.
        juntar(r, lerNovas(c, faixasNaoLidas(r, desde)), r.leitor == nullptr);
        if (r.leitor && !r.brutas.empty())
            r.leitor->pedir();
    } catch (const platform::db::EBancoDados &) {
        return false;
    }
    return true;
}

// What the list says of a text: no reference can contain it; ask the table; or ask the table while the
// list is being read, through the index of the references' lengths.
enum class Referencias { Nenhuma, Perguntar, PerguntarPorTamanho };

// Nenhuma only when no sellable product's reference can contain the text (already in upper case). The
// counter of reference changes is read here unless the caller read it with another statement.
Referencias podeHaverReferencia(platform::db::Conexao &c, const std::string &texto,
                                std::optional<long long> versaoLida = std::nullopt) {
    if (c.dialeto() != platform::db::Dialeto::Firebird)
        return Referencias::Perguntar;
    long long versao = 0;
    if (versaoLida) {
        versao = *versaoLida;
    } else {
        try {
            const auto lido = lerContador(c);
            if (!lido)
                return Referencias::Perguntar;
            versao = *lido;
        } catch (const platform::db::EBancoDados &) {
            return Referencias::Perguntar; // a database without the counter: the table is asked every time
        }
    }
    std::lock_guard<std::mutex> trava(mutexReferencias);
    ReferenciasDoBanco &r = referenciasPorBanco()[chaveBanco(c)];
    // The whole list is being read off the scan: the database answers meanwhile.
    if (r.lendo)
        return Referencias::PerguntarPorTamanho;
    const auto agora = ReferenciasDoBanco::Relogio::now();
    if (r.versao != versao || agora - r.mudanca < kJanelaNovas) {
        r.visto(agora, versao);
        const bool valida = r.versao >= 0 && r.comparavel && agora - r.leitura < kValidadeLista;
        // A change since the last scan costs a row for each commit the reader (if any) has not brought in
        // yet, not a new read of the whole table.
        const bool emDia = valida && lerReferenciasNovas(c, r, r.desde(agora, kJanelaNovas));
        if (!emDia) {
            r.versao = -1;
            r.montar({});
            if (r.leitor) {
                r.lendo = true;
                r.leitor->pedir();
                return Referencias::PerguntarPorTamanho;
            }
            auto lista = lerLista(c);
            instalar(r, std::move(*lista), versao, agora);
        }
        r.versao = versao;
    }
    r.leitura = agora;
    // memmem: the list of a large catalogue is a megabyte, searched on every scan.
    return !r.comparavel || r.podeConter(texto) ? Referencias::Perguntar : Referencias::Nenhuma;
}

// The characters of a UTF-8 text.
long long caracteres(const std::string &texto) {
    return std::count_if(texto.begin(), texto.end(),
                         [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; });
}

} // namespace

// --- LeituraReferencias ----------------------------------------------------------------------------------

LeituraReferencias::LeituraReferencias(platform::db::Conexao &principal)
    : parametros_(principal.parametros()), chave_(chaveBanco(principal)) {
    if (principal.dialeto() != platform::db::Dialeto::Firebird)
        return;
    parametros_.criarSeFaltar = false;
    {
        std::lock_guard<std::mutex> trava(mutexReferencias);
        ReferenciasDoBanco &r = referenciasPorBanco()[chave_];
        r.leitor = this;
        const auto agora = ReferenciasDoBanco::Relogio::now();
        if (!r.lendo && (r.versao < 0 || agora - r.leitura >= kValidadeLista)) {
            r.versao = -1;
            r.montar({});
            r.lendo = true;
            pedido_ = true;
        }
    }
    linha_ = std::thread([this] { trabalhar(); });
}

LeituraReferencias::~LeituraReferencias() {
    if (!linha_.joinable())
        return;
    {
        std::lock_guard<std::mutex> trava(mutexReferencias);
        ReferenciasDoBanco &r = referenciasPorBanco()[chave_];
        if (r.leitor == this)
            soltarLeitor(r);
        parar_ = true;
    }
    sinal_.notify_all();
    linha_.join();
}

void LeituraReferencias::pedir() {
    pedido_ = true;
    sinal_.notify_all();
}

bool LeituraReferencias::Lendo() const {
    std::lock_guard<std::mutex> trava(mutexReferencias);
    const ReferenciasDoBanco &r = referenciasPorBanco()[chave_];
    return r.lendo || r.lendoNovas || !r.brutas.empty();
}

void LeituraReferencias::trabalhar() {
    std::unique_ptr<platform::db::Conexao> conexao;
    for (;;) {
        bool inteira = false;
        {
            std::unique_lock<std::mutex> trava(mutexReferencias);
            sinal_.wait_for(trava, kIntervaloLeitor, [this] { return parar_.load() || pedido_; });
            if (parar_)
                break;
            pedido_ = false;
            inteira = referenciasPorBanco()[chave_].lendo;
        }
        try {
            if (!conexao) {
                conexao = std::make_unique<platform::db::Conexao>(parametros_);
                conexao->Abrir();
            }
            if (inteira)
                lerInteira(*conexao);
            else
                atualizar(*conexao);
        } catch (const std::exception &) {
            // A list this reader cannot keep is kept by the scans, as without it.
            std::lock_guard<std::mutex> trava(mutexReferencias);
            ReferenciasDoBanco &r = referenciasPorBanco()[chave_];
            if (r.leitor == this)
                soltarLeitor(r);
            break;
        }
    }
}

void LeituraReferencias::lerInteira(platform::db::Conexao &c) {
    std::optional<ListaLida> lista;
    long long versao = -1;
    {
        // The counter and the list in one snapshot, as a scan that reads the list itself sees them.
        platform::db::Transaction t(c);
        versao = lerContador(c).value_or(-1);
        lista = lerLista(c, &parar_);
    }
    // The catalogue's statement is not kept: it would hold the table's definition.
    c.EsquecerComandos();
    std::lock_guard<std::mutex> trava(mutexReferencias);
    ReferenciasDoBanco &r = referenciasPorBanco()[chave_];
    if (r.leitor != this || !r.lendo)
        return;
    if (!lista || versao < 0)
        throw platform::db::EBancoDados("lista de referências não lida");
    const auto agora = ReferenciasDoBanco::Relogio::now();
    instalar(r, std::move(*lista), versao, agora);
    r.leitura = agora;
    r.lendo = false;
}

void LeituraReferencias::atualizar(platform::db::Conexao &c) {
    const long long versao = lerContador(c).value_or(-1);
    Faixas faixas;
    unsigned geracao = 0;
    bool ler = false;
    std::vector<std::shared_ptr<const std::string>> brutas;
    {
        std::lock_guard<std::mutex> trava(mutexReferencias);
        ReferenciasDoBanco &r = referenciasPorBanco()[chave_];
        const auto agora = ReferenciasDoBanco::Relogio::now();
        if (r.leitor != this || r.lendo || r.versao < 0 || !r.comparavel || versao < 0) {
            r.lendoNovas = false;
            return;
        }
        // Something new, or a late commit still to wait for; or rows a scan read, to sort.
        ler = versao != r.versao || agora - r.mudanca < kJanelaNovas;
        brutas = r.brutas;
        if (!ler && brutas.empty())
            return;
        r.lendoNovas = true;
        if (ler) {
            r.visto(agora, versao);
            faixas = faixasNaoLidas(r, r.desde(agora, kJanelaNovas));
        }
        geracao = r.geracao;
    }
    NovasLidas novas;
    if (ler) {
        // Read after the counter: every commit under a value up to it that was complete by now is seen.
        platform::db::Transaction t(c);
        novas = lerNovas(c, faixas, &parar_);
    }
    std::vector<ListaPorTamanho> ordenadas;
    for (const auto &b : brutas)
        ordenadas.push_back(ReferenciasDoBanco::ordenar(*b));
    std::lock_guard<std::mutex> trava(mutexReferencias);
    ReferenciasDoBanco &r = referenciasPorBanco()[chave_];
    r.lendoNovas = false;
    if (r.leitor != this || r.lendo || r.geracao != geracao || parar_)
        return;
    // The scans only add rows behind those sorted here.
    r.brutas.erase(r.brutas.begin(), r.brutas.begin() + static_cast<std::ptrdiff_t>(brutas.size()));
    std::move(ordenadas.begin(), ordenadas.end(), std::back_inserter(r.novas));
    if (ler) {
        juntar(r, std::move(novas), true);
        r.versao = std::max(r.versao, versao);
        r.leitura = ReferenciasDoBanco::Relogio::now();
    }
}

std::string PadraoContem(const std::string &texto) {
    std::string p = "%";
    for (char c : texto) {
        if (c == '\\' || c == '%' || c == '_')
            p += '\\';
        p += c;
    }
    return p + "%";
}

void ProductRepository::PrepararEntrada() {
    if (conexao_.dialeto() != platform::db::Dialeto::Firebird)
        return;
    for (const auto &sql : {sqlCodBarraEContador(), sqlNovas()})
        Query preparado(conexao_, sql); // goes back to the connection's statements when it ends
}

std::optional<ProdutoEstoque> ProductRepository::PorCodBarra(const std::string &codBarra) {
    if (codBarra.empty() || codBarra.size() > kTamCodBarra)
        return std::nullopt;
    Query q(conexao_, sqlProduto("cod_barra = :BARRA"));
    q.bind(":BARRA", codBarra);
    return primeiro(q);
}

std::optional<ProdutoEstoque> ProductRepository::PorCodigo(const std::string &codigo) {
    if (codigo.empty() || codigo.size() > kTamCodigo)
        return std::nullopt;
    // "00123" is also looked for as "123"; "000" as "0".
    std::string numero = base::TextoSoDigitos(codigo) ? base::RemoverZerosEsquerda(codigo) : codigo;
    if (numero.empty())
        numero.push_back('0');
    Query q(conexao_, sqlProduto("(codigo = :CODIGO or codigo = :NUMERO)"));
    q.bind(":CODIGO", codigo).bind(":NUMERO", numero);
    return primeiro(q);
}

std::optional<ProdutoEstoque> ProductRepository::PorReferencia(const std::string &texto) {
    return porReferencia(texto, std::nullopt);
}

std::optional<ProdutoEstoque> ProductRepository::porReferencia(const std::string &texto,
                                                               std::optional<long long> versao) {
    const std::string busca = maiusculas(texto);
    const std::string padrao = PadraoContem(busca);
    // A pattern longer than the cast is left to the database, which refuses it.
    const Referencias resposta =
        padrao.size() <= 400 ? podeHaverReferencia(conexao_, busca, versao) : Referencias::Perguntar;
    if (resposta == Referencias::Nenhuma)
        return std::nullopt;
    constexpr const char *kContem = "upper(REFERENCIA) LIKE CAST(:PADRAO AS VARCHAR(400)) ESCAPE '\\'";
    constexpr const char *kOrdem = "order by REFERENCIA, COR, TAMANHO";
    if (resposta == Referencias::PerguntarPorTamanho) {
        // Without the list, a scanned code would read the whole table: only the references long enough
        // to hold the text are read, through the index of their lengths (the same rows, the same order;
        // upper case keeps a text's length in characters).
        Query q(
            conexao_,
            sqlProduto((std::string("char_length(REFERENCIA) >= :TAMANHO and ") + kContem).c_str(), kOrdem));
        q.bind(":TAMANHO", caracteres(busca)).bind(":PADRAO", padrao);
        return primeiro(q);
    }
    Query q(conexao_, sqlProduto(kContem, kOrdem));
    q.bind(":PADRAO", padrao);
    return primeiro(q);
}

ProductRepository::ReferenciaECodBarra ProductRepository::PorReferenciaECodBarra(const std::string &texto) {
    ReferenciaECodBarra r;
    std::optional<long long> versao;
    if (!texto.empty() && texto.size() <= kTamCodBarra &&
        conexao_.dialeto() == platform::db::Dialeto::Firebird) {
        // The barcode's row brings the counter of reference changes along: a scanned code that no
        // reference can hold then costs this one statement. The row is the same in the item's
        // transaction whether it is read before the reference step or after it.
        std::optional<Query> q;
        try {
            q.emplace(conexao_, sqlCodBarraEContador());
        } catch (const platform::db::EBancoDados &) {
            // a database without the counter: each step on its own
        }
        if (q) {
            q->bind(":BARRA", texto).exec();
            if (q->next()) {
                r.porCodBarra = lerProduto(*q);
                versao = q->value(cVersao).toLongLong();
            }
        } else {
            r.porCodBarra = PorCodBarra(texto);
        }
    } else {
        r.porCodBarra = PorCodBarra(texto);
    }
    r.porReferencia = porReferencia(texto, versao);
    return r;
}

ProductRepository::ResultadoNome ProductRepository::PorNome(const std::string &texto) {
    Query q(conexao_,
            sqlProduto("upper(nome) LIKE CAST(:PADRAO AS VARCHAR(400)) ESCAPE '\\'", "order by nome"));
    q.bind(":PADRAO", PadraoContem(maiusculas(texto)));
    ResultadoNome r;
    r.primeiro = primeiro(q);
    r.varios = r.primeiro && q.next();
    return r;
}

std::optional<VarianteGrade> ProductRepository::VariantePorCodBarra(const std::string &codBarra) {
    if (codBarra.empty() || codBarra.size() > kTamCodBarraGrade)
        return std::nullopt;
    Query q(
        conexao_,
        "select CODBARRA, CODPRODUTO, NUMERACAO, COR, DIFERENCA from ESTOQUE_GRADE where codbarra = :BARRA");
    q.bind(":BARRA", codBarra).exec();
    if (!q.next())
        return std::nullopt;
    VarianteGrade g;
    g.CODBARRA = texto(q, 0);
    g.CODPRODUTO = base::Aparar(texto(q, 1));
    g.NUMERACAO = texto(q, 2);
    g.COR = texto(q, 3);
    g.DIFERENCA = arredondar(real(q, 4), 3);
    return g;
}

std::optional<std::array<double, 10>> ProductRepository::PrecosTabela(int codProduto) {
    Query q(conexao_, "select VAR_PRECO1, VAR_PRECO2, VAR_PRECO3, VAR_PRECO4, VAR_PRECO5, ATAC_PRECO1, "
                      "ATAC_PRECO2, ATAC_PRECO3, ATAC_PRECO4, ATAC_PRECO5 from TABELA_PRECO "
                      "where COD_PRODUTO = :COD order by CODIGO");
    q.bind(":COD", codProduto).exec();
    if (!q.next())
        return std::nullopt;
    std::array<double, 10> precos{};
    for (int i = 0; i < 10; ++i)
        precos[static_cast<size_t>(i)] = q.value(i).isNull() ? 0.0 : arredondar(q.value(i).toDouble(), 4);
    return precos;
}

QByteArray ProductRepository::Foto(const std::string &codigo) {
    Query q(conexao_, "select FOTO from ESTOQUE where CODIGO = :CODIGO");
    q.bind(":CODIGO", codigo).exec();
    if (!q.next() || q.value(0).isNull())
        return {};
    return q.value(0).toByteArray();
}

} // namespace zv::sale
