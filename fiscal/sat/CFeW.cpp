/*
 * Writes a CF-e document as XML in one of two shapes, chosen by FApenasTagsAplicacao: the complete
 * document, or the smaller one holding just the sale data the application supplies. GerarXml calls
 * Iniciar, opens the outer elements, runs the group writers in document order and ends with
 * Concluir. They all append to the shared Gerador, where wGrupo opens an element, or closes it
 * when the name starts with a slash, and wCampo writes a field. Problems in the data go to wAlerta
 * and the writing carries on. GerarDet also changes the document, setting the calculation rule of
 * each product before writing it.
 */
#include "fiscal/sat/CFeW.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/sat/CFe.h"

#include <optional>
#include <string>

namespace zv::sat {

namespace {

using base::tcDatCFe;
using base::tcDe2;
using base::tcDe3;
using base::tcDe4;
using base::tcEsp;
using base::tcHorCFe;
using base::tcInt;
using base::tcStr;
using base::tcStrOrig;
using base::TGerador;
using namespace detail;
using base::Aparar;

// Layout versions are compared as fixed-point values, so the tests at the boundaries are exact.
// The fiscal notes move between the two: up to kLeiaute007 they go inside infAdic, from
// kLeiaute008 on they come after it.
constexpr Currency kLeiaute007 = Currency::FromRaw(700);
constexpr Currency kLeiaute008 = Currency::FromRaw(800);

// The figures are tested with "> kZero", so a negative amount counts as not set, just like zero.
const Currency kZero;

// The limits in these texts are repeated as plain numbers in the tests that raise the alerts (500
// items, 10 notes, 10 payments); change both together.
constexpr std::string_view kMaximo500 = "Número de ocorrências maior que o máximo permitido - Máximo 500";
constexpr std::string_view kMaximo10 = "Número de ocorrências maior que o máximo permitido - Máximo 10";

// Switches the blank collapsing off for one field and back on whatever happens.
class SemRetirarEspacos {
public:
    // Keeps the earlier setting instead of assuming it was on, so a caller that had already
    // switched collapsing off finds it still off afterwards.
    explicit SemRetirarEspacos(TGerador &g) : g_(g), antes_(g.Opcoes.RetirarEspacos) {
        g_.Opcoes.RetirarEspacos = false;
    }
    // Running in the destructor restores the option even when writing the field throws.
    ~SemRetirarEspacos() { g_.Opcoes.RetirarEspacos = antes_; }
    // A copy would restore the option a second time, at the end of its own life, so copying is
    // ruled out.
    SemRetirarEspacos(const SemRetirarEspacos &) = delete;
    SemRetirarEspacos &operator=(const SemRetirarEspacos &) = delete;

private:
    TGerador &g_;
    bool antes_;
};

// Two decimals with a point given explicitly: a version of 0.1 comes out as "0.10", not "0.1" or
// "0,10".
std::string Versao(Currency v) {
    return base::NumeroParaTexto(v.ToDouble(), '.', "0.00");
}

// The fiscal notes of a list: the count alert, then one obsFisco element each.
void GerarObsFisco(TGerador &g, const TobsFiscoCollection &notas, std::string_view idContagem,
                   std::string_view idCampo, std::string_view idTexto) {
    // Ten notes pass and eleven raise the alert, but the loop still writes all of them.
    if (notas.Count() > 10)
        g.wAlerta(idContagem, "obsFisco", "Observação do Fisco", kMaximo10);
    for (const auto &nota : notas) {
        // Trimmed once here, so that the attribute, the size test and the empty test all look at
        // the same text.
        const std::string campo = Aparar(nota.xCampo);
        // The name travels as an attribute inside the group's tag, so it must be escaped: a raw
        // quote in it would end the attribute early. As it does not go through wCampo, its size
        // and presence are tested by hand below.
        g.wGrupo("obsFisco xCampo=\"" + EscaparAtributo(campo) + "\"", idCampo);
        // The size is taken before escaping, so "A&B" counts as 3 although its ampersand takes
        // more room in the XML. size() counts bytes.
        if (campo.size() > 20)
            g.wAlerta(idCampo, "xCampo", "Identificação do campo", "Tamanho maior que o máximo permitido");
        if (campo.empty())
            g.wAlerta(idCampo, "xCampo", "Identificação do campo", "Nenhum valor informado");
        g.wCampo(tcStr, idTexto, "xTexto", 1, 60, 1, nota.xTexto, "Conteúdo do campo");
        g.wGrupo("/obsFisco");
    }
}

} // namespace

TCFeW::TCFeW(TCFe &AOwner) : CFe(AOwner) {}

// The name is built from infCFe.ID, so the ID has to be filled in before the name is asked for.
std::string TCFeW::ObterNomeArquivo() const {
    return NomeArquivo(CFe.infCFe.ID, "-cfe.xml");
}

// Generates the whole document. The order of the calls is the order of the elements in the XML, so
// a new group must be placed where the layout expects it.
bool TCFeW::GerarXml(bool ApenasTagsAplicacao) {
    // Comes before everything else: it receives the mode, and from here on the writers consult
    // FApenasTagsAplicacao rather than the parameter.
    Iniciar(ApenasTagsAplicacao);

    Gerador.wGrupo("CFe");
    // The opening tag is built up as text, attributes included, and passed to wGrupo as one name.
    // versaoDadosEnt goes in both modes; versao, versaoSB and Id belong to the complete document.
    std::string infCFe = "infCFe";
    if (!FApenasTagsAplicacao)
        infCFe += " versao=\"" + Versao(CFe.infCFe.versao) + "\"";
    infCFe += " versaoDadosEnt=\"" + Versao(CFe.infCFe.versaoDadosEnt) + "\"";
    if (!FApenasTagsAplicacao) {
        // Padded to six digits, so 10300 is written as "010300".
        infCFe += " versaoSB=\"" + base::InteiroComZeros(CFe.infCFe.versaoSB, 6) + "\"";
        infCFe += " Id=\"" + EscaparAtributo(CFe.infCFe.ID) + "\"";
    }
    Gerador.wGrupo(infCFe, "A01");

    GerarIde();
    GerarEmit();
    GerarDest();
    GerarEntrega();
    GerarDet();
    GerarTotal();
    GerarPagto();
    GerarInfAdic();
    // The counterpart of the notes in GerarInfAdic: the two version tests do not overlap, so a
    // document gets its notes in one place or the other. They also read different lists,
    // CFe.obsFisco here and InfAdic.obsFisco there.
    if (CFe.infCFe.versaoDadosEnt >= kLeiaute008)
        GerarObsFiscoDocumento();
    // CFe and infCFe are still open at this point; Concluir gets the root's name, the signature
    // and the ID to finish the document, and its result is the result of GerarXml.
    return Concluir("CFe", CFe.signature, CFe.infCFe.ID);
}

// In application mode the group shrinks to CNPJ, signAC and numeroCaixa. The numbering, date,
// check digit, environment and QR Code signature are written for the complete document.
void TCFeW::GerarIde() {
    const bool completo = !FApenasTagsAplicacao;
    const Tide &ide = CFe.ide;
    Gerador.wGrupo("ide", "B01");
    if (completo) {
        GerarCUF(ide.cUF, 0);
        Gerador.wCampo(tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Código numérico");
        Gerador.wCampo(tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
        Gerador.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Número de série do SAT");
        Gerador.wCampo(tcInt, "B06", "nCFe", 6, 6, 0, ide.nCFe, "Número do CF-e");
        Gerador.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 0, ide.dEmi(), "Data de emissão");
        Gerador.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
        Gerador.wCampo(tcInt, "B09", "cDV", 1, 1, 0, ide.cDV, "Dígito verificador");
        Gerador.wCampo(tcStr, "B10", "tpAmb", 1, 1, 0, base::TipoAmbienteParaTexto(ide.tpAmb),
                       "Tipo de ambiente");
    }
    Gerador.wCampoCNPJCPF("B11", "B11", ide.CNPJ);
    // Sizes from 1 to 344 are accepted here, while assinaturaQRCODE below has 344 as both its
    // smallest and largest size.
    Gerador.wCampo(tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do aplicativo comercial");
    if (completo)
        Gerador.wCampo(tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE,
                       "Assinatura do QR Code");
    Gerador.wCampo(tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
    Gerador.wGrupo("/ide");
}

void TCFeW::GerarEmit() {
    const bool completo = !FApenasTagsAplicacao;
    const TEmit &e = CFe.Emit;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02", e.CNPJ);
    if (completo)
        GerarNomeEEndereco(e, 0);
    GerarIE(e.IE);
    // Decides two fields: without a municipal registration neither IM nor cRegTribISSQN is
    // written, even if the special regime is set. A registration made of blanks counts as missing.
    const bool temIM = !Aparar(e.IM).empty();
    if (temIM)
        Gerador.wCampo(tcStr, "C13", "IM", 1, 15, 1, e.IM, "Inscrição municipal");
    // Left out of the application's XML, yet cRegTrib must be set in that mode too, because
    // GerarDet uses it to choose between the CST and CSOSN groups.
    if (completo)
        Gerador.wCampo(tcInt, "C14", "cRegTrib", 1, 1, 1, base::RegTribParaTexto(e.cRegTrib),
                       "Regime tributário");
    if (temIM && e.cRegTribISSQN != base::RTISSNenhum)
        Gerador.wCampo(tcInt, "C15", "cRegTribISSQN", 1, 1, 1, base::RegTribISSQNParaTexto(e.cRegTribISSQN),
                       "Regime especial de tributação do ISSQN");
    Gerador.wCampo(tcStr, "C16", "indRatISSQN", 1, 1, 1, base::IndRatISSQNParaTexto(e.indRatISSQN),
                   "Indicador de rateio do desconto sobre subtotal");
    Gerador.wGrupo("/emit");
}

// The group is written even for a sale with no identified customer, in contrast to entrega, which
// is skipped when empty.
void TCFeW::GerarDest() {
    Gerador.wGrupo("dest", "E01");
    Gerador.wCampoCNPJCPF("E02", "E03", CFe.Dest.CNPJCPF, false, true);
    Gerador.wCampo(tcStr, "E04", "xNome", 1, 60, 0, CFe.Dest.xNome, "Nome do destinatário");
    Gerador.wGrupo("/dest");
}

void TCFeW::GerarEntrega() {
    const TEntrega &e = CFe.Entrega;
    // One filled field is enough to open the group, and then xLgr, nro, xBairro, xMun and UF are
    // treated as required. The test does not trim, so a field holding a single blank counts as
    // filled.
    if (e.xLgr.empty() && e.nro.empty() && e.xCpl.empty() && e.xBairro.empty() && e.xMun.empty() &&
        e.UF.empty())
        return;
    Gerador.wGrupo("entrega", "G01");
    Gerador.wCampo(tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
    Gerador.wCampo(tcStr, "G03", "nro", 1, 60, 1, base::AjustarNumeroEndereco(Opcoes.AjustarTagNro, e.nro),
                   "Número");
    Gerador.wCampo(tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento");
    Gerador.wCampo(tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
    Gerador.wCampo(tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Município");
    Gerador.wCampo(tcStr, "G07", "UF", 2, 2, 1, e.UF, "UF");
    // wCampo checks the length; this checks that the two letters are a real state. The group is
    // written either way.
    if (!base::ValidarSiglaUF(e.UF))
        Gerador.wAlerta("G07", "UF", "UF", "Conteúdo inválido");
    Gerador.wGrupo("/entrega");
}

namespace {

// A situation with no group in the issuer's regime leaves the ICMS group empty, which the equipment
// refuses: the alert names the item and the situation so the product's registration can be mended.
void AlertarSituacaoForaDoRegime(TGerador &g, const TDetCollectionItem &det, const std::string &situacao) {
    g.wAlerta("N01", "ICMS", "Grupo do ICMS",
              "Item " + std::to_string(det.nItem) + " (produto " + det.Prod.cProd + "): " + situacao +
                  " não corresponde ao regime tributário do emitente");
}

// The ICMS group of a situation: its name and id, and whether it carries the rate and the tax.
struct GrupoICMS {
    const char *grupo;
    const char *id;
    bool aliquota;
};

// Chooses the group by the issuer's regime first and the item's situation second: RTRegimeNormal
// looks at CST, every other regime at CSOSN. The group's name need not match the code inside it:
// CST 60 gives ICMS40 holding Orig and CST 60, with no rate. CST 20 gives ICMS00 with the rate
// and, in the complete document, the tax.
void GerarICMS(TGerador &g, const TDetCollectionItem &det, base::TpcnRegTrib regime, bool completo) {
    using namespace base;
    const TICMS &icms = det.Imposto.ICMS;
    g.wGrupo("ICMS", "N01");
    const bool normal = regime == RTRegimeNormal;
    // Stays empty when the situation has no group in the regime; the ICMS element is then opened
    // and closed with nothing inside.
    std::optional<GrupoICMS> grupo;
    if (normal) {
        switch (icms.CST) {
        case cst00:
        case cst20:
        case cst90:
            grupo = GrupoICMS{"ICMS00", "N02", true};
            break;
        case cst40:
        case cst41:
        case cst50:
        case cst60:
            grupo = GrupoICMS{"ICMS40", "N03", false};
            break;
        default:
            AlertarSituacaoForaDoRegime(g, det, "CST " + CSTIcmsParaTexto(icms.CST));
            break;
        }
    } else {
        switch (icms.CSOSN) {
        case csosn102:
        case csosn300:
        case csosn400:
        case csosn500:
            grupo = GrupoICMS{"ICMSSN102", "N04", false};
            break;
        case csosn900:
            grupo = GrupoICMS{"ICMSSN900", "N05", true};
            break;
        default: {
            // An empty text means that no CSOSN was given, which gets its own wording so the alert
            // does not end in a bare "CSOSN".
            const std::string csosn = CSOSNIcmsParaTexto(icms.CSOSN);
            AlertarSituacaoForaDoRegime(g, det, csosn.empty() ? "CSOSN não informado" : "CSOSN " + csosn);
            break;
        }
        }
    }
    if (grupo) {
        g.wGrupo(grupo->grupo, grupo->id);
        g.wCampo(tcStr, "N06", "Orig", 1, 1, 1, OrigemMercadoriaParaTexto(icms.orig), "Origem da mercadoria");
        if (normal)
            g.wCampo(tcStr, "N07", "CST", 2, 2, 1, CSTIcmsParaTexto(icms.CST), "CST do ICMS");
        else
            g.wCampo(tcStr, "N10", "CSOSN", 3, 3, 1, CSOSNIcmsParaTexto(icms.CSOSN), "CSOSN do ICMS");
        // The rate is sale data and goes in both modes; the tax computed from it goes in the
        // complete document.
        if (grupo->aliquota) {
            g.wCampo(tcDe2, "N08", "pICMS", 3, 5, 1, icms.pICMS, "Alíquota do ICMS");
            if (completo)
                g.wCampo(tcDe2, "N09", "vICMS", 3, 15, 1, icms.vICMS, "Valor do ICMS");
        }
        g.wGrupo(std::string("/") + grupo->grupo);
    }
    g.wGrupo("/ICMS");
}

// PIS and COFINS share their groups' rules; only the names, the letter of the IDs and a few sizes differ.
struct LeiautePisCofins {
    const char *grupo;       // "PIS"
    char letra;              // 'Q'
    const char *aliquota;    // "pPIS"
    const char *valor;       // "vPIS"
    int minValorAliq;        // smallest size of the value in the rate group
    int minQtdeBC;           // smallest size of qBCProd in the quantity group
    const char *msgConjunto; // alert of PISOutr/COFINSOutr
};

constexpr LeiautePisCofins kPIS{"PIS",
                                'Q',
                                "pPIS",
                                "vPIS",
                                1,
                                1,
                                "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                                "<qBCProd> e <vAliqProd>"};
// Sizes differ from PIS here: the value in the rate group starts at 3 instead of 1, and the
// quantity in the quantity group at 5 instead of 1.
constexpr LeiautePisCofins kCOFINS{"COFINS",
                                   'S',
                                   "pCOFINS",
                                   "vCOFINS",
                                   3,
                                   5,
                                   "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                                   "<qBCProd> e <vAliqProd>"};

// Builds a field ID with at least two digits: 'Q' and 7 give "Q07", 'S' and 10 give "S10". The
// letter is made a string first, since adding a char to a literal would move the pointer instead
// of joining text.
std::string IdPC(char letra, int n) {
    return std::string(1, letra) + (n < 10 ? "0" : "") + std::to_string(n);
}
std::string IdPC(const LeiautePisCofins &l, int n) {
    return IdPC(l.letra, n);
}

// The substitution groups PISST and COFINSST: the same fields, each with its own ids and sizes.
struct LeiauteST {
    const char *grupo;     // "PISST"
    char letra;            // 'R'
    const char *aliquota;  // "pPIS"
    const char *valor;     // "vPIS"
    int minQtde;           // smallest size of qBCProd and vAliqProd
    int minValor;          // smallest size of the value
    int ocorrenciaValor;   // 1 when the complete CF-e must carry the value
    const char *descValor; // "Valor do PIS ST"
};

// The two rows differ in the value's occurrence: PISST requires it in the complete document,
// COFINSST leaves it optional.
constexpr LeiauteST kPISST{"PISST", 'R', "pPIS", "vPIS", 5, 3, 1, "Valor do PIS ST"};
constexpr LeiauteST kCOFINSST{"COFINSST", 'T', "pCOFINS", "vCOFINS", 4, 1, 0, "Valor da COFINS ST"};

// Written only when one of its figures is set; the quantity form wins over the base and rate.
void GerarST(TGerador &g, const LeiauteST &l, Currency vBC, Currency aliquota, Currency qBCProd,
             Currency vAliqProd, Currency valor, bool completo) {
    // A single positive figure opens the group, the tax value included.
    if (!(vBC > kZero || aliquota > kZero || qBCProd > kZero || vAliqProd > kZero || valor > kZero))
        return;
    g.wGrupo(l.grupo, IdPC(l.letra, 1));
    // The sum is positive as soon as one of the two is, given that neither is negative. With a
    // quantity of 10 and a base of 100 both set, qBCProd and vAliqProd are written and the base
    // and rate are dropped with no alert.
    if (qBCProd + vAliqProd > kZero) {
        g.wCampo(tcDe4, IdPC(l.letra, 4), "qBCProd", l.minQtde, 16, 0, qBCProd, "Quantidade vendida");
        g.wCampo(tcDe4, IdPC(l.letra, 5), "vAliqProd", l.minQtde, 15, 0, vAliqProd, "Alíquota em reais");
    } else {
        g.wCampo(tcDe2, IdPC(l.letra, 2), "vBC", 3, 15, 0, vBC, "Base de cálculo");
        g.wCampo(tcDe4, IdPC(l.letra, 3), l.aliquota, 5, 5, 0, aliquota, "Alíquota");
    }
    if (completo)
        g.wCampo(tcDe2, IdPC(l.letra, 6), l.valor, l.minValor, 15, l.ocorrenciaValor, valor, l.descValor);
    g.wGrupo(std::string("/") + l.grupo);
}

// Picks the inner group from the numeric CST and fills it in. For PIS, "01" gives PISAliq with
// Q07, Q08, Q09 and, in the complete document, Q10. The IDs do not follow the writing order: in
// the quantity group Q11 and Q12 come before Q10.
void GerarPisCofins(TGerador &g, const LeiautePisCofins &l, const std::string &cst, Currency vBC,
                    Currency aliquota, Currency valor, Currency qBCProd, Currency vAliqProd, bool completo) {
    const std::string grupo = l.grupo;
    g.wGrupo(grupo, IdPC(l, 1));
    // atoi reads base ten, so "08" is 8 in spite of the leading zero. Empty text gives 0, which
    // matches no branch below; like the codes 10 to 48, it leaves just the outer element.
    const int n = std::atoi(cst.c_str());
    // Shared by all five inner groups, each of which calls it right after opening so that CST is
    // the first field.
    auto campoCST = [&] {
        g.wCampo(tcStr, IdPC(l, 7), "CST", 2, 2, 1, cst, "Código de situação tributária");
    };
    if (n == 1 || n == 2 || n == 5) {
        g.wGrupo(grupo + "Aliq", IdPC(l, 2));
        campoCST();
        g.wCampo(tcDe2, IdPC(l, 8), "vBC", 3, 15, 1, vBC, "Base de cálculo");
        g.wCampo(tcDe4, IdPC(l, 9), l.aliquota, 5, 5, 1, aliquota, "Alíquota");
        if (completo)
            g.wCampo(tcDe2, IdPC(l, 10), l.valor, l.minValorAliq, 15, 1, valor, "Valor");
        g.wGrupo("/" + grupo + "Aliq");
    } else if (n == 3) {
        g.wGrupo(grupo + "Qtde", IdPC(l, 3));
        campoCST();
        g.wCampo(tcDe4, IdPC(l, 11), "qBCProd", l.minQtdeBC, 16, 1, qBCProd, "Quantidade vendida");
        g.wCampo(tcDe4, IdPC(l, 12), "vAliqProd", 5, 15, 1, vAliqProd, "Alíquota em reais");
        if (completo)
            g.wCampo(tcDe2, IdPC(l, 10), l.valor, 3, 15, 1, valor, "Valor");
        g.wGrupo("/" + grupo + "Qtde");
    } else if (n == 4 || (n >= 6 && n <= 9)) {
        g.wGrupo(grupo + "NT", IdPC(l, 4));
        campoCST();
        g.wGrupo("/" + grupo + "NT");
    } else if (n == 49) {
        g.wGrupo(grupo + "SN", IdPC(l, 5));
        campoCST();
        g.wGrupo("/" + grupo + "SN");
    } else if (n >= 50 && n <= 99) {
        g.wGrupo(grupo + "Outr", IdPC(l, 6));
        // Each pair counts as present when its sum is positive. With both present the alert is
        // raised and the quantity form is written; with neither, the base and rate go out as
        // required fields holding zero.
        const bool porValor = (vBC + aliquota) > kZero;
        const bool porQtde = (qBCProd + vAliqProd) > kZero;
        if (porValor && porQtde)
            g.wAlerta(IdPC(l, 6), grupo + "Outr", grupo + " outras operações", l.msgConjunto);
        campoCST();
        if (porQtde) {
            g.wCampo(tcDe4, IdPC(l, 11), "qBCProd", 5, 16, 1, qBCProd, "Quantidade vendida");
            g.wCampo(tcDe4, IdPC(l, 12), "vAliqProd", 5, 15, 1, vAliqProd, "Alíquota em reais");
        } else {
            g.wCampo(tcDe2, IdPC(l, 8), "vBC", 3, 15, 1, vBC, "Base de cálculo");
            g.wCampo(tcDe4, IdPC(l, 9), l.aliquota, 5, 5, 1, aliquota, "Alíquota");
        }
        if (completo)
            g.wCampo(tcDe2, IdPC(l, 10), l.valor, 3, 15, 1, valor, "Valor");
        g.wGrupo("/" + grupo + "Outr");
    }
    g.wGrupo("/" + grupo);
}

} // namespace

// Writes one det per item: product, taxes, then the additional text. The loop variable is not
// const because the product's calculation rule is set on the way.
void TCFeW::GerarDet() {
    const bool completo = !FApenasTagsAplicacao;
    const bool leiaute008 = CFe.infCFe.versaoDadosEnt >= kLeiaute008;
    for (auto &det : CFe.Det) {
        Gerador.wGrupo("det nItem=\"" + std::to_string(det.nItem) + "\"", "H01");

        TProd &p = det.Prod;
        // Overwrites whatever rule the document had, so setting indRegra beforehand has no effect;
        // EhCombustivel decides it. The same flag selects the number format of vUnCom below, tcDe3
        // instead of tcDe2, so rule and price format change together.
        p.indRegra = p.EhCombustivel ? base::irTruncamento : base::irArredondamento;
        Gerador.wGrupo("prod", "I01");
        Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto");
        Gerador.wCampo(tcStr, "I03", "cEAN", 8, 14, 0, p.cEAN, "GTIN");
        Gerador.wCampo(tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do produto");
        Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, 0, p.NCM, "NCM");
        if (leiaute008)
            Gerador.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, p.CEST, "CEST");
        // Reduced to its digits first, so a code typed as "5.102" goes out as "5102" and fits the
        // size of 4.
        Gerador.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, base::ExtrairDigitos(p.CFOP), "CFOP");
        Gerador.wCampo(tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade comercial");
        Gerador.wCampo(tcDe4, "I08", "qCom", 5, 15, 1, p.qCom, "Quantidade comercial");
        Gerador.wCampo(p.EhCombustivel ? tcDe3 : tcDe2, "I09", "vUnCom", 3, 15, 1, p.vUnCom,
                       "Valor unitário de comercialização");
        if (completo)
            Gerador.wCampo(tcDe2, "I10", "vProd", 3, 15, 1, p.vProd, "Valor bruto do produto");
        Gerador.wCampo(tcStr, "I11", "indRegra", 1, 1, 1, base::IndRegraParaTexto(p.indRegra),
                       "Regra de cálculo");
        Gerador.wCampo(tcDe2, "I12", "vDesc", 3, 15, 0, p.vDesc, "Valor do desconto");
        Gerador.wCampo(tcDe2, "I13", "vOutro", 3, 15, 0, p.vOutro, "Outras despesas acessórias");
        if (completo) {
            Gerador.wCampo(tcDe2, "I14", "vItem", 3, 15, 1, p.vItem, "Valor líquido do item");
            Gerador.wCampo(tcDe2, "I15", "vRatDesc", 3, 15, 0, p.vRatDesc,
                           "Rateio do desconto sobre subtotal");
            Gerador.wCampo(tcDe2, "I16", "vRatAcr", 3, 15, 0, p.vRatAcr,
                           "Rateio do acréscimo sobre subtotal");
        }
        // These notes go in both modes and in every layout version, unlike the document's own
        // fiscal notes.
        for (const auto &obs : p.obsFiscoDet) {
            Gerador.wGrupo("obsFiscoDet xCampoDet=\"" + EscaparAtributo(obs.xCampoDet) + "\"", "I18");
            Gerador.wCampo(tcStr, "I19", "xTextoDet", 1, 60, 1, obs.xTextoDet, "Conteúdo do campo");
            Gerador.wGrupo("/obsFiscoDet");
        }
        Gerador.wGrupo("/prod");

        const TImposto &imp = det.Imposto;
        Gerador.wGrupo("imposto", "M01");
        Gerador.wCampo(tcDe2, "M02", "vItem12741", 3, 15, 0, imp.vItem12741, "Valor aproximado dos tributos");
        // cNatOp separates services from goods: above zero the item takes the ISSQN route and
        // GerarICMS is not called, whatever its CST or CSOSN says. On that route the group still
        // needs at least one positive figure among deduction, base, rate and tax.
        if (imp.ISSQN.cNatOp > 0) {
            const TISSQN &iss = imp.ISSQN;
            if (iss.vDeducISSQN > kZero || iss.vBC > kZero || iss.vAliq > kZero || iss.vISSQN > kZero) {
                Gerador.wGrupo("ISSQN", "U01");
                Gerador.wCampo(tcDe2, "U02", "vDeducISSQN", 3, 15, 1, iss.vDeducISSQN, "Valor das deduções");
                if (completo)
                    Gerador.wCampo(tcDe2, "U03", "vBC", 3, 15, 1, iss.vBC, "Base de cálculo do ISSQN");
                Gerador.wCampo(tcDe2, "U04", "vAliq", 5, 5, 1, iss.vAliq, "Alíquota do ISSQN");
                if (completo)
                    Gerador.wCampo(tcDe2, "U05", "vISSQN", 3, 15, 1, iss.vISSQN, "Valor do ISSQN");
                Gerador.wCampo(tcInt, "U06", "cMunFG", 7, 7, 0, iss.cMunFG, "Município do fato gerador");
                // The municipality is optional: only a code that is there can be wrong.
                if (iss.cMunFG != 0 && !base::ValidarCodigoMunicipio(iss.cMunFG))
                    Gerador.wAlerta("U06", "cMunFG", "Município do fato gerador", "Conteúdo inválido");
                Gerador.wCampo(tcStr, "U07", "cListServ", 5, 5, 0, iss.cListServ,
                               "Item da lista de serviços");
                // The lookup runs when the option is on and a code was given, since the field
                // itself is optional.
                if (Opcoes.ValidarListaServicos && !iss.cListServ.empty()) {
                    const std::string d = base::ExtrairDigitos(iss.cListServ);
                    // "14.01" becomes "1401" and then 1401. stoi throws on empty text and on a
                    // number too big for int, so a code with no digits or with more than nine is
                    // checked as 0 instead.
                    const int item = d.empty() || d.size() > 9 ? 0 : std::stoi(d);
                    if (!base::ValidarItemListaServicos(item))
                        Gerador.wAlerta("U07", "cListServ", "Item da lista de serviços", "Conteúdo inválido");
                }
                Gerador.wCampo(tcStr, "U08", "cServTribMun", 20, 20, 0, iss.cServTribMun,
                               "Código do serviço no município");
                Gerador.wCampo(tcInt, "U09", "cNatOp", 2, 2, 1, iss.cNatOp, "Natureza da operação");
                Gerador.wCampo(tcStr, "U10", "indIncFisc", 1, 1, 1,
                               base::IndIncentivoParaTexto(iss.indIncFisc), "Indicador de incentivo fiscal");
                Gerador.wGrupo("/ISSQN");
            }
        } else {
            // The regime comes from the issuer, so all goods in a document are judged by the same
            // one.
            GerarICMS(Gerador, det, CFe.Emit.cRegTrib, completo);
        }

        GerarPisCofins(Gerador, kPIS, base::CstPisParaTexto(imp.PIS.CST), imp.PIS.vBC, imp.PIS.pPIS,
                       imp.PIS.vPIS, imp.PIS.qBCProd, imp.PIS.vAliqProd, completo);

        const TPISST &pst = imp.PISST;
        // The ST groups follow their own tax directly, giving the order PIS, PISST, COFINS,
        // COFINSST.
        GerarST(Gerador, kPISST, pst.vBc, pst.pPis, pst.qBCProd, pst.vAliqProd, pst.vPIS, completo);

        GerarPisCofins(Gerador, kCOFINS, base::CstCofinsParaTexto(imp.COFINS.CST), imp.COFINS.vBC,
                       imp.COFINS.pCOFINS, imp.COFINS.vCOFINS, imp.COFINS.qBCProd, imp.COFINS.vAliqProd,
                       completo);

        const TCOFINSST &cst = imp.COFINSST;
        GerarST(Gerador, kCOFINSST, cst.vBC, cst.pCOFINS, cst.qBCProd, cst.vAliqProd, cst.vCOFINS, completo);
        Gerador.wGrupo("/imposto");

        Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                       "Informações adicionais do produto");
        Gerador.wGrupo("/det");
    }
    // Tested once after the loop: 500 items pass, 501 raise one alert, and all of them have been
    // written by then.
    if (CFe.Det.Count() > 500)
        Gerador.wAlerta("H02", "nItem", "Número do item", kMaximo500);
}

// In application mode this leaves the subtotal discount or surcharge and vCFeLei12741; the totals
// themselves belong to the complete document.
void TCFeW::GerarTotal() {
    const bool completo = !FApenasTagsAplicacao;
    const TTotal &t = CFe.Total;
    Gerador.wGrupo("total", "W01");
    if (completo) {
        const TICMSTot &i = t.ICMSTot;
        // One positive total opens the group, and then all eight fields are written, zeros
        // included, because each is required. ISSQNtot below works the same way with its six.
        if (i.vICMS > kZero || i.vProd > kZero || i.vDesc > kZero || i.vPIS > kZero || i.vCOFINS > kZero ||
            i.vPISST > kZero || i.vCOFINSST > kZero || i.vOutro > kZero) {
            Gerador.wGrupo("ICMSTot", "W02");
            Gerador.wCampo(tcDe2, "W03", "vICMS", 3, 15, 1, i.vICMS, "Valor total do ICMS");
            Gerador.wCampo(tcDe2, "W04", "vProd", 3, 15, 1, i.vProd, "Valor total dos produtos");
            Gerador.wCampo(tcDe2, "W05", "vDesc", 3, 15, 1, i.vDesc, "Valor total dos descontos");
            Gerador.wCampo(tcDe2, "W06", "vPIS", 3, 15, 1, i.vPIS, "Valor total do PIS");
            Gerador.wCampo(tcDe2, "W07", "vCOFINS", 3, 15, 1, i.vCOFINS, "Valor total da COFINS");
            Gerador.wCampo(tcDe2, "W08", "vPISST", 3, 15, 1, i.vPISST, "Valor total do PIS ST");
            Gerador.wCampo(tcDe2, "W09", "vCOFINSST", 3, 15, 1, i.vCOFINSST, "Valor total da COFINS ST");
            Gerador.wCampo(tcDe2, "W10", "vOutro", 3, 15, 1, i.vOutro, "Outras despesas acessórias");
            Gerador.wGrupo("/ICMSTot");
        }
        // Stands between the two groups of totals and outside both tests, so a complete document
        // carries vCFe even when neither group is written.
        Gerador.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, t.vCFe, "Valor total do CF-e");
        const TISSQNtot &s = t.ISSQNtot;
        if (s.vBC > kZero || s.vISS > kZero || s.vPIS > kZero || s.vCOFINS > kZero || s.vPISST > kZero ||
            s.vCOFINSST > kZero) {
            Gerador.wGrupo("ISSQNtot", "W12");
            Gerador.wCampo(tcDe2, "W13", "vBC", 3, 15, 1, s.vBC, "Base de cálculo do ISSQN");
            Gerador.wCampo(tcDe2, "W14", "vISS", 3, 15, 1, s.vISS, "Valor total do ISSQN");
            Gerador.wCampo(tcDe2, "W15", "vPIS", 3, 15, 1, s.vPIS, "Valor total do PIS sobre serviços");
            Gerador.wCampo(tcDe2, "W16", "vCOFINS", 3, 15, 1, s.vCOFINS,
                           "Valor total da COFINS sobre serviços");
            Gerador.wCampo(tcDe2, "W17", "vPISST", 3, 15, 1, s.vPISST,
                           "Valor total do PIS ST sobre serviços");
            Gerador.wCampo(tcDe2, "W18", "vCOFINSST", 3, 15, 1, s.vCOFINSST,
                           "Valor total da COFINS ST sobre serviços");
            Gerador.wGrupo("/ISSQNtot");
        }
    }
    const TDescAcrEntr &d = t.DescAcrEntr;
    // Either amount opens the group; both fields are optional inside it, unlike those of the two
    // groups above.
    if (d.vDescSubtot > kZero || d.vAcresSubtot > kZero) {
        Gerador.wGrupo("DescAcrEntr", "W19");
        Gerador.wCampo(tcDe2, "W20", "vDescSubtot", 3, 15, 0, d.vDescSubtot, "Desconto sobre subtotal");
        Gerador.wCampo(tcDe2, "W21", "vAcresSubtot", 3, 15, 0, d.vAcresSubtot, "Acréscimo sobre subtotal");
        Gerador.wGrupo("/DescAcrEntr");
    }
    Gerador.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, 1, t.vCFeLei12741, "Valor aproximado dos tributos");
    Gerador.wGrupo("/total");
}

void TCFeW::GerarPagto() {
    Gerador.wGrupo("pgto", "WA01");
    // As with the items, the alert does not cut the list: an eleventh payment is still written.
    if (CFe.Pagto.Count() > 10)
        Gerador.wAlerta("WA02", "MP", "Meio de pagamento", kMaximo10);
    for (const auto &mp : CFe.Pagto) {
        Gerador.wGrupo("MP", "WA02");
        Gerador.wCampo(tcStr, "WA03", "cMP", 2, 2, 0, base::CodigoMPParaTexto(mp.cMP),
                       "Código do meio de pagamento");
        Gerador.wCampo(tcDe2, "WA04", "vMP", 3, 15, 1, mp.vMP, "Valor do meio de pagamento");
        Gerador.wCampo(tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC, "Credenciadora do cartão");
        Gerador.wGrupo("/MP");
    }
    // The change belongs to the whole payment group, not to one MP, so it comes once, after the
    // loop, and just in the complete document.
    if (!FApenasTagsAplicacao)
        Gerador.wCampo(tcDe2, "WA06", "vTroco", 3, 15, 1, CFe.Pagto.vTroco, "Valor do troco");
    Gerador.wGrupo("/pgto");
}

void TCFeW::GerarInfAdic() {
    const TInfAdic &inf = CFe.InfAdic;
    // The text is trimmed for this test, so blanks alone do not open the group.
    if (Aparar(inf.infCpl).empty() && inf.obsFisco.Count() == 0)
        return;
    Gerador.wGrupo("infAdic", "Z01");
    {
        // The inner braces end the guard's life right after infCpl. Without them blank collapsing
        // would stay off for the fiscal notes as well, and their texts would keep their repeated
        // blanks.
        SemRetirarEspacos semEspacos(Gerador);
        Gerador.wCampo(tcStr, "Z02", "infCpl", 1, 5000, 0, inf.infCpl, "Informações complementares");
    }
    // A note needs both conditions: a layout up to kLeiaute007 and the complete document. From
    // kLeiaute008 on, GerarXml calls GerarObsFiscoDocumento instead.
    if (CFe.infCFe.versaoDadosEnt <= kLeiaute007 && !FApenasTagsAplicacao)
        GerarObsFisco(Gerador, inf.obsFisco, "Z03", "Z04", "Z05");
    Gerador.wGrupo("/infAdic");
}

// The caller has already tested the layout version; the mode is tested here. The notes have the
// same form as those in infAdic, with IDs of their own.
void TCFeW::GerarObsFiscoDocumento() {
    if (!FApenasTagsAplicacao)
        GerarObsFisco(Gerador, CFe.obsFisco, "ZA01", "ZA02", "ZA03");
}

} // namespace zv::sat
