#pragma once

#include "fiscal/base/Variante.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zv::base {

// Type of a document field; the member order is part of the layouts' contract.
enum TpcnTipoCampo {
    tcStr,
    tcInt,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe5,
    tcDe6,
    tcDe7,
    tcDe8,
    tcDe10,
    tcHor,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBoolStr,
    tcStrOrig,
    tcNumStr,
    tcInt64
};

// Decimal places of a decimal field type; -1 for the other types.
constexpr int decimaisDoTipo(TpcnTipoCampo t) {
    switch (t) {
    case tcDe2:
        return 2;
    case tcDe3:
        return 3;
    case tcDe4:
        return 4;
    case tcDe5:
        return 5;
    case tcDe6:
        return 6;
    case tcDe7:
        return 7;
    case tcDe8:
        return 8;
    case tcDe10:
        return 10;
    default:
        return -1;
    }
}

struct TGeradorOpcoes {
    char DecimalChar = '.';
    // Check and raise alerts, write nothing.
    bool SomenteValidar = false;
    // One element per line, indented.
    bool IdentarXML = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    int NivelIdentacao = 0;
    int TamanhoIdentacao = 3;
    // Whole decimal values written without decimals.
    bool SuprimirDecimais = false;
    // An empty required field as "<tag/>" rather than "<tag></tag>".
    bool TagVaziaNoFormatoResumido = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    // What a line break inside a text field becomes.
    std::string QuebraLinha;
};

// Field-level writer of the fiscal documents. Broken field rules never stop the writing: they become
// lines of ListaDeAlertas. Every value is written as text content: "&", "<" and ">" are always escaped
// (besides the accent and blank filtering the options ask for), except a value that is a whole CDATA
// section. Ready-made XML goes in through wTexto.
class TGerador {
public:
    std::string ArquivoFormatoXML;
    std::vector<std::string> ListaDeAlertas;
    std::string TagNivel;
    std::string IDNivel;
    TGeradorOpcoes Opcoes;
    std::string Prefixo;
    // "|name|name|": tags beginning with a name are left out of TagNivel / written one level lower.
    std::string IgnorarTagNivel;
    std::string IgnorarTagIdentacao;

    // Starts a new document: the text and the alerts of the last one go, and the root group TAG opens.
    void IniciarDocumento(std::string_view TAG);
    // Opens TAG (which may carry attributes) or closes it when it begins with "/".
    void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
    // ocorrencias: 0 optional, 1 required, negative skips the field.
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const TVariante &valor, std::string_view Descricao = "",
                bool ParseTextoXML = true, std::string_view Atributo = "");
    // The same field from a text in hand, without building a variant of it (a copy of the text). Only a view
    // itself chooses it: the literal 0 stays the number it is.
    template <class V>
    requires std::is_same_v<V, std::string_view>
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, V valor, std::string_view Descricao = "", bool ParseTextoXML = true,
                std::string_view Atributo = "") {
        escrever(Tipo, ID, TAG, min, max, ocorrencias, Valor{Valor::texto, nullptr, valor, 0}, Descricao,
                 ParseTextoXML, Atributo);
    }
    template <class S>
    requires std::is_same_v<S, std::string>
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const S &valor, std::string_view Descricao = "", bool ParseTextoXML = true,
                std::string_view Atributo = "") {
        escrever(Tipo, ID, TAG, min, max, ocorrencias, Valor{Valor::texto, nullptr, valor, 0}, Descricao,
                 ParseTextoXML, Atributo);
    }
    // A C string (again not the literal 0).
    template <class C>
    requires std::is_same_v<C, const char *> || std::is_same_v<C, char *>
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, C valor, std::string_view Descricao = "", bool ParseTextoXML = true,
                std::string_view Atributo = "") {
        escrever(Tipo, ID, TAG, min, max, ocorrencias,
                 Valor{Valor::texto, nullptr, valor ? std::string_view(valor) : std::string_view(), 0},
                 Descricao, ParseTextoXML, Atributo);
    }
    // The same field from a number in hand (an amount, a rate), without building a variant of it.
    template <class N>
    requires std::is_same_v<N, double> || std::is_same_v<N, Currency>
    void wCampoNumero(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, N valor, std::string_view Descricao = "") {
        double n;
        if constexpr (std::is_same_v<N, Currency>)
            n = valor.ToDouble();
        else
            n = valor;
        escrever(Tipo, ID, TAG, min, max, ocorrencias, Valor{Valor::numero, nullptr, {}, n}, Descricao, true,
                 {});
    }
    void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio = true);
    void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio = true);
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                 std::string_view Alerta);
    void wTexto(std::string_view Texto);

private:
    // A "|name|name|" list with the length of its shortest name beginning with each character, so that most
    // tags are ruled out without walking the list; rebuilt when the list's text changes.
    struct ListaDeTags {
        std::string texto;
        std::array<uint32_t, 256> menor{};
        bool contem(std::string_view tag, const std::string &lista);
    };

    // A field's value as it was given: a variant, a text or a number.
    struct Valor {
        enum Forma { variante, texto, numero } forma;
        const TVariante *v;
        std::string_view t;
        double n;
    };
    void escrever(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                  int ocorrencias, const Valor &valor, std::string_view Descricao, bool ParseTextoXML,
                  std::string_view Atributo);

    void escreverVazio(std::string_view tag, std::string_view atributo);
    void identar(int nivel);
    // The tag with the prefix, in a buffer of the writer's own when there is a prefix.
    std::string_view comPrefixo(std::string_view tag, bool fecha);
    // The text of a field's value: a view of the value's own text when it holds one.
    std::string_view textoDoValor(const Valor &valor);
    // The value as an alert quotes it.
    static std::string textoDoAlerta(const Valor &valor);

    ListaDeTags ignorarNivel_, ignorarIdentacao_;
    // Buffers reused from field to field, so that writing a field allocates nothing once they have grown.
    std::string tag_, campo_;
};

} // namespace zv::base
