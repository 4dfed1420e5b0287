#include "fiscal/sat/CFeR.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFe.h"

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

int Int(detail::TLeitor &l, std::string_view tag) {
    return static_cast<int>(l.rCampoInt(tag));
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
    LerAssinatura();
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
    Tide &ide = CFe.ide;
    ide.cUF = Int(Leitor, "cUF");
    ide.cNF = Int(Leitor, "cNF");
    ide.modelo = Int(Leitor, "mod");
    ide.nserieSAT = Int(Leitor, "nserieSAT");
    ide.nCFe = Int(Leitor, "nCFe");
    ide.dEmi(Leitor.rCampoDatCFe("dEmi"));
    ide.hEmi(Leitor.rCampoHorCFe("hEmi"));
    ide.cDV = Int(Leitor, "cDV");
    bool ok = false;
    ide.tpAmb = base::TextoParaTipoAmbiente(ok, Leitor.rCampoStr("tpAmb"));
    ide.CNPJ = Leitor.rCampoStr("CNPJ");
    ide.signAC = Leitor.rCampoStr("signAC");
    ide.assinaturaQRCODE = Leitor.rCampoStr("assinaturaQRCODE");
    ide.numeroCaixa = Int(Leitor, "numeroCaixa");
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
    seHouver(e.xNome, Leitor.rCampoStr("xNome"));
    seHouver(e.xFant, Leitor.rCampoStr("xFant"));
    seHouver(e.IE, Leitor.rCampoStr("IE"));
    seHouver(e.IM, Leitor.rCampoStr("IM"));
    bool ok = false;
    if (const std::string t = Leitor.rCampoStr("cRegTrib"); !t.empty())
        e.cRegTrib = base::TextoParaRegTrib(ok, t);
    if (const std::string t = Leitor.rCampoStr("cRegTribISSQN"); !t.empty())
        e.cRegTribISSQN = base::TextoParaRegTribISSQN(ok, t);
    if (const std::string t = Leitor.rCampoStr("indRatISSQN"); !t.empty())
        e.indRatISSQN = base::TextoParaIndRatISSQN(ok, t);
    if (Leitor.rExtrai(2, "enderEmit").empty())
        return;
    TenderEmit &end = e.EnderEmit;
    end.xLgr = Leitor.rCampoStr("xLgr");
    end.nro = Leitor.rCampoStr("nro");
    end.xCpl = Leitor.rCampoStr("xCpl");
    end.xBairro = Leitor.rCampoStr("xBairro");
    end.xMun = Leitor.rCampoStr("xMun");
    end.CEP = Int(Leitor, "CEP");
}

void TCFeR::LerDest() {
    if (Leitor.rExtrai(1, "dest").empty())
        return;
    CFe.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    CFe.Dest.xNome = Leitor.rCampoStr("xNome");
}

void TCFeR::LerEntrega() {
    if (Leitor.rExtrai(1, "entrega").empty())
        return;
    TEntrega &e = CFe.Entrega;
    e.xLgr = Leitor.rCampoStr("xLgr");
    e.nro = Leitor.rCampoStr("nro");
    e.xCpl = Leitor.rCampoStr("xCpl");
    e.xBairro = Leitor.rCampoStr("xBairro");
    e.xMun = Leitor.rCampoStr("xMun");
    e.UF = Leitor.rCampoStr("UF");
}

void TCFeR::LerDet() {
    const std::string documento = Leitor.Arquivo;
    const size_t inicio = documento.find("<det nItem=");
    const size_t fim = documento.find("<total");
    if (inicio == std::string::npos || fim == std::string::npos || fim < inicio)
        return;
    Leitor.Arquivo = documento.substr(inicio, fim - inicio);
    bool ok = false;
    for (int i = 1; !Leitor.rExtrai(1, "det", "", i).empty(); ++i) {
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
        item.infAdProd = Leitor.rCampoStr("infAdProd");

        if (!Leitor.rExtrai(2, "prod").empty()) {
            TProd &p = item.Prod;
            p.cProd = Leitor.rCampoStr("cProd");
            p.cEAN = Leitor.rCampoStr("cEAN");
            p.xProd = Leitor.rCampoStr("xProd");
            p.NCM = Leitor.rCampoStr("NCM");
            if (CFe.infCFe.versao >= kLeiaute008)
                p.CEST = Leitor.rCampoStr("CEST");
            p.CFOP = Leitor.rCampoTexto("CFOP");
            p.uCom = Leitor.rCampoStr("uCom");
            p.qCom = Leitor.rCampoDinheiro("qCom");
            p.vUnCom = Leitor.rCampoNumero("vUnCom");
            p.vProd = Leitor.rCampoDinheiro("vProd");
            p.indRegra = base::TextoParaIndRegra(ok, Leitor.rCampoStr("indRegra"));
            p.vDesc = Leitor.rCampoDinheiro("vDesc");
            p.vOutro = Leitor.rCampoDinheiro("vOutro");
            p.vItem = Leitor.rCampoDinheiro("vItem");
            p.vRatDesc = Leitor.rCampoDinheiro("vRatDesc");
            p.vRatAcr = Leitor.rCampoDinheiro("vRatAcr");
            p.EhCombustivel = p.indRegra == base::irTruncamento;
            for (int k = 1; !Leitor.rExtrai(3, "obsFiscoDet", "", k).empty(); ++k) {
                auto &obs = p.obsFiscoDet.New();
                obs.xCampoDet = Leitor.rAtributo("xCampoDet");
                obs.xTextoDet = Leitor.rCampoStr("xTextoDet");
            }
        }

        if (!Leitor.rExtrai(2, "imposto").empty()) {
            TImposto &imp = item.Imposto;
            imp.vItem12741 = Leitor.rCampoDinheiro("vItem12741");
            if (!Leitor.rExtrai(3, "ICMS").empty()) {
                // Searched anywhere inside ICMS, whatever the inner group is called.
                imp.ICMS.orig = base::TextoParaOrigemMercadoria(ok, Leitor.rCampoStr("Orig"));
                imp.ICMS.CST = base::TextoParaCSTIcms(ok, Leitor.rCampoStr("CST"));
                imp.ICMS.CSOSN = base::TextoParaCSOSNIcms(ok, std::to_string(Leitor.rCampoInt("CSOSN")));
                imp.ICMS.pICMS = Leitor.rCampoDinheiro("pICMS");
                imp.ICMS.vICMS = Leitor.rCampoDinheiro("vICMS");
            }
            if (!Leitor.rExtrai(3, "PIS").empty()) {
                imp.PIS.CST = base::TextoParaCstPis(ok, Leitor.rCampoStr("CST"));
                imp.PIS.vBC = Leitor.rCampoDinheiro("vBC");
                imp.PIS.pPIS = Leitor.rCampoDinheiro("pPIS");
                imp.PIS.vPIS = Leitor.rCampoDinheiro("vPIS");
                imp.PIS.qBCProd = Leitor.rCampoDinheiro("qBCProd");
                imp.PIS.vAliqProd = Leitor.rCampoDinheiro("vAliqProd");
            }
            if (!Leitor.rExtrai(3, "PISST").empty()) {
                imp.PISST.vBc = Leitor.rCampoDinheiro("vBC");
                imp.PISST.pPis = Leitor.rCampoDinheiro("pPIS");
                imp.PISST.qBCProd = Leitor.rCampoDinheiro("qBCProd");
                imp.PISST.vAliqProd = Leitor.rCampoDinheiro("vAliqProd");
                imp.PISST.vPIS = Leitor.rCampoDinheiro("vPIS");
            }
            if (!Leitor.rExtrai(3, "COFINS").empty()) {
                imp.COFINS.CST = base::TextoParaCstCofins(ok, Leitor.rCampoStr("CST"));
                imp.COFINS.vBC = Leitor.rCampoDinheiro("vBC");
                imp.COFINS.pCOFINS = Leitor.rCampoDinheiro("pCOFINS");
                imp.COFINS.qBCProd = Leitor.rCampoDinheiro("qBCProd");
                imp.COFINS.vAliqProd = Leitor.rCampoDinheiro("vAliqProd");
                imp.COFINS.vCOFINS = Leitor.rCampoDinheiro("vCOFINS");
            }
            if (!Leitor.rExtrai(3, "COFINSST").empty()) {
                imp.COFINSST.vBC = Leitor.rCampoDinheiro("vBC");
                imp.COFINSST.pCOFINS = Leitor.rCampoDinheiro("pCOFINS");
                imp.COFINSST.qBCProd = Leitor.rCampoDinheiro("qBCProd");
                imp.COFINSST.vAliqProd = Leitor.rCampoDinheiro("vAliqProd");
                imp.COFINSST.vCOFINS = Leitor.rCampoDinheiro("vCOFINS");
            }
            if (!Leitor.rExtrai(3, "ISSQN").empty()) {
                TISSQN &iss = imp.ISSQN;
                iss.vDeducISSQN = Leitor.rCampoDinheiro("vDeducISSQN");
                iss.vBC = Leitor.rCampoDinheiro("vBC");
                iss.vAliq = Leitor.rCampoDinheiro("vAliq");
                iss.vISSQN = Leitor.rCampoDinheiro("vISSQN");
                iss.cMunFG = Int(Leitor, "cMunFG");
                iss.cListServ = Leitor.rCampoStr("cListServ");
                iss.cServTribMun = Leitor.rCampoStr("cServTribMun");
                iss.cNatOp = Int(Leitor, "cNatOp");
                iss.indIncFisc = base::TextoParaIndIncentivo(ok, Leitor.rCampoStr("indIncFisc"));
            }
        }
    }
    Leitor.Arquivo = documento;
}

void TCFeR::LerTotal() {
    if (Leitor.rExtrai(1, "total").empty())
        return;
    TTotal &t = CFe.Total;
    t.vCFe = Leitor.rCampoDinheiro("vCFe");
    t.vCFeLei12741 = Leitor.rCampoDinheiro("vCFeLei12741");
    if (!Leitor.rExtrai(2, "ICMSTot").empty()) {
        t.ICMSTot.vICMS = Leitor.rCampoDinheiro("vICMS");
        t.ICMSTot.vProd = Leitor.rCampoDinheiro("vProd");
        t.ICMSTot.vDesc = Leitor.rCampoDinheiro("vDesc");
        t.ICMSTot.vPIS = Leitor.rCampoDinheiro("vPIS");
        t.ICMSTot.vCOFINS = Leitor.rCampoDinheiro("vCOFINS");
        t.ICMSTot.vPISST = Leitor.rCampoDinheiro("vPISST");
        t.ICMSTot.vCOFINSST = Leitor.rCampoDinheiro("vCOFINSST");
        t.ICMSTot.vOutro = Leitor.rCampoDinheiro("vOutro");
    }
    if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
        t.ISSQNtot.vBC = Leitor.rCampoDinheiro("vBC");
        t.ISSQNtot.vISS = Leitor.rCampoDinheiro("vISS");
        t.ISSQNtot.vPIS = Leitor.rCampoDinheiro("vPIS");
        t.ISSQNtot.vCOFINS = Leitor.rCampoDinheiro("vCOFINS");
        t.ISSQNtot.vPISST = Leitor.rCampoDinheiro("vPISST");
        t.ISSQNtot.vCOFINSST = Leitor.rCampoDinheiro("vCOFINSST");
    }
    if (!Leitor.rExtrai(2, "DescAcrEntr").empty()) {
        t.DescAcrEntr.vDescSubtot = Leitor.rCampoDinheiro("vDescSubtot");
        t.DescAcrEntr.vAcresSubtot = Leitor.rCampoDinheiro("vAcresSubtot");
    }
}

void TCFeR::LerPagto() {
    if (Leitor.rExtrai(1, "pgto").empty())
        return;
    CFe.Pagto.vTroco = Leitor.rCampoDinheiro("vTroco");
    bool ok = false;
    for (int i = 1; !Leitor.rExtrai(2, "MP", "", i).empty(); ++i) {
        TMPCollectionItem &mp = CFe.Pagto.New();
        mp.cMP = base::TextoParaCodigoMP(ok, Leitor.rCampoStr("cMP"));
        mp.vMP = Leitor.rCampoDinheiro("vMP");
        mp.cAdmC = Int(Leitor, "cAdmC");
    }
}

void TCFeR::LerInfAdic() {
    if (Leitor.rExtrai(1, "infAdic").empty())
        return;
    CFe.InfAdic.infCpl = Leitor.rCampoStr("infCpl");
    if (CFe.infCFe.versao > kLeiaute007)
        return;
    for (int i = 1; !Leitor.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
        auto &nota = CFe.InfAdic.obsFisco.New();
        nota.xCampo = Leitor.rAtributo("xCampo");
        nota.xTexto = Leitor.rCampoStr("xTexto");
        auto &copia = CFe.obsFisco.New();
        copia.xCampo = nota.xCampo;
        copia.xTexto = nota.xTexto;
    }
}

void TCFeR::LerObsFiscoDocumento() {
    for (int i = 1; !Leitor.rExtrai(1, "obsFisco", "", i).empty(); ++i) {
        auto &nota = CFe.obsFisco.New();
        nota.xCampo = Leitor.rAtributo("xCampo");
        nota.xTexto = Leitor.rCampoStr("xTexto");
    }
}

void TCFeR::LerAssinatura() {
    Leitor.Grupo = Leitor.Arquivo;
    CFe.signature.URI = Leitor.rAtributo("Reference URI=");
    CFe.signature.DigestValue = Leitor.rCampoStr("DigestValue");
    CFe.signature.SignatureValue = Leitor.rCampoStr("SignatureValue");
    CFe.signature.X509Certificate = Leitor.rCampoStr("X509Certificate");
}

} // namespace zv::sat
