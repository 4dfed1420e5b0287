/*
 * Drives the sending of NF-e batches and events and computes the texts that go with a note: the
 * QR-code address, the contingency key and the schema paths. Sending signs, validates and
 * transmits the loaded notes, then prints the authorised ones; events are first completed from the
 * loaded notes. The lookups choose model, state and version here and leave the search in the
 * service table and schema folder to TFscDFe, which calls back through the virtual methods for
 * schema stems and the namespace. The notes, events and services hang from this one component and
 * share its configuration.
 */
#include "fiscal/dfe/FscNFe.h"

#include "fiscal/base/TimeZoneConf.h"
#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/tabelascodigos.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/EventoNFe.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/NFeEnvEvento.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/WebServices.h"
#include "fiscal/nfe/NFe.h"
#include "platform/os/Settings.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zv::dfe {

namespace {

constexpr const char *kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
// The limit is also written out in the error text of Enviar, so both have to change together; the
// same goes for the event limit and EnviarEvento.
constexpr int kMaximoNotasLote = 50;
constexpr int kMaximoEventosLote = 20;

// The digest is 20 bytes, so the text has 40 hexadecimal characters; EVP_Digest reports the length
// used.
std::string sha1Hexa(const std::string &dados) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(dados.data(), dados.size(), digest, &tamanho, EVP_sha1(), nullptr);
    return base::BytesParaHexa(std::string_view(reinterpret_cast<const char *>(digest), tamanho));
}

// An amount with two decimals and "." (12.50), rounded once from the stored four decimals.
std::string valorDuasCasas(base::Currency valor) {
    const int64_t raw = valor.Raw();
    // Halves go away from zero: 12.505 is stored as 125050, becomes 1251 cents and prints "12.51".
    // The sign is taken from the rounded cents, so -0.004 prints "0.00" without a minus.
    const int64_t centavos = (raw >= 0 ? raw + 50 : raw - 50) / 100;
    const int64_t absoluto = centavos < 0 ? -centavos : centavos;
    return fmt::format("{}{}.{:02d}", centavos < 0 ? "-" : "", absoluto / 100, absoluto % 100);
}

// Cents of an amount, halves to the even cent.
int64_t centavosPar(base::Currency valor) {
    const int64_t raw = valor.Raw();
    // Division truncates and the remainder keeps the sign, hence the mirrored branches below.
    // 12.505 leaves 1250 and 50 and stays at 1250; 12.515 leaves 1251 and 50 and goes up to 1252.
    // valorDuasCasas would give 12.51 for the first, so the two are not interchangeable.
    int64_t centavos = raw / 100;
    const int64_t resto = raw % 100;
    if (resto > 50 || (resto == 50 && centavos % 2 != 0))
        ++centavos;
    else if (resto < -50 || (resto == -50 && centavos % 2 != 0))
        --centavos;
    return centavos;
}

std::string codigoLayout(const std::string &texto) {
    return base::Aparar(texto);
}

} // namespace

TFscNFe::TFscNFe() {
    FNotasFiscais = std::make_unique<TNotasFiscais>(this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    FEventoNFe = std::make_unique<TEventoNFe>();
    FWebServices = std::make_unique<TWebServices>(*this);
}

TFscNFe::~TFscNFe() {
    // The report is unlinked, not deleted, since this component does not own it. Clearing the
    // pointer first makes a call back into SetDANFE with null return at once, and a report already
    // linked to another component is left alone.
    if (FDANFE) {
        DanfeNFe *danfe = FDANFE;
        FDANFE = nullptr;
        if (danfe->FscNFe() == this)
            danfe->FscNFe(nullptr);
    }
}

// Must keep returning a TConfiguracoesNFe: Configuracoes() below casts to that type without
// checking.
std::unique_ptr<TConfiguracoes> TFscNFe::CreateConfiguracoes() {
    return std::make_unique<TConfiguracoesNFe>(this);
}

TConfiguracoesNFe &TFscNFe::Configuracoes() const {
    return static_cast<TConfiguracoesNFe &>(TFscDFe::Configuracoes());
}

void TFscNFe::SetDANFE(DanfeNFe *valor) {
    // Ends the mutual linking: when the report answers by setting itself here again, nothing is
    // left to do.
    if (valor == FDANFE)
        return;
    // The old report is let go before the new one is linked, so its unlinking cannot reach the new one.
    if (DanfeNFe *antigo = FDANFE) {
        FDANFE = nullptr;
        if (antigo->FscNFe() == this)
            antigo->FscNFe(nullptr);
    }
    // Stored before the report is told, so a nested call with the same report stops at the first
    // check. Null is accepted and just unlinks.
    FDANFE = valor;
    if (valor && valor->FscNFe() != this)
        valor->FscNFe(this);
}

void TFscNFe::SetStatus(nfe::TStatusFscNFe stNewStatus) {
    if (stNewStatus == FStatus)
        return;
    // Stored before the hook runs, so the hook already reads the new status; setting the same
    // status again does not fire it.
    FStatus = stNewStatus;
    if (OnStatusChange)
        OnStatusChange();
}

// A service that ServicoToLayOut does not know gives an empty stem, which makes the base skip the
// schema step and GerarNomeArqSchema return no path.
std::string TFscNFe::NomeServicoToNomeSchema(const std::string &NomeServico) const {
    bool ok = false;
    const auto layout = nfe::ServicoToLayOut(ok, NomeServico);
    return ok ? nfe::SchemaNFeToStr(nfe::LayOutToSchema(layout)) : std::string();
}

// The prefix has two uses: it begins the section name in the service table and completes the EPEC
// schema stem.
std::string TFscNFe::GetNomeModeloDFe() const {
    return nfe::ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF());
}

std::string TFscNFe::GetNameSpaceURI() const {
    return kNameSpaceNFe;
}

// ---- sending ----

bool TFscNFe::Enviar(const std::string &ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    const int quantidade = NotasFiscais().Count();
    if (quantidade <= 0)
        GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (quantidade > kMaximoNotasLote)
        GerarException(
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
            std::to_string(quantidade));

    // Signing comes first so that validation sees the notes with their signatures, as they will be
    // sent.
    NotasFiscais().Assinar();
    NotasFiscais().Validar();

    // The result is held until the end and does not gate the printing: notes that were authorised
    // are printed even when it is false.
    const bool resultado = WebServices().Envia(ALote, Sincrono, Zipado);

    // A denied note is processed but is no sale document: only authorised notes are printed.
    if (Imprimir && DANFE())
        for (int i = 0; i < NotasFiscais().Count(); ++i)
            if (NotasFiscais().Items(i).Autorizada())
                NotasFiscais().Items(i).Imprimir();
    return resultado;
}

bool TFscNFe::EnviarEvento(int64_t idLote) {
    auto &eventos = EventoNFe().Evento;
    if (eventos.Count() <= 0)
        GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    if (eventos.Count() > kMaximoEventosLote)
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(eventos.Count()));
    // Runs before the loop, so a refused justification leaves the events as the caller filled
    // them.
    TNFeEnvEvento::ConferirJustificativas(EventoNFe());

    auto &envio = WebServices().EnvEvento();
    envio.idLote = idLote;
    for (int i = 0; i < eventos.Count(); ++i) {
        // A reference into the caller's list: whatever is completed below stays in the events
        // after the call.
        TInfEvento &ev = eventos.Items(i).InfEvento;
        if (ev.nSeqEvento == 0)
            ev.nSeqEvento = 1;
        ev.tpAmb = Configuracoes().WebServices().Ambiente;
        // With no notes loaded there is nothing to complete from, so the caller must supply the
        // key, the issuer and the protocol.
        if (NotasFiscais().Count() == 0)
            continue;

        // Reduced to digits so that a key written with blanks or a prefix still matches. Without
        // any digit the event goes to the first loaded note, so several events without key all
        // refer to that one.
        const std::string chave = base::ExtrairDigitos(ev.chNFe);
        NotaFiscal *nota = nullptr;
        if (chave.empty()) {
            nota = &NotasFiscais().Items(0);
        } else {
            for (int n = 0; n < NotasFiscais().Count() && !nota; ++n)
                if (NotasFiscais().Items(n).NumID() == chave)
                    nota = &NotasFiscais().Items(n);
            if (!nota)
                GerarException("Não existe NFe com a chave [" + ev.chNFe + "] carregada");
        }
        if (base::Aparar(ev.CNPJ).empty())
            ev.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (chave.empty())
            ev.chNFe = nota->NumID();
        // The protocol is looked for in the event, then in the loaded note, and last by a query to
        // the service. Each cancellation still lacking one therefore costs a request before the
        // batch itself is sent.
        if (ev.tpEvento == base::teCancelamento && base::Aparar(ev.detEvento.nProt).empty()) {
            ev.detEvento.nProt = base::Aparar(nota->NFe().procNFe.nProt);
            if (ev.detEvento.nProt.empty()) {
                auto &consulta = WebServices().Consulta();
                consulta.SetNFeChave(ev.chNFe);
                if (!consulta.Executar())
                    GerarException(consulta.Msg());
                ev.detEvento.nProt = consulta.Protocolo();
            }
        }
    }

    const bool resultado = envio.Executar();
    if (!resultado)
        GerarException(envio.Msg());
    return resultado;
}

// ---- QR code ----

nfe::TpcnVersaoQrCode TFscNFe::AjustarVersaoQRCode(nfe::TpcnVersaoQrCode AVersaoQRCode,
                                                   nfe::TpcnVersaoDF AVersaoXML) {
    // Layouts other than 4.00 drop the configured QR version altogether; 4.00 raises it to at
    // least veqr100. The maximum relies on the enumeration being declared in ascending order.
    if (AVersaoXML != nfe::ve400)
        return nfe::veqr000;
    return std::max(AVersaoQRCode, nfe::veqr100);
}

std::string TFscNFe::cscParaQRCode(const std::string &Chave, base::TpcnTipoAmbiente TipoAmbiente,
                                   const std::string &IdToken) {
    const std::string csc = Configuracoes().Geral().CSC();
    // A configured code is used in either environment; the rest deals with its absence.
    if (!csc.empty())
        return csc;
    // A code the authority cannot check would print a QR code that fails only at the customer's scan.
    if (TipoAmbiente == base::taProducao)
        GerarException("CSC não informado: o QR Code da NFC-e em produção exige o CSC (Código de Segurança "
                       "do Contribuinte) fornecido pela SEFAZ.");
    // Homologation only: the numeric code of the key, a fixed piece and the token id.
    platform::os::Settings cfg;
    std::string fixo = base::ExtrairDigitos(cfg.Ler("NFCe", "ParteFixaCSCHomologacao", "00"));
    // Padded and then cut to two digits: "7" becomes "07" and "123" becomes "12".
    fixo = base::PreencherZerosEsquerda(fixo, 2).substr(0, 2);
    // Takes the eight digits before the check digit of a 44-digit key; 43 characters are enough
    // for that range. A shorter key is padded instead. With 12345678, "00" and token 1 the result
    // is "1234567800000001".
    const std::string codigo =
        Chave.size() >= 43 ? Chave.substr(35, 8) : base::PreencherZerosEsquerda(Chave, 8);
    return codigo.substr(0, 8) + fixo + base::PreencherZerosEsquerda(IdToken, 6).substr(0, 6);
}

std::string TFscNFe::GetURLQRCode(int CUF, base::TpcnTipoAmbiente TipoAmbiente, const std::string &AChaveNFe,
                                  const std::string &Destinatario, base::TDateTime DataHoraEmissao,
                                  base::Currency ValorTotalNF, base::Currency ValorTotalICMS,
                                  const std::string &DigestValue, double Versao) {
    auto &geral = Configuracoes().Geral();
    bool ok = false;
    const auto versaoQR = AjustarVersaoQRCode(geral.VersaoQRCode, nfe::DblToVersaoDF(ok, Versao));
    // The address is looked up under the QR-code version, not the layout version, because the
    // table numbers these keys by the former.
    const std::string uf = base::SiglaDoCodigoUF(CUF);
    const std::string url =
        LerURLDeParams("NFCe", uf, TipoAmbiente, "URL-QRCode", nfe::VersaoQrCodeToDbl(versaoQR));

    const std::string chave = base::ExtrairDigitos(AChaveNFe);
    const std::string destinatario = base::Aparar(Destinatario);
    const std::string tpAmb = codigoLayout(base::TipoAmbienteParaTexto(TipoAmbiente));
    std::string dhEmi = base::BytesParaHexa(base::DataHoraParaTextoXML(DataHoraEmissao) +
                                            base::ObterFusoHorario(uf, DataHoraEmissao));
    std::string digVal = base::BytesParaHexa(DigestValue);
    // These states get both values in lower case. It has to happen before the parameters are
    // joined, since the hash depends on each character.
    if (CUF == 35 || CUF == 41 || CUF == 50) {
        dhEmi = base::Minusculas(dhEmi);
        digVal = base::Minusculas(digVal);
    }
    const std::string vNF = valorDuasCasas(ValorTotalNF);
    const std::string vICMS = valorDuasCasas(ValorTotalICMS);
    // An empty or non-numeric identifier counts as 0 instead of raising.
    const long idNumero = base::TextoSoDigitos(geral.IdCSC()) && !geral.IdCSC().empty()
                              ? std::strtol(geral.IdCSC().c_str(), nullptr, 10)
                              : 0;
    // Version 2 writes the number without leading zeros: "000001" goes out as "1", while the older
    // form keeps six digits. cscParaQRCode below gets the six-digit form in both cases.
    const std::string idToken =
        versaoQR == nfe::veqr200 ? std::to_string(idNumero) : base::InteiroComZeros(idNumero, 6);
    const std::string csc = cscParaQRCode(chave, TipoAmbiente, base::InteiroComZeros(idNumero, 6));

    std::string parametros;
    if (versaoQR == nfe::veqr200) {
        // The piece ends in "|" so that the token id can be appended directly, here as well as
        // after the longer form below.
        parametros = chave + "|2|" + tpAmb + "|";
        // A '9' in the 35th position of the key selects the longer form, which adds the day of
        // issue, the total and the digest. An issue on the 7th for 150 adds "07|150.00|" and then
        // the digest.
        if (chave.size() >= 35 && chave[34] == '9') {
            const auto d = base::DecodificarDataHora(DataHoraEmissao);
            parametros += fmt::format("{:02d}", d.Dia) + "|" + vNF + "|" + digVal + "|";
        }
    } else {
        parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + tpAmb;
        // Without a recipient the parameter is left out entirely, so the hashed text does not
        // contain it either.
        if (!destinatario.empty())
            parametros += "&cDest=" + destinatario;
        parametros +=
            "&dhEmi=" + dhEmi + "&vNF=" + vNF + "&vICMS=" + vICMS + "&digVal=" + digVal + "&cIdToken=";
    }
    // The hash covers the parameters, the token id and the CSC, in that order. The CSC enters only
    // here and is not written into the address.
    const std::string hash = sha1Hexa(parametros + idToken + csc);

    // The table may hold the address with or without its parameter mark, so the separator is added
    // only where it is lacking.
    if (versaoQR == nfe::veqr200)
        return url + (url.find("?p=") != std::string::npos ? "" : "?p=") + parametros + idToken + "|" + hash;
    return url + (url.find('?') != std::string::npos ? "&" : "?") + parametros + idToken +
           "&cHashQRCode=" + hash;
}

std::string TFscNFe::GetURLConsultaNFCe(int CUF, base::TpcnTipoAmbiente TipoAmbiente, double Versao) {
    bool ok = false;
    // Uses the same version adjustment as GetURLQRCode, so both addresses are looked up under the
    // same version.
    const auto versaoQR =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, nfe::DblToVersaoDF(ok, Versao));
    return LerURLDeParams("NFCe", base::SiglaDoCodigoUF(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                          nfe::VersaoQrCodeToDbl(versaoQR));
}

// ---- contingency key ----

std::string TFscNFe::GerarChaveContingencia(const nfe::TNFe &FNFe) {
    // The key has fixed widths: state 2, emission form 1, document 14, total 14, two tax flags and
    // day 2. That makes 35 digits, and the check digit is the 36th; a field of another width would
    // shift all the weights after it.
    const bool exterior = base::Maiusculas(base::Aparar(FNFe.Dest.EnderDest.UF)) == "EX";
    std::string chave;

    if (exterior) {
        chave = "99";
    } else {
        // The city code is read with its 7 digits, so an unidentified consumer (city 0) still gives two.
        const int cMun = FNFe.Ide.tpNF == base::tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
        // City 3550308 gives "35", and city 0 becomes "0000000" and gives "00".
        chave = base::InteiroComZeros(cMun, 7).substr(0, 2);
    }

    // Just these four emission forms have a digit of their own in the key; the others are written
    // as 0.
    switch (FNFe.Ide.tpEmis) {
    case base::teContingencia:
    case base::teFSDA:
    case base::teSVCAN:
    case base::teSVCRS:
        chave += codigoLayout(base::TipoEmissaoParaTexto(FNFe.Ide.tpEmis)).substr(0, 1);
        break;
    default:
        chave += "0";
    }

    // An 11-digit CPF gets three zeros in front to fill the CNPJ width; a foreign recipient has 14
    // zeros whatever the document says.
    chave += exterior ? std::string(14, '0')
                      : base::PreencherZerosEsquerda(base::ExtrairDigitos(FNFe.Dest.CNPJCPF), 14);

    std::string valor = base::InteiroComZeros(centavosPar(FNFe.Total.ICMSTot.vNF), 14);
    // A total of 1234.56 gives "00000000123456". Keeping the last 14 digits holds the width even
    // for a longer number.
    chave += valor.substr(valor.size() - 14);
    // The flag is 1 when the tax amount is present and 2 when it is zero; the next line does the
    // same for vST.
    chave += FNFe.Total.ICMSTot.vICMS.IsZero() ? "2" : "1";
    chave += FNFe.Total.ICMSTot.vST.IsZero() ? "2" : "1";
    chave += fmt::format("{:02d}", base::DecodificarDataHora(FNFe.Ide.dEmi).Dia);

    // One weight for each of the 35 digits, running 2 to 9 from the right and starting over.
    static constexpr std::string_view kPesos = "43298765432987654329876543298765432";
    int soma = 0;
    for (size_t i = 0; i < chave.size() && i < kPesos.size(); ++i)
        soma += (chave[i] - '0') * (kPesos[i] - '0');
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0. A
    // remainder of 4 gives 7.
    chave += std::to_string(resto <= 1 ? 0 : 11 - resto);
    return chave;
}

// ---- status codes ----

bool TFscNFe::CstatConfirmada(int AValue) {
    static constexpr std::array kCodigos{100, 110, 150, 301, 302, 303};
    return std::find(kCodigos.begin(), kCodigos.end(), AValue) != kCodigos.end();
}

// Keeps its own copy of the codes in CstatConfirmada, so a change to one list does not reach the
// other.
bool TFscNFe::CstatProcessado(int AValue) {
    static constexpr std::array kCodigos{100, 110, 150, 301, 302, 303};
    return std::find(kCodigos.begin(), kCodigos.end(), AValue) != kCodigos.end();
}

// Shares no code with the two lists above, so a status cannot count as both processed and
// cancelled.
bool TFscNFe::CstatCancelada(int AValue) {
    static constexpr std::array kCodigos{101, 135, 151, 155};
    return std::find(kCodigos.begin(), kCodigos.end(), AValue) != kCodigos.end();
}

bool TFscNFe::EhAutorizacao(nfe::TpcnVersaoDF AVersao, nfe::TpcnModeloDF AModelo, int AUFCodigo) {
    // Relies on the versions being declared in ascending order. From 3.10 on the answer is true,
    // except for NFC-e at 3.10 with state code 13; the same state at 4.00 gives true.
    if (AVersao < nfe::ve310)
        return false;
    return !(AVersao == nfe::ve310 && AModelo == nfe::moNFCe && AUFCodigo == 13);
}

// ---- schemas and services ----

std::string TFscNFe::GerarNomeArqSchema(nfe::TLayOut ALayOut, double VersaoServico) {
    const std::string radical = NomeServicoToNomeSchema(nfe::LayOutToServico(ALayOut));
    if (radical.empty())
        return "";
    double versao = VersaoServico;
    // The version found is dropped, so a request for 4.00 may return the path of a 3.10 file when
    // that is the nearest lower one.
    return LocalizarArquivoSchema(radical, versao);
}

std::string TFscNFe::GerarNomeArqSchemaEvento(nfe::TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
    if (VersaoServico == 0)
        return "";
    const std::string radical = nfe::SchemaEventoToStr(ASchemaEventoNFe) +
                                (ASchemaEventoNFe == nfe::schEnvEPEC ? GetNomeModeloDFe() : std::string());
    // Each schema package keeps its own folder: the file is looked for below the schema folder, and a
    // missing one is named where it was expected.
    double versao = VersaoServico;
    const std::string achado = LocalizarArquivoSchema(radical, versao);
    // Here a lower version is not accepted. Comparing the numbers directly works because an exact
    // match leaves versao untouched.
    if (!achado.empty() && versao == VersaoServico)
        return achado;
    return Configuracoes().Arquivos().PathSchemas() + radical + "_v" + fmt::format("{:.2f}", VersaoServico) +
           ".xsd";
}

void TFscNFe::LerServicoDeParams(nfe::TLayOut LayOutServico, double &Versao, std::string &URL,
                                 std::string &Servico, std::string &SoapAction) {
    const auto &cfg = Configuracoes();
    // In the SVC emission forms the section of the contingency authority is read instead of that
    // of the state.
    const std::string uf = AutoridadeDoServico(cfg.WebServices().UF());
    // Versao is output only: whatever the caller passes is replaced by the configured layout
    // version.
    Versao = nfe::VersaoDFToDbl(cfg.Geral().VersaoDF);
    // The base refuses an empty model or state before it clears anything, so clearing here keeps
    // old values from surviving that exception.
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TFscDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, cfg.WebServices().Ambiente,
                                nfe::LayOutToServico(LayOutServico), Versao, URL, Servico, SoapAction);
}

std::string TFscNFe::AutoridadeDoServico(const std::string &uf) const {
    switch (Configuracoes().Geral().FormaEmissao) {
    // The returned name takes the place of the state in the section name, so a production lookup
    // reads a section ending in "_SVC-AN_P".
    case base::teSVCAN:
        return "SVC-AN";
    case base::teSVCRS:
        return "SVC-RS";
    default:
        return uf;
    }
}

nfe::TpcnModeloDF TFscNFe::ModeloDaChave(const std::string &chave) const {
    // The model sits in positions 21 and 22 of the key, so 22 characters suffice. A shorter key or
    // an unknown model falls back to the configured one.
    if (chave.size() >= 22) {
        bool ok = false;
        const auto daChave = nfe::StrToModeloDF(ok, chave.substr(20, 2));
        if (ok)
            return daChave;
    }
    return Configuracoes().Geral().ModeloDF();
}

std::string TFscNFe::LerVersaoDeParams(nfe::TLayOut LayOutServico) {
    const auto &cfg = Configuracoes();
    // Runs the complete address lookup, so a service without address raises here too; the version
    // comes back as text such as "4.00".
    const double versao = TFscDFe::LerVersaoDeParams(
        GetNomeModeloDFe(), cfg.WebServices().UF(), cfg.WebServices().Ambiente,
        nfe::LayOutToServico(LayOutServico), nfe::VersaoDFToDbl(cfg.Geral().VersaoDF));
    return fmt::format("{:.2f}", versao);
}

} // namespace zv::dfe
