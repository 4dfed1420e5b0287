#pragma once

#include "fiscal/base/FscComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zv::base {

enum TFscValTipoDocto {
    docCPF,
    docCNPJ,
    docUF,
    docInscEst,
    docNumCheque,
    docPIS,
    docCEP,
    docCartaoCredito,
    docSuframa,
    docGTIN,
    docRenavam,
    docEmail,
    docCNH,
    docPrefixoGTIN,
    docCAEPF,
    docPlacaMercosul,
    docCNS
};

enum TFscCalcDigFormula { frModulo11, frModulo10PIS, frModulo10 };

using TFscValidadorMsg = std::function<void(const std::string &Mensagem)>;

// Weighted-sum check digit: the rightmost digit weighs MultiplicadorInicial (or MultiplicadorAtual when
// within the range), the weights step towards MultiplicadorFinal and start over.
class TFscCalcDigito {
public:
    int MultiplicadorInicial = 2;
    int MultiplicadorFinal = 9;
    int MultiplicadorAtual = 0;
    TFscCalcDigFormula FormulaDigito = frModulo11;
    std::string Documento;

    void Calcular();
    // Weights 2 to 9, modulo 11.
    void CalculoPadrao();
    int DigitoFinal() const { return digitoFinal_; }
    int SomaDigitos() const { return somaDigitos_; }
    int ModuloFinal() const { return moduloFinal_; }

private:
    int digitoFinal_ = 0;
    int somaDigitos_ = 0;
    int moduloFinal_ = 0;
};

// Checks Brazilian identification numbers and codes by kind; the error text, in Portuguese, is left in
// MsgErro (empty when valid).
class TFscValidador : public TFscComponent {
public:
    TFscValidador();

    TFscValTipoDocto TipoDocto = docCPF;
    // The state (UF) for docInscEst and docCEP.
    std::string Complemento;
    bool ExibeDigitoCorreto = false;
    std::string IgnorarChar = "./-";
    bool AjustarTamanho = false;
    bool PermiteVazio = false;
    bool RaiseExcept = false;
    TFscValidadorMsg OnMsgErro;

    const std::string &Documento() const { return documento_; }
    void SetDocumento(std::string_view Valor);
    const std::string &DoctoValidado() const { return docto_; }
    const std::string &MsgErro() const { return msgErro_; }
    const std::string &DigitoCalculado() const { return digitoCalculado_; }
    TFscCalcDigito &Modulo() { return *modulo_; }

    // Runs the check of TipoDocto. Throws EFscException with MsgErro when RaiseExcept is set.
    bool Validar();
    // The cleaned number in the punctuated form of its kind.
    std::string Formatar() const;

private:
    std::string limpar(std::string_view valor) const;
    // Left-pads the cleaned number to n when AjustarTamanho.
    void ajustar(size_t n);
    void falhaDigito(std::string_view mensagem, std::string_view rotulo);

    void validarCPF();
    void validarCNPJ();
    void validarUF();
    void validarInscEst();
    void validarNumCheque();
    void validarPIS();
    void validarCEP();
    void validarCartaoCredito();
    void validarSuframa();
    void validarGTIN();
    void validarRenavam();
    void validarEmail();
    void validarCNH();
    void validarPrefixoGTIN();
    void validarCAEPF();
    void validarPlacaMercosul();
    void validarCNS();

    std::string documento_;
    std::string docto_;
    std::string msgErro_;
    std::string digitoCalculado_;
    std::unique_ptr<TFscCalcDigito> modulo_;
};

// Each runs a temporary validator that never raises: the error text, empty when valid.
std::string ValidarDocumentoTipo(TFscValTipoDocto Tipo, std::string_view Documento,
                                 std::string_view Complemento = "");
std::string ValidarDocumentoCPF(std::string_view CPF);
std::string ValidarDocumentoCNPJ(std::string_view CNPJ);
std::string ValidarDocumentoIE(std::string_view IE, std::string_view UF);
std::string ValidarDocumentoGTIN(std::string_view GTIN);
std::string ValidarDocumentoPrefixoGTIN(std::string_view GTIN);
std::string ValidarDocumentoCPFouCNPJ(std::string_view Documento);
std::string CalcularDigitoModulo11(std::string_view Texto, int MultiplicadorInicial = 2,
                                   int MultiplicadorFinal = 9);

// The state-registration display mask ("*" per character) and the IE placed into it.
std::string MascaraInscricaoEstadual(std::string_view IE, std::string_view UF);
std::string FormatarInscricaoEstadual(std::string_view IE, std::string_view UF);

} // namespace zv::base
