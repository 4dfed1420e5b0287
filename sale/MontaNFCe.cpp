#include "sale/MontaNFCe.h"

#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "sale/ItensDocumento.h"

#include <QString>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace zv::sale {

using base::Currency;
using namespace zv::nfe;
using namespace zv::sale::documento;

namespace {

// The grid's CST column. "041" and "051" are not in this list: such items keep the initial CST 00. "080" has
// no ICMS group in the NF-e 4.00 layout (ICMS80 belonged to the transport documents): such an item is
// refused by the emission (ItemSemGrupoICMS) rather than written in a group the authority rejects; the
// receipt, which no authority reads, writes it as the initial CST 00.
constexpr Codigo<base::TpcnCSTIcms> kCST[] = {
    {"000", base::cst00}, {"010", base::cst10}, {"020", base::cst20},
    {"030", base::cst30}, {"040", base::cst40}, {"050", base::cst50},
    {"060", base::cst60}, {"070", base::cst70}, {"090", base::cst90},
};
constexpr const char *kCSTSemGrupo = "080";

std::optional<base::TpcnCSTIcms> CSTDoTexto(std::string_view texto) {
    return Procurar(kCST, texto);
}

bool Entre(base::TpcnCSTIcms cst, std::initializer_list<base::TpcnCSTIcms> lista) {
    return std::find(lista.begin(), lista.end(), cst) != lista.end();
}

// Payment kinds in the order they are tried; a later match overrides an earlier one.
constexpr FormaDaLista<base::TpcnFormaPagamento> kKinds[] = {
    {&NFCeFormas::Dinheiro, base::fpDinheiro},
    {&NFCeFormas::Cheque, base::fpCheque},
    {&NFCeFormas::CreditoLoja, base::fpCreditoLoja},
    {&NFCeFormas::CartaoDebito, base::fpCartaoDebito},
    {&NFCeFormas::CartaoCredito, base::fpCartaoCredito},
    {&NFCeFormas::Convenio, base::fpCreditoLoja},
    {&NFCeFormas::ValeAlimentacao, base::fpValeAlimentacao},
    {&NFCeFormas::ValeRefeicao, base::fpValeRefeicao},
    {&NFCeFormas::ValeCombustivel, base::fpValeCombustivel},
    {&NFCeFormas::ValePresente, base::fpValePresente},
    {&NFCeFormas::Outros, base::fpOutro},
};

// An amount as the note writes it: to cents, half away from zero. The items carry their values so, and the
// totals add them, so that every total is the sum of what the items say.
Currency Escrito(Currency v) {
    const int64_t r = v.Raw();
    return Currency::FromRaw((r >= 0 ? (r + 50) / 100 : (r - 50) / 100) * 100);
}

// PIS and COFINS of an item alike: the issuer's CST (1 to 9 name the first nine of the list), its rate on
// the item's value rounded to cents, nothing by quantity. CSTs 04 to 09 write no base, rate nor value, and
// the item carries none.
template <typename Grupo, typename Cst>
void Contribuicao(Grupo &g, Currency Grupo::*aliquota, Currency Grupo::*valor, int cst, Cst primeiro,
                  double percentual, Currency base) {
    if (cst >= 1 && cst <= 9)
        g.CST = static_cast<Cst>(primeiro + (cst - 1));
    g.qBCProd = g.vAliqProd = Currency();
    if (cst >= 4 && cst <= 9) {
        g.vBC = g.*aliquota = g.*valor = Currency();
        return;
    }
    g.vBC = base;
    g.*aliquota = C(percentual);
    g.*valor = C(R((g.*aliquota).ToDouble() * base.ToDouble() / 100, 2));
}

// The item's ICMS base (reduced) and value, each rounded to cents under either regime, so that the totals,
// the sums of the items, add up with the items as written.
void BaseEValorICMS(TICMS &icms, Currency base0) {
    icms.vBC = base0;
    if (icms.pRedBC > Currency())
        icms.vBC = Centavos(base0.ToDouble() * (1 - icms.pRedBC.ToDouble() / 100));
    icms.vICMS = Centavos(icms.vBC.ToDouble() * icms.pICMS.ToDouble() / 100);
}

// A form of the "others" kind named PIX ("PIX", "Pix", "PIX - BANCO"): the layout has its own code for it.
bool FormaPix(std::string_view forma) {
    const QString nome =
        QString::fromUtf8(forma.data(), static_cast<qsizetype>(forma.size())).trimmed().toUpper();
    return nome.startsWith(QLatin1String("PIX")) && (nome.size() == 3 || !nome.at(3).isLetterOrNumber());
}

constexpr const char *kTextoProconRJ =
    "PROCON RJ: TEL 151 (Av. Rio Branco 25, 5o Andar, Centro). ALERJ: TEL 0800-0220008 (Rua 1o de Marco "
    "s/n, Praca XV).";

} // namespace

bool ValidaGTIN(std::string_view codigo) {
    if (codigo.empty() || !std::ranges::all_of(codigo, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const size_t n = codigo.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    // Weights 3 and 1 alternate leftwards from the digit next to the check digit, which takes 3.
    int soma = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const int distancia = static_cast<int>(n - 2 - i);
        soma += (codigo[i] - '0') * (distancia % 2 == 0 ? 3 : 1);
    }
    const int digito = (10 - soma % 10) % 10;
    return digito == codigo[n - 1] - '0';
}

int CodigoNumericoNFCe(int numero, std::string_view segredo) {
    // HMAC-SHA256 of the number (and a counter for the rare refused code) under the till's secret.
    for (uint32_t tentativa = 0;; ++tentativa) {
        const std::string msg = std::to_string(numero) + ":" + std::to_string(tentativa);
        std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
        unsigned int tamanho = 0;
        HMAC(EVP_sha256(), segredo.data(), static_cast<int>(segredo.size()),
             reinterpret_cast<const unsigned char *>(msg.data()), msg.size(), mac.data(), &tamanho);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | mac[i];
        const int codigo = static_cast<int>(v % 99999999u);
        if (base::ValidarCodigoNumerico(codigo, numero % 100000000))
            return codigo;
    }
}

namespace {

// One build of the note: the coupon, the note being filled and the sums its steps carry to the totals.
class Preenchimento {
public:
    Preenchimento(const NFCeEntrada &e, TNFe &nfe, NFCeMontagem &m)
        : e_(e), nfe_(nfe), m_(m), CD(e.ConfereCasaDecimal != 0 ? 3 : 2) {}

    void Executar(const std::string &numero) {
        Identificacao(numero);
        Emitente();
        Regime();
        Consumidor();
        DecimaisDANFCe();
        Itens();
        Restos();
        AjustaAoPago();
        Totais();
        Entrega();
        Pagamentos();
        InformacoesAdicionais();
    }

private:
    const NFCeEntrada &e_;
    TNFe &nfe_;
    NFCeMontagem &m_;
    const int CD;
    bool simples_ = false;
    Rateio rateio_;
    // The coupon's freight shared per live item, as the discount and surcharge are.
    Currency shareFrete_, somaFrete_;
    // What the lines cost with the till's decimals (value, less discount, plus surcharge), before each
    // item's value is written in cents.
    Currency somaLinhas_;

    void Identificacao(const std::string &numero);
    void Emitente();
    void Regime();
    void Consumidor();
    void DecimaisDANFCe();
    void Itens();
    void Item(const NFCeLinha &linha, int nItem);
    void ICMSSimples(TICMS &icms, const NFCeProduto &p, Currency base0);
    void ICMSNormal(TDetCollectionItem &det, const NFCeLinha &linha, const NFCeProduto &p, Currency base0);
    void Restos();
    void AjustaAoPago();
    void Totais();
    void Entrega();
    void Pagamentos();
    void InformacoesAdicionais();
};

void Preenchimento::Identificacao(const std::string &numero) {
    m_ = NFCeMontagem{};
    m_.Marcador = 0;
    const TDateTime agora = e_.Agora != 0 ? e_.Agora : base::DataHoraAtual();
    const int nNF = InteiroObrigatorio(numero, "número da nota");
    TIde &ide = nfe_.Ide;
    ide.cNF = e_.CodigoNumerico ? e_.CodigoNumerico(nNF) : 0;
    ide.natOp = "VENDA AO CONSUMIDOR FINAL";
    ide.indPag = base::ipVista;
    ide.modelo = 65;
    ide.serie = e_.Serie;
    ide.nNF = nNF;
    ide.dEmi = agora;
    ide.dSaiEnt = agora;
    ide.hSaiEnt = agora;
    ide.tpNF = base::tnSaida;
    ide.tpEmis = base::teNormal;
    ide.tpAmb = e_.Ambiente;
    ide.cUF = base::CodigoUFDaSigla(e_.Emitente.UF);
    if (ide.cUF < 0)
        throw ENFCeMontagem("UF do emitente inválida: '" + e_.Emitente.UF + "'");
    ide.cMunFG = InteiroObrigatorio(e_.Emitente.CodMunicipioIBGE, "município do emitente");
    ide.finNFe = fnNormal;
    ide.tpImp = base::tiNFCe;
    ide.indFinal = base::cfConsumidorFinal;
    ide.procEmi = base::peAplicativoContribuinte;
    ide.verProc = e_.VerProc;
    if (e_.ModuloEntrega) {
        ide.indPres = base::pcEntregaDomicilio;
        // The layout demands the intermediary indicator for a sale that is not in the shop.
        ide.indIntermed = iiOperacaoSemIntermediador;
        nfe_.Transp.modFrete = mfContaDestinatario;
    } else {
        ide.indPres = base::pcPresencial;
        nfe_.Transp.modFrete = mfSemFrete;
    }
    nfe_.infNFe.Versao(4.0);
    m_.Marcador = 1;
}

void Preenchimento::Emitente() {
    TEmit &emi = nfe_.Emit;
    emi.CNPJCPF = e_.Emitente.CNPJ;
    emi.IE = e_.Emitente.IE;
    emi.xNome = e_.Emitente.Nome;
    emi.xFant = e_.Emitente.Fantasia;
    emi.IM = base::ExtrairDigitos(e_.Emitente.IM);
    emi.CNAE = base::ExtrairDigitos(e_.Emitente.CNAE);
    emi.IEST.clear();
    m_.Marcador = 2;
    TenderEmit &ee = emi.EnderEmit;
    ee.fone = base::ExtrairDigitos(e_.Emitente.Telefone);
    ee.CEP = InteiroDosDigitos(e_.Emitente.CEP);
    ee.xLgr = e_.Emitente.Endereco;
    ee.nro = e_.Emitente.EnderecoNumero;
    ee.xCpl = e_.Emitente.Complemento;
    ee.xBairro = e_.Emitente.Bairro;
    ee.cMun = nfe_.Ide.cMunFG;
    ee.xMun = e_.Emitente.Cidade;
    ee.UF = e_.Emitente.UF;
    ee.cPais = 1058;
    ee.xPais = "BRASIL";
    nfe_.infRespTec.CNPJ = e_.RespTec.CNPJ;
    nfe_.infRespTec.xContato = e_.RespTec.Contato;
    nfe_.infRespTec.email = e_.RespTec.Email;
    nfe_.infRespTec.fone = e_.RespTec.Fone;
    m_.Marcador = 3;
}

void Preenchimento::Regime() {
    long long crt = 0;
    if (!LerInteiro(e_.Emitente.CRT, crt))
        crt = 3;
    nfe_.Emit.CRT = crt == 1   ? base::crtSimplesNacional
                    : crt == 2 ? base::crtSimplesExcessoReceita
                               : base::crtRegimeNormal;
    simples_ = crt < 3;
    m_.Marcador = 4;
}

void Preenchimento::Consumidor() {
    TDest &dest = nfe_.Dest;
    dest.CNPJCPF = base::ExtrairDigitos(e_.Consumidor.CPF);
    dest.ISUF.clear();
    dest.xNome = e_.Consumidor.Nome;
    dest.indIEDest = base::inNaoContribuinte;
    TenderDest &ed = dest.EnderDest;
    ed.fone.clear();
    ed.CEP = e_.Consumidor.CEP.empty() ? 0 : InteiroDosDigitos(e_.Consumidor.CEP);
    ed.xLgr = e_.Consumidor.Endereco;
    ed.nro = e_.Consumidor.Numero;
    ed.xCpl = e_.Consumidor.Complemento;
    ed.xBairro = e_.Consumidor.Bairro;
    long long cMunDest = 0;
    ed.cMun = LerInteiro(e_.Consumidor.CodMunicipio, cMunDest) ? static_cast<int>(cMunDest) : 0;
    ed.xMun = e_.Consumidor.Cidade;
    ed.UF = e_.Emitente.UF;
    ed.cPais = 1058;
    ed.xPais = "BRASIL";
    m_.Marcador = 5;
}

void Preenchimento::DecimaisDANFCe() {
    m_.DetalheMascara = e_.ConfereCasaDecimal != 0;
    m_.MascaraQtd = m_.MascaraVUnit = m_.DetalheMascara ? "###,###,###,##0.000" : "###,###,###,##0.00";
    m_.CasasQtd = m_.CasasVUnit = m_.DetalheMascara ? 3 : 2;
}

// The live items. The coupon's own discount and surcharge are shared out per item; the discount and the
// surcharge a line already carries stay on that line.
void Preenchimento::Itens() {
    rateio_ = RateioDoCupom(e_);
    shareFrete_ = e_.ModuloEntrega && rateio_.Vivas > 0
                      ? Centavos(e_.ModuloValorFrete.ToDouble() / rateio_.Vivas)
                      : Currency();
    PercorreItens(e_, m_.Marcador, [this](const NFCeLinha &linha, int nItem) { Item(linha, nItem); });
}

void Preenchimento::Item(const NFCeLinha &linha, int nItem) {
    const NFCeProduto p = ProdutoDaLinha(e_, linha);
    TDetCollectionItem &det = nfe_.Det.Add();
    TProd &prod = det.Prod;
    prod.nItem = nItem;
    ValoresDoItem(prod, linha, p, CD);
    // The unit price as the sale priced the line, with all its places (the layout takes up to ten). The
    // line's discount or surcharge is what separates its price rounded to the till's decimals times its
    // quantity from what it costs: that rounding is no discount, so it leaves the line's.
    prod.vUnCom = linha.Preco.ToDouble();
    const Currency vProdExato = Currency::QtdeVezesPreco(base::Milesimos(linha.Qtde), linha.Preco, CD);
    const Currency arredondamento = prod.vProd - vProdExato;
    const Currency ajuste = linha.Acrescimo - linha.Desconto + arredondamento;
    NFCeLinha comPreco = linha;
    if (arredondamento != Currency()) {
        comPreco.Desconto = std::max(Currency(), -ajuste);
        comPreco.Acrescimo = std::max(Currency(), ajuste);
    }
    somaLinhas_ += vProdExato + ajuste;
    prod.vProd = Escrito(vProdExato);
    prod.uTrib = "1";
    if (p.SemGtin != 1 && ValidaGTIN(p.CodBarra))
        prod.cEAN = prod.cEANTrib = p.CodBarra;
    else
        prod.cEAN = prod.cEANTrib = "SEM GTIN";
    prod.EXTIPI.clear();
    prod.qTrib = prod.qCom;
    prod.vUnTrib = prod.vUnCom;
    DescontoEAcrescimo(prod, comPreco, rateio_);
    prod.vFrete = Currency();
    prod.vSeg = Currency();
    prod.cBenef = p.CBenef;
    SomaTributos(e_, prod.NCM, prod.vProd, m_);

    if (e_.ModuloEntrega) {
        prod.vFrete = shareFrete_;
        somaFrete_ += shareFrete_;
    }

    TImposto &imp = det.Imposto;
    imp.vTotTrib = Escrito(C(R(vProdExato.ToDouble() * p.AliqNacional / 100, CD)));

    const Currency base0 = prod.vProd - prod.vDesc + prod.vOutro + prod.vFrete;
    if (simples_)
        ICMSSimples(imp.ICMS, p, base0);
    else
        ICMSNormal(det, linha, p, base0);
}

void Preenchimento::ICMSSimples(TICMS &icms, const NFCeProduto &p, Currency base0) {
    icms.CSOSN = CSOSNDoTexto(p.CSOSN);
    icms.pCredSN = Currency();
    icms.vCredICMSSN = Currency();
    icms.orig = base::oeNacional;
    icms.pRedBC = C(p.PredBC);
    icms.modBC = base::dbiValorOperacao;
    icms.pICMS = C(p.AliqNacional);
    BaseEValorICMS(icms, base0);
    // Of the Simples groups only 900 has the operation's own base and value.
    if (icms.CSOSN != base::csosn900)
        icms.vBC = icms.vICMS = Currency();
    icms.modBCST = base::dbisMargemValorAgregado;
    icms.pMVAST = icms.pRedBCST = icms.vBCST = icms.pICMSST = icms.vICMSST = Currency();
}

// ICMS by the line's CST, with PIS, COFINS and FCP, which only the normal regime details per item.
void Preenchimento::ICMSNormal(TDetCollectionItem &det, const NFCeLinha &linha, const NFCeProduto &p,
                               Currency base0) {
    const TProd &prod = det.Prod;
    TICMS &icms = det.Imposto.ICMS;
    if (const auto cst = CSTDoTexto(linha.CST))
        icms.CST = *cst;
    icms.orig = base::oeNacional;
    icms.pRedBC = C(p.PredBC);
    icms.modBC = base::dbiValorOperacao;
    icms.pICMS = C(p.AliqNacional);
    BaseEValorICMS(icms, base0);
    if (Entre(icms.CST,
              {base::cst20, base::cst30, base::cst40, base::cst41, base::cst50, base::cst70, base::cst90})) {
        icms.vICMSDeson = icms.vICMS;
        icms.motDesICMS = base::mdiOutros;
    }
    // The groups of CST 30, 40, 41, 50 and 60 have no base, value nor FCP of the operation itself: the
    // item carries none, as its group says.
    const bool operacaoPropria =
        Entre(icms.CST, {base::cst00, base::cst10, base::cst20, base::cst70, base::cst90});
    if (!operacaoPropria)
        icms.vBC = icms.vICMS = Currency();
    icms.modBCST = base::dbisMargemValorAgregado;
    icms.pMVAST = icms.pRedBCST = icms.vBCST = icms.pICMSST = icms.vICMSST = Currency();

    const NFCeEmitente &em = e_.Emitente;
    Contribuicao(det.Imposto.PIS, &TPIS::pPIS, &TPIS::vPIS, em.CSTPIS, base::pis01, em.PIS, prod.vProd);
    Contribuicao(det.Imposto.COFINS, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, em.CSTCOFINS, base::cof01,
                 em.COFINS, prod.vProd);

    if (p.FcpPercent > 0 && operacaoPropria) {
        icms.pFCP = C(p.FcpPercent);
        icms.vBCFCP = prod.vProd;
        icms.vFCP = C(R(p.FcpPercent * prod.vProd.ToDouble() / 100, 2));
    }
}

// The shares' rounding remainders on the first item, a negative result carried to the next ones.
void Preenchimento::Restos() {
    documento::Restos<TProd>(nfe_.Det, e_, rateio_, m_.Marcador);
    // The freight shares' remainder too, so that the items add up to the freight.
    if (e_.ModuloEntrega && nfe_.Det.Count() > 0)
        nfe_.Det[0].Prod.vFrete += Centavos(e_.ModuloValorFrete) - somaFrete_;
    m_.Marcador = 8;
}

// With three decimals the items' values, each written in cents, need not add up to what the customer pays
// (the coupon's values with the till's decimals, in cents): the difference, a few cents at most, comes off
// a surcharge or discount an item has, or goes onto the first item that can take it. Items of a cent or
// two (weighed grams) may each take less than the difference: it is then shared over them, an item left
// with a cent while another can take it, and worth nothing only when no other can.
void Preenchimento::AjustaAoPago() {
    Currency liquido = somaLinhas_ - e_.DescontoCupom + e_.AcrescimoCupom;
    if (e_.ModuloEntrega)
        liquido += Centavos(e_.ModuloValorFrete);
    const Currency pago = Escrito(base::ArredondarABNT(liquido, CD));
    Currency itens;
    for (const auto &d : nfe_.Det)
        itens += d->Prod.vProd - d->Prod.vDesc + d->Prod.vOutro + d->Prod.vFrete;
    const Currency diferenca = pago - itens;
    if (diferenca == Currency())
        return;
    const Currency valor = diferenca > Currency() ? diferenca : -diferenca;
    // A surcharge lowered first when the items are worth more, a discount when they are worth less.
    Currency TProd::*desfaz = diferenca > Currency() ? &TProd::vDesc : &TProd::vOutro;
    for (auto &d : nfe_.Det)
        if (d->Prod.*desfaz >= valor) {
            d->Prod.*desfaz -= valor;
            return;
        }
    if (diferenca > Currency()) {
        if (nfe_.Det.Count() > 0)
            nfe_.Det[0].Prod.vOutro += valor;
        return;
    }
    for (auto &d : nfe_.Det)
        if (d->Prod.vProd - d->Prod.vDesc > valor) {
            d->Prod.vDesc += valor;
            return;
        }
    Currency resto = valor;
    for (const Currency fica : {Currency::FromRaw(100), Currency()})
        for (auto &d : nfe_.Det) {
            TProd &prod = d->Prod;
            const Currency toma = std::min(resto, std::max(Currency(), prod.vProd - prod.vDesc - fica));
            prod.vDesc += toma;
            resto -= toma;
            if (resto == Currency())
                return;
        }
}

// Every total is the sum of the same value over the items, as they are written; vNF is then what is paid.
void Preenchimento::Totais() {
    TICMSTot &tot = nfe_.Total.ICMSTot;
    tot = TICMSTot{};
    for (const auto &d : nfe_.Det) {
        const TProd &prod = d->Prod;
        const TImposto &imp = d->Imposto;
        tot.vBC += imp.ICMS.vBC;
        tot.vICMS += imp.ICMS.vICMS;
        tot.vICMSDeson += imp.ICMS.vICMSDeson;
        tot.vFCP += imp.ICMS.vFCP;
        tot.vPIS += imp.PIS.vPIS;
        tot.vCOFINS += imp.COFINS.vCOFINS;
        tot.vProd += prod.vProd;
        tot.vFrete += prod.vFrete;
        tot.vDesc += prod.vDesc;
        tot.vOutro += prod.vOutro;
        tot.vTotTrib += imp.vTotTrib;
    }
    tot.vNF = tot.vProd - tot.vDesc + tot.vOutro + tot.vFrete;
    TISSQNtot &iss = nfe_.Total.ISSQNtot;
    iss.vServ = iss.vBC = iss.vISS = iss.vPIS = iss.vCOFINS = Currency();
    m_.Marcador = 9;
}

void Preenchimento::Entrega() {
    if (nfe_.Ide.indPres == base::pcEntregaDomicilio || nfe_.Transp.modFrete != mfSemFrete) {
        const TDest &dest = nfe_.Dest;
        const TenderDest &ed = dest.EnderDest;
        TEntrega &ent = nfe_.Entrega;
        ent.CNPJCPF = dest.CNPJCPF;
        ent.xLgr = ed.xLgr;
        ent.nro = ed.nro;
        ent.xCpl = ed.xCpl;
        ent.xBairro = ed.xBairro;
        ent.cMun = ed.cMun;
        ent.xMun = ed.xMun;
        ent.UF = ed.UF;
        const TEmit &emi = nfe_.Emit;
        TTransporta &t = nfe_.Transp.Transporta;
        t.CNPJCPF = emi.CNPJCPF;
        t.xNome = emi.xNome;
        t.IE = emi.IE;
        t.xEnder = emi.EnderEmit.xLgr;
        t.xMun = emi.EnderEmit.xMun;
        t.UF = emi.EnderEmit.UF;
    }
    m_.ValorTroco = e_.Troco;
    m_.Marcador = 10;
}

void Preenchimento::Pagamentos() {
    m_.Marcador = 11;
    for (const NFCePagamento &pg : e_.Pagamentos) {
        TpagCollectionItem &pag = nfe_.pag.Add();
        m_.Marcador = 12;
        pag.tpIntegra = base::tiPagNaoIntegrado;
        if (const auto tPag = FormaDoPagamento(kKinds, e_.Formas, pg.Forma)) {
            pag.tPag = *tPag == base::fpOutro && FormaPix(pg.Forma) ? base::fpPagamentoInstantaneo : *tPag;
            pag.xPag = pag.tPag == base::fpOutro ? pg.Forma : std::string();
        }
        m_.Marcador = 13;
        pag.vPag = pg.Valor;
        m_.Marcador = 15;
        nfe_.pag.vTroco = m_.ValorTroco;
    }
    m_.Marcador = 16;
}

void Preenchimento::InformacoesAdicionais() {
    nfe_.InfAdic.infAdFisco.clear();
    nfe_.InfAdic.infCpl = InformacoesComplementares(
        e_, m_.TributosFederais, m_.TributosEstaduais, m_.TributosMunicipais,
        e_.Emitente.UF == "RJ" && nfe_.Emit.CRT == base::crtRegimeNormal ? kTextoProconRJ : nullptr);
    m_.Marcador = 17;
}

} // namespace

std::string ItemSemGrupoICMS(const NFCeEntrada &e) {
    long long crt = 0;
    if (!LerInteiro(e.Emitente.CRT, crt))
        crt = 3;
    if (crt < 3) // the Simples groups follow the CSOSN
        return {};
    int nItem = 0;
    for (const NFCeLinha &linha : e.Linhas) {
        if (!linha.Viva())
            continue;
        ++nItem;
        if (base::Aparar(linha.CST) == kCSTSemGrupo)
            return "Item " + std::to_string(nItem) + " (" + linha.Codigo + " - " + linha.Produto +
                   "): CST 080 não existe na NFC-e.\rCorrija a tributação do produto no cadastro ou cancele "
                   "o item.";
    }
    return {};
}

void PreencheNFCe(const std::string &numero, const NFCeEntrada &e, TNFe &nfe, NFCeMontagem &m) {
    Preenchimento(e, nfe, m).Executar(numero);
}

bool MontaNFCe(const std::string &numero, const NFCeEntrada &e, TNFe &nfe, NFCeMontagem &m,
               const std::function<void(const std::string &)> &log) {
    try {
        PreencheNFCe(numero, e, nfe, m);
        return true;
    } catch (const std::exception &ex) {
        if (log)
            log(std::string("Erro na geração da NFCE\rErro: ") + ex.what() + "\r\n" +
                std::to_string(m.Marcador));
        return false;
    }
}

} // namespace zv::sale
