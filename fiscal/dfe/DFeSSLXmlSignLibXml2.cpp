#include "fiscal/dfe/DFeSSLXmlSignLibXml2.h"

#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/CanonicoTexto.h"
#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/dfe/DFeWinCrypt.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <openssl/rsa.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zv::dfe {

namespace {

constexpr const char *kNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
// Never substitute entities, load DTDs or reach the network, whatever the document asks. Short texts are
// kept inside their nodes (only the memory layout changes, not what is read).
constexpr int kOpcoesParser = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

// Hands an object back to the library routine that frees it.
template <auto Liberar> struct Libera {
    template <class T> void operator()(T *p) const { Liberar(p); }
};
using DocPtr = std::unique_ptr<xmlDoc, Libera<xmlFreeDoc>>;

thread_local std::string ultimoErroXmlSec;

void errosXmlSec(const char *, int, const char *func, const char *, const char *subject, int,
                 const char *msg) {
    ultimoErroXmlSec = std::string(func ? func : "") + (subject ? std::string(" ") + subject : "") +
                       (msg ? std::string(": ") + msg : "");
}

// Errors of one libxml2 operation: kept, never printed.
struct ErrosLibXml2 {
    int codigo = 0;
    std::string mensagem;
    bool houve = false;
    static void receber(void *dono, xmlErrorPtr e) {
        auto *self = static_cast<ErrosLibXml2 *>(dono);
        if (!e)
            return;
        self->houve = true;
        self->codigo = e->code;
        self->mensagem = e->message ? e->message : "";
        while (!self->mensagem.empty() && (self->mensagem.back() == '\n' || self->mensagem.back() == '\r'))
            self->mensagem.pop_back();
    }
};

// Fatal errors of the parser while a document is validated as it is read (it is then not well formed).
// Fatal errors of the parser while a document is validated as it is read (it is then not well formed),
// and namespace errors (a prefix never declared), under which the tree names elements otherwise.
struct ErrosLeitura {
    bool fatal = false;
    bool namespaces = false;
    static void receber(void *dono, xmlErrorPtr e) {
        auto *self = static_cast<ErrosLeitura *>(dono);
        if (e && e->level == XML_ERR_FATAL && e->domain != XML_FROM_SCHEMASV)
            self->fatal = true;
        if (e && e->domain == XML_FROM_NAMESPACE)
            self->namespaces = true;
    }
};

// For the life of one signing on this thread, libxml2's own errors (canonicalisation of a node it cannot
// handle, for example) are kept for the exception text instead of going to the standard error.
class CapturaErrosLibXml2 {
public:
    CapturaErrosLibXml2() : funcao_(xmlStructuredError), contexto_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(&erros_, ErrosLibXml2::receber);
    }
    ~CapturaErrosLibXml2() { xmlSetStructuredErrorFunc(contexto_, funcao_); }
    CapturaErrosLibXml2(const CapturaErrosLibXml2 &) = delete;
    CapturaErrosLibXml2 &operator=(const CapturaErrosLibXml2 &) = delete;
    const ErrosLibXml2 &Erros() const { return erros_; }

private:
    ErrosLibXml2 erros_;
    xmlStructuredErrorFunc funcao_;
    void *contexto_;
};

bool inicializarBibliotecas() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        CarregarProvedoresOpenSSL();
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1)
            return;
        if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            return;
        xmlSecErrorsSetCallback(errosXmlSec);
        // Values on one line: the signed text loses every line break afterwards.
        xmlSecBase64SetDefaultLineSize(1 << 20);
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        ok = true;
    });
    return ok;
}

DocPtr lerDocumento(const std::string &xml) {
    return DocPtr(xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, kOpcoesParser));
}

std::string parteLocal(std::string nome) {
    const auto ini = nome.find_first_not_of(' ');
    nome = ini == std::string::npos ? std::string() : nome.substr(ini, nome.find_last_not_of(' ') - ini + 1);
    const auto p = nome.find(':');
    return p == std::string::npos ? nome : nome.substr(p + 1);
}

bool confere(xmlNode *no, const std::string &nome, const char *ns) {
    if (!no || no->type != XML_ELEMENT_NODE || nome != reinterpret_cast<const char *>(no->name))
        return false;
    return !ns ||
           (no->ns && no->ns->href && std::strcmp(reinterpret_cast<const char *>(no->ns->href), ns) == 0);
}

// The start element itself, then its descendants in document order.
xmlNode *procurarNo(xmlNode *inicio, const std::string &nomeDado, const char *ns = nullptr) {
    const std::string nome = parteLocal(nomeDado);
    if (nome.empty())
        return inicio;
    if (confere(inicio, nome, ns))
        return inicio;
    for (xmlNode *filho = inicio ? inicio->children : nullptr; filho; filho = filho->next)
        if (filho->type == XML_ELEMENT_NODE)
            if (xmlNode *achado = procurarNo(filho, nome, ns))
                return achado;
    return nullptr;
}

// Where a signature sits: among the signed element's siblings (from the last back), after it, or at the
// end of the root.
xmlNode *procurarAssinatura(xmlDoc *doc, const std::string &infElement, const std::string &nome,
                            const char *ns) {
    xmlNode *raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        return nullptr;
    if (!parteLocal(infElement).empty()) {
        if (xmlNode *inf = procurarNo(raiz, infElement)) {
            if (inf->parent && inf->parent->type == XML_ELEMENT_NODE && inf->parent->name) {
                for (xmlNode *n = inf->parent->last; n && n != inf; n = n->prev)
                    if (confere(n, nome, ns))
                        return n;
            }
            for (xmlNode *n = inf->next; n; n = n->next)
                if (confere(n, nome, ns))
                    return n;
        }
    }
    if (confere(raiz->last, nome, ns))
        return raiz->last;
    for (xmlNode *n = raiz->next; n; n = n->next)
        if (confere(n, nome, ns))
            return n;
    return nullptr;
}

// Appends the template's elements as the last children of docElement; returns the first one added.
xmlNode *adicionarModelo(xmlDoc *doc, const std::string &modelo, const std::string &docElement) {
    const std::string envolto = "<a>" + modelo + "</a>";
    DocPtr temp(xmlReadMemory(envolto.data(), int(envolto.size()), nullptr, nullptr, kOpcoesParser));
    xmlNode *raizTemp = temp ? xmlDocGetRootElement(temp.get()) : nullptr;
    if (!raizTemp)
        throw EFscDFeException("Erro: Falha ao interpretar o modelo da assinatura");
    xmlNode *copia = xmlDocCopyNode(raizTemp, doc, 1);
    xmlNode *raiz = xmlDocGetRootElement(doc);
    xmlNode *alvo = parteLocal(docElement).empty() ? raiz : procurarNo(raiz, docElement);
    if (!alvo) {
        xmlFreeNode(copia);
        throw EFscDFeException("Nenhum elemento encontrado");
    }
    xmlNode *primeiro = xmlAddChildList(alvo, copia->children);
    copia->children = copia->last = nullptr;
    xmlFreeNode(copia);
    return primeiro;
}

std::string serializar(xmlDoc *doc) {
    std::unique_ptr<xmlBuffer, Libera<xmlBufferFree>> buf(xmlBufferCreate());
    // Empty elements keep a start and an end tag.
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf.get(), "UTF-8", XML_SAVE_NO_EMPTY);
    if (!ctx)
        throw EFscDFeException("Erro ao gravar o XML assinado");
    xmlSaveDoc(ctx, doc);
    xmlSaveClose(ctx);
    return std::string(reinterpret_cast<const char *>(xmlBufferContent(buf.get())),
                       size_t(xmlBufferLength(buf.get())));
}

// The signed document's text: on one line, with the declaration only when the document had a UTF-8 one.
std::string textoAssinado(xmlDoc *doc, bool declaradoUTF8) {
    std::string resultado = serializar(doc);
    if (!declaradoUTF8)
        resultado = base::RemoverDeclaracaoXML(resultado);
    return base::TrocarQuebraDeLinha(resultado, "");
}

// An attribute's value (or the element's text when atributo is null) made only of the characters that
// stand for themselves in the signed text (Base64 and a same-document reference), so that it is exactly
// what a reader of that text finds; false for anything else.
bool valorSimples(const xmlNode *no, const char *atributo, std::string &valor) {
    if (!no)
        return false;
    xmlChar *c = atributo ? xmlGetProp(no, BAD_CAST atributo) : xmlNodeGetContent(no);
    if (!c)
        return false;
    valor = reinterpret_cast<const char *>(c);
    xmlFree(c);
    for (const char ch : valor)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '/' && ch != '=' && ch != '#')
            return false;
    return !valor.empty();
}

enum class ResultadoSchema { Pronto, SemContexto, Invalido };

// Compiling a schema file (the NF-e's includes a dozen others) costs many times the validation of a
// note, so each file is compiled once and kept for the life of the program, shared by every component
// and thread. A file changed on disk (its size or time) is compiled again; a file that fails to compile
// is not kept, so that it is tried again next time.
ResultadoSchema schemaCompilado(const std::string &arquivo, std::shared_ptr<xmlSchema> &schema) {
    struct Entrada {
        std::filesystem::file_time_type quando;
        std::uintmax_t tamanho = 0;
        std::shared_ptr<xmlSchema> schema;
    };
    // Never destroyed: a schema freed after the parser's own clean-up at exit would touch freed memory.
    static auto *cache = new std::map<std::string, Entrada>;
    static std::mutex mutex;

    std::error_code ec;
    const auto quando = std::filesystem::last_write_time(arquivo, ec);
    const auto tamanho = ec ? 0 : std::filesystem::file_size(arquivo, ec);
    const bool conhecido = !ec;
    std::lock_guard<std::mutex> trava(mutex);
    if (conhecido) {
        const auto it = cache->find(arquivo);
        if (it != cache->end() && it->second.quando == quando && it->second.tamanho == tamanho) {
            schema = it->second.schema;
            return ResultadoSchema::Pronto;
        }
    }
    std::unique_ptr<xmlSchemaParserCtxt, Libera<xmlSchemaFreeParserCtxt>> pctx(
        xmlSchemaNewParserCtxt(arquivo.c_str()));
    if (!pctx)
        return ResultadoSchema::SemContexto;
    ErrosLibXml2 errosSchema;
    xmlSchemaSetParserStructuredErrors(pctx.get(), ErrosLibXml2::receber, &errosSchema);
    xmlSchema *novo = xmlSchemaParse(pctx.get());
    if (!novo)
        return ResultadoSchema::Invalido;
    schema = std::shared_ptr<xmlSchema>(novo, Libera<xmlSchemaFree>());
    if (conhecido)
        (*cache)[arquivo] = Entrada{quando, tamanho, schema};
    return ResultadoSchema::Pronto;
}

// What a same-document reference selects: the referenced element's subtree (its attributes and the
// namespaces in scope on it included), less the signature's own subtree.
struct SubArvore {
    const xmlNode *raiz;
    const xmlNode *excluida;
};

int visivelNaSubArvore(void *dados, xmlNodePtr no, xmlNodePtr pai) {
    const auto *sub = static_cast<const SubArvore *>(dados);
    const xmlNode *n = no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE ? pai : no;
    for (; n; n = n->parent) {
        if (n == sub->excluida)
            return 0;
        if (n == sub->raiz)
            return 1;
    }
    return 0;
}

int escreverNoDigest(void *contexto, const char *dados, int tamanho) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(contexto), dados, size_t(tamanho)) != 1)
        return -1;
    return tamanho;
}

int escreverNoTexto(void *contexto, const char *dados, int tamanho) {
    static_cast<std::string *>(contexto)->append(dados, size_t(tamanho));
    return tamanho;
}

// Canonical XML 1.0 without comments of the nodes the visibility test keeps, written to the callback.
bool canonizar(xmlDoc *doc, SubArvore &sub, xmlOutputWriteCallback escrever, void *contexto) {
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(escrever, nullptr, contexto, nullptr);
    if (!saida)
        return false;
    const int r = xmlC14NExecute(doc, visivelNaSubArvore, &sub, XML_C14N_1_0, nullptr, 0, saida);
    return xmlOutputBufferClose(saida) >= 0 && r >= 0;
}

// Canonical XML 1.0 (without comments) of one element's subtree, written straight from the tree for the
// plain documents the fiscal layouts are: every element in the one default namespace in scope on the
// element (declared on it or above it) and declaring none of its own below it, attributes without
// namespace, only elements, text and comments inside, and no xml:* attribute above it to inherit. The
// output is the one libxml2's canonicalisation gives for the same subset; whatever falls outside those
// rules makes it give up (false), and the caller canonicalises with libxml2 instead.
class CanonicoSimples {
public:
    CanonicoSimples(std::string &saida, const xmlNode *excluido) : saida_(saida), excluido_(excluido) {}

    bool Escrever(const xmlNode *raiz) {
        // Whatever would make libxml2's canonicalisation of this document fail (an entity reference, a
        // relative namespace URI, anywhere in it) is left for it to report.
        if (!raiz->doc || !documentoCanonizavel(raiz->doc->children))
            return false;
        const xmlNs *padrao = nullptr;
        for (const xmlNode *n = raiz; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
            for (const xmlNs *ns = n->nsDef; ns; ns = ns->next) {
                if (ns->prefix || !ns->href || !hrefSimples(ns->href))
                    return false;
                if (!padrao)
                    padrao = ns;
            }
            if (n != raiz)
                for (const xmlAttr *a = n->properties; a; a = a->next)
                    if (a->ns)
                        return false;
        }
        if (padrao && !*padrao->href)
            return false;
        href_ = padrao ? padrao->href : nullptr;
        return elemento(raiz, true);
    }

private:
    static bool documentoCanonizavel(const xmlNode *n) {
        for (; n; n = n->next) {
            switch (n->type) {
            case XML_ELEMENT_NODE:
                for (const xmlNs *ns = n->nsDef; ns; ns = ns->next)
                    if (ns->href && *ns->href && !uriAbsoluta(ns->href))
                        return false;
                if (!documentoCanonizavel(n->children))
                    return false;
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
            case XML_DTD_NODE:
                break;
            default:
                return false;
            }
        }
        return true;
    }

    static bool uriAbsoluta(const xmlChar *href) {
        xmlURIPtr uri = xmlParseURI(reinterpret_cast<const char *>(href));
        const bool absoluta = uri && uri->scheme && *uri->scheme;
        xmlFreeURI(uri);
        return absoluta;
    }

    static bool hrefSimples(const xmlChar *href) {
        for (const xmlChar *c = href; *c; ++c)
            if (*c == '"' || *c == '&' || *c == '<' || *c == '>' || *c == '\'' || *c < 0x20)
                return false;
        return true;
    }

    bool mesmoNamespace(const xmlNs *ns) const {
        if (!ns)
            return !href_;
        return href_ && !ns->prefix && ns->href && xmlStrEqual(ns->href, href_);
    }

    // The canonical form's escapes: a text node's & < > CR, an attribute value's & < " TAB LF CR.
    static const char *entidade(xmlChar c, bool atributo) {
        switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return atributo ? nullptr : "&gt;";
        case '"':
            return atributo ? "&quot;" : nullptr;
        case '\t':
            return atributo ? "&#x9;" : nullptr;
        case '\n':
            return atributo ? "&#xA;" : nullptr;
        case '\r':
            return "&#xD;";
        default:
            return nullptr;
        }
    }

    // Runs of characters that need no escape are written at once.
    void escapado(const xmlChar *c, bool atributo) {
        const xmlChar *corrida = c;
        for (;; ++c) {
            const char *e = *c ? entidade(*c, atributo) : nullptr;
            if (*c && !e)
                continue;
            saida_.append(reinterpret_cast<const char *>(corrida), size_t(c - corrida));
            if (!*c)
                return;
            saida_ += e;
            corrida = c + 1;
        }
    }

    void texto(const xmlChar *c) { escapado(c, false); }
    void valorAtributo(const xmlChar *c) { escapado(c, true); }

    bool elemento(const xmlNode *e, bool raiz) {
        if ((!raiz && e->nsDef) || !mesmoNamespace(e->ns))
            return false;
        saida_ += '<';
        saida_ += reinterpret_cast<const char *>(e->name);
        if (raiz && href_) {
            saida_ += " xmlns=\"";
            saida_ += reinterpret_cast<const char *>(href_);
            saida_ += '"';
        }
        atributos_.clear();
        for (const xmlAttr *a = e->properties; a; a = a->next) {
            if (a->ns)
                return false;
            for (const xmlNode *t = a->children; t; t = t->next)
                if (t->type != XML_TEXT_NODE || !t->content)
                    return false;
            atributos_.push_back(a);
        }
        std::sort(atributos_.begin(), atributos_.end(),
                  [](const xmlAttr *a, const xmlAttr *b) { return xmlStrcmp(a->name, b->name) < 0; });
        for (const xmlAttr *a : atributos_) {
            saida_ += ' ';
            saida_ += reinterpret_cast<const char *>(a->name);
            saida_ += "=\"";
            for (const xmlNode *t = a->children; t; t = t->next)
                valorAtributo(t->content);
            saida_ += '"';
        }
        saida_ += '>';
        for (const xmlNode *f = e->children; f; f = f->next) {
            if (f == excluido_)
                continue;
            switch (f->type) {
            case XML_ELEMENT_NODE:
                if (!elemento(f, false))
                    return false;
                break;
            case XML_TEXT_NODE:
                if (f->content)
                    texto(f->content);
                break;
            case XML_COMMENT_NODE:
                break;
            default:
                return false;
            }
        }
        saida_ += "</";
        saida_ += reinterpret_cast<const char *>(e->name);
        saida_ += '>';
        return true;
    }

    std::string &saida_;
    const xmlNode *excluido_;
    const xmlChar *href_ = nullptr;
    std::vector<const xmlAttr *> atributos_;
};

std::string base64(const unsigned char *dados, size_t tamanho) {
    std::string r(4 * ((tamanho + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(r.data()), dados, int(tamanho));
    r.resize(size_t(std::max(n, 0)));
    return r;
}

const EVP_MD *digestDaAssinatura(TSSLDgst d) {
    // The template names SHA-256 and SHA-512 as such and SHA-1 for every other choice.
    switch (d) {
    case dgstSHA256:
        return EVP_sha256();
    case dgstSHA512:
        return EVP_sha512();
    default:
        return EVP_sha1();
    }
}

// Not empty and only Base64 characters: a value handed back as it stands (see valorSimples).
bool soBase64(std::string_view valor) {
    return !valor.empty() && std::all_of(valor.begin(), valor.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
    });
}

// The PKCS #1 v1.5 signature of the canonical SignedInfo, in Base64; false with the reason in erro.
bool assinaturaRSA(EVP_PKEY *chave, const EVP_MD *md, std::string_view dados, std::string &valorBase64,
                   std::string &erro) {
    std::unique_ptr<EVP_MD_CTX, Libera<EVP_MD_CTX_free>> sctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    size_t tamAssinatura = 0;
    if (!sctx || EVP_DigestSignInit(sctx.get(), &pctx, md, nullptr, chave) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1 ||
        EVP_DigestSign(sctx.get(), nullptr, &tamAssinatura, nullptr, 0) != 1) {
        erro = "falha ao preparar a assinatura RSA";
        return false;
    }
    std::vector<unsigned char> valor(tamAssinatura);
    if (EVP_DigestSign(sctx.get(), valor.data(), &tamAssinatura,
                       reinterpret_cast<const unsigned char *>(dados.data()), dados.size()) != 1) {
        erro = "falha na assinatura RSA";
        return false;
    }
    valorBase64 = base64(valor.data(), tamAssinatura);
    return true;
}

enum class AssinaturaDireta { Feita, NaoSeAplica };

// An enveloped signature of an element referenced by its Id, made straight from the parsed tree: the
// element's canonical form is hashed as it is written, SignedInfo is canonicalised and signed with the
// RSA key as it stands, with the same canonicalisation, digests and PKCS #1 v1.5 signature the xmlsec
// context would apply to this template, at a fraction of the cost of its generic node-set machinery.
// Anything else (a whole-document reference, a key that is not RSA) is left to xmlsec.
AssinaturaDireta assinarDireto(xmlDoc *doc, xmlNode *assinatura, const std::string &uri, EVP_PKEY *chave,
                               TSSLDgst dgst, std::string &erro) {
    if (uri.empty() || EVP_PKEY_get_base_id(chave) != EVP_PKEY_RSA)
        return AssinaturaDireta::NaoSeAplica;
    xmlAttr *id = xmlGetID(doc, BAD_CAST uri.c_str());
    xmlNode *referenciado = id ? id->parent : nullptr;
    xmlNode *signedInfo = procurarNo(assinatura, "SignedInfo", kNamespaceDSig);
    xmlNode *digestValue = signedInfo ? procurarNo(signedInfo, "DigestValue", kNamespaceDSig) : nullptr;
    xmlNode *signatureValue = procurarNo(assinatura, "SignatureValue", kNamespaceDSig);
    if (!referenciado || referenciado->type != XML_ELEMENT_NODE || !digestValue || !signatureValue)
        return AssinaturaDireta::NaoSeAplica;

    const EVP_MD *md = digestDaAssinatura(dgst);
    std::unique_ptr<EVP_MD_CTX, Libera<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
        erro = "falha ao preparar o digest";
        return AssinaturaDireta::Feita;
    }
    std::string canonico;
    canonico.reserve(1 << 15);
    if (CanonicoSimples(canonico, assinatura).Escrever(referenciado)) {
        if (EVP_DigestUpdate(ctx.get(), canonico.data(), canonico.size()) != 1) {
            erro = "falha ao calcular o digest";
            return AssinaturaDireta::Feita;
        }
    } else {
        SubArvore documento{referenciado, assinatura};
        if (!canonizar(doc, documento, escreverNoDigest, ctx.get())) {
            erro = "falha na canonicalização do elemento assinado";
            return AssinaturaDireta::Feita;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamDigest = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &tamDigest) != 1) {
        erro = "falha ao calcular o digest";
        return AssinaturaDireta::Feita;
    }
    xmlNodeSetContent(digestValue, BAD_CAST base64(digest, tamDigest).c_str());

    std::string infoCanonica;
    SubArvore info{signedInfo, nullptr};
    if (!CanonicoSimples(infoCanonica, nullptr).Escrever(signedInfo) &&
        !canonizar(doc, info, escreverNoTexto, &infoCanonica)) {
        erro = "falha na canonicalização de SignedInfo";
        return AssinaturaDireta::Feita;
    }
    std::string valor;
    if (assinaturaRSA(chave, md, infoCanonica, valor, erro))
        xmlNodeSetContent(signatureValue, BAD_CAST valor.c_str());
    return AssinaturaDireta::Feita;
}

// The generic path: xmlsec's signature context over the template.
void assinarComXmlSec(xmlDoc *, xmlNode *assinatura, EVP_PKEY *chavePrivada) {
    std::unique_ptr<xmlSecKey, Libera<xmlSecKeyDestroy>> chave(xmlSecKeyCreate());
    EVP_PKEY_up_ref(chavePrivada);
    xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(chavePrivada);
    if (!valor) {
        EVP_PKEY_free(chavePrivada);
        throw EFscDFeException("Erro ao preparar a chave privada do certificado");
    }
    xmlSecKeySetValue(chave.get(), valor);
    // The key carries no copy of the certificate: the template's X509Certificate is filled below with
    // the store's own encoding, which is all KeyInfo holds, and copying the certificate for xmlsec cost
    // a good part of each signature.

    std::unique_ptr<xmlSecDSigCtx, Libera<xmlSecDSigCtxDestroy>> dsig(xmlSecDSigCtxCreate(nullptr));
    dsig->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
    dsig->signKey = chave.release();
    ultimoErroXmlSec.clear();
    CapturaErrosLibXml2 errosLibXml2;
    if (xmlSecDSigCtxSign(dsig.get(), assinatura) < 0) {
        std::string motivo = ultimoErroXmlSec;
        if (errosLibXml2.Erros().houve)
            motivo += (motivo.empty() ? "" : " / ") + errosLibXml2.Erros().mensagem;
        throw EFscDFeException("Erro ao assinar o XML: " + motivo);
    }
}

void registrarIds(xmlDoc *doc, const std::string &IdAttr) {
    const std::string nome = IdAttr.empty() ? "Id" : IdAttr;
    const xmlChar *ids[] = {BAD_CAST nome.c_str(), nullptr};
    xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
}

} // namespace

void TDFeSSLXmlSignLibXml2::inicializar() {
    if (FLibXml2Inicializada)
        return;
    if (!inicializarBibliotecas())
        throw EFscDFeException("Erro ao inicializar a Biblioteca LibXML2");
    FLibXml2Inicializada = true;
}

void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(std::string &SignatureNode,
                                                   std::string &SelectionNamespaces) {
    SignatureNode = "Signature";
    SelectionNamespaces = kNamespaceDSig;
}

xmlDoc *TDFeSSLXmlSignLibXml2::assinarArvore(const std::string &ConteudoXML, const std::string &docElement,
                                             const std::string &infElement, const std::string &SignatureNode,
                                             const std::string &SelectionNamespaces,
                                             const std::string &IdSignature, const std::string &IdAttr,
                                             xmlNode *&assinatura) {
    inicializar();
    const bool declaradoUTF8 = base::XMLDeclaradoUTF8(ConteudoXML);
    std::string xml = declaradoUTF8
                          ? ConteudoXML
                          : std::string(base::kDeclaracaoXMLUTF8) + base::RemoverDeclaracaoXML(ConteudoXML);
    // Line breaks are taken out before signing, not only from the result, so that what is signed is
    // exactly what is handed back.
    xml = base::TrocarQuebraDeLinha(xml, "");
    const std::string uri = base::ExtrairURI(xml, docElement, IdAttr);

    DocPtr doc = lerDocumento(xml);
    if (!doc)
        throw EFscDFeException("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
    std::string nomeAssinatura = SignatureNode, nsAssinatura = SelectionNamespaces;
    VerificarValoresPadrao(nomeAssinatura, nsAssinatura);
    if (xmlNode *antiga = procurarAssinatura(doc.get(), infElement, nomeAssinatura, nsAssinatura.c_str())) {
        xmlUnlinkNode(antiga);
        xmlFreeNode(antiga);
    }

    if (!uri.empty() && !procurarNo(xmlDocGetRootElement(doc.get()), infElement))
        throw EFscDFeException(parteLocal(infElement).empty()
                                   ? "Erro: Falha ao localizar o nó Raiz"
                                   : "Erro: Falha ao localizar o nó de Assinatura");
    const std::string modelo = base::MontarModeloAssinatura(uri, true, IdSignature, FpDFeSSL.SSLDgst);
    assinatura = adicionarModelo(doc.get(), modelo, docElement);
    if (!procurarNo(assinatura, "DigestValue"))
        throw EFscDFeException("Node DigestValue não encontrado");
    if (!procurarNo(assinatura, "SignedInfo"))
        throw EFscDFeException("Node SignedInfo não encontrado");
    if (!procurarNo(assinatura, "SignatureValue"))
        throw EFscDFeException("Node SignatureValue não encontrado");
    xmlNode *noCertificado = procurarNo(assinatura, "X509Certificate");
    if (!noCertificado)
        throw EFscDFeException("Node X509Certificate não encontrado");

    FpDFeSSL.CarregarCertificadoSeNecessario();
    const TCertContexto *cert = FpDFeSSL.CertContextWinApi();
    if (!cert || !cert->Certificado || !cert->ChavePrivada)
        throw EFscDFeException("Certificado Digital não Carregado!");

    registrarIds(doc.get(), IdAttr);
    std::string erroDireto;
    const auto direta = [&] {
        CapturaErrosLibXml2 errosLibXml2;
        const auto r =
            assinarDireto(doc.get(), assinatura, uri, cert->ChavePrivada, FpDFeSSL.SSLDgst, erroDireto);
        if (!erroDireto.empty() && errosLibXml2.Erros().houve)
            erroDireto += " / " + errosLibXml2.Erros().mensagem;
        return r;
    }();
    if (!erroDireto.empty())
        throw EFscDFeException("Erro ao assinar o XML: " + erroDireto);
    if (direta == AssinaturaDireta::NaoSeAplica)
        assinarComXmlSec(doc.get(), assinatura, cert->ChavePrivada);

    // The certificate exactly as the store hands it out, on one line.
    noCertificado = procurarNo(assinatura, "X509Certificate");
    if (!noCertificado)
        throw EFscDFeException("Node X509Certificate não encontrado");
    const std::string der = FpDFeSSL.DadosCertificado().DERBase64;
    xmlNodeSetContent(noCertificado, BAD_CAST der.c_str());

    return doc.release();
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string &ConteudoXML, const std::string &docElement,
                                           const std::string &infElement, const std::string &SignatureNode,
                                           const std::string &SelectionNamespaces,
                                           const std::string &IdSignature, const std::string &IdAttr) {
    xmlNode *assinatura = nullptr;
    DocPtr doc(assinarArvore(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                             IdSignature, IdAttr, assinatura));
    return textoAssinado(doc.get(), base::XMLDeclaradoUTF8(ConteudoXML));
}

TValoresAssinatura TDFeSSLXmlSignLibXml2::AssinarValores(const std::string &ConteudoXML,
                                                         const std::string &docElement,
                                                         const std::string &infElement) {
    TValoresAssinatura v;
    if (AssinarValoresPeloTexto(ConteudoXML, docElement, infElement, v))
        return v;
    return AssinarValoresPelaArvore(ConteudoXML, docElement, infElement);
}

// What the tree would do, from the text: the reference is the Id ExtrairURI finds (plain Base64-like, as
// the handed-back URI must be), the element referenced is the first carrying that Id, the signature the
// template places under docElement lies outside it or is left out of its canonical form anyway, and an
// old signature is taken out only where the tree finds it (after infElement, among its siblings).
bool TDFeSSLXmlSignLibXml2::AssinarValoresPeloTexto(const std::string &ConteudoXML,
                                                    const std::string &docElement,
                                                    const std::string &infElement,
                                                    TValoresAssinatura &valores) {
    inicializar();
    const auto nomeSimples = [](const std::string &nome) {
        return !nome.empty() && std::all_of(nome.begin(), nome.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        });
    };
    if (!nomeSimples(docElement) || !nomeSimples(infElement))
        return false;
    // Line breaks are taken out before signing, as the tree does.
    std::string semQuebras;
    std::string_view xml = ConteudoXML;
    if (xml.find('\n') != std::string_view::npos || xml.find('\r') != std::string_view::npos) {
        semQuebras = base::TrocarQuebraDeLinha(ConteudoXML, "");
        xml = semQuebras;
    }
    std::string uri;
    try {
        uri = base::ExtrairURI(xml, docElement, "");
    } catch (const EFscDFeException &) {
        return false;
    }
    if (!soBase64(uri))
        return false;

    thread_local TCanonicoTexto documento;
    documento.Id = uri;
    documento.Nome = {};
    documento.Procurado[0] = docElement;
    documento.Procurado[1] = infElement;
    documento.AssinaturaApos = infElement;
    if (!documento.Canonizar(xml) || !documento.Achado || !documento.Presente[0] || !documento.Presente[1] ||
        documento.NamespaceRaiz == kNamespaceDSig)
        return false;

    FpDFeSSL.CarregarCertificadoSeNecessario();
    const TCertContexto *cert = FpDFeSSL.CertContextWinApi();
    if (!cert || !cert->Certificado || !cert->ChavePrivada)
        throw EFscDFeException("Certificado Digital não Carregado!");
    if (EVP_PKEY_get_base_id(cert->ChavePrivada) != EVP_PKEY_RSA)
        return false;
    std::string der = FpDFeSSL.DadosCertificado().DERBase64;
    if (!soBase64(der))
        return false;

    const EVP_MD *md = digestDaAssinatura(FpDFeSSL.SSLDgst);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamDigest = 0;
    if (EVP_Digest(documento.Texto.data(), documento.Texto.size(), digest, &tamDigest, md, nullptr) != 1)
        return false;
    std::string digestValue = base64(digest, tamDigest);

    std::string modelo = base::MontarModeloAssinatura(uri, true, "", FpDFeSSL.SSLDgst);
    constexpr std::string_view kDigestVazio = "<DigestValue></DigestValue>";
    const size_t onde = modelo.find(kDigestVazio);
    if (onde == std::string::npos)
        return false;
    modelo.insert(onde + kDigestVazio.find("</"), digestValue);
    thread_local TCanonicoTexto signedInfo;
    signedInfo.Id = {};
    signedInfo.Nome = "SignedInfo";
    std::string assinatura, erro;
    if (!signedInfo.Canonizar(modelo) || !signedInfo.Achado ||
        !assinaturaRSA(cert->ChavePrivada, md, signedInfo.Texto, assinatura, erro))
        return false;

    valores.URI = "#" + uri;
    valores.DigestValue = std::move(digestValue);
    valores.SignatureValue = std::move(assinatura);
    valores.X509Certificate = std::move(der);
    valores.Texto.clear();
    return true;
}

TValoresAssinatura TDFeSSLXmlSignLibXml2::AssinarValoresPelaArvore(const std::string &ConteudoXML,
                                                                   const std::string &docElement,
                                                                   const std::string &infElement) {
    xmlNode *assinatura = nullptr;
    DocPtr doc(assinarArvore(ConteudoXML, docElement, infElement, "", "", "", "", assinatura));
    TValoresAssinatura v;
    const xmlNode *referencia = procurarNo(assinatura, "Reference");
    const bool prontos = referencia && valorSimples(referencia, "URI", v.URI) &&
                         valorSimples(procurarNo(assinatura, "DigestValue"), nullptr, v.DigestValue) &&
                         valorSimples(procurarNo(assinatura, "SignatureValue"), nullptr, v.SignatureValue) &&
                         valorSimples(procurarNo(assinatura, "X509Certificate"), nullptr, v.X509Certificate);
    if (!prontos)
        v = TValoresAssinatura{{}, {}, {}, {}, textoAssinado(doc.get(), base::XMLDeclaradoUTF8(ConteudoXML))};
    return v;
}

namespace {

// Validation of a text against a schema file; emArvore reads it into a tree first.
bool validarXml(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro,
                bool emArvore) {
    MsgErro.clear();
    const std::string kFalhaLeitura = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
    // A document with a DOCTYPE is read into a tree first, under the parser's safe options; any other is
    // validated as it is read, without building a tree it would only walk once.
    emArvore = emArvore || ConteudoXML.find("<!DOCTYPE") != std::string::npos;
    DocPtr doc;
    if (emArvore) {
        doc = lerDocumento(ConteudoXML);
        if (!doc || !xmlDocGetRootElement(doc.get())) {
            MsgErro = kFalhaLeitura;
            return false;
        }
    }
    std::shared_ptr<xmlSchema> schema;
    switch (schemaCompilado(ArqSchema, schema)) {
    case ResultadoSchema::SemContexto:
        MsgErro = "Error: não foi possivel criar um contexto de validação para o Schema";
        return false;
    case ResultadoSchema::Invalido:
        MsgErro = "Erro: Schema inválido";
        return false;
    case ResultadoSchema::Pronto:
        break;
    }
    // The compiled schema is shared and only read; each validation has a context of its own.
    std::unique_ptr<xmlSchemaValidCtxt, Libera<xmlSchemaFreeValidCtxt>> vctx(
        xmlSchemaNewValidCtxt(schema.get()));
    if (!vctx) {
        MsgErro = "Erro: Não foi possivel criar um contexto para o Schema";
        return false;
    }
    ErrosLibXml2 erros;
    xmlSchemaSetValidStructuredErrors(vctx.get(), ErrosLibXml2::receber, &erros);
    int resultado = 0;
    if (emArvore) {
        resultado = xmlSchemaValidateDoc(vctx.get(), doc.get());
    } else {
        ErrosLeitura leitura;
        const auto funcao = xmlStructuredError;
        void *const contexto = xmlStructuredErrorContext;
        xmlSetStructuredErrorFunc(&leitura, ErrosLeitura::receber);
        // Only the validator listens to what is read: no tree is built.
        xmlSAXHandler semArvore;
        std::memset(&semArvore, 0, sizeof semArvore);
        semArvore.initialized = XML_SAX2_MAGIC;
        xmlParserInputBufferPtr entrada = xmlParserInputBufferCreateMem(
            ConteudoXML.data(), int(ConteudoXML.size()), XML_CHAR_ENCODING_NONE);
        resultado = entrada ? xmlSchemaValidateStream(vctx.get(), entrada, XML_CHAR_ENCODING_NONE, &semArvore,
                                                      nullptr)
                            : -1;
        xmlSetStructuredErrorFunc(contexto, funcao);
        // A document that is not well formed is refused as unreadable, whatever the schema said before.
        if (!entrada || leitura.fatal) {
            MsgErro = kFalhaLeitura;
            return false;
        }
        if (leitura.namespaces)
            return validarXml(ConteudoXML, ArqSchema, MsgErro, true);
    }
    if (resultado == 0)
        return true;
    MsgErro = erros.houve ? std::to_string(erros.codigo) + " - " + erros.mensagem
                          : "Erro indefinido, ao validar o Documento com o Schema";
    return false;
}

} // namespace

bool TDFeSSLXmlSignLibXml2::Validar(const std::string &ConteudoXML, const std::string &ArqSchema,
                                    std::string &MsgErro) {
    inicializar();
    return validarXml(ConteudoXML, ArqSchema, MsgErro, false);
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro,
                                                const std::string &infElement,
                                                const std::string &SignatureNode,
                                                const std::string &SelectionNamespaces, const std::string &,
                                                const std::string &IdAttr) {
    inicializar();
    MsgErro.clear();
    DocPtr doc = lerDocumento(ConteudoXML);
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        MsgErro = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
        return false;
    }
    std::string nome = SignatureNode, ns = SelectionNamespaces;
    VerificarValoresPadrao(nome, ns);
    xmlNode *assinatura = procurarAssinatura(doc.get(), infElement, nome, ns.c_str());
    if (!assinatura) {
        MsgErro = "Assinatura não encontrada";
        return false;
    }
    registrarIds(doc.get(), IdAttr);
    std::unique_ptr<xmlSecKeysMngr, Libera<xmlSecKeysMngrDestroy>> chaves(xmlSecKeysMngrCreate());
    if (!chaves || xmlSecCryptoAppDefaultKeysMngrInit(chaves.get()) < 0) {
        MsgErro = "Erro ao preparar a verificação da assinatura";
        return false;
    }
    std::unique_ptr<xmlSecDSigCtx, Libera<xmlSecDSigCtxDestroy>> dsig(xmlSecDSigCtxCreate(chaves.get()));
    dsig->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
    dsig->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    ultimoErroXmlSec.clear();
    CapturaErrosLibXml2 errosLibXml2;
    if (xmlSecDSigCtxVerify(dsig.get(), assinatura) < 0) {
        MsgErro = "Erro ao verificar a assinatura: " + ultimoErroXmlSec;
        return false;
    }
    if (dsig->status != xmlSecDSigStatusSucceeded) {
        MsgErro = "Assinatura inválida";
        return false;
    }
    return true;
}

} // namespace zv::dfe
