#pragma once

// The application context as the window headers name it: they hold a reference and need no more.

namespace zv::app {
class TContexto;
}
