#include "printing/raw/Impressao.h"

#include "devices/FscDevice.h"
#include "fiscal/base/utf8.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace zv::printing {

namespace {

struct Troca {
    char32_t letra;
    unsigned char byte;
};

// Accented letters as the receipt printer's DOS code page holds them; unaccented letters where that page
// has none the printer can show.
constexpr Troca kAcentos[] = {
    {U'ª', 0xA6}, {U'º', 0xA7}, {U'À', 0x41}, {U'Á', 0x41}, {U'Â', 0x8F}, {U'Ã', 0x41}, {U'Ä', 0x41},
    {U'Ç', 0x80}, {U'È', 0x45}, {U'É', 0x90}, {U'Ê', 0x45}, {U'Ë', 0x45}, {U'Ì', 0x49}, {U'Í', 0x49},
    {U'Î', 0x49}, {U'Ï', 0x49}, {U'Ñ', 0xA5}, {U'Ò', 0x4F}, {U'Ó', 0x4F}, {U'Ô', 0x4F}, {U'Õ', 0x4F},
    {U'Ö', 0x4F}, {U'Ù', 0x55}, {U'Ú', 0x55}, {U'Û', 0x55}, {U'Ü', 0x9A}, {U'à', 0x85}, {U'á', 0xA0},
    {U'â', 0x83}, {U'ã', 0x86}, {U'ä', 0x84}, {U'ç', 0x87}, {U'è', 0x65}, {U'é', 0x82}, {U'ê', 0x88},
    {U'ë', 0x89}, {U'ì', 0x69}, {U'í', 0xA1}, {U'î', 0x69}, {U'ï', 0x8B}, {U'ñ', 0xA4}, {U'ò', 0x95},
    {U'ó', 0xA2}, {U'ô', 0x93}, {U'õ', 0x6F}, {U'ö', 0x94}, {U'ù', 0x75}, {U'ú', 0xA3}, {U'û', 0x75},
    {U'ü', 0x81},
};

// The characters Windows-1252 places between 0x80 and 0x9F.
constexpr Troca kWindows1252[] = {
    {U'€', 0x80}, {U'‚', 0x82}, {U'ƒ', 0x83}, {U'„', 0x84}, {U'…', 0x85}, {U'†', 0x86}, {U'‡', 0x87},
    {U'ˆ', 0x88}, {U'‰', 0x89}, {U'Š', 0x8A}, {U'‹', 0x8B}, {U'Œ', 0x8C}, {U'Ž', 0x8E}, {U'‘', 0x91},
    {U'’', 0x92}, {U'“', 0x93}, {U'”', 0x94}, {U'•', 0x95}, {U'–', 0x96}, {U'—', 0x97}, {U'˜', 0x98},
    {U'™', 0x99}, {U'š', 0x9A}, {U'›', 0x9B}, {U'œ', 0x9C}, {U'ž', 0x9E}, {U'Ÿ', 0x9F},
};

template <size_t N> int procurar(const Troca (&tabela)[N], char32_t c) {
    const auto it =
        std::find_if(std::begin(tabela), std::end(tabela), [c](const Troca &t) { return t.letra == c; });
    return it == std::end(tabela) ? -1 : it->byte;
}

unsigned char byteDoCaractere(char32_t c) {
    if (const int b = procurar(kAcentos, c); b >= 0)
        return static_cast<unsigned char>(b);
    // C1 controls stand for the bytes Windows-1252 leaves undefined, so a text already converted keeps them.
    if (c < 0x100)
        return static_cast<unsigned char>(c);
    if (const int b = procurar(kWindows1252, c); b >= 0)
        return static_cast<unsigned char>(b);
    return '?';
}

// Fits printer bytes (one per column) to the width as the flag says; a longer text keeps its first
// `largura` bytes whatever the alignment.
std::string ajustar(std::string texto, size_t largura, char preenchimento, TFonte alinhamento) {
    if (alinhamento & Esquerda) {
        if (texto.size() < largura)
            texto.append(largura - texto.size(), preenchimento);
    } else if (alinhamento & Direita) {
        if (texto.size() < largura)
            texto.insert(0, largura - texto.size(), preenchimento);
    } else if (alinhamento & Centraliza) {
        if (largura % 2 == 1)
            --largura;
        // Blanks go on both sides and the surplus is cut on the right, so an odd text ends with one
        // blank more on the left.
        if (texto.size() < largura) {
            const size_t pares = (largura - texto.size() + 1) / 2;
            texto = std::string(pares, preenchimento) + texto + std::string(pares, preenchimento);
        }
    }
    if (texto.size() > largura)
        texto.resize(largura);
    return texto;
}

} // namespace

std::string ConverteAcentos(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (size_t i = 0; i < texto.size();) {
        char32_t c = 0;
        const size_t n = base::utf8::Sequencia(texto, i, c);
        if (n == 0) {
            r += texto[i];
            ++i;
            continue;
        }
        r += static_cast<char>(byteDoCaractere(c));
        i += n;
    }
    return r;
}

std::string AlinhaTexto(std::string_view texto, size_t largura, char preenchimento, TFonte alinhamento) {
    return ajustar(ConverteAcentos(texto), largura, preenchimento, alinhamento);
}

TImpressao::TImpressao() : FCanal(std::make_unique<devices::TFscDevice>()) {
    Pausa = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    Agora = [] { return std::chrono::steady_clock::now(); };
}

TImpressao::~TImpressao() = default;

bool TImpressao::AbreImpressao() {
    FErroAbertura.clear();
    auto &d = *FCanal;
    try {
        // A file port holds nothing open between lines; opening it again would empty it, so it stays
        // active for as long as the port does not change.
        if (!(d.Ativo() && FPortaAtiva == FPorta)) {
            d.Desativar();
            d.SetPorta(FPorta);
            d.Ativar();
            FPortaAtiva = FPorta;
        }
        FImpressaoAberta = true;
    } catch (const std::exception &e) {
        FErroAbertura = e.what();
        d.Desativar();
        FImpressaoAberta = false;
    }
    return FImpressaoAberta;
}

void TImpressao::FechaImpressao() {
    FImpressaoAberta = false;
    try {
        if (FCanal->DeviceType() != devices::dtFile)
            FCanal->Desativar();
    } catch (...) {
    }
}

void TImpressao::escrever(const std::string &bytes) {
    if (!FImpressaoAberta)
        throw EInOutError("Erro de E/S 103: a porta \"" + FPorta + "\" não está aberta para impressão" +
                          (FErroAbertura.empty() ? std::string(".") : " (" + FErroAbertura + ")."));
    try {
        FCanal->EnviaString(bytes);
    } catch (const std::exception &e) {
        // The port is closed, so the next line opens it afresh.
        FImpressaoAberta = false;
        FCanal->Desativar();
        throw EInOutError("Erro de E/S ao imprimir na porta \"" + FPorta + "\": " + e.what());
    }
}

void TImpressao::Imprime(std::string_view sTexto, TFonte Fonte) {
    if (!FImpressaoAberta)
        AbreImpressao();
    // Double strike, one-line expansion and italic off; condensed, cpi and justification stay.
    static const std::string kSufixo = "\x1B\x48\x14\x1B\x35";
    static const std::pair<TFonteFlag, const char *> kPrefixos[] = {
        {fNegrito, "\x1B\x47"}, {fItalico, "\x1B\x34"}, {tExp, "\x0E"},           {t10cpi, "\x12"},
        {t12cpi, "\x1B\x4D"},   {t17cpi, "\x0F"},       {Justif, "\x1B\x61\x33"},
    };
    std::string prefixo;
    for (const auto &[flag, codigo] : kPrefixos)
        if (Fonte & flag)
            prefixo += codigo;
    std::string texto = ConverteAcentos(sTexto);
    for (const TFonteFlag alinhamento : {Esquerda, Centraliza, Direita})
        if (Fonte & alinhamento)
            texto = ajustar(std::move(texto), kColunasImpressao, ' ', alinhamento);
    aguardarIntervalo();
    escrever(prefixo + texto + kSufixo + "\r\n");
    if (Agora && semControleDeFluxo())
        FUltimaLinha = Agora();
    if (FConcomitante)
        FechaImpressao();
}

bool TImpressao::semControleDeFluxo() const {
    switch (FCanal->DeviceType()) {
    case devices::dtFile:
    case devices::dtParallel:
    case devices::dtUSB:
    case devices::dtTCP:
    case devices::dtRawPrinter:
        return false;
    case devices::dtSerial:
        return !FCanal->HardFlow() && !FCanal->SoftFlow();
    default:
        return true;
    }
}

void TImpressao::aguardarIntervalo() {
    if (!FUltimaLinha || !Pausa || !Agora || !semControleDeFluxo())
        return;
    const auto passou = Agora() - *FUltimaLinha;
    if (passou >= kIntervaloLinhas)
        return;
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(kIntervaloLinhas - passou);
    Pausa(static_cast<int>(falta.count()));
}

void TImpressao::Expulsa() {
    for (int i = 0; i <= FLinhasFinal; ++i)
        escrever("\x0C\r\n");
}

} // namespace zv::printing
