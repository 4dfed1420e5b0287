/*
 * Checks the data that the DANFC-e report hands to its templates, without rendering a page. The
 * tests that load a note start from a sample authorised one, adjust it and the report's options,
 * then call Carregar to fill the named datasets and Campo to read single cells back as text.
 * Options and note must be set before the load, so a test that changes either one loads again
 * before it looks. The payment line and the city names are checked by calling their functions
 * directly.
 */
#include "printing/FscNFeDANFCEFR.h"

#include "fiscal/base/datahora.h"
#include "fiscal/nfe/NFe.h"

#include "NotaDanfe.h"
#include "TempDir.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zv::printing;
using namespace zv::base;
using zv::nfe::TNFe;
using zv::nfe::TpagCollectionItem;
using zv::test::HostTeste;
using zv::test::NotaAutorizada;

namespace {

// Rows count from 0. A null cell and an empty one both come back as "", so a check that has to
// tell them apart must ask the dataset's value itself, as the change row below does with isNull.
std::string Campo(TFscNFeDANFCEFR &d, const char *ds, const char *campo, int linha = 0) {
    return d.Dados().DataSet(ds)->value(linha, campo).toString().toStdString();
}

// The report is given the note's address, not a copy, so n has to outlive the loads that read it.
// The pointer is set first because CarregaDadosNFe takes no argument and works on whatever note is
// set there.
void Carregar(TFscNFeDANFCEFR &d, const TNFe &n) {
    d.Dados().NFe = &n;
    d.Dados().CarregaDadosNFe();
}

} // namespace

TEST(DANFCe, LinhaDePagamentoEFormatoDosItens) {
    // One payment and its expected line; partes selects the pieces that the line may contain.
    struct Case {
        TpcnFormaPagamento tPag;
        TtpIntegra integra;
        const char *cAut;
        TDescricaoPagamentos partes;
        const char *esperado;
    };
    // The order of the pieces in the text is type, brand, authorisation. These two sets differ
    // only in the authorisation, so comparing their rows shows what that piece adds.
    const TDescricaoPagamentos padrao{icaTipo, icaBandeira};
    const TDescricaoPagamentos tudo{icaTipo, icaBandeira, icaAutorizacao};
    // The brand is printed for a card that is integrated or has an authorisation code: the credit
    // card with 998877 shows Visa, the same card without a code does not. Cash shows neither brand
    // nor code, even with both filled in. A missing brand still leaves its separators, hence the
    // two spaces after "Dinheiro". An integrated card with an empty code keeps the "- Aut: "
    // label, and with the type and brand left out the line starts at the dash.
    const Case cases[] = {
        {fpDinheiro, tiNaoInformado, "", padrao, "Dinheiro  "},
        {fpCartaoCredito, tiPagNaoIntegrado, "998877", padrao, "Cartão de Crédito Visa "},
        {fpCartaoCredito, tiPagNaoIntegrado, "", padrao, "Cartão de Crédito  "},
        {fpCartaoDebito, tiPagIntegrado, "", tudo, "Cartão de Débito Visa - Aut: "},
        {fpCartaoDebito, tiPagIntegrado, "42", tudo, "Cartão de Débito Visa - Aut: 42"},
        {fpDinheiro, tiPagIntegrado, "42", tudo, "Dinheiro  "},
        {fpCartaoCredito, tiPagIntegrado, "42", {icaAutorizacao}, "- Aut: 42"},
    };
    TFscNFeDANFCEFR d;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.esperado);
        TpagCollectionItem p;
        p.tPag = c.tPag;
        p.tpIntegra = c.integra;
        // Visa is set on every payment, cash included, so a line without a brand proves that the
        // method left it out and not that the payment had none.
        p.tBand = bcVisa;
        p.cAut = c.cAut;
        d.DescricaoPagamentos = c.partes;
        EXPECT_EQ(d.ManterDescricaoPagamentos(p), c.esperado);
    }

    // One-line and two-line layouts exclude each other; clearing one leaves the other alone.
    struct Passo {
        char flag; // '1' ImprimeEmUmaLinha, '2' ImprimeEmDuasLinhas
        bool valor;
        bool uma, duas;
    };
    // The steps run on one report and each starts from the state the last one left, so their order
    // matters. Turning '2' on gives (false, true); turning '1' on moves that to (true, false);
    // turning '1' off gives (false, false) and does not bring '2' back. Later, with '2' on,
    // turning '1' off changes nothing.
    const Passo passos[] = {{'2', true, false, true},  {'1', true, true, false}, {'1', false, false, false},
                            {'2', true, false, true},  {'2', true, false, true}, {'1', false, false, true},
                            {'2', false, false, false}};
    for (const auto &p : passos) {
        if (p.flag == '1')
            d.ImprimeEmUmaLinha(p.valor);
        else
            d.ImprimeEmDuasLinhas(p.valor);
        EXPECT_EQ(d.ImprimeEmUmaLinha(), p.uma);
        EXPECT_EQ(d.ImprimeEmDuasLinhas(), p.duas);
    }
    // The steps above end with both layouts off, so the values read below come from the options
    // set here. The layout and QR code options reach the templates as "S" or "N", but
    // ImprimeDescAcrescItem as "0" when off; a template has to compare with the right form.
    const auto n = NotaAutorizada(2);
    d.ImprimeEmUmaLinha(true);
    d.ImprimeQRCodeLateral = true;
    d.ImprimeDescAcrescItem = false;
    Carregar(d, *n);
    EXPECT_EQ(Campo(d, "Parametros", "ImprimeEm1Linha"), "S");
    EXPECT_EQ(Campo(d, "Parametros", "ImprimeEmDuasLinhas"), "N");
    EXPECT_EQ(Campo(d, "Parametros", "QrCodeLateral"), "S");
    EXPECT_EQ(Campo(d, "Parametros", "ImprimeDescAcrescItem"), "0");
}

// The texts that depend on the note's state: messages, protocol fields, consumer and change.
TEST(DANFCe, DadosPorSituacaoDaNota) {
    // One state of the note and the texts it must lead to. ajustar is a plain function pointer, so
    // its lambdas cannot capture and get all they change through the note and the report.
    struct Case {
        const char *nome;
        void (*ajustar)(TNFe &, TFscNFeDANFCEFR &);
        const char *mensagem0;
        const char *mensagemFiscal;
        const char *consumidor;
        const char *contDescricao;
        const char *contValor;
        const char *nProt;
        const char *troco; // "" = no change row
    };
    const Case cases[] = {
        {"autorizada", [](TNFe &, TFscNFeDANFCEFR &) {}, "", "ÁREA DE MENSAGEM FISCAL",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
         "135260000012345 14/12/2026 10:30:20", "135260000012345", "5"},
        {"contingencia offline sem protocolo",
         [](TNFe &n, TFscNFeDANFCEFR &) {
             // With number, status and date all cleared, the value line is just the space that
             // separates number and date. The offline homologation case below clears the number
             // but keeps the date, and so expects that space followed by 14/12/2026 10:30:20.
             n.Ide.tpEmis = teOffLine;
             n.procNFe.nProt.clear();
             n.procNFe.cStat = 0;
             n.procNFe.dhRecbto = 0;
         },
         "NFe sem Autorização de Uso da SEFAZ\n\r", "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "", " ", "", "5"},
        {"homologacao", [](TNFe &n, TFscNFeDANFCEFR &) { n.Ide.tpAmb = taHomologacao; },
         "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\r", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
         "135260000012345 14/12/2026 10:30:20", "135260000012345", "5"},
        {"homologacao offline sem protocolo",
         [](TNFe &n, TFscNFeDANFCEFR &) {
             // Both conditions add to the fiscal message, contingency first, with an empty line
             // between them. Mensagem0 names homologation alone and does not add the missing
             // authorisation.
             n.Ide.tpAmb = taHomologacao;
             n.Ide.tpEmis = teOffLine;
             n.procNFe.nProt.clear();
         },
         "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\r",
         "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM "
         "VALOR FISCAL",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "", " 14/12/2026 10:30:20", "", "5"},
        {"homologacao contingencia cancelada (cortada em 60)",
         [](TNFe &n, TFscNFeDANFCEFR &) {
             // Three states pile up in Mensagem0, which is cut at 60 characters: 34 for the
             // homologation text, 3 for the space and line break, and the first 23 of the
             // contingency text, ending in "- C". The cancellation text no longer fits. This type
             // of emission also replaces the protocol with the note's data block, so nProt is
             // empty although the note still has its number.
             n.Ide.tpAmb = taHomologacao;
             n.Ide.tpEmis = teContingencia;
             n.procNFe.cStat = 135;
         },
         "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - C",
         "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "DADOS DA NF-E",
         "3512 3456 7890 1234 5678 9012 3456 7890 1234", "", "5"},
        {"cancelada pelo protocolo", [](TNFe &n, TFscNFeDANFCEFR &) { n.procNFe.cStat = 101; },
         "NFe Cancelada\n\r", "ÁREA DE MENSAGEM FISCAL", "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva",
         "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO", "135260000012345 14/12/2026 10:30:20", "135260000012345",
         "5"},
        {"cancelada pelo relatorio", [](TNFe &, TFscNFeDANFCEFR &d) { d.Cancelada = true; },
         "NFe Cancelada\n\r", "ÁREA DE MENSAGEM FISCAL", "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva",
         "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO", "135260000012345 14/12/2026 10:30:20", "135260000012345",
         "5"},
        {"denegada", [](TNFe &n, TFscNFeDANFCEFR &) { n.procNFe.cStat = 302; }, "NFe denegada pelo Fisco\n\r",
         "ÁREA DE MENSAGEM FISCAL", "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva",
         "PROTOCOLO DE DENEGAÇÃO DE USO", "135260000012345 14/12/2026 10:30:20", "135260000012345", "5"},
        {"estrangeiro com endereco",
         [](TNFe &n, TFscNFeDANFCEFR &) {
             // The CPF has to go for the foreign document to be used. The address follows on lines
             // split by a lone \r, with the city in capitals and the other parts as typed.
             n.Dest.CNPJCPF.clear();
             n.Dest.idEstrangeiro = "AB123456";
             n.Dest.xNome = "John Smith";
             n.Dest.EnderDest.xLgr = "Av. Atlântica";
             n.Dest.EnderDest.nro = "10";
             n.Dest.EnderDest.xBairro = "Copacabana";
             n.Dest.EnderDest.xMun = "Rio de Janeiro";
             n.Dest.EnderDest.UF = "RJ";
         },
         "", "ÁREA DE MENSAGEM FISCAL",
         "ESTRANGEIRO: AB123456 John Smith\rAv. Atlântica, 10\rCopacabana - RIO DE JANEIRO/RJ",
         "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135260000012345 14/12/2026 10:30:20", "135260000012345", "5"},
        {"consumidor CNPJ",
         [](TNFe &n, TFscNFeDANFCEFR &) {
             // The length of the document picks label and mask: 14 digits give a CNPJ, while the
             // sample's 11 give a CPF.
             n.Dest.CNPJCPF = "11222333000181";
             n.Dest.xNome = "Empresa X";
         },
         "", "ÁREA DE MENSAGEM FISCAL", "CONSUMIDOR CNPJ: 11.222.333/0001-81 Empresa X",
         "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135260000012345 14/12/2026 10:30:20", "135260000012345", "5"},
        {"sem consumidor, troco so no relatorio",
         [](TNFe &n, TFscNFeDANFCEFR &d) {
             // Document and name are both cleared, which leaves nothing to print about the
             // consumer and brings up the fixed text.
             n.Dest.CNPJCPF.clear();
             n.Dest.xNome.clear();
             // The note's change is zeroed so that the report's own 3.5 is the one left to show;
             // with neither, as in the next case, there is no change row.
             n.pag.vTroco = Currency();
             d.vTroco = Currency::FromDouble(3.5);
         },
         "", "ÁREA DE MENSAGEM FISCAL", "CONSUMIDOR NÃO IDENTIFICADO", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
         "135260000012345 14/12/2026 10:30:20", "135260000012345", "3.5"},
        {"sem troco", [](TNFe &n, TFscNFeDANFCEFR &) { n.pag.vTroco = Currency(); }, "",
         "ÁREA DE MENSAGEM FISCAL", "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva",
         "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135260000012345 14/12/2026 10:30:20", "135260000012345", ""},
        {"dpec sem protocolo",
         [](TNFe &n, TFscNFeDANFCEFR &d) {
             // Under DPEC without a protocol, the text given to the report is printed as the
             // registration number. It does not count as a protocol, so nProt stays empty.
             n.Ide.tpEmis = teDPEC;
             n.procNFe.nProt.clear();
             d.Protocolo = "REG-0042";
         },
         "", "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "NÚMERO DE REGISTRO DPEC", "REG-0042", "", "5"},
        {"homologacao em contingencia",
         [](TNFe &n, TFscNFeDANFCEFR &) {
             // This contingency type keeps the authorisation heading and the protocol, unlike
             // teContingencia above. Contingency shows up in Mensagem0 but not in the fiscal
             // message, because the note has its protocol.
             n.Ide.tpAmb = taHomologacao;
             n.Ide.tpEmis = teSVCAN;
         },
         "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência\n\r",
         "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
         "135260000012345 14/12/2026 10:30:20", "135260000012345", "5"},
        {"protocolo dado com data",
         [](TNFe &n, TFscNFeDANFCEFR &d) {
             // In normal emission the given text is printed whole as the value, while nProt takes
             // just the number before the dash. It also stands in for the missing protocol, so no
             // message about a lack of authorisation appears.
             n.procNFe.nProt.clear();
             d.Protocolo = "135999 - 01/02/2026 08:09:10";
         },
         "", "ÁREA DE MENSAGEM FISCAL", "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva",
         "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135999 - 01/02/2026 08:09:10", "135999", "5"},
        {"sem protocolo em producao", [](TNFe &n, TFscNFeDANFCEFR &) { n.procNFe.nProt.clear(); },
         "NFe sem Autorização de Uso da SEFAZ\n\r", "ÁREA DE MENSAGEM FISCAL",
         "CONSUMIDOR CPF: 529.982.247-25 Maria da Silva", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
         "NFe sem Autorização de Uso da SEFAZ", "", "5"},
    };
    // A new report is built for each case because ajustar may set Cancelada, Protocolo or vTroco
    // on it, and those would carry over into the next case. The host comes first, so it is
    // destroyed after the report that points to it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        HostTeste host;
        TFscNFeDANFCEFR d;
        d.FscNFe(&host);
        d.Dados().Servicos = &host;
        auto n = NotaAutorizada(3);
        // The adjustment has to come before the load: what the datasets hold is worked out from
        // the note and the report at that moment.
        c.ajustar(*n, d);
        Carregar(d, *n);
        EXPECT_EQ(Campo(d, "Parametros", "Mensagem0"), c.mensagem0);
        EXPECT_EQ(Campo(d, "Identificacao", "MensagemFiscal"), c.mensagemFiscal);
        EXPECT_EQ(Campo(d, "Destinatario", "Consumidor"), c.consumidor);
        EXPECT_EQ(Campo(d, "Parametros", "Contingencia_Descricao"), c.contDescricao);
        EXPECT_EQ(Campo(d, "Parametros", "Contingencia_Valor"), c.contValor);
        EXPECT_EQ(Campo(d, "Parametros", "nProt"), c.nProt);
        auto *pag = d.Dados().DataSet("pagamento"); // names without case
        // The change is a row of its own after the payments, so the last row tells whether there
        // is one.
        const std::string ultimo = Campo(d, "Pagamento", "tPag", pag->rowCount() - 1);
        const double vNF = n->Total.ICMSTot.vNF.ToDouble();
        if (*c.troco) {
            EXPECT_EQ(ultimo, "Troco R$");
            EXPECT_EQ(Campo(d, "Pagamento", "vPag", pag->rowCount() - 1), c.troco);
            // The change row carries its amount in vPag, the column the payments use, and leaves
            // vTroco null.
            EXPECT_TRUE(pag->value(pag->rowCount() - 1, "vTroco").isNull());
            // The amount paid is the note's total plus the change handed back: a change of 5 means
            // that the customer paid 5 more than vNF.
            EXPECT_DOUBLE_EQ(d.Dados().DataSet("CalculoImposto")->value(0, "vTotPago").toDouble(),
                             vNF + std::stod(c.troco));
        } else {
            EXPECT_NE(ultimo, "Troco R$");
            EXPECT_DOUBLE_EQ(d.Dados().DataSet("CalculoImposto")->value(0, "vTotPago").toDouble(), vNF);
        }
    }
}

// A protocol set on the report wins over the one in the note. The sample note has its own number
// and date, yet neither may show up here.
TEST(DANFCe, ProtocoloDadoPeloChamador) {
    struct Case {
        const char *protocolo;
        const char *nProt;
        QDateTime dhRecbto;
    };
    // The number is what stands before the dash, with the blanks around it trimmed; the rest is
    // read as the date. Without a dash, or with a date that cannot be read such as "ontem", the
    // number is still taken and the date stays invalid. It does not fall back to the note's
    // receipt date.
    const Case cases[] = {
        {"135999 - 01/02/2026 08:09:10", "135999", QDateTime(QDate(2026, 2, 1), QTime(8, 9, 10))},
        {" 135777 ", "135777", QDateTime()},
        {"135888-ontem", "135888", QDateTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.protocolo);
        TFscNFeDANFCEFR d;
        auto n = NotaAutorizada(1);
        d.Protocolo = c.protocolo;
        Carregar(d, *n);
        EXPECT_EQ(Campo(d, "Parametros", "nProt"), c.nProt);
        EXPECT_EQ(d.Dados().DataSet("Parametros")->value(0, "dhRecbto").toDateTime(), c.dhRecbto);
    }
}

// One note and one report go through several loads, and each block builds on what the earlier ones
// left set. A new check in the middle must put back what it changes or the checks after it will
// see it.
TEST(DANFCe, ItensEIdentificacao) {
    TFscNFeDANFCEFR d;
    auto n = NotaAutorizada(3);
    // Det and the dataset rows both count from 0, so this second item is read back below as row 1.
    auto &item = n->Det[1];
    item.Prod.xProd = "ARROZ;TIPO 1";
    item.infAdProd = "lote 7;validade 12/27";
    item.Prod.vDesc = Currency::FromDouble(0.5);
    item.Prod.vOutro = Currency::FromDouble(0.25);
    // The exempted ICMS is in the note from the start but is left out of the first discount, 0,50.
    // It counts only once ExibeICMSDesoneradoComoDesconto is turned on further down.
    item.Imposto.ICMS.vICMSDeson = Currency::FromDouble(0.1);
    n->Ide.dSaiEnt = CodificarDataHora(2026, 12, 14, 18, 5, 0);
    n->InfAdic.infAdFisco = "Fisco;linha";
    n->InfAdic.infCpl = "Obrigado pela preferência";
    auto &obs = n->InfAdic.obsCont.New();
    obs.xCampo = "Pedido";
    obs.xTexto = "77";

    Carregar(d, *n);
    EXPECT_EQ(Campo(d, "Identificacao", "Id"), zv::test::kChaveNota);
    // The 44 digits are printed in eleven groups of four; Id keeps them unbroken.
    EXPECT_EQ(Campo(d, "Identificacao", "Chave"), "3526 1212 3456 7800 0195 6500 1000 0001 2310 0000 1234");
    EXPECT_EQ(Campo(d, "Identificacao", "NNF"), "000.000.123");
    EXPECT_EQ(Campo(d, "Identificacao", "DEmi"), "14/12/2026 10:30:15");
    EXPECT_EQ(Campo(d, "Identificacao", "HoraSaida"), "18:05:00");
    EXPECT_EQ(Campo(d, "Identificacao", "URL"), "https://www.nfce.fazenda.sp.gov.br/consulta");
    EXPECT_EQ(Campo(d, "Emitente", "XNome"), "MERCADINHO BOA VISTA LTDA");
    EXPECT_EQ(Campo(d, "Emitente", "DESCR_CST"), "CSOSN");
    EXPECT_EQ(Campo(d, "Emitente", "DADOS_ENDERECO"),
              "Rua das Flores, 120 - Centro - SAO PAULO - SP - CEP: 01310-100\r Fone: (11)3333-4444");
    // A semicolon is a line break in XProd, but DescricaoProduto keeps it in the product name and
    // breaks just the additional information, there with \r\n.
    EXPECT_EQ(Campo(d, "DadosProdutos", "XProd", 1), "ARROZ\rTIPO 1");
    EXPECT_EQ(Campo(d, "DadosProdutos", "DescricaoProduto", 1), "ARROZ;TIPO 1\r\nlote 7\r\nvalidade 12/27");
    EXPECT_EQ(Campo(d, "DadosProdutos", "Quantidade", 1), "2,00");
    EXPECT_EQ(Campo(d, "DadosProdutos", "ValorUnitario", 1), "2,50");
    // The discount line under the item takes the discount from its gross value.
    EXPECT_EQ(Campo(d, "DadosProdutos", "VProd", 1), "5,00");
    EXPECT_EQ(Campo(d, "DadosProdutos", "ValorDescontos", 1), "0,50");
    EXPECT_EQ(Campo(d, "DadosProdutos", "ValorAcrescimos", 1), "0,25");
    // Gross less discount plus surcharge: 5,00 - 0,50 + 0,25 = 4,75.
    EXPECT_EQ(Campo(d, "DadosProdutos", "ValorLiquido", 1), "4,75");
    EXPECT_EQ(Campo(d, "DadosProdutos", "CST", 1), "102");
    // The order is the tax office's text, the contributor's fields as "name: text", then the free
    // text. Semicolons become \r\n, and the last two kinds start with a space.
    EXPECT_EQ(Campo(d, "InformacoesAdicionais", "OBS"),
              "Fisco\r\nlinha\r\n Pedido: 77\r\n Obrigado pela preferência\r\n");
    EXPECT_EQ(Campo(d, "InformacoesAdicionais", "LinhasOBS"), "1");

    d.ImprimeNomeFantasia = true;
    d.ExibeICMSDesoneradoComoDesconto = true;
    // Leaving the items out empties their dataset, but QtdeItens still counts the note's 3.
    d.ImprimeItens = false;
    // With no consultation address in the note, the one from the linked host is used, so the host
    // must be set before this load.
    n->infNFeSupl.urlChave.clear();
    HostTeste host;
    d.FscNFe(&host);
    d.Dados().Servicos = &host;
    Carregar(d, *n);
    EXPECT_EQ(Campo(d, "Emitente", "XNome"), "Mercadinho Boa Vista");
    EXPECT_EQ(d.Dados().DataSet("DadosProdutos")->rowCount(), 0);
    EXPECT_EQ(Campo(d, "Parametros", "QtdeItens"), "3");
    EXPECT_EQ(Campo(d, "Identificacao", "URL"), "https://consulta.teste/35");
    d.ImprimeItens = true;
    Carregar(d, *n);
    // The exempted 0,10 now joins the discount of 0,50, and the net follows: 5,00 - 0,60 + 0,25 =
    // 4,65.
    EXPECT_EQ(Campo(d, "DadosProdutos", "ValorDescontos", 1), "0,60");
    EXPECT_EQ(Campo(d, "DadosProdutos", "ValorLiquido", 1), "4,65");

    // Without the discount line the item shows its net value.
    d.ImprimeDescAcrescItem = false;
    Carregar(d, *n);
    // Only the item's own discount is taken off here: 5,00 - 0,50 = 4,50. The surcharge of 0,25
    // and the exempted 0,10 do not enter, so this differs from ValorLiquido.
    EXPECT_EQ(Campo(d, "DadosProdutos", "VProd", 1), "4,50");
    d.ImprimeDescAcrescItem = true;

    // A weight with its three places; whole quantities with the report's two.
    n->Det[2].Prod.qCom = Currency::FromDouble(1.235);
    Carregar(d, *n);
    // The places are chosen for each quantity by itself: 1,235 in one row does not widen the 2,00
    // in another.
    EXPECT_EQ(Campo(d, "DadosProdutos", "Quantidade", 2), "1,235");
    EXPECT_EQ(Campo(d, "DadosProdutos", "Quantidade", 1), "2,00");

    // In homologation the first item reads as the note carries it.
    n->Ide.tpAmb = taHomologacao;
    Carregar(d, *n);
    EXPECT_EQ(Campo(d, "DadosProdutos", "XProd", 0),
              "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_TRUE(Campo(d, "DadosProdutos", "DescricaoProduto", 0)
                    .starts_with("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    // Just the first row gets the homologation text; the second keeps its own name.
    EXPECT_EQ(Campo(d, "DadosProdutos", "XProd", 1), "ARROZ\rTIPO 1");
    n->Ide.tpAmb = taProducao;

    // The acquirer's CNPJ in its mask; a payment without one gets the mask over zeros.
    auto &cartao = n->pag.Add();
    // The new payment goes behind the sample's cash, so cash stays row 0 and the card is row 1. It
    // has no authorisation code and no brand, which leaves two spaces after its type.
    cartao.tPag = fpCartaoDebito;
    cartao.vPag = Currency(1);
    Carregar(d, *n);
    EXPECT_EQ(Campo(d, "Pagamento", "tPag", 0), "Dinheiro  ");
    EXPECT_EQ(Campo(d, "Pagamento", "CNPJ", 0), "00.000.000/0000-00");
    EXPECT_EQ(Campo(d, "Pagamento", "tPag", 1), "Cartão de Débito  ");
    EXPECT_EQ(Campo(d, "Pagamento", "tBand", 1), "");

    // Datasets the DANFC-e leaves empty.
    for (const char *vazio : {"Duplicatas", "Fatura", "Eventos", "Inutilizacao", "LocalRetirada", "Volumes"})
        EXPECT_EQ(d.Dados().DataSet(vazio)->rowCount(), 0) << vazio;
    // Eventos has no columns either, so a template that names one of its fields finds none.
    EXPECT_EQ(d.Dados().DataSet("Eventos")->fieldCount(), 0);
}

TEST(DANFCe, NomesDeMunicipio) {
    struct Case {
        const char *nome;
        const char *esperado;
    };
    // Accented letters lose the accent and everything turns to capitals. Digits, spaces, hyphens
    // and apostrophes stay, while other ASCII signs vanish without leaving a space, so
    // "Itapecerica/Sta." joins into ITAPECERICASTA. A character with no base letter here becomes
    // one space: in "Ærø ½" the Æ, ø and ½ do, which leaves R with one space before it and three
    // after.
    const Case cases[] = {
        {"São João d'Aliança", "SAO JOAO D'ALIANCA"},
        {"Itapecerica/Sta. Bárbara", "ITAPECERICASTA BARBARA"},
        {"Embu-Guaçu", "EMBU-GUACU"},
        {"Ýpsilon ÿ Ñandu Öre ümlaut Ìtalo Èva", "YPSILON Y NANDU ORE UMLAUT ITALO EVA"},
        {"Vila 2 (norte)", "VILA 2 NORTE"},
        {"Ærø ½", " R   "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NomeMunicipioDANFCe(c.nome), c.esperado) << c.nome;
}

// The totals, the ISSQN and the pickup and delivery places reach their datasets column by column, and the
// columns keep the types the templates read.
TEST(DANFCe, TotaisELocais) {
    TFscNFeDANFCEFR d;
    HostTeste host;
    // Just the services are linked here; the note is still handed over by Carregar.
    d.Dados().Servicos = &host;
    auto n = NotaAutorizada(2);
    auto &t = n->Total.ICMSTot;
    t.vBC = Currency::FromDouble(12.5);
    t.vICMS = Currency::FromDouble(2.25);
    t.vIPIDevol = Currency::FromDouble(0.75);
    n->Total.ISSQNtot.vServ = Currency::FromDouble(40);
    n->Total.ISSQNtot.vISSRet = Currency::FromDouble(1.2);
    auto &e = n->Entrega;
    e.CNPJCPF = "52998224725";
    e.xNome = "Maria";
    e.xLgr = "Rua A";
    e.nro = "10";
    e.xBairro = "Centro";
    e.cMun = 3550308;
    e.xMun = "São Paulo";
    e.UF = "SP";
    // The postal code is a number and has lost its leading zero; it is padded back to 8 digits and
    // printed as 01310-100.
    e.CEP = 1310100;
    e.cPais = 1058;
    e.xPais = "BRASIL";
    e.IE = "ISENTO";
    Carregar(d, *n);

    auto *imposto = d.Dados().DataSet("CalculoImposto");
    EXPECT_DOUBLE_EQ(imposto->value(0, "VBC").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(imposto->value(0, "VICMS").toDouble(), 2.25);
    EXPECT_DOUBLE_EQ(imposto->value(0, "VIPIDevol").toDouble(), 0.75);
    // The amount to pay is the note's total as it stands. The tax values set above do not change
    // it.
    EXPECT_DOUBLE_EQ(imposto->value(0, "ValorApagar").toDouble(), t.vNF.ToDouble());
    // Amounts must stay doubles in the dataset; as text they would no longer behave as numbers in
    // a template.
    EXPECT_EQ(imposto->value(0, "VBC").typeId(), QMetaType::Double);
    auto *issqn = d.Dados().DataSet("ISSQN");
    EXPECT_DOUBLE_EQ(issqn->value(0, "vSERV").toDouble(), 40);
    EXPECT_DOUBLE_EQ(issqn->value(0, "vISSRet").toDouble(), 1.2);

    // The test fills in the delivery place alone, and a place without data gets no row at all, not
    // a blank one.
    EXPECT_EQ(d.Dados().DataSet("LocalRetirada")->rowCount(), 0);
    EXPECT_EQ(Campo(d, "LocalEntrega", "CNPJ"), "529.982.247-25");
    EXPECT_EQ(Campo(d, "LocalEntrega", "XNome"), "Maria");
    EXPECT_EQ(Campo(d, "LocalEntrega", "XLgr"), "Rua A");
    EXPECT_EQ(Campo(d, "LocalEntrega", "XMun"), "SAO PAULO");
    EXPECT_EQ(Campo(d, "LocalEntrega", "CMun"), "3550308");
    EXPECT_EQ(Campo(d, "LocalEntrega", "CEP"), "01310-100");
    EXPECT_EQ(Campo(d, "LocalEntrega", "IE"), "ISENTO");
    EXPECT_EQ(Campo(d, "LocalEntrega", "XPais"), "BRASIL");
    // The places print no country code; the issuer's address does.
    EXPECT_EQ(Campo(d, "LocalEntrega", "CPais"), "");
    EXPECT_FALSE(Campo(d, "Emitente", "CPais").empty());
}
