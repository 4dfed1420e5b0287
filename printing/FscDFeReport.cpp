/*
 * Keeps the print settings that need more than a plain assignment and formats quantities and unit
 * prices. PathPDF and NomeDocumento each accept a full path and sort its parts into the same two
 * fields, so the order of the calls decides which folder or name stays. Decimal counts out of
 * range are clamped, while a negative copy count is dropped and the old one kept.
 */
#include "printing/FscDFeReport.h"

#include "fiscal/base/texto.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zv::printing {

namespace {

std::string comBarra(const std::string &pasta) {
    if (pasta.empty() || pasta.back() == '/')
        return pasta;
    return pasta + "/";
}

// Splits a trimmed path at its last separator ("/" or "\"): folder (with its separator) and name.
void separar(const std::string &caminho, std::string &pasta, std::string &nome) {
    const auto pos = caminho.find_last_of("/\\");
    if (pos == std::string::npos) {
        pasta.clear();
        nome = caminho;
    } else {
        pasta = caminho.substr(0, pos + 1);
        nome = caminho.substr(pos + 1);
    }
}

// A dot that ends the name does not count: "nota.pdf" has an extension, "nota." has none.
bool temExtensao(const std::string &nome) {
    const auto ponto = nome.rfind('.');
    return ponto != std::string::npos && ponto + 1 < nome.size();
}

} // namespace

void TCasasDecimais::qCom(int valor) {
    FqCom = std::clamp(valor, 0, 4);
}
void TCasasDecimais::vUnCom(int valor) {
    FvUnCom = std::clamp(valor, 0, 10);
}

void TFscDFeReport::NumCopias(int valor) {
    if (valor >= 0)
        FNumCopias = valor;
}

std::string TFscDFeReport::PathPDF() const {
    const std::string p = base::Aparar(FPathPDF);
    if (!p.empty())
        return p;
    return platform::os::PastaDoPrograma() + "pdf/";
}

void TFscDFeReport::PathPDF(const std::string &valor) {
    if (valor == FPathPDF)
        return;
    // For "/tmp/out/nota.pdf" the folder part is "/tmp/out/" and "nota.pdf" goes to NomeDocumento;
    // a bare "nota.pdf" changes the name only. A trailing separator marks a folder, since the name
    // part is then empty.
    std::string pasta = base::Aparar(valor);
    std::string nome;
    std::string resto;
    separar(pasta, resto, nome);
    if (temExtensao(nome))
        pasta = resto;
    else
        nome.clear();
    if (!pasta.empty())
        FPathPDF = comBarra(platform::os::NormalizarCaminho(pasta));
    if (!nome.empty())
        NomeDocumento(nome);
}

void TFscDFeReport::NomeDocumento(const std::string &valor) {
    if (valor == FNomeDocumento)
        return;
    std::string pasta, nome;
    separar(base::Aparar(valor), pasta, nome);
    if (!pasta.empty())
        FPathPDF = comBarra(platform::os::NormalizarCaminho(pasta));
    if (nome.empty())
        return;
    if (!temExtensao(nome))
        nome += ".pdf";
    FNomeDocumento = nome;
}

std::string TFscDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) const {
    // Whole values below 1e15 fit the buffer and print without decimals, while 2.5 goes on to the
    // mask even when decimals are not forced. Negative zero leaves "%.0f" as "-0", hence the check
    // on the text.
    if (!dForcarDecimais && dValor == std::trunc(dValor) && std::fabs(dValor) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", dValor);
        return std::string(buf) == "-0" ? "0" : buf;
    }
    if (CasasDecimais.Formato == base::tdetMascara)
        return base::FormatarValorBr(dValor, CasasDecimais.MaskqCom);
    return base::FormatarValorBr(dValor, base::MascaraDecimais(CasasDecimais.qCom(), true));
}

std::string TFscDFeReport::FormatarValorUnitario(double dValor) const {
    if (CasasDecimais.Formato == base::tdetMascara)
        return base::FormatarValorBr(dValor, CasasDecimais.MaskvUnCom);
    return base::FormatarValorBr(dValor, base::MascaraDecimais(CasasDecimais.vUnCom(), true));
}

} // namespace zv::printing
