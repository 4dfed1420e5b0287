#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::base {

// The header lines of an HTTPS request or answer: "Name: value", one per line.
class THttpHeader {
public:
    // The first line that begins with AHeader (a case-sensitive prefix test); -1 when none.
    long GetHeaderIndex(std::string_view AHeader) const;
    std::string GetHeaderValue(std::string_view AHeader) const;
    std::string GetHeaderValue(long AIndex) const;
    // Replaces the line GetHeaderIndex finds, or appends; returns the line's index.
    long AddHeader(std::string_view AHeader, std::string_view AValue);

    std::vector<std::string> Linhas;
};

} // namespace zv::base
