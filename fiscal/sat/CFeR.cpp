#include "fiscal/sat/CFeR.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFe.h"
#include "fiscal/sat/LeituraCFe.h"

namespace zv::sat {

namespace {

using base::Aparar;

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

int InteiroOuAtual(const std::string &texto, int atual) {
    const std::string t = Aparar(texto);
    if (t.empty() || !base::TextoSoDigitos(t) || t.size() > 9)
        return atual;
    return std::stoi(t);
}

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
    FAspas = Leitor.Arquivo.find("versao='") != std::string::npos ? '\'' : '"';
    // A CF-e from the equipment replaces the document; sale data is laid over it.
    if (Leitor.Arquivo.find("<nserieSAT>") != std::string::npos)
        CFe.Clear();
    LerInfCFe();
    LerIde();
    LerEmit();
    LerDest();
    LerEntrega();
    LerDet();
    LerTotal();
    LerPagto();
    LerInfAdic();
    if (CFe.infCFe.versao >= kLeiaute008)
        LerObsFiscoDocumento();
    LerAssinatura(CFe.signature);
    return true;
}

void TCFeR::LerInfCFe() {
    if (Leitor.rExtrai(1, "infCFe").empty())
        return;
    CFe.infCFe.ID = base::SubstituirTextoRapido(base::Maiusculas(Leitor.rAtributo("Id")), "CFE", "");
    CFe.infCFe.versao = DecimalOuAtual(Leitor.rAtributo("versao"), CFe.infCFe.versao);
    CFe.infCFe.versaoDadosEnt = DecimalOuAtual(Leitor.rAtributo("versaoDadosEnt"), CFe.infCFe.versaoDadosEnt);
    CFe.infCFe.versaoSB = InteiroOuAtual(Leitor.rAtributo("versaoSB"), CFe.infCFe.versaoSB);
}

void TCFeR::LerIde() {
    if (Leitor.rExtrai(1, "ide").empty())
        return;
    TLeitorCFe::LerIde(CFe.ide);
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
    const std::string documento = Leitor.Arquivo;
    const size_t inicio = documento.find("<det nItem=");
    const size_t fim = documento.find("<total");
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
        fecha = fecha == std::string::npos || fecha > fim ? fim : fecha + 6;
        Leitor.Arquivo = documento.substr(abre, fecha - abre);
        pos = fecha;
        if (Leitor.rExtrai(1, "det").empty())
            break;
        const std::string &det = Leitor.Grupo;
        const std::string marca = std::string("nItem=") + FAspas;
        std::string numero;
        if (const size_t p = det.find(marca); p != std::string::npos) {
            const size_t a = p + marca.size();
            const size_t b = det.find(FAspas, a);
            numero = det.substr(a, b == std::string::npos ? std::string::npos : b - a);
        }
        TDetCollectionItem &item = CFe.Det.New();
        item.nItem = ParaInteiro(numero);
        item.infAdProd = detail::Texto(Leitor, "infAdProd");

        if (!Leitor.rExtrai(2, "prod").empty()) {
            TProd &p = item.Prod;
            p.cProd = detail::Texto(Leitor, "cProd");
            p.cEAN = detail::Texto(Leitor, "cEAN");
            p.xProd = detail::Texto(Leitor, "xProd");
            p.NCM = detail::Texto(Leitor, "NCM");
            if (CFe.infCFe.versao >= kLeiaute008)
                p.CEST = detail::Texto(Leitor, "CEST");
            p.CFOP = Leitor.rCampo(base::tcEsp, "CFOP").AsString();
            p.uCom = detail::Texto(Leitor, "uCom");
            p.qCom = detail::Dinheiro(Leitor, "qCom");
            p.vUnCom = detail::Real(Leitor, "vUnCom");
            p.vProd = detail::Dinheiro(Leitor, "vProd");
            p.indRegra = base::TextoParaIndRegra(ok, detail::Texto(Leitor, "indRegra"));
            p.vDesc = detail::Dinheiro(Leitor, "vDesc");
            p.vOutro = detail::Dinheiro(Leitor, "vOutro");
            p.vItem = detail::Dinheiro(Leitor, "vItem");
            p.vRatDesc = detail::Dinheiro(Leitor, "vRatDesc");
            p.vRatAcr = detail::Dinheiro(Leitor, "vRatAcr");
            p.EhCombustivel = p.indRegra == base::irTruncamento;
            for (int k = 1; !Leitor.rExtrai(3, "obsFiscoDet", "", k).empty(); ++k) {
                auto &obs = p.obsFiscoDet.New();
                obs.xCampoDet = Leitor.rAtributo("xCampoDet");
                obs.xTextoDet = detail::Texto(Leitor, "xTextoDet");
            }
        }

        if (!Leitor.rExtrai(2, "imposto").empty()) {
            TImposto &imp = item.Imposto;
            imp.vItem12741 = detail::Dinheiro(Leitor, "vItem12741");
            if (!Leitor.rExtrai(3, "ICMS").empty()) {
                // Searched anywhere inside ICMS, whatever the inner group is called.
                imp.ICMS.orig = base::TextoParaOrigemMercadoria(ok, detail::Texto(Leitor, "Orig"));
                imp.ICMS.CST = base::TextoParaCSTIcms(ok, detail::Texto(Leitor, "CST"));
                imp.ICMS.CSOSN =
                    base::TextoParaCSOSNIcms(ok, std::to_string(detail::Inteiro(Leitor, "CSOSN")));
                imp.ICMS.pICMS = detail::Dinheiro(Leitor, "pICMS");
                imp.ICMS.vICMS = detail::Dinheiro(Leitor, "vICMS");
            }
            if (!Leitor.rExtrai(3, "PIS").empty()) {
                imp.PIS.CST = base::TextoParaCstPis(ok, detail::Texto(Leitor, "CST"));
                imp.PIS.vBC = detail::Dinheiro(Leitor, "vBC");
                imp.PIS.pPIS = detail::Dinheiro(Leitor, "pPIS");
                imp.PIS.vPIS = detail::Dinheiro(Leitor, "vPIS");
                imp.PIS.qBCProd = detail::Dinheiro(Leitor, "qBCProd");
                imp.PIS.vAliqProd = detail::Dinheiro(Leitor, "vAliqProd");
            }
            if (!Leitor.rExtrai(3, "PISST").empty()) {
                imp.PISST.vBc = detail::Dinheiro(Leitor, "vBC");
                imp.PISST.pPis = detail::Dinheiro(Leitor, "pPIS");
                imp.PISST.qBCProd = detail::Dinheiro(Leitor, "qBCProd");
                imp.PISST.vAliqProd = detail::Dinheiro(Leitor, "vAliqProd");
                imp.PISST.vPIS = detail::Dinheiro(Leitor, "vPIS");
            }
            if (!Leitor.rExtrai(3, "COFINS").empty()) {
                imp.COFINS.CST = base::TextoParaCstCofins(ok, detail::Texto(Leitor, "CST"));
                imp.COFINS.vBC = detail::Dinheiro(Leitor, "vBC");
                imp.COFINS.pCOFINS = detail::Dinheiro(Leitor, "pCOFINS");
                imp.COFINS.qBCProd = detail::Dinheiro(Leitor, "qBCProd");
                imp.COFINS.vAliqProd = detail::Dinheiro(Leitor, "vAliqProd");
                imp.COFINS.vCOFINS = detail::Dinheiro(Leitor, "vCOFINS");
            }
            if (!Leitor.rExtrai(3, "COFINSST").empty()) {
                imp.COFINSST.vBC = detail::Dinheiro(Leitor, "vBC");
                imp.COFINSST.pCOFINS = detail::Dinheiro(Leitor, "pCOFINS");
                imp.COFINSST.qBCProd = detail::Dinheiro(Leitor, "qBCProd");
                imp.COFINSST.vAliqProd = detail::Dinheiro(Leitor, "vAliqProd");
                imp.COFINSST.vCOFINS = detail::Dinheiro(Leitor, "vCOFINS");
            }
            if (!Leitor.rExtrai(3, "ISSQN").empty()) {
                TISSQN &iss = imp.ISSQN;
                iss.vDeducISSQN = detail::Dinheiro(Leitor, "vDeducISSQN");
                iss.vBC = detail::Dinheiro(Leitor, "vBC");
                iss.vAliq = detail::Dinheiro(Leitor, "vAliq");
                iss.vISSQN = detail::Dinheiro(Leitor, "vISSQN");
                iss.cMunFG = detail::Inteiro(Leitor, "cMunFG");
                iss.cListServ = detail::Texto(Leitor, "cListServ");
                iss.cServTribMun = detail::Texto(Leitor, "cServTribMun");
                iss.cNatOp = detail::Inteiro(Leitor, "cNatOp");
                iss.indIncFisc = base::TextoParaIndIncentivo(ok, detail::Texto(Leitor, "indIncFisc"));
            }
        }
    }
    Leitor.Arquivo = documento;
}

void TCFeR::LerTotal() {
    if (Leitor.rExtrai(1, "total").empty())
        return;
    TTotal &t = CFe.Total;
    t.vCFe = detail::Dinheiro(Leitor, "vCFe");
    t.vCFeLei12741 = detail::Dinheiro(Leitor, "vCFeLei12741");
    if (!Leitor.rExtrai(2, "ICMSTot").empty()) {
        t.ICMSTot.vICMS = detail::Dinheiro(Leitor, "vICMS");
        t.ICMSTot.vProd = detail::Dinheiro(Leitor, "vProd");
        t.ICMSTot.vDesc = detail::Dinheiro(Leitor, "vDesc");
        t.ICMSTot.vPIS = detail::Dinheiro(Leitor, "vPIS");
        t.ICMSTot.vCOFINS = detail::Dinheiro(Leitor, "vCOFINS");
        t.ICMSTot.vPISST = detail::Dinheiro(Leitor, "vPISST");
        t.ICMSTot.vCOFINSST = detail::Dinheiro(Leitor, "vCOFINSST");
        t.ICMSTot.vOutro = detail::Dinheiro(Leitor, "vOutro");
    }
    if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
        t.ISSQNtot.vBC = detail::Dinheiro(Leitor, "vBC");
        t.ISSQNtot.vISS = detail::Dinheiro(Leitor, "vISS");
        t.ISSQNtot.vPIS = detail::Dinheiro(Leitor, "vPIS");
        t.ISSQNtot.vCOFINS = detail::Dinheiro(Leitor, "vCOFINS");
        t.ISSQNtot.vPISST = detail::Dinheiro(Leitor, "vPISST");
        t.ISSQNtot.vCOFINSST = detail::Dinheiro(Leitor, "vCOFINSST");
    }
    if (!Leitor.rExtrai(2, "DescAcrEntr").empty()) {
        t.DescAcrEntr.vDescSubtot = detail::Dinheiro(Leitor, "vDescSubtot");
        t.DescAcrEntr.vAcresSubtot = detail::Dinheiro(Leitor, "vAcresSubtot");
    }
}

void TCFeR::LerPagto() {
    if (Leitor.rExtrai(1, "pgto").empty())
        return;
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
    if (CFe.infCFe.versao > kLeiaute007)
        return;
    for (int i = 1; !Leitor.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
        auto &nota = CFe.InfAdic.obsFisco.New();
        nota.xCampo = Leitor.rAtributo("xCampo");
        nota.xTexto = detail::Texto(Leitor, "xTexto");
        auto &copia = CFe.obsFisco.New();
        copia.xCampo = nota.xCampo;
        copia.xTexto = nota.xTexto;
    }
}

void TCFeR::LerObsFiscoDocumento() {
    for (int i = 1; !Leitor.rExtrai(1, "obsFisco", "", i).empty(); ++i) {
        auto &nota = CFe.obsFisco.New();
        nota.xCampo = Leitor.rAtributo("xCampo");
        nota.xTexto = detail::Texto(Leitor, "xTexto");
    }
}

} // namespace zv::sat
