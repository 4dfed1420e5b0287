/*
 * Finds, reads and writes header lines kept as "Name: value" text in Linhas; reading by name and
 * writing both locate a line through GetHeaderIndex, so they share its prefix test and its choice
 * of the first match.
 */
#include "fiscal/base/HttpHeader.h"

#include "fiscal/base/texto.h"

namespace zv::base {

long THttpHeader::GetHeaderIndex(std::string_view AHeader) const {
    for (size_t i = 0; i < Linhas.size(); ++i)
        if (std::string_view(Linhas[i]).starts_with(AHeader))
            return static_cast<long>(i);
    return -1;
}

std::string THttpHeader::GetHeaderValue(long AIndex) const {
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= Linhas.size())
        return {};
    const std::string &l = Linhas[static_cast<size_t>(AIndex)];
    const size_t p = l.find(':');
    // The first colon ends the name, so "Host: a:80" yields "a:80"; a line without a colon yields
    // empty text.
    return p == std::string::npos ? std::string() : Aparar(l.substr(p + 1));
}

std::string THttpHeader::GetHeaderValue(std::string_view AHeader) const {
    return GetHeaderValue(GetHeaderIndex(AHeader));
}

long THttpHeader::AddHeader(std::string_view AHeader, std::string_view AValue) {
    std::string linha = std::string(AHeader) + ": " + std::string(AValue);
    const long i = GetHeaderIndex(AHeader);
    if (i >= 0) {
        Linhas[static_cast<size_t>(i)] = std::move(linha);
        return i;
    }
    Linhas.push_back(std::move(linha));
    return static_cast<long>(Linhas.size()) - 1;
}

} // namespace zv::base
