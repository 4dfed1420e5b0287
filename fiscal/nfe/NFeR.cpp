/*
 * Fills the NFe tree from the XML text held by Leitor. LerXml takes the key and the version from
 * infNFe, then runs the Ler methods in a fixed order; they select a group with Extrai and read its
 * fields through the typed helpers. The selected group is shared state: a read refers to the group
 * chosen last, so the fields of a parent are read before moving to a child. Version and note type
 * decide later branches, so infNFe and ide come first. Items are read by swapping Leitor's
 * document for one item at a time.
 */
#include "fiscal/nfe/NFeR.h"

#include "fiscal/base/FscException.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace zv::nfe {

using namespace zv::base;

namespace {

// Drops the ok flag, so an empty or unknown code is not reported here and the field takes whatever
// value the converter returns for it.
template <class F> auto Cod(F Converter, const std::string &Texto) {
    bool ok = false;
    return Converter(ok, Texto);
}

// Appends one code point as one to four UTF-8 bytes. The caller has already excluded surrogates
// and values above 0x10FFFF, which this method doesn't check.
void AcrescentarUtf8(std::string &s, unsigned long cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The first byte marks the length and the following bytes carry six bits each: 0xE7
        // becomes 0xC3 0xA7.
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes: 0x20AC becomes 0xE2 0x82 0xAC.
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The text of an element or attribute as the XML means it: a CDATA section loses its first markers,
// otherwise every entity is decoded in one pass, so "&amp;lt;" stays "&lt;". Numeric references give
// the Unicode character in UTF-8, whatever code page it falls outside of; anything unknown stays as it is.
std::string DecodificarXml(const std::string &Texto) {
    // Text with a CDATA section returns without entity decoding, because an ampersand inside it is
    // literal. The 9 and the 3 are the lengths of the two markers.
    if (Texto.find("<![CDATA[") != std::string::npos) {
        std::string s = Texto;
        s.erase(s.find("<![CDATA["), 9);
        const size_t f = s.find("]]>");
        if (f != std::string::npos)
            s.erase(f, 3);
        return s;
    }
    // Without an ampersand there is nothing to decode, which spares the loop for most plain codes
    // and numbers.
    if (Texto.find('&') == std::string::npos)
        return Texto;
    static constexpr std::pair<std::string_view, char> kEntidades[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string r;
    r.reserve(Texto.size());
    size_t i = 0;
    while (i < Texto.size()) {
        if (Texto[i] != '&') {
            r += Texto[i++];
            continue;
        }
        // Looks at the text from the ampersand on. An entity that matches is consumed whole, so
        // its result is not examined again.
        const std::string_view resto = std::string_view(Texto).substr(i);
        bool feito = false;
        for (const auto &[entidade, c] : kEntidades)
            if (resto.substr(0, entidade.size()) == entidade) {
                r += c;
                i += entidade.size();
                feito = true;
                break;
            }
        // Handles decimal and hexadecimal references. For "&#231;" the digits start at 2 and the
        // semicolon is at 5, giving 231; for "&#xE7;" they start at 3.
        if (!feito && resto.size() > 3 && resto[1] == '#') {
            const bool hexa = resto[2] == 'x' || resto[2] == 'X';
            const size_t fim = resto.find(';');
            const size_t ini = hexa ? 3 : 2;
            // Needs at least one digit and at most eight, so a semicolon much further along in
            // ordinary text is not taken as the end, and the number fits strtoul.
            if (fim != std::string_view::npos && fim > ini && fim - ini <= 8) {
                const std::string numero(resto.substr(ini, fim - ini));
                char *p = nullptr;
                const unsigned long cp = std::strtoul(numero.c_str(), &p, hexa ? 16 : 10);
                // Rejects trailing non-digits, zero, surrogates and values beyond Unicode; such a
                // reference stays in the text as written.
                if (p && *p == '\0' && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
                    AcrescentarUtf8(r, cp);
                    i += fim + 1;
                    feito = true;
                }
            }
        }
        // Copies just the ampersand of an unknown entity; the following passes copy the rest as
        // ordinary characters.
        if (!feito)
            r += Texto[i++];
    }
    return r;
}

// A whole number as a strict conversion: raises EConvertError for anything else.
int32_t InteiroEstrito(const std::string &Texto) {
    // Accepts surrounding blanks and one sign, then one to nine digits. Nine digits stay below the
    // int32_t limit, since 999999999 is less than 2147483647; ten digits are refused even if the
    // number would fit.
    const std::string t = Aparar(Texto);
    size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.size() || !TextoSoDigitos(t.substr(i)) || t.size() - i > 9)
        throw EConvertError("'" + Texto + "' não é um número inteiro válido");
    return static_cast<int32_t>(std::stol(t));
}

// A version attribute as a number; false when it is not one.
bool VersaoNumerica(const std::string &Texto, double &Valor) {
    // Takes a comma as the decimal separator too, so "4,00" gives 4.0.
    std::string t = Aparar(Texto);
    for (char &c : t)
        if (c == ',')
            c = '.';
    if (t.empty())
        return false;
    // The whole text has to be consumed: "4.00x" returns false although Valor has already been set
    // to 4, so callers must test the result before using it.
    char *p = nullptr;
    Valor = std::strtod(t.c_str(), &p);
    return p && *p == '\0';
}

} // namespace

// For free text, where entities must become characters again.
std::string TNFeR::Texto(std::string_view Tag) {
    return DecodificarXml(Leitor.rCampo(tcEsp, Tag).AsString());
}

// Leaves entities undecoded; used for keys, codes such as CFOP, and the raw date text that Fuso
// cuts.
std::string TNFeR::Bruto(std::string_view Tag) {
    return Leitor.rCampo(tcEsp, Tag).AsString();
}

// The reader delivers 64 bits and the cast narrows them, so this suits fields whose layout keeps
// them within int32_t.
int32_t TNFeR::Inteiro(std::string_view Tag) {
    return static_cast<int32_t>(Leitor.rCampo(tcInt, Tag).AsInt64());
}

// Goes through a double and ends with the four decimals of Currency. Fields that need more
// precision call Numero directly.
Currency TNFeR::Valor(std::string_view Tag) {
    return Currency::FromDouble(Numero(Tag));
}

double TNFeR::Numero(std::string_view Tag) {
    return Leitor.rCampo(tcDe2, Tag).AsDouble();
}

TDateTime TNFeR::Data(std::string_view Tag) {
    return Leitor.rCampo(tcDat, Tag).AsDouble();
}

// The offset written after the time is not part of this result; a caller that needs it asks Fuso
// for the same tag.
TDateTime TNFeR::DataHora(std::string_view Tag) {
    return Leitor.rCampo(tcDatHor, Tag).AsDouble();
}

// Returns the UTC offset at the end of a date and time, or empty text if there is none.
std::string TNFeR::Fuso(std::string_view Tag) {
    const std::string t = Aparar(Bruto(Tag));
    // A full stamp has 19 characters of date and time plus 6 of offset. Anything shorter, such as
    // a plain date, has no offset to cut.
    if (t.size() < 25)
        return {};
    const std::string f = t.substr(t.size() - 6);
    // Checks sign, two digits, colon and two digits, as in "-04:00", so other trailing text is not
    // stored as an offset.
    const bool ok = (f[0] == '+' || f[0] == '-') && TextoSoDigitos(f.substr(1, 2)) && f[3] == ':' &&
                    TextoSoDigitos(f.substr(4, 2));
    return ok ? f : std::string();
}

TDateTime TNFeR::Hora(std::string_view Tag) {
    return Leitor.rCampo(tcHor, Tag).AsDouble();
}

// An attribute of the opening tag of the current group, decoded once.
std::string TNFeR::Atributo(std::string_view Nome) {
    // The search stops at the first ">", so an attribute of a child element can't be mistaken for
    // one of this group.
    const std::string &g = Leitor.Grupo;
    const size_t fimTag = g.find('>');
    const std::string abertura = g.substr(0, fimTag);
    size_t p = 0;
    while ((p = abertura.find(Nome, p)) != std::string::npos) {
        // Requires white space before the name; otherwise looking for "Id" would also hit the end
        // of a longer name.
        const bool inicio = p > 0 && (abertura[p - 1] == ' ' || abertura[p - 1] == '\t' ||
                                      abertura[p - 1] == '\n' || abertura[p - 1] == '\r');
        size_t q = p + Nome.size();
        while (q < abertura.size() && abertura[q] == ' ')
            ++q;
        if (inicio && q < abertura.size() && abertura[q] == '=') {
            ++q;
            while (q < abertura.size() && abertura[q] == ' ')
                ++q;
            // Accepts either quote and looks for the same one as the end, so the other kind may
            // occur inside the value. A value without quotes or without its end gives empty text.
            if (q < abertura.size() && (abertura[q] == '"' || abertura[q] == '\'')) {
                const size_t f = abertura.find(abertura[q], q + 1);
                if (f == std::string::npos)
                    return {};
                return DecodificarXml(abertura.substr(q + 1, f - q - 1));
            }
            return {};
        }
        // Not an attribute name, so the search goes on behind it. Nome must not be empty, or this
        // step would not advance.
        p += Nome.size();
    }
    return {};
}

// Selects the group for the reads that follow and tells whether it was found. Item counts from 1,
// so the loops in this class start at 1 and end at the first occurrence that is missing.
bool TNFeR::Extrai(int Nivel, std::string_view Tag, int Item) {
    return !Leitor.rExtrai(Nivel, Tag, "", Item).empty();
}

bool TNFeR::LerXml() {
    // Starts with the whole document as the current group, before a narrower one is selected.
    Leitor.Grupo = Leitor.Arquivo;
    // Remembers which quote the document uses; LerItens needs it to cut the item number and to
    // name the det tag.
    Aspas = Leitor.Arquivo.find("versao=\"") != std::string::npos ? '"' : '\'';

    Extrai(1, "infNFe");
    NFe.infNFe.ID = Atributo("Id");
    // The prefix alone is not enough: an Id without digits counts as missing.
    if (ExtrairDigitos(NFe.infNFe.ID).empty())
        throw EFscException(TextoNativo("Não encontrei o atributo: Id"));
    double versao = 0;
    // A missing or non-numeric version stops the reading, and so does -1. A version of 0 passes,
    // and Versao() then answers 2.0.
    if (!VersaoNumerica(Atributo("versao"), versao) || versao == -1)
        throw EFscException(TextoNativo("Não encontrei o atributo: versao"));
    // Must be stored before the Ler calls, because they ask NFe.infNFe for the version to choose
    // their fields.
    NFe.infNFe.Versao(versao);

    // Has to come before LerItens: the preset of the IPI situation depends on Ide.tpNF.
    LerIde();
    LerEmit();
    LerAvulsa();
    LerDest();
    LerLocal(NFe.Retirada, "retirada");
    LerLocal(NFe.Entrega, "entrega");
    LerAutXML();
    LerItens();
    LerTotal();
    LerTransp();
    LerCobr();
    LerPag();
    LerFechamento();
    LerAssinatura();
    LerProtocolo();
    return true;
}

void TNFeR::LerIde() {
    if (!Extrai(1, "ide"))
        return;
    TIde &ide = NFe.Ide;
    const double versao = NFe.infNFe.Versao();
    ide.cUF = Inteiro("cUF");
    ide.cNF = Inteiro("cNF");
    // Kept apart from 0 so that an access key built again keeps the code 0 instead of drawing one.
    if (ide.cNF == 0)
        ide.cNF = -2;
    ide.natOp = Texto("natOp");
    ide.indPag = Cod(TextoParaIndicadorPagamento, Texto("indPag"));
    ide.modelo = Inteiro("mod");
    ide.serie = Inteiro("serie");
    ide.nNF = Inteiro("nNF");
    // From 3.00 on, date, time and offset come in one tag. Older layouts have a plain issue date
    // and split the exit into date and hour, so hSaiEnt is filled in that branch alone.
    if (versao >= 3.00) {
        ide.dEmi = DataHora("dhEmi");
        ide.FusoEmi = Fuso("dhEmi");
        ide.dSaiEnt = DataHora("dhSaiEnt");
        ide.FusoSaiEnt = Fuso("dhSaiEnt");
    } else {
        ide.dEmi = Data("dEmi");
        ide.dSaiEnt = Data("dSaiEnt");
        ide.hSaiEnt = Hora("hSaiEnt");
    }
    ide.tpNF = Cod(TextoParaTipoNFe, Texto("tpNF"));
    if (versao >= 3.00)
        ide.idDest = Cod(TextoParaDestinoOperacao, Texto("idDest"));
    ide.cMunFG = Inteiro("cMunFG");
    ide.tpImp = Cod(TextoParaTipoImpressao, Texto("tpImp"));
    ide.tpEmis = Cod(TextoParaTipoEmissao, Texto("tpEmis"));
    ide.cDV = Inteiro("cDV");
    ide.tpAmb = Cod(TextoParaTipoAmbiente, Texto("tpAmb"));
    ide.finNFe = Cod(StrToFinNFe, Texto("finNFe"));
    // For an older layout these fields keep their defaults instead of being read.
    if (versao >= 3.00) {
        ide.indFinal = Cod(TextoParaConsumidorFinal, Texto("indFinal"));
        ide.indPres = Cod(TextoParaPresencaComprador, Texto("indPres"));
    }
    if (versao >= 4.00)
        ide.indIntermed = Cod(StrToIndIntermed, Texto("indIntermed"));
    ide.procEmi = Cod(TextoParaProcessoEmissao, Texto("procEmi"));
    ide.verProc = Texto("verProc");
    ide.dhCont = DataHora("dhCont");
    ide.FusoCont = Fuso("dhCont");
    ide.xJust = Texto("xJust");
    // Comes last because it moves the current group to NFref; an ide field read after it would be
    // sought in the wrong place.
    LerNFref();
}

void TNFeR::LerNFref() {
    NFe.Ide.NFref.Clear();
    for (int i = 1; Extrai(2, "NFref", i); ++i) {
        TNFrefCollectionItem &ref = NFe.Ide.NFref.New();
        ref.refNFe = Bruto("refNFe");
        ref.refCTe = Bruto("refCTe");
        // refNF and refNFP share the tags cUF, AAMM, mod, serie and nNF, and the reads look in the
        // whole NFref group. Testing the container first puts the values in the right record.
        if (!Aparar(Bruto("refNF")).empty()) {
            ref.RefNF.cUF = Inteiro("cUF");
            ref.RefNF.AAMM = Bruto("AAMM");
            ref.RefNF.CNPJ = Bruto("CNPJ");
            ref.RefNF.modelo = Inteiro("mod");
            ref.RefNF.serie = Inteiro("serie");
            ref.RefNF.nNF = Inteiro("nNF");
        }
        if (!Aparar(Bruto("refNFP")).empty()) {
            ref.RefNFP.cUF = Inteiro("cUF");
            ref.RefNFP.AAMM = Bruto("AAMM");
            // Takes whichever of the two identifiers the reader finds, as the single field can
            // hold either.
            ref.RefNFP.CNPJCPF = Leitor.rCampoCNPJCPF();
            ref.RefNFP.IE = Bruto("IE");
            // Passing through a number drops leading zeros, so "04" is stored as "4".
            ref.RefNFP.modelo = std::to_string(Inteiro("mod"));
            ref.RefNFP.serie = Inteiro("serie");
            ref.RefNFP.nNF = Inteiro("nNF");
        }
        // Read without a test of the container, and mod also occurs in the other kinds. To
        // recognise a coupon, look at nECF or nCOO instead of modelo.
        ref.RefECF.modelo = Cod(TextoParaECFModRef, Texto("mod"));
        ref.RefECF.nECF = Texto("nECF");
        ref.RefECF.nCOO = Texto("nCOO");
    }
}

// Reads the address from the group that is current, so the caller selects enderEmit or enderDest
// first.
void TNFeR::LerEndereco(TEndereco &e) {
    e.xLgr = Texto("xLgr");
    e.nro = Texto("nro");
    e.xCpl = Texto("xCpl");
    e.xBairro = Texto("xBairro");
    e.cMun = Inteiro("cMun");
    e.xMun = Texto("xMun");
    e.UF = Texto("UF");
    e.CEP = Inteiro("CEP");
    e.cPais = Inteiro("cPais");
    // The reads above and below overwrite the defaults set by the TNFe constructor, so a missing
    // country must be put back here.
    if (e.cPais == 0)
        e.cPais = 1058;
    e.xPais = Texto("xPais");
    if (e.xPais.empty())
        e.xPais = "BRASIL";
    e.fone = Texto("fone");
}

void TNFeR::LerEmit() {
    if (!Extrai(1, "emit"))
        return;
    TEmit &emit = NFe.Emit;
    // The issuer's own fields are read before enderEmit becomes the current group.
    emit.CNPJCPF = Leitor.rCampoCNPJCPF();
    emit.xNome = Texto("xNome");
    emit.xFant = Texto("xFant");
    emit.IE = Texto("IE");
    emit.IEST = Texto("IEST");
    emit.IM = Texto("IM");
    emit.CNAE = Texto("CNAE");
    emit.CRT = Cod(TextoParaCRT, Texto("CRT"));
    // The result is not tested: LerEndereco runs in either case and supplies the country defaults
    // when it finds none.
    Extrai(2, "enderEmit");
    LerEndereco(emit.EnderEmit);
}

void TNFeR::LerAvulsa() {
    if (!Extrai(1, "avulsa"))
        return;
    TAvulsa &a = NFe.Avulsa;
    a.CNPJ = Texto("CNPJ");
    a.xOrgao = Texto("xOrgao");
    a.matr = Texto("matr");
    a.xAgente = Texto("xAgente");
    a.fone = Texto("fone");
    a.UF = Texto("UF");
    a.nDAR = Texto("nDAR");
    a.dEmi = Data("dEmi");
    a.vDAR = Valor("vDAR");
    a.repEmi = Texto("repEmi");
    a.dPag = Data("dPag");
}

void TNFeR::LerDest() {
    TDest &dest = NFe.Dest;
    // A note without a recipient is marked as a non-contributor explicitly, instead of keeping the
    // zero-valued default.
    if (!Extrai(1, "dest")) {
        dest.indIEDest = inNaoContribuinte;
        return;
    }
    const double versao = NFe.infNFe.Versao();
    dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    // idEstrangeiro, indIEDest and IM are read from 3.00 on; for older layouts they stay as they
    // were.
    if (versao >= 3.00)
        dest.idEstrangeiro = Texto("idEstrangeiro");
    dest.xNome = Texto("xNome");
    if (versao >= 3.00)
        dest.indIEDest = Cod(TextoParaIndIEDest, Texto("indIEDest"));
    dest.IE = Texto("IE");
    dest.ISUF = Texto("ISUF");
    if (versao >= 3.00)
        dest.IM = Texto("IM");
    dest.Email = Texto("email");
    Extrai(2, "enderDest");
    LerEndereco(dest.EnderDest);
}

// Shared by the pickup and delivery places. Unlike LerEndereco it puts in no default country, so a
// missing one stays missing.
void TNFeR::LerLocal(TLocal &l, std::string_view Tag) {
    if (!Extrai(1, Tag))
        return;
    l.CNPJCPF = Leitor.rCampoCNPJCPF();
    l.xNome = Texto("xNome");
    l.xLgr = Texto("xLgr");
    l.nro = Texto("nro");
    l.xCpl = Texto("xCpl");
    l.xBairro = Texto("xBairro");
    l.cMun = Inteiro("cMun");
    l.xMun = Texto("xMun");
    l.UF = Texto("UF");
    l.CEP = Inteiro("CEP");
    l.cPais = Inteiro("cPais");
    l.xPais = Texto("xPais");
    l.fone = Texto("fone");
    l.Email = Texto("email");
    l.IE = Texto("IE");
}

void TNFeR::LerAutXML() {
    // Emptied first so that a second reading into the same note doesn't add to the old entries.
    NFe.autXML.Clear();
    for (int i = 1; Extrai(1, "autXML", i); ++i)
        NFe.autXML.New().CNPJCPF = Leitor.rCampoCNPJCPF();
}

void TNFeR::LerItens() {
    NFe.Det.Clear();
    // A copy is needed because Leitor.Arquivo is replaced for each item below.
    const std::string documento = Leitor.Arquivo;
    // The whole document comes back whatever happens to the items.
    struct Restaurar {
        // Both references outlive the guard: documento is declared before it and so destroyed
        // after it. The destructor also runs when a bad item number raises.
        TLeitor &l;
        const std::string &d;
        ~Restaurar() { l.Arquivo = d; }
    } restaurar{Leitor, documento};

    // Matches this exact spelling, with nItem as the first attribute after a single space.
    static constexpr std::string_view kAbertura = "<det nItem=";
    const size_t inicio = documento.find(kAbertura);
    const size_t total = documento.find("<total");
    // Without an item, or without a total behind the items, Det stays empty and no error is
    // raised.
    if (inicio == std::string::npos || total == std::string::npos || total <= inicio)
        return;
    // Limits the search to the text before total. The CR LF pairs are removed everywhere in it,
    // including inside field texts.
    std::string parte = SubstituirTextoRapido(documento.substr(inicio, total - inicio), "\r\n", "");
    size_t p;
    // Each pass cuts one item out of parte, so the first match is the next unread item and the
    // loop ends when none is left.
    while ((p = parte.find(kAbertura)) != std::string::npos) {
        const size_t fim = parte.find("</det>", p);
        // The 6 is the length of "</det>". If the closing tag is missing, the item takes the rest
        // of the text.
        const std::string item = parte.substr(p, fim == std::string::npos ? std::string::npos : fim + 6 - p);
        // Skips the opening quote. In <det nItem="12"> the fixed part has 11 characters, so the
        // number starts at 12, the closing quote is at 14, and numero is "12".
        const size_t abre = kAbertura.size() + 1;
        const size_t fecha = item.find(Aspas, abre);
        const std::string numero =
            item.substr(abre, fecha == std::string::npos ? std::string::npos : fecha - abre);
        // Converted before New, so a number that is not an integer raises without leaving a
        // half-filled item in Det.
        const int32_t nItem = InteiroEstrito(numero);
        parte.erase(p, item.size());

        // Leitor now sees this item as its whole document, so the lookups of LerItem can't reach a
        // neighbouring one.
        Leitor.Arquivo = "Item " + item;
        // The opening tag is named with its attribute, such as det nItem="12", so the closing name
        // det has to be passed separately.
        Leitor.rExtrai(1, "det nItem=" + std::string(1, Aspas) + numero + std::string(1, Aspas), "det");
        TDetCollectionItem &det = NFe.Det.New();
        det.Prod.nItem = nItem;
        LerItem(det);
    }
}

void TNFeR::LerItem(TDetCollectionItem &det) {
    // Read while det is still the current group; the next line moves to prod.
    det.infAdProd = Texto("infAdProd");
    Extrai(2, "prod");
    LerProd(det.Prod);
    Extrai(2, "imposto");
    LerImposto(det);
    // pDevol is read before the IPI group inside is selected. LerImposto looks for a tag of the
    // same name, so this block must follow it and select its own parent first.
    if (Extrai(2, "impostoDevol")) {
        det.pDevol = Valor("pDevol");
        if (Extrai(3, "IPI"))
            det.vIPIDevol = Valor("vIPIDevol");
    }
}

// Reads the fields of prod itself first and its child groups afterwards, since selecting a child
// changes where the reads look.
void TNFeR::LerProd(TProd &p) {
    const double versao = NFe.infNFe.Versao();
    p.cProd = Texto("cProd");
    p.cEAN = Texto("cEAN");
    p.cBarra = Texto("cBarra");
    p.xProd = Texto("xProd");
    p.NCM = Texto("NCM");
    p.CEST = Texto("CEST");
    // These fields are read from 4.00 on; below that indEscala keeps ieNenhum.
    if (versao >= 4.00) {
        p.indEscala = Cod(StrToindEscala, Texto("indEscala"));
        p.CNPJFab = Texto("CNPJFab");
        p.cBenef = Texto("cBenef");
    }
    p.EXTIPI = Texto("EXTIPI");
    p.CFOP = Bruto("CFOP");
    p.uCom = Texto("uCom");
    p.qCom = Valor("qCom");
    // Uses Numero because Valor would cut the unit price to four decimals; vUnTrib is read the
    // same way.
    p.vUnCom = Numero("vUnCom");
    p.vProd = Valor("vProd");
    p.cEANTrib = Texto("cEANTrib");
    p.cBarraTrib = Texto("cBarraTrib");
    p.uTrib = Texto("uTrib");
    p.qTrib = Valor("qTrib");
    p.vUnTrib = Numero("vUnTrib");
    p.vFrete = Valor("vFrete");
    p.vSeg = Valor("vSeg");
    p.vDesc = Valor("vDesc");
    p.vOutro = Valor("vOutro");
    // Read as a number and printed again, so that "01" reaches the converter as "1".
    p.IndTot = Cod(TextoParaIndicadorTotal, fmt::format("{}", Numero("indTot")));
    p.xPed = Texto("xPed");
    p.nItemPed = Texto("nItemPed");
    p.nRECOPI = Texto("nRECOPI");
    p.nFCI = Texto("nFCI");

    p.NVE.Clear();
    for (int i = 1; Extrai(3, "NVE", i); ++i)
        p.NVE.New().NVE = Texto("NVE");

    LerDI(p);

    p.detExport.Clear();
    // nDraw belongs to detExport and is read before exportInd is selected. Without that sub-group
    // the other three fields keep their defaults.
    for (int i = 1; Extrai(3, "detExport", i); ++i) {
        TdetExportCollectionItem &e = p.detExport.New();
        e.nDraw = Texto("nDraw");
        if (Extrai(4, "exportInd")) {
            e.nRE = Texto("nRE");
            e.chNFe = Texto("chNFe");
            e.qExport = Valor("qExport");
        }
    }

    p.rastro.Clear();
    for (int i = 1; Extrai(3, "rastro", i); ++i) {
        TRastroCollectionItem &r = p.rastro.New();
        r.nLote = Texto("nLote");
        r.qLote = Valor("qLote");
        r.dFab = Data("dFab");
        r.dVal = Data("dVal");
        r.cAgreg = Texto("cAgreg");
    }

    LerProdutoEspecifico(p);
    // Tested here because LerComb reads its fields without checking that the group exists.
    if (Extrai(3, "comb"))
        LerComb(p.comb);
}

void TNFeR::LerDI(TProd &p) {
    p.DI.Clear();
    for (int i = 1; Extrai(3, "DI", i); ++i) {
        TDICollectionItem &di = p.DI.New();
        di.nDi = Texto("nDI");
        di.dDi = Data("dDI");
        di.xLocDesemb = Texto("xLocDesemb");
        di.UFDesemb = Texto("UFDesemb");
        di.dDesemb = Data("dDesemb");
        // Goes through a number so that a code with a leading zero matches: "01" becomes "1".
        di.tpViaTransp = Cod(TextoParaTipoViaTransp, std::to_string(Inteiro("tpViaTransp")));
        di.vAFRMM = Valor("vAFRMM");
        di.tpIntermedio = Cod(TextoParaTipoIntermedio, std::to_string(Inteiro("tpIntermedio")));
        di.CNPJ = Leitor.rCampoCNPJCPF();
        di.UFTerceiro = Texto("UFTerceiro");
        di.cExportador = Texto("cExportador");
        di.adi.Clear();
        // The count starts again for each declaration, and the loop comes after the DI fields
        // because it changes the current group.
        for (int j = 1; Extrai(4, "adi", j); ++j) {
            TAdiCollectionItem &adi = di.adi.New();
            adi.nAdicao = Inteiro("nAdicao");
            adi.nSeqAdi = Inteiro("nSeqAdic");
            adi.cFabricante = Texto("cFabricante");
            adi.vDescDI = Valor("vDescDI");
            adi.nDraw = Texto("nDraw");
        }
    }
}

// The groups of a vehicle, a medicine or a weapon.
void TNFeR::LerProdutoEspecifico(TProd &p) {
    // A product has at most one vehicle but may list several medicines and weapons, hence a test
    // here and loops below. The three are checked independently, not as alternatives.
    if (Extrai(3, "veicProd")) {
        TveicProd &v = p.veicProd;
        v.tpOP = Cod(StrTotpOP, Texto("tpOp"));
        v.chassi = Texto("chassi");
        v.cCor = Texto("cCor");
        v.xCor = Texto("xCor");
        v.pot = Texto("pot");
        v.Cilin = Texto("cilin");
        v.pesoL = Texto("pesoL");
        v.pesoB = Texto("pesoB");
        v.nSerie = Texto("nSerie");
        v.tpComb = Texto("tpComb");
        v.nMotor = Texto("nMotor");
        v.CMT = Texto("CMT");
        v.dist = Texto("dist");
        v.anoMod = Inteiro("anoMod");
        v.anoFab = Inteiro("anoFab");
        v.tpPint = Texto("tpPint");
        v.tpVeic = Inteiro("tpVeic");
        v.espVeic = Inteiro("espVeic");
        v.VIN = Texto("VIN");
        v.condVeic = Cod(StrTocondVeic, Texto("condVeic"));
        v.cMod = Texto("cMod");
        v.cCorDENATRAN = Texto("cCorDENATRAN");
        v.lota = Inteiro("lota");
        v.tpRest = Inteiro("tpRest");
    }

    // Cleared even if the product has no medicine, so nothing from an earlier reading remains.
    p.med.Clear();
    for (int i = 1; Extrai(3, "med", i); ++i) {
        TmedCollectionItem &m = p.med.New();
        m.cProdANVISA = Texto("cProdANVISA");
        m.xMotivoIsencao = Texto("xMotivoIsencao");
        m.nLote = Texto("nLote");
        m.qLote = Valor("qLote");
        m.dFab = Data("dFab");
        m.dVal = Data("dVal");
        m.vPMC = Valor("vPMC");
    }

    p.arma.Clear();
    for (int i = 1; Extrai(3, "arma", i); ++i) {
        TarmaCollectionItem &a = p.arma.New();
        a.tpArma = Cod(StrTotpArma, Texto("tpArma"));
        a.nSerie = Texto("nSerie");
        a.nCano = Texto("nCano");
        a.descr = Texto("descr");
    }
}

// The direct fields of comb come first; the level 4 groups below may then be selected in turn.
void TNFeR::LerComb(TComb &c) {
    c.cProdANP = Inteiro("cProdANP");
    c.pMixGN = Valor("pMixGN");
    c.descANP = Texto("descANP");
    c.pGLP = Valor("pGLP");
    c.pGNn = Valor("pGNn");
    c.pGNi = Valor("pGNi");
    c.vPart = Valor("vPart");
    c.CODIF = Bruto("CODIF");
    c.qTemp = Valor("qTemp");
    c.UFcons = Texto("UFCons");
    // Default for a note without ICMSCons; the last block overwrites it with that group's own
    // state.
    c.ICMSCons.UFcons = c.UFcons;
    // The optional groups are tested one by one, so a missing group leaves its record at the
    // defaults.
    if (Extrai(4, "CIDE")) {
        c.CIDE.qBCProd = Valor("qBCProd");
        c.CIDE.vAliqProd = Valor("vAliqProd");
        c.CIDE.vCIDE = Valor("vCIDE");
    }
    if (Extrai(4, "encerrante")) {
        c.encerrante.nBico = Inteiro("nBico");
        c.encerrante.nBomba = Inteiro("nBomba");
        c.encerrante.nTanque = Inteiro("nTanque");
        c.encerrante.vEncIni = Valor("vEncIni");
        c.encerrante.vEncFin = Valor("vEncFin");
    }
    if (Extrai(4, "ICMSComb")) {
        c.ICMS.vBCICMS = Valor("vBCICMS");
        c.ICMS.vICMS = Valor("vICMS");
        c.ICMS.vBCICMSST = Valor("vBCICMSST");
        c.ICMS.vICMSST = Valor("vICMSST");
    }
    if (Extrai(4, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Valor("vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = Valor("vICMSSTDest");
    }
    if (Extrai(4, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Valor("vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = Valor("vICMSSTCons");
        c.ICMSCons.UFcons = Texto("UFCons");
    }
}

// Selects and reads the taxes one after another. The tag vBC occurs in several of them, so a group
// has to be selected before its fields are read.
void TNFeR::LerImposto(TDetCollectionItem &det) {
    TImposto &imp = det.Imposto;
    imp.vTotTrib = Valor("vTotTrib");

    LerICMS(imp.ICMS);

    // The result is ignored and the fields are read regardless. This relies on Leitor having
    // nothing to offer from an earlier group after a failed search.
    Extrai(3, "ICMSUFDest");
    TICMSUFDest &u = imp.ICMSUFDest;
    u.vBCUFDest = Valor("vBCUFDest");
    u.vBCFCPUFDest = Valor("vBCFCPUFDest");
    u.pFCPUFDest = Valor("pFCPUFDest");
    u.pICMSUFDest = Valor("pICMSUFDest");
    u.pICMSInter = Valor("pICMSInter");
    u.pICMSInterPart = Valor("pICMSInterPart");
    u.vFCPUFDest = Valor("vFCPUFDest");
    u.vICMSUFDest = Valor("vICMSUFDest");
    u.vICMSUFRemet = Valor("vICMSUFRemet");

    // The situation is preset from the note's kind only when the item has an IPI group: presetting
    // it for an item without one would make the note written again gain a group it never had.
    if (Extrai(3, "IPI")) {
        TIPI &ipi = imp.IPI;
        ipi.clEnq = Texto("clEnq");
        ipi.CNPJProd = Texto("CNPJProd");
        ipi.cSelo = Texto("cSelo");
        ipi.qSelo = Inteiro("qSelo");
        ipi.cEnq = Texto("cEnq");
        // The preset remains when the group holds neither IPITrib nor IPINT; either of them
        // replaces it with the code that was read.
        if (NFe.Ide.tpNF == tnEntrada)
            ipi.CST = ipi53;
        else if (NFe.Ide.tpNF == tnSaida)
            ipi.CST = ipi03;
        if (Extrai(3, "IPITrib")) {
            ipi.CST = Cod(TextoParaCstIpi, Texto("CST"));
            ipi.vBC = Valor("vBC");
            ipi.qUnid = Valor("qUnid");
            ipi.vUnid = Valor("vUnid");
            ipi.pIPI = Valor("pIPI");
            ipi.vIPI = Valor("vIPI");
        }
        // Takes the situation code alone, so the amounts keep their defaults.
        if (Extrai(3, "IPINT"))
            ipi.CST = Cod(TextoParaCstIpi, Texto("CST"));
    }

    Extrai(3, "II");
    imp.II.vBc = Valor("vBC");
    imp.II.vDespAdu = Valor("vDespAdu");
    imp.II.vII = Valor("vII");
    imp.II.vIOF = Valor("vIOF");

    LerPISCOFINS(imp);

    LerISSQN(imp.ISSQN);
}

// The ICMS element wraps a group that depends on the tax situation. The fields are sought by name
// inside the wrapper, so one list serves the different groups, and tags that a group lacks simply
// aren't found.
void TNFeR::LerICMS(TICMS &i) {
    Extrai(3, "ICMS");
    // Kept for the test at the end: the name of the inner group is needed, because the CST code
    // alone is ambiguous.
    const std::string grupoIcms = Leitor.Grupo;
    i.orig = Cod(TextoParaOrigemMercadoria, Texto("orig"));
    i.CST = Cod(TextoParaCSTIcms, Texto("CST"));
    i.CSOSN = Cod(TextoParaCSOSNIcms, std::to_string(Inteiro("CSOSN")));
    i.modBC = Cod(TextoParaDeterminacaoBaseIcms, Texto("modBC"));
    i.pRedBC = Valor("pRedBC");
    i.vBC = Valor("vBC");
    i.pICMS = Valor("pICMS");
    i.vICMSOp = Valor("vICMSOp");
    i.pDif = Valor("pDif");
    i.vICMSDif = Valor("vICMSDif");
    i.vICMS = Valor("vICMS");
    i.vBCFCP = Valor("vBCFCP");
    i.pFCP = Valor("pFCP");
    i.vFCP = Valor("vFCP");
    i.modBCST = Cod(TextoParaDeterminacaoBaseIcmsST, Texto("modBCST"));
    i.pMVAST = Valor("pMVAST");
    i.pRedBCST = Valor("pRedBCST");
    i.vBCST = Valor("vBCST");
    i.pICMSST = Valor("pICMSST");
    i.vICMSST = Valor("vICMSST");
    i.vBCFCPST = Valor("vBCFCPST");
    i.pFCPST = Valor("pFCPST");
    i.vFCPST = Valor("vFCPST");
    i.UFST = Texto("UFST");
    i.pBCOp = Valor("pBCOp");
    i.vBCSTRet = Valor("vBCSTRet");
    i.vICMSSTRet = Valor("vICMSSTRet");
    i.vICMSDeson = Valor("vICMSDeson");
    i.vBCFCPSTRet = Valor("vBCFCPSTRet");
    i.pFCPSTRet = Valor("pFCPSTRet");
    i.vFCPSTRet = Valor("vFCPSTRet");
    i.pST = Valor("pST");
    i.motDesICMS = Cod(TextoParaMotivoDesoneracaoICMS, Texto("motDesICMS"));
    i.pCredSN = Valor("pCredSN");
    i.vCredICMSSN = Valor("vCredICMSSN");
    i.vBCSTDest = Valor("vBCSTDest");
    i.vICMSSTDest = Valor("vICMSSTDest");
    i.pRedBCEfet = Valor("pRedBCEfet");
    i.vBCEfet = Valor("vBCEfet");
    i.pICMSEfet = Valor("pICMSEfet");
    i.vICMSEfet = Valor("vICMSEfet");
    i.vICMSSTDeson = Valor("vICMSSTDeson");
    i.motDesICMSST = Cod(TextoParaMotivoDesoneracaoICMS, Texto("motDesICMSST"));
    i.pFCPDif = Valor("pFCPDif");
    i.vFCPDif = Valor("vFCPDif");
    i.vFCPEfet = Valor("vFCPEfet");
    i.vICMSSubstituto = Valor("vICMSSubstituto");
    // The partition and repasse groups share their CST digits with the plain ones.
    if (grupoIcms.find("<ICMSPart>") != std::string::npos ||
        grupoIcms.find("<ICMSPart ") != std::string::npos) {
        // The group name is matched up to ">" or a space, so a longer name with the same start
        // doesn't count. Within ICMSPart code 10 becomes cstPart10 and 90 becomes cstPart90; other
        // codes stay.
        if (i.CST == cst10)
            i.CST = cstPart10;
        else if (i.CST == cst90)
            i.CST = cstPart90;
    } else if (grupoIcms.find("<ICMSST>") != std::string::npos ||
               grupoIcms.find("<ICMSST ") != std::string::npos) {
        // Same rule for ICMSST: 41 becomes cstRep41 and 60 becomes cstRep60, while these codes in
        // a plain group are left alone.
        if (i.CST == cst41)
            i.CST = cstRep41;
        else if (i.CST == cst60)
            i.CST = cstRep60;
    }
}

// The four groups share tags such as vBC, qBCProd and vAliqProd, so the Extrai before each block
// decides which tax the values belong to. None of the results is tested.
void TNFeR::LerPISCOFINS(TImposto &imp) {
    Extrai(3, "PIS");
    TPIS &pis = imp.PIS;
    pis.CST = Cod(TextoParaCstPis, Texto("CST"));
    pis.vBC = Valor("vBC");
    pis.pPIS = Valor("pPIS");
    pis.vPIS = Valor("vPIS");
    pis.qBCProd = Valor("qBCProd");
    pis.vAliqProd = Valor("vAliqProd");

    Extrai(3, "PISST");
    TPISST &pisst = imp.PISST;
    // The record spells this field vBc, but the tag is vBC as in the other groups.
    pisst.vBc = Valor("vBC");
    pisst.pPis = Valor("pPIS");
    pisst.qBCProd = Valor("qBCProd");
    pisst.vAliqProd = Valor("vAliqProd");
    pisst.vPIS = Valor("vPIS");
    pisst.indSomaPISST = Cod(TextoParaIndSomaPISST, Texto("indSomaPISST"));

    Extrai(3, "COFINS");
    TCOFINS &cofins = imp.COFINS;
    cofins.CST = Cod(TextoParaCstCofins, Texto("CST"));
    cofins.vBC = Valor("vBC");
    cofins.pCOFINS = Valor("pCOFINS");
    cofins.qBCProd = Valor("qBCProd");
    cofins.vAliqProd = Valor("vAliqProd");
    cofins.vCOFINS = Valor("vCOFINS");

    Extrai(3, "COFINSST");
    TCOFINSST &cofinsst = imp.COFINSST;
    cofinsst.vBC = Valor("vBC");
    cofinsst.pCOFINS = Valor("pCOFINS");
    cofinsst.qBCProd = Valor("qBCProd");
    cofinsst.vAliqProd = Valor("vAliqProd");
    cofinsst.vCOFINS = Valor("vCOFINS");
    cofinsst.indSomaCOFINSST = Cod(TextoParaIndSomaCOFINSST, Texto("indSomaCOFINSST"));
}

void TNFeR::LerISSQN(TISSQN &iss) {
    // vBC, vOutro and cMunFG also exist as tags elsewhere in the note, so this selection must come
    // before the reads.
    Extrai(3, "ISSQN");
    iss.vBC = Valor("vBC");
    iss.vAliq = Valor("vAliq");
    iss.vISSQN = Valor("vISSQN");
    iss.cMunFG = Inteiro("cMunFG");
    iss.cListServ = Texto("cListServ");
    iss.cSitTrib = Cod(TextoParaISSQNcSitTrib, Texto("cSitTrib"));
    iss.vDeducao = Valor("vDeducao");
    iss.vOutro = Valor("vOutro");
    iss.vDescIncond = Valor("vDescIncond");
    iss.vDescCond = Valor("vDescCond");
    iss.vISSRet = Valor("vISSRet");
    iss.indISS = Cod(TextoParaIndISS, Texto("indISS"));
    iss.cServico = Texto("cServico");
    iss.cMun = Inteiro("cMun");
    iss.cPais = Inteiro("cPais");
    iss.nProcesso = Texto("nProcesso");
    iss.indIncentivo = Cod(TextoParaIndIncentivo, Texto("indIncentivo"));
}

void TNFeR::LerTotal() {
    // The item loop has restored the full document by now; otherwise total could not be found.
    if (!Extrai(1, "total"))
        return;
    TTotal &t = NFe.Total;
    // The three sub-groups are optional and share names such as vBC and vPIS, so each is read only
    // after it has been selected.
    if (Extrai(2, "ICMSTot")) {
        TICMSTot &i = t.ICMSTot;
        i.vBC = Valor("vBC");
        i.vICMS = Valor("vICMS");
        i.vICMSDeson = Valor("vICMSDeson");
        i.vFCPUFDest = Valor("vFCPUFDest");
        i.vICMSUFDest = Valor("vICMSUFDest");
        i.vICMSUFRemet = Valor("vICMSUFRemet");
        i.vFCP = Valor("vFCP");
        i.vBCST = Valor("vBCST");
        i.vST = Valor("vST");
        i.vFCPST = Valor("vFCPST");
        i.vFCPSTRet = Valor("vFCPSTRet");
        i.vProd = Valor("vProd");
        i.vFrete = Valor("vFrete");
        i.vSeg = Valor("vSeg");
        i.vDesc = Valor("vDesc");
        i.vII = Valor("vII");
        i.vIPI = Valor("vIPI");
        i.vIPIDevol = Valor("vIPIDevol");
        i.vPIS = Valor("vPIS");
        i.vCOFINS = Valor("vCOFINS");
        i.vOutro = Valor("vOutro");
        i.vNF = Valor("vNF");
        i.vTotTrib = Valor("vTotTrib");
    }
    if (Extrai(2, "ISSQNtot")) {
        TISSQNtot &s = t.ISSQNtot;
        s.vServ = Valor("vServ");
        s.vBC = Valor("vBC");
        s.vISS = Valor("vISS");
        s.vPIS = Valor("vPIS");
        s.vCOFINS = Valor("vCOFINS");
        // These fields are read from 3.00 on and otherwise stay at their defaults.
        if (NFe.infNFe.Versao() >= 3.00) {
            s.dCompet = Data("dCompet");
            s.vDeducao = Valor("vDeducao");
            s.vOutro = Valor("vOutro");
            s.vDescIncond = Valor("vDescIncond");
            s.vDescCond = Valor("vDescCond");
            s.vISSRet = Valor("vISSRet");
            s.cRegTrib = Cod(TextoParaRegTribISSQN, Texto("cRegTrib"));
        }
    }
    if (Extrai(2, "retTrib")) {
        TretTrib &r = t.retTrib;
        r.vRetPIS = Valor("vRetPIS");
        r.vRetCOFINS = Valor("vRetCOFINS");
        r.vRetCSLL = Valor("vRetCSLL");
        r.vBCIRRF = Valor("vBCIRRF");
        r.vIRRF = Valor("vIRRF");
        r.vBCRetPrev = Valor("vBCRetPrev");
        r.vRetPrev = Valor("vRetPrev");
    }
}

void TNFeR::LerTransp() {
    if (!Extrai(1, "transp"))
        return;
    TTransp &t = NFe.Transp;
    // Direct fields of transp, read before a level 2 group becomes current.
    t.modFrete = Cod(StrTomodFrete, Texto("modFrete"));
    t.vagao = Texto("vagao");
    t.balsa = Texto("balsa");
    if (Extrai(2, "transporta")) {
        t.Transporta.CNPJCPF = Leitor.rCampoCNPJCPF();
        t.Transporta.xNome = Texto("xNome");
        t.Transporta.IE = Texto("IE");
        t.Transporta.xEnder = Texto("xEnder");
        t.Transporta.xMun = Texto("xMun");
        t.Transporta.UF = Texto("UF");
    }
    if (Extrai(2, "retTransp")) {
        t.retTransp.vServ = Valor("vServ");
        t.retTransp.vBCRet = Valor("vBCRet");
        t.retTransp.pICMSRet = Valor("pICMSRet");
        t.retTransp.vICMSRet = Valor("vICMSRet");
        t.retTransp.CFOP = Bruto("CFOP");
        // Stricter than the other municipality codes: if retTransp is present but cMunFG is empty
        // or not a number, EConvertError ends the reading.
        t.retTransp.cMunFG = InteiroEstrito(Texto("cMunFG"));
    }
    if (Extrai(2, "veicTransp")) {
        t.veicTransp.placa = Texto("placa");
        t.veicTransp.UF = Texto("UF");
        t.veicTransp.RNTC = Texto("RNTC");
    }
    t.Reboque.Clear();
    for (int i = 1; Extrai(2, "reboque", i); ++i) {
        TreboqueCollectionItem &r = t.Reboque.New();
        r.placa = Texto("placa");
        r.UF = Texto("UF");
        r.RNTC = Texto("RNTC");
    }
    t.Vol.Clear();
    for (int i = 1; Extrai(2, "vol", i); ++i) {
        TVolCollectionItem &v = t.Vol.New();
        v.qVol = Inteiro("qVol");
        v.esp = Texto("esp");
        v.marca = Texto("marca");
        v.nVol = Texto("nVol");
        v.pesoL = Valor("pesoL");
        v.pesoB = Valor("pesoB");
        // Lacres needs no Clear, because the volume was created by New a few lines above. The seal
        // count starts again with each volume.
        for (int j = 1; Extrai(3, "lacres", j); ++j)
            v.Lacres.New().nLacre = Texto("nLacre");
    }
}

void TNFeR::LerCobr() {
    if (!Extrai(1, "cobr"))
        return;
    TCobr &c = NFe.Cobr;
    // fat and dup are requested at level 1, the same as cobr itself, although they are read only
    // if cobr was found.
    if (Extrai(1, "fat")) {
        c.Fat.nFat = Texto("nFat");
        c.Fat.vOrig = Valor("vOrig");
        c.Fat.vDesc = Valor("vDesc");
        c.Fat.vLiq = Valor("vLiq");
    }
    c.Dup.Clear();
    for (int i = 1; Extrai(1, "dup", i); ++i) {
        TDupCollectionItem &d = c.Dup.New();
        d.nDup = Texto("nDup");
        d.dVenc = Data("dVenc");
        d.vDup = Valor("vDup");
    }
}

void TNFeR::LerPag() {
    const double versao = NFe.infNFe.Versao();
    // Below 3.00 nothing is read and the existing payment list is left untouched.
    if (versao < 3.00)
        return;
    NFe.pag.Clear();
    // In 3.x layouts the pag group itself repeats, one per payment. From 4.00 on, a single pag
    // holds the change and the payments repeat inside it as detPag, so the loop switches tags.
    std::string_view tag = "pag";
    if (versao >= 4.00) {
        Extrai(1, "pag");
        // Read while pag is current, before the loop moves on to detPag.
        NFe.pag.vTroco = Valor("vTroco");
        tag = "detPag";
    }
    for (int i = 1; Extrai(1, tag, i); ++i) {
        TpagCollectionItem &p = NFe.pag.New();
        p.indPag = Cod(TextoParaIndicadorPagamento, Texto("indPag"));
        p.tPag = Cod(TextoParaFormaPagamento, Texto("tPag"));
        p.xPag = Texto("xPag");
        p.vPag = Valor("vPag");
        // The card fields are read after the payment's own, because selecting card changes the
        // group.
        if (Extrai(2, "card")) {
            p.tpIntegra = Cod(TextoParaTpIntegra, Texto("tpIntegra"));
            p.CNPJ = Texto("CNPJ");
            p.tBand = Cod(TextoParaBandeiraCartao, Texto("tBand"));
            p.cAut = Texto("cAut");
        }
    }
}

// Reads the remaining optional groups. Each has its own test, so a missing one keeps its defaults
// and doesn't affect the next.
void TNFeR::LerFechamento() {
    if (Extrai(1, "infIntermed")) {
        NFe.infIntermed.CNPJ = Texto("CNPJ");
        NFe.infIntermed.idCadIntTran = Texto("idCadIntTran");
    }
    if (Extrai(1, "infAdic")) {
        TInfAdic &a = NFe.InfAdic;
        a.infAdFisco = Texto("infAdFisco");
        a.infCpl = Texto("infCpl");
        a.obsCont.Clear();
        for (int i = 1; Extrai(2, "obsCont", i); ++i) {
            TobsContCollectionItem &o = a.obsCont.New();
            // The field name is an attribute of obsCont while its text is a child element, so the
            // two need different helpers; obsFisco works alike.
            o.xCampo = Atributo("xCampo");
            o.xTexto = Texto("xTexto");
        }
        a.obsFisco.Clear();
        for (int i = 1; Extrai(2, "obsFisco", i); ++i) {
            TobsFiscoCollectionItem &o = a.obsFisco.New();
            o.xCampo = Atributo("xCampo");
            o.xTexto = Texto("xTexto");
        }
        a.procRef.Clear();
        for (int i = 1; Extrai(2, "procRef", i); ++i) {
            TprocRefCollectionItem &r = a.procRef.New();
            r.nProc = Texto("nProc");
            r.indProc = Cod(TextoParaIndicadorProcesso, Texto("indProc"));
        }
    }
    if (Extrai(1, "exporta")) {
        NFe.exporta.UFembarq = Texto("UFEmbarq");
        NFe.exporta.xLocEmbarq = Texto("xLocEmbarq");
        NFe.exporta.UFSaidaPais = Texto("UFSaidaPais");
        NFe.exporta.xLocExporta = Texto("xLocExporta");
        NFe.exporta.xLocDespacho = Texto("xLocDespacho");
    }
    if (Extrai(1, "compra")) {
        NFe.compra.xNEmp = Texto("xNEmp");
        NFe.compra.xPed = Texto("xPed");
        NFe.compra.xCont = Texto("xCont");
    }
    if (Extrai(1, "cana")) {
        TCana &c = NFe.cana;
        c.safra = Texto("safra");
        c.ref = Texto("ref");
        // The quantities use Numero to keep more decimals than Currency holds; the amounts below
        // use Valor.
        c.qTotMes = Numero("qTotMes");
        c.qTotAnt = Numero("qTotAnt");
        c.qTotGer = Numero("qTotGer");
        c.vFor = Valor("vFor");
        c.vTotDed = Valor("vTotDed");
        c.vLiqFor = Valor("vLiqFor");
        c.fordia.Clear();
        for (int i = 1; Extrai(2, "forDia", i); ++i) {
            TForDiaCollectionItem &f = c.fordia.New();
            // The day is an attribute and must be a whole number; an empty or malformed one raises
            // EConvertError and ends the reading.
            f.dia = InteiroEstrito(Atributo("dia"));
            f.qtde = Valor("qtde");
        }
        c.deduc.Clear();
        for (int i = 1; Extrai(2, "deduc", i); ++i) {
            TDeducCollectionItem &d = c.deduc.New();
            d.xDed = Texto("xDed");
            d.vDed = Valor("vDed");
        }
    }
    if (Extrai(1, "infRespTec")) {
        TinfRespTec &r = NFe.infRespTec;
        r.CNPJ = Texto("CNPJ");
        r.xContato = Texto("xContato");
        r.email = Texto("email");
        r.fone = Texto("fone");
        r.idCSRT = Inteiro("idCSRT");
        r.hashCSRT = Texto("hashCSRT");
    }
}

void TNFeR::LerAssinatura() {
    // The signature is not inside the group selected last, so the whole document becomes current
    // again for the three Texto calls below.
    Leitor.Grupo = Leitor.Arquivo;
    TSignature &s = NFe.signature;
    s.URI.clear();
    static constexpr std::string_view kUri = "Reference URI=";
    const size_t p = Leitor.Arquivo.find(kUri);
    // Makes sure a character follows the equals sign before it is read as the quote.
    if (p != std::string::npos && p + kUri.size() < Leitor.Arquivo.size()) {
        // Takes whatever quote the document uses and looks for the same one as the end. With p at
        // 100 the quote is at 114; if the next one is at 120, the URI is the 5 characters from
        // 115.
        const char aspas = Leitor.Arquivo[p + kUri.size()];
        const size_t f = Leitor.Arquivo.find(aspas, p + kUri.size() + 1);
        if (f != std::string::npos)
            s.URI = Leitor.Arquivo.substr(p + kUri.size() + 1, f - p - kUri.size() - 1);
    }
    s.DigestValue = Texto("DigestValue");
    s.SignatureValue = Texto("SignatureValue");
    s.X509Certificate = Texto("X509Certificate");

    if (Extrai(1, "infNFeSupl")) {
        std::string qr = Texto("qrCode");
        // Texto has already removed one pair of CDATA markers; this takes away a pair that may
        // still be left, so that the plain address remains.
        const size_t a = qr.find("<![CDATA[");
        if (a != std::string::npos)
            qr.erase(a, 9);
        const size_t f = qr.find("]]>");
        if (f != std::string::npos)
            qr.erase(f, 3);
        NFe.infNFeSupl.qrCode = qr;
        NFe.infNFeSupl.urlChave = Texto("urlChave");
    }
}

void TNFeR::LerProtocolo() {
    // A note without a protocol is valid input: procNFe keeps its defaults and LerXml still
    // succeeds.
    if (!Extrai(1, "protNFe"))
        return;
    TProcNFe &p = NFe.procNFe;
    p.tpAmb = Cod(TextoParaTipoAmbiente, Texto("tpAmb"));
    p.verAplic = Texto("verAplic");
    p.chNFe = Texto("chNFe");
    // Stores the clock time without its offset, unlike the date fields of ide.
    p.dhRecbto = DataHora("dhRecbto");
    p.nProt = Texto("nProt");
    p.digVal = Texto("digVal");
    p.cStat = Inteiro("cStat");
    p.xMotivo = Texto("xMotivo");
    p.cMsg = Inteiro("cMsg");
    p.xMsg = Texto("xMsg");
}

} // namespace zv::nfe
