#include "devices/DeviceTexto.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace zv::devices::texto {

namespace {

std::string formatarAgora(const char *formato, bool comData) {
    using namespace std::chrono;
    const auto agora = system_clock::now();
    const auto ms = duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(agora);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    if (comData)
        std::snprintf(buf, sizeof buf, formato, tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100, tm.tm_hour,
                      tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    else
        std::snprintf(buf, sizeof buf, formato, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

} // namespace

std::string Maiusculas(std::string_view s) {
    std::string r(s);
    for (auto &c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string Minusculas(std::string_view s) {
    std::string r(s);
    for (auto &c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ComecaCom(std::string_view s, std::string_view prefixo) {
    return s.substr(0, prefixo.size()) == prefixo;
}

bool TerminaCom(std::string_view s, std::string_view sufixo) {
    return s.size() >= sufixo.size() && s.substr(s.size() - sufixo.size()) == sufixo;
}

bool LerDecimal(std::string_view s, double &valor) {
    std::string t = Aparar(s);
    std::replace(t.begin(), t.end(), ',', '.');
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty() || t[0] == '+')
        return false;
    // Only plain decimal notation: digits, one point, an optional sign and exponent.
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != 'e' && c != 'E')
            return false;
    double v = 0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || fim != t.data() + t.size())
        return false;
    valor = v;
    return true;
}

bool LerInteiro(std::string_view s, long long &valor) {
    std::string t = Aparar(s);
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty() || t[0] == '+')
        return false;
    long long v = 0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || fim != t.data() + t.size())
        return false;
    valor = v;
    return true;
}

int InteiroOu(std::string_view s, int padrao) {
    long long v = 0;
    if (!LerInteiro(s, v) || v < INT32_MIN || v > INT32_MAX)
        return padrao;
    return static_cast<int>(v);
}

std::string AgoraDiaMesHora() {
    using namespace std::chrono;
    const auto agora = system_clock::now();
    const auto ms = duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(agora);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d %02d:%02d:%02d:%03d", tm.tm_mday, tm.tm_mon + 1, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

std::string AgoraHora() {
    return formatarAgora("%02d:%02d:%02d:%03d", false);
}

std::string AgoraDataHora() {
    return formatarAgora("%02d/%02d/%02d %02d:%02d:%02d:%03d", true);
}

std::string NumeroParaTexto(double v) {
    char buf[64];
    const auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc())
        return "0";
    return std::string(buf, fim);
}

} // namespace zv::devices::texto
