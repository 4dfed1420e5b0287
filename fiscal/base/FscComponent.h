#pragma once

#include <string>

namespace zv::base {

// Base of the fiscal and device components (NF-e, SAT, TEF, scale, validator).
class TFscComponent {
public:
    virtual ~TFscComponent() = default;
    // Descriptive text only.
    std::string AboutFsc = "Zorvana - componentes fiscais";
};

} // namespace zv::base
