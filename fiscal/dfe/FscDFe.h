#pragma once

#include "fiscal/base/FscComponent.h"
#include "fiscal/base/IniMemoria.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/Configuracoes.h"
#include "fiscal/dfe/DFeSSL.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv::dfe {

// Log hook: may mark the message handled, which keeps GerarException from raising.
using TFscGravarLog = std::function<void(const std::string &Msg, bool &Tratado)>;

// Base of the electronic fiscal-document components: owns the configuration, the certificate and
// transport facade and the web-service table; writes XML files, finds service addresses and schema
// files, and turns errors into logged exceptions.
class TFscDFe : public base::TFscComponent {
public:
    TFscDFe();
    ~TFscDFe() override;
    TFscDFe(const TFscDFe &) = delete;
    TFscDFe &operator=(const TFscDFe &) = delete;

    // The configuration is made by CreateConfiguracoes on first use, once the component is complete.
    TConfiguracoes &Configuracoes() const;
    TDFeSSL &SSL() const;

    std::function<void()> OnStatusChange;
    TFscGravarLog OnGerarLog;
    const TDFeSSLAntesDeAssinar &OnAntesDeAssinar() const { return SSL().AntesDeAssinar; }
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar valor) { SSL().AntesDeAssinar = std::move(valor); }

    // Writes the XML whole or not at all (temporary file in the same folder, flushed, then renamed).
    // A name without folder goes to aPath, else to PathSalvar. Raises through GerarException; false only
    // when the log hook handled the error.
    bool Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML, const std::string &aPath = "",
                bool ConteudoEhUTF8 = true);

    // Address, version, SOAP namespace and action of a service for a model, state and environment,
    // following "Usar" redirections. Service addresses must be https.
    void LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                            base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                            double &Versao, std::string &URL, std::string &Servico, std::string &SoapAction);
    void LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                            base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                            double &Versao, std::string &URL);
    virtual double LerVersaoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                     base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                     double VersaoBase);
    virtual std::string LerURLDeParams(const std::string &ModeloDFe, const std::string &UF,
                                       base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                       double VersaoBase);
    // The key of one service in one section: the exact version, else the highest lower one, else the
    // key without version.
    void LerServicoChaveDeParams(const std::string &NomeSessao, const std::string &NomeServico,
                                 double &Versao, std::string &URL);
    void LerDeParams(const std::string &NomeSessao, const std::string &NomeServico, double &Versao,
                     std::string &Servico);
    // Loads the table from WebServices.Params (filled by LerParams when empty).
    virtual void LerParamsIni(bool ApenasSeNaoLido = false);

    // Full path of the schema file of a stem and version, looked for in PathSchemas and its sub-folders
    // (each package keeps its folder, so its includes resolve); Versao becomes the version found.
    virtual std::string LocalizarArquivoSchema(const std::string &NomeSchema, double &Versao);
    virtual std::string ExtrairVersaoArquivoSchema(const std::string &NomeArquivo) const;
    virtual std::string VersaoDblToStr(double Versao) const;
    virtual double VersaoStrToDbl(const std::string &Versao) const;

    void FazerLog(const std::string &Msg, bool &Tratado);
    // Logs "ERRO: " + the message, then raises EFscDFeException unless the log hook handled it.
    void GerarException(const std::string &Msg, const std::exception *E = nullptr);

    virtual std::string NomeServicoToNomeSchema(const std::string &NomeServico) const;
    virtual std::string GetNomeModeloDFe() const;
    virtual std::string GetNameSpaceURI() const;

protected:
    virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();

private:
    friend class TSubConfiguracao;
    void iniciar() const;
    std::string nomeArquivoServicos() const;

    struct TArquivoSchema {
        std::string Nome;    // file name
        std::string Caminho; // full path
    };

    std::unique_ptr<TDFeSSL> FSSL;
    mutable std::unique_ptr<TConfiguracoes> FConfiguracoes;
    std::vector<TArquivoSchema> FListaDeSchemas;
    std::string FPathSchemas;
    base::TIniMemoria FIniParams;
    bool FIniParamsCarregado = false;
    std::string FSeparadorPathPadrao = "_v";
};

} // namespace zv::dfe
