#pragma once

// The entry every fuzz target defines: libFuzzer calls it for each input, and so does the replay driver
// that the ordinary build links instead of libFuzzer. An input may make the code refuse it (an
// exception of the program's own), never crash it, leak or read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho);

namespace zv::fuzz {

inline std::string Texto(const uint8_t *dados, size_t tamanho) {
    return std::string(reinterpret_cast<const char *>(dados), tamanho);
}

} // namespace zv::fuzz
