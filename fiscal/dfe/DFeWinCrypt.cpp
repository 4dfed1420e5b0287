/*
 * Opens PKCS#12 files with OpenSSL, keeps one certificate with its key and chain, copies its data
 * into the shared certificate record and computes digests and signatures. A certificate comes from
 * the facade's bytes or from a search of a folder by serial number; both go through abrirPFX, and
 * the context held is replaced only once a new one opened. LerInfoCertificadoCarregado needs a
 * loaded context and sets the flag that CertContextWinApi checks. Failures leave as
 * EFscDFeException, several with texts that name Windows calls although OpenSSL does the work.
 */
#include "fiscal/dfe/DFeWinCrypt.h"

#include "fiscal/base/texto.h"
#include "fiscal/dfe/DFeSSL.h"
#include "platform/os/Aparar.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <fmt/format.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace zv::dfe {

namespace fs = std::filesystem;

void CarregarProvedoresOpenSSL() {
    static std::once_flag once;
    // Kept for the whole process and given back at its end: this holder is made after the library
    // registered its own clean-up, so it goes first, while the context the providers hang from exists.
    struct Provedores {
        OSSL_PROVIDER *legado;
        OSSL_PROVIDER *padrao;
        ~Provedores() {
            // OSSL_PROVIDER_load gives null when a provider cannot be loaded, so each one is
            // tested before it is unloaded.
            if (padrao)
                OSSL_PROVIDER_unload(padrao);
            if (legado)
                OSSL_PROVIDER_unload(legado);
        }
    };
    // Threads arriving together wait here until the first has finished loading, so none goes on
    // with the providers half loaded.
    std::call_once(once, [] {
        // Loading "legacy" switches the implicit default provider off, so both are loaded.
        static const Provedores provedores{OSSL_PROVIDER_load(nullptr, "legacy"),
                                           OSSL_PROVIDER_load(nullptr, "default")};
        // A failed load leaves an entry in OpenSSL's error queue; dropped here, it cannot be
        // reported later as the cause of an unrelated failure.
        ERR_clear_error();
    });
}

namespace {

// These deleters let unique_ptr release OpenSSL objects on every early return and exception.
struct LiberaBio {
    void operator()(BIO *p) const { BIO_free(p); }
};
struct LiberaP12 {
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
struct LiberaMdCtx {
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
};
struct LiberaMd {
    void operator()(EVP_MD *p) const { EVP_MD_free(p); }
};
struct LiberaNomes {
    void operator()(GENERAL_NAMES *p) const { GENERAL_NAMES_free(p); }
};

// NaoPFX means the bytes do not parse as PKCS#12, SenhaErrada that the integrity check refused the
// password, SemChave that no matching certificate and key came out, Falha that PKCS12_parse itself
// failed.
enum class AberturaPFX { Ok, NaoPFX, SenhaErrada, SemChave, Falha };

// Peeking leaves the error queued, so this text and codigoErroOpenSSL describe the same error
// within one message. With an empty queue the result is an empty string.
std::string erroOpenSSL() {
    const unsigned long e = ERR_peek_last_error();
    char buf[256] = {};
    if (e)
        ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

std::string codigoErroOpenSSL() {
    // The mask keeps 32 bits and the format pads to eight digits: 0xABC becomes "00000ABC", and an
    // empty queue gives "00000000".
    return fmt::format("{:08X}", ERR_peek_last_error() & 0xFFFFFFFFul);
}

// Opens a PKCS#12 blob with the password; on success `ctx` owns certificate, key and chain.
AberturaPFX abrirPFX(const std::string &dados, const std::string &senha, TCertContexto &ctx) {
    CarregarProvedoresOpenSSL();
    // Errors left by earlier calls are discarded, so a code read after a failure belongs to this
    // blob.
    ERR_clear_error();
    // The BIO reads straight from the caller's bytes without copying them, so `dados` has to
    // outlive it.
    std::unique_ptr<BIO, LiberaBio> bio(BIO_new_mem_buf(dados.data(), int(dados.size())));
    std::unique_ptr<PKCS12, LiberaP12> p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (!p12)
        return AberturaPFX::NaoPFX;
    const char *pass = senha.c_str();
    // A blob without a MAC skips this check; a wrong password for it surfaces in PKCS12_parse as
    // Falha instead of SenhaErrada.
    if (PKCS12_mac_present(p12.get())) {
        if (!PKCS12_verify_mac(p12.get(), pass, int(senha.size()))) {
            // An empty password may have been stored as "no password".
            if (!senha.empty() || !PKCS12_verify_mac(p12.get(), nullptr, 0))
                return AberturaPFX::SenhaErrada;
            // PKCS#12 derives different keys from an empty password and from none, so the parse
            // must use the form that the MAC check accepted.
            pass = nullptr;
        }
    }
    EVP_PKEY *chave = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *cadeia = nullptr;
    if (!PKCS12_parse(p12.get(), pass, &chave, &cert, &cadeia))
        return AberturaPFX::Falha;
    // PKCS12_parse also succeeds when the key or the certificate is absent and leaves that pointer
    // null. The free calls below accept null, so they cover every combination.
    if (!chave || !cert || X509_check_private_key(cert, chave) != 1) {
        EVP_PKEY_free(chave);
        X509_free(cert);
        sk_X509_pop_free(cadeia, X509_free);
        return AberturaPFX::SemChave;
    }
    // Ownership passes to `ctx` here; from now on only liberar gives these objects back.
    ctx.Certificado = cert;
    ctx.ChavePrivada = chave;
    ctx.Cadeia = cadeia;
    return AberturaPFX::Ok;
}

void liberar(TCertContexto &ctx) {
    X509_free(ctx.Certificado);
    EVP_PKEY_free(ctx.ChavePrivada);
    sk_X509_pop_free(ctx.Cadeia, X509_free);
    // Emptying the context makes a second release harmless, as when the destructor runs after
    // DescarregarCertificado.
    ctx = {};
}

std::string serieDoCertificado(const X509 *cert) {
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    if (!bn)
        return {};
    // BN_bn2hex writes whole bytes in upper case, so the serial 0xABC comes out as "0ABC";
    // serieNormalizada drops that zero before comparing.
    char *hexa = BN_bn2hex(bn);
    std::string r = hexa ? hexa : "";
    OPENSSL_free(hexa);
    BN_free(bn);
    return r;
}

// Serial numbers compared without blanks, case and leading zeros: a serial copied from a Windows till
// may carry a "00" byte in front.
std::string serieNormalizada(const std::string &s) {
    // For example "00 ab 12" becomes "AB12". A text of only zeros and blanks becomes empty.
    std::string r;
    for (unsigned char c : s)
        if (!std::isspace(c))
            r += char(std::toupper(c));
    const auto p = r.find_first_not_of('0');
    return p == std::string::npos ? std::string() : r.substr(p);
}

// The X.500 form Windows shows: most specific part first, ", " between parts, UTF-8.
std::string nomeX500(const X509_NAME *nome) {
    std::unique_ptr<BIO, LiberaBio> bio(BIO_new(BIO_s_mem()));
    // The short-name flag yields the "CN=" that TDadosCertificado looks for, and the reversal
    // turns C=BR, O=X, CN=Y into "CN=Y, O=X, C=BR". No escaping flag is given, so a comma inside a
    // value looks like a separator.
    X509_NAME_print_ex(bio.get(), nome, 0,
                       XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT);
    char *dados = nullptr;
    // The pointer refers to memory owned by the BIO, so the text is copied before the BIO goes
    // away.
    const long n = BIO_get_mem_data(bio.get(), &dados);
    return std::string(dados, n > 0 ? size_t(n) : 0);
}

// The text up to its first NUL, trimmed.
std::string aparaControle(std::string_view s) {
    return std::string(platform::os::ApararBrancos(s.substr(0, s.find('\0'))));
}

// ICP-Brasil carries the company's CNPJ in the otherName 2.16.76.1.3.3 of the alternative names, and a
// person's data (birth date, CPF, ...) in 2.16.76.1.3.1.
std::string cnpjDasExtensoes(X509 *cert) {
    std::unique_ptr<GENERAL_NAMES, LiberaNomes> nomes(
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    if (!nomes)
        return {};
    // Finds the first otherName with this OID and stops there, even when its value is of a type
    // that holds no text.
    auto valor = [&](const char *oid, std::string &out) {
        for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
            const GENERAL_NAME *gn = sk_GENERAL_NAME_value(nomes.get(), i);
            if (gn->type != GEN_OTHERNAME)
                continue;
            char buf[80] = {};
            // The final 1 asks for the dotted number in every case, so the comparison does not
            // depend on names registered for the OID.
            OBJ_obj2txt(buf, sizeof buf, gn->d.otherName->type_id, 1);
            if (std::string(buf) != oid)
                continue;
            const ASN1_TYPE *v = gn->d.otherName->value;
            // For these types the ASN1_TYPE union does not hold an ASN1_STRING, so reading it as
            // one below would be invalid.
            if (!v || v->type == V_ASN1_BOOLEAN || v->type == V_ASN1_NULL || v->type == V_ASN1_OBJECT)
                return false;
            const ASN1_STRING *s = v->value.asn1_string;
            // ASN.1 strings need not end in NUL, hence the explicit length.
            out = aparaControle(std::string_view(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                                                 size_t(ASN1_STRING_length(s))));
            return true;
        }
        return false;
    };
    std::string texto;
    if (valor("2.16.76.1.3.3", texto))
        return texto.substr(0, 14);
    // The first eight characters are the birth date and the next eleven the CPF:
    // "0101198011122233344" gives "11122233344". A text of eight characters or fewer has no CPF to
    // take.
    if (valor("2.16.76.1.3.1", texto) && texto.size() > 8)
        return texto.substr(8, 11);
    return {};
}

TDadosCertificado::TDataHora vencimento(const X509 *cert) {
    std::tm tm{};
    if (!ASN1_TIME_to_tm(X509_get0_notAfter(cert), &tm))
        return {};
    // The certificate's time is in UTC, so timegm is used; mktime would shift the expiry by the
    // machine's time zone. An unreadable date returned the zero value above, which means not set.
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

std::string lerArquivo(const fs::path &p) {
    // A file that cannot be opened yields an empty string, which abrirPFX answers with NaoPFX, so
    // the folder search passes over it.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ehPFX(const fs::path &p) {
    std::string ext = p.extension().string();
    // Lower-casing lets "LOJA.PFX" through as well. The extension is only a first filter; abrirPFX
    // judges the content.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".pfx" || ext == ".p12";
}

// `dono` owns the fetched algorithm and the returned pointer is valid only while it lives. Null
// means that the digest has no name here or that no loaded provider offers it.
const EVP_MD *algoritmo(TSSLDgst digest, std::unique_ptr<EVP_MD, LiberaMd> &dono) {
    const char *nome = nullptr;
    switch (digest) {
    case dgstMD2:
        nome = "MD2";
        break;
    case dgstMD4:
        nome = "MD4";
        break;
    case dgstMD5:
        nome = "MD5";
        break;
    case dgstSHA:
    case dgstSHA1:
        nome = "SHA1";
        break;
    case dgstSHA256:
        nome = "SHA256";
        break;
    case dgstSHA512:
        nome = "SHA512";
        break;
    case dgstRMD160:
        break;
    }
    CarregarProvedoresOpenSSL(); // MD2 and MD4 live in the "legacy" provider
    dono.reset(nome ? EVP_MD_fetch(nullptr, nome, nullptr) : nullptr);
    return dono.get();
}

} // namespace

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL &dfeSSL) : TDFeSSLCryptClass(dfeSSL) {
    // The providers load at the first certificate or digest: a till that never signs keeps their memory.
    Clear();
}

TDFeWinCrypt::~TDFeWinCrypt() {
    liberarContexto();
}

void TDFeWinCrypt::liberarContexto() {
    liberar(FpCertContext);
}

std::string TDFeWinCrypt::PastaStore() const {
    std::string pasta = FpDFeSSL.PastaCertificados;
    if (pasta.empty()) {
        // The setting is consulted only when the facade names no folder; its default is
        // "Certificados" under the program's folder.
        platform::os::Settings cfg;
        pasta = cfg.Ler("Certificado", "Pasta", platform::os::PastaDoPrograma() + "Certificados");
    }
    return platform::os::NormalizarCaminho(pasta);
}

std::string TDFeWinCrypt::SenhaCertificado() const {
    std::string senha = FpDFeSSL.Senha();
    if (senha.empty()) {
        platform::os::Settings cfg;
        senha = cfg.Ler("Certificado", "Senha", "");
    }
    // An empty password is a valid result: abrirPFX then tries it both as empty and as absent.
    return senha;
}

const TCertContexto *TDFeWinCrypt::CertContextWinApi() {
    // The flag tells that the certificate's data was read, not merely that a context exists, so a
    // load is requested until LerInfoCertificadoCarregado has finished.
    if (!FCertificadoLido)
        CarregarCertificado();
    return Certificado();
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
    TCertContexto ctx;
    switch (abrirPFX(FpDFeSSL.DadosPFX(), SenhaCertificado(), ctx)) {
    case AberturaPFX::Ok:
        // The old certificate is freed only after the new one opened, so a failed load leaves the
        // current one in place.
        liberarContexto();
        FpCertContext = ctx;
        return;
    case AberturaPFX::NaoPFX:
        throw EFscDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case AberturaPFX::SenhaErrada:
        throw EFscDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case AberturaPFX::SemChave:
        throw EFscDFeException(
            "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    case AberturaPFX::Falha:
        // Falls through to the throw below, the one case whose message carries OpenSSL's own code
        // and text.
        break;
    }
    throw EFscDFeException("PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " +
                           codigoErroOpenSSL() + " " + erroOpenSSL());
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
    const std::string pasta = PastaStore();
    std::error_code ec;
    std::vector<fs::path> arquivos;
    // With the error_code forms, a missing or unreadable folder ends the loop and is reported by
    // the throw after it.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        if (it->is_regular_file() && ehPFX(it->path()))
            arquivos.push_back(it->path());
    if (ec)
        throw EFscDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName +
                               " Location: " + std::to_string(int(FpDFeSSL.StoreLocation)));
    // Directory order is unspecified; sorting makes the same file win on each run when two hold
    // the same serial.
    std::sort(arquivos.begin(), arquivos.end());

    const std::string procurada = serieNormalizada(FpDFeSSL.NumeroSerie());
    const std::string senha = SenhaCertificado();
    bool senhaRecusada = false;
    for (const auto &arquivo : arquivos) {
        TCertContexto ctx;
        const AberturaPFX r = abrirPFX(lerArquivo(arquivo), senha, ctx);
        if (r == AberturaPFX::SenhaErrada)
            senhaRecusada = true;
        // Files that are damaged, lack a key or refuse the password do not end the search; a later
        // file may still match.
        if (r != AberturaPFX::Ok)
            continue;
        if (serieNormalizada(serieDoCertificado(ctx.Certificado)) == procurada) {
            liberarContexto();
            FpCertContext = ctx;
            return;
        }
        // This certificate opened but is not the one sought, so its objects are freed before the
        // next file.
        liberar(ctx);
    }
    // A file the password could not open may well be the one wanted.
    if (senhaRecusada)
        throw EFscDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    throw EFscDFeException("Certificado Série: \"" + FpDFeSSL.NumeroSerie() + "\", não encontrado!");
}

void TDFeWinCrypt::LerInfoCertificadoCarregado() {
    X509 *cert = FpCertContext.Certificado;
    if (!cert)
        throw EFscDFeException("Certificado Digital não Carregado!");
    TDadosCertificado &d = *FDadosCertificado;
    // The name setters return early on an unchanged name; after Clear they derive the holder, CNPJ
    // and authority afresh.
    d.Clear();
    // The key came out of a PKCS#12 file: it lives in software.
    d.Tipo = tpcA1;
    d.NumeroSerie = serieDoCertificado(cert);
    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!X509_digest(cert, EVP_sha1(), sha1, &n))
        throw EFscDFeException("GetHashSHA1: Erro obtendo \"CERT_HASH_PROP_ID\"");
    d.ThumbPrint = base::BytesParaHexa(std::string_view(reinterpret_cast<char *>(sha1), n));
    d.SetSubjectName(nomeX500(X509_get_subject_name(cert)));
    // SetSubjectName overwrites CNPJ, so the extensions are consulted after it, and only when the
    // name held no valid document.
    if (d.CNPJ.empty())
        d.CNPJ = cnpjDasExtensoes(cert);
    d.DataVenc = vencimento(cert);
    d.SetIssuerName(nomeX500(X509_get_issuer_name(cert)));
    unsigned char *der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is why OPENSSL_free
    // releases it below.
    const int tamanho = i2d_X509(cert, &der);
    if (tamanho > 0)
        d.DERBase64 = base::CodificarBase64(std::string_view(reinterpret_cast<char *>(der), size_t(tamanho)));
    OPENSSL_free(der);
    // Set last, so an exception above does not mark the data as read.
    FCertificadoLido = true;
}

std::string TDFeWinCrypt::CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) {
    // Refused before the try block, so this message goes out without an error code appended.
    if (Digest == dgstRMD160)
        throw EFscDFeException(std::string("Digest ") + TSSLDgstNome(Digest) + " não suportado em " +
                               NomeClasse());
    try {
        std::unique_ptr<EVP_MD, LiberaMd> md;
        if (!algoritmo(Digest, md))
            throw EFscDFeException(std::string("O Provedor de Criptografia não suporta o algoritmo: ") +
                                   TSSLDgstNome(Digest));
        EVP_PKEY *chave = nullptr;
        // Only signing needs the certificate; a plain digest works with none loaded.
        if (Assina) {
            CarregarCertificadoSeNecessario();
            chave = FpCertContext.ChavePrivada;
            if (!chave)
                throw EFscDFeException("Certificado não pode ser carregado po MS CryptoAPI");
        }
        std::unique_ptr<EVP_MD_CTX, LiberaMdCtx> ctx(EVP_MD_CTX_new());
        const bool iniciou = Assina ? EVP_DigestSignInit(ctx.get(), nullptr, md.get(), nullptr, chave) == 1
                                    : EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) == 1;
        if (!iniciou)
            throw EFscDFeException("CryptCreateHash");
        // A stream read to its end earlier still has its fail flag set, and seekg would then do
        // nothing.
        AStream.clear();
        AStream.seekg(0);
        std::vector<char> bloco(32768);
        // The last short block sets the fail flag yet still delivers bytes, hence the gcount test:
        // 70000 bytes arrive as 32768, 32768 and 4464.
        while (AStream.read(bloco.data(), std::streamsize(bloco.size())) || AStream.gcount() > 0) {
            const auto lidos = size_t(AStream.gcount());
            const int ok = Assina ? EVP_DigestSignUpdate(ctx.get(), bloco.data(), lidos)
                                  : EVP_DigestUpdate(ctx.get(), bloco.data(), lidos);
            if (ok != 1)
                throw EFscDFeException("CryptHashData");
        }
        if (!Assina) {
            unsigned char resumo[EVP_MAX_MD_SIZE];
            unsigned int tamanho = 0;
            if (EVP_DigestFinal_ex(ctx.get(), resumo, &tamanho) != 1)
                throw EFscDFeException("CryptGetHashParam");
            return std::string(reinterpret_cast<char *>(resumo), tamanho);
        }
        // PKCS#1 v1.5, big-endian, exactly as long as the modulus.
        size_t tamanho = 0;
        // With a null buffer this call only reports the greatest length; the second call signs and
        // sets the real one, to which the string is then cut.
        if (EVP_DigestSignFinal(ctx.get(), nullptr, &tamanho) != 1)
            throw EFscDFeException("CryptSignHash");
        std::string assinatura(tamanho, '\0');
        if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char *>(assinatura.data()), &tamanho) !=
            1)
            throw EFscDFeException("CryptSignHash");
        assinatura.resize(tamanho);
        return assinatura;
    } catch (const std::exception &e) {
        // Errors raised inside the block, the certificate load included, end up as one exception
        // type with the code appended, "$00000000" when OpenSSL has none queued.
        throw EFscDFeException(std::string(e.what()) + " , erro: $" + codigoErroOpenSSL());
    }
}

void TDFeWinCrypt::DescarregarCertificado() {
    // The context is private to this class, so the base class step cannot free it.
    liberarContexto();
    TDFeSSLCryptClass::DescarregarCertificado();
}

} // namespace zv::dfe
