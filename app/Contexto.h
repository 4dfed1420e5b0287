#pragma once

#include "app/FireDacFirebirdConnection.h"
#include "app/LinhaComando.h"
#include "app/Processos.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "platform/os/Logs.h"
#include "platform/os/Settings.h"
#include "printing/raw/RotinasECF.h"
#include "tef/TefDiscado.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace zv::app {

class TfrmPrincipal;

// The application context: everything the program keeps for its whole run, created once at start-up
// (and afresh by each test) in the data root of that moment. The long-lived modules and windows are
// created into it in the start-up order.
class TContexto {
public:
    explicit TContexto(LinhaComando linha);
    ~TContexto();

    // Shows an error to the operator; until the screens replace it, the text goes to the log and to the
    // standard error.
    void ExibirErro(const std::string &texto, const std::string &titulo);

    platform::os::Settings settings;
    platform::os::ProgramLogs logs;
    LinhaComando linha;
    TVariaveisPrincipal principal;
    TVariaveisModulo modulo;
    // The dial-up TEF's state (its error flag, folders, identification and fields).
    tef::TEstadoTefDiscado TefDiscado;
    // The fiscal printers' libraries and their last answers; the printer's clock only on a Fiscal till.
    printing::TRotinasECF ECF{[this] {
        return principal.TipoImpressora == TImpressora::Fiscal ? printing::Fiscal : printing::NaoFiscal;
    }};

    std::function<void(const std::string &texto, const std::string &titulo)> exibirErro;

    std::unique_ptr<TFireDacFirebirdConnection> FireDacFirebirdConnection;
    std::unique_ptr<Tfrmmodulo> frmmodulo;

    // The companion programs this program started (the only ones it ever ends).
    TProcessos processos;

    // The main window once it exists (borrowed: it lives until the program ends).
    TfrmPrincipal *frmPrincipal = nullptr;

    // The sale screen once it exists (the dialogs look at it for the order module's mode).
    QPointer<QWidget> frmVenda;

    // Set when the program must end once start-up is over ("-compara", a refused instance).
    bool Terminar = false;
    int CodigoSaida = 0;
};

} // namespace zv::app
