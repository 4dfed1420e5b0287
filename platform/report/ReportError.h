#pragma once

#include <stdexcept>
#include <string>

namespace zv::platform::report {

// Every failure of the report layer: a template that cannot be read, an expression that names
// nothing known, an output that cannot be written. The text is for the operator (Portuguese).
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zv::platform::report
