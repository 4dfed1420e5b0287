/*
 * Drives fiscal receipt printers through one vendor library per brand, loaded at run time, and
 * turns what they answer into text. Most public routines run inside `comando`, get a library
 * function from `funcao`, keep its return in UltimoRetornoECF and have it judged by
 * InterpretaRetornoECF and, where needed, VerificaRetornoECF before reading the answer.
 * UltimoRetornoECF, BufferECF, ACK, ST1 and ST2 are shared by the routines, so a return must be
 * interpreted before the next call replaces it. Printer errors and absent libraries come back as
 * text in the caller's string, in the place of the value.
 */
#include "printing/raw/RotinasECF.h"

#include "platform/os/Paths.h"
#include "printing/raw/textoimpressao.h"
#include "printing/raw/textosecf.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zv::printing {

namespace {

// Indexed by brand number minus one: brand 2 finds "Daruma32". The order must follow the numbers
// used in every routine below.
constexpr const char *kBibliotecas[] = {"BEMAFI32", "Daruma32", "CONVECF", "InterfaceEpson"};

// ASCII control codes, compared with what the status query leaves in ACK.
constexpr int kNAK = 21;
constexpr int kACK = 6;

// A library or function that cannot be had; its text becomes the routine's answer.
class EBibliotecaECF : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs a command of a brand's library: the answer starts as `inicial`, and a library or function that
// cannot be had gives its text instead.
template <class F> void comando(std::string &saida, const char *inicial, F &&f) {
    // Also the final answer when `f` has no branch for the brand: "ERRO" from the counters, an
    // empty text from the totals.
    saida = inicial;
    try {
        f();
    } catch (const EBibliotecaECF &e) {
        saida = e.what();
    }
}
// Without a start value the caller's text survives until `f` writes to it, so a brand that `f`
// does not handle leaves it as it was.
template <class F> void comando(std::string &saida, F &&f) {
    try {
        f();
    } catch (const EBibliotecaECF &e) {
        saida = e.what();
    }
}

using FnTexto = int(char *);
using FnDoisTextos = int(char *, char *);
using FnInformacao = int(const char *, char *);
using FnLinha = int(const char *);
using FnSemArgumento = int();
using FnFlags = int(int *);
using FnStatus = int(int *, int *, int *);
using FnFecharEpson = int(int);

// The buffer a library writes its answer into: zeroed and one byte longer than its size, so an answer
// that fills it whole still ends; only the size is read back, up to the first NUL.
class Buffer {
public:
    // With `brancos` everything but the last byte starts as a blank. A library that writes "12"
    // without a NUL into a size of 6 then gives "12" and four blanks; with a NUL it gives "12".
    Buffer(size_t tamanho, bool brancos) : dados_(tamanho + 1, '\0'), tamanho_(tamanho) {
        if (brancos)
            std::fill_n(dados_.begin(), tamanho, ' ');
    }
    char *data() { return dados_.data(); }
    std::string texto() const { return std::string(dados_.data(), strnlen(dados_.data(), tamanho_)); }

private:
    std::vector<char> dados_;
    size_t tamanho_;
};

// Characters `inicio` (from 1) to `fim` of the text, as far as it goes.
std::string copia(const std::string &s, size_t inicio, size_t fim) {
    // Keeps substr from throwing when the text ends before the field. Positions count from 1, so a
    // start of 0 is not allowed; (3, 4) of "ABCDEF" is substr(2, 2), "CD".
    if (inicio > s.size())
        return {};
    return s.substr(inicio - 1, fim - inicio + 1);
}

// A whole number as the libraries write them: digits, an optional sign, blanks around; nothing else.
std::optional<int64_t> numero(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    // from_chars accepts a minus sign but not a plus, so the plus is taken off here.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int64_t v = 0;
    const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must have been consumed: "12A", an empty field and a value beyond 64 bits all
    // give nullopt.
    if (s.empty() || erro != std::errc() || fim != s.data() + s.size())
        return std::nullopt;
    return v;
}

// An amount in cents as currency units: "," decimals, none when whole ("123,45", "123,4", "123").
std::string centavos(int64_t v) {
    std::string r = v < 0 ? "-" : "";
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // signed would overflow.
    const uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    r += std::to_string(a / 100);
    // The cents need a leading zero below 10: 12305 gives c = 5 and "123,05", while 12340 gives c
    // = 40 and "123,4".
    const uint64_t c = a % 100;
    if (c % 10 == 0 && c != 0)
        r += "," + std::to_string(c / 10);
    else if (c != 0)
        r += (c < 10 ? ",0" : ",") + std::to_string(c);
    return r;
}

// Separators and signs go too, which turns a printed amount into cents: "1.234,56" becomes
// "123456".
std::string somenteDigitos(const std::string &s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9')
            r += c;
    return r;
}

// A field of Epson's status answer as a number; a field that is no number makes the answer unreadable.
std::optional<int> campoEpson(const std::string &s, size_t inicio, size_t fim, int base) {
    const std::string campo = copia(s, inicio, fim);
    // A field cut short by the end of the answer is refused, not read as a smaller number. In base
    // 16 a complete "00A0" gives 160.
    if (campo.size() != fim - inicio + 1)
        return std::nullopt;
    int v = 0;
    const auto [p, erro] = std::from_chars(campo.data(), campo.data() + campo.size(), v, base);
    if (erro != std::errc() || p != campo.data() + campo.size())
        return std::nullopt;
    return v;
}

// The name of a function of brand 1 (Bematech) or 3 (CONVECF).
std::string nome13(int marca, const char *funcao) {
    // Any brand other than 1 gets the "ECF_" prefix, so only 1 and 3 may be passed.
    return std::string(marca == 1 ? "Bematech_FI_" : "ECF_") + funcao;
}

// The line up to its first NUL: the libraries take C strings.
std::string linhaC(const std::string &linha) {
    // Without a NUL, find gives npos and substr returns the whole line.
    return linha.substr(0, linha.find('\0'));
}

} // namespace

// Owns one dlopen handle. Destroying it unloads the library, after which no function taken from it
// may be called.
struct TRotinasECF::Biblioteca {
    explicit Biblioteca(void *h) : handle(h) {}
    ~Biblioteca() { dlclose(handle); }
    void *handle;
};

TRotinasECF::TRotinasECF(std::function<TImpressora()> tipoImpressora)
    : tipoImpressora_(std::move(tipoImpressora)) {}

// Defined here, after Biblioteca, so that destroying the loaded libraries sees the complete type.
TRotinasECF::~TRotinasECF() = default;

// Finds a function by name, loading the brand's library on first use and keeping it for later
// calls. `marca` must be 1 to 4, as it indexes the tables unchecked. A failed load stores nothing,
// so the next call tries again. The pointer carries no type: the signature the caller names has to
// match the library's.
void *TRotinasECF::funcao(int marca, const char *nome) {
    auto &b = bibliotecas_[marca - 1];
    const std::string arquivo = std::string(kBibliotecas[marca - 1]) + ".so";
    if (!b) {
        const std::string pasta =
            PastaBibliotecas.empty() ? platform::os::PastaDoPrograma() : PastaBibliotecas;
        // By its absolute path: never a library of the same name found elsewhere.
        const std::string caminho = platform::os::JuntarCaminho(pasta, arquivo);
        // RTLD_NOW resolves every symbol at load, so a library with an unmet dependency fails here
        // and not halfway through a command. RTLD_LOCAL keeps one brand's symbols from serving
        // another's library. A relative path is not tried and ends in the same message.
        void *h = caminho.starts_with('/') ? dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!h)
            throw EBibliotecaECF("Biblioteca " + arquivo + " não encontrada");
        b = std::make_unique<Biblioteca>(h);
    }
    void *f = dlsym(b->handle, nome);
    if (!f)
        throw EBibliotecaECF("Função " + std::string(nome) + " não encontrada na biblioteca " + arquivo);
    return f;
}

// Judges a read in two stages: the return of the call just made, then, if asked, the printer's own
// status. The order matters, since for brands 1 and 3 the status query overwrites
// UltimoRetornoECF. The result is "OK" or the message to show, and BufferECF keeps the same text.
std::string TRotinasECF::conferirLeitura(int marca, bool consultaStatus) {
    InterpretaRetornoECF(marca, BufferECF);
    if (BufferECF != "OK")
        return BufferECF;
    if (consultaStatus) {
        VerificaRetornoECF(marca, BufferECF);
        if (BufferECF != "OK")
            return BufferECF;
    }
    return "OK";
}

// The same two stages for commands that return no data; the status is always queried once the call
// itself succeeded, and BufferECF is left alone.
std::string TRotinasECF::resultadoComando(int marca) {
    std::string r;
    InterpretaRetornoECF(marca, r);
    if (r != "OK")
        return r;
    VerificaRetornoECF(marca, r);
    return r;
}

// For brand 4 success is 0, unlike the 1 of brands 1 to 3. When it returns false, `texto` already
// holds the error and the caller only has to leave.
bool TRotinasECF::epsonAceitou(int retorno, std::string &texto) {
    UltimoRetornoECF = retorno;
    if (retorno == 0)
        return true;
    InterpretaRetornoECF(4, texto);
    return false;
}

// Fetches the record from which VendaBrutaECF and DadosUltimaReducaoECF cut their fields by
// position. On nullopt the error is already in `texto`.
std::optional<std::string> TRotinasECF::ultimaReducaoDaruma(std::string &texto) {
    Buffer b(1164, true);
    UltimoRetornoECF = funcao<FnInformacao>(2, "Daruma_FIMFD_RetornaInformacao")("140", b.data());
    if (const std::string r = conferirLeitura(2, true); r != "OK") {
        texto = r;
        return std::nullopt;
    }
    return b.texto();
}

// Reads one six-character counter. `daruma` is either a function name or an information number:
// "Daruma_FI_NumeroCupom" is called directly, while "30" lacks the "Daruma_" prefix and is passed
// to Daruma_FIMFD_RetornaInformacao. `statusConvecf` affects brand 3 alone, and `posicaoEpson` is
// the counter's first character, from 1, in brand 4's joint answer.
void TRotinasECF::lerContador(int marca, const char *bematech, const char *daruma, const char *convecf,
                              bool statusConvecf, int posicaoEpson, std::string &texto) {
    comando(texto, "ERRO", [&] {
        if (marca >= 1 && marca <= 3) {
            Buffer b(6, true);
            if (marca == 1)
                UltimoRetornoECF = funcao<FnTexto>(1, bematech)(b.data());
            else if (marca == 3)
                UltimoRetornoECF = funcao<FnTexto>(3, convecf)(b.data());
            else if (std::string_view(daruma).starts_with("Daruma_"))
                UltimoRetornoECF = funcao<FnTexto>(2, daruma)(b.data());
            else
                UltimoRetornoECF =
                    funcao<FnInformacao>(2, "Daruma_FIMFD_RetornaInformacao")(daruma, b.data());
            // Brands 1 and 2 always have their status queried; brand 3 only when the caller asks
            // for it.
            const std::string r = conferirLeitura(marca, marca != 3 || statusConvecf);
            texto = r == "OK" ? b.texto() : r;
        } else if (marca == 4) {
            // One call brings all the counters together, and the wanted one is cut out: a start of
            // 43 takes characters 43 to 48.
            Buffer b(84, false);
            UltimoRetornoECF = funcao<FnTexto>(4, "EPSON_Obter_Contadores")(b.data());
            if (UltimoRetornoECF != 0)
                InterpretaRetornoECF(4, texto);
            else
                texto = copia(b.texto(), posicaoEpson, posicaoEpson + 5);
        }
    });
}

void TRotinasECF::NumeroSerieECF(int marca, std::string &texto) {
    comando(texto, "ERRO", [&] {
        if (marca == 4) {
            // Handles its own library errors, so the `comando` around it has nothing left to
            // catch.
            NumeroSerieEpson(texto);
            return;
        }
        // Leaves the "ERRO" set at the start as the answer for an unknown brand.
        if (marca < 1 || marca > 3)
            return;
        Buffer b(20, true);
        if (marca == 2)
            UltimoRetornoECF = funcao<FnInformacao>(2, "Daruma_FIMFD_RetornaInformacao")("78", b.data());
        else
            UltimoRetornoECF = funcao<FnTexto>(marca, nome13(marca, "NumeroSerieMFD").c_str())(b.data());
        const std::string r = conferirLeitura(marca, true);
        texto = r == "OK" ? b.texto() : r;
    });
}

void TRotinasECF::NumeroCupomECF(int marca, std::string &texto) {
    lerContador(marca, "Bematech_FI_NumeroCupom", "Daruma_FI_NumeroCupom", "ECF_NumeroCupom", true, 1, texto);
}

void TRotinasECF::ContadorCupomFiscalECF(int marca, std::string &texto) {
    // The only counter read without a status query for brand 3.
    lerContador(marca, "Bematech_FI_ContadorCupomFiscalMFD", "30", "ECF_ContadorCupomFiscalMFD", false, 43,
                texto);
}

void TRotinasECF::ContadorRelatoriosGerenciaisECF(int marca, std::string &texto) {
    lerContador(marca, "Bematech_FI_ContadorRelatoriosGerenciaisMFD", "33",
                "ECF_ContadorRelatoriosGerenciaisMFD", true, 37, texto);
}

void TRotinasECF::NumeroOperacoesNaoFiscaisECF(int marca, std::string &texto) {
    lerContador(marca, "Bematech_FI_NumeroOperacoesNaoFiscais", "28", "ECF_NumeroOperacoesNaoFiscais", true,
                19, texto);
}

void TRotinasECF::DataHoraECF(int marca, std::string &texto) {
    // With no fiscal printer, or no callback to ask, the date comes from Agora() in the same
    // layout as the printer's. Testing the callback first matters: calling an empty std::function
    // throws.
    if (!tipoImpressora_ || tipoImpressora_() != Fiscal) {
        texto = base::FormatarDataHora("dd/mm/yyyy hh:nn:ss", Agora());
        return;
    }
    comando(texto, "ERRO", [&] {
        if (marca >= 1 && marca <= 3) {
            Buffer data(6, true), hora(6, true);
            const char *nome = marca == 1   ? "Bematech_FI_DataHoraImpressora"
                               : marca == 2 ? "Daruma_FI_DataHoraImpressora"
                                            : "ECF_DataHoraImpressora";
            UltimoRetornoECF = funcao<FnDoisTextos>(marca, nome)(data.data(), hora.data());
            const std::string r = conferirLeitura(marca, true);
            if (r != "OK") {
                texto = r;
                return;
            }
            const std::string d = data.texto(), h = hora.texto();
            // The year arrives with two digits and is placed in the 2000s: "050324" and "143015"
            // give "05/03/2024 14:30:15".
            texto = copia(d, 1, 2) + "/" + copia(d, 3, 4) + "/20" + copia(d, 5, 6) + " " + copia(h, 1, 2) +
                    ":" + copia(h, 3, 4) + ":" + copia(h, 5, 6);
        } else if (marca == 4) {
            Buffer b(14, false);
            if (!epsonAceitou(funcao<FnTexto>(4, "EPSON_Obter_Hora_Relogio")(b.data()), texto))
                return;
            // Brand 4 sends date and time in one run with a four-digit year: "05032024143015"
            // gives the same "05/03/2024 14:30:15".
            const std::string t = b.texto();
            texto = copia(t, 1, 2) + "/" + copia(t, 3, 4) + "/" + copia(t, 5, 8) + " " + copia(t, 9, 10) +
                    ":" + copia(t, 11, 12) + ":" + copia(t, 13, 14);
        }
    });
}

void TRotinasECF::CupomFiscalAbertoECF(int marca, std::string &texto) {
    // The answer is "SIM", "NAO" or an error text; an unknown brand leaves it empty.
    comando(texto, "", [&] {
        if (marca == 1) {
            int flags = 0;
            UltimoRetornoECF = funcao<FnFlags>(1, "Bematech_FI_FlagsFiscais")(&flags);
            const std::string r = conferirLeitura(1, true);
            // Bit 0 alone says the coupon is open; the other flags may be set with it.
            texto = r != "OK" ? r : (flags & 1) ? "SIM" : "NAO";
        } else if (marca == 2 || marca == 3) {
            Buffer b(2, false);
            UltimoRetornoECF = funcao<FnTexto>(marca, marca == 2 ? "Daruma_FI_StatusCupomFiscal"
                                                                 : "ECF_StatusCupomFiscal")(b.data());
            const std::string r = conferirLeitura(marca, marca == 2);
            // Only the first character decides; whatever follows it is ignored.
            texto = r != "OK" ? r : b.texto().starts_with('1') ? "SIM" : "NAO";
        } else if (marca == 4) {
            texto = EstadoCupomEpson() ? "SIM" : "NAO";
        }
    });
}

void TRotinasECF::GrandeTotalECF(int marca, std::string &texto) {
    comando(texto, "", [&] {
        std::string valor;
        if (marca >= 1 && marca <= 3) {
            Buffer b(18, true);
            const char *nome = marca == 1   ? "Bematech_FI_GrandeTotal"
                               : marca == 2 ? "Daruma_FI_GrandeTotal"
                                            : "ECF_GrandeTotal";
            UltimoRetornoECF = funcao<FnTexto>(marca, nome)(b.data());
            if (const std::string r = conferirLeitura(marca, true); r != "OK") {
                texto = r;
                return;
            }
            valor = b.texto();
        } else if (marca == 4) {
            Buffer b(18, false);
            UltimoRetornoECF = funcao<FnTexto>(4, "EPSON_Obter_GT")(b.data());
            // Here a failure gives a bare "ERRO", without asking the printer for details.
            if (UltimoRetornoECF != 0) {
                texto = "ERRO";
                return;
            }
            valor = b.texto();
        } else {
            return;
        }
        // The total comes in cents with leading zeros: "000000000000012345" is 12345 and shows as
        // "123,45". Zero and negative totals show as "0", and a field that is no number as "ERRO".
        const auto v = numero(valor);
        texto = !v ? "ERRO" : *v > 0 ? centavos(*v) : "0";
    });
}

void TRotinasECF::VendaBrutaECF(int marca, std::string &texto) {
    comando(texto, "", [&] {
        std::optional<int64_t> v;
        if (marca == 1 || marca == 3) {
            // Has to run and be checked before the file is opened, since this call is what
            // produces it.
            UltimoRetornoECF = funcao<FnSemArgumento>(marca, nome13(marca, "MapaResumoMFD").c_str())();
            if (const std::string r = conferirLeitura(marca, true); r != "OK") {
                texto = r;
                return;
            }
            // The library leaves the day's summary in Retorno.txt at the data root.
            const std::string arquivo = UnidadeSistema() + "Retorno.txt";
            // Opened as binary, so a CR LF file keeps its CR, which is removed from the line
            // below.
            std::ifstream f(arquivo, std::ios::binary);
            if (!f) {
                texto = marca == 1 ? "Arquivo " + arquivo + " não encontrado!"
                                   : "Arquivo " + platform::os::DataRoot() + " Retorno.txt não encontrado!";
                return;
            }
            // Stays "0" when no line starts with "Venda Brut", giving "0" and not "ERRO". A
            // matching line with no digits in its columns does give "ERRO".
            std::string digitos = "0";
            for (std::string linha; std::getline(f, linha);)
                if (linha.starts_with("Venda Brut")) {
                    if (!linha.empty() && linha.back() == '\r')
                        linha.pop_back();
                    // The amount sits in different columns for each brand. Dropping the separators
                    // leaves cents: "1.234,56" is read as 123456 and shown as "1234,56".
                    digitos = somenteDigitos(marca == 1 ? copia(linha, 34, 49) : copia(linha, 45, 60));
                    break;
                }
            v = numero(digitos);
        } else if (marca == 2) {
            const auto t = ultimaReducaoDaruma(texto);
            if (!t)
                return;
            // The day's value is the difference of two 18-digit fields: 150000 less 120000 leaves
            // 30000 cents, shown as "300". If either cannot be read, `v` stays empty and the
            // answer is "ERRO".
            const auto bruta = numero(copia(*t, 9, 26)), outro = numero(copia(*t, 27, 44));
            if (bruta && outro)
                v = *bruta - *outro;
        } else if (marca == 4) {
            // The function fills two buffers and needs both, though only the first is used.
            Buffer b1(15, false), b2(15, false);
            if (!epsonAceitou(funcao<FnDoisTextos>(4, "EPSON_Obter_Venda_Bruta")(b1.data(), b2.data()),
                              texto))
                return;
            v = numero(b1.texto());
        } else {
            return;
        }
        // Unlike GrandeTotalECF, a negative value is shown with its sign: -500 gives "-5".
        texto = !v ? "ERRO" : *v == 0 ? "0" : centavos(*v);
    });
}

void TRotinasECF::DadosUltimaReducaoECF(int marca, std::string &texto) {
    comando(texto, "", [&] {
        std::string campo;
        if (marca == 1 || marca == 3) {
            Buffer b(1278, true);
            UltimoRetornoECF =
                funcao<FnTexto>(marca, nome13(marca, "DadosUltimaReducaoMFD").c_str())(b.data());
            if (const std::string r = conferirLeitura(marca, true); r != "OK") {
                texto = r;
                return;
            }
            // Separators are dropped before cutting, so positions 301 to 318 count digits alone
            // and not the characters received.
            campo = copia(somenteDigitos(b.texto()), 301, 318);
        } else if (marca == 2) {
            const auto t = ultimaReducaoDaruma(texto);
            if (!t)
                return;
            // The same field VendaBrutaECF subtracts from.
            campo = copia(*t, 9, 26);
        } else if (marca == 4) {
            Buffer b(1167, false);
            if (!epsonAceitou(funcao<FnTexto>(4, "EPSON_Obter_Dados_Ultima_RZ")(b.data()), texto))
                return;
            campo = copia(b.texto(), 87, 104);
        } else {
            return;
        }
        const auto v = numero(campo);
        // Only brand 4 can show a negative amount here; the others give "0" for anything not above
        // zero.
        if (!v)
            texto = "ERRO";
        else if (marca == 4)
            texto = centavos(*v);
        else
            texto = *v <= 0 ? "0" : centavos(*v);
    });
}

void TRotinasECF::AbreRelatorioGerencialECF(int marca, const std::string &linha, std::string &resultado) {
    // For the other brands opening is no separate command: the first line goes out like any later
    // one.
    if (marca != 4) {
        LinhaRelatorioGerencialECF(marca, linha, resultado);
        return;
    }
    comando(resultado, "ERRO", [&] {
        if (!epsonAceitou(funcao<FnLinha>(4, "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial")("1"), resultado))
            return;
        // Sent only once the report has opened. This call resets `resultado`, so the final answer
        // is that of the line.
        LinhaRelatorioGerencialECF(4, linha, resultado);
    });
}

void TRotinasECF::LinhaRelatorioGerencialECF(int marca, const std::string &linha, std::string &resultado) {
    comando(resultado, "ERRO", [&] {
        // Kept in a local because c_str() has to stay valid during the library call; text after an
        // embedded NUL is not printed.
        const std::string texto = linhaC(linha);
        if (marca == 1) {
            // Brand 1 alone gets a line feed appended.
            UltimoRetornoECF = funcao<FnLinha>(1, "Bematech_FI_RelatorioGerencial")((texto + "\n").c_str());
            resultado = resultadoComando(1);
        } else if (marca == 2 || marca == 3) {
            UltimoRetornoECF = funcao<FnLinha>(marca, marca == 2 ? "Daruma_FI_RelatorioGerencial"
                                                                 : "ECF_RelatorioGerencial")(texto.c_str());
            resultado = resultadoComando(marca);
        } else if (marca == 4) {
            UltimoRetornoECF = funcao<FnLinha>(4, "EPSON_NaoFiscal_Imprimir_LinhaEX")(texto.c_str());
            // Brand 4 needs no second stage: its state is queried from within
            // InterpretaRetornoECF, and only when the return is not 0.
            InterpretaRetornoECF(4, resultado);
        }
    });
}

void TRotinasECF::FechaRelatorioGerencialECF(int marca, std::string &resultado) {
    comando(resultado, "ERRO", [&] {
        if (marca >= 1 && marca <= 3) {
            const char *nome = marca == 1   ? "Bematech_FI_FechaRelatorioGerencial"
                               : marca == 2 ? "Daruma_FI_FechaRelatorioGerencial"
                                            : "ECF_FechaRelatorioGerencial";
            UltimoRetornoECF = funcao<FnSemArgumento>(marca, nome)();
            resultado = resultadoComando(marca);
        } else if (marca == 4) {
            UltimoRetornoECF = funcao<FnFecharEpson>(4, "EPSON_NaoFiscal_Fechar_Relatorio_Gerencial")(1);
            InterpretaRetornoECF(4, resultado);
        }
    });
}

// Closes the port where the brand has a command for it. "ERRO" remains for a brand outside 1 to 4.
void TRotinasECF::FechaPortaECF(int marca, std::string &resultado) {
    comando(resultado, "ERRO", [&] {
        if (marca == 1 || marca == 2) {
            // Their ports close with each command.
            resultado = "OK";
        } else if (marca == 3) {
            UltimoRetornoECF = funcao<FnSemArgumento>(3, "ECF_FechaPortaSerial")();
            resultado = resultadoComando(3);
        } else if (marca == 4) {
            UltimoRetornoECF = funcao<FnSemArgumento>(4, "EPSON_Serial_Fechar_Porta")();
            InterpretaRetornoECF(4, resultado);
        }
    });
}

// Turns UltimoRetornoECF into "OK" or a message by each brand's rule: success is 1 for brands 1 to
// 3, 0 for brand 4 and any non-negative value for brand 5. Another brand leaves `texto` untouched,
// so callers give it a start value.
void TRotinasECF::InterpretaRetornoECF(int marca, std::string &texto) {
    switch (marca) {
    case 1:
    case 3: {
        const std::string_view t = ecf::TextoRetorno(marca, UltimoRetornoECF);
        // A code for which the table has no text also counts as "OK".
        texto = UltimoRetornoECF == 1 || t.empty() ? "OK" : std::string(t);
        break;
    }
    case 2:
        texto = UltimoRetornoECF == 1 ? "OK" : "Erro de Comunicação!";
        break;
    case 4:
        // The number alone gives no message, so a failure asks the printer for its state.
        // VerificaRetornoECF does not call back here, so the two cannot loop.
        if (UltimoRetornoECF == 0)
            texto = "OK";
        else
            VerificaRetornoECF(4, texto);
        break;
    // Brand 5 is known only to this switch; it has no entry in kBibliotecas and must not reach
    // `funcao`.
    case 5:
        texto = UltimoRetornoECF < 0 ? "Erro de Comunicação!" : "OK";
        break;
    default:
        break;
    }
}

// Asks the printer for its state and describes it. For brands 1 and 3 the query's return replaces
// UltimoRetornoECF; for 2 and 4 the code of the command being examined is kept. A brand outside 1
// to 4 leaves `texto` as it came.
void TRotinasECF::VerificaRetornoECF(int marca, std::string &texto) {
    comando(texto, [&] {
        if (marca == 1 || marca == 3) {
            // Zeroed so that bytes of an earlier query are not taken for this answer.
            ACK = ST1 = ST2 = 0;
            UltimoRetornoECF =
                funcao<FnStatus>(marca, nome13(marca, "RetornoImpressora").c_str())(&ACK, &ST1, &ST2);
            std::string r;
            if (ACK == kNAK)
                r = "A Impressora retornou NAK. O programa será abortado!";
            else if (ACK == kACK)
                r = ecf::TextoST1(ST1) + ecf::TextoST2(ST2);
            texto = r.empty() ? "OK" : r;
        } else if (marca == 2) {
            ACK = ST1 = ST2 = 0;
            funcao<FnStatus>(2, "Daruma_FI_RetornoImpressora")(&ACK, &ST1, &ST2);
            Buffer b(4, true);
            funcao<FnTexto>(2, "Daruma_FI_RetornaErroExtendido")(b.data());
            std::string codigo = b.texto();
            // Trims the blanks on both sides. For an all-blank code the first erase gets npos and
            // empties the string, and the second then starts at npos + 1, which is 0, so nothing
            // goes out of range.
            codigo.erase(0, codigo.find_first_not_of(' '));
            codigo.erase(codigo.find_last_not_of(' ') + 1);
            const std::string t = ecf::TextoErroDaruma(codigo);
            texto = t.empty() ? "OK" : t;
        } else if (marca == 4) {
            Buffer b(20, true);
            if (funcao<FnTexto>(4, "EPSON_Obter_Estado_Impressora")(b.data()) != 0) {
                texto = "ERRO";
                return;
            }
            std::string s = b.texto();
            // Fixed positions: two decimal digits first, then four groups of four hexadecimal
            // digits from character 5 on. Characters 3 and 4 are not read.
            const auto parametro = campoEpson(s, 1, 2, 10);
            const auto porta = campoEpson(s, 5, 8, 16);
            const auto impressora = campoEpson(s, 9, 12, 16);
            const auto fiscal = campoEpson(s, 13, 16, 16);
            const auto resultado = campoEpson(s, 17, 20, 16);
            // An answer that cannot be read says no more than a failed query.
            if (!parametro || !porta || !impressora || !fiscal || !resultado) {
                texto = "ERRO";
                return;
            }
            std::string r = std::string(ecf::TextoErroParametroEpson(*parametro)) +
                            std::string(ecf::TextoErroPortaEpson(*porta)) +
                            ecf::TextoEstadoImpressoraEpson(*impressora) +
                            ecf::TextoEstadoFiscalEpson(*fiscal);
            const std::string t = ecf::TextoResultadoEpson(*resultado);
            // The texts of all the fields are joined, so one answer can carry several messages; a
            // result code without a text is reported as unknown.
            r += t.empty() ? "Erro desconhecido." : t;
            texto = r.empty() ? "OK" : r;
        }
    });
}

// Tells whether a coupon is open on brand 4. The answer is only yes or no: a failed query or an
// absent library counts as no.
bool TRotinasECF::EstadoCupomEpson() {
    try {
        Buffer b(56, false);
        // The buffer is read only after the call returned 0, which && guarantees by evaluating
        // left to right.
        return funcao<FnTexto>(4, "EPSON_Obter_Estado_Cupom")(b.data()) == 0 && b.texto().starts_with("01");
    } catch (const EBibliotecaECF &) {
        return false;
    }
}

void TRotinasECF::NumeroSerieEpson(std::string &texto) {
    comando(texto, [&] {
        Buffer b(108, false);
        UltimoRetornoECF = funcao<FnTexto>(4, "EPSON_Obter_Dados_Impressora")(b.data());
        // The serial number is the first 20 of the 108 characters; on any other return `texto`
        // receives the printer's state.
        if (UltimoRetornoECF == 0)
            texto = copia(b.texto(), 1, 20);
        else
            InterpretaRetornoECF(4, texto);
    });
}

} // namespace zv::printing
