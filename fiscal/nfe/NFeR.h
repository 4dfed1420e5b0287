#pragma once

// Reader of a stored NF-e / NFC-e (a bare NFe or an authorised nfeProc) back into its TNFe.

#include "fiscal/base/Leitor.h"
#include "fiscal/nfe/NFe.h"

#include <string>
#include <string_view>

namespace zv::nfe {

class TNFeR {
public:
    explicit TNFeR(TNFe &AOwner) : NFe(AOwner) {}
    TNFeR(const TNFeR &) = delete;
    TNFeR &operator=(const TNFeR &) = delete;

    // Holds the text to read in Arquivo (the caller has removed the NF-e namespace declaration).
    base::TLeitor Leitor;
    TNFe &NFe;

    // Reads Leitor.Arquivo into NFe and returns true. A missing Id or versao of infNFe raises
    // base::EFscException; an unreadable date, item number, forDia day or retTransp city code raises
    // base::EConvertError, leaving the model filled up to that point.
    bool LerXml();

private:
    char Aspas = '"';

    // Field readers on the current group of Leitor. Texts are decoded exactly once.
    std::string Texto(std::string_view Tag);
    std::string Bruto(std::string_view Tag);
    int32_t Inteiro(std::string_view Tag);
    base::Currency Valor(std::string_view Tag);
    double Numero(std::string_view Tag);
    TDateTime Data(std::string_view Tag);
    TDateTime DataHora(std::string_view Tag);
    // The UTC offset closing a date-time ("-03:00"), empty when it carries none.
    std::string Fuso(std::string_view Tag);
    TDateTime Hora(std::string_view Tag);
    std::string Atributo(std::string_view Nome);
    bool Extrai(int Nivel, std::string_view Tag, int Item = 1);

    void LerIde();
    void LerNFref();
    void LerEmit();
    void LerAvulsa();
    void LerDest();
    void LerLocal(TLocal &Local, std::string_view Tag);
    void LerEndereco(TEndereco &Endereco);
    void LerAutXML();
    void LerItens();
    void LerItem(TDetCollectionItem &Item);
    void LerProd(TProd &Prod);
    void LerDI(TProd &Prod);
    void LerProdutoEspecifico(TProd &Prod);
    void LerComb(TComb &Comb);
    void LerImposto(TDetCollectionItem &Item);
    void LerICMS(TICMS &ICMS);
    void LerPISCOFINS(TImposto &Imposto);
    void LerISSQN(TISSQN &ISSQN);
    void LerTotal();
    void LerTransp();
    void LerCobr();
    void LerPag();
    void LerFechamento();
    void LerAssinatura();
    void LerProtocolo();
};

} // namespace zv::nfe
