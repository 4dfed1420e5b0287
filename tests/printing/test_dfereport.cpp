/*
 * Checks the settings and text building shared by fiscal document reports, then the DANFE report
 * built on them and its link to an NF-e component. Each test drives one report object through a
 * series of settings, so most expectations depend on the assignments before them and cannot be
 * reordered freely. The base DANFE report refuses to print by throwing, and a derived class in the
 * anonymous namespace supplies a working print. A small host stands in for the component where
 * both ends of the link are watched, and a later test repeats the link with the real component.
 */
#include "printing/FscDFeDANFeReport.h"

#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zv::printing;
using namespace zv::base;
using zv::test::ScopedEnv;

TEST(FscDFeReport, PastaENomeDoPdf) {
    // The variable has to be set before any path is read, because both the default folder and the
    // translated Windows paths below start from it.
    ScopedEnv home("ZORVANA_HOME", "/srv/loja");
    TFscDFeReport r;
    EXPECT_EQ(r.PathPDF(), "/srv/loja/PDV/pdf/"); // nothing stored: the program folder's "pdf"
    EXPECT_EQ(r.NumCopias(), 1);
    // A negative count leaves one copy, while zero is a legal value and is kept.
    r.NumCopias(-2);
    EXPECT_EQ(r.NumCopias(), 1);
    r.NumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);

    struct Case {
        const char *propriedade; // "P" PathPDF, "N" NomeDocumento
        const char *valor;
        const char *path;
        const char *nome;
    };
    // The rows run in order on the same report, so path and nome are the state after that step,
    // not the result of valor alone. For example, "recibo" gains ".pdf" and stays in the folder
    // taken from the row before it. A full file name given to either property sets both folder and
    // name, and a C:\Zorvanatec prefix is replaced by ZORVANA_HOME.
    const Case cases[] = {
        {"P", " /srv/pdfs/notas ", "/srv/pdfs/notas/", ""},
        {"P", "/srv/pdfs/saida/nota-01.PDF", "/srv/pdfs/saida/", "nota-01.PDF"},
        {"N", "recibo", "/srv/pdfs/saida/", "recibo.pdf"},
        {"N", "", "/srv/pdfs/saida/", "recibo.pdf"},    // empty: unchanged
        {"P", "   ", "/srv/pdfs/saida/", "recibo.pdf"}, // empty: unchanged
        {"N", "/srv/outra/cupom.pdf", "/srv/outra/", "cupom.pdf"},
        {"P", "C:\\Zorvanatec\\PDV\\PDF\\", "/srv/loja/PDV/PDF/", "cupom.pdf"},
        {"N", "C:\\Zorvanatec\\Docs\\danfe", "/srv/loja/Docs/", "danfe.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.valor);
        if (c.propriedade[0] == 'P')
            r.PathPDF(c.valor);
        else
            r.NomeDocumento(c.valor);
        EXPECT_EQ(r.PathPDF(), c.path);
        EXPECT_EQ(r.NomeDocumento(), c.nome);
    }
    // Setting a folder and a name does not fill ArquivoPDF; nothing has been exported yet.
    EXPECT_EQ(r.ArquivoPDF(), "");
}

TEST(FscDFeReport, QuantidadesEValoresUnitarios) {
    TFscDFeReport r;
    EXPECT_EQ(r.CasasDecimais.qCom(), 2);
    // Out-of-range decimals are pulled to the nearest limit instead of being refused: quantities
    // stop at 4, unit prices stay within 0 to 10.
    r.CasasDecimais.qCom(7);
    EXPECT_EQ(r.CasasDecimais.qCom(), 4);
    r.CasasDecimais.vUnCom(-1);
    EXPECT_EQ(r.CasasDecimais.vUnCom(), 0);
    r.CasasDecimais.vUnCom(12);
    EXPECT_EQ(r.CasasDecimais.vUnCom(), 10);

    struct Case {
        TDetFormato formato;
        int qCom, vUnCom;
        const char *mascara;
        double valor;
        bool forcar;
        const char *quantidade;
        const char *unitario;
    };
    // In tdetInteger a whole quantity drops its decimals unless forcar is set, so 3 gives "3" or
    // "3,00", while 1234.5 keeps them either way. Unit prices have no such shortcut. Halves round
    // up: 2.5 with no decimals gives "3". In tdetMascara the mask decides the decimals, not qCom
    // or vUnCom: the last row asks for 3 but gets the 2 of its mask, "12.345,68".
    const Case cases[] = {
        {tdetInteger, 2, 2, "", 3, false, "3", "3,00"},
        {tdetInteger, 2, 2, "", 3, true, "3,00", "3,00"},
        {tdetInteger, 2, 2, "", 1234.5, false, "1.234,50", "1.234,50"},
        {tdetInteger, 3, 4, "", 0.1255, true, "0,126", "0,1255"},
        {tdetInteger, 0, 0, "", 2.5, true, "3", "3"},
        {tdetMascara, 2, 2, "###,###,###,##0.000", 1.5, true, "1,500", "1,500"},
        {tdetMascara, 2, 2, "###,###,###,##0.000", 2, false, "2", "2,000"},
        {tdetMascara, 3, 3, "###,###,###,##0.00", 12345.678, true, "12.345,68", "12.345,68"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.valor);
        r.CasasDecimais.Formato = c.formato;
        r.CasasDecimais.qCom(c.qCom);
        r.CasasDecimais.vUnCom(c.vUnCom);
        if (c.formato == tdetMascara)
            r.CasasDecimais.MaskqCom = r.CasasDecimais.MaskvUnCom = c.mascara;
        EXPECT_EQ(r.FormatarQuantidade(c.valor, c.forcar), c.quantidade);
        EXPECT_EQ(r.FormatarValorUnitario(c.valor), c.unitario);
    }
}

namespace {

// Smallest component a report can link to; it exposes the pointer so a test can see the
// component's end of the link.
struct Componente : DanfeHost {
    zv::dfe::DanfeNFe *danfe = nullptr;
    zv::dfe::DanfeNFe *DANFE() const override { return danfe; }
    void SetDANFE(zv::dfe::DanfeNFe *d) override {
        // Stored before calling back, so DANFE() already returns the new report while that report
        // is setting its own end. A null only clears the pointer, as there is no one to call.
        danfe = d;
        if (d)
            d->FscNFe(this);
    }
};

// A report that prints by recording whether the note was marked cancelled.
struct Relatorio : TFscDFeDANFeReport {
    bool falhar = false;
    bool canceladaAoImprimir = false;
    std::string ClassName() const override { return "Relatorio"; }
    void ImprimirDANFE(const zv::nfe::TNFe *) override {
        // Copied during the print because ImprimirDANFECancelado resets Cancelada before the
        // caller could look, and copied before the throw so that a failing print records it too.
        canceladaAoImprimir = Cancelada;
        if (falhar)
            throw EFscNFeException("sem papel");
    }
};

} // namespace

TEST(FscDFeDANFeReport, OperacoesNaoImplementadas) {
    TFscDFeDANFeReport r;
    std::ostringstream s;
    // Each operation is paired with the name its error must carry. File and stream variants share
    // one name, and ImprimirDANFECancelado reports "ImprimirDANFE" because it prints through that
    // method with Cancelada set.
    const std::pair<const char *, std::function<void()>> ops[] = {
        {"ImprimirDANFE", [&] { r.ImprimirDANFE(); }},
        {"ImprimirDANFEResumido", [&] { r.ImprimirDANFEResumido(); }},
        {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(); }},
        {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(s); }},
        {"ImprimirDANFEResumidoPDF", [&] { r.ImprimirDANFEResumidoPDF(s); }},
        {"ImprimirEVENTO", [&] { r.ImprimirEVENTO(); }},
        {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(); }},
        {"ImprimirINUTILIZACAO", [&] { r.ImprimirINUTILIZACAO(); }},
        {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(s); }},
        {"ImprimirDANFE", [&] { r.ImprimirDANFECancelado(); }},
    };
    for (const auto &[nome, op] : ops) {
        SCOPED_TRACE(nome);
        try {
            op();
            // FAIL() returns from the test body, so the first operation that does not throw ends
            // the test.
            FAIL() << "sem erro";
        } catch (const EFscNFeException &e) {
            EXPECT_EQ(std::string(e.what()), std::string(nome) + " não implementado em: TFscDFeDANFeReport");
        }
    }
    // The last operation threw while printing as cancelled, and the mark must not survive that.
    EXPECT_FALSE(r.Cancelada);

    Relatorio rel;
    rel.ImprimirDANFECancelado();
    EXPECT_TRUE(rel.canceladaAoImprimir);
    EXPECT_FALSE(rel.Cancelada);
    rel.falhar = true;
    EXPECT_THROW(rel.ImprimirDANFECancelado(), EFscNFeException);
    EXPECT_FALSE(rel.Cancelada); // cleared also when printing fails
}

TEST(FscDFeDANFeReport, VinculoComOComponenteNosDoisSentidos) {
    // Declared outside the inner block so that both components outlive the report, whose
    // destructor still has to reach the one it is linked to.
    Componente a, b;
    {
        TFscDFeDANFeReport r;
        EXPECT_EQ(r.TipoDANFE(), tiRetrato);
        // The link is made from the report's side, yet a.danfe is written only by SetDANFE, which
        // calls FscNFe(this) back. The report must therefore accept the component it already has
        // without starting the exchange again.
        r.FscNFe(&a);
        EXPECT_EQ(r.FscNFe(), &a);
        EXPECT_EQ(a.danfe, &r);
        r.FscNFe(&b); // the old component lets go
        EXPECT_EQ(a.danfe, nullptr);
        EXPECT_EQ(b.danfe, &r);
        r.RemoverFscNFe(&a); // not linked: nothing changes
        EXPECT_EQ(r.FscNFe(), &b);
        r.RemoverFscNFe(&b);
        EXPECT_EQ(r.FscNFe(), nullptr);
        // Linked once more so that the end of the block has a link to undo.
        r.FscNFe(&a);
    }
    EXPECT_EQ(a.danfe, nullptr); // a report that goes away unlinks itself
}

// The report links with the real NF-e component, and the component's notes print through it.
TEST(FscDFeDANFeReport, VinculoComOComponenteNFe) {
    zv::test::TempDir raiz;
    ScopedEnv home("ZORVANA_HOME", raiz.path());
    zv::dfe::TFscNFe fsc;
    // Declared after the component, so it is destroyed first, while the component it is linked to
    // still exists.
    Relatorio r;
    fsc.SetDANFE(&r);
    EXPECT_EQ(r.FscNFe(), &fsc);
    auto &nota = fsc.NotasFiscais().Add();
    nota.Imprimir();
    EXPECT_FALSE(r.canceladaAoImprimir);
    TFscDFeDANFeReport base;
    // A component holds one report at a time: linking this one from the report's side also clears
    // the first report's end.
    base.FscNFe(&fsc);
    EXPECT_EQ(fsc.DANFE(), &base);
    EXPECT_EQ(r.FscNFe(), nullptr);
    try {
        // The error of the base report proves that printing the whole list reaches the report
        // linked last.
        fsc.NotasFiscais().Imprimir();
        FAIL() << "sem erro";
    } catch (const EFscNFeException &e) {
        EXPECT_STREQ(e.what(), "ImprimirDANFE não implementado em: TFscDFeDANFeReport");
    }
}

TEST(FscDFeDANFeReport, AjudantesDeTexto) {
    zv::nfe::TNFe nfe;
    auto &item = nfe.Det.New();
    item.Prod.xProd = "ARROZ 5KG";
    // The semicolon separates lines of the note; the outer blanks are trimmed from the result.
    item.infAdProd = " lote 12;validade 2027 ";
    nfe.Det.New().Prod.xProd = "FEIJAO";

    TFscDFeDANFeReport r;
    EXPECT_EQ(r.SeparadorDetalhamentos(), "\r\n");
    EXPECT_EQ(r.ManterXProd(nfe, 0), "ARROZ 5KG\r\nlote 12\r\nvalidade 2027");
    EXPECT_EQ(r.ManterXProd(nfe, 1), "FEIJAO");
    // Indexes start at zero, and one past the end or below zero gives an empty text instead of an
    // error.
    EXPECT_EQ(r.ManterXProd(nfe, 2), "");
    EXPECT_EQ(r.ManterinfAdProd(nfe, -1), "");
    // Without line breaks the separator becomes " - ", both after the name and in place of each
    // semicolon.
    r.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(r.ManterXProd(nfe, 0), "ARROZ 5KG - lote 12 - validade 2027");
    r.ExibeInforAdicProduto = infSeparadamente;
    EXPECT_EQ(r.ManterXProd(nfe, 0), "ARROZ 5KG");

    EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", " 123 "), "123");
    // With the EAN preferred, an empty one or the literal "SEM GTIN" still falls back to the
    // product code.
    r.ImprimeCodigoEan = true;
    EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", " 123 "), "7891234567895");
    EXPECT_EQ(r.ManterCodigo("SEM GTIN", "123"), "123");
    EXPECT_EQ(r.ManterCodigo("", " 123"), "123");

    EXPECT_EQ(r.ManterNomeImpresso("MERCADO MODELO LTDA", "Mercadinho"), "MERCADO MODELO LTDA");
    r.ImprimeNomeFantasia = true;
    EXPECT_EQ(r.ManterNomeImpresso("MERCADO MODELO LTDA", "Mercadinho"), "Mercadinho");
    EXPECT_EQ(r.ManterNomeImpresso("MERCADO MODELO LTDA", ""), "MERCADO MODELO LTDA");

    // A second unit, quantity or price is added on its own line only when it is not blank or zero.
    EXPECT_EQ(r.ManterUnidades(" UN ", " "), "UN");
    EXPECT_EQ(r.ManterUnidades("CX", "UN"), "CX\r\nUN");
    EXPECT_EQ(r.ManterQuantidades(2, 0), "2,00");
    EXPECT_EQ(r.ManterQuantidades(2, 24), "2,00\r\n24,00");
    EXPECT_EQ(r.ManterValoresUnitarios(12.5, 0), "12,50");
    EXPECT_EQ(r.ManterValoresUnitarios(12.5, 1.04), "12,50\r\n1,04");

    EXPECT_EQ(r.TrataDocumento(""), "");
    EXPECT_EQ(r.TrataDocumento("12345678000195"), " CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(r.TrataDocumento("52998224725"), " CPF: 529.982.247-25");

    // The net total is the default: 100 less the discount of 7.5 is 92,50. With the option off the
    // discount is ignored.
    EXPECT_EQ(r.ManterVprod(100, 7.5), "92,50");
    r.ImprimeTotalLiquido = false;
    EXPECT_EQ(r.ManterVprod(1000, 7.5), "1.000,00");
    EXPECT_EQ(r.ManterdvTotTrib(12.34), "0,00");
    r.ExibeTotalTributosItem = true;
    EXPECT_EQ(r.ManterdvTotTrib(12.34), "12,34");
    // The tax regime picks which of the two codes is printed; the other is ignored even when
    // filled.
    EXPECT_EQ(r.ManterCst(crtSimplesNacional, csosn102, cst00), "102");
    EXPECT_EQ(r.ManterCst(crtRegimeNormal, csosn102, cst60), "60");
}

TEST(FscDFeDANFeReport, ObservacoesEProcessos) {
    zv::nfe::TNFe nfe;
    TFscDFeDANFeReport r;
    EXPECT_EQ(r.ManterInfContr(nfe), "");
    EXPECT_EQ(r.ManterObsFisco(nfe), "");
    EXPECT_EQ(r.ManterProcreferenciado(nfe), "");

    auto &o1 = nfe.InfAdic.obsCont.New();
    o1.xCampo = "Pedido";
    o1.xTexto = "123";
    auto &o2 = nfe.InfAdic.obsCont.New();
    o2.xCampo = "Vendedor";
    o2.xTexto = "Ana";
    // Entries are joined by ";" and the last one ends in "; ", but an empty list gives an empty
    // text with no separator.
    EXPECT_EQ(r.ManterInfContr(nfe), "Pedido: 123;Vendedor: Ana; ");
    r.ImprimeInfContr = false;
    EXPECT_EQ(r.ManterInfContr(nfe), "");
    auto &f = nfe.InfAdic.obsFisco.New();
    f.xCampo = "Regime";
    f.xTexto = "Especial";
    // The switch for the taxpayer's notes is still off here and does not affect those of the tax
    // authority.
    EXPECT_EQ(r.ManterObsFisco(nfe), "Regime: Especial; ");

    auto &p1 = nfe.InfAdic.procRef.New();
    p1.nProc = "0001";
    p1.indProc = ipSEFAZ;
    auto &p2 = nfe.InfAdic.procRef.New();
    p2.nProc = "77";
    p2.indProc = ipOutros;
    EXPECT_EQ(r.ManterProcreferenciado(nfe), "PROCESSO OU ATO CONCESSÓRIO Nº: 0001 - ORIGEM: SEFAZ;"
                                             "PROCESSO OU ATO CONCESSÓRIO Nº: 77 - ORIGEM: OUTROS; ");

    struct Case {
        const char *fisco;
        const char *cpl;
        const char *esperado;
    };
    // The separator is added only when complementary text follows and the text does not already
    // end in ";". An empty text stays empty, so no stray separator is printed.
    const Case cases[] = {
        {"ICMS diferido", "Obrigado", "ICMS diferido; "},
        {"ICMS diferido;", "Obrigado", "ICMS diferido;"},
        {"ICMS diferido", "", "ICMS diferido"},
        {"", "Obrigado", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fisco);
        nfe.InfAdic.infAdFisco = c.fisco;
        nfe.InfAdic.infCpl = c.cpl;
        EXPECT_EQ(r.ManterInfAdFisco(nfe), c.esperado);
        EXPECT_EQ(r.ManterInfCompl(nfe), c.cpl);
    }
}
