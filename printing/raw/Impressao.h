#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zv::devices {
class TFscDevice;
}

namespace zv::printing {

// Flags of one printed line. Several may be combined with "|"; their codes are always written in the
// same order, whatever the order of the flags.
enum TFonteFlag : uint16_t {
    fNegrito = 1u << 0,   // bold (double strike)
    fItalico = 1u << 1,   // italic
    t10cpi = 1u << 2,     // 10 characters per inch
    t12cpi = 1u << 3,     // 12 characters per inch
    t17cpi = 1u << 4,     // condensed
    tExp = 1u << 5,       // expanded for the line
    Justif = 1u << 6,     // full justification
    Esquerda = 1u << 7,   // left-aligned in 48 columns
    Centraliza = 1u << 8, // centred in 48 columns
    Direita = 1u << 9,    // right-aligned in 48 columns
};
using TFonte = uint16_t;

// The receipt's line width.
constexpr size_t kColunasImpressao = 48;

// The port could not take a line: it could not be opened or a write failed.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Printer bytes of a UTF-8 text: the accented letters as the receipt printer's DOS code page has them,
// every other character as its Windows-1252 byte ("?" when it has none). One byte per character, so
// columns count the same before and after. Bytes that are not valid UTF-8 pass unchanged (printer
// commands with raw bytes).
std::string ConverteAcentos(std::string_view texto);
// The converted text fitted to the width by one of the flags Esquerda, Centraliza or Direita.
std::string AlinhaTexto(std::string_view texto, size_t largura, char preenchimento, TFonte alinhamento);

// Writes lines of text with printer control codes to a receipt printer's port through the device layer
// (serial or parallel device, CUPS raw queue, "TCP:host:port", a file). 48 columns per line.
//
// With Concomitante the port is opened for every line and closed after it, so other programs can use
// the printer between lines. A file port is emptied when the printer first opens it and receives every
// later line appended.
class TImpressao {
public:
    TImpressao();
    virtual ~TImpressao();
    TImpressao(const TImpressao &) = delete;
    TImpressao &operator=(const TImpressao &) = delete;

    // Opens the port; false (and nothing open) when it cannot be opened. The reason is kept in
    // ErroAbertura.
    bool AbreImpressao();
    // Closes the port; never fails.
    void FechaImpressao();
    // Writes one line: the flags' codes, the text, the closing codes and CR LF. Opens the port when it is
    // not open. Throws EInOutError when the port cannot take the line.
    void Imprime(std::string_view sTexto, TFonte Fonte = 0);
    // LinhasFinal + 1 form feeds, each on its own line, on the open port.
    void Expulsa();

    const std::string &Porta() const { return FPorta; }
    void SetPorta(const std::string &v) { FPorta = v; }
    bool Concomitante() const { return FConcomitante; }
    void SetConcomitante(bool v) { FConcomitante = v; }
    int LinhasFinal() const { return FLinhasFinal; }
    void SetLinhasFinal(int v) { FLinhasFinal = v; }
    bool ImpressaoAberta() const { return FImpressaoAberta; }
    const std::string &ErroAbertura() const { return FErroAbertura; }

    // The device the lines go through (file folder, print queues, host), for the program to set up.
    devices::TFscDevice &Dispositivo() { return *FCanal; }
    // A printer without flow control takes a line at most every 50 ms: the wait falls before the next
    // line, for what is left of those 50 ms, so the last line of a burst (an item's) holds no one up.
    // Only a serial port without hardware or XON/XOFF handshake is such a port: the parallel and USB
    // drivers, TCP and the spooler hold back what the printer cannot take, and a file has no printer
    // behind it. Pausa waits; Agora tells the time.
    static constexpr std::chrono::milliseconds kIntervaloLinhas{50};
    std::function<void(int ms)> Pausa;
    std::function<std::chrono::steady_clock::time_point()> Agora;

private:
    void escrever(const std::string &bytes);
    void aguardarIntervalo();
    bool semControleDeFluxo() const;

    std::string FPorta = "LPT1";
    bool FImpressaoAberta = false;
    bool FConcomitante = false;
    int FLinhasFinal = 0;
    std::string FErroAbertura;
    std::string FPortaAtiva;                                           // the port the device was opened on
    std::optional<std::chrono::steady_clock::time_point> FUltimaLinha; // when the last paced line went out
    std::unique_ptr<devices::TFscDevice> FCanal;
};

} // namespace zv::printing
