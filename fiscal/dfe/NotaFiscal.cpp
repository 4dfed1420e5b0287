#include "fiscal/dfe/NotaFiscal.h"

#include "fiscal/base/Leitor.h"
#include "fiscal/base/SegundoPlano.h"
#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/dfeutil.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/DFeSSL.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/nfe/NFe.h"
#include "fiscal/nfe/NFeR.h"
#include "fiscal/nfe/NFeW.h"

#include <filesystem>
#include <system_error>

namespace zv::dfe {

NotaFiscal::NotaFiscal(TNotasFiscais &Collection)
    : FColecao(Collection), FNFe(std::make_unique<nfe::TNFe>()), FNFeW(std::make_unique<nfe::TNFeW>(*FNFe)),
      FNFeR(std::make_unique<nfe::TNFeR>(*FNFe)) {
    const auto &cfg = configuracoes();
    nfe::TNFe &nota = *FNFe;
    nota.Ide.modelo = cfg.Geral().ModeloDFCodigo();
    nota.infNFe.Versao(nfe::VersaoDFToDbl(cfg.Geral().VersaoDF));
    nota.Ide.tpNF = base::tnSaida;
    nota.Ide.indPag = base::ipVista;
    nota.Ide.verProc = "FscNFe";
    nota.Ide.tpAmb = cfg.WebServices().Ambiente;
    nota.Ide.tpEmis = cfg.Geral().FormaEmissao;
    if (const DanfeNFe *danfe = fscNFe().DANFE())
        nota.Ide.tpImp = danfe->TipoDANFE();
    nota.Emit.EnderEmit.xPais = "BRASIL";
    nota.Emit.EnderEmit.cPais = 1058;
    nota.Emit.EnderEmit.nro = "SEM NUMERO";
    nota.Dest.EnderDest.xPais = "BRASIL";
    nota.Dest.EnderDest.cPais = 1058;
}

NotaFiscal::~NotaFiscal() {
    // The check uses the component's signer, which may go right after the note.
    esquecerValidacao();
}

TFscNFe &NotaFiscal::fscNFe() const {
    return FColecao.FscNFe();
}

TConfiguracoesNFe &NotaFiscal::configuracoes() const {
    return FColecao.Configuracoes();
}

namespace {

// "<signature" in any case of its ASCII letters, without folding a copy of the whole text; looked for
// from the end, where a signature sits.
bool temAssinatura(std::string_view xml) {
    static constexpr std::string_view kMarca = "<signature";
    if (xml.size() < kMarca.size())
        return false;
    for (size_t p = xml.rfind('<', xml.size() - kMarca.size()); p != std::string_view::npos;
         p = p == 0 ? std::string_view::npos : xml.rfind('<', p - 1)) {
        size_t i = 1;
        while (i < kMarca.size() && (static_cast<unsigned char>(xml[p + i]) | 0x20) == kMarca[i])
            ++i;
        if (i == kMarca.size())
            return true;
    }
    return false;
}

} // namespace

void NotaFiscal::SetXMLOriginal(const std::string &AValue) {
    // ConverterXMLParaUTF8 put together in the text already held, whose room is reused from one writing to
    // the next.
    if (base::XMLDeclaradoUTF8(AValue)) {
        FXMLOriginal.assign(AValue);
    } else {
        FXMLOriginal.reserve(base::kDeclaracaoXMLUTF8.size() + AValue.size());
        FXMLOriginal.assign(base::kDeclaracaoXMLUTF8);
        FXMLOriginal.append(AValue);
    }
    if (temAssinatura(FXMLOriginal))
        FXMLAssinado = FXMLOriginal;
    else
        FXMLAssinado.clear();
}

const std::string &NotaFiscal::XMLAssinado() {
    if (FXMLAssinado.empty())
        Assinar();
    return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const {
    return TFscNFe::CstatConfirmada(cStat());
}

bool NotaFiscal::Processada() const {
    return TFscNFe::CstatProcessado(cStat());
}

bool NotaFiscal::Autorizada() const {
    return cStat() == 100 || cStat() == 150;
}

int NotaFiscal::cStat() const {
    return FNFe->procNFe.cStat;
}

std::string NotaFiscal::Msg() const {
    return FNFe->procNFe.xMotivo;
}

std::string NotaFiscal::NumID() const {
    return base::ExtrairDigitos(FNFe->infNFe.ID);
}

void NotaFiscal::prepararEscritor() {
    const auto &cfg = configuracoes();
    const auto &geral = cfg.Geral();
    const auto &arquivos = cfg.Arquivos();

    auto &opcoesCampos = FNFeW->Gerador.Opcoes;
    opcoesCampos.FormatoAlerta = geral.FormatoAlerta();
    opcoesCampos.RetirarAcentos = geral.RetirarAcentos;
    opcoesCampos.RetirarEspacos = geral.RetirarEspacos;
    opcoesCampos.IdentarXML = geral.IdentarXML;
    FNFeW->Opcoes.NormatizarMunicipios = arquivos.NormatizarMunicipios;
    FNFeW->Opcoes.PathArquivoMunicipios = arquivos.PathArquivoMunicipios;
    FNFeW->Opcoes.CamposFatObrigatorios = geral.CamposFatObrigatorios;
    FNFeW->Opcoes.ForcarGerarTagRejeicao938 = geral.ForcarGerarTagRejeicao938;
    FNFeW->Opcoes.GerarTXTSimultaneamente = false;
    FNFeW->IdCSRT = cfg.RespTec().IdCSRT;
    FNFeW->CSRT = cfg.RespTec().CSRT;
    base::ConfiguracaoFusoHorario().Assign(&cfg.WebServices().TimeZoneConf());
}

void NotaFiscal::receberEscrita() {
    SetXMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
    FAlertas.clear();
    for (const auto &alerta : FNFeW->Gerador.ListaDeAlertas)
        FAlertas += (FAlertas.empty() ? "" : "\r\n") + alerta;
}

std::string NotaFiscal::GerarXML() {
    const std::string idAnterior = FNFe->infNFe.ID;
    prepararEscritor();
    FNFeW->GerarXml();
    if (!FNomeArq.empty() && idAnterior != FNFe->infNFe.ID)
        FNomeArq = CalcularNomeArquivoCompleto("", std::filesystem::path(FNomeArq).parent_path().string());
    receberEscrita();
    return FXMLOriginal;
}

void NotaFiscal::Assinar() {
    TFscNFe &fsc = fscNFe();
    TDFeSSL &ssl = fsc.SSL();
    nfe::TNFe &nota = *FNFe;
    if (!ssl.AntesDeAssinar)
        ssl.ValidarCNPJCertificado(nota.Emit.CNPJCPF);

    // The written text is already declared UTF-8 (SetXMLOriginal sees to it).
    const std::string xml = GerarXML();
    // An NFC-e is written again below with its QR code and the signature from the model, so only the
    // signature's values are needed from the signer, not the signed text.
    TValoresAssinatura valores;
    if (nota.Ide.modelo == 65)
        valores = ssl.AssinarValores(xml, "NFe", "infNFe");
    else
        valores.Texto = ssl.Assinar(xml, "NFe", "infNFe");
    if (valores.Texto.empty()) {
        nota.signature.URI = std::move(valores.URI);
        nota.signature.DigestValue = std::move(valores.DigestValue);
        nota.signature.SignatureValue = std::move(valores.SignatureValue);
        nota.signature.X509Certificate = std::move(valores.X509Certificate);
    } else {
        FXMLAssinado = std::move(valores.Texto);
        FXMLOriginal = FXMLAssinado;
        base::TLeitor leitor;
        leitor.Grupo = FXMLAssinado;
        nota.signature.URI = leitor.rAtributo("Reference URI=");
        nota.signature.DigestValue = leitor.rCampo(base::tcStr, "DigestValue").AsString();
        nota.signature.SignatureValue = leitor.rCampo(base::tcStr, "SignatureValue").AsString();
        nota.signature.X509Certificate = leitor.rCampo(base::tcStr, "X509Certificate").AsString();
    }

    if (nota.Ide.modelo == 65) {
        const std::string destinatario =
            base::Aparar(!nota.Dest.idEstrangeiro.empty() ? nota.Dest.idEstrangeiro : nota.Dest.CNPJCPF);
        try {
            nota.infNFeSupl.qrCode = fsc.GetURLQRCode(
                nota.Ide.cUF, nota.Ide.tpAmb, NumID(), destinatario, nota.Ide.dEmi, nota.Total.ICMSTot.vNF,
                nota.Total.ICMSTot.vICMS, nota.signature.DigestValue, nota.infNFe.Versao());
            if (nota.infNFe.Versao() >= 4)
                nota.infNFeSupl.urlChave =
                    fsc.GetURLConsultaNFCe(nota.Ide.cUF, nota.Ide.tpAmb, nota.infNFe.Versao());
        } catch (...) {
            // Without its QR code the note keeps the signed text itself (the same signature, as the RSA
            // signature of the same bytes never changes).
            if (valores.Texto.empty()) {
                FXMLAssinado = ssl.Assinar(xml, "NFe", "infNFe");
                FXMLOriginal = FXMLAssinado;
            }
            throw;
        }
        // The writer now adds the supplementary group and the signature from the model after the infNFe it
        // has just written and that was signed, which is kept as it stands rather than written again.
        prepararEscritor();
        FNFeW->GerarXmlAposInfNFe();
        receberEscrita();
    }

    const auto &arquivos = configuracoes().Arquivos();
    if (arquivos.Salvar && !arquivos.SalvarApenasNFeProcessadas) {
        adiantarValidacao();
        fsc.Gravar(FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq, FXMLAssinado);
    }
}

std::string NotaFiscal::arquivoSchema() const {
    const nfe::TNFe &nota = *FNFe;
    bool ok = false;
    const auto versao = nfe::DblToVersaoDF(ok, nota.infNFe.Versao());
    const auto modelo = nfe::StrToModeloDF(ok, std::to_string(nota.Ide.modelo));
    const auto layout =
        TFscNFe::EhAutorizacao(versao, modelo, nota.Ide.cUF) ? nfe::LayNfeAutorizacao : nfe::LayNfeRecepcao;
    return fscNFe().GerarNomeArqSchema(layout, nota.infNFe.Versao());
}

NotaFiscal::Validacao NotaFiscal::validarTexto(TDFeSSL &ssl, const std::string &espacoDeNomes,
                                               const std::string &xml, const std::string &schema) {
    // A note written or signed here is the element itself after the declaration: validated as it stands.
    std::string elemento;
    const bool inteiro = base::ElementoDFeInteiro(xml, "NFe");
    if (!inteiro)
        elemento = base::ExtrairElementoDFe(xml, "NFe", espacoDeNomes);
    Validacao v;
    if (!inteiro && elemento.empty())
        v.mensagem = "NFe não encontrada no XML";
    else
        v.valido = ssl.Validar(inteiro ? xml : elemento, schema, v.mensagem);
    return v;
}

void NotaFiscal::esquecerValidacao() {
    // Waited for, not dropped: no check outlives the note it was started for.
    if (FValidacaoEmCurso.valid())
        FValidacaoEmCurso.wait();
    FValidacaoEmCurso = {};
    FXMLEmValidacao.reset();
    FSchemaEmValidacao.clear();
}

void NotaFiscal::adiantarValidacao() {
    esquecerValidacao();
    std::string schema;
    try {
        schema = arquivoSchema();
    } catch (const std::exception &) {
        return; // Validar meets it again and says so
    }
    auto xml = std::make_shared<const std::string>(FXMLAssinado);
    // The thread is handed all it needs here: it touches nothing of the component but the signer's
    // validation, which keeps nothing between calls but the compiled schemas (shared under a lock).
    TDFeSSL &ssl = fscNFe().SSL();
    try {
        FValidacaoEmCurso = base::ResultadoEmSegundoPlano<Validacao>(
            [&ssl, espaco = fscNFe().GetNameSpaceURI(), xml, schema] {
                return validarTexto(ssl, espaco, *xml, schema);
            });
    } catch (const std::system_error &) {
        return; // no thread to spare: Validar checks the text itself
    }
    FSchemaEmValidacao = std::move(schema);
    FXMLEmValidacao = std::move(xml);
}

void NotaFiscal::Validar() {
    const nfe::TNFe &nota = *FNFe;
    const std::string &xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    const std::string schema = arquivoSchema();

    const bool adiantada = FValidacaoEmCurso.valid() && FXMLEmValidacao && *FXMLEmValidacao == xml &&
                           FSchemaEmValidacao == schema;
    std::future<Validacao> emCurso;
    if (adiantada)
        emCurso = std::move(FValidacaoEmCurso);
    esquecerValidacao(); // a check not taken is waited for all the same
    const Validacao v =
        adiantada ? emCurso.get() : validarTexto(fscNFe().SSL(), fscNFe().GetNameSpaceURI(), xml, schema);
    if (!v.valido) {
        FErroValidacao =
            "Falha na validação dos dados da nota: " + std::to_string(nota.Ide.nNF) + "\r\n" + FAlertas;
        FErroValidacaoCompleto = FErroValidacao + "\r\n" + v.mensagem;
        throw EFscNFeException(configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto
                                                                        : FErroValidacao);
    }
}

bool NotaFiscal::LerXML(const std::string &AXML) {
    SetXMLOriginal(AXML);
    // The text stays UTF-8 and its entities are left to the reader, which decodes each value once: a
    // reloaded note must regenerate the very bytes that were signed.
    const std::string xmlns = std::string(" xmlns=\"") + fscNFe().GetNameSpaceURI() + "\"";
    FNFeR->Leitor.Arquivo = base::SubstituirTextoRapido(FXMLOriginal, xmlns, "");
    FNFeR->LerXml();
    return true;
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
    if (NomeArquivo.empty()) {
        const std::string id = NumID();
        if (id.empty())
            throw EFscNFeException("ID Inválido. Impossível Salvar XML");
        NomeArquivo = id + "-nfe.xml";
    }
    NomeArquivo = base::SubstituirTextoRapido(NomeArquivo, "\\", "/");
    if (NomeArquivo.find('/') != std::string::npos)
        return NomeArquivo;

    if (PathArquivo.empty()) {
        auto &arquivos = configuracoes().Arquivos();
        const base::TDateTime data = arquivos.EmissaoPathNFe ? FNFe->Ide.dEmi : base::DataHoraAtual();
        PathArquivo = arquivos.GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo);
    }
    return base::CaminhoComBarra(PathArquivo) + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string &NomeArquivo, const std::string &PathArquivo) {
    if (FXMLOriginal.empty())
        GerarXML();
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return fscNFe().Gravar(FNomeArq, FXMLOriginal);
}

void NotaFiscal::Imprimir() {
    DanfeNFe *danfe = fscNFe().DANFE();
    if (!danfe)
        throw EFscNFeException("Componente DA" + fscNFe().GetNomeModeloDFe() + " não associado.");
    danfe->ImprimirDANFE(FNFe.get());
}

} // namespace zv::dfe
