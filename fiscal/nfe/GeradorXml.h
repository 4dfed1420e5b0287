#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::nfe {

struct TGeradorXmlOpcoes {
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    int NivelIdentacao = 0;
    bool TagVaziaNoFormatoResumido = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
};

// Small element writer of the signature and protocol blocks: groups, raw text fields and raw
// blocks, with the fiscal writers' alert lines and indentation rules. Nothing in it raises.
class TGeradorXml {
public:
    std::string ArquivoFormatoXML;
    std::vector<std::string> ListaDeAlertas;
    TGeradorXmlOpcoes Opcoes;
    std::string TagNivel;
    std::string IDNivel;
    // "|"-separated lists of tag names: left out of the alert path / written one level lower.
    std::string IgnorarTagNivel;
    std::string IgnorarTagIdentacao;

    // Opens TAG (attributes may follow the name; a trailing "/" makes an empty element) or, for a
    // TAG beginning with "/", closes it.
    void wGrupo(const std::string &TAG, const std::string &ID = "", bool Identar = true);
    // A text field written as it stands (the caller vouches that it holds no markup).
    void wCampoTexto(const std::string &ID, const std::string &TAG, int min, int max, int ocorrencias,
                     const std::string &valor, const std::string &Descricao = "");
    void wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }
    void wAlerta(const std::string &ID, const std::string &TAG, const std::string &Descricao,
                 const std::string &Alerta);

private:
    static bool ComecaComItemDaLista(const std::string &tag, const std::string &lista);
    std::string Identacao() const;
};

} // namespace zv::nfe
