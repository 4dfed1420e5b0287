/*
 * Supplies the shared part of a certificate back-end: choosing where the certificate comes from,
 * tracking whether one is loaded and dropping it again. CarregarCertificado unloads first, then
 * picks a source by asking the facade, so the source settings stay there and only the loaded state
 * is kept here. The loading steps are virtual, and the base versions that need real cryptography
 * raise EFscDFeException.
 */
#include "fiscal/dfe/DFeSSLCryptClass.h"

#include "fiscal/dfe/DFeSSL.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zv::dfe {

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL &dfeSSL)
    : FpDFeSSL(dfeSSL), FDadosCertificado(std::make_unique<TDadosCertificado>()) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

void TDFeSSLCryptClass::naoSuportado(const char *operacao) const {
    // NomeClasse is virtual, so the text names the derived back-end that lacks the operation.
    // Because this call never returns, value-returning methods can end in it without a return
    // statement.
    throw EFscDFeException(std::string("\"") + operacao + "\" não suportado em: " + NomeClasse());
}

const TCertContexto *TDFeSSLCryptClass::CertContextWinApi() {
    return nullptr;
}

std::string TDFeSSLCryptClass::CertPFXData() {
    return FpDFeSSL.DadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
    const std::string arquivo = FpDFeSSL.ArquivoPFX();
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined yields false instead of a
    // filesystem exception, so callers still get EFscDFeException.
    if (!std::filesystem::is_regular_file(arquivo, ec))
        throw EFscDFeException("Arquivo: " + arquivo + " não encontrado");
    std::ifstream in(arquivo, std::ios::binary);
    std::string dados((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes go through the facade because CertPFXData reads them back from there.
    FpDFeSSL.SetDadosPFX(dados);
    CarregarCertificadoDeDadosPFX();
}

// Downloading a PFX needs the HTTP transport, which the till does not configure.
void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
    naoSuportado("CarregarCertificadoDeURLPFX");
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
    throw EFscDFeException(std::string("\"CarregarCertificadoDeDadosPFX\" não implementado em: ") +
                           NomeClasse());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() {
    naoSuportado("CarregarCertificadoDeNumeroSerie");
}

void TDFeSSLCryptClass::LerInfoCertificadoCarregado() {}

void TDFeSSLCryptClass::Clear() {
    // The object is emptied, not replaced, so references handed out by DadosCertificado() stay
    // valid; the list entries below are destroyed.
    FDadosCertificado->Clear();
    FListaCertificados.clear();
}

std::string TDFeSSLCryptClass::Versao() {
    return {};
}

std::string TDFeSSLCryptClass::CalcHash(std::istream &, TSSLDgst, bool) {
    naoSuportado("CalcHash");
}

bool TDFeSSLCryptClass::ValidarHash(std::istream &, TSSLDgst, const std::string &, bool) {
    naoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::DescarregarCertificado() {
    Clear();
    FCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() {
    naoSuportado("SelecionarCertificado");
}

void TDFeSSLCryptClass::LerCertificadosStore() {
    naoSuportado("LerCertificadosStore");
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string &) {
    naoSuportado("CarregarCertificadoPublico");
}

void TDFeSSLCryptClass::CarregarCertificado() {
    DescarregarCertificado();
    Clear();
    // The first non-empty source wins: if DadosPFX and NumeroSerie were both filled, the serial
    // number would be ignored.
    if (!FpDFeSSL.URLPFX().empty())
        CarregarCertificadoDeURLPFX();
    else if (!FpDFeSSL.DadosPFX().empty())
        CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL.ArquivoPFX().empty())
        CarregarCertificadoDeArquivoPFX();
    else if (!FpDFeSSL.NumeroSerie().empty())
        CarregarCertificadoDeNumeroSerie();
    else
        throw EFscDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    LerInfoCertificadoCarregado();
    // Set last, so a load that throws is not marked as done and CarregarCertificadoSeNecessario
    // tries again next time.
    FCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
    if (!FCertificadoLido)
        CarregarCertificado();
}

} // namespace zv::dfe
