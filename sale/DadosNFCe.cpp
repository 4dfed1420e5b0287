/*
 * Gathers from the local database, the settings and the data module what the NFC-e build needs.
 * Products and tax rows are read singly or in batches; the batch readers share one helper that
 * splits long lists into several statements, and the product readers share one row conversion. The
 * joined reader gets both in one pass and falls back to the separate tax query for NCMs the join
 * cannot match. The last function fills the caller's input with the issuer, the till's parameters,
 * the payment forms and the numeric-code function, which carries the till's secret.
 */
#include "sale/DadosNFCe.h"

#include "app/VariaveisModulo.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>

namespace zv::sale {

using platform::db::Query;

namespace {

// NUMERIC columns arrive as doubles: back to the column's scale.
double Numerico(const Query &q, const char *coluna, int casas) {
    // NULL reads as 0, so callers cannot tell a missing rate from a zero one.
    if (q.isNull(coluna))
        return 0;
    // With two places, 18.499999999999996 becomes about 1850 after scaling and rounding, and 18.5
    // after the division.
    const double f = std::pow(10.0, casas);
    return std::round(q.real(coluna) * f) / f;
}

} // namespace

namespace {

// Three queries feed this conversion, so each must return every column named here. A new field has
// to be added both to kColunasProduto and to the joined select of LerProdutosEIbptsNFCe.
NFCeProduto ProdutoDaLinha(const Query &q) {
    NFCeProduto p;
    // The trimmed code is also the key of the batch readers' maps, so a look-up there needs a
    // trimmed code too.
    p.Codigo = base::Aparar(q.texto("CODIGO"));
    p.Nome = q.texto("NOME");
    p.CodBarra = q.texto("COD_BARRA");
    p.NCM = q.texto("NCM");
    p.CST = q.texto("CST");
    p.AliqNacional = Numerico(q, "ALIQNACIONAL", 4);
    p.CSOSN = q.texto("CSOSN");
    p.CEST = q.texto("CEST");
    p.CFOP = q.texto("CFOP");
    p.Unidade = q.texto("UNIDADE");
    p.FcpPercent = Numerico(q, "FCP_PERCENT", 4);
    p.CBenef = base::Aparar(q.texto("C_BENEF"));
    p.SemGtin = q.isNull("SEM_GTIN") ? 0 : static_cast<int>(q.inteiro("SEM_GTIN"));
    p.PredBC = Numerico(q, "PRED_BC", 4);
    return p;
}

// Ends in an open "where": the single reader appends an equality, and the batch reader the column
// name that PorLotes completes with its "in" list.
constexpr const char *kColunasProduto =
    "select CODIGO, NOME,COD_BARRA,NCM,CST,ALIQNACIONAL,CSOSN,CEST,CFOP,UNIDADE,"
    "FCP_PERCENT,C_BENEF, SEM_GTIN, PRED_BC from ESTOQUE where ";

// Runs "<inicio> in (:P0, :P1, ...)" over the distinct values, a bounded number of them per statement.
template <class F>
void PorLotes(platform::db::Conexao &db, const std::string &inicio, std::vector<std::string> valores,
              F &&linha) {
    // Sorting brings equal values together, which std::unique needs to remove them all. The list
    // was taken by value, so the caller's order is untouched.
    std::sort(valores.begin(), valores.end());
    valores.erase(std::unique(valores.begin(), valores.end()), valores.end());
    constexpr size_t kLote = 100;
    // 250 distinct values give statements of 100, 100 and 50. An empty list runs no statement, so
    // an invalid empty "in ()" is never sent.
    for (size_t i = 0; i < valores.size(); i += kLote) {
        const size_t n = std::min(kLote, valores.size() - i);
        std::string sql = inicio + " in (";
        // The values go in as parameters and only their names are built into the text: three
        // values give "(:P0, :P1, :P2)". Names start again at :P0 in each batch.
        for (size_t k = 0; k < n; ++k)
            sql += (k ? ", :P" : ":P") + std::to_string(k);
        Query q(db, sql + ")");
        for (size_t k = 0; k < n; ++k)
            q.bind((":P" + std::to_string(k)).c_str(), valores[i + k]);
        q.exec();
        while (q.next())
            linha(q);
    }
}

} // namespace

std::optional<NFCeProduto> LerProdutoNFCe(platform::db::Conexao &db, const std::string &codigo) {
    Query q(db, std::string(kColunasProduto) + "CODIGO = :pcodigo");
    q.bind(":pcodigo", codigo).exec();
    if (!q.next())
        return std::nullopt;
    return ProdutoDaLinha(q);
}

std::map<std::string, NFCeProduto> LerProdutosNFCe(platform::db::Conexao &db,
                                                   const std::vector<std::string> &codigos) {
    std::map<std::string, NFCeProduto> r;
    PorLotes(db, std::string(kColunasProduto) + "CODIGO", codigos, [&](const Query &q) {
        NFCeProduto p = ProdutoDaLinha(q);
        // The pair builds its key first, so the code is copied before the product is moved away.
        // If two rows trim to the same code, the first one read stays.
        r.emplace(p.Codigo, std::move(p));
    });
    return r;
}

std::map<std::string, NFCeIbpt> LerIbptsNFCe(platform::db::Conexao &db,
                                             const std::vector<std::string> &ncms) {
    std::map<std::string, NFCeIbpt> r;
    PorLotes(db, "select * from IBPT_ALIQUOTAS where ncm", ncms, [&](const Query &q) {
        // These rates are rounded to two places, while the product's own go to four. An NCM
        // without a row is simply absent from the map.
        r.emplace(q.texto("NCM"), NFCeIbpt{Numerico(q, "ALIQNAC", 2), Numerico(q, "ALIQESTADUAL", 2),
                                           Numerico(q, "ALIQMUNICIPAL", 2)});
    });
    return r;
}

ProdutosNFCe LerProdutosEIbptsNFCe(platform::db::Conexao &db, const std::vector<std::string> &codigos) {
    ProdutosNFCe r;
    std::vector<std::string> apartados;
    // The tax row is looked up by the NCM's digits: the join's equality is that lookup only where the
    // stored NCM is digits alone.
    PorLotes(db,
             "select e.CODIGO, e.NOME, e.COD_BARRA, e.NCM, e.CST, e.ALIQNACIONAL, e.CSOSN, e.CEST, e.CFOP, "
             "e.UNIDADE, e.FCP_PERCENT, e.C_BENEF, e.SEM_GTIN, e.PRED_BC, i.NCM as IBPT_NCM, i.ALIQNAC, "
             "i.ALIQESTADUAL, i.ALIQMUNICIPAL from ESTOQUE e left join IBPT_ALIQUOTAS i on i.NCM = e.NCM "
             "where e.CODIGO",
             codigos, [&](const Query &q) {
                 NFCeProduto p = ProdutoDaLinha(q);
                 const std::string ncm = base::ExtrairDigitos(p.NCM);
                 // An NCM stored as "2106.90.90" has the digits "21069090" and differs from them,
                 // so the join missed its tax row and it is set aside. One stored as "21069090"
                 // was already answered by the join. A product without digits in its NCM is set
                 // aside as well.
                 if (ncm.empty() || ncm != p.NCM) {
                     apartados.push_back(ncm);
                 } else {
                     // Marked before the test below, so an NCM known to have no tax row differs
                     // from one that was never looked up.
                     r.ncmsConsultados.insert(ncm);
                     // The left join returns the product even without a tax row; IBPT_NCM is then
                     // NULL and no rates of zero are stored for it.
                     if (!q.isNull("IBPT_NCM"))
                         r.ibpts.emplace(q.texto("IBPT_NCM"),
                                         NFCeIbpt{Numerico(q, "ALIQNAC", 2), Numerico(q, "ALIQESTADUAL", 2),
                                                  Numerico(q, "ALIQMUNICIPAL", 2)});
                 }
                 // Comes last because it moves the product, whose NCM is used above.
                 r.produtos.emplace(p.Codigo, std::move(p));
             });
    // Runs after the joined read has ended, with one further look-up for all the NCMs set aside.
    // Repeated ones are dropped by PorLotes, and merge keeps an entry the join already found.
    if (!apartados.empty()) {
        r.ibpts.merge(LerIbptsNFCe(db, apartados));
        r.ncmsConsultados.insert(apartados.begin(), apartados.end());
    }
    return r;
}

std::optional<NFCeIbpt> LerIbptNFCe(platform::db::Conexao &db, const std::string &ncm) {
    Query q(db, "select * from IBPT_ALIQUOTAS where ncm=:ncm");
    q.bind(":ncm", ncm).exec();
    if (!q.next())
        return std::nullopt;
    return NFCeIbpt{Numerico(q, "ALIQNAC", 2), Numerico(q, "ALIQESTADUAL", 2),
                    Numerico(q, "ALIQMUNICIPAL", 2)};
}

NFCeResponsavelTecnico LerResponsavelTecnico(platform::os::Settings &settings) {
    NFCeResponsavelTecnico r;
    r.CNPJ = settings.Ler("ResponsavelTecnico", "CNPJ", "11222333000181");
    r.Contato = settings.Ler("ResponsavelTecnico", "Contato", "ZORVANATEC SUPORTE");
    r.Email = settings.Ler("ResponsavelTecnico", "Email", "suporte@zorvanatec.com.br");
    r.Fone = settings.Ler("ResponsavelTecnico", "Fone", "2130000000");
    r.EnderecoWeb = settings.Ler("ResponsavelTecnico", "Site", "www.zorvanatec.com.br");
    return r;
}

std::string SegredoCodigoNumerico(platform::os::Settings &settings) {
    unsigned char bytes[32];
    std::string novo;
    // RAND_bytes returns 1 on success. Any other result leaves the text empty, and the function
    // throws before the settings are read.
    if (RAND_bytes(bytes, sizeof bytes) == 1) {
        static const char *hex = "0123456789abcdef";
        for (unsigned char b : bytes) {
            // High half first, so the byte 0xA7 gives "a7" and the 32 bytes give 64 characters.
            novo += hex[b >> 4];
            novo += hex[b & 15];
        }
    }
    if (novo.empty())
        throw ENFCeMontagem("Não foi possível gerar o segredo do código numérico da NFC-e");
    // The new draw is only the default: once a secret is stored, that one is returned and the draw
    // is discarded.
    return settings.Ler("NFCe", "SegredoCodigoNumerico", novo);
}

void LerDadosNFCe(app::Tfrmmodulo &modulo, const app::TVariaveisModulo &v, platform::os::Settings &settings,
                  NFCeEntrada &e) {
    NFCeEmitente &em = e.Emitente;
    em.CNPJ = v.EmitenteCNPJ;
    em.IE = v.EmitenteIE;
    em.Nome = v.EmitenteNome;
    em.Fantasia = v.EmitenteFantasia;
    em.IM = v.EmitenteIM;
    em.CNAE = v.EmitenteCNAE;
    em.Telefone = v.EmitenteTelefone;
    em.CEP = v.EmitenteCEP;
    // The issuer's other columns as the data module keeps them since the issuer was loaded.
    const app::Tfrmmodulo::EmitenteNota &nota = modulo.DadosEmitenteNota();
    em.UF = nota.UF;
    em.CodMunicipioIBGE = nota.CodMunicipioIBGE;
    em.Endereco = nota.Endereco;
    em.EnderecoNumero = nota.EnderecoNumero;
    em.Complemento = nota.Complemento;
    em.Bairro = nota.Bairro;
    em.Cidade = nota.Cidade;
    em.CRT = nota.CRT;
    em.PIS = nota.PIS;
    em.COFINS = nota.COFINS;
    em.CSTPIS = nota.CSTPIS;
    em.CSTCOFINS = nota.CSTCOFINS;

    {
        // The till's settings from the row the confirmation already read (read here once otherwise); the
        // order number, which the order module moves, always from the table, and only when it is printed.
        const app::Tfrmmodulo::LeituraUnicaParametros parametros(modulo);
        // Reads this till's row of PARAMETROS. The calls belong inside this block, while the
        // single-read object above is alive.
        const auto parametro = [&](const char *coluna) {
            return modulo.RetornaIntegerTabela(coluna, "PARAMETROS", "COD_CAIXA", v.CodCaixa);
        };
        e.Serie = parametro("NFCE_SERIE");
        e.ConfereCasaDecimal = parametro("CONFERE_CASA_DECIMAL");
        e.TextoRodape = modulo.RetornaStringTabela("TEXTO_RODAPE", "PARAMETROS", "COD_CAIXA", v.CodCaixa);
        if (v.ModuloAtivo)
            e.ModuloNumPed =
                modulo.RetornaStringTabela("MODULO_NUMPED", "PARAMETROS", "COD_CAIXA", v.CodCaixa);
        // Only 1 selects the test environment; every other value, 0 included, issues in
        // production.
        e.Ambiente = parametro("NFCE_AMBIENTE") == 1 ? base::taHomologacao : base::taProducao;
    }

    e.ModuloEntrega = v.ModuloEntrega;
    e.ModuloValorFrete = base::Currency::FromDouble(static_cast<double>(v.ModuloValorFrete));
    e.ModuloAtivo = v.ModuloAtivo;

    // The values fill Formas by position, so their order must follow its declaration.
    e.Formas = {v.FormasDinheiro,        v.FormasCheque,       v.FormasCreditoLoja,     v.FormasCartaoDebito,
                v.FormasCartaoCredito,   v.FormasConvenio,     v.FormasValeAlimentacao, v.FormasValeRefeicao,
                v.FormasValeCombustivel, v.FormasValePresente, v.FormasOutros};
    e.RespTec = LerResponsavelTecnico(settings);

    const std::string segredo = SegredoCodigoNumerico(settings);
    // The secret is captured by value, so the function still works after this call has returned.
    e.CodigoNumerico = [segredo](int numero) { return CodigoNumericoNFCe(numero, segredo); };
}

} // namespace zv::sale
