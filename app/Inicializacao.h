#pragma once

#include "app/LinhaComando.h"
#include "platform/os/Logs.h"
#include "platform/os/Settings.h"

namespace zv::app {

// "-compara": brings the local schema up to date and ends. Returns the process's exit code: 0 when
// the database holds the whole schema afterwards; otherwise the error is logged and written to the
// standard error.
int ExecutarAtualizacaoEsquema(const LinhaComando &linha, platform::os::Settings &settings,
                               platform::os::ProgramLogs &logs);

} // namespace zv::app
