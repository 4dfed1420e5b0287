// The canonical form written from a note's text against libxml2's: whatever the input, a text the
// one-pass reader takes is one libxml2 reads, with the same element carrying the Id, and that element's
// canonical form is byte for byte the one libxml2 writes from the tree. A difference stops the run.
#include "AlvoFuzz.h"

#include "fiscal/dfe/CanonicoTexto.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The Id of the seeds' notes.
constexpr const char *kId = "NFe35261211222333000181650010000001231405178934";

// The first element in document order whose attribute Id has the value, as the signer registers Ids.
const xmlNode *comId(const xmlNode *n, const char *id) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (const xmlAttr *a = n->properties; a; a = a->next) {
            if (!xmlStrEqual(a->name, BAD_CAST "Id"))
                continue;
            xmlChar *v = xmlNodeListGetString(n->doc, a->children, 1);
            const bool igual = v && std::strcmp(reinterpret_cast<const char *>(v), id) == 0;
            xmlFree(v);
            if (igual)
                return n;
        }
        if (const xmlNode *achado = comId(n->children, id))
            return achado;
    }
    return nullptr;
}

int naSubArvore(void *raiz, xmlNodePtr no, xmlNodePtr pai) {
    const xmlNode *n = no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE ? pai : no;
    for (; n; n = n->parent)
        if (n == raiz)
            return 1;
    return 0;
}

int escrever(void *texto, const char *dados, int tamanho) {
    static_cast<std::string *>(texto)->append(dados, size_t(tamanho));
    return tamanho;
}

[[noreturn]] void falhar(const char *motivo, const std::string &texto, const std::string &a = "",
                         const std::string &b = "") {
    std::fprintf(stderr, "%s\n--- entrada\n%s\n--- pelo texto\n%s\n--- libxml2\n%s\n", motivo, texto.c_str(),
                 a.c_str(), b.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    const std::string texto = zv::fuzz::Texto(dados, tamanho);
    static zv::dfe::TCanonicoTexto canonico;
    canonico.Id = kId;
    if (!canonico.Canonizar(texto))
        return 0;
    xmlDoc *doc =
        xmlReadMemory(texto.data(), int(texto.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
    if (!doc)
        falhar("aceito pelo texto, recusado pela libxml2", texto);
    const xmlNode *no = comId(doc->children, kId);
    if (!no != !canonico.Achado)
        falhar("elemento com o Id achado por um só", texto);
    if (no) {
        std::string esperado;
        xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(escrever, nullptr, &esperado, nullptr);
        const int r =
            xmlC14NExecute(doc, naSubArvore, const_cast<xmlNode *>(no), XML_C14N_1_0, nullptr, 0, saida);
        xmlOutputBufferClose(saida);
        if (r < 0 || esperado != canonico.Texto)
            falhar("formas canônicas diferentes", texto, canonico.Texto, esperado);
    }
    xmlFreeDoc(doc);
    return 0;
}
