/*
 * Supplies the shared ground of the fiscal-document components: lazy set-up of the configuration,
 * whole-file saving, web-service lookup and schema search. Nearly everything passes through
 * Configuracoes() or SSL(), whose first call builds the configuration and copies it into the
 * transport facade. A service lookup loads the table text once, reads a section named by model,
 * state and environment, follows redirections until an address turns up, and then lets the schema
 * files settle the version. The schema list is cached per folder. Errors in saving go through
 * GerarException, where the log hook may absorb them; lookups throw directly.
 */
#include "fiscal/dfe/FscDFe.h"

#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "platform/os/Paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace zv::dfe {

namespace fs = std::filesystem;

namespace {

// 4 becomes "4.00" and 3.1 becomes "3.10". Table keys and schema file names are both compared with
// this form, so changing the number of decimals would break the exact matches.
std::string versaoComDuasCasas(double Versao) {
    return fmt::format("{:.2f}", Versao);
}

// A text shorter than the prefix yields a shorter piece and simply compares unequal, so an empty
// address is answered with false.
bool comecaComSemCaixa(const std::string &texto, std::string_view prefixo) {
    return base::Maiusculas(texto.substr(0, prefixo.size())) == base::Maiusculas(prefixo);
}

// Reads errno, so it has to be called straight after the failing system call, before any cleanup
// can overwrite the value.
std::string erroDoSistema(const std::string &acao, const std::string &caminho) {
    return acao + " " + caminho + ": " + std::strerror(errno);
}

// Writes the bytes under a temporary name in the same folder, flushes them to disk and renames the file
// over the final name, so a crash leaves either the old file or the new one, never a cut one.
void gravarInteiro(const std::string &arquivo, const std::string &conteudo) {
    // A name of this process and call alone; created as any new file is, so the usual permissions apply.
    static std::atomic<unsigned> contador{0};
    // For "nota.xml" this gives a name such as "nota.xml.tmp-812-3". It stays beside the target
    // because rename cannot move a file across file systems.
    const std::string modelo =
        arquivo + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++contador);
    // O_EXCL refuses a name that already exists instead of overwriting it, and O_CLOEXEC keeps the
    // descriptor from leaking into programs started meanwhile.
    const int fd = ::open(modelo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::runtime_error(erroDoSistema("Não foi possível criar", arquivo));
    bool ok = true;
    // The message is composed at the point of failure and thrown only at the end, because close
    // and unlink still have to run and may change errno.
    std::string erro;
    size_t escritos = 0;
    // write may accept fewer bytes than asked, so each round continues from the count already
    // written. Empty content skips the loop and gives an empty file.
    while (ok && escritos < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.data() + escritos, conteudo.size() - escritos);
        // A signal interrupted the call before any byte was taken; the same piece is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            erro = erroDoSistema("Não foi possível gravar", arquivo);
        } else {
            escritos += size_t(n);
        }
    }
    // The flush has to precede the rename: otherwise, after a power cut, the final name could
    // point to data that never reached the disk.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        erro = erroDoSistema("Não foi possível gravar", arquivo);
    }
    // Runs even after an earlier failure, so the descriptor is released; its own error counts only
    // when nothing failed before, which preserves the first message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        erro = erroDoSistema("Não foi possível gravar", arquivo);
    }
    // Replaces an existing target in one step, so readers see either the old content or the new.
    if (ok && ::rename(modelo.c_str(), arquivo.c_str()) != 0) {
        ok = false;
        erro = erroDoSistema("Não foi possível gravar", arquivo);
    }
    if (!ok) {
        ::unlink(modelo.c_str());
        throw std::runtime_error(erro);
    }
    // Takes the folder rather than the file: the bytes were flushed above, but the new name is an
    // entry of the folder.
    base::ForcarGravacaoEmDisco(fs::path(arquivo).parent_path().string());
}

} // namespace

// The configuration is not built here because a virtual call from this constructor would reach the
// base CreateConfiguracoes, not the one of the derived component.
TFscDFe::TFscDFe() : FSSL(std::make_unique<TDFeSSL>()) {}

TFscDFe::~TFscDFe() = default;

// The override decides the concrete type. TFscNFe casts the result without a check, so its
// override has to return the type that cast expects.
std::unique_ptr<TConfiguracoes> TFscDFe::CreateConfiguracoes() {
    return std::make_unique<TConfiguracoes>(this);
}

void TFscDFe::iniciar() const {
    if (FConfiguracoes)
        return;
    auto *self = const_cast<TFscDFe *>(this);
    // Stored before the copying below, so a nested call to Configuracoes() or SSL() returns at the
    // check above. While CreateConfiguracoes itself runs the pointer is still null, so a
    // configuration constructor must not call back into these getters.
    FConfiguracoes = self->CreateConfiguracoes();
    FConfiguracoes->Name = "Configuracoes";

    // The facade starts from the configuration's values.
    const auto &cert = FConfiguracoes->Certificados();
    const auto &ws = FConfiguracoes->WebServices();
    const auto &geral = FConfiguracoes->Geral();
    // This copy happens once, at first use; the method does not carry later configuration changes
    // to the facade.
    FSSL->SetURLPFX(cert.URLPFX());
    FSSL->SetArquivoPFX(cert.ArquivoPFX());
    FSSL->SetDadosPFX(cert.DadosPFX());
    FSSL->NameSpaceURI = GetNameSpaceURI();
    FSSL->SetNumeroSerie(cert.NumeroSerie());
    FSSL->SetSenha(cert.Senha());
    FSSL->ProxyHost = ws.ProxyHost();
    FSSL->ProxyPort = ws.ProxyPort();
    FSSL->ProxyUser = ws.ProxyUser();
    FSSL->ProxyPass = ws.ProxyPass();
    FSSL->TimeOut = ws.TimeOut();
    FSSL->TimeOutPorThread = ws.TimeOutPorThread();
    FSSL->SSLType = ws.SSLType();
    FSSL->SetSSLCryptLib(geral.SSLCryptLib());
    FSSL->SetSSLHttpLib(geral.SSLHttpLib());
    FSSL->SetSSLXmlSignLib(geral.SSLXmlSignLib());

    // The replacement file of the service table is fixed now.
    FConfiguracoes->Arquivos().IniServicos();
}

TConfiguracoes &TFscDFe::Configuracoes() const {
    iniciar();
    return *FConfiguracoes;
}

// Goes through iniciar as well, so a caller who touches the facade first still finds it filled
// from the configuration.
TDFeSSL &TFscDFe::SSL() const {
    iniciar();
    return *FSSL;
}

// An empty stem tells LerServicoDeParams that the service has no schema, and the version from the
// table then stands.
std::string TFscDFe::NomeServicoToNomeSchema(const std::string &) const {
    return "";
}

std::string TFscDFe::GetNomeModeloDFe() const {
    return "";
}

std::string TFscDFe::GetNameSpaceURI() const {
    return "";
}

// ---- log and errors ----

void TFscDFe::FazerLog(const std::string &Msg, bool &Tratado) {
    // Reset first, so a true left over in the caller's variable cannot silence an exception when
    // no hook is set or the message is empty.
    Tratado = false;
    if (!Msg.empty() && OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

// May return normally when the hook handles the message, so code after a call has to be ready to
// run. With a cause, "Erro ao salvar." becomes that text, a line break and the cause; the "ERRO: "
// prefix goes to the log but not into the exception.
void TFscDFe::GerarException(const std::string &Msg, const std::exception *E) {
    std::string texto = Msg;
    if (E)
        texto += std::string("\r\n") + E->what();
    bool tratado = false;
    FazerLog("ERRO: " + texto, tratado);
    if (!tratado)
        throw EFscDFeException(texto);
}

// ---- files ----

bool TFscDFe::Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML, const std::string &aPath,
                     bool ConteudoEhUTF8) {
    try {
        // Backslashes are turned first so that one search finds the last separator:
        // "C:\xml\nota.xml" splits into "C:/xml/" and "nota.xml".
        const std::string nome = base::SubstituirTextoRapido(NomeArquivo, "\\", "/");
        const size_t barra = nome.rfind('/');
        const std::string soNome = barra == std::string::npos ? nome : nome.substr(barra + 1);
        if (base::Aparar(soNome).empty())
            throw EFscDFeException("Nome de arquivo não informado");

        // The slash is kept, so "/nota.xml" has the folder "/" and does not fall through to the
        // default folders.
        std::string pasta = barra == std::string::npos ? std::string() : nome.substr(0, barra + 1);
        if (pasta.empty())
            pasta = aPath;
        if (pasta.empty())
            pasta = Configuracoes().Arquivos().PathSalvar();
        pasta = base::CaminhoComBarra(platform::os::NormalizarCaminho(pasta));

        std::string conteudo = base::SubstituirTextoRapido(ConteudoXML, "<-><->", "");
        // Conversion runs for content not flagged as UTF-8 and for content that passes the
        // declaration check. Flagged content that fails the check is left as it is and gets the
        // declaration in front.
        if (!ConteudoEhUTF8 || base::XMLDeclaradoUTF8(conteudo))
            conteudo = base::ConverterXMLParaUTF8(conteudo);
        else
            conteudo = std::string(base::kDeclaracaoXMLUTF8) + conteudo;

        fs::create_directories(pasta);
        gravarInteiro(pasta + soNome, conteudo);
        return true;
    } catch (const std::exception &e) {
        GerarException("Erro ao salvar.", &e);
        return false;
    }
}

// ---- service table ----

void TFscDFe::LerParamsIni(bool ApenasSeNaoLido) {
    // With false the table is parsed again, but from the text held in Params; to have LerParams
    // fetch it anew, Params must be emptied first.
    if (ApenasSeNaoLido && FIniParamsCarregado)
        return;
    auto &ws = Configuracoes().WebServices();
    if (ws.Params.empty())
        ws.LerParams();
    FIniParams.CarregarTexto(ws.Params);
    // Set after the parse, so a load that throws is tried again at the next call.
    FIniParamsCarregado = true;
}

std::string TFscDFe::nomeArquivoServicos() const {
    const auto &ws = Configuracoes().WebServices();
    return ws.ArquivoParams().empty() ? ws.ResourceName : ws.ArquivoParams();
}

void TFscDFe::LerServicoChaveDeParams(const std::string &NomeSessao, const std::string &NomeServico,
                                      double &Versao, std::string &URL) {
    // If the section does not exist, the address comes back empty and Versao keeps the caller's
    // value.
    URL.clear();
    LerParamsIni(true);
    if (!FIniParams.ExisteSecao(NomeSessao))
        return;

    // The underscore belongs to the stem, so a service name does not match the keys of a longer
    // name that merely begins the same way.
    const std::string radical = base::Maiusculas(NomeServico + "_");
    double versaoAchada = 0;
    std::string chaveAchada;
    const std::string exata = radical + versaoComDuasCasas(Versao);
    if (!FIniParams.LerString(NomeSessao, exata).empty()) {
        versaoAchada = Versao;
        chaveAchada = exata;
    } else {
        // Picks the highest version not above the one asked: with keys for 2.00 and 3.10, a
        // request for 4.00 takes 3.10. Equality is accepted too, so a key ending in "_4" serves
        // 4.00.
        for (const auto &chave : FIniParams.Chaves(NomeSessao)) {
            const std::string maiuscula = base::Maiusculas(chave);
            if (!maiuscula.starts_with(radical))
                continue;
            // A suffix that is not a plain number gives 0 and is passed over.
            const double v = VersaoStrToDbl(maiuscula.substr(radical.size()));
            if (v > 0 && v > versaoAchada && v <= Versao) {
                versaoAchada = v;
                chaveAchada = chave;
            }
        }
    }
    // Becomes 0 when the key without version is used; callers read 0 as "no version stated".
    Versao = versaoAchada;
    URL = FIniParams.LerString(NomeSessao, versaoAchada > 0 ? chaveAchada : NomeServico);
}

void TFscDFe::LerDeParams(const std::string &NomeSessao, const std::string &NomeServico, double &Versao,
                          std::string &Servico) {
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TFscDFe::LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                 base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                 double &Versao, std::string &URL, std::string &Servico,
                                 std::string &SoapAction) {
    if (ModeloDFe.empty())
        throw EFscDFeException("ModeloDFe não pode ser vazio");
    if (UF.empty())
        throw EFscDFeException("UF não pode ser vazia");

    LerParamsIni(true);
    // Production of model NFCe in SP reads the section "NFCe_SP_P"; another environment reads
    // "NFCe_SP_H".
    std::string sessao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == base::taProducao ? "P" : "H");
    // Lookups lower this working copy, while Versao keeps the requested value for the restart
    // after a redirection.
    double versaoTrabalho = Versao;
    URL.clear();
    Servico.clear();
    SoapAction.clear();

    // The address is read first because the version found for it becomes the ceiling for the
    // namespace and the action: an address found at 3.10 limits both to 3.10, even if 4.00 was
    // asked. The section is captured by reference, so a redirection takes effect on the next call.
    const auto lerSessao = [&] {
        LerServicoChaveDeParams(sessao, NomeServico, versaoTrabalho, URL);
        const std::string wsdl = FIniParams.LerString(sessao, "WSDL");
        if (!wsdl.empty())
            LerDeParams(wsdl, NomeServico, versaoTrabalho, Servico);
        const std::string soap = FIniParams.LerString(sessao, "SoapAction");
        if (!soap.empty())
            LerDeParams(soap, NomeServico, versaoTrabalho, SoapAction);
    };
    lerSessao();

    const std::string arquivo = Configuracoes().WebServices().ResourceName;
    std::vector<std::string> visitadas;
    while (URL.empty()) {
        // Compared in capitals, so a loop is noticed even when the redirections spell a section
        // differently. A to B to A stops on the third round.
        const std::string chave = base::Maiusculas(sessao);
        if (std::find(visitadas.begin(), visitadas.end(), chave) != visitadas.end())
            throw EFscDFeException("Redirecionamento circular detectado: Sessão \"" + sessao +
                                   "\" no arquivo \"" + arquivo + "\"");
        visitadas.push_back(chave);
        if (!FIniParams.ExisteSecao(sessao))
            throw EFscDFeException("Sessão \"" + sessao + "\", não encontrada no arquivo \"" + arquivo +
                                   "\"");
        const std::string usar = FIniParams.LerString(sessao, "Usar");
        if (usar.empty())
            throw EFscDFeException("URL para o serviço \"" + NomeServico + "\" não encontrada na sessão \"" +
                                   sessao + "\" no arquivo \"" + arquivo + "\"");
        sessao = usar;
        // The section just left may have lowered the version, even to 0, so the new one starts
        // from the version requested.
        versaoTrabalho = Versao;
        lerSessao();
    }

    // Notes and the client certificate go only to an authority reached over TLS; the QR-code and
    // consultation addresses are printed, never contacted.
    if (!comecaComSemCaixa(NomeServico, "URL-") && !comecaComSemCaixa(URL, "https://"))
        throw EFscDFeException("O endereço do serviço \"" + NomeServico + "\" na sessão \"" + sessao +
                               "\" do arquivo \"" + nomeArquivoServicos() + "\" não usa https: " + URL);

    const std::string radicalSchema = NomeServicoToNomeSchema(NomeServico);
    if (!radicalSchema.empty()) {
        // The search starts from the requested version, not the table's: with 4.00 asked, an
        // address at 3.10 and a 4.00 schema present, the result is 4.00.
        double versaoSchema = Versao;
        if (!LocalizarArquivoSchema(radicalSchema, versaoSchema).empty() && versaoSchema > 0)
            versaoTrabalho = versaoSchema;
    }
    // Zero means neither table nor schema named a version, and the caller's value stays.
    if (versaoTrabalho > 0)
        Versao = versaoTrabalho;
}

void TFscDFe::LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                 base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                 double &Versao, std::string &URL) {
    std::string servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

// VersaoBase is a copy that serves as input and output. The full address lookup runs, so a missing
// address raises here too.
double TFscDFe::LerVersaoDeParams(const std::string &ModeloDFe, const std::string &UF,
                                  base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                  double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

std::string TFscDFe::LerURLDeParams(const std::string &ModeloDFe, const std::string &UF,
                                    base::TpcnTipoAmbiente TipoAmbiente, const std::string &NomeServico,
                                    double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

// ---- schemas ----

std::string TFscDFe::LocalizarArquivoSchema(const std::string &NomeSchema, double &Versao) {
    if (NomeSchema.empty())
        return "";

    const std::string pasta = Configuracoes().Arquivos().PathSchemas();
    // The cached list belongs to one folder and is dropped when the path changes. Files added
    // later to the same folder stay unseen once the list is filled.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.empty()) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            const std::string nome = it->path().filename().string();
            if (base::Minusculas(it->path().extension().string()) == ".xsd")
                FListaDeSchemas.push_back({nome, it->path().string()});
        }
        if (FListaDeSchemas.empty())
            throw EFscDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
        // Directory order is not fixed; sorting by name and then path makes the choice repeatable
        // when two packages hold the same file name.
        std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end(), [](const auto &a, const auto &b) {
            return a.Nome != b.Nome ? a.Nome < b.Nome : a.Caminho < b.Caminho;
        });
    }

    // Stem "nfe" with version 4 looks for "nfe_v4.00.xsd", and with version 0 for "nfe.xsd". A hit
    // here leaves Versao untouched.
    const std::string desejado =
        NomeSchema + (Versao > 0 ? FSeparadorPathPadrao + versaoComDuasCasas(Versao) : std::string()) +
        ".xsd";
    const std::string desejadoMaiusculo = base::Maiusculas(desejado);
    for (const auto &s : FListaDeSchemas)
        if (base::Maiusculas(s.Nome) == desejadoMaiusculo)
            return s.Caminho;

    if (Versao <= 0)
        return "";
    const std::string prefixo = NomeSchema + FSeparadorPathPadrao;
    double melhor = 0;
    std::string resultado;
    for (const auto &s : FListaDeSchemas) {
        if (!s.Nome.starts_with(prefixo))
            continue;
        const double v = VersaoStrToDbl(ExtrairVersaoArquivoSchema(s.Nome));
        if (v > 0 && v > melhor && v <= Versao) {
            melhor = v;
            resultado = s.Caminho;
        }
    }
    // When no lower version exists either, Versao becomes 0 and the path is empty.
    Versao = melhor;
    return resultado;
}

std::string TFscDFe::ExtrairVersaoArquivoSchema(const std::string &NomeArquivo) const {
    // Cuts at the first "_v": "nfe_v4.00.xsd" gives "4.00". An earlier "_v" inside the stem leaves
    // text that VersaoStrToDbl turns into 0.
    const size_t p = NomeArquivo.find(FSeparadorPathPadrao);
    if (p == std::string::npos)
        return "";
    const std::string resto = NomeArquivo.substr(p + FSeparadorPathPadrao.size());
    const size_t xsd = resto.find(".xsd");
    return xsd == std::string::npos ? resto : resto.substr(0, xsd);
}

std::string TFscDFe::VersaoDblToStr(double Versao) const {
    return Versao <= 0 ? std::string() : versaoComDuasCasas(Versao);
}

double TFscDFe::VersaoStrToDbl(const std::string &Versao) const {
    const std::string texto = base::Aparar(Versao);
    double v = 0;
    // Ignores the locale and has to consume the whole text, so "4,00", "4.00a" and an empty text
    // all give 0.
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (erro != std::errc() || fim != texto.data() + texto.size())
        return 0;
    return v;
}

} // namespace zv::dfe
