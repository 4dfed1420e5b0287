#pragma once

// Writer of the NF-e / NFC-e XML (layouts 2.00 to 4.00) bound to one TNFe. Bad content never
// raises: it is written as the model holds it and reported as alert lines.

#include "fiscal/base/Gerador.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/nfe/NFe.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zv::nfe {

// Options of the NF-e writer (the field writer keeps its own in Gerador.Opcoes).
class TGeradorOpcoes {
public:
    bool GerarTagIPIparaNaoTributado() const { return true; }
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    base::TpcnTagAssinatura GerarTagAssinatura = base::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes() const { return false; }
    bool ValidarListaServicos() const { return false; }
    bool CamposFatObrigatorios = true;
    base::TForcarGeracaoTag ForcarGerarTagRejeicao938 = base::fgtNunca;
};

namespace detail {
struct TagsPisCofins;
struct ValoresPisCofins;
} // namespace detail

class TNFeW {
public:
    explicit TNFeW(TNFe &AOwner);
    TNFeW(const TNFeW &) = delete;
    TNFeW &operator=(const TNFeW &) = delete;

    base::TGerador Gerador;
    TNFe &NFe;
    TGeradorOpcoes Opcoes;
    int32_t IdCSRT = 0;
    std::string CSRT;

    // Writes the whole document into Gerador.ArquivoFormatoXML and its problems into
    // Gerador.ListaDeAlertas (both emptied first); true when no alert was raised. Never throws.
    bool GerarXml();
    // Writes again only what follows infNFe (the supplementary group, the signature, the closing tags and
    // the protocol) after the infNFe the last GerarXml wrote, which stays byte for byte as it was signed;
    // the alerts are those of that writing plus the new part's. Without an earlier GerarXml it writes the
    // whole document.
    bool GerarXmlAposInfNFe();

private:
    bool Usar_tcDe4 = false;
    std::string ChaveNFe;
    // Where infNFe ended in the last writing, and the field writer's state at that point.
    struct FimInfNFe {
        bool valido = false;
        bool comProtocolo = false;
        size_t tamanho = 0;
        size_t alertas = 0;
        std::string tagNivel;
        std::string idNivel;
        int nivelIdentacao = 0;
    } FFimInfNFe;

    void GerarAposInfNFe(bool comProtocolo);

    double Versao() const { return NFe.infNFe.Versao(); }
    // Date-time with its UTC offset (the issuer's state's when none was read), 25 characters.
    std::string DataHoraComFuso(TDateTime dt, const std::string &fuso) const;
    void wValor(std::string_view ID, std::string_view TAG, Currency v, int occ, std::string_view Descricao);
    void wAliquota(std::string_view ID, std::string_view TAG, Currency v, int occ,
                   std::string_view Descricao);
    void wLimite(const char *ID, const char *TAG, const char *Descricao, int Quantidade, int Maximo,
                 const std::string &TextoMaximo = "");

    void GerarInfNFe();
    void GerarIde();
    void GerarNFref();
    void GerarRefNFe(int i);
    void GerarRefNF(int i);
    void GerarRefNFP(int i);
    void GerarRefCTe(int i);
    void GerarRefECF(int i);
    void GerarEmit();
    void GerarEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    void GerarEnderDest();
    void GerarRetirada();
    void GerarEntrega();
    void GerarAutXML();
    void AjustarMunicipioUF(int &cMun, std::string &xMun, std::string &UF, int cPais) const;

    void GerarDet();
    void GerarProd(int i);
    void GerarNVE(int i);
    void GerarDI(int i);
    void GerarAdi(int i, int j);
    void GerarDetExport(int i);
    void GerarRastro(int i);
    void GerarVeicProd(int i);
    void GerarMed(int i);
    void GerarArma(int i);
    void GerarComb(int i);
    void GerarCIDE(int i);
    void GerarEncerrante(int i);
    void GerarICMSComb(int i);
    void GerarICMSInter(int i);
    void GerarICMSCons(int i);
    void GerarImposto(int i);

    class EscritorICMS;
    void GerarICMS(int i);
    void GerarIPI(int i);
    void GerarII(int i);
    // PIS, PIS-ST, COFINS and COFINS-ST: one writer, the group's tags from a table.
    void GerarPisCofins(const detail::TagsPisCofins &t, const detail::ValoresPisCofins &v);
    void GerarISSQN(int i);
    void GerarICMSUFDest(int i);
    void GerarImpostoDevol(int i);

    void GerarTotal();
    void GerarICMSTot();
    void GerarISSQNtot();
    void GerarRetTrib();
    void GerarTransp();
    void GerarTransporta();
    void GerarRetTransp();
    void GerarVeicTransp();
    void GerarReboque();
    void GerarVol();
    void GerarLacres(int i);
    void GerarCobr();
    void GerarFat();
    void GerarDup();
    void GerarPag();
    void GerarInfIntermed();
    void GerarInfAdic();
    void GerarObsCont();
    void GerarObsFisco();
    struct Observacao {
        const char *grupo, *descricao, *codigoGrupo, *codigoCampo, *codigoTexto;
        bool apararCampo;
    };
    template <class Lista> void GerarObservacoes(const Lista &lista, const Observacao &o);
    void GerarProcRef();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarForDia();
    void GerarDeduc();
    void GerarInfRespTec();
};

} // namespace zv::nfe
