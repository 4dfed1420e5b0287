#pragma once

// Field writer and reader of the CF-e documents (internal to this folder). They follow the rules of the
// fiscal layer's XML field writer and reader, for the field kinds the CF-e layout uses, and stay behind
// these few names so the documents can move onto the shared writer and reader unchanged.

#include "fiscal/base/Currency.h"
#include "fiscal/base/auxiliaresfiscais.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv::sat::detail {

using base::AjustarNumeroEndereco;
using base::CNPJValido;
using base::CPFValido;
using base::InteiroComTamanhoFixo;
using base::RestaurarTextoXML;
using base::ValidarCodigoMunicipio;
using base::ValidarCodigoUF;
using base::ValidarItemListaServicos;
using base::ValidarSiglaUF;

enum TpcnTipoCampo : std::uint8_t { tcStr, tcStrOrig, tcInt, tcEsp, tcDe2, tcDe3, tcDe4, tcDatCFe, tcHorCFe };

class TGeradorOpcoes {
public:
    char DecimalChar = '.';
    bool IdentarXML = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    int NivelIdentacao = 0;
    int TamanhoIdentacao = 3;
    bool TagVaziaNoFormatoResumido = true;
    // What a line break inside a text field becomes.
    std::string QuebraLinha;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
};

// One field value: text, integer, money, real or date-time, as the field's kind needs.
class TValorCampo {
public:
    TValorCampo(std::string_view v) : Texto(v), ehTexto(true) {}
    TValorCampo(const std::string &v) : Texto(v), ehTexto(true) {}
    TValorCampo(const char *v) : Texto(v), ehTexto(true) {}
    TValorCampo(int v) : Inteiro(v), Numero(v), Texto(std::to_string(v)) {}
    TValorCampo(int64_t v) : Inteiro(v), Numero(static_cast<double>(v)), Texto(std::to_string(v)) {}
    TValorCampo(double v) : Numero(v), ehReal(true) {}
    TValorCampo(base::Currency v) : Numero(v.ToDouble()), Dinheiro(v), ehDinheiro(true) {}

    int64_t Inteiro = 0;
    double Numero = 0;
    base::Currency Dinheiro;
    std::string Texto;
    bool ehTexto = false;
    bool ehReal = false;
    bool ehDinheiro = false;
};

class TGerador {
public:
    std::string ArquivoFormatoXML;
    std::vector<std::string> ListaDeAlertas;
    std::string TagNivel;
    std::string IDNivel;
    std::string IgnorarTagNivel;
    TGeradorOpcoes Opcoes;

    void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const TValorCampo &valor, std::string_view Descricao = "",
                bool ParseTextoXML = true, std::string_view Atributo = "");
    void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                 std::string_view Alerta);
    void wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }

private:
    std::string Identacao() const;
};

// Text reader of the fiscal documents: cuts groups out of the text by level and picks fields out of
// the current group by tag.
class TLeitor {
public:
    std::string Arquivo;
    std::string Grupo;

    // The item-th (from 1) element TagInicio of the text of level nivel - 1 (level 0 is Arquivo); it
    // becomes Grupo and level nivel. Empty when there is none.
    std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "", int item = 1);
    // Content of the first element TAG of Grupo, compared without regard to case; empty when absent.
    std::string rCampoTexto(std::string_view TAG);
    // The content with its XML escapes undone.
    std::string rCampoStr(std::string_view TAG) { return RestaurarTextoXML(rCampoTexto(TAG)); }
    // The digits of the content as a number (the sign is not kept); 0 when absent.
    int64_t rCampoInt(std::string_view TAG);
    // The content read as a number with "." or ","; 0 when absent or not a number.
    double rCampoNumero(std::string_view TAG);
    base::Currency rCampoDinheiro(std::string_view TAG);
    // "yyyymmdd" and "hhnnss"; 0 when absent. An impossible date or time raises the conversion error.
    double rCampoDatCFe(std::string_view TAG);
    double rCampoHorCFe(std::string_view TAG);
    // The "CNPJ" field, or "CPF" when that is empty.
    std::string rCampoCNPJCPF();
    // The quoted value (either quote) after the attribute's name; empty when absent.
    std::string rAtributo(std::string_view Atributo, std::string_view Tag = "");

private:
    std::string niveis_[11];
};

} // namespace zv::sat::detail
