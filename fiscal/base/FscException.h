#pragma once

#include <stdexcept>
#include <string>

namespace zv::base {

// Base of the exception classes of the fiscal and device layers; the message is the system's own
// Portuguese text, shown or logged by the screens.
class EFscException : public std::runtime_error {
public:
    explicit EFscException(const std::string &Mensagem) : std::runtime_error(Mensagem) {}
};

} // namespace zv::base
