#pragma once

// The application context and the parts of it that headers name: they hold a reference and need no more.

namespace zv::app {
class TContexto;
class Tfrmmodulo;
struct TVariaveisModulo;
struct TVariaveisPrincipal;
} // namespace zv::app
