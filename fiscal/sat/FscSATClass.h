#pragma once

// What the SAT component and its drivers share: the SAT configuration, the file settings with the
// folder rule, the parsed answer of a library call, the operational status, the error class and the
// abstract driver that a concrete driver fills with the fifteen library commands.

#include "fiscal/base/FscException.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/dfe/DFeSSLTipos.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv::dfe {
class TDFeSSL;
}

namespace zv::sat {

using base::TDateTime;

// The exception of the SAT layer.
class EFscSATErro : public base::EFscException {
public:
    explicit EFscSATErro(const std::string &msg);
};

class TFscSATConfig;

// Last say on a document folder: it may change APath.
using TFscSATCalcPathEvent =
    std::function<void(std::string &APath, const std::string &ACNPJ, TDateTime AData)>;

// What the configuration objects and the drivers need of the SAT component that owns them.
class IFscSATDono {
public:
    virtual ~IFscSATDono() = default;
    // The library file.
    virtual std::string NomeDLL() const = 0;
    // Asked of the application at every read, never stored.
    virtual std::string codigoDeAtivacao() = 0;
    // Session number of the command under way.
    virtual int numeroSessao() const = 0;
    // Model name used in folder names ("CFe").
    virtual std::string GetNomeModeloCFe() const = 0;
    virtual const TFscSATConfig &Config() const = 0;
    // Empty when the application gives no handler.
    virtual const TFscSATCalcPathEvent &OnCalcPath() const = 0;
    // The security object that receives the XML-signature back-end.
    virtual dfe::TDFeSSL &SSL() = 0;
};

// Document defaults copied into every CF-e, and the code page of the texts exchanged with the library.
class TFscSATConfig {
public:
    explicit TFscSATConfig(IFscSATDono *AOwner);

    double infCFe_versaoDadosEnt = 0.07;
    std::string ide_CNPJ;
    int ide_numeroCaixa = 0;
    base::TpcnTipoAmbiente ide_tpAmb = base::taHomologacao;
    std::string emit_CNPJ;
    std::string emit_IE;
    std::string emit_IM;
    base::TpcnRegTrib emit_cRegTrib = base::RTSimplesNacional;
    base::TpcnRegTribISSQN emit_cRegTribISSQN = base::RTISSMicroempresaMunicipal;
    base::TpcnindRatISSQN emit_indRatISSQN = base::irSim;
    // 0: no conversion.
    uint16_t PaginaDeCodigo = 0;
    std::string ArqSchema;

    // A view of PaginaDeCodigo: True exactly when the page is 65001 (UTF-8).
    bool EhUTF8() const { return PaginaDeCodigo == 65001; }
    void EhUTF8(bool AValue);

    dfe::TSSLXmlSignLib XmlSignLib() const { return FXmlSignLib; }
    // Handed to the owner's security object first.
    void XmlSignLib(dfe::TSSLXmlSignLib AValue);

    void Clear();

private:
    IFscSATDono &FOwner;
    dfe::TSSLXmlSignLib FXmlSignLib = dfe::xsNone;
};

// What is saved, where, and under which prefixes.
class TFscSATConfigArquivos {
public:
    explicit TFscSATConfigArquivos(IFscSATDono *AOwner);

    bool SalvarCFe = false;
    bool SalvarCFeCanc = false;
    bool SalvarEnvio = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    std::string PrefixoArqCFe = "AD";
    std::string PrefixoArqCFeCanc = "ADC";

    // The day is never separated without the month.
    bool SepararPorMes() const { return FSepararPorMes; }
    void SepararPorMes(bool AValue);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SepararPorDia(bool AValue);

    // Stored trimmed and without a trailing delimiter; an empty folder becomes the program folder's
    // "Vendas", "Cancelamentos" or "Enviado" when first read.
    std::string PastaCFeVenda();
    void PastaCFeVenda(const std::string &AValue);
    std::string PastaCFeCancelamento();
    void PastaCFeCancelamento(const std::string &AValue);
    std::string PastaEnvio();
    void PastaEnvio(const std::string &AValue);

    // The folder of a document (ending with "/"): APath (or the sale folder) with the CNPJ, model, year,
    // month and day levels the flags ask for. Creates nothing.
    std::string CalcPath(const std::string &APath, const std::string &CNPJ, TDateTime Data);

    void Clear();

private:
    IFscSATDono &FOwner;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
    std::string FPastaCFeVenda;
    std::string FPastaCFeCancelamento;
    std::string FPastaEnvio;
};

// The parsed answer of a library call: fields separated by "|".
class TFscSATResposta {
public:
    TFscSATResposta() { Clear(); }

    int numeroSessao() const { return FnumeroSessao; }
    int codigoDeRetorno() const { return FcodigoDeRetorno; }
    int codigoDeErro() const { return FcodigoDeErro; }
    const std::string &mensagemRetorno() const { return FmensagemRetorno; }
    int codigoSEFAZ() const { return FcodigoSEFAZ; }
    const std::string &mensagemSEFAZ() const { return FmensagemSEFAZ; }
    // The answer's fields, in order, counted from 0.
    const std::vector<std::string> &RetornoLst() const { return FRetornoLst; }
    const std::string &RetornoStr() const { return FRetornoStr; }
    // Writing the answer parses it.
    void RetornoStr(const std::string &AValue);

    void Clear();

private:
    int FnumeroSessao = 0;
    int FcodigoDeRetorno = 0;
    int FcodigoDeErro = 0;
    std::string FmensagemRetorno;
    int FcodigoSEFAZ = 0;
    std::string FmensagemSEFAZ;
    std::vector<std::string> FRetornoLst;
    std::string FRetornoStr;
};

enum TFscSATStatusLan { lanCONECTADO, lanNAO_CONECTADO };
enum TFscSATNivelBateria { batALTO, batMEDIO, batBAIXO };
enum TFscSATEstadoOperacao {
    opDESBLOQUEADO,
    opBLOQUEIO_SEFAZ,
    opBLOQUEIO_CONTRIBUINTE,
    opBLOQUEIO_AUTONOMO,
    opBLOQUEIO_DESATIVACAO
};

std::string StatusLanToStr(TFscSATStatusLan AValue);
std::string NivelBateriaToStr(TFscSATNivelBateria AValue);
std::string EstadoOperacaoToStr(TFscSATEstadoOperacao AValue);
TFscSATStatusLan StrToStatusLan(const std::string &s);
// ok := False and the first member when no text matches.
TFscSATNivelBateria StrToNivelBateria(bool &ok, const std::string &s);
TFscSATEstadoOperacao StrToEstadoOperacao(bool &ok, const std::string &s);

// The equipment's operational status.
class TFscSATStatus {
public:
    std::string NSERIE;
    std::string LAN_MAC;
    TFscSATStatusLan STATUS_LAN = lanCONECTADO;
    TFscSATNivelBateria NIVEL_BATERIA = batALTO;
    std::string MT_TOTAL;
    std::string MT_USADA;
    TDateTime DH_ATUAL = 0;
    std::string VER_SB;
    std::string VER_LAYOUT;
    std::string ULTIMO_CFe;
    std::string LISTA_INICIAL;
    std::string LISTA_FINAL;
    TDateTime DH_CFe = 0;
    TDateTime DH_ULTIMA = 0;
    TDateTime CERT_EMISSAO = 0;
    TDateTime CERT_VENCIMENTO = 0;
    TFscSATEstadoOperacao ESTADO_OPERACAO = opDESBLOQUEADO;

    void Clear() { *this = TFscSATStatus(); }
};

// The abstract SAT driver: a concrete driver binds the library and fills the fifteen commands. Text
// arguments and answers are byte strings.
class TFscSATClass {
public:
    explicit TFscSATClass(IFscSATDono *AOwner);
    virtual ~TFscSATClass();
    TFscSATClass(const TFscSATClass &) = delete;
    TFscSATClass &operator=(const TFscSATClass &) = delete;

    virtual std::string ModeloStr() const { return FModeloStr; }
    virtual void LoadDLLFunctions();
    virtual void UnLoadDLLFunctions();
    // Binds one entry point into Variavel (left as it is when it already holds one).
    virtual void LoadDLLFunction(const std::string &FunctionName, void *&Variavel);
    virtual void Inicializar();
    virtual void DesInicializar();

    virtual std::string AssociarAssinatura(const std::string &CNPJvalue, const std::string &assinaturaCNPJs);
    virtual std::string AtivarSAT(int subComando, const std::string &CNPJ, int cUF);
    virtual std::string AtualizarSoftwareSAT();
    virtual std::string BloquearSAT();
    virtual std::string CancelarUltimaVenda(const std::string &chave, const std::string &dadosCancelamento);
    virtual std::string ComunicarCertificadoICPBRASIL(const std::string &certificado);
    virtual std::string ConfigurarInterfaceDeRede(const std::string &dadosConfiguracao);
    virtual std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    virtual std::string ConsultarSAT();
    virtual std::string ConsultarStatusOperacional();
    virtual std::string DesbloquearSAT();
    virtual std::string EnviarDadosVenda(const std::string &dadosVenda);
    virtual std::string ExtrairLogs();
    virtual std::string TesteFimAFim(const std::string &dadosVenda);
    virtual std::string TrocarCodigoDeAtivacao(const std::string &codigoDeAtivacaoOuEmergencia, int opcao,
                                               const std::string &novoCodigo);

protected:
    std::string NomeDLL() const { return FOwner.NomeDLL(); }
    std::string codigoDeAtivacao() const { return FOwner.codigoDeAtivacao(); }
    int numeroSessao() const { return FOwner.numeroSessao(); }
    [[noreturn]] void ErroNaoImplementado(const std::string &NomeProcedure) const;
    // Frees the library this driver loaded.
    void DescarregarBiblioteca();

    IFscSATDono &FOwner;
    std::string FModeloStr = "Não Definido";

private:
    // The library as it was named when loaded: freed by that name even after the owner's setting changed.
    std::string FBibliotecaCarregada;
};

} // namespace zv::sat
