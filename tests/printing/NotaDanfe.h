/*
 * Builds in memory what a DANFC-e test needs: a filled note and a host that serves it. One routine
 * writes the fields into a note, another wraps that around a new heap object, and the host returns
 * the listed notes and answers service calls with predictable text. Note and host meet through raw
 * pointers which the test puts into the host, so the notes must stay alive for as long as the host
 * is used.
 */
#pragma once

// NFC-e notes for the DANFC-e tests, built in memory: an authorised sale whose variants the tests make
// by changing a few fields.

#include "fiscal/base/datahora.h"
#include "fiscal/nfe/NFe.h"
#include "printing/FscDFeDANFeReport.h"
#include "printing/FscNFeFRClass.h"

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zv::test {

// The pieces of the key have to agree with the fields filled in below: 35 is cUF, 2612 the year
// and month of dEmi, then the CNPJ of Emit, model 65, series 001, number 000000123 and, as last
// digit, cDV 4.
inline constexpr const char *kChaveNota = "35261212345678000195650010000001231000001234";
inline constexpr const char *kQrCodeNota = "https://www.homologacao.nfce.fazenda.sp.gov.br/"
                                           "qrcode?p=35261212345678000195650010000001231000001234|2|1|1|"
                                           "3F2A1C0B9D8E7F6A5B4C3D2E1F0A9B8C7D6E5F4A";

// An authorised NFC-e of `itens` items at 2,50 each (quantity 2), paid 20,00 in cash and the rest by
// card, with 20,00 - (rest of cash) as change kept in the note.
inline void PreencherNotaAutorizada(nfe::TNFe &nota, int itens = 30, const std::string &chave = kChaveNota) {
    using namespace zv::base;
    nfe::TNFe *n = &nota;
    // GetURLQRCode cuts these three letters off again, so the prefix must stay exactly three
    // characters long.
    n->infNFe.ID = "NFe" + chave;
    n->infNFe.Versao(4.0);
    auto &ide = n->Ide;
    ide.cUF = 35;
    ide.cNF = 1234;
    ide.natOp = "VENDA";
    ide.modelo = 65;
    ide.serie = 1;
    // Nine digits from offset 25 are the note number: 000000123 gives 123. Nine digits fit an int;
    // a key too short to reach them, or with no digits there, makes substr or stoi throw.
    ide.nNF = std::stoi(chave.substr(25, 9));
    ide.dEmi = CodificarDataHora(2026, 12, 14, 10, 30, 15);
    ide.tpNF = tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = tiNFCe;
    ide.tpEmis = teNormal;
    ide.cDV = 4;
    ide.tpAmb = taProducao;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = "1.0";

    auto &e = n->Emit;
    e.CNPJCPF = "12345678000195";
    e.xNome = "MERCADINHO BOA VISTA LTDA";
    e.xFant = "Mercadinho Boa Vista";
    e.IE = "111222333444";
    e.CRT = crtSimplesNacional;
    e.EnderEmit.xLgr = "Rua das Flores";
    e.EnderEmit.nro = "120";
    e.EnderEmit.xBairro = "Centro";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "São Paulo";
    e.EnderEmit.UF = "SP";
    e.EnderEmit.CEP = 1310100;
    e.EnderEmit.cPais = 1058;
    e.EnderEmit.xPais = "BRASIL";
    e.EnderEmit.fone = "1133334444";

    n->Dest.CNPJCPF = "52998224725";
    n->Dest.xNome = "Maria da Silva";

    // Summed from the items added by this call only. Det and pag are not cleared first, so the
    // note has to come in empty for the totals to match its items.
    Currency total;
    for (int i = 0; i < itens; ++i) {
        auto &d = n->Det.Add();
        char cod[16];
        // Pads to four digits, so item 7 gets 0007 and the product name ends in the same code.
        std::snprintf(cod, sizeof cod, "%04d", i + 1);
        d.Prod.nItem = i + 1;
        d.Prod.cProd = cod;
        d.Prod.cEAN = "SEM GTIN";
        d.Prod.xProd = "PRODUTO DE TESTE " + std::string(cod);
        d.Prod.NCM = "21069090";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = "UN";
        d.Prod.qCom = Currency(2);
        d.Prod.vUnCom = 2.5;
        // Must stay qCom times vUnCom, 2 x 2,50, because the note's totals are the sum of this
        // field.
        d.Prod.vProd = Currency(5);
        d.Prod.uTrib = "UN";
        d.Prod.qTrib = Currency(2);
        d.Prod.vUnTrib = 2.5;
        d.Imposto.ICMS.CSOSN = csosn102;
        total += d.Prod.vProd;
    }
    n->Total.ICMSTot.vProd = total;
    n->Total.ICMSTot.vNF = total;
    n->Total.ICMSTot.vTotTrib = Currency::FromDouble(12.34);

    auto &dinheiro = n->pag.Add();
    dinheiro.tPag = fpDinheiro;
    dinheiro.vPag = Currency(20);
    // A total of exactly 20,00 (four items) is still cash only, with no change.
    if (total > Currency(20)) {
        auto &cartao = n->pag.Add();
        cartao.tPag = fpCartaoCredito;
        cartao.tpIntegra = tiPagIntegrado;
        cartao.tBand = bcVisa;
        cartao.CNPJ = "01027058000191";
        cartao.cAut = "123456";
        // The card pays 10,00 more than is owed, and that comes back as change. With 30 items the
        // total is 150,00: 20,00 cash + 140,00 card - 10,00 change = 150,00.
        cartao.vPag = total - Currency(20) + Currency(10);
    }
    // Without a card the change is what is left of the cash: two items make 10,00, so 10,00 goes
    // back.
    n->pag.vTroco = total > Currency(20) ? Currency(10) : Currency(20) - total;

    // A constant, not built from chave: a test that passes another key and looks at the QR text
    // has to set this field too.
    n->infNFeSupl.qrCode = kQrCodeNota;
    n->infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    n->procNFe.nProt = "135260000012345";
    n->procNFe.cStat = 100;
    // Five seconds after dEmi, so a test can tell the two times apart in the output.
    n->procNFe.dhRecbto = CodificarDataHora(2026, 12, 14, 10, 30, 20);
}

// The caller owns the note; HostTeste takes only the plain pointer.
inline std::unique_ptr<nfe::TNFe> NotaAutorizada(int itens = 30, const std::string &chave = kChaveNota) {
    auto n = std::make_unique<nfe::TNFe>();
    PreencherNotaAutorizada(*n, itens, chave);
    return n;
}

// The NF-e component as the DANFC-e sees it: the link and the services (the notes of its list and the
// addresses and keys it builds). A test links it with FscNFe and hands it over as Dados().Servicos.
class HostTeste : public printing::DanfeHost, public printing::ServicosNFe {
public:
    using Danfe = std::remove_pointer_t<decltype(std::declval<printing::DanfeHost &>().DANFE())>;
    Danfe *DANFE() const override { return danfe; }
    void SetDANFE(Danfe *d) override { danfe = d; }

    // Returns a copy of the list, but the pointers in it still lead to the test's own notes.
    std::vector<const nfe::TNFe *> NotasFiscais() const override { return notas; }
    // Joins cUF, the key without its prefix and the buyer's document with bars, so a test can work
    // out the expected text from the note. An ID shorter than three characters makes substr throw.
    std::string GetURLQRCode(const nfe::TNFe &n) override {
        return "https://qr.teste/?p=" + std::to_string(n.Ide.cUF) + "|" + n.infNFe.ID.substr(3) + "|" +
               n.Dest.CNPJCPF;
    }
    std::string GetURLConsultaNFCe(int CUF, base::TpcnTipoAmbiente, double) override {
        return "https://consulta.teste/" + std::to_string(CUF);
    }
    // The same 36 digits for any note, so a test can compare with a constant.
    std::string GerarChaveContingencia(const nfe::TNFe &) override {
        return "351234567890123456789012345678901234";
    }

    // Not owned: SetDANFE just stores the pointer, and nothing here deletes it.
    Danfe *danfe = nullptr;
    std::vector<const nfe::TNFe *> notas;
};

} // namespace zv::test
