#pragma once

#include <string_view>

namespace zv::platform::os {

// The text without the blanks and control characters (bytes up to the space) at its ends, without a copy;
// the one trimming of files, settings and stored texts.
constexpr std::string_view ApararBrancos(std::string_view texto) {
    size_t a = 0, b = texto.size();
    while (a < b && static_cast<unsigned char>(texto[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(texto[b - 1]) <= ' ')
        --b;
    return texto.substr(a, b - a);
}

} // namespace zv::platform::os
