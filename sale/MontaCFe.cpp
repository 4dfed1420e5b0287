#include "sale/MontaCFe.h"

#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <random>

namespace zv::sale {

using base::Currency;

namespace {

double R(double valor, int casas) {
    return base::ArredondarABNT(valor, casas);
}

Currency C(double valor) {
    return Currency::FromDouble(valor);
}

// Item values go out with two decimals: the coupon's discount and surcharge are shared in cents, so the
// items add up to them exactly.
Currency Centavos(double valor) {
    return C(R(valor, 2));
}

Currency CentavosAbaixo(Currency valor) {
    return Currency::FromRaw(valor.Raw() / 100 * 100);
}

int InteiroObrigatorio(std::string_view texto, const char *campo) {
    const std::string t = base::Aparar(texto);
    long long v = 0;
    const char *fim = t.data() + t.size();
    const auto r = std::from_chars(t.data() + (!t.empty() && t[0] == '+' ? 1 : 0), fim, v);
    if (t.empty() || r.ec != std::errc() || r.ptr != fim)
        throw ENFCeMontagem("'" + t + "' não é um valor inteiro válido (" + campo + ")");
    return static_cast<int>(v);
}

int InteiroDosDigitos(std::string_view texto) {
    const std::string d = base::ExtrairDigitos(texto);
    return d.empty() ? 0 : InteiroObrigatorio(d.substr(0, 9), "número");
}

std::string Maiuscula(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).toUpper().toStdString();
}

bool NaLista(const std::vector<std::string> &lista, const std::string &nomeMaiusculo) {
    return std::ranges::any_of(lista, [&](const std::string &n) { return Maiuscula(n) == nomeMaiusculo; });
}

template <class Situacao> struct Codigo {
    std::string_view texto;
    Situacao valor;
};

template <class Situacao, size_t N>
std::optional<Situacao> Procurar(const Codigo<Situacao> (&tabela)[N], std::string_view texto) {
    for (const auto &c : tabela)
        if (c.texto == texto)
            return c.valor;
    return std::nullopt;
}

constexpr Codigo<base::TpcnCSOSNIcms> kCSOSN[] = {
    {"101", base::csosn101}, {"102", base::csosn102}, {"103", base::csosn103}, {"201", base::csosn201},
    {"202", base::csosn202}, {"203", base::csosn203}, {"300", base::csosn300}, {"400", base::csosn400},
    {"500", base::csosn500}, {"900", base::csosn900},
};

// The grid's CST column of a normal-regime item.
constexpr Codigo<base::TpcnCSTIcms> kCST[] = {
    {"000", base::cst00}, {"010", base::cst10}, {"020", base::cst20}, {"030", base::cst30},
    {"040", base::cst40}, {"041", base::cst41}, {"050", base::cst50}, {"051", base::cst51},
    {"060", base::cst60}, {"070", base::cst70}, {"090", base::cst90},
};

// Payment kinds in the order they are tried; a later match overrides an earlier one.
struct KindLista {
    const std::vector<std::string> NFCeFormas::*lista;
    base::TpcnCodigoMP cMP;
};
constexpr KindLista kKinds[] = {
    {&NFCeFormas::Dinheiro, base::mpDinheiro},
    {&NFCeFormas::Cheque, base::mpCheque},
    {&NFCeFormas::CreditoLoja, base::mpCreditoLoja},
    {&NFCeFormas::CartaoDebito, base::mpCartaodeDebito},
    {&NFCeFormas::CartaoCredito, base::mpCartaodeCredito},
    {&NFCeFormas::Convenio, base::mpCreditoLoja},
    {&NFCeFormas::ValeAlimentacao, base::mpValeAlimentacao},
    {&NFCeFormas::ValeRefeicao, base::mpValeRefeicao},
    {&NFCeFormas::ValeCombustivel, base::mpValeCombustivel},
    {&NFCeFormas::ValePresente, base::mpValePresente},
    {&NFCeFormas::Outros, base::mpOutros},
};

constexpr const char *kCRLF = "\r\n";
// PIS and COFINS of a Simples Nacional item: CST 49 at 0.65 %, written as a fraction.
constexpr double kAliquotaPisCofinsSimples = 0.0065;
// The approximate taxes of an item: 12 % of its value.
constexpr double kFracaoLei12741 = 0.12;

// A rounding remainder goes onto the first item; a negative result is carried to the next ones.
template <class Campo, class Cabe>
void CarregaResto(sat::TDetCollection &det, Currency resto, Campo campo, Cabe cabe) {
    if (det.Count() == 0)
        return;
    det[0].Prod.*campo += resto;
    for (int i = 0; i + 1 < det.Count() && det[i].Prod.*campo < Currency(); ++i) {
        const Currency soma = det[i].Prod.*campo + det[i + 1].Prod.*campo;
        if (!cabe(det[i + 1], soma))
            break;
        det[i + 1].Prod.*campo = soma;
        det[i].Prod.*campo = Currency();
    }
}

int CodigoAleatorio() {
    // One generator for the run, seeded once.
    static std::mt19937 gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 99999998)(gerador);
}

class Preenchimento {
public:
    Preenchimento(const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m)
        : e_(e), cfe_(cfe), m_(m), CD(e.ConfereCasaDecimal != 0 ? 3 : 2) {}

    void Executar(const std::string &numero) {
        m_ = CFeMontagem{};
        Identificacao(numero);
        Emitente();
        Consumidor();
        Itens();
        Restos();
        Totais();
        Pagamentos();
        InformacoesAdicionais();
    }

private:
    const NFCeEntrada &e_;
    sat::TCFe &cfe_;
    CFeMontagem &m_;
    const int CD;
    bool simples_ = true;
    Currency shareDesc_, shareAcre_, somaProdutos_, somaShareDesc_, somaShareAcre_;

    void Identificacao(const std::string &numero) {
        const base::TDateTime agora = e_.Agora != 0 ? e_.Agora : base::DataHoraAtual();
        auto &ide = cfe_.ide;
        const int nCFe = InteiroObrigatorio(numero, "número do CF-e");
        ide.cNF = e_.CodigoNumerico ? e_.CodigoNumerico(nCFe) : CodigoAleatorio();
        ide.nCFe = nCFe;
        ide.dEmi(agora);
        ide.hEmi(agora);
        ide.cUF = base::CodigoUFDaSigla(e_.Emitente.UF);
        if (ide.cUF < 0)
            throw ENFCeMontagem("UF do emitente inválida: '" + e_.Emitente.UF + "'");
        m_.Marcador = 1;
    }

    void Emitente() {
        auto &emi = cfe_.Emit;
        emi.CNPJ = e_.Emitente.CNPJ;
        emi.IE = e_.Emitente.IE;
        emi.xNome = e_.Emitente.Nome;
        emi.xFant = e_.Emitente.Fantasia;
        emi.IM = base::ExtrairDigitos(e_.Emitente.IM);
        m_.Marcador = 2;
        auto &end = emi.EnderEmit;
        end.CEP = InteiroDosDigitos(e_.Emitente.CEP);
        end.xLgr = e_.Emitente.Endereco;
        end.nro = e_.Emitente.EnderecoNumero;
        end.xCpl = e_.Emitente.Complemento;
        end.xBairro = e_.Emitente.Bairro;
        end.xMun = e_.Emitente.Cidade;
        m_.Marcador = 3;
        simples_ = base::Aparar(e_.Emitente.CRT) == "1";
        emi.cRegTrib = simples_ ? base::RTSimplesNacional : base::RTRegimeNormal;
        m_.Marcador = 4;
    }

    void Consumidor() {
        cfe_.Dest.CNPJCPF = base::ExtrairDigitos(e_.Consumidor.CPF);
        cfe_.Dest.xNome = e_.Consumidor.Nome;
        m_.Marcador = 5;
    }

    void Itens() {
        const int n =
            static_cast<int>(std::ranges::count_if(e_.Linhas, [](const NFCeLinha &l) { return l.Viva(); }));
        shareDesc_ = n > 0 ? Centavos(e_.DescontoCupom / n) : Currency();
        shareAcre_ = n > 0 ? Centavos(e_.AcrescimoCupom / n) : Currency();
        int nItem = 0;
        for (const NFCeLinha &linha : e_.Linhas) {
            if (!linha.Viva())
                continue;
            m_.Marcador = 6;
            Item(linha, ++nItem);
            m_.Marcador = 7;
        }
        m_.Marcador = 75;
    }

    void Item(const NFCeLinha &linha, int nItem) {
        const std::optional<NFCeProduto> p = e_.Produto ? e_.Produto(linha.Codigo) : std::nullopt;
        if (!p)
            throw ENFCeMontagem("Produto " + linha.Codigo + " não encontrado no estoque");
        sat::TDetCollectionItem &det = cfe_.Det.New();
        det.nItem = nItem;
        sat::TProd &prod = det.Prod;
        prod.cProd = p->Codigo;
        prod.uCom = p->Unidade;
        prod.cEAN = p->SemGtin != 1 && ValidaGTIN(p->CodBarra) ? p->CodBarra : std::string();
        prod.xProd = linha.Produto;
        prod.NCM = base::ExtrairDigitos(p->NCM);
        prod.CFOP = p->CFOP;
        prod.CEST = p->CEST;
        prod.qCom = C(R(linha.Qtde, 3));
        prod.vUnCom = R(linha.Preco, CD);
        prod.vProd = C(R(prod.vUnCom * prod.qCom.ToDouble(), CD));

        // The line's own discount plus the coupon's share; the share never takes the whole item.
        const Currency centavo = Currency::FromRaw(100);
        const Currency descLinha = Centavos(linha.Desconto);
        Currency share = shareDesc_;
        if (share > Currency() && prod.vProd - descLinha < share)
            share = std::max(Currency(), CentavosAbaixo(prod.vProd - descLinha - centavo));
        prod.vDesc = descLinha + share;
        prod.vOutro = Centavos(linha.Acrescimo) + shareAcre_;
        somaProdutos_ += prod.vProd;
        somaShareDesc_ += share;
        somaShareAcre_ += shareAcre_;

        const std::optional<NFCeIbpt> ibpt = e_.Ibpt ? e_.Ibpt(prod.NCM) : std::nullopt;
        if (ibpt) {
            const double vProd = prod.vProd.ToDouble();
            m_.TributosFederais += ibpt->AliqNac * vProd / 100;
            m_.TributosEstaduais += ibpt->AliqEstadual * vProd / 100;
            m_.TributosMunicipais += ibpt->AliqMunicipal * vProd / 100;
        }
        Impostos(det, linha, *p);
    }

    void Impostos(sat::TDetCollectionItem &det, const NFCeLinha &linha, const NFCeProduto &p) {
        const sat::TProd &prod = det.Prod;
        sat::TImposto &imp = det.Imposto;
        imp.vItem12741 = C(R(prod.vProd.ToDouble() * kFracaoLei12741, 2));
        imp.ICMS.orig = base::oeNacional;
        imp.ICMS.pICMS = C(p.AliqNacional);
        imp.ICMS.vICMS = Currency();
        imp.PIS.vBC = prod.vProd;
        imp.COFINS.vBC = prod.vProd;
        if (simples_) {
            imp.ICMS.CSOSN = Procurar(kCSOSN, base::Aparar(p.CSOSN)).value_or(base::csosn102);
            imp.PIS.CST = base::pis49;
            imp.PIS.pPIS = C(kAliquotaPisCofinsSimples);
            imp.COFINS.CST = base::cof49;
            imp.COFINS.pCOFINS = C(kAliquotaPisCofinsSimples);
            return;
        }
        // Normal regime: the CST groups; a CSOSN would be refused by the equipment for this regime.
        imp.ICMS.CSOSN = base::csosnVazio;
        imp.ICMS.CST = Procurar(kCST, base::Aparar(linha.CST)).value_or(base::cst00);
        const auto &emi = e_.Emitente;
        if (emi.CSTPIS >= 1 && emi.CSTPIS <= 9)
            imp.PIS.CST = static_cast<base::TpcnCstPis>(base::pis01 + (emi.CSTPIS - 1));
        imp.PIS.pPIS = C(R(emi.PIS / 100, 4));
        imp.PIS.vPIS = C(R(emi.PIS * prod.vProd.ToDouble() / 100, 2));
        if (emi.CSTCOFINS >= 1 && emi.CSTCOFINS <= 9)
            imp.COFINS.CST = static_cast<base::TpcnCstCofins>(base::cof01 + (emi.CSTCOFINS - 1));
        imp.COFINS.pCOFINS = C(R(emi.COFINS / 100, 4));
        imp.COFINS.vCOFINS = C(R(emi.COFINS * prod.vProd.ToDouble() / 100, 2));
    }

    void Restos() {
        CarregaResto(
            cfe_.Det, Centavos(e_.DescontoCupom) - somaShareDesc_, &sat::TProd::vDesc,
            [](const sat::TDetCollectionItem &prox, Currency soma) { return soma <= prox.Prod.vProd; });
        m_.Marcador = 76;
        CarregaResto(cfe_.Det, Centavos(e_.AcrescimoCupom) - somaShareAcre_, &sat::TProd::vOutro,
                     [](const sat::TDetCollectionItem &, Currency) { return true; });
        m_.Marcador = 8;
    }

    void Totais() {
        auto &tot = cfe_.Total.ICMSTot;
        tot.vICMS = Currency();
        tot.vProd = somaProdutos_;
        tot.vDesc = Centavos(e_.DescontoCupom);
        tot.vPIS = Currency();
        tot.vCOFINS = Currency();
        tot.vOutro = Centavos(e_.AcrescimoCupom);
        auto &iss = cfe_.Total.ISSQNtot;
        iss.vBC = iss.vISS = iss.vPIS = iss.vCOFINS = iss.vPISST = iss.vCOFINSST = Currency();
        m_.Marcador = 9;
    }

    void Pagamentos() {
        m_.Marcador = 11;
        for (const NFCePagamento &pg : e_.Pagamentos) {
            sat::TMPCollectionItem &mp = cfe_.Pagto.New();
            m_.Marcador = 12;
            mp.cMP = base::mpDinheiro;
            const std::string nome = Maiuscula(pg.Forma);
            for (const KindLista &k : kKinds)
                if (NaLista(e_.Formas.*(k.lista), nome))
                    mp.cMP = k.cMP;
            m_.Marcador = 13;
            mp.vMP = Centavos(pg.Valor);
            m_.Marcador = 15;
        }
        m_.Marcador = 16;
    }

    void InformacoesAdicionais() {
        std::string infCpl = std::string("Tributos Aproximados") + kCRLF +
                             "Federal R$: " + base::FormatarValorBr(m_.TributosFederais, "#,##0.00") +
                             " - Estadual R$: " + base::FormatarValorBr(m_.TributosEstaduais, "#,##0.00") +
                             " - Municipal R$: " + base::FormatarValorBr(m_.TributosMunicipais, "#,##0.00") +
                             kCRLF + kCRLF;
        if (e_.Emitente.UF == "RJ")
            infCpl += "...";
        else
            infCpl.clear();
        if (e_.InformaPlaca)
            infCpl += "Placa do Veiculo: " + e_.Placa + kCRLF + "Km Atual: " + e_.Km + kCRLF +
                      "Motorista Atual: " + e_.Motorista + kCRLF + kCRLF;
        infCpl += e_.TextoRodape + kCRLF;
        if (e_.ModuloAtivo)
            infCpl += "Número do Pedido: " + e_.ModuloNumPed;
        infCpl += kCRLF + e_.RespTec.EnderecoWeb;
        cfe_.InfAdic.infCpl = infCpl;
        m_.Marcador = 17;
    }
};

} // namespace

void PreencheCFe(const std::string &numero, const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m) {
    Preenchimento(e, cfe, m).Executar(numero);
}

bool MontaCFeDoCupom(const std::string &numero, const NFCeEntrada &e, sat::TCFe &cfe, CFeMontagem &m,
                     const std::function<void(const std::string &)> &log) {
    try {
        PreencheCFe(numero, e, cfe, m);
        return true;
    } catch (const std::exception &ex) {
        if (log)
            log(std::string("Erro na geração da CFE\rErro: ") + ex.what() + "\r\n" +
                std::to_string(m.Marcador));
        return false;
    }
}

} // namespace zv::sale
