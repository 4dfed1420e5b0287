#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zv::dfe {

// Canonical XML 1.0 (without comments) of one element, written straight from the document's text in one
// pass, for documents in the plain form the fiscal writer gives them: an optional UTF-8 declaration, then
// elements only, with names of ASCII name characters and no prefix, attributes in quotes, text with the
// predefined entities and character references, one default namespace (an absolute URI) declared on the
// root only, nothing after the root but blanks. The whole text is checked; anything else (a comment,
// CDATA, a processing instruction, a DOCTYPE, another namespace, a carriage return, a control character,
// invalid UTF-8, a document that is not well formed, ...) makes Canonizar give up, and the caller then
// reads the document into a tree instead. What it writes is what libxml2's canonicalisation writes for
// the same element of the parsed document.
class TCanonicoTexto {
public:
    // The element: the first, in document order, whose attribute Id has this value; when Id is empty, the
    // first element named Nome.
    std::string_view Id;
    std::string_view Nome;
    // Names of elements whose presence anywhere in the document is reported in Presente.
    std::string_view Procurado[2];
    // An old signature (Signature declaring the XML-DSig namespace) among the siblings after the first
    // element of this name is taken out, as the signer does before signing again: neither its Ids nor its
    // names count, and it is left out of the canonical form.
    std::string_view AssinaturaApos;

    // False when the text falls outside the plain form (the results below are then meaningless).
    bool Canonizar(std::string_view xml);

    std::string Texto; // the element's canonical form
    bool Achado = false;
    bool Presente[2] = {false, false};
    std::string_view NamespaceRaiz; // the root's default namespace, empty when it declares none

private:
    struct Atributo {
        std::string_view nome;
        std::string_view bruto; // as written
        size_t inicio, fim;     // the value read (references replaced, blanks normalised) in valores_
    };

    // Well under the parser's own depth limit (256), beyond which it refuses a document.
    static constexpr size_t kProfundidadeMaxima = 200;

    bool declaracao();
    bool igualValor(size_t &fim);
    bool abertura();
    bool aberturaComum();
    bool aberturaGeral();
    bool fechamentoComBrancos();
    void aoFechar();
    bool caractereTexto();
    void atualizarVigias(); // procurando_ and vigia_ from the state
    bool valorAtributo(std::string_view bruto);
    void escreverAbertura(std::string_view nome, bool apice, bool vazio);
    // Most of the element is its own canonical form: while it is being written, the text from copiaDe_ up
    // to where the reading stands goes to Texto as it is, in one piece, when something written otherwise
    // (or nothing) comes next. npos while nothing is being written.
    void interromper(size_t ate);

    std::string_view s_;
    size_t p_ = 0;
    std::array<std::string_view, kProfundidadeMaxima> pilha_; // names of the open elements
    size_t profundidade_ = 0;
    std::vector<Atributo> atributos_;
    std::vector<const Atributo *> ordem_;
    std::string valores_;
    size_t copiaDe_ = std::string_view::npos;
    bool escrevendo() const { return emitindo_ && !dentroAssinatura_; }
    // Whether a start tag without attributes may still change a result (an element looked for by name).
    bool procurando_ = false;
    // An end tag leaving fewer open elements than this may change what is written or looked for.
    size_t vigia_ = 0;

    bool emitindo_ = false;
    size_t profundidadeApice_ = 0;
    // Where the first element named AssinaturaApos stands, and whether its parent is still open.
    bool vistoApos_ = false;
    bool irmaosAbertos_ = false;
    size_t profundidadeApos_ = 0;
    bool assinaturaVista_ = false;
    bool dentroAssinatura_ = false;
    size_t profundidadeAssinatura_ = 0;
};

} // namespace zv::dfe
