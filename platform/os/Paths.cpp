/*
 * Builds the program's paths as text and creates folders on disk. The root is read from the
 * environment at each call, and both the program folder and drive-letter paths are built on it.
 * Other paths only get their backslashes turned.
 */
#include "platform/os/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace zv::platform::os {

namespace {

std::string semBarraFinal(std::string s) {
    // Stops at one character, so "/" stays "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool comecaComSemCaixa(std::string_view s, std::string_view prefixo) {
    if (s.size() < prefixo.size())
        return false;
    for (size_t i = 0; i < prefixo.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefixo[i])))
            return false;
    return true;
}

} // namespace

std::string DataRoot() {
    if (const char *home = std::getenv("ZORVANA_HOME"); home && *home)
        return semBarraFinal(NormalizarCaminho(home));
    const char *user = std::getenv("HOME");
    return semBarraFinal(std::string(user && *user ? user : "/tmp")) + "/Zorvanatec";
}

std::string PastaDoPrograma() {
    return DataRoot() + "/PDV/";
}

std::string NormalizarCaminho(std::string_view caminho) {
    std::string s(caminho);
    std::replace(s.begin(), s.end(), '\\', '/');
    const bool unidade = s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
    if (!unidade)
        return s;
    std::string resto = s.substr(2);
    // The prefix must end at a slash or at the end of the text: "c:\ZorvanatecX\a" fails here and
    // becomes root + "/C/ZorvanatecX/a".
    if (comecaComSemCaixa(resto, "/Zorvanatec") && (resto.size() == 11 || resto[11] == '/'))
        return JuntarCaminho(DataRoot(), resto.substr(11));
    return JuntarCaminho(DataRoot(), std::string(1, static_cast<char>(std::toupper(s[0]))) + resto);
}

std::string JuntarCaminho(std::string_view pasta, std::string_view nome) {
    std::string p(pasta);
    std::string n(nome);
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    size_t i = 0;
    while (i < n.size() && n[i] == '/')
        ++i;
    n.erase(0, i);
    // An empty name, or one of slashes only, gives the folder with a trailing slash.
    if (n.empty())
        return p + "/";
    return p + "/" + n;
}

bool CriarPasta(const std::string &pasta) {
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    // create_directories returns false for a folder that already existed, so the disk is asked
    // instead.
    return std::filesystem::is_directory(pasta, ec);
}

} // namespace zv::platform::os
