/*
 * Builds XML by appending to one string while it keeps the indentation level and the path of open
 * groups. wGrupo changes both, so opening and closing calls have to come in matching pairs.
 * wCampoTexto checks a value, hands problems to wAlerta and still writes the element, so alerts
 * inform the caller without stopping the output.
 */
#include "fiscal/nfe/GeradorXml.h"

#include "fiscal/base/texto.h"

#include <algorithm>
#include <cctype>

namespace zv::nfe {

namespace {} // namespace

// Matches by prefix, so a tag followed by attributes is still found; a listed name also matches
// longer names that begin with it. Empty entries are skipped because an empty prefix would match
// every tag.
bool TGeradorXml::ComecaComItemDaLista(const std::string &tag, const std::string &lista) {
    size_t inicio = 0;
    while (inicio < lista.size()) {
        size_t fim = lista.find('|', inicio);
        if (fim == std::string::npos)
            fim = lista.size();
        const std::string_view nome(lista.data() + inicio, fim - inicio);
        if (!nome.empty() && std::string_view(tag).starts_with(nome))
            return true;
        inicio = fim + 1;
    }
    return false;
}

// Size 3 at level 2 gives 6 spaces. The floor of 0 matters because a negative product cast to
// size_t would ask for a huge string.
std::string TGeradorXml::Identacao() const {
    return std::string(static_cast<size_t>(std::max(0, Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao)),
                       ' ');
}

void TGeradorXml::wGrupo(const std::string &TAG, const std::string &ID, bool Identar) {
    const bool fechamento = TAG.starts_with("/");
    IDNivel = base::Maiusculas(ID);

    if (!ComecaComItemDaLista(TAG, IgnorarTagNivel)) {
        if (!fechamento)
            TagNivel += "<" + TAG + ">";
        // Dropping the slash turns "/ide" into "<ide>", the form the opening call appended to the
        // path.
        const std::string marca = "<" + TAG.substr(1) + ">";
        if (const size_t p = TagNivel.find(marca); fechamento && p != std::string::npos)
            TagNivel.erase(p, marca.size());
    }

    // A closing tag lowers the level before it is written and an opening tag raises it afterwards,
    // so both land in the same column.
    if (Identar && fechamento)
        --Opcoes.NivelIdentacao;
    if (ComecaComItemDaLista(TAG, IgnorarTagIdentacao))
        --Opcoes.NivelIdentacao;

    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += Identacao() + "<" + TAG + ">\r\n";
    else
        ArquivoFormatoXML += "<" + TAG + ">";

    if (Identar && !fechamento)
        ++Opcoes.NivelIdentacao;
}

void TGeradorXml::wCampoTexto(const std::string &ID, const std::string &TAG, int min, int max,
                              int ocorrencias, const std::string &valor, const std::string &Descricao) {
    // A negative count suppresses the field, 1 makes it mandatory, and 0 writes it when it has
    // text.
    if (ocorrencias < 0)
        return;
    const std::string id = base::Aparar(ID);
    const std::string tag = base::Aparar(TAG);
    const std::string texto = base::Aparar(valor);
    const bool vazio = texto.empty();

    std::string alerta;
    if (ocorrencias == 1 && vazio && min > 0)
        alerta = "Nenhum valor informado";
    else if (!vazio && static_cast<int>(texto.size()) < min)
        alerta = "Tamanho menor que o mínimo permitido";
    // Tested apart from the minimum, so this message wins if both apply. Lengths are counted in
    // bytes.
    if (static_cast<int>(texto.size()) > max)
        alerta = "Tamanho maior que o máximo permitido";
    if (!alerta.empty() && !vazio)
        alerta += " [" + valor + "]";
    wAlerta(id, tag, Descricao, alerta);

    const std::string recuo = Opcoes.IdentarXML ? Identacao() : "";
    const std::string fim = Opcoes.IdentarXML ? "\r\n" : "";
    // A mandatory field with min 0 gets its empty element without an alert.
    if (ocorrencias == 1 && vazio) {
        ArquivoFormatoXML +=
            recuo + (Opcoes.TagVaziaNoFormatoResumido ? "<" + tag + "/>" : "<" + tag + "></" + tag + ">") +
            fim;
    } else if (ocorrencias == 1 || !vazio) {
        ArquivoFormatoXML += recuo + "<" + tag + ">" + texto + "</" + tag + ">" + fim;
    }
}

void TGeradorXml::wAlerta(const std::string &ID, const std::string &TAG, const std::string &Descricao,
                          const std::string &Alerta) {
    if (base::Aparar(Alerta).empty())
        return;
    // Replacements run one after another over the same line, so a placeholder inside an inserted
    // value is replaced by a later step. The description goes in last and is not scanned again.
    std::string linha = Opcoes.FormatoAlerta;
    linha = base::SubstituirTextoRapido(linha, "%TAGNIVEL%", TagNivel);
    linha = base::SubstituirTextoRapido(linha, "%TAG%", TAG);
    linha = base::SubstituirTextoRapido(linha, "%ID%", ID);
    linha = base::SubstituirTextoRapido(linha, "%MSG%", Alerta);
    linha = base::SubstituirTextoRapido(linha, "%DESCRICAO%", base::Aparar(Descricao));
    ListaDeAlertas.push_back(linha);
}

} // namespace zv::nfe
