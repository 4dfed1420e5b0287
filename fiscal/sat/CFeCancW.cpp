/*
 * Writes the cancellation XML group by group into the shared generator, in one of two shapes. With
 * application tags alone, it carries the key of the cancelled coupon and the till's
 * identification, while the issuer and total groups go out empty; the complete shape adds the data
 * of the signed document. GerarXml opens the root, calls the group methods in layout order and
 * leaves the signature and closing to Concluir.
 */
#include "fiscal/sat/CFeCancW.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFeCanc.h"

namespace zv::sat::canc {

namespace {

using base::Aparar;
using base::tcDatCFe;
using base::tcDe2;
using base::tcHorCFe;
using base::tcInt;
using base::tcStr;
using detail::EscaparAtributo;

// Layout versions compared on four decimals, whatever binary noise the double carries.
Currency Leiaute(double versao) {
    return Currency::FromDouble(versao);
}

// Raw values count ten-thousandths: 0.07 is 700 and 0.08 is 800.
constexpr Currency kLeiaute007 = Currency::FromRaw(700);
constexpr Currency kLeiaute008 = Currency::FromRaw(800);

} // namespace

TCFeCancW::TCFeCancW(TCFeCanc &AOwner) : CFeCanc(AOwner) {}

std::string TCFeCancW::ObterNomeArquivo() const {
    return NomeArquivo(CFeCanc.infCFe.ID, "-can-cfe.xml");
}

bool TCFeCancW::GerarXml(bool ApenasTagsAplicacao) {
    Iniciar(ApenasTagsAplicacao);
    // Iniciar comes first because this flag, and the same test in each group method, depend on the
    // mode it was given.
    const bool completo = !FApenasTagsAplicacao;

    Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    Gerador.wGrupo("CFeCanc");
    // The attributes are joined into the group name, so their values must be escaped here; the
    // generator receives one finished string.
    std::string infCFe = "infCFe";
    if (completo) {
        infCFe += " versao=\"" + base::NumeroParaTexto(CFeCanc.infCFe.versao, '.', "0.00") + "\" ";
        infCFe += " Id=\"" + EscaparAtributo(CFeCanc.infCFe.ID) + "\" ";
    }
    // chCanc goes out in both shapes, since it tells which sale is being cancelled.
    infCFe += " chCanc=\"" + EscaparAtributo(CFeCanc.infCFe.chCanc) + "\"";
    Gerador.wGrupo(infCFe, "A01");
    if (completo) {
        Gerador.wCampo(tcDatCFe, "A07", "dEmi", 8, 8, 0, CFeCanc.infCFe.dEmi(), "Data de emissão");
        Gerador.wCampo(tcHorCFe, "A08", "hEmi", 6, 6, 0, CFeCanc.infCFe.hEmi(), "Hora de emissão");
    }
    GerarIde();
    GerarEmit();
    GerarDest();
    GerarTotal();
    GerarInfAdic();
    return Concluir("CFeCanc", CFeCanc.signature, CFeCanc.infCFe.ID);
}

void TCFeCancW::GerarIde() {
    const bool completo = !FApenasTagsAplicacao;
    const Tide &ide = CFeCanc.ide;
    Gerador.wGrupo("ide", "B01");
    if (completo) {
        GerarCUF(ide.cUF, 1);
        // Code and coupon number are padded to six digits to meet the fixed size: 123 is written
        // as 000123.
        Gerador.wCampo(tcStr, "B03", "cNF", 6, 6, 1, base::InteiroComTamanhoFixo(ide.cNF, 6),
                       "Código numérico");
        Gerador.wCampo(tcInt, "B04", "mod", 2, 2, 1, ide.modelo, "Modelo");
        Gerador.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 1, ide.nserieSAT, "Número de série do SAT");
        Gerador.wCampo(tcStr, "B06", "nCFe", 6, 6, 1, base::InteiroComTamanhoFixo(ide.nCFe, 6),
                       "Número do CF-e");
        Gerador.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 1, ide.dEmi(), "Data de emissão");
        Gerador.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
        Gerador.wCampo(tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Dígito verificador");
    }
    // CNPJ, signAC and numeroCaixa stand outside the complete-only blocks because the till
    // supplies them in the application data too.
    Gerador.wCampoCNPJCPF("B10", "B10", ide.CNPJ);
    Gerador.wCampo(tcStr, "B11", "signAC", 344, 344, 1, ide.signAC, "Assinatura do aplicativo comercial");
    if (completo)
        Gerador.wCampo(tcStr, "B12", "assinaturaQRCODE", 441, 441, 1, ide.assinaturaQRCODE,
                       "Assinatura do QR Code");
    Gerador.wCampo(tcInt, "B13", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
    Gerador.wGrupo("/ide");
}

void TCFeCancW::GerarEmit() {
    Gerador.wGrupo("emit", "C01");
    if (!FApenasTagsAplicacao) {
        const TEmit &e = CFeCanc.Emit;
        Gerador.wCampoCNPJCPF("C02", "C02", e.CNPJ);
        GerarNomeEEndereco(e, 1);
        GerarIE(e.IE);
        Gerador.wCampo(tcStr, "C13", "IM", 1, 15, 0, e.IM, "Inscrição municipal");
    }
    Gerador.wGrupo("/emit");
}

void TCFeCancW::GerarDest() {
    Gerador.wGrupo("dest", "E01");
    // Layouts before 0.07 carry the buyer's document even in the application data. With 0.06 the
    // comparison is 600 < 700 and the field is written; with 0.07 it needs the complete shape.
    if (Leiaute(CFeCanc.infCFe.versao) < kLeiaute007 || !FApenasTagsAplicacao)
        Gerador.wCampoCNPJCPF("E02", "E03", CFeCanc.Dest.CNPJCPF, false, true);
    Gerador.wGrupo("/dest");
}

void TCFeCancW::GerarTotal() {
    Gerador.wGrupo("total", "W01");
    if (!FApenasTagsAplicacao)
        Gerador.wCampo(tcDe2, "W11", "vCFe", 1, 15, 1, CFeCanc.Total.vCFe, "Valor total do CF-e");
    Gerador.wGrupo("/total");
}

void TCFeCancW::GerarInfAdic() {
    const TobsFiscoCollection &notas = CFeCanc.InfAdic.obsFisco;
    // Without notes the whole group is left out, unlike dest and total, which are written even
    // when empty.
    if (notas.Count() == 0)
        return;
    Gerador.wGrupo("infAdic", "Z01");
    if (!FApenasTagsAplicacao) {
        // Exceeding ten notes raises an alert and drops nothing: the loop still writes every note.
        if (notas.Count() > 10)
            Gerador.wAlerta("Z03", "obsFisco", "Observação do Fisco",
                            "Número de ocorrências maior que o máximo permitido - Máximo 10");
        // The layout changes just the field identifier handed to the generator and the alerts; the
        // tags are the same in both cases.
        const std::string idCampo = Leiaute(CFeCanc.infCFe.versao) >= kLeiaute008 ? "ZA02" : "Z04";
        for (const auto &nota : notas) {
            const std::string campo = Aparar(nota.xCampo);
            Gerador.wGrupo("obsFisco xCampo=\"" + EscaparAtributo(campo) + "\"", idCampo);
            // Length and emptiness are checked by hand because xCampo is an attribute and does not
            // pass through wCampo. The trimmed text is what gets measured and written.
            if (campo.size() > 20)
                Gerador.wAlerta(idCampo, "xCampo", "Identificação do campo",
                                "Tamanho maior que o máximo permitido");
            if (campo.empty())
                Gerador.wAlerta(idCampo, "xCampo", "Identificação do campo", "Nenhum valor informado");
            Gerador.wCampo(tcStr, "Z05", "xTexto", 1, 60, 1, nota.xTexto, "Conteúdo do campo");
            Gerador.wGrupo("/obsFisco");
        }
    }
    Gerador.wGrupo("/infAdic");
}

} // namespace zv::sat::canc
