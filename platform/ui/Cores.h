#pragma once

#include <QColor>
#include <QPalette>

#include <array>

class QWidget;

namespace zv::platform::ui {

// The colours the till's screens paint text and grounds with. Every text the operator must read sits on
// its ground with a contrast of at least 4.5:1 (the pairs below), so the till reads in a bright shop.
namespace cores {
inline constexpr QRgb kFundoTela = 0xFF000040;   // the sale screen's navy
inline constexpr QRgb kFundoPainel = 0xFF000080; // the sale screen's small panels
inline constexpr QRgb kFaixaTitulo = 0xFF1F3A5F; // the windows' title band
inline constexpr QRgb kFundoClaro = 0xFFF0F0F0;  // light panels and windows
inline constexpr QRgb kBranco = 0xFFFFFFFF;
inline constexpr QRgb kPreto = 0xFF000000;
inline constexpr QRgb kAmarelo = 0xFFFFFF00;
inline constexpr QRgb kVerdeVivo = 0xFF00FF00;
inline constexpr QRgb kVermelhoVivo = 0xFFFF4040;   // a warning over a dark ground
inline constexpr QRgb kAzulClaro = 0xFF8CB4FF;      // blue over a dark ground
inline constexpr QRgb kVermelhoEscuro = 0xFFB00000; // a warning or a cancelled line over a light ground
inline constexpr QRgb kAzulEscuro = 0xFF0000C0;     // a surcharge line over a light ground
inline constexpr QRgb kSelecao = 0xFFBBD7FF;        // the selected line of a list, under dark text
inline constexpr QRgb kTextoInativo = 0xFF5C5C5C;   // a disabled control's text, over a light ground
inline constexpr QRgb kSelecaoEscura = 0xFF1F5FA8;  // the selected line of a list, under white text
inline constexpr QRgb kDica = 0xFF6B6B6B;           // an empty field's hint, over white or the focus yellow
inline constexpr QRgb kCampoFoco = 0xFFF8FBA0;      // the light yellow of the field being typed in
} // namespace cores

// A text colour over a ground colour, named by where the screens use it.
struct ParCores {
    const char *uso;
    QRgb texto;
    QRgb fundo;
};

inline constexpr std::array<ParCores, 24> kParesLeitura = {{
    {"visor: texto", cores::kBranco, cores::kFundoTela},
    {"visor: aviso", cores::kVermelhoVivo, cores::kFundoTela},
    {"visor: atenção", cores::kAmarelo, cores::kFundoTela},
    {"visor: online", cores::kVerdeVivo, cores::kFundoTela},
    {"visor: azul", cores::kAzulClaro, cores::kFundoTela},
    {"painel: legenda", cores::kBranco, cores::kFundoPainel},
    {"faixa de título", cores::kBranco, cores::kFaixaTitulo},
    {"faixa de título: nada encontrado", cores::kAmarelo, cores::kFaixaTitulo},
    {"janela clara: texto", cores::kPreto, cores::kFundoClaro},
    {"janela clara: aviso", cores::kVermelhoEscuro, cores::kFundoClaro},
    {"janela clara: azul", cores::kAzulEscuro, cores::kFundoClaro},
    {"itens: texto", cores::kPreto, cores::kBranco},
    {"itens: cancelamento e desconto", cores::kVermelhoEscuro, cores::kBranco},
    {"itens: acréscimo", cores::kAzulEscuro, cores::kBranco},
    {"itens selecionados: texto", cores::kPreto, cores::kSelecao},
    {"itens selecionados: cancelamento e desconto", cores::kVermelhoEscuro, cores::kSelecao},
    {"itens selecionados: acréscimo", cores::kAzulEscuro, cores::kSelecao},
    {"janela clara: inativo", cores::kTextoInativo, cores::kFundoClaro},
    {"campo: inativo", cores::kTextoInativo, cores::kBranco},
    {"campo vazio: dica", cores::kDica, cores::kBranco},
    {"campo vazio em foco: dica", cores::kDica, cores::kCampoFoco},
    {"listas: linha selecionada", cores::kBranco, cores::kSelecaoEscura},
    {"troco", cores::kVermelhoVivo, cores::kPreto},
    {"sem troco", cores::kBranco, cores::kPreto},
}};

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white), by their relative luminance.
double Contraste(const QColor &a, const QColor &b);

// A list's selection as the till paints it: a light ground under the lines' own dark colours, so a red or
// blue line stays readable when selected, also while the list is disabled (the sale's items during the
// payment).
void SelecaoClara(QWidget *lista);

// The palette's disabled text, which the style draws too pale to read (1.6:1), in a grey that reads on
// the light grounds (and still tells a disabled control from an active one); a list's selected line on a
// blue that white text reads on (the style's own gives 3.7:1); an empty field's hint in a grey that reads
// (the style's half-transparent text gives 4.0:1). Applied to the application once, as it
// starts: every window of the till inherits it.
QPalette PaletaLegivel(QPalette paleta);

// A value the window shows but the operator never edits (a date, a name, the till's number): read-only in
// the normal text colour, out of the Tab order. A disabled field would paint it too pale to read.
void SomenteLeitura(QWidget *campo);

} // namespace zv::platform::ui
