// A SAT fiscal equipment in a test state, behind the fifteen functions of the SAT library.
//
// It is a test peer: it builds and signs its CF-e on its own (libxml2 and OpenSSL, nothing of the
// program's CF-e code), so a fault of the program's writer or reader shows against it. Its state lives
// in the folder named by ZV_DLLSAT_PASTA (else "dllsat-estado" beside the library), so it survives
// unloading and is shared by every process that loads it:
//   estado.ini   settings and counters (key=value), created with test values when absent
//   sessoes/     the answer given to each session, for ConsultarNumeroSessao
//   diario.txt   one line per call with its arguments; activation codes appear only as labels
//   falhas.txt   one-shot faults, one a line: "<function or *> <fault> [argument]"
//   cfe.txt      what the equipment did, for a test to check against the till's rows: "emitido CFe<key>
//                <vCFe> <vTroco>" for each sale issued, "cancelado CFe<key> CFe<cancellation key>" for each
//                one cancelled
// Faults: sessao-errada, 11003, sem-separador, base64-invalido, xml-invalido, nitem-invalido,
// sem-declaracao, acentos, atraso <ms>, campos 27, erro <answer after the session>.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// C linkage keeps the names unmangled, so a program can look them up by their plain text; default
// visibility exports them even when the rest of the library is built hidden.
#define DLLSAT_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

namespace fs = std::filesystem;

// ---- State ------------------------------------------------------------------------------------------

const std::map<std::string, std::string> &valoresIniciais() {
    // Values that apply until estado.ini overrides them, key by key. All are text; the code that
    // needs a number converts it at the point of use, so "900004019" is padded or parsed there and
    // not here.
    static const std::map<std::string, std::string> v = {
        {"codigoAtivacao", "12345678"},
        {"codigoEmergencia", "87654321"},
        {"cnpjSoftwareHouse", "16716114000172"},
        {"signAC", ""}, // empty: any signature of the application is accepted
        {"cnpjEmitente", "11222333000181"},
        {"xNome", "EMITENTE DE TESTE LTDA"},
        {"xFant", "LOJA DE TESTE"},
        {"xLgr", "RUA DE TESTE"},
        {"nro", "100"},
        {"xCpl", ""},
        {"xBairro", "CENTRO"},
        {"xMun", "SAO PAULO"},
        {"CEP", "01310000"},
        {"cRegTrib", "1"},
        {"nserieSAT", "900004019"},
        {"cUF", "35"},
        {"tpAmb", "2"},
        {"nCFe", "0"},
        {"bloqueado", "0"},
        {"versaoSB", "01.00.00"},
        {"versaoLayout", "00.08"},
        {"ultimaChave", ""},
        {"ultimaCancelada", "0"},
        {"ultimoVCFe", ""},
        {"ultimoDestTag", ""},
        {"ultimoDestDoc", ""},
        {"ultimoDEmi", ""},
        {"ultimoHEmi", ""},
        {"ultimaEmissao", ""},
    };
    return v;
}

// Looks first at the environment variable, where an empty value counts as unset, then at the
// folder of the loaded library, and last at a path relative to the working directory.
std::string pastaEstado() {
    if (const char *p = std::getenv("ZV_DLLSAT_PASTA"); p && *p)
        return p;
    Dl_info info{};
    // dladdr reports which loaded object holds the given address. Passing this function's own
    // address therefore yields the path of this library and not that of the program that loaded
    // it.
    if (dladdr(reinterpret_cast<void *>(&pastaEstado), &info) && info.dli_fname)
        return (fs::path(info.dli_fname).parent_path() / "dllsat-estado").string();
    return "dllsat-estado";
}

// Settings, counters and files of the equipment, held under an exclusive lock for as long as the
// object lives. Each command builds one, so it reads what the last command of any process saved.
// Do not build a second one while the first is alive: it opens the lock file again, and flock
// would wait for the first to go, which in one thread is forever.
class Estado {
public:
    explicit Estado(std::string pasta) : pasta_(std::move(pasta)) {
        std::error_code ec;
        // The error_code overload reports failure without throwing, so no exception crosses into
        // the C caller from here. A folder that already exists is no error.
        fs::create_directories(fs::path(pasta_) / "sessoes", ec);
        // One call at a time across every process that loaded the library.
        trava_ = ::open((pasta_ + "/estado.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        // flock can be interrupted by a signal, so only EINTR tries again. If the lock file could
        // not be opened, the object goes on without a lock.
        if (trava_ >= 0)
            while (flock(trava_, LOCK_EX) != 0 && errno == EINTR) {
            }
        // The defaults go in first, so a key missing from the file keeps its initial value.
        valores_ = valoresIniciais();
        std::ifstream in(pasta_ + "/estado.ini");
        std::string linha;
        while (std::getline(in, linha)) {
            if (!linha.empty() && linha.back() == '\r')
                linha.pop_back();
            // Only the first "=" separates key and value, so a Base64 value that ends in "="
            // padding comes back whole.
            const auto igual = linha.find('=');
            if (igual != std::string::npos)
                valores_[linha.substr(0, igual)] = linha.substr(igual + 1);
        }
    }
    // Closing the descriptor is what releases the lock; it happens after the command has stored
    // its results.
    ~Estado() {
        if (trava_ >= 0)
            ::close(trava_);
    }
    Estado(const Estado &) = delete;
    Estado &operator=(const Estado &) = delete;

    // Gives a reference for reading and writing. An unknown key is created empty, and a later
    // gravar would write it out. Changes stay in memory until gravar is called.
    std::string &operator[](const std::string &chave) { return valores_[chave]; }
    const std::string &pasta() const { return pasta_; }

    void gravar() const {
        const std::string tmp = pasta_ + "/estado.ini.tmp";
        {
            // The file is written under a temporary name and renamed over the old one, so an
            // interrupted write leaves the previous estado.ini in place. The block closes the
            // stream before the rename.
            std::ofstream out(tmp, std::ios::trunc);
            for (const auto &[k, v] : valores_)
                out << k << '=' << v << '\n';
        }
        std::rename(tmp.c_str(), (pasta_ + "/estado.ini").c_str());
    }

    // One file per session number; a later command with the same number replaces the earlier
    // answer.
    void gravarSessao(int sessao, const std::string &resposta) const {
        std::ofstream out(pasta_ + "/sessoes/" + std::to_string(sessao) + ".txt",
                          std::ios::trunc | std::ios::binary);
        out << resposta;
    }
    // nullopt means the session was not stored, which is different from a stored answer that is
    // empty.
    std::optional<std::string> lerSessao(int sessao) const {
        std::ifstream in(pasta_ + "/sessoes/" + std::to_string(sessao) + ".txt", std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void anotar(const std::string &linha) const {
        // Opened in append mode for each line and closed on return, so the line is in the file
        // before the command itself starts.
        std::ofstream out(pasta_ + "/diario.txt", std::ios::app | std::ios::binary);
        out << linha << '\n';
    }
    void anotarCFe(const std::string &linha) const {
        std::ofstream out(pasta_ + "/cfe.txt", std::ios::app | std::ios::binary);
        out << linha << '\n';
    }

    // The first fault waiting for this function, removed from the script.
    std::vector<std::string> tomarFalha(const std::string &funcao) const {
        const std::string arquivo = pasta_ + "/falhas.txt";
        std::ifstream in(arquivo);
        if (!in)
            return {};
        std::vector<std::string> linhas;
        std::string linha;
        std::vector<std::string> achada;
        while (std::getline(in, linha)) {
            std::istringstream s(linha);
            std::string alvo;
            s >> alvo;
            // Only the first matching line is taken; later matches stay for later calls. The line
            // "EnviarDadosVenda atraso 500" gives {"atraso", "500"}, and "*" in the first word
            // matches whichever function is called next.
            if (achada.empty() && !alvo.empty() && (alvo == funcao || alvo == "*")) {
                std::string palavra;
                s >> palavra;
                achada.push_back(palavra);
                std::string resto;
                std::getline(s, resto);
                const auto ini = resto.find_first_not_of(' ');
                // The argument is the rest of the line after its leading spaces, so it may contain
                // spaces and bars. It is pushed even when empty, which gives a found fault two
                // elements.
                achada.push_back(ini == std::string::npos ? std::string() : resto.substr(ini));
                continue;
            }
            linhas.push_back(linha);
        }
        in.close();
        if (!achada.empty()) {
            // The script is rewritten only when a line was taken, and the input stream is closed
            // first because both use the same path.
            std::ofstream out(arquivo, std::ios::trunc);
            for (const auto &l : linhas)
                out << l << '\n';
        }
        return achada;
    }

private:
    std::string pasta_;
    std::map<std::string, std::string> valores_;
    int trava_ = -1;
};

// ---- Small helpers ----------------------------------------------------------------------------------

std::string texto(const char *p) {
    // Building a std::string from a null pointer is undefined, so a null argument from the caller
    // becomes an empty one here.
    return p ? std::string(p) : std::string();
}

// Drops all but the digits. Comparing the result with the original text is also how callers check
// that a field holds nothing else.
std::string digitos(const std::string &s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9')
            r.push_back(c);
    return r;
}

// Pads on the left up to the width but does not cut: zeros(7, 3) is "007", while a value longer
// than the width comes back whole and would shift a fixed layout such as the access key.
std::string zeros(long long valor, size_t tamanho) {
    std::string s = std::to_string(valor);
    return s.size() >= tamanho ? s : std::string(tamanho - s.size(), '0') + s;
}

std::string base64(const std::string &bytes) {
    // EVP_EncodeBlock writes four characters for each started group of three bytes and then a NUL.
    // The extra byte makes room for that NUL, and the resize below drops it: 4 bytes need 8
    // characters, so 9 are reserved.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
    out.resize(n);
    return out;
}

// Date and time come from a single clock reading. Using one Agora for the key, the ide group and
// the timestamp keeps them from disagreeing when a second or a day turns over in between.
struct Agora {
    std::string data, hora; // AAAAMMDD, HHMMSS
    std::string completo() const { return data + hora; }
};

// Uses local time, so the process time zone decides which date and hour are issued.
Agora agora() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char d[16], h[16];
    std::strftime(d, sizeof d, "%Y%m%d", &tm);
    std::strftime(h, sizeof h, "%H%M%S", &tm);
    return {d, h};
}

// Decimal text to an integer scaled by 10^casas (extra digits rounded half up); false when not a number.
bool lerDecimal(const std::string &s, int casas, int64_t &valor) {
    // valor is cleared before parsing and set only on success, so callers that ignore the result
    // get 0 for a missing or malformed element. Signs are refused along with all other characters
    // that are not digits or the first point.
    valor = 0;
    int64_t v = 0;
    // -1 means no decimal point has been met; from 0 on it counts the digits after the point.
    int decimais = -1;
    bool algum = false, sobe = false;
    for (char c : s) {
        if (c == '.' && decimais < 0) {
            decimais = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        algum = true;
        // Once casas decimals are kept, only the next digit decides the rounding. "1.2355" with
        // two places keeps 123, the first 5 sets sobe, the last 5 is only counted, and the result
        // is 124.
        if (decimais >= casas) {
            if (decimais == casas)
                sobe = c >= '5';
            decimais++;
            continue;
        }
        v = v * 10 + (c - '0');
        if (decimais >= 0)
            decimais++;
    }
    if (!algum)
        return false;
    // Fills up the places the text did not have: "1.5" with four places has v = 15 and one
    // decimal, so three multiplications give 15000. A text without a point starts from zero
    // decimals.
    for (int d = std::max(decimais, 0); d < casas; ++d)
        v *= 10;
    valor = v + (sobe ? 1 : 0);
    return true;
}

// a / b rounded half up (both non-negative).
int64_t dividir(__int128 a, __int128 b) {
    // Adding half the divisor before the integer division does the rounding: 1500 / 1000 becomes
    // 2000 / 1000 = 2, while 1499 gives 1. The 128-bit arguments leave room for the product of two
    // scaled amounts; callers must cast one factor before multiplying.
    return static_cast<int64_t>((a + b / 2) / b);
}

// An item's gross value in cents, qCom (4 places) times vUnCom (3 places), by the item's own rule: "A"
// rounds by ABNT NBR 5891 (a digit 5 followed by nothing but zeros raises the kept digit only when that
// digit is odd), "T" truncates.
int64_t valorBruto(int64_t q, int64_t v, bool truncar) {
    // Four plus three places make seven in the product, and cents keep two, so five digits are cut
    // off: hence 10^5.
    constexpr __int128 corte = 100000;
    const __int128 produto = __int128(q) * v;
    const __int128 quociente = produto / corte, resto = produto % corte;
    if (truncar || 2 * resto < corte)
        return static_cast<int64_t>(quociente);
    if (2 * resto > corte)
        return static_cast<int64_t>(quociente + 1);
    // An exact tie goes to the even cent. 1.5000 x 0.330 is 15000 x 330 = 4950000, quotient 49
    // with rest 50000, and 49 is odd, so it becomes 50. With 0.430 the quotient is 64 and stays
    // 64. Truncation would give 49 and 64.
    return static_cast<int64_t>(quociente + (quociente % 2));
}

// The sign is taken off first because integer division would lose it for small amounts: -5 / 100
// is 0, yet the text has to be "-0.05".
std::string centavos(int64_t c) {
    const bool negativo = c < 0;
    if (negativo)
        c = -c;
    return (negativo ? "-" : "") + std::to_string(c / 100) + "." + zeros(c % 100, 2);
}

// ---- Keys and signatures ----------------------------------------------------------------------------

int digitoVerificador(const std::string &chave43) {
    // Modulo 11 check digit: the digits are weighted 2 to 9 from the right, starting over at 2
    // after 9. A remainder of 5 gives 11 - 5 = 6; remainders 0 and 1 would give 11 and 10, which
    // do not fit one digit, and become 0. The key must hold digits only.
    int soma = 0, peso = 2;
    for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int dv = 11 - soma % 11;
    return dv >= 10 ? 0 : dv;
}

// Owns the private key and the certificate that sign the documents, read from paths fixed when the
// library is built. A file that cannot be opened or parsed leaves its pointer null. Callers must
// check ok() before assinar or certificadoBase64, which use the pointers without testing them.
struct Assinante {
    EVP_PKEY *chave = nullptr;
    X509 *certificado = nullptr;
    Assinante() {
        if (FILE *f = std::fopen(DLLSAT_CHAVE, "r")) {
            chave = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
            std::fclose(f);
        }
        if (FILE *f = std::fopen(DLLSAT_CERTIFICADO, "r")) {
            certificado = PEM_read_X509(f, nullptr, nullptr, nullptr);
            std::fclose(f);
        }
    }
    ~Assinante() {
        EVP_PKEY_free(chave);
        X509_free(certificado);
    }
    // A copy would free the same key and certificate twice.
    Assinante(const Assinante &) = delete;
    Assinante &operator=(const Assinante &) = delete;
    bool ok() const { return chave && certificado; }

    // RSA with SHA-256, Base64.
    std::string assinar(const std::string &dados) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        size_t tamanho = 0;
        // The first EVP_DigestSign, without an output buffer, only asks for the largest signature
        // size; the second one signs. A failure at any of these steps returns an empty string.
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave) != 1 ||
            EVP_DigestSign(ctx.get(), nullptr, &tamanho,
                           reinterpret_cast<const unsigned char *>(dados.data()), dados.size()) != 1)
            return {};
        std::string sig(tamanho, '\0');
        if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &tamanho,
                           reinterpret_cast<const unsigned char *>(dados.data()), dados.size()) != 1)
            return {};
        // The second call stores the real length in tamanho, which may be below the size first
        // reported.
        sig.resize(tamanho);
        return base64(sig);
    }
    std::string certificadoBase64() const {
        unsigned char *der = nullptr;
        // With a null der, i2d_X509 allocates the buffer itself, so it has to be given back with
        // OPENSSL_free.
        const int n = i2d_X509(certificado, &der);
        std::string r = n > 0 ? base64(std::string(reinterpret_cast<char *>(der), n)) : std::string();
        OPENSSL_free(der);
        return r;
    }
    // Writes a certificate date as fourteen digits in GMT, without converting it to local time; a
    // null or unreadable date gives an empty text.
    static std::string data(const ASN1_TIME *t) {
        std::tm tm{};
        if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
            return {};
        char s[32];
        std::strftime(s, sizeof s, "%Y%m%d%H%M%S", &tm);
        return s;
    }
};

// Digests the raw bytes and encodes the 32-byte result, which makes 44 characters.
std::string sha256Base64(const std::string &dados) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(dados.data(), dados.size(), md, &n, EVP_sha256(), nullptr);
    return base64(std::string(reinterpret_cast<char *>(md), n));
}

// ---- XML --------------------------------------------------------------------------------------------

struct LiberaDoc {
    // Freeing the document frees every node linked into it. The raw xmlNode pointers used
    // throughout are therefore borrowed and valid only while their Doc lives.
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

// Returns a null Doc for malformed text. NOBLANKS drops whitespace-only nodes, so the indentation
// of the request is not copied into the signed document. NONET forbids network access, and the
// other two options keep libxml2 from printing its messages.
Doc lerXml(const std::string &xml) {
    return Doc(xmlReadMemory(xml.data(), int(xml.size()), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS));
}

std::string nome(xmlNode *n) {
    return n ? reinterpret_cast<const char *>(n->name) : "";
}

// Looks at direct children only and returns the first match. A null parent gives null, so calls
// can be nested, as in filho(filho(det, "imposto"), "ISSQN"), with a single check at the end.
xmlNode *filho(xmlNode *pai, const char *nomeFilho) {
    for (xmlNode *n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nome(n) == nomeFilho)
            return n;
    return nullptr;
}

// Joins the text of the node and its descendants. libxml2 allocates the returned string, hence the
// xmlFree once it is copied.
std::string conteudo(xmlNode *n) {
    if (!n)
        return {};
    xmlChar *c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char *>(c) : "";
    xmlFree(c);
    return r;
}

// A missing element and an empty one both give "", so a caller that has to tell them apart must
// use filho.
std::string valorDe(xmlNode *pai, const char *nomeFilho) {
    return conteudo(filho(pai, nomeFilho));
}

std::string atributo(xmlNode *n, const char *nomeAtributo) {
    xmlChar *c = n ? xmlGetProp(n, BAD_CAST nomeAtributo) : nullptr;
    std::string r = c ? reinterpret_cast<const char *>(c) : "";
    xmlFree(c);
    return r;
}

// xmlNewTextChild escapes characters such as "&" in the value, whereas xmlNewChild expects content
// that is already escaped. Free text such as a trade name has to go through here.
xmlNode *novo(xmlNode *pai, const char *nomeNo, const std::string &valor) {
    return xmlNewTextChild(pai, nullptr, BAD_CAST nomeNo, BAD_CAST valor.c_str());
}

// Makes a deep copy that belongs to the target's document; the source tree keeps its own nodes. A
// null origem is ignored, which is how optional elements are carried over without a test at each
// call.
xmlNode *copiar(xmlNode *pai, xmlNode *origem) {
    return origem ? xmlAddChild(pai, xmlDocCopyNode(origem, pai->doc, 1)) : nullptr;
}

// Canonical (inclusive C14N 1.0) form of an element that carries no namespace of its ancestors.
std::string canonico(xmlNode *elemento) {
    // The element becomes the root of a temporary document, so canonicalizing the whole document
    // yields just this element. The copy leaves the original tree untouched.
    Doc d(xmlNewDoc(BAD_CAST "1.0"));
    xmlDocSetRootElement(d.get(), xmlDocCopyNode(elemento, d.get(), 1));
    xmlChar *out = nullptr;
    const int n = xmlC14NDocDumpMemory(d.get(), nullptr, XML_C14N_1_0, nullptr, 0, &out);
    std::string r = n > 0 ? std::string(reinterpret_cast<char *>(out), n) : std::string();
    xmlFree(out);
    return r;
}

// Neither path indents the output. That matters because whitespace added after the digest was
// taken would change the content of infCFe and break its signature.
std::string serializar(xmlDoc *d, bool declaracao) {
    if (!declaracao) {
        xmlBuffer *buf = xmlBufferCreate();
        xmlNodeDump(buf, d, xmlDocGetRootElement(d), 0, 0);
        std::string r(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
        xmlBufferFree(buf);
        return r;
    }
    xmlChar *out = nullptr;
    int n = 0;
    // This call writes the XML declaration and ends the text with a newline, which
    // assinarDocumento strips afterwards.
    xmlDocDumpMemoryEnc(d, &out, &n, "UTF-8");
    std::string r(reinterpret_cast<char *>(out), n);
    xmlFree(out);
    return r;
}

const char *const kDsig = "http://www.w3.org/2000/09/xmldsig#";

// Enveloped XML-DSig of infCFe (C14N, RSA-SHA256) appended to the document's text.
std::string assinarDocumento(xmlDoc *d, const Assinante &a, bool declaracao) {
    xmlNode *raiz = xmlDocGetRootElement(d);
    // The Id attribute read here becomes the Reference URI, so the caller must have set it on
    // infCFe. The digest covers infCFe alone; Signature is added beside it, so inserting it leaves
    // the digest valid.
    xmlNode *inf = filho(raiz, "infCFe");
    const std::string id = atributo(inf, "Id");
    // SignedInfo is written by hand already in canonical form, with double quotes and with
    // separate closing tags in place of self-closing ones. Its canonical version then needs only
    // the namespace added. Changing the layout of this text would make the signature fail for a
    // verifier that canonicalizes it.
    const std::string signedInfo =
        std::string("<SignedInfo><CanonicalizationMethod "
                    "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
                    "</CanonicalizationMethod><SignatureMethod "
                    "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"></SignatureMethod>"
                    "<Reference URI=\"#") +
        id +
        "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\">"
        "</Transform><Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform>"
        "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"></DigestMethod>"
        "<DigestValue>" +
        sha256Base64(canonico(inf)) + "</DigestValue></Reference></SignedInfo>";
    // Inside Signature the default namespace is the signature's: the canonical form carries it.
    const std::string signedInfoCanonico =
        "<SignedInfo xmlns=\"" + std::string(kDsig) + "\"" + signedInfo.substr(std::strlen("<SignedInfo"));
    // The signature is computed over the text that carries the namespace, while the embedded
    // SignedInfo goes without it, because there it inherits the namespace from Signature.
    const std::string assinatura =
        "<Signature xmlns=\"" + std::string(kDsig) + "\">" + signedInfo + "<SignatureValue>" +
        a.assinar(signedInfoCanonico) + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" +
        a.certificadoBase64() + "</X509Certificate></X509Data></KeyInfo></Signature>";
    std::string xml = serializar(d, declaracao);
    const std::string fim = "</" + nome(raiz) + ">";
    // The search runs from the end to find the closing tag of the root, so Signature becomes its
    // last child.
    const auto pos = xml.rfind(fim);
    if (pos != std::string::npos)
        xml.insert(pos, assinatura);
    while (!xml.empty() && (xml.back() == '\n' || xml.back() == '\r'))
        xml.pop_back();
    return xml;
}

// ---- Answers ----------------------------------------------------------------------------------------

std::string junta(const std::vector<std::string> &campos) {
    // Joins with bars and does not escape them, so a value with a bar in it would shift the fields
    // after it.
    std::string r;
    for (size_t i = 0; i < campos.size(); ++i)
        r += (i ? "|" : "") + campos[i];
    return r;
}

// Starts with one empty field and adds one per bar, so empty fields keep their place and
// junta(separar(s)) gives back s.
std::vector<std::string> separar(const std::string &s) {
    std::vector<std::string> r(1);
    for (char c : s) {
        if (c == '|')
            r.emplace_back();
        else
            r.back().push_back(c);
    }
    return r;
}

// Builds the six-field answer without payload: session, code, second code, message and the two
// SEFAZ fields. Despite the name it also serves successes, such as "13000" or "16000".
std::string erro(int sessao, const char *codigo, const char *cod, const std::string &mensagem,
                 const std::string &codSefaz = "", const std::string &msgSefaz = "") {
    return junta({std::to_string(sessao), codigo, cod, mensagem, codSefaz, msgSefaz});
}

// Activation codes appear in the journal only as labels: "<atual>" for the stored code, "<cN>" for the
// N-th other value met in the call, so argument orders show without the secret.
class Rotulos {
public:
    explicit Rotulos(std::string atual) : atual_(std::move(atual)) {}
    std::string operator()(const std::string &codigo) {
        // One object labels all arguments of a call, so equal values share a label. A new code and
        // a matching confirmation both show as "<c1>", while a mismatch shows "<c1>" and "<c2>".
        if (codigo == atual_)
            return "<atual>";
        for (size_t i = 0; i < vistos_.size(); ++i)
            if (vistos_[i] == codigo)
                return "<c" + std::to_string(i + 1) + ">";
        vistos_.push_back(codigo);
        return "<c" + std::to_string(vistos_.size()) + ">";
    }

private:
    std::string atual_;
    std::vector<std::string> vistos_;
};

// The Estado here is destroyed on return, which frees the lock. Exported functions must therefore
// call this before comando, which takes the lock again; calling it from inside a command would
// wait on that command's own lock. The label "<atual>" refers to the code stored before the
// command runs.
Rotulos rotulos() {
    Estado e(pastaEstado());
    return Rotulos(e["codigoAtivacao"]);
}

// Records only the size of a large argument, which keeps XML with its line breaks out of the
// one-line journal.
std::string tamanho(const char *nomeArg, const std::string &v) {
    return std::string(nomeArg) + "(" + std::to_string(v.size()) + " bytes)";
}

// ---- The sale ---------------------------------------------------------------------------------------

struct Item {
    // Amounts in cents. vItem is vProd - vDesc + vOutro, before the shares of the subtotal
    // discount and surcharge, which are kept apart in vRatDesc and vRatAcr.
    int64_t vProd = 0, vDesc = 0, vOutro = 0, vItem = 0, vRatDesc = 0, vRatAcr = 0;
    bool issqn = false;
};

// What emitir hands back besides the signed text. venda puts most of it in its answer and stores
// the rest for a later cancellation, which works from the stored values. When a rejection was set,
// the object is only partly filled and must not be used.
struct Emissao {
    std::string xml;   // the signed CF-e
    std::string chave; // 44 digits
    std::string vCFe;
    std::string vTroco;
    std::string doc; // consumer's CPF or CNPJ
    std::string destTag;
    std::string timestamp;
    std::string qrcode;
    std::string dEmi, hEmi;
};

// Holds a code, a bar and a message. venda cuts it at fixed positions, substr(0, 4) and substr(5),
// so the code has to be exactly four characters long.
struct Rejeicao {
    std::string resposta;
};

// Value of a tax group: a rate over a base, or a quantity times a value per unit.
int64_t valorTributo(xmlNode *g, const char *aliquota, bool &temBase) {
    int64_t vBC = 0, p = 0, q = 0, a = 0;
    // The rate is a fraction with four places. A base of 10.00 at 0.0165 is 1000 x 165 = 165000,
    // and dividing by 10000 with rounding gives 17 cents.
    if (lerDecimal(valorDe(g, "vBC"), 2, vBC) && lerDecimal(valorDe(g, aliquota), 4, p)) {
        temBase = true;
        return dividir(__int128(vBC) * p, 10000);
    }
    // Quantity and value per unit have four places each, eight together, so dividing by 10^6
    // leaves cents: 2.0000 x 0.1500 is 20000 x 1500 = 30000000, or 30 cents.
    if (lerDecimal(valorDe(g, "qBCProd"), 4, q) && lerDecimal(valorDe(g, "vAliqProd"), 4, a)) {
        temBase = true;
        return dividir(__int128(q) * a, 1000000);
    }
    // A group with neither pair of elements carries no tax to compute; temBase tells the caller to
    // add no value element, which a plain 0 could not express.
    temBase = false;
    return 0;
}

// Copies a tax group, adding the computed value after the element named `depois` (or at the end).
xmlNode *
copiarGrupo(xmlNode *pai, xmlNode *g,
            const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> &inserir) {
    // Elements keep the order of the input, and each computed one goes in directly after its named
    // neighbour. A neighbour absent from the group inserts nothing. Only the top level is walked;
    // each child is copied with all it contains.
    xmlNode *copia = xmlNewChild(pai, nullptr, g->name, nullptr);
    for (xmlNode *n = g->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        copiar(copia, n);
        for (const auto &[depois, novoNo] : inserir)
            if (depois == nome(n))
                novo(copia, novoNo.first.c_str(), novoNo.second);
    }
    return copia;
}

// Sums in cents over all items. The first row feeds ICMSTot and the second ISSQNtot: an item with
// an ISSQN group adds its PIS and COFINS to the second, any other item to the first.
struct Totais {
    int64_t vICMS = 0, vProd = 0, vDesc = 0, vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0, vOutro = 0;
    int64_t issBC = 0, vISS = 0, issPIS = 0, issCOFINS = 0, issPISST = 0, issCOFINSST = 0;
    bool temISSQN = false;
};

// PIS/COFINS groups (and their ST twins): the value is added after the rate or the value per unit.
void copiarPisCofins(xmlNode *impostoSaida, xmlNode *grupo, const char *prefixo, int64_t &soma) {
    // PIS and COFINS wrap one more level, a subgroup that holds the rate, while PISST and COFINSST
    // hold it directly. Both shapes go through tratar. The prefix is "PIS" for PIS and PISST
    // alike, so the elements are named pPIS and vPIS in either.
    xmlNode *saida = xmlNewChild(impostoSaida, nullptr, grupo->name, nullptr);
    const std::string pAliq = std::string("p") + prefixo;
    const std::string vNome = std::string("v") + prefixo;
    auto tratar = [&](xmlNode *g, xmlNode *destino) {
        bool tem = false;
        const int64_t v = valorTributo(g, pAliq.c_str(), tem);
        for (xmlNode *n = g->children; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            copiar(destino, n);
            // The value follows pPIS or pCOFINS when a rate was used, or vAliqProd when a value
            // per unit was. Without a base nothing is added, and the group is copied as it came.
            if (tem && (nome(n) == pAliq || nome(n) == "vAliqProd"))
                novo(destino, vNome.c_str(), centavos(v));
        }
        // Adds to the caller's counter, so the amounts of several subgroups accumulate.
        soma += v;
    };
    const std::string g = nome(grupo);
    if (g == "PISST" || g == "COFINSST") {
        tratar(grupo, saida);
        return;
    }
    for (xmlNode *sub = grupo->children; sub; sub = sub->next)
        if (sub->type == XML_ELEMENT_NODE)
            tratar(sub, xmlNewChild(saida, nullptr, sub->name, nullptr));
}

// Builds and signs the whole sale from the request's infCFe. Totals need all items first, and the
// QR-code signature needs the total, so the steps run in that order. On a rejection rej is set and
// the counter in e is left alone; on success only memory changes, and venda calls gravar.
Emissao emitir(Estado &e, const Assinante &a, xmlNode *entradaInf, bool teste, bool declaracao,
               std::optional<Rejeicao> &rej) {
    xmlNode *ideIn = filho(entradaInf, "ide");
    xmlNode *emitIn = filho(entradaInf, "emit");
    const Agora t = agora();

    Emissao em;
    long long nCFe = std::atoll(e["nCFe"].c_str()) + 1;
    // The number has six digits in the key, so after 999999 it starts again at 1.
    if (nCFe > 999999)
        nCFe = 1;
    unsigned char r[4];
    RAND_bytes(r, sizeof r);
    // Three random bytes make a number up to 16777215, which the remainder brings down to six
    // digits.
    const long long cNF = ((long long)r[0] << 16 | r[1] << 8 | r[2]) % 1000000;
    const std::string cnpj = e["cnpjEmitente"];
    // The 43 digits are state 2, year and month 4, CNPJ 14, model 2, serial 9, number 6 and random
    // code 6. From the date "20250314", substr(2, 4) takes "2503". A test sale carries number
    // 000000. Each part must have its exact width, or the check digit and all readers of the key
    // go wrong.
    std::string chave43 = zeros(std::atoi(e["cUF"].c_str()), 2) + t.data.substr(2, 4) + cnpj + "59" +
                          zeros(std::atoll(e["nserieSAT"].c_str()), 9) + zeros(teste ? 0 : nCFe, 6) +
                          zeros(cNF, 6);
    const int cDV = digitoVerificador(chave43);
    em.chave = chave43 + std::to_string(cDV);
    em.dEmi = t.data;
    em.hEmi = t.hora;
    em.timestamp = t.completo();

    Doc d(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode *raiz = xmlNewNode(nullptr, BAD_CAST "CFe");
    xmlDocSetRootElement(d.get(), raiz);
    xmlNode *inf = xmlNewChild(raiz, nullptr, BAD_CAST "infCFe", nullptr);
    // assinarDocumento reads this Id back to point the signature at infCFe.
    xmlNewProp(inf, BAD_CAST "Id", BAD_CAST("CFe" + em.chave).c_str());
    const std::string versao = atributo(entradaInf, "versaoDadosEnt");
    xmlNewProp(inf, BAD_CAST "versao", BAD_CAST versao.c_str());
    xmlNewProp(inf, BAD_CAST "versaoDadosEnt", BAD_CAST versao.c_str());
    xmlNewProp(inf, BAD_CAST "versaoSB", BAD_CAST "010000");

    xmlNode *ide = xmlNewChild(inf, nullptr, BAD_CAST "ide", nullptr);
    novo(ide, "cUF", zeros(std::atoi(e["cUF"].c_str()), 2));
    novo(ide, "cNF", zeros(cNF, 6));
    novo(ide, "mod", "59");
    novo(ide, "nserieSAT", zeros(std::atoll(e["nserieSAT"].c_str()), 9));
    novo(ide, "nCFe", zeros(teste ? 0 : nCFe, 6));
    novo(ide, "dEmi", t.data);
    novo(ide, "hEmi", t.hora);
    novo(ide, "cDV", std::to_string(cDV));
    novo(ide, "tpAmb", e["tpAmb"]);
    novo(ide, "CNPJ", valorDe(ideIn, "CNPJ"));
    novo(ide, "signAC", valorDe(ideIn, "signAC"));
    // The element is created empty here to hold its place in the order; its content needs the
    // total and is set near the end.
    xmlNode *qr = novo(ide, "assinaturaQRCODE", "");
    novo(ide, "numeroCaixa", zeros(std::atoi(valorDe(ideIn, "numeroCaixa").c_str()), 3));

    xmlNode *emit = xmlNewChild(inf, nullptr, BAD_CAST "emit", nullptr);
    novo(emit, "CNPJ", cnpj);
    novo(emit, "xNome", e["xNome"]);
    novo(emit, "xFant", e["xFant"]);
    xmlNode *ender = xmlNewChild(emit, nullptr, BAD_CAST "enderEmit", nullptr);
    // Only address parts with a value are written, so xCpl, empty by default, produces no element.
    for (const char *campo : {"xLgr", "nro", "xCpl", "xBairro", "xMun", "CEP"})
        if (!e[campo].empty())
            novo(ender, campo, e[campo]);
    novo(emit, "IE", valorDe(emitIn, "IE"));
    if (xmlNode *im = filho(emitIn, "IM"))
        copiar(emit, im);
    novo(emit, "cRegTrib", e["cRegTrib"]);
    if (xmlNode *c = filho(emitIn, "cRegTribISSQN"))
        copiar(emit, c);
    novo(emit, "indRatISSQN", valorDe(emitIn, "indRatISSQN"));

    // The dest group is written even when the request names no consumer.
    xmlNode *dest = xmlNewChild(inf, nullptr, BAD_CAST "dest", nullptr);
    if (xmlNode *destIn = filho(entradaInf, "dest"))
        for (xmlNode *n = destIn->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE) {
                copiar(dest, n);
                if (nome(n) == "CPF" || nome(n) == "CNPJ") {
                    // Tag and number are both kept, because the cancellation has to repeat the
                    // same element, CPF or CNPJ.
                    em.destTag = nome(n);
                    em.doc = conteudo(n);
                }
            }
    if (xmlNode *ent = filho(entradaInf, "entrega"))
        copiar(inf, ent);

    // Items: values first, then the subtotal discount or surcharge spread over them.
    std::vector<xmlNode *> dets;
    for (xmlNode *n = entradaInf->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nome(n) == "det")
            dets.push_back(n);
    if (dets.empty()) {
        rej = Rejeicao{"1016|Rejeição: CF-e sem itens"};
        return em;
    }
    std::vector<Item> itens(dets.size());
    int64_t somaItens = 0;
    for (size_t i = 0; i < dets.size(); ++i) {
        xmlNode *prod = filho(dets[i], "prod");
        int64_t q = 0, v = 0;
        // The message names the item by its position counted from 1 and not by its nItem
        // attribute.
        if (!lerDecimal(valorDe(prod, "qCom"), 4, q) || !lerDecimal(valorDe(prod, "vUnCom"), 3, v)) {
            rej = Rejeicao{"1999|Rejeição: quantidade ou valor unitário inválido no item " +
                           std::to_string(i + 1)};
            return em;
        }
        const std::string regra = valorDe(prod, "indRegra");
        if (regra != "A" && regra != "T") {
            rej = Rejeicao{"1999|Rejeição: indicador da regra de cálculo inválido no item " +
                           std::to_string(i + 1)};
            return em;
        }
        Item &it = itens[i];
        it.vProd = valorBruto(q, v, regra == "T");
        // Absent vDesc and vOutro count as zero, since lerDecimal clears the target before it
        // fails.
        lerDecimal(valorDe(prod, "vDesc"), 2, it.vDesc);
        lerDecimal(valorDe(prod, "vOutro"), 2, it.vOutro);
        it.vItem = it.vProd - it.vDesc + it.vOutro;
        it.issqn = filho(filho(dets[i], "imposto"), "ISSQN") != nullptr;
        somaItens += it.vItem;
    }
    xmlNode *totalIn = filho(entradaInf, "total");
    xmlNode *descAcr = filho(totalIn, "DescAcrEntr");
    int64_t vDescSubtot = 0, vAcresSubtot = 0;
    lerDecimal(valorDe(descAcr, "vDescSubtot"), 2, vDescSubtot);
    lerDecimal(valorDe(descAcr, "vAcresSubtot"), 2, vAcresSubtot);
    // Spreads a subtotal amount over the items in proportion to vItem. The last item takes what is
    // left, so the shares add up exactly: 100 cents over 333, 333 and 334 gives 33, 33 and 34. The
    // somaItens test also prevents a division by zero.
    auto ratear = [&](int64_t total, int64_t Item::*campo) {
        if (total == 0 || somaItens <= 0)
            return;
        int64_t distribuido = 0;
        for (size_t i = 0; i < itens.size(); ++i) {
            const int64_t parte = i + 1 == itens.size()
                                      ? total - distribuido
                                      : dividir(__int128(total) * itens[i].vItem, somaItens);
            itens[i].*campo = parte;
            distribuido += parte;
        }
    };
    ratear(vDescSubtot, &Item::vRatDesc);
    ratear(vAcresSubtot, &Item::vRatAcr);

    Totais tot;
    // A second pass is needed because an item's share depends on the sum of all items, known only
    // after the first.
    for (size_t i = 0; i < dets.size(); ++i) {
        const Item &it = itens[i];
        xmlNode *det = xmlNewChild(inf, nullptr, BAD_CAST "det", nullptr);
        xmlNewProp(det, BAD_CAST "nItem", BAD_CAST atributo(dets[i], "nItem").c_str());
        xmlNode *prodIn = filho(dets[i], "prod");
        xmlNode *prod = xmlNewChild(det, nullptr, BAD_CAST "prod", nullptr);
        // The list fixes the order of the output whatever the order of the request; elements the
        // request lacks are skipped by copiar.
        for (const char *campo : {"cProd", "cEAN", "xProd", "NCM", "CEST", "CFOP", "uCom", "qCom", "vUnCom"})
            copiar(prod, filho(prodIn, campo));
        novo(prod, "vProd", centavos(it.vProd));
        copiar(prod, filho(prodIn, "indRegra"));
        copiar(prod, filho(prodIn, "vDesc"));
        copiar(prod, filho(prodIn, "vOutro"));
        novo(prod, "vItem", centavos(it.vItem));
        if (it.vRatDesc)
            novo(prod, "vRatDesc", centavos(it.vRatDesc));
        if (it.vRatAcr)
            novo(prod, "vRatAcr", centavos(it.vRatAcr));
        for (xmlNode *n = prodIn ? prodIn->children : nullptr; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && nome(n) == "obsFiscoDet")
                copiar(prod, n);

        // The base of ICMS and ISSQN is the item after its share of the subtotal discount and
        // surcharge.
        const int64_t base = it.vItem - it.vRatDesc + it.vRatAcr;
        xmlNode *impIn = filho(dets[i], "imposto");
        xmlNode *imp = xmlNewChild(det, nullptr, BAD_CAST "imposto", nullptr);
        copiar(imp, filho(impIn, "vItem12741"));
        int64_t vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0;
        if (xmlNode *icmsIn = filho(impIn, "ICMS")) {
            xmlNode *icms = xmlNewChild(imp, nullptr, BAD_CAST "ICMS", nullptr);
            for (xmlNode *g = icmsIn->children; g; g = g->next) {
                if (g->type != XML_ELEMENT_NODE)
                    continue;
                int64_t p = 0;
                // pICMS is a percentage with two places, unlike the PIS and COFINS rates, which
                // are fractions. 10.00 at 18.00 is 1000 x 1800 / 10000 = 180 cents. Groups without
                // a rate are copied unchanged.
                if (lerDecimal(valorDe(g, "pICMS"), 2, p)) {
                    const int64_t vICMS = dividir(__int128(base) * p, 10000);
                    tot.vICMS += vICMS;
                    copiarGrupo(icms, g, {{"pICMS", {"vICMS", centavos(vICMS)}}});
                } else {
                    copiar(icms, g);
                }
            }
        }
        // The table's order is the order of the groups in the output. Each row names the group,
        // the prefix of its elements and the counter that receives its value; the four counters
        // start from zero for each item.
        for (const auto &[grupo, prefixo, soma] :
             std::initializer_list<std::tuple<const char *, const char *, int64_t *>>{
                 {"PIS", "PIS", &vPIS},
                 {"PISST", "PIS", &vPISST},
                 {"COFINS", "COFINS", &vCOFINS},
                 {"COFINSST", "COFINS", &vCOFINSST}}) {
            if (xmlNode *g = filho(impIn, grupo))
                copiarPisCofins(imp, g, prefixo, *soma);
        }
        if (xmlNode *iss = filho(impIn, "ISSQN")) {
            int64_t deducao = 0, aliq = 0;
            lerDecimal(valorDe(iss, "vDeducISSQN"), 2, deducao);
            lerDecimal(valorDe(iss, "vAliq"), 2, aliq);
            // Deductions come off the base first. A rate of 5.00 on 20.00 is 2000 x 500 / 10000 =
            // 100 cents.
            const int64_t vBC = base - deducao;
            const int64_t vISS = dividir(__int128(vBC) * aliq, 10000);
            copiarGrupo(imp, iss,
                        {{"vDeducISSQN", {"vBC", centavos(vBC)}}, {"vAliq", {"vISSQN", centavos(vISS)}}});
            tot.temISSQN = true;
            tot.issBC += vBC;
            tot.vISS += vISS;
            tot.issPIS += vPIS;
            tot.issCOFINS += vCOFINS;
            tot.issPISST += vPISST;
            tot.issCOFINSST += vCOFINSST;
        } else {
            tot.vProd += it.vProd;
            tot.vDesc += it.vDesc;
            tot.vOutro += it.vOutro;
            tot.vPIS += vPIS;
            tot.vCOFINS += vCOFINS;
            tot.vPISST += vPISST;
            tot.vCOFINSST += vCOFINSST;
        }
        copiar(det, filho(dets[i], "infAdProd"));
    }

    // Equals the sum of the items after their shares, because ratear hands out each subtotal
    // amount without a remainder.
    const int64_t vCFe = somaItens - vDescSubtot + vAcresSubtot;
    em.vCFe = centavos(vCFe);
    xmlNode *total = xmlNewChild(inf, nullptr, BAD_CAST "total", nullptr);
    xmlNode *icmsTot = xmlNewChild(total, nullptr, BAD_CAST "ICMSTot", nullptr);
    novo(icmsTot, "vICMS", centavos(tot.vICMS));
    novo(icmsTot, "vProd", centavos(tot.vProd));
    novo(icmsTot, "vDesc", centavos(tot.vDesc));
    novo(icmsTot, "vPIS", centavos(tot.vPIS));
    novo(icmsTot, "vCOFINS", centavos(tot.vCOFINS));
    novo(icmsTot, "vPISST", centavos(tot.vPISST));
    novo(icmsTot, "vCOFINSST", centavos(tot.vCOFINSST));
    novo(icmsTot, "vOutro", centavos(tot.vOutro));
    novo(total, "vCFe", em.vCFe);
    // Written only when at least one item carried an ISSQN group, even if its amounts are zero.
    if (tot.temISSQN) {
        xmlNode *issTot = xmlNewChild(total, nullptr, BAD_CAST "ISSQNtot", nullptr);
        novo(issTot, "vBC", centavos(tot.issBC));
        novo(issTot, "vISS", centavos(tot.vISS));
        novo(issTot, "vPIS", centavos(tot.issPIS));
        novo(issTot, "vCOFINS", centavos(tot.issCOFINS));
        novo(issTot, "vPISST", centavos(tot.issPISST));
        novo(issTot, "vCOFINSST", centavos(tot.issCOFINSST));
    }
    copiar(total, descAcr);
    copiar(total, filho(totalIn, "vCFeLei12741"));

    xmlNode *pgto = xmlNewChild(inf, nullptr, BAD_CAST "pgto", nullptr);
    int64_t pago = 0;
    if (xmlNode *pgtoIn = filho(entradaInf, "pgto"))
        for (xmlNode *mp = pgtoIn->children; mp; mp = mp->next)
            if (mp->type == XML_ELEMENT_NODE && nome(mp) == "MP") {
                int64_t v = 0;
                lerDecimal(valorDe(mp, "vMP"), 2, v);
                pago += v;
                copiar(pgto, mp);
            }
    // Checked against the computed total and not against one the caller states. The document built
    // so far is released with its Doc.
    if (pago < vCFe) {
        rej = Rejeicao{"1804|Rejeição: Valor total dos pagamentos inferior ao valor do CF-e"};
        return em;
    }
    // The change is written even when it is "0.00".
    em.vTroco = centavos(pago - vCFe);
    novo(pgto, "vTroco", em.vTroco);
    if (xmlNode *adic = filho(entradaInf, "infAdic"))
        copiar(inf, adic);

    // The QR-code signature covers key, date and time, total and the consumer's document.
    em.qrcode = a.assinar(em.chave + em.timestamp + em.vCFe + em.doc);
    // Has to come before assinarDocumento, whose digest covers all of infCFe, this element
    // included.
    xmlNodeSetContent(qr, BAD_CAST em.qrcode.c_str());
    em.xml = assinarDocumento(d.get(), a, declaracao);
    // A test sale or a rejected one uses up no number.
    if (!teste)
        e["nCFe"] = std::to_string(nCFe);
    return em;
}

// ---- Command frame ----------------------------------------------------------------------------------

// Each function's answer stays valid until that function is called again.
std::string &buffer(int i) {
    // One string per exported function. The index each of them passes to comando must be its own
    // and below 15, or two functions would overwrite each other's answer.
    static std::array<std::string, 15> b;
    return b[i];
}

const char *devolver(int i, std::string resposta) {
    buffer(i) = std::move(resposta);
    return buffer(i).c_str();
}

// An index past the last field leaves the answer as it was, so short error answers pass through.
std::string trocarCampo(const std::string &resposta, size_t indice, const std::string &valor) {
    auto campos = separar(resposta);
    if (indice < campos.size())
        campos[indice] = valor;
    return junta(campos);
}

// Runs one command: journal, fault script, the command itself, the session store, the fault's effect.
template <class F>
const char *comando(int indice, const char *funcao, int sessao, const std::vector<std::string> &argumentos,
                    bool guardar, F &&executar) {
    // The lock is held until the answer is ready, so commands of different processes run one after
    // another. The "atraso" pause is inside it too, and other callers wait it out.
    Estado e(pastaEstado());
    std::string linha = funcao;
    linha += "|" + std::to_string(sessao);
    for (const auto &a : argumentos)
        linha += "|" + a;
    // Written before the fault is looked up, so calls that end in a fault are in the journal as
    // well.
    e.anotar(linha);

    const auto falha = e.tomarFalha(funcao);
    const std::string tipo = falha.empty() ? "" : falha[0];
    const std::string arg = falha.size() > 1 ? falha[1] : "";
    if (tipo == "atraso")
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
    // The command does not run; the scripted answer takes its place. It is stored like a real one,
    // so a later query of the session returns the same error.
    if (tipo == "erro") {
        std::string r = std::to_string(sessao) + "|" + arg;
        if (guardar)
            e.gravarSessao(sessao, r);
        return devolver(indice, r);
    }
    // This fault and the next end the call without running the command or storing an answer: no
    // sale is issued, and the session stays unknown to ConsultarNumeroSessao unless an earlier
    // call used it.
    if (tipo == "11003")
        return devolver(indice, erro(sessao, "11003", "0000", "Sessão não existe."));
    if (tipo == "sem-separador")
        return devolver(indice, "Erro interno do equipamento SAT");

    // The fault is passed on because those that damage the XML or drop a status field are applied
    // inside the command.
    std::string resposta = executar(e, tipo, arg);
    // Stored before the faults below alter the text. A caller that received a wrong session or
    // broken Base64 can still fetch the intact answer with ConsultarNumeroSessao.
    if (guardar)
        e.gravarSessao(sessao, resposta);
    // These faults change only what is returned. The session becomes the next number, 123456
    // giving 123457. Field 6 is where the answers of a real sale and of a cancellation hold their
    // Base64.
    if (tipo == "sessao-errada")
        resposta = trocarCampo(resposta, 0, std::to_string((sessao + 1) % 999999));
    else if (tipo == "base64-invalido")
        resposta = trocarCampo(resposta, 6, "###não-é-base64###");
    else if (tipo == "acentos") {
        auto campos = separar(resposta);
        // Finds the message field. Answers with a four-digit second code in field 2 have it in
        // field 3; those without, such as "08000" and "10000", have it in field 2. The two SEFAZ
        // fields follow it, hence the size check on m + 2.
        const size_t m =
            campos.size() > 2 && campos[2].size() == 4 && digitos(campos[2]) == campos[2] ? 3 : 2;
        if (campos.size() > m + 2) {
            campos[m] = "Operação concluída – atenção à situação do equipamento";
            campos[m + 1] = "1";
            campos[m + 2] = "Autorização não é necessária: ÇÃÕÉ";
        }
        resposta = junta(campos);
    }
    return devolver(indice, resposta);
}

// An empty code is refused even if the stored one is empty too.
bool codigoValido(Estado &e, const std::string &codigo) {
    return !codigo.empty() && codigo == e["codigoAtivacao"];
}

std::string invalido(int sessao, const char *codigo) {
    return erro(sessao, codigo, "0000", "Código de ativação inválido.");
}

// For commands that change no setting: it checks the activation code and gives a fixed answer.
std::string simples(Estado &e, int sessao, const std::string &codigo, const char *codigoErro,
                    const char *codigoOk, const char *mensagem) {
    if (!codigoValido(e, codigo))
        return invalido(sessao, codigoErro);
    return erro(sessao, codigoOk, "0000", mensagem);
}

// Checks run in a fixed order and the first failure gives the answer: activation code, block, XML
// shape, layout version, software house, its signature, till number, issuer, signing key, then the
// content in emitir. With teste the codes come from the 09 series instead of 06, and nothing is
// saved.
std::string venda(Estado &e, int sessao, const std::string &codigo, const std::string &dados,
                  const std::string &falha, bool teste) {
    const char *codErro = teste ? "09001" : "06001";
    if (!codigoValido(e, codigo))
        return invalido(sessao, codErro);
    if (e["bloqueado"] == "1")
        return erro(sessao, teste ? "09006" : "06006", "0000", "SAT bloqueado pelo contribuinte.");
    const char *codValidacao = teste ? "09010" : "06010";
    Doc entrada = lerXml(dados);
    // These nodes belong to entrada, which has to stay alive until emitir has copied what it
    // needs.
    xmlNode *raiz = entrada ? xmlDocGetRootElement(entrada.get()) : nullptr;
    xmlNode *inf = filho(raiz, "infCFe");
    if (!inf || nome(raiz) != "CFe")
        return erro(sessao, codValidacao, "1999", "Erro de validação do conteúdo.", "1999",
                    "Rejeição: XML mal formado");
    const std::string versao = atributo(inf, "versaoDadosEnt");
    if (versao != "0.07" && versao != "0.08")
        return erro(sessao, codValidacao, "1010", "Erro de validação do conteúdo.", "1010",
                    "Rejeição: versão do leiaute não suportada");
    xmlNode *ide = filho(inf, "ide");
    // The length test refuses a CNPJ with punctuation: its digits match, but it is 18 characters
    // long.
    if (digitos(valorDe(ide, "CNPJ")) != e["cnpjSoftwareHouse"] || valorDe(ide, "CNPJ").size() != 14)
        return erro(sessao, teste ? "09003" : "06003", "0000", "SAT não vinculado ao AC.");
    if (!e["signAC"].empty() && valorDe(ide, "signAC") != e["signAC"])
        return erro(sessao, teste ? "09004" : "06004", "0000", "Vinculação do AC não confere.");
    const std::string caixa = valorDe(ide, "numeroCaixa");
    // Accepts one to three digits; emitir pads them to three, so "1" is issued as "001".
    if (caixa.empty() || caixa.size() > 3 || digitos(caixa) != caixa)
        return erro(sessao, codValidacao, "1226", "Erro de validação do conteúdo.", "1226",
                    "Rejeição: número do caixa inválido");
    if (valorDe(filho(inf, "emit"), "CNPJ") != e["cnpjEmitente"])
        return erro(sessao, codValidacao, "1221", "Erro de validação do conteúdo.", "1221",
                    "Rejeição: CNPJ do emitente não corresponde ao do equipamento SAT");

    Assinante a;
    if (!a.ok())
        return erro(sessao, teste ? "09099" : "06099", "0000",
                    "Erro desconhecido na emissão: chave de teste ausente.");
    std::optional<Rejeicao> rej;
    Emissao em = emitir(e, a, inf, teste, falha != "sem-declaracao", rej);
    if (rej) {
        const std::string cod = rej->resposta.substr(0, 4);
        return erro(sessao, codValidacao, cod.c_str(), "Erro de validação do conteúdo.", cod,
                    rej->resposta.substr(5));
    }
    std::string xml = em.xml;
    // The damage is done to the signed text only. The sale below is still saved and recorded as
    // issued, so the equipment and the caller disagree on purpose.
    if (falha == "xml-invalido")
        xml = xml.substr(0, xml.size() / 2);
    else if (falha == "nitem-invalido") {
        // The text searched for is seven characters long, so p + 7 is the start of the first
        // item's number, which is replaced by "x".
        const auto p = xml.find("nItem=\"");
        if (p != std::string::npos)
            xml.replace(p + 7, xml.find('"', p + 7) - (p + 7), "x");
    }
    // This answer has another layout: no second code, so the Base64 is in field 5, and neither
    // total nor QR code at the end. Returning here leaves the last sale and the counter untouched.
    if (teste)
        return junta({std::to_string(sessao), "09000", "Emitido com sucesso em modo de teste.", "", "",
                      base64(xml), em.timestamp, "000000", "CFe" + em.chave});
    // What cancelamento needs later, since the sale's XML is not read again. Clearing
    // ultimaCancelada makes the new sale the one that can be cancelled. The gravar below also
    // saves the number emitir advanced.
    e["ultimaChave"] = em.chave;
    e["ultimaCancelada"] = "0";
    e["ultimoVCFe"] = em.vCFe;
    e["ultimoDestTag"] = em.destTag;
    e["ultimoDestDoc"] = em.doc;
    e["ultimoDEmi"] = em.dEmi;
    e["ultimoHEmi"] = em.hEmi;
    e["ultimaEmissao"] = em.timestamp;
    e.gravar();
    e.anotarCFe("emitido CFe" + em.chave + " " + em.vCFe + " " + em.vTroco);
    return junta({std::to_string(sessao), "06000", "0000", "Emitido com sucesso + conteúdo notas.", "", "",
                  base64(xml), em.timestamp, "CFe" + em.chave, em.vCFe, em.doc, em.qrcode});
}

// Cancels the last sale only, and only once. The key comes with its "CFe" prefix in both the
// argument and the XML, while the stored one has none. A refusal at any check changes no state.
std::string cancelamento(Estado &e, int sessao, const std::string &codigo, const std::string &chave,
                         const std::string &dados, const std::string &falha) {
    if (!codigoValido(e, codigo))
        return invalido(sessao, "07001");
    const std::string ultima = e["ultimaChave"];
    if (ultima.empty() || chave != "CFe" + ultima)
        return erro(sessao, "07002", "0000", "Cupom inválido: não é o último CF-e emitido.");
    if (e["ultimaCancelada"] == "1")
        return erro(sessao, "07007", "0000", "Cupom já cancelado.");
    Doc entrada = lerXml(dados);
    xmlNode *raiz = entrada ? xmlDocGetRootElement(entrada.get()) : nullptr;
    xmlNode *infIn = filho(raiz, "infCFe");
    if (!infIn || nome(raiz) != "CFeCanc")
        return erro(sessao, "07010", "1999", "Erro de validação do conteúdo.", "1999",
                    "Rejeição: XML mal formado");
    // The key inside the XML must be the same as the one passed as an argument, which was already
    // matched to the last sale.
    if (atributo(infIn, "chCanc") != chave)
        return erro(sessao, "07002", "0000", "Cupom inválido: chave diferente da informada.");
    xmlNode *ideIn = filho(infIn, "ide");
    if (valorDe(ideIn, "CNPJ") != e["cnpjSoftwareHouse"])
        return erro(sessao, "07003", "0000", "SAT não vinculado ao AC.");
    if (!e["signAC"].empty() && valorDe(ideIn, "signAC") != e["signAC"])
        return erro(sessao, "07004", "0000", "Vinculação do AC não confere.");
    Assinante a;
    if (!a.ok())
        return erro(sessao, "07099", "0000", "Erro desconhecido no cancelamento: chave de teste ausente.");

    const Agora t = agora();
    // A cancellation is a document of its own: it takes the next number from the same counter as
    // the sales, and its own key.
    long long nCFe = std::atoll(e["nCFe"].c_str()) + 1;
    if (nCFe > 999999)
        nCFe = 1;
    unsigned char r[3];
    RAND_bytes(r, sizeof r);
    const long long cNF = ((long long)r[0] << 16 | r[1] << 8 | r[2]) % 1000000;
    // Same 43-digit layout as in emitir; a change to one has to be made in the other.
    const std::string chave43 = zeros(std::atoi(e["cUF"].c_str()), 2) + t.data.substr(2, 4) +
                                e["cnpjEmitente"] + "59" + zeros(std::atoll(e["nserieSAT"].c_str()), 9) +
                                zeros(nCFe, 6) + zeros(cNF, 6);
    const int cDV = digitoVerificador(chave43);
    const std::string nova = chave43 + std::to_string(cDV);

    Doc d(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode *raizOut = xmlNewNode(nullptr, BAD_CAST "CFeCanc");
    xmlDocSetRootElement(d.get(), raizOut);
    xmlNode *inf = xmlNewChild(raizOut, nullptr, BAD_CAST "infCFe", nullptr);
    xmlNewProp(inf, BAD_CAST "Id", BAD_CAST("CFe" + nova).c_str());
    xmlNewProp(inf, BAD_CAST "chCanc", BAD_CAST chave.c_str());
    xmlNewProp(inf, BAD_CAST "versao", BAD_CAST "0.08");
    // At this level the date and time are those of the cancelled sale; the pair inside ide below
    // is that of the cancellation.
    novo(inf, "dEmi", e["ultimoDEmi"]);
    novo(inf, "hEmi", e["ultimoHEmi"]);
    xmlNode *ide = xmlNewChild(inf, nullptr, BAD_CAST "ide", nullptr);
    novo(ide, "cUF", zeros(std::atoi(e["cUF"].c_str()), 2));
    novo(ide, "cNF", zeros(cNF, 6));
    novo(ide, "mod", "59");
    novo(ide, "nserieSAT", zeros(std::atoll(e["nserieSAT"].c_str()), 9));
    novo(ide, "nCFe", zeros(nCFe, 6));
    novo(ide, "dEmi", t.data);
    novo(ide, "hEmi", t.hora);
    novo(ide, "cDV", std::to_string(cDV));
    novo(ide, "CNPJ", valorDe(ideIn, "CNPJ"));
    novo(ide, "signAC", valorDe(ideIn, "signAC"));
    // Covers the new key and the moment of cancelling, with the total and consumer document of the
    // sale. All are known at this point, so unlike in emitir the element is written complete at
    // once.
    const std::string qrcode = a.assinar(nova + t.completo() + e["ultimoVCFe"] + e["ultimoDestDoc"]);
    novo(ide, "assinaturaQRCODE", qrcode);
    novo(ide, "numeroCaixa", zeros(std::atoi(valorDe(ideIn, "numeroCaixa").c_str()), 3));
    xmlNode *emit = xmlNewChild(inf, nullptr, BAD_CAST "emit", nullptr);
    novo(emit, "CNPJ", e["cnpjEmitente"]);
    novo(emit, "xNome", e["xNome"]);
    novo(emit, "xFant", e["xFant"]);
    xmlNode *ender = xmlNewChild(emit, nullptr, BAD_CAST "enderEmit", nullptr);
    for (const char *campo : {"xLgr", "nro", "xCpl", "xBairro", "xMun", "CEP"})
        if (!e[campo].empty())
            novo(ender, campo, e[campo]);
    xmlNode *dest = xmlNewChild(inf, nullptr, BAD_CAST "dest", nullptr);
    // The stored tag is the element name itself, CPF or CNPJ; a sale without a consumer leaves
    // dest empty.
    if (!e["ultimoDestTag"].empty())
        novo(dest, e["ultimoDestTag"].c_str(), e["ultimoDestDoc"]);
    xmlNode *total = xmlNewChild(inf, nullptr, BAD_CAST "total", nullptr);
    novo(total, "vCFe", e["ultimoVCFe"]);

    std::string xml = assinarDocumento(d.get(), a, falha != "sem-declaracao");
    if (falha == "xml-invalido")
        xml = xml.substr(0, xml.size() / 2);
    // State changes only after the document is signed. Marking the sale as cancelled makes a
    // second attempt answer "07007" until a new sale is issued.
    e["nCFe"] = std::to_string(nCFe);
    e["ultimaCancelada"] = "1";
    e.gravar();
    e.anotarCFe("cancelado " + chave + " CFe" + nova);
    // Same twelve fields as the answer of a real sale, so the Base64 is again in field 6.
    return junta({std::to_string(sessao), "07000", "0000",
                  "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.", "", "", base64(xml),
                  t.completo(), "CFe" + nova, e["ultimoVCFe"], e["ultimoDestDoc"], qrcode});
}

std::string status(Estado &e, int sessao, const std::string &codigo, const std::string &falha,
                   const std::string &arg) {
    if (!codigoValido(e, codigo))
        return invalido(sessao, "10001");
    const Agora t = agora();
    // Needed here only for the validity dates; without a certificate those two fields are empty
    // and the answer is still a success.
    Assinante a;
    const std::string ultima = e["ultimaChave"];
    // Builds 28 fields whose meaning lies in their position. The network, memory and battery texts
    // are fixed; the serial number, versions, last key, clock, dates and block state are live. The
    // last field is "2" when blocked and "0" otherwise.
    std::vector<std::string> campos = {std::to_string(sessao),
                                       "10000",
                                       "Resposta com Sucesso.",
                                       "",
                                       "",
                                       zeros(std::atoll(e["nserieSAT"].c_str()), 9),
                                       "DHCP",
                                       "127.0.0.10",
                                       "00:11:22:33:44:55",
                                       "255.255.255.0",
                                       "127.0.0.1",
                                       "127.0.0.53",
                                       "127.0.0.54",
                                       "CONECTADO",
                                       "ALTO",
                                       "2 GB",
                                       "12 MB",
                                       t.completo(),
                                       e["versaoSB"],
                                       e["versaoLayout"],
                                       ultima,
                                       ultima,
                                       ultima,
                                       e["ultimaEmissao"],
                                       t.completo(),
                                       a.ok() ? Assinante::data(X509_get0_notBefore(a.certificado)) : "",
                                       a.ok() ? Assinante::data(X509_get0_notAfter(a.certificado)) : "",
                                       e["bloqueado"] == "1" ? "2" : "0"};
    // Removes index 22, the third copy of the last key, so the answer has 27 fields and those
    // behind it move up by one.
    if (falha == "campos" && arg == "27")
        campos.erase(campos.begin() + 22); // without LISTA_FINAL
    return junta(campos);
}

} // namespace

// ---- The fifteen exported functions -----------------------------------------------------------------

DLLSAT_EXPORTA const char *AssociarAssinatura(int numeroSessao, const char *codigoDeAtivacao,
                                              const char *CNPJvalue, const char *assinaturaCNPJs) {
    // The exported functions that take an activation code share this pattern: labels first, then
    // copies of the arguments, then comando. The lambda may capture by reference because comando
    // runs it before returning.
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao), cnpjs = texto(CNPJvalue),
                      assinatura = texto(assinaturaCNPJs);
    return comando(0, "AssociarAssinatura", numeroSessao,
                   {rot(codigo), cnpjs, tamanho("assinatura", assinatura)}, true,
                   [&](Estado &e, const std::string &, const std::string &) {
                       if (!codigoValido(e, codigo))
                           return invalido(numeroSessao, "13001");
                       // Two CNPJs of 14 digits in one text, the software house first and the
                       // issuer second; punctuation is ignored. Later sales must carry both.
                       const std::string d = digitos(cnpjs);
                       if (d.size() != 28)
                           return erro(numeroSessao, "13002", "0000",
                                       "Erro de comunicação com a SEFAZ: CNPJs inválidos.");
                       e["cnpjSoftwareHouse"] = d.substr(0, 14);
                       e["cnpjEmitente"] = d.substr(14);
                       // From now on venda and cancelamento demand exactly this signature, unless
                       // it is empty.
                       e["signAC"] = assinatura;
                       e.gravar();
                       return erro(numeroSessao, "13000", "0000", "Assinatura do AC Registrada.");
                   });
}

DLLSAT_EXPORTA const char *AtivarSAT(int numeroSessao, int subComando, const char *codigoDeAtivacao,
                                     const char *CNPJ, int cUF) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao), cnpj = texto(CNPJ);
    return comando(1, "AtivarSAT", numeroSessao,
                   {std::to_string(subComando), rot(codigo), cnpj, std::to_string(cUF)}, true,
                   [&](Estado &e, const std::string &, const std::string &) {
                       // The current code is not asked for: the one passed becomes the activation
                       // code if it has 8 to 32 characters. subComando goes into the journal and
                       // has no other effect.
                       if (codigo.size() < 8 || codigo.size() > 32)
                           return erro(numeroSessao, "04001", "0000", "Código de ativação inválido.");
                       if (digitos(cnpj).size() != 14)
                           return erro(numeroSessao, "04002", "0000", "CNPJ do contribuinte inválido.");
                       e["codigoAtivacao"] = codigo;
                       e["cnpjEmitente"] = digitos(cnpj);
                       // The state code becomes the first two digits of the keys issued from now
                       // on.
                       e["cUF"] = std::to_string(cUF);
                       e.gravar();
                       return erro(numeroSessao, "04000", "0000", "Ativado corretamente.");
                   });
}

DLLSAT_EXPORTA const char *AtualizarSoftwareSAT(int numeroSessao, const char *codigoDeAtivacao) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao);
    return comando(2, "AtualizarSoftwareSAT", numeroSessao, {rot(codigo)}, true,
                   [&](Estado &e, const std::string &, const std::string &) {
                       return simples(e, numeroSessao, codigo, "14001", "14000",
                                      "Software Atualizado com Sucesso.");
                   });
}

DLLSAT_EXPORTA const char *BloquearSAT(int numeroSessao, const char *codigoDeAtivacao) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao);
    return comando(3, "BloquearSAT", numeroSessao, {rot(codigo)}, true,
                   [&](Estado &e, const std::string &, const std::string &) {
                       if (!codigoValido(e, codigo))
                           return invalido(numeroSessao, "16001");
                       // While this is set venda refuses real and test sales alike; cancelamento
                       // does not look at it.
                       e["bloqueado"] = "1";
                       e.gravar();
                       return erro(numeroSessao, "16000", "0000", "Equipamento SAT bloqueado com sucesso.");
                   });
}

DLLSAT_EXPORTA const char *CancelarUltimaVenda(int numeroSessao, const char *codigoDeAtivacao,
                                               const char *chave, const char *dadosCancelamento) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao), ch = texto(chave), dados = texto(dadosCancelamento);
    return comando(4, "CancelarUltimaVenda", numeroSessao,
                   {rot(codigo), ch, tamanho("dadosCancelamento", dados)}, true,
                   [&](Estado &e, const std::string &falha, const std::string &) {
                       return cancelamento(e, numeroSessao, codigo, ch, dados, falha);
                   });
}

DLLSAT_EXPORTA const char *ComunicarCertificadoICPBRASIL(int numeroSessao, const char *codigoDeAtivacao,
                                                         const char *certificado) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao), cert = texto(certificado);
    return comando(
        5, "ComunicarCertificadoICPBRASIL", numeroSessao, {rot(codigo), tamanho("certificado", cert)}, true,
        [&](Estado &e, const std::string &, const std::string &) {
            return simples(e, numeroSessao, codigo, "05001", "05000", "Certificado transmitido com sucesso.");
        });
}

DLLSAT_EXPORTA const char *ConfigurarInterfaceDeRede(int numeroSessao, const char *codigoDeAtivacao,
                                                     const char *dadosConfiguracao) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao), dados = texto(dadosConfiguracao);
    return comando(
        6, "ConfigurarInterfaceDeRede", numeroSessao, {rot(codigo), tamanho("dadosConfiguracao", dados)},
        true, [&](Estado &e, const std::string &, const std::string &) {
            return simples(e, numeroSessao, codigo, "12001", "12000", "Rede Configurada com Sucesso.");
        });
}

DLLSAT_EXPORTA const char *ConsultarNumeroSessao(int numeroSessao, const char *codigoDeAtivacao,
                                                 int cNumeroDeSessao) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao);
    // The false keeps this answer out of the session store, so a query does not overwrite the
    // answer kept under its own number.
    return comando(7, "ConsultarNumeroSessao", numeroSessao, {rot(codigo), std::to_string(cNumeroDeSessao)},
                   false, [&](Estado &e, const std::string &, const std::string &) {
                       if (!codigoValido(e, codigo))
                           return invalido(numeroSessao, "11001");
                       // The stored text is returned as it is, so it begins with the number of the
                       // session asked about and not with numeroSessao.
                       if (auto r = e.lerSessao(cNumeroDeSessao))
                           return *r;
                       return erro(numeroSessao, "11003", "0000", "Sessão não existe.");
                   });
}

DLLSAT_EXPORTA const char *ConsultarSAT(int numeroSessao) {
    // Takes no activation code, so there is nothing to label or check, and it answers the same
    // while the equipment is blocked.
    return comando(8, "ConsultarSAT", numeroSessao, {}, true,
                   [&](Estado &, const std::string &, const std::string &) {
                       return junta({std::to_string(numeroSessao), "08000", "SAT em operação.", "", ""});
                   });
}

DLLSAT_EXPORTA const char *ConsultarStatusOperacional(int numeroSessao, const char *codigoDeAtivacao) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao);
    return comando(9, "ConsultarStatusOperacional", numeroSessao, {rot(codigo)}, true,
                   [&](Estado &e, const std::string &falha, const std::string &arg) {
                       return status(e, numeroSessao, codigo, falha, arg);
                   });
}

DLLSAT_EXPORTA const char *DesbloquearSAT(int numeroSessao, const char *codigoDeAtivacao) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao);
    return comando(10, "DesbloquearSAT", numeroSessao, {rot(codigo)}, true,
                   [&](Estado &e, const std::string &, const std::string &) {
                       if (!codigoValido(e, codigo))
                           return invalido(numeroSessao, "17001");
                       // Lifts the block for later sales; unblocking equipment that is not blocked
                       // succeeds too.
                       e["bloqueado"] = "0";
                       e.gravar();
                       return erro(numeroSessao, "17000", "0000",
                                   "Equipamento SAT desbloqueado com sucesso.");
                   });
}

DLLSAT_EXPORTA const char *EnviarDadosVenda(int numeroSessao, const char *codigoDeAtivacao,
                                            const char *dadosVenda) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao), dados = texto(dadosVenda);
    return comando(11, "EnviarDadosVenda", numeroSessao, {rot(codigo), tamanho("dadosVenda", dados)}, true,
                   [&](Estado &e, const std::string &falha, const std::string &) {
                       return venda(e, numeroSessao, codigo, dados, falha, false);
                   });
}

#ifndef DLLSAT_SEM_EXTRAIRLOGS
// Left out of the build when DLLSAT_SEM_EXTRAIRLOGS is defined, so a program that looks the name
// up finds nothing. Its buffer index, 12, then goes unused, and the other indexes stay as they
// are.
DLLSAT_EXPORTA const char *ExtrairLogs(int numeroSessao, const char *codigoDeAtivacao) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao);
    return comando(12, "ExtrairLogs", numeroSessao, {rot(codigo)}, true,
                   [&](Estado &e, const std::string &, const std::string &) {
                       if (!codigoValido(e, codigo))
                           return invalido(numeroSessao, "15001");
                       // comando has already added the line of this very call, so the log returned
                       // ends with it.
                       std::ifstream in(e.pasta() + "/diario.txt", std::ios::binary);
                       std::ostringstream s;
                       s << in.rdbuf();
                       return junta({std::to_string(numeroSessao), "15000", "Transferência completa.", "", "",
                                     base64(s.str())});
                   });
}
#endif

DLLSAT_EXPORTA const char *TesteFimAFim(int numeroSessao, const char *codigoDeAtivacao,
                                        const char *dadosVenda) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacao), dados = texto(dadosVenda);
    return comando(13, "TesteFimAFim", numeroSessao, {rot(codigo), tamanho("dadosVenda", dados)}, true,
                   [&](Estado &e, const std::string &falha, const std::string &) {
                       // The true selects test mode: the same checks and the same document as
                       // EnviarDadosVenda, with number 000000 and no saved state.
                       return venda(e, numeroSessao, codigo, dados, falha, true);
                   });
}

DLLSAT_EXPORTA const char *TrocarCodigoDeAtivacao(int numeroSessao, const char *codigoDeAtivacaoOuEmergencia,
                                                  int opcao, const char *novoCodigo,
                                                  const char *confNovoCodigo) {
    Rotulos rot = rotulos();
    const std::string codigo = texto(codigoDeAtivacaoOuEmergencia), novoC = texto(novoCodigo),
                      conf = texto(confNovoCodigo);
    // A braced list is evaluated from left to right, so the labels are numbered in argument order:
    // current code, new code, confirmation.
    return comando(14, "TrocarCodigoDeAtivacao", numeroSessao,
                   {rot(codigo), std::to_string(opcao), rot(novoC), rot(conf)}, true,
                   [&](Estado &e, const std::string &, const std::string &) {
                       // Option 2 is proved with the emergency code; any other value of opcao
                       // needs the current activation code.
                       const bool ok = opcao == 2 ? codigo == e["codigoEmergencia"] : codigoValido(e, codigo);
                       if (!ok)
                           return invalido(numeroSessao, "18001");
                       // The new code must equal its confirmation and have 8 to 32 characters, the
                       // same limits as in AtivarSAT; either failure gives the same answer and
                       // keeps the old code.
                       if (novoC != conf || novoC.size() < 8 || novoC.size() > 32)
                           return erro(numeroSessao, "18002", "0000",
                                       "Código de ativação novo e sua confirmação não conferem.");
                       e["codigoAtivacao"] = novoC;
                       e.gravar();
                       return erro(numeroSessao, "18000", "0000", "Código de ativação alterado com sucesso.");
                   });
}
