#pragma once

#include "fiscal/base/FscException.h"

namespace zv::tef {

// Base of every error of the TEF layers.
class EFscTEFErro : public base::EFscException {
public:
    using base::EFscException::EFscException;
};

// A field file that cannot be read, written, renamed or deleted.
class EFscTEFArquivo : public EFscTEFErro {
public:
    using EFscTEFErro::EFscTEFErro;
};

// Errors of the TEF component and its manager drivers.
class EFscTEFDErro : public EFscTEFErro {
public:
    using EFscTEFErro::EFscTEFErro;
};

// The manager did not answer the request with a status file in time.
class EFscTEFDGPNaoResponde : public EFscTEFDErro {
public:
    using EFscTEFDErro::EFscTEFDErro;
};

class EFscTEFDGPNaoInicializado : public EFscTEFDErro {
public:
    using EFscTEFDErro::EFscTEFDErro;
};

// The status file does not belong to the request.
class EFscTEFDSTSInvalido : public EFscTEFDErro {
public:
    using EFscTEFDErro::EFscTEFDErro;
};

// The fiscal document ("ECF") side failed or did not handle an operation.
class EFscTEFDECF : public EFscTEFDErro {
public:
    using EFscTEFDErro::EFscTEFDErro;
};

} // namespace zv::tef
