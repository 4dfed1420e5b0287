/*
 * Holds the settings of a fiscal document component in groups created on first access, each of
 * which reaches the component, and its SSL object, through the configuration that owns it. Setters
 * for connection and certificate values keep their own copy and also hand the value to the SSL
 * object when there is one, so the two must be changed together through the setter. The SSL
 * library choice is a named combination of three parts, and setting either the name or a part
 * updates the other side. The code also resolves default folders, loads the web service parameters
 * from a file or an embedded resource, and builds and creates the folder in which documents are
 * saved.
 */
#include "fiscal/dfe/Configuracoes.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscDFe.h"
#include "fiscal/dfe/RecursosTexto.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zv::dfe {

namespace {

struct Preset {
    TSSLLib lib;
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xmlSign;
};
// Each row has a different combination of crypt, http and xmlSign, so the table can be searched
// both ways: by lib to apply a preset, by the three parts to find its name. A new row must keep
// that true, or recalcularSSLLib would report the first match only.
constexpr std::array<Preset, 5> kPresets{{
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomDelphiSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
}};

// Turns the textual code of a layout table into a number, with 0 as the fallback for text that
// cannot be converted.
int codigoLayout(const std::string &texto) {
    return static_cast<int>(base::TextoParaNumeroPadrao(texto, 0));
}

// A folder setting as read: the default under the program folder when empty, trimmed, with a trailing "/".
std::string pastaComPadrao(std::string &valor, const char *padrao) {
    // valor is the caller's own field, so the resolved folder is written back and later calls
    // start from it instead of from the default.
    if (base::Aparar(valor).empty())
        valor = base::PastaDoPrograma() + padrao;
    valor = base::CaminhoComBarra(base::Aparar(valor));
    return valor;
}

} // namespace

// ---- TSubConfiguracao ----

TDFeSSL *TSubConfiguracao::SSL() const {
    // Null when the configuration has no owner or the owner holds no SSL object, which is why
    // callers test the result before using it.
    TFscDFe *dono = FConfiguracoes.Owner();
    return dono ? dono->FSSL.get() : nullptr;
}

// ---- TGeralConf ----

void TGeralConf::SetSSLLib(TSSLLib valor) {
    FSSLLib = valor;
    // A custom choice names no combination, so the three parts stay as they are.
    if (valor == libCustom)
        return;
    for (const auto &p : kPresets)
        if (p.lib == valor) {
            // The part setters call recalcularSSLLib, and halfway through a preset the parts match
            // no row. Going from libWinCrypt to libOpenSSL, after the first call the parts are
            // cryOpenSSL with httpWinHttp, which would turn FSSLLib into libCustom. The flag holds
            // the recalculation back until all three are set.
            FAplicandoPreset = true;
            try {
                SetSSLCryptLib(p.crypt);
                SetSSLHttpLib(p.http);
                SetSSLXmlSignLib(p.xmlSign);
            } catch (...) {
                // One part was refused, so the earlier ones may already be changed. The flag has
                // to be cleared first, since recalcularSSLLib returns at once while it is set;
                // FSSLLib then names the mix actually in force and not the preset asked for.
                FAplicandoPreset = false;
                recalcularSSLLib();
                throw;
            }
            FAplicandoPreset = false;
        }
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor) {
    // The SSL object comes first here: if it throws, the field and FSSLLib still hold the previous
    // choice. The same order is kept in the two setters below.
    if (TDFeSSL *ssl = SSL())
        ssl->SetSSLCryptLib(valor);
    FSSLCryptLib = valor;
    recalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor) {
    if (TDFeSSL *ssl = SSL())
        ssl->SetSSLHttpLib(valor);
    FSSLHttpLib = valor;
    recalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
    if (TDFeSSL *ssl = SSL())
        ssl->SetSSLXmlSignLib(valor);
    FSSLXmlSignLib = valor;
    recalcularSSLLib();
}

void TGeralConf::recalcularSSLLib() {
    if (FAplicandoPreset)
        return;
    // libCustom is the answer unless a row matches all three parts. For example cryCapicom,
    // httpIndy and xsMsXmlCapicom give libCapicomDelphiSoap, while the same parts with httpWinHttp
    // stay libCustom.
    FSSLLib = libCustom;
    for (const auto &p : kPresets)
        if (p.crypt == FSSLCryptLib && p.http == FSSLHttpLib && p.xmlSign == FSSLXmlSignLib) {
            FSSLLib = p.lib;
            return;
        }
}

int TGeralConf::FormaEmissaoCodigo() const {
    return codigoLayout(base::TipoEmissaoParaTexto(FormaEmissao));
}

// A custom format is used only if it contains at least one of the markers; an empty one, or one of
// fixed text alone, gives way to the default.
std::string TGeralConf::FormatoAlerta() const {
    static constexpr const char *kMarcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    if (!FFormatoAlerta.empty())
        for (const char *m : kMarcas)
            if (FFormatoAlerta.find(m) != std::string::npos)
                return FFormatoAlerta;
    return kFormatoAlertaPadrao;
}

// ---- TWebServicesConf ----

TWebServicesConf::TWebServicesConf(TConfiguracoes &AOwner)
    : TSubConfiguracao(AOwner), FTimeZoneConf(std::make_unique<base::TTimeZoneConf>()) {}

void TWebServicesConf::SetUF(const std::string &valor) {
    const std::string uf = base::Maiusculas(base::Aparar(valor));
    const int codigo = base::CodigoUFDaSigla(uf);
    // The check comes before both assignments, so a rejected value leaves the previous FUF and
    // FUFCodigo in place and the two always describe the same state.
    if (codigo < 0)
        throw EFscDFeException("UF inválida: \"" + valor + "\". Informe a sigla de um dos 27 estados.");
    FUF = uf;
    FUFCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const {
    return codigoLayout(base::TipoAmbienteParaTexto(Ambiente));
}

void TWebServicesConf::SetProxyHost(const std::string &valor) {
    FProxyHost = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyHost = valor;
}

void TWebServicesConf::SetProxyPort(const std::string &valor) {
    FProxyPort = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyPort = valor;
}

void TWebServicesConf::SetProxyUser(const std::string &valor) {
    FProxyUser = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyUser = valor;
}

void TWebServicesConf::SetProxyPass(const std::string &valor) {
    FProxyPass = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->ProxyPass = valor;
}

void TWebServicesConf::SetTimeOut(int valor) {
    FTimeOut = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->TimeOut = valor;
}

void TWebServicesConf::SetTimeOutPorThread(bool valor) {
    FTimeOutPorThread = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->TimeOutPorThread = valor;
}

void TWebServicesConf::SetSSLType(TSSLType valor) {
    FSSLType = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->SSLType = valor;
}

// A services file on disk takes precedence over the embedded resource. FArquivoParams tells which
// was used: it holds the file's path, or is empty when Params came from the resource or no
// resource was found.
void TWebServicesConf::LerParams() {
    const std::string arquivo = FConfiguracoes.Arquivos().IniServicos();
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as no file and leads to
    // the resource instead of throwing. A file that exists but cannot be opened is reported as an
    // error.
    if (!arquivo.empty() && std::filesystem::is_regular_file(arquivo, ec)) {
        std::ifstream in(arquivo, std::ios::binary);
        if (!in)
            throw EFscDFeException("Não foi possível ler o arquivo de serviços: " + arquivo);
        Params.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FArquivoParams = arquivo;
        return;
    }
    const auto recurso = RecursoTexto(ResourceName);
    Params = recurso ? std::string(*recurso) : std::string();
    FArquivoParams.clear();
}

// ---- TCertificadosConf ----

void TCertificadosConf::SetNumeroSerie(const std::string &valor) {
    if (valor == FNumeroSerie)
        return;
    // The normalised form is what is stored and handed on, so both sides hold the same text.
    FNumeroSerie = NumeroSerieNormalizado(valor);
    if (TDFeSSL *ssl = SSL())
        ssl->SetNumeroSerie(FNumeroSerie);
}

void TCertificadosConf::SetArquivoPFX(const std::string &valor) {
    FArquivoPFX = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->SetArquivoPFX(valor);
}

void TCertificadosConf::SetURLPFX(const std::string &valor) {
    FURLPFX = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->SetURLPFX(valor);
}

void TCertificadosConf::SetDadosPFX(const std::string &valor) {
    FDadosPFX = valor;
    if (TDFeSSL *ssl = SSL())
        ssl->SetDadosPFX(valor);
}

std::string TCertificadosConf::Senha() const {
    // The scrambling is undone by applying it again with the same key. An empty FK means no
    // password has been set yet.
    return FK.empty() ? std::string() : base::EmbaralharXor(FSenha, FK);
}

void TCertificadosConf::SetSenha(const std::string &valor) {
    // A key for scrambling the secret held in memory: the time of day it was set.
    FK = base::FormatarDataHora("hhnnsszzz", base::DataHoraAtual());
    // FK must already hold the new key at this point, since Senha reads FSenha back with it. The
    // SSL object receives the plain value, not the scrambled one.
    FSenha = base::EmbaralharXor(valor, FK);
    if (TDFeSSL *ssl = SSL())
        ssl->SetSenha(valor);
}

// ---- TArquivosConf ----

std::string TArquivosConf::PathSalvar() const {
    return pastaComPadrao(FPathSalvar, "Docs");
}

std::string TArquivosConf::PathSchemas() const {
    return pastaComPadrao(FPathSchemas, "Schemas");
}

std::string TArquivosConf::IniServicos() const {
    // The default takes its name from the web services group's ResourceName and is stored on first
    // use, so ResourceName has to be set before this is first called.
    if (base::Aparar(FIniServicos).empty())
        FIniServicos = base::PastaDoPrograma() + FConfiguracoes.WebServices().ResourceName + ".ini";
    return FIniServicos;
}

// This setter and the next keep one rule: separation by day implies separation by month. Turning
// months off turns days off, and turning days on turns months on; GetPath relies on it, as it
// looks at the day only inside a month branch.
void TArquivosConf::SetSepararPorMes(bool valor) {
    FSepararPorMes = valor;
    if (!valor)
        FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool valor) {
    FSepararPorDia = valor;
    if (valor)
        FSepararPorMes = true;
}

// Builds the folder level by level from the base path, creates it and returns it. With CNPJ, month
// and literal separation on, the default order gives base/CNPJ digits/202403/literal for March
// 2024.
std::string TArquivosConf::GetPath(const std::string &APath, const std::string &ALiteral,
                                   const std::string &CNPJ, const std::string &IE, base::TDateTime Data,
                                   const std::string &ModeloDescr) {
    std::string dir = base::Aparar(APath).empty() ? PathSalvar() : base::CaminhoSemBarra(base::Aparar(APath));

    // An order already present is respected; the flags fill the list only while it is empty, and
    // the sequence of these tests is the default order of the levels.
    if (OrdenacaoPath.empty()) {
        if (SepararPorCNPJ)
            OrdenacaoPath.push_back({opCNPJ});
        if (SepararPorIE)
            OrdenacaoPath.push_back({opIE});
        if (SepararPorModelo)
            OrdenacaoPath.push_back({opModelo});
        if (SepararPorAno || SepararPorMes() || SepararPorDia())
            OrdenacaoPath.push_back({opData});
        if (AdicionarLiteral)
            OrdenacaoPath.push_back({opLiteral});
    }

    // An empty part adds no level, so a missing CNPJ, IE or model just shortens the path.
    const auto acrescentar = [&dir](const std::string &parte) {
        if (!parte.empty())
            dir = base::CaminhoComBarra(dir) + parte;
    };
    for (const auto &item : OrdenacaoPath) {
        switch (item.Item) {
        case opCNPJ: {
            // Without digits in the argument, the CNPJ of the certificate is used if there is an
            // SSL object to ask.
            std::string digitos = base::ExtrairDigitos(CNPJ);
            if (digitos.empty())
                if (TDFeSSL *ssl = SSL())
                    digitos = base::ExtrairDigitos(ssl->CertCNPJ());
            acrescentar(digitos);
            break;
        }
        case opModelo: {
            std::string modelo = ModeloDescr;
            if (modelo.empty())
                if (TFscDFe *dono = FConfiguracoes.Owner())
                    modelo = dono->GetNomeModeloDFe();
            acrescentar(modelo);
            break;
        }
        case opData: {
            // A zero date stands for the current moment. The flags still decide the levels even if
            // the caller listed opData: with neither year nor month separation nothing is added.
            // For 15 March 2024, year and month give 2024/03, while month and day without year
            // give 202403/15.
            const auto d = base::DecodificarDataHora(Data == 0 ? base::DataHoraAtual() : Data);
            char buf[8];
            if (SepararPorAno) {
                std::snprintf(buf, sizeof buf, "%04d", d.Ano);
                acrescentar(buf);
                if (SepararPorMes()) {
                    std::snprintf(buf, sizeof buf, "%02d", d.Mes);
                    acrescentar(buf);
                }
            } else if (SepararPorMes()) {
                std::snprintf(buf, sizeof buf, "%04d%02d", d.Ano, d.Mes);
                acrescentar(buf);
                if (SepararPorDia()) {
                    std::snprintf(buf, sizeof buf, "%02d", d.Dia);
                    acrescentar(buf);
                }
            }
            break;
        }
        case opLiteral:
            // The literal is left out when the path built so far already ends with it, so a base
            // of Docs/NFe with the literal NFe does not become Docs/NFe/NFe.
            if (!ALiteral.empty() && !base::CaminhoSemBarra(dir).ends_with(ALiteral))
                acrescentar(ALiteral);
            break;
        case opIE:
            acrescentar(base::ExtrairDigitos(IE));
            break;
        case opNenhum:
            break;
        }
    }

    // Folders that already exist are accepted; a failure to create one throws
    // std::filesystem::filesystem_error, so a returned path exists.
    std::filesystem::create_directories(dir);
    return dir;
}

// ---- TConfiguracoes ----

TConfiguracoes::TConfiguracoes(base::TFscComponent *AOwner) {
    // A null owner is accepted: the groups then just store their values. An owner of another type
    // is refused, as the groups use it as a TFscDFe.
    if (AOwner) {
        FOwner = dynamic_cast<TFscDFe *>(AOwner);
        if (!FOwner)
            throw EFscDFeException("Owner de TConfiguracoes deve ser do tipo TFscDFe");
    }
}

TConfiguracoes::~TConfiguracoes() = default;

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf() {
    return std::make_unique<TGeralConf>(*this);
}
std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf() {
    return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf() {
    return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf() {
    return std::make_unique<TArquivosConf>(*this);
}
std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf() {
    return std::make_unique<TRespTecConf>(*this);
}

void TConfiguracoes::criarGrupos() const {
    // FGeral marks the whole set as created, so it is the first one assigned and the only one
    // tested. CreateGeralConf must therefore not ask for any group, which would come back here,
    // and the later factories must not ask for one not yet assigned, which would dereference a
    // null pointer.
    if (FGeral)
        return;
    auto *self = const_cast<TConfiguracoes *>(this);
    FGeral = self->CreateGeralConf();
    FGeral->Name = "GeralConf";
    FWebServices = self->CreateWebServicesConf();
    FWebServices->Name = "WebServicesConf";
    FWebServices->ResourceName = FResourceNamePadrao;
    FCertificados = self->CreateCertificadosConf();
    FCertificados->Name = "CertificadosConf";
    FArquivos = self->CreateArquivosConf();
    FArquivos->Name = "ArquivosConf";
    FRespTec = self->CreateRespTecConf();
    FRespTec->Name = "RespTecConf";
}

TGeralConf &TConfiguracoes::Geral() const {
    criarGrupos();
    return *FGeral;
}
TWebServicesConf &TConfiguracoes::WebServices() const {
    criarGrupos();
    return *FWebServices;
}
TCertificadosConf &TConfiguracoes::Certificados() const {
    criarGrupos();
    return *FCertificados;
}
TArquivosConf &TConfiguracoes::Arquivos() const {
    criarGrupos();
    return *FArquivos;
}
TRespTecConf &TConfiguracoes::RespTec() const {
    criarGrupos();
    return *FRespTec;
}

} // namespace zv::dfe
