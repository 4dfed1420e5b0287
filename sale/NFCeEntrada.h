#pragma once

// What the NFC-e build takes and gives back besides the note: the coupon's lines, products, issuer,
// consumer, payments and settings as the build reads them, and what it leaves for the caller.

#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zv::sale {

// One line of the sale grid as the document needs it.
struct NFCeLinha {
    int Tipo = 1;       // 1 item, 3 cancellation, 4 discount, 5 surcharge
    std::string Codigo; // ESTOQUE.CODIGO
    std::string Produto;
    double Qtde = 0;
    base::Currency Preco; // the product's unit price (a price lowered at entry is in Desconto)
    // Discount and surcharge of the whole line (not per unit): what the customer was spared or charged
    // on this line beyond quantity times price.
    base::Currency Desconto;
    base::Currency Acrescimo;
    std::string CST;
    bool Cancelado = false;

    bool Viva() const { return Tipo == 1 && !Cancelado; }
};

// The ESTOQUE columns the document reads.
struct NFCeProduto {
    std::string Codigo;
    std::string Nome;
    std::string CodBarra;
    std::string NCM;
    std::string CST;
    double AliqNacional = 0;
    std::string CSOSN;
    std::string CEST;
    std::string CFOP;
    std::string Unidade;
    double FcpPercent = 0;
    std::string CBenef;
    int SemGtin = 0;
    double PredBC = 0;

    bool operator==(const NFCeProduto &) const = default;
};

// The approximate-tax rates (percent) of an NCM.
struct NFCeIbpt {
    double AliqNac = 0;
    double AliqEstadual = 0;
    double AliqMunicipal = 0;
};

struct NFCeEmitente {
    // Loaded at start-up into the program-wide issuer variables.
    std::string CNPJ, IE, Nome, Fantasia, IM, CNAE, Telefone, CEP;
    // EMITENTE row COD_EMP = 1.
    std::string UF, CodMunicipioIBGE, Endereco, EnderecoNumero, Complemento, Bairro, Cidade, CRT;
    // EMITENTE first row.
    double PIS = 0, COFINS = 0;
    int CSTPIS = 0, CSTCOFINS = 0;
};

struct NFCeConsumidor {
    std::string CPF, Nome, CEP, Endereco, Numero, Complemento, Bairro, CodMunicipio, Cidade;
};

// A payment of the coupon.
struct NFCePagamento {
    std::string Forma;
    base::Currency Valor;
};

// Payment-form names by kind, as loaded at start-up (compared upper-cased).
struct NFCeFormas {
    std::vector<std::string> Dinheiro, Cheque, CreditoLoja, CartaoDebito, CartaoCredito, Convenio,
        ValeAlimentacao, ValeRefeicao, ValeCombustivel, ValePresente, Outros;
};

// The system maker's details carried by the note (technical-responsible group and the web address
// closing the additional information); they come from cfg/zorvana.ini.
struct NFCeResponsavelTecnico {
    std::string CNPJ, Contato, Email, Fone;
    std::string EnderecoWeb;
};

struct NFCeEntrada {
    NFCeEmitente Emitente;
    NFCeConsumidor Consumidor;
    std::vector<NFCeLinha> Linhas;
    std::vector<NFCePagamento> Pagamentos;
    NFCeFormas Formas;
    NFCeResponsavelTecnico RespTec;

    // The coupon's own discount and surcharge, apart from the ones already carried by the lines.
    base::Currency DescontoCupom;
    base::Currency AcrescimoCupom;
    base::Currency Troco;

    // PARAMETROS of this till.
    int Serie = 1;
    int ConfereCasaDecimal = 0; // non-zero: three decimals
    std::string TextoRodape;
    std::string ModuloNumPed;
    base::TpcnTipoAmbiente Ambiente = base::taHomologacao;
    std::string VerProc = "ZORVANA PDV";

    // Order module and vehicle.
    bool ModuloEntrega = false;
    base::Currency ModuloValorFrete;
    bool ModuloAtivo = false;
    bool InformaPlaca = false;
    std::string Placa, Km, Motorista;

    // Moment of the build (dEmi, dSaiEnt, hSaiEnt); 0 takes the clock.
    base::TDateTime Agora = 0;
    // The numeric code of the access key for this note number (see CodigoNumericoNFCe).
    std::function<int(int numero)> CodigoNumerico;

    // ESTOQUE by code (nullopt: missing) and IBPT_ALIQUOTAS by NCM digits (nullopt: no row).
    std::function<std::optional<NFCeProduto>(const std::string &codigo)> Produto;
    std::function<std::optional<NFCeIbpt>(const std::string &ncm)> Ibpt;
};

// What the build leaves for the caller besides the note.
struct NFCeMontagem {
    double TributosFederais = 0, TributosEstaduais = 0, TributosMunicipais = 0;
    base::Currency ValorTroco;
    // DANFC-e decimals: masks and decimal counts of quantity and unit price.
    bool DetalheMascara = false;
    std::string MascaraQtd, MascaraVUnit;
    int CasasQtd = 2, CasasVUnit = 2;
    // Last progress marker reached (see the error log).
    int Marcador = 0;
};

class ENFCeMontagem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zv::sale
