/*
 * Holds the settings, the folder rules, the answer parser and the library loader that the SAT
 * component relies on. The two settings classes and the driver base keep a reference to their
 * owner and ask it for what they lack, such as the SSL object, the emitter's CNPJ or the model
 * name. An answer text goes through TFscSATResposta, which splits it at the bars and turns its
 * leading fields into numbers and messages. The driver base resolves library functions one at a
 * time and remembers which library to unload. Its commands raise an error, so a concrete driver
 * has to supply those its equipment offers.
 */
#include "fiscal/sat/FscSATClass.h"

#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/DFeSSL.h"
#include "platform/os/Paths.h"

#include <array>
#include <charconv>
#include <sys/stat.h>

namespace zv::sat {

namespace {

// Runs in the constructors' initialiser lists, so a null owner raises before the reference member
// is bound or Clear() runs.
IFscSATDono &donoDaConfiguracao(IFscSATDono *AOwner) {
    if (!AOwner)
        throw EFscSATErro("Dono de TFscSATConfig deve ser TFscSAT");
    return *AOwner;
}

// An integer field of an answer; 0 when it is not a number.
int inteiro(const std::string &s) {
    // Trimmed first because from_chars does not skip blanks. The whole text must be consumed:
    // "06000" gives 6000, while "12a", an empty field or a number too large for int gives 0.
    const std::string t = base::Aparar(s);
    int v = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    return erro == std::errc() && fim == t.data() + t.size() ? v : 0;
}

// Split at every "|": blanks and quotes are ordinary characters and empty fields stay.
std::vector<std::string> separarCampos(const std::string &s) {
    // Starts with one field already open, so an empty text yields one empty field, "a||b" yields
    // three and "a|" yields two.
    std::vector<std::string> r(1);
    for (char c : s) {
        if (c == '|')
            r.emplace_back();
        else
            r.back().push_back(c);
    }
    return r;
}

// An empty folder gets no slash, so the result stays relative instead of pointing at the root.
std::string acrescentarPasta(std::string pasta, const std::string &nivel) {
    if (!pasta.empty() && pasta.back() != '/')
        pasta.push_back('/');
    return pasta + nivel;
}

// Writes the default back into the caller's field, so the first read settles the folder and later
// reads return the same one until it is set or cleared.
std::string pastaPadrao(std::string &valor, const char *nome) {
    if (valor.empty())
        valor = platform::os::PastaDoPrograma() + nome;
    return valor;
}

// A value outside the table gives an empty text. A negative one does too, as the cast to size_t
// makes it huge.
template <class E, size_t N> std::string enumParaTexto(const std::array<const char *, N> &textos, E valor) {
    const auto i = static_cast<size_t>(valor);
    return i < N ? textos[i] : std::string();
}

// Unknown text returns the enumerator of value 0 with ok false, so callers must test ok before
// using the result. The input is upper-cased but not trimmed, and the table entries must therefore
// be upper case.
template <class E, size_t N>
E textoParaEnum(const std::array<const char *, N> &textos, bool &ok, const std::string &s) {
    const std::string m = base::Maiusculas(s);
    for (size_t i = 0; i < N; ++i)
        if (m == textos[i]) {
            ok = true;
            return static_cast<E>(i);
        }
    ok = false;
    return static_cast<E>(0);
}

// In these three tables the position of a text is the numeric value of its enumerator; reordering
// either side alone would silently change the meaning of both conversions.
constexpr std::array<const char *, 2> kStatusLan{"CONECTADO", "NAO_CONECTADO"};
constexpr std::array<const char *, 3> kNivelBateria{"ALTO", "MEDIO", "BAIXO"};
constexpr std::array<const char *, 5> kEstadoOperacao{
    "DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"};

} // namespace

EFscSATErro::EFscSATErro(const std::string &msg) : base::EFscException(base::TextoNativo(msg)) {}

// --- TFscSATConfig -----------------------------------------------------------------------------------

TFscSATConfig::TFscSATConfig(IFscSATDono *AOwner) : FOwner(donoDaConfiguracao(AOwner)) {
    Clear();
}

// 65001 is the UTF-8 code page. Switching off resets it only when UTF-8 was active, so another
// page such as 1252 survives.
void TFscSATConfig::EhUTF8(bool AValue) {
    if (AValue)
        PaginaDeCodigo = 65001;
    else if (PaginaDeCodigo == 65001)
        PaginaDeCodigo = 0;
}

void TFscSATConfig::XmlSignLib(dfe::TSSLXmlSignLib AValue) {
    // The SSL object is told first: if it raises, the stored value still shows the previous
    // library.
    FOwner.SSL().SetSSLXmlSignLib(AValue);
    FXmlSignLib = AValue;
}

void TFscSATConfig::Clear() {
    infCFe_versaoDadosEnt = 0.07;
    ide_CNPJ.clear();
    ide_numeroCaixa = 0;
    ide_tpAmb = base::taHomologacao;
    emit_CNPJ.clear();
    emit_IE.clear();
    emit_IM.clear();
    emit_cRegTrib = base::RTSimplesNacional;
    emit_cRegTribISSQN = base::RTISSMicroempresaMunicipal;
    emit_indRatISSQN = base::irSim;
    PaginaDeCodigo = 0;
    ArqSchema.clear();
    // Set directly instead of through XmlSignLib(), which would reach for the owner's SSL object.
    // The constructor also runs this method, and TFscSAT declares its SSL object after its
    // settings.
    FXmlSignLib = dfe::xsNone;
}

// --- TFscSATConfigArquivos ---------------------------------------------------------------------------

TFscSATConfigArquivos::TFscSATConfigArquivos(IFscSATDono *AOwner) : FOwner(donoDaConfiguracao(AOwner)) {
    Clear();
}

void TFscSATConfigArquivos::Clear() {
    SalvarCFe = SalvarCFeCanc = SalvarEnvio = false;
    SepararPorCNPJ = SepararPorModelo = SepararPorAno = false;
    FSepararPorMes = FSepararPorDia = false;
    FPastaCFeVenda.clear();
    FPastaCFeCancelamento.clear();
    FPastaEnvio.clear();
    PrefixoArqCFe = "AD";
    PrefixoArqCFeCanc = "ADC";
}

// Keeps the rule that a day level exists only beneath a month level: dropping months drops days,
// and asking for days below brings months in. Turning days off leaves months as they were.
void TFscSATConfigArquivos::SepararPorMes(bool AValue) {
    FSepararPorMes = AValue;
    if (!AValue)
        FSepararPorDia = false;
}

void TFscSATConfigArquivos::SepararPorDia(bool AValue) {
    FSepararPorDia = AValue;
    if (AValue)
        FSepararPorMes = true;
}

std::string TFscSATConfigArquivos::PastaCFeVenda() {
    return pastaPadrao(FPastaCFeVenda, "Vendas");
}
void TFscSATConfigArquivos::PastaCFeVenda(const std::string &AValue) {
    FPastaCFeVenda = base::CaminhoSemBarra(AValue);
}
std::string TFscSATConfigArquivos::PastaCFeCancelamento() {
    return pastaPadrao(FPastaCFeCancelamento, "Cancelamentos");
}
void TFscSATConfigArquivos::PastaCFeCancelamento(const std::string &AValue) {
    FPastaCFeCancelamento = base::CaminhoSemBarra(AValue);
}
std::string TFscSATConfigArquivos::PastaEnvio() {
    return pastaPadrao(FPastaEnvio, "Enviado");
}
void TFscSATConfigArquivos::PastaEnvio(const std::string &AValue) {
    FPastaEnvio = base::CaminhoSemBarra(AValue);
}

// Adds the enabled levels in a fixed order: CNPJ, model, year, month, day. With all of them on,
// "/v", CNPJ digits 123, model "CFe" and 5 March 2024 give "/v/123/CFe/2024/03/05/".
std::string TFscSATConfigArquivos::CalcPath(const std::string &APath, const std::string &CNPJ,
                                            TDateTime Data) {
    std::string pasta = APath.empty() ? PastaCFeVenda() : base::CaminhoSemBarra(APath);
    std::string cnpj = CNPJ;
    if (SepararPorCNPJ) {
        cnpj = base::ExtrairDigitos(CNPJ);
        // Falls back to the configured emitter; when that has no digits either, the level is left
        // out.
        if (cnpj.empty())
            cnpj = base::ExtrairDigitos(FOwner.Config().emit_CNPJ);
        if (!cnpj.empty())
            pasta = acrescentarPasta(pasta, cnpj);
    }
    if (SepararPorModelo)
        pasta = acrescentarPasta(pasta, FOwner.GetNomeModeloCFe());
    if (SepararPorAno || FSepararPorMes || FSepararPorDia) {
        // Zero stands for now, but it is replaced only when a date level is enabled; otherwise the
        // event below receives the zero.
        if (Data == 0)
            Data = base::DataHoraAtual();
        const auto partes = base::DecodificarDataHora(Data);
        const std::string ano = base::InteiroComZeros(partes.Ano, 4);
        const std::string mes = base::InteiroComZeros(partes.Mes, 2);
        if (SepararPorAno)
            pasta = acrescentarPasta(pasta, ano);
        if (FSepararPorMes) {
            // Without a year level the month carries its year, "202403" instead of "03", so the
            // same month of different years never shares a folder.
            pasta = acrescentarPasta(pasta, SepararPorAno ? mes : ano + mes);
            if (FSepararPorDia)
                pasta = acrescentarPasta(pasta, base::InteiroComZeros(partes.Dia, 2));
        }
    }
    // Called once the levels are in place; the trim and the closing slash come afterwards and so
    // apply to whatever path remains after the handler.
    if (const auto &evento = FOwner.OnCalcPath())
        evento(pasta, cnpj, Data);
    pasta = base::Aparar(pasta);
    if (!pasta.empty() && pasta.back() != '/')
        pasta.push_back('/');
    return pasta;
}

// --- TFscSATResposta ---------------------------------------------------------------------------------

void TFscSATResposta::Clear() {
    FnumeroSessao = FcodigoDeRetorno = FcodigoDeErro = FcodigoSEFAZ = 0;
    FmensagemRetorno.clear();
    FmensagemSEFAZ.clear();
    FRetornoLst.clear();
    FRetornoStr.clear();
}

// Reads session|return code|optional error code|message|SEFAZ code|SEFAZ message, with any later
// fields left in the list. "123|06000|0000|Ok|0|Fim" gives session 123, return code 6000, error
// code 0, message "Ok", SEFAZ code 0 and SEFAZ message "Fim".
void TFscSATResposta::RetornoStr(const std::string &AValue) {
    Clear();
    FRetornoStr = AValue;
    FRetornoLst = separarCampos(AValue);
    const auto &f = FRetornoLst;
    if (f.size() >= 2) {
        FnumeroSessao = inteiro(f[0]);
        FcodigoDeRetorno = inteiro(f[1]);
    }
    size_t inicio = 2;
    if (f.size() >= 3) {
        const std::string campo = base::Aparar(f[2]);
        // Exactly four digits mark the optional error code, which shifts the messages one field
        // along. Anything else in this place is already the message.
        if (campo.size() == 4 && base::TextoSoDigitos(campo)) {
            FcodigoDeErro = inteiro(campo);
            inicio = 3;
        }
    }
    // Needs the message and both SEFAZ fields: at least six fields with an error code, five
    // without. A shorter answer becomes the message whole, and the SEFAZ fields stay cleared.
    if (f.size() > inicio + 2) {
        FmensagemRetorno = base::Aparar(f[inicio]);
        FcodigoSEFAZ = inteiro(f[inicio + 1]);
        FmensagemSEFAZ = base::Aparar(f[inicio + 2]);
    } else {
        FmensagemRetorno = AValue;
    }
}

// --- Status texts ------------------------------------------------------------------------------------

std::string StatusLanToStr(TFscSATStatusLan AValue) {
    return enumParaTexto(kStatusLan, AValue);
}
std::string NivelBateriaToStr(TFscSATNivelBateria AValue) {
    return enumParaTexto(kNivelBateria, AValue);
}
std::string EstadoOperacaoToStr(TFscSATEstadoOperacao AValue) {
    return enumParaTexto(kEstadoOperacao, AValue);
}
// Has no ok flag: any text other than "CONECTADO", in either case, counts as not connected.
TFscSATStatusLan StrToStatusLan(const std::string &s) {
    return base::Maiusculas(s) == "CONECTADO" ? lanCONECTADO : lanNAO_CONECTADO;
}
TFscSATNivelBateria StrToNivelBateria(bool &ok, const std::string &s) {
    return textoParaEnum<TFscSATNivelBateria>(kNivelBateria, ok, s);
}
TFscSATEstadoOperacao StrToEstadoOperacao(bool &ok, const std::string &s) {
    return textoParaEnum<TFscSATEstadoOperacao>(kEstadoOperacao, ok, s);
}

// --- TFscSATClass ------------------------------------------------------------------------------------

namespace {
IFscSATDono &donoDoDriver(IFscSATDono *AOwner) {
    if (!AOwner)
        throw EFscSATErro("Essa Classe deve ser instanciada por TFscSAT");
    return *AOwner;
}
} // namespace

TFscSATClass::TFscSATClass(IFscSATDono *AOwner) : FOwner(donoDoDriver(AOwner)) {}

TFscSATClass::~TFscSATClass() {
    // Covers a driver destroyed without DesInicializar(); after a normal shutdown the recorded
    // name is empty and this does nothing.
    DescarregarBiblioteca();
}

// Never returns normally, which is why the command bodies that end in it have no return statement.
void TFscSATClass::ErroNaoImplementado(const std::string &NomeProcedure) const {
    throw EFscSATErro("Procedure: " + NomeProcedure + " \r\n não implementada para o SAT: " + ModeloStr() +
                      "\r\n\r\nSe precisar deste comando, relate a falta no fórum de suporte do sistema:\r\n"
                      "https://forum.zorvanatec.com.br");
}

void TFscSATClass::DescarregarBiblioteca() {
    if (FBibliotecaCarregada.empty())
        return;
    // Unloads by the name recorded at load time, because the owner's NomeDLL may have changed
    // since.
    base::DescarregarDLL(FBibliotecaCarregada);
    FBibliotecaCarregada.clear();
}

void TFscSATClass::LoadDLLFunctions() {
    // The base knows no functions to resolve, so Inicializar() raises unless a driver replaces
    // this.
    ErroNaoImplementado("LoadDLLFunctions");
}

void TFscSATClass::UnLoadDLLFunctions() {
    DescarregarBiblioteca();
}

void TFscSATClass::LoadDLLFunction(const std::string &FunctionName, void *&Variavel) {
    // A non-null pointer counts as already resolved. After an unload the driver must set its
    // pointers back to null, or the old addresses would be kept.
    if (Variavel)
        return;
    const std::string nome = NomeDLL();
    // Only a name with a folder in it is checked on disk, which separates a missing file from a
    // missing function in the error raised.
    if (nome.find_first_of("/\\") != std::string::npos) {
        struct stat st {};
        if (::stat(platform::os::NormalizarCaminho(base::Aparar(nome)).c_str(), &st) != 0)
            throw EFscSATErro("Arquivo não encontrado: " + nome);
    }
    // A bare name is taken from the program folder, never from the loader's search path.
    const bool achou = base::CarregarFuncaoDLL(nome, FunctionName, Variavel);
    // Recorded before the result is tested, since the library may be loaded even when the function
    // is absent and must still be unloaded. Later functions keep the first name.
    if (FBibliotecaCarregada.empty())
        FBibliotecaCarregada = nome;
    if (!achou) {
        Variavel = nullptr;
        throw EFscSATErro("Erro ao carregar a função: " + FunctionName + " na Biblioteca: " + nome);
    }
}

void TFscSATClass::Inicializar() {
    LoadDLLFunctions();
}

void TFscSATClass::DesInicializar() {
    UnLoadDLLFunctions();
}

// This and the commands after it pass their own name to the error, so the message tells which one
// the model lacks.
std::string TFscSATClass::AssociarAssinatura(const std::string &, const std::string &) {
    ErroNaoImplementado("AssociarAssinatura");
}
std::string TFscSATClass::AtivarSAT(int, const std::string &, int) {
    ErroNaoImplementado("AtivarSAT");
}
std::string TFscSATClass::AtualizarSoftwareSAT() {
    ErroNaoImplementado("AtualizarSoftwareSAT");
}
std::string TFscSATClass::BloquearSAT() {
    ErroNaoImplementado("BloquearSAT");
}
std::string TFscSATClass::CancelarUltimaVenda(const std::string &, const std::string &) {
    ErroNaoImplementado("CancelarUltimaVenda");
}
std::string TFscSATClass::ComunicarCertificadoICPBRASIL(const std::string &) {
    ErroNaoImplementado("ComunicarCertificadoICPBRASIL");
}
std::string TFscSATClass::ConfigurarInterfaceDeRede(const std::string &) {
    ErroNaoImplementado("ConfigurarInterfaceDeRede");
}
std::string TFscSATClass::ConsultarNumeroSessao(int) {
    ErroNaoImplementado("ConsultarNumeroSessao");
}
std::string TFscSATClass::ConsultarSAT() {
    ErroNaoImplementado("ConsultarSAT");
}
std::string TFscSATClass::ConsultarStatusOperacional() {
    ErroNaoImplementado("ConsultarStatusOperacional");
}
std::string TFscSATClass::DesbloquearSAT() {
    ErroNaoImplementado("DesbloquearSAT");
}
std::string TFscSATClass::EnviarDadosVenda(const std::string &) {
    ErroNaoImplementado("EnviarDadosVenda");
}
std::string TFscSATClass::ExtrairLogs() {
    ErroNaoImplementado("ExtrairLogs");
}
std::string TFscSATClass::TesteFimAFim(const std::string &) {
    ErroNaoImplementado("TesteFimAFim");
}
std::string TFscSATClass::TrocarCodigoDeAtivacao(const std::string &, int, const std::string &) {
    ErroNaoImplementado("TrocarCodigoDeAtivacao");
}

} // namespace zv::sat
