/*
 * Keeps the process-wide slots through which the order module and several windows are registered,
 * and adds two system helpers, one finding a running program and one deleting a folder's files.
 * Each slot is a local static returned by reference, so what one caller assigns the next one sees.
 */
#include "sale/ModuloPedidos.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace zv::sale {

namespace fs = std::filesystem;

FabricaModuloPedidos &FabricaModuloPedidosRegistrada() {
    static FabricaModuloPedidos fabrica;
    return fabrica;
}

JanelaVenda &JanelaAbastecimentosRegistrada() {
    static JanelaVenda janela;
    return janela;
}

JanelaTroca &JanelaTrocaRegistrada() {
    static JanelaTroca janela;
    return janela;
}

// This slot is separate from the one in JanelaAbastecimentosRegistrada, although both have the
// same type.
JanelaVenda &JanelaContasReceberRegistrada() {
    static JanelaVenda janela;
    return janela;
}

JanelaPlaca &JanelaPlacaRegistrada() {
    static JanelaPlaca janela;
    return janela;
}

namespace {

// Folder, letter case and ".exe" are dropped, so "/opt/PDV.EXE" and "pdv" compare equal.
QString semExe(const std::string &nome) {
    QString n = QString::fromStdString(fs::path(nome).filename().string()).toLower();
    if (n.endsWith(QStringLiteral(".exe")))
        n.chop(4);
    return n;
}

} // namespace

bool ProcessoAtivo(const std::string &exe) {
    const QString procurado = semExe(exe);
    if (procurado.isEmpty())
        return false;
    std::error_code erro;
    // If /proc cannot be opened, the loop has no entries and the answer is false.
    for (const auto &entrada : fs::directory_iterator("/proc", erro)) {
        const std::string pid = entrada.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The executable's path when we may read it; otherwise the first word of its command line.
        std::error_code e;
        std::string programa = fs::read_symlink(entrada.path() / "exe", e).string();
        if (e || programa.empty()) {
            std::ifstream f(entrada.path() / "cmdline", std::ios::binary);
            std::getline(f, programa, '\0');
        }
        // A replaced executable reads "... (deleted)".
        const std::string apagado = " (deleted)";
        if (programa.size() > apagado.size() && programa.ends_with(apagado))
            programa.resize(programa.size() - apagado.size());
        if (!programa.empty() && semExe(programa) == procurado)
            return true;
    }
    return false;
}

void LimpaPasta(const std::string &pasta) {
    std::error_code erro;
    // symlink_status does not follow links, so a link to a folder is refused here.
    if (pasta.empty() || !fs::is_directory(fs::symlink_status(pasta, erro)))
        return;
    // Paths are collected first so that deleting does not disturb the walk.
    std::vector<fs::path> arquivos;
    for (auto it = fs::recursive_directory_iterator(pasta, erro);
         !erro && it != fs::recursive_directory_iterator(); it.increment(erro)) {
        // A link to a folder counts as a file: the link is removed and its target kept. Real
        // subfolders stay.
        if (!fs::is_directory(it->symlink_status(erro)))
            arquivos.push_back(it->path());
    }
    for (const auto &arquivo : arquivos)
        fs::remove(arquivo, erro);
}

} // namespace zv::sale
