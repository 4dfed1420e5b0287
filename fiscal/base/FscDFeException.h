#pragma once

#include "fiscal/base/FscException.h"

namespace zv::base {

// Exception of the fiscal-document layer.
class EFscDFeException : public EFscException {
public:
    explicit EFscDFeException(const std::string &Msg) : EFscException(Msg) {}
    // The message as it stands.
    static EFscDFeException CreateDef(const std::string &Msg, int /*Dummy*/ = 0) {
        return EFscDFeException(Msg);
    }
};

// A certificate that does not allow its private key to be exported.
class EFscDFeExceptionNoPrivateKey : public EFscDFeException {
public:
    using EFscDFeException::EFscDFeException;
};

} // namespace zv::base
