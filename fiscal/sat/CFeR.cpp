/*
 * Parses CF-e XML into a document, either a coupon signed by the equipment or sale data laid over
 * what the till already set. LerXml picks the quote character, decides whether to clear, and then
 * runs one method per group. The reader keeps a current group, and each value read refers to the
 * group extracted last, so the order of extractions and reads matters throughout. The layout
 * version is read first because later steps choose their fields by it.
 */
#include "fiscal/sat/CFeR.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFe.h"
#include "fiscal/sat/LeituraCFe.h"

namespace zv::sat {

namespace {

using base::Aparar;

// Currency counts in ten-thousandths, so these are 0.07 and 0.08, compared exactly.
constexpr Currency kLeiaute007 = Currency::FromRaw(700);
constexpr Currency kLeiaute008 = Currency::FromRaw(800);

// The attribute as a decimal, or the current value when it is absent or not a number.
Currency DecimalOuAtual(const std::string &texto, Currency atual) {
    const std::string t = Aparar(texto);
    if (t.empty())
        return atual;
    try {
        return Currency::FromDouble(base::TextoParaNumero(t));
    } catch (const base::EConvertError &) {
        return atual;
    }
}

// Blank text, non-digits and more than nine digits keep the current value. Nine digits reach at
// most 999999999, which fits an int, so the conversion cannot overflow.
int InteiroOuAtual(const std::string &texto, int atual) {
    const std::string t = Aparar(texto);
    if (t.empty() || !base::TextoSoDigitos(t) || t.size() > 9)
        return atual;
    return std::stoi(t);
}

// Strict conversion: the whole trimmed text must be a number. For "12a", stoi returns 12 but has
// used 2 of 3 characters, so control falls to the throw. Empty or overflowing text makes stoi
// throw, and that ends in the same conversion error.
int ParaInteiro(const std::string &texto) {
    const std::string t = Aparar(texto);
    size_t usados = 0;
    try {
        const int n = std::stoi(t, &usados);
        if (usados == t.size())
            return n;
    } catch (const std::exception &) {
    }
    throw base::EConvertError("'" + texto + "' não é um valor inteiro válido");
}

} // namespace

TCFeR::TCFeR(TCFe &AOwner) : CFe(AOwner) {}

bool TCFeR::LerXml() {
    // LerDet searches for the item number by hand and needs to know which quote the document uses.
    // The versao attribute serves as the sample for the whole text; double quotes are assumed if
    // it does not show single ones.
    FAspas = Leitor.Arquivo.find("versao='") != std::string::npos ? '\'' : '"';
    // A CF-e from the equipment replaces the document; sale data is laid over it.
    if (Leitor.Arquivo.find("<nserieSAT>") != std::string::npos)
        CFe.Clear();
    // Must run before the groups that test infCFe.versao. When the attribute is absent, the
    // version already in the document decides instead.
    LerInfCFe();
    LerIde();
    LerEmit();
    LerDest();
    LerEntrega();
    LerDet();
    LerTotal();
    LerPagto();
    LerInfAdic();
    // From 0.08 on the notes are children of the document; LerInfAdic handles the earlier place,
    // so one version never takes both paths.
    if (CFe.infCFe.versao >= kLeiaute008)
        LerObsFiscoDocumento();
    LerAssinatura(CFe.signature);
    // The result is true even when groups are missing; values that cannot be converted are
    // reported by exception.
    return true;
}

void TCFeR::LerInfCFe() {
    if (Leitor.rExtrai(1, "infCFe").empty())
        return;
    // Removes the prefix in any case: "CFe3525" becomes "3525".
    CFe.infCFe.ID = base::SubstituirTextoRapido(base::Maiusculas(Leitor.rAtributo("Id")), "CFE", "");
    CFe.infCFe.versao = DecimalOuAtual(Leitor.rAtributo("versao"), CFe.infCFe.versao);
    CFe.infCFe.versaoDadosEnt = DecimalOuAtual(Leitor.rAtributo("versaoDadosEnt"), CFe.infCFe.versaoDadosEnt);
    CFe.infCFe.versaoSB = InteiroOuAtual(Leitor.rAtributo("versaoSB"), CFe.infCFe.versaoSB);
}

void TCFeR::LerIde() {
    if (Leitor.rExtrai(1, "ide").empty())
        return;
    // The qualified name is needed because this class's own LerIde, without parameters, hides the
    // inherited one.
    TLeitorCFe::LerIde(CFe.ide);
    // The converters demand a success flag; it is not examined here, so their returned value is
    // taken as it comes.
    bool ok = false;
    CFe.ide.tpAmb = base::TextoParaTipoAmbiente(ok, detail::Texto(Leitor, "tpAmb"));
}

void TCFeR::LerEmit() {
    if (Leitor.rExtrai(1, "emit").empty())
        return;
    TEmit &e = CFe.Emit;
    // The issuer set by the till stays when the text leaves a value out.
    auto seHouver = [](std::string &campo, const std::string &valor) {
        if (!Aparar(valor).empty())
            campo = valor;
    };
    seHouver(e.CNPJ, Leitor.rCampoCNPJCPF());
    seHouver(e.xNome, detail::Texto(Leitor, "xNome"));
    seHouver(e.xFant, detail::Texto(Leitor, "xFant"));
    seHouver(e.IE, detail::Texto(Leitor, "IE"));
    seHouver(e.IM, detail::Texto(Leitor, "IM"));
    bool ok = false;
    // The tax regime fields are converted only when text is present, since converting an empty
    // text would replace the till's setting.
    if (const std::string t = detail::Texto(Leitor, "cRegTrib"); !t.empty())
        e.cRegTrib = base::TextoParaRegTrib(ok, t);
    if (const std::string t = detail::Texto(Leitor, "cRegTribISSQN"); !t.empty())
        e.cRegTribISSQN = base::TextoParaRegTribISSQN(ok, t);
    if (const std::string t = detail::Texto(Leitor, "indRatISSQN"); !t.empty())
        e.indRatISSQN = base::TextoParaIndRatISSQN(ok, t);
    LerEnderEmit(e.EnderEmit);
}

void TCFeR::LerDest() {
    if (Leitor.rExtrai(1, "dest").empty())
        return;
    // Unlike the issuer, the buyer is overwritten even by blank values once the group exists: it
    // belongs to this sale.
    CFe.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    CFe.Dest.xNome = detail::Texto(Leitor, "xNome");
}

void TCFeR::LerEntrega() {
    if (Leitor.rExtrai(1, "entrega").empty())
        return;
    TEntrega &e = CFe.Entrega;
    LerEndereco(e);
    e.UF = detail::Texto(Leitor, "UF");
}

void TCFeR::LerDet() {
    // The loop below puts one item at a time in Leitor.Arquivo, so the full text is kept here for
    // searching and for restoring at the end.
    const std::string documento = Leitor.Arquivo;
    const size_t inicio = documento.find("<det nItem=");
    const size_t fim = documento.find("<total");
    // Items are looked for between the first det and the start of total. Without both marks in
    // that order there is no range to cut, and no item is read.
    if (inicio == std::string::npos || fim == std::string::npos || fim < inicio)
        return;
    bool ok = false;
    // Each item is cut out once and read alone: asking the reader for the i-th group would scan every
    // item before it again, for each item.
    for (size_t pos = inicio;;) {
        const size_t abre = documento.find("<det nItem=", pos);
        if (abre == std::string::npos || abre >= fim)
            break;
        size_t fecha = documento.find("</det>", abre);
        // The 6 is the length of the closing tag, so the cut includes it: an item opening at 100
        // and closing at 180 ends at 186 and has 86 characters. An item with no closing tag before
        // total is cut at total.
        fecha = fecha == std::string::npos || fecha > fim ? fim : fecha + 6;
        Leitor.Arquivo = documento.substr(abre, fecha - abre);
        // Advancing before anything is parsed makes the next search start after this item.
        pos = fecha;
        if (Leitor.rExtrai(1, "det").empty())
            break;
        const std::string &det = Leitor.Grupo;
        // The mark includes the opening quote, so the number starts right after its seven
        // characters and runs to the next quote of the same kind. For nItem="3" that gives "3".
        const std::string marca = std::string("nItem=") + FAspas;
        std::string numero;
        if (const size_t p = det.find(marca); p != std::string::npos) {
            const size_t a = p + marca.size();
            const size_t b = det.find(FAspas, a);
            numero = det.substr(a, b == std::string::npos ? std::string::npos : b - a);
        }
        TDetCollectionItem &item = CFe.Det.New();
        // The item number is mandatory: if the mark was not found, the empty text raises the
        // conversion error here.
        item.nItem = ParaInteiro(numero);
        // Read while det is still the current group; after prod is extracted, the search would be
        // confined to prod.
        item.infAdProd = detail::Texto(Leitor, "infAdProd");

        if (!Leitor.rExtrai(2, "prod").empty()) {
            TProd &p = item.Prod;
            detail::LerTextos(Leitor, p,
                              {{&TProd::cProd, "cProd"},
                               {&TProd::cEAN, "cEAN"},
                               {&TProd::xProd, "xProd"},
                               {&TProd::NCM, "NCM"},
                               {&TProd::uCom, "uCom"}});
            // CEST is taken from layout 0.08 on; for earlier ones it stays empty.
            if (CFe.infCFe.versao >= kLeiaute008)
                p.CEST = detail::Texto(Leitor, "CEST");
            p.CFOP = Leitor.rCampo(base::tcEsp, "CFOP").AsString();
            p.vUnCom = detail::Real(Leitor, "vUnCom");
            p.indRegra = base::TextoParaIndRegra(ok, detail::Texto(Leitor, "indRegra"));
            detail::LerValores(Leitor, p,
                               {{&TProd::qCom, "qCom"},
                                {&TProd::vProd, "vProd"},
                                {&TProd::vDesc, "vDesc"},
                                {&TProd::vOutro, "vOutro"},
                                {&TProd::vItem, "vItem"},
                                {&TProd::vRatDesc, "vRatDesc"},
                                {&TProd::vRatAcr, "vRatAcr"}});
            // The XML has no fuel tag that is read here, so the flag is derived from the rule:
            // truncation means fuel.
            p.EhCombustivel = p.indRegra == base::irTruncamento;
            // Notes are nested in prod, hence level 3. The prod fields are read above because this
            // loop changes the current group.
            for (int k = 1; !Leitor.rExtrai(3, "obsFiscoDet", "", k).empty(); ++k) {
                auto &obs = p.obsFiscoDet.New();
                obs.xCampoDet = Leitor.rAtributo("xCampoDet");
                obs.xTextoDet = detail::Texto(Leitor, "xTextoDet");
            }
        }

        // Going back to level 2 searches inside the det extracted at level 1, so imposto is found
        // beside prod and not within it.
        if (!Leitor.rExtrai(2, "imposto").empty()) {
            TImposto &imp = item.Imposto;
            // The item's approximate tax sits directly under imposto and is read before the level
            // 3 groups narrow the search.
            imp.vItem12741 = detail::Dinheiro(Leitor, "vItem12741");
            if (!Leitor.rExtrai(3, "ICMS").empty()) {
                // Searched anywhere inside ICMS, whatever the inner group is called.
                imp.ICMS.orig = base::TextoParaOrigemMercadoria(ok, detail::Texto(Leitor, "Orig"));
                imp.ICMS.CST = base::TextoParaCSTIcms(ok, detail::Texto(Leitor, "CST"));
                // The code passes through an integer and back to text, so the converter receives
                // plain digits such as "102".
                imp.ICMS.CSOSN =
                    base::TextoParaCSOSNIcms(ok, std::to_string(detail::Inteiro(Leitor, "CSOSN")));
                imp.ICMS.pICMS = detail::Dinheiro(Leitor, "pICMS");
                imp.ICMS.vICMS = detail::Dinheiro(Leitor, "vICMS");
            }
            // Each tax is extracted on its own because names repeat: vBC, CST and vAliqProd occur
            // in several groups, and a search over the whole of imposto could return another tax's
            // value.
            if (!Leitor.rExtrai(3, "PIS").empty()) {
                imp.PIS.CST = base::TextoParaCstPis(ok, detail::Texto(Leitor, "CST"));
                detail::LerValores(Leitor, imp.PIS,
                                   {{&TPIS::vBC, "vBC"},
                                    {&TPIS::pPIS, "pPIS"},
                                    {&TPIS::vPIS, "vPIS"},
                                    {&TPIS::qBCProd, "qBCProd"},
                                    {&TPIS::vAliqProd, "vAliqProd"}});
            }
            if (!Leitor.rExtrai(3, "PISST").empty()) {
                // Members are paired with tags explicitly, so vBc and pPis are filled from vBC and
                // pPIS although the spelling differs.
                detail::LerValores(Leitor, imp.PISST,
                                   {{&TPISST::vBc, "vBC"},
                                    {&TPISST::pPis, "pPIS"},
                                    {&TPISST::qBCProd, "qBCProd"},
                                    {&TPISST::vAliqProd, "vAliqProd"},
                                    {&TPISST::vPIS, "vPIS"}});
            }
            if (!Leitor.rExtrai(3, "COFINS").empty()) {
                imp.COFINS.CST = base::TextoParaCstCofins(ok, detail::Texto(Leitor, "CST"));
                detail::LerValores(Leitor, imp.COFINS,
                                   {{&TCOFINS::vBC, "vBC"},
                                    {&TCOFINS::pCOFINS, "pCOFINS"},
                                    {&TCOFINS::qBCProd, "qBCProd"},
                                    {&TCOFINS::vAliqProd, "vAliqProd"},
                                    {&TCOFINS::vCOFINS, "vCOFINS"}});
            }
            if (!Leitor.rExtrai(3, "COFINSST").empty()) {
                detail::LerValores(Leitor, imp.COFINSST,
                                   {{&TCOFINSST::vBC, "vBC"},
                                    {&TCOFINSST::pCOFINS, "pCOFINS"},
                                    {&TCOFINSST::qBCProd, "qBCProd"},
                                    {&TCOFINSST::vAliqProd, "vAliqProd"},
                                    {&TCOFINSST::vCOFINS, "vCOFINS"}});
            }
            if (!Leitor.rExtrai(3, "ISSQN").empty()) {
                TISSQN &iss = imp.ISSQN;
                detail::LerValores(Leitor, iss,
                                   {{&TISSQN::vDeducISSQN, "vDeducISSQN"},
                                    {&TISSQN::vBC, "vBC"},
                                    {&TISSQN::vAliq, "vAliq"},
                                    {&TISSQN::vISSQN, "vISSQN"}});
                detail::LerInteiros(Leitor, iss, {{&TISSQN::cMunFG, "cMunFG"}, {&TISSQN::cNatOp, "cNatOp"}});
                detail::LerTextos(
                    Leitor, iss,
                    {{&TISSQN::cListServ, "cListServ"}, {&TISSQN::cServTribMun, "cServTribMun"}});
                iss.indIncFisc = base::TextoParaIndIncentivo(ok, detail::Texto(Leitor, "indIncFisc"));
            }
        }
    }
    // The methods that follow search the full document, not the last item.
    Leitor.Arquivo = documento;
}

void TCFeR::LerTotal() {
    if (Leitor.rExtrai(1, "total").empty())
        return;
    TTotal &t = CFe.Total;
    // The two coupon totals are read at the level of total, before its subgroups become current.
    t.vCFe = detail::Dinheiro(Leitor, "vCFe");
    t.vCFeLei12741 = detail::Dinheiro(Leitor, "vCFeLei12741");
    if (!Leitor.rExtrai(2, "ICMSTot").empty()) {
        detail::LerValores(Leitor, t.ICMSTot,
                           {{&TICMSTot::vICMS, "vICMS"},
                            {&TICMSTot::vProd, "vProd"},
                            {&TICMSTot::vDesc, "vDesc"},
                            {&TICMSTot::vPIS, "vPIS"},
                            {&TICMSTot::vCOFINS, "vCOFINS"},
                            {&TICMSTot::vPISST, "vPISST"},
                            {&TICMSTot::vCOFINSST, "vCOFINSST"},
                            {&TICMSTot::vOutro, "vOutro"}});
    }
    // vPIS, vCOFINS and their ST forms appear in both ICMSTot and ISSQNtot; separate extraction
    // keeps goods and services apart.
    if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
        detail::LerValores(Leitor, t.ISSQNtot,
                           {{&TISSQNtot::vBC, "vBC"},
                            {&TISSQNtot::vISS, "vISS"},
                            {&TISSQNtot::vPIS, "vPIS"},
                            {&TISSQNtot::vCOFINS, "vCOFINS"},
                            {&TISSQNtot::vPISST, "vPISST"},
                            {&TISSQNtot::vCOFINSST, "vCOFINSST"}});
    }
    if (!Leitor.rExtrai(2, "DescAcrEntr").empty()) {
        detail::LerValores(
            Leitor, t.DescAcrEntr,
            {{&TDescAcrEntr::vDescSubtot, "vDescSubtot"}, {&TDescAcrEntr::vAcresSubtot, "vAcresSubtot"}});
    }
}

void TCFeR::LerPagto() {
    if (Leitor.rExtrai(1, "pgto").empty())
        return;
    // The change belongs to pgto itself, so it is read before the loop moves to the individual
    // payments.
    CFe.Pagto.vTroco = detail::Dinheiro(Leitor, "vTroco");
    bool ok = false;
    for (int i = 1; !Leitor.rExtrai(2, "MP", "", i).empty(); ++i) {
        TMPCollectionItem &mp = CFe.Pagto.New();
        mp.cMP = base::TextoParaCodigoMP(ok, detail::Texto(Leitor, "cMP"));
        mp.vMP = detail::Dinheiro(Leitor, "vMP");
        mp.cAdmC = detail::Inteiro(Leitor, "cAdmC");
    }
}

void TCFeR::LerInfAdic() {
    if (Leitor.rExtrai(1, "infAdic").empty())
        return;
    CFe.InfAdic.infCpl = detail::Texto(Leitor, "infCpl");
    // Layouts above 0.07 stop here, and at 0.08 or later LerXml collects the notes from the
    // document level. Exactly 0.07 continues, as 700 is not above 700.
    if (CFe.infCFe.versao > kLeiaute007)
        return;
    for (int i = 1; !Leitor.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
        auto &nota = CFe.InfAdic.obsFisco.New();
        nota.xCampo = Leitor.rAtributo("xCampo");
        nota.xTexto = detail::Texto(Leitor, "xTexto");
        // Old-layout notes are also copied to the document's list, so code that uses CFe.obsFisco
        // finds them whatever the layout. The reverse does not hold: notes from 0.08 on are not
        // copied to InfAdic.
        auto &copia = CFe.obsFisco.New();
        copia.xCampo = nota.xCampo;
        copia.xTexto = nota.xTexto;
    }
}

void TCFeR::LerObsFiscoDocumento() {
    // Level 1 searches the document as a whole, independently of the group read before.
    for (int i = 1; !Leitor.rExtrai(1, "obsFisco", "", i).empty(); ++i) {
        auto &nota = CFe.obsFisco.New();
        nota.xCampo = Leitor.rAtributo("xCampo");
        nota.xTexto = detail::Texto(Leitor, "xTexto");
    }
}

} // namespace zv::sat
