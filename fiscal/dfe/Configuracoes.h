#pragma once

#include "fiscal/base/FscComponent.h"
#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/DFeSSLTipos.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

class TConfiguracoes;
class TDFeSSL;
class TFscDFe;

// Presets of the three back-ends of the certificate and transport facade.
enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomDelphiSoap, libWinCrypt, libCustom };

// Parts of a document folder, in the order they are appended.
enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TOrdenacaoPathItem {
    TTagOrdenacaoPath Item = opNenhum;
};
using TOrdenacaoPath = std::vector<TOrdenacaoPathItem>;

// Folders of downloaded documents; kept for completeness, the till downloads nothing.
struct TDownloadConf {
    std::string PathDownload;
    bool SepararPorNome = false;
};

// What every group of settings shares: the configuration it belongs to and its name.
class TSubConfiguracao {
public:
    explicit TSubConfiguracao(TConfiguracoes &AOwner) : FConfiguracoes(AOwner) {}
    virtual ~TSubConfiguracao() = default;
    TSubConfiguracao(const TSubConfiguracao &) = delete;
    TSubConfiguracao &operator=(const TSubConfiguracao &) = delete;

    std::string Name;

protected:
    // The facade of the owning component, or null for a configuration without one.
    TDFeSSL *SSL() const;
    TConfiguracoes &FConfiguracoes;
};

// General options.
class TGeralConf : public TSubConfiguracao {
public:
    using TSubConfiguracao::TSubConfiguracao;

    static constexpr const char *kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib valor);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    base::TpcnTipoEmissao FormaEmissao = base::teNormal;
    // Layout code of FormaEmissao (tpEmis).
    int FormaEmissaoCodigo() const;
    bool Salvar = true;
    bool ExibirErroSchema = true;
    // The stored format when it holds at least one placeholder; otherwise the default format.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string &valor) { FFormatoAlerta = valor; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

private:
    void recalcularSSLLib();

    TSSLLib FSSLLib = libNone;
    TSSLCryptLib FSSLCryptLib = cryNone;
    TSSLHttpLib FSSLHttpLib = httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    bool FAplicandoPreset = false;
    std::string FFormatoAlerta = kFormatoAlertaPadrao;
};

// Web-service options.
class TWebServicesConf : public TSubConfiguracao {
public:
    explicit TWebServicesConf(TConfiguracoes &AOwner);

    bool Visualizar = false;
    // One of the 27 state abbreviations, in either case; anything else raises EFscDFeException and
    // keeps the previous state, since the notes would otherwise go to another authority.
    const std::string &UF() const { return FUF; }
    void SetUF(const std::string &valor);
    int UFCodigo() const { return FUFCodigo; }
    base::TpcnTipoAmbiente Ambiente = base::taHomologacao;
    // Layout code of Ambiente (tpAmb).
    int AmbienteCodigo() const;

    const std::string &ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string &valor);
    const std::string &ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string &valor);
    const std::string &ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string &valor);
    const std::string &ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string &valor);

    uint32_t AguardarConsultaRet = 0; // milliseconds
    // Receipt queries: 0 or less becomes 5.
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int valor) { FTentativas = valor <= 0 ? 5 : valor; }
    // Pause between receipt queries, in milliseconds, never below 1000.
    uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(uint32_t valor) { FIntervaloTentativas = valor < 1000 ? 1000 : valor; }
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;

    // The text of the service table, loaded on first use.
    std::string Params;
    // Fills Params from the replacement file IniServicos when it exists, else from the built-in
    // resource named ResourceName (empty when there is none).
    virtual void LerParams();
    // The replacement file Params came from; empty when it came from the built-in table.
    const std::string &ArquivoParams() const { return FArquivoParams; }

    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool valor);
    std::string QuebradeLinha = "|";
    base::TTimeZoneConf &TimeZoneConf() { return *FTimeZoneConf; }
    const base::TTimeZoneConf &TimeZoneConf() const { return *FTimeZoneConf; }
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType valor);
    // Name of the service table resource and of its replacement file.
    std::string ResourceName = "FscServicos";

private:
    std::string FUF = "SP";
    int FUFCodigo = 35;
    std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTentativas = 5;
    uint32_t FIntervaloTentativas = 1000;
    std::string FArquivoParams;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    std::unique_ptr<base::TTimeZoneConf> FTimeZoneConf;
    TSSLType FSSLType = LT_all;
};

// Certificate options; each source is handed to the facade as it is set.
class TCertificadosConf : public TSubConfiguracao {
public:
    using TSubConfiguracao::TSubConfiguracao;

    // Serial number without blanks, upper case.
    const std::string &NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string &valor);
    const std::string &ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string &valor);
    const std::string &URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string &valor);
    const std::string &DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string &valor);
    // Held scrambled; the clear text exists only while it is being handed over.
    std::string Senha() const;
    void SetSenha(const std::string &valor);
    bool VerificarValidade = true;

private:
    std::string FNumeroSerie, FArquivoPFX, FURLPFX, FDadosPFX;
    std::string FSenha, FK;
};

// File and folder options.
class TArquivosConf : public TSubConfiguracao {
public:
    using TSubConfiguracao::TSubConfiguracao;

    // Empty reads as the program folder followed by "Docs"; returned trimmed with a trailing "/".
    std::string PathSalvar() const;
    void SetPathSalvar(const std::string &valor) { FPathSalvar = valor; }
    // Empty reads as the program folder followed by "Schemas"; returned trimmed with a trailing "/".
    std::string PathSchemas() const;
    void SetPathSchemas(const std::string &valor) { FPathSchemas = valor; }
    // Empty reads as the program folder, ResourceName and ".ini".
    std::string IniServicos() const;
    void SetIniServicos(const std::string &valor) { FIniServicos = valor; }
    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    // Filled from the flags on the first folder request while empty; kept afterwards.
    TOrdenacaoPath OrdenacaoPath;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return FSepararPorMes; }
    // Clearing it clears SepararPorDia too.
    void SetSepararPorMes(bool valor);
    bool SepararPorDia() const { return FSepararPorDia; }
    // Setting it sets SepararPorMes too.
    void SetSepararPorDia(bool valor);
    TDownloadConf DownloadDFe;

    // Builds and creates a document folder under APath (PathSalvar when empty) from the parts of
    // OrdenacaoPath. Data 0 stands for now. Throws std::filesystem::filesystem_error when the folder
    // cannot be created.
    virtual std::string GetPath(const std::string &APath, const std::string &ALiteral,
                                const std::string &CNPJ = "", const std::string &IE = "",
                                base::TDateTime Data = 0, const std::string &ModeloDescr = "");

private:
    mutable std::string FPathSalvar, FPathSchemas, FIniServicos;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

// The responsible technician's code, handed to the XML writer.
class TRespTecConf : public TSubConfiguracao {
public:
    using TSubConfiguracao::TSubConfiguracao;

    int IdCSRT = 0;
    std::string CSRT;
};

// Every setting of a fiscal-document component. The groups are made by the Create...Conf factories the
// first time any of them is asked for, so a descendant's factories are the ones used.
class TConfiguracoes {
public:
    // AOwner must be a TFscDFe or null; its facade receives the settings that concern it.
    explicit TConfiguracoes(base::TFscComponent *AOwner = nullptr);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes &) = delete;
    TConfiguracoes &operator=(const TConfiguracoes &) = delete;

    TFscDFe *Owner() const { return FOwner; }
    std::string Name;

    TGeralConf &Geral() const;
    TWebServicesConf &WebServices() const;
    TCertificadosConf &Certificados() const;
    TArquivosConf &Arquivos() const;
    TRespTecConf &RespTec() const;

protected:
    virtual std::unique_ptr<TGeralConf> CreateGeralConf();
    virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
    virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
    virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();
    virtual std::unique_ptr<TRespTecConf> CreateRespTecConf();
    // ResourceName the web-service group starts with.
    std::string FResourceNamePadrao = "FscServicos";

private:
    void criarGrupos() const;

    TFscDFe *FOwner = nullptr;
    mutable std::unique_ptr<TGeralConf> FGeral;
    mutable std::unique_ptr<TWebServicesConf> FWebServices;
    mutable std::unique_ptr<TCertificadosConf> FCertificados;
    mutable std::unique_ptr<TArquivosConf> FArquivos;
    mutable std::unique_ptr<TRespTecConf> FRespTec;
};

} // namespace zv::dfe
