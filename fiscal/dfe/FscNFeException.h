#pragma once

#include "fiscal/base/FscDFeException.h"

namespace zv::dfe {

// Exception of the NF-e component, its notes and the DANFE reports linked to it.
class EFscNFeException : public base::EFscDFeException {
public:
    using base::EFscDFeException::EFscDFeException;
};

} // namespace zv::dfe
