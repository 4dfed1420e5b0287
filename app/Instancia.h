#pragma once

#include <QLockFile>

#include <memory>
#include <string>

namespace zv::app {

class TContexto;

// The fiscal or receipt-only instance decision. A running fiscal instance holds a lock file of its
// own in the program folder of its data root (it stands for the window a fiscal instance carries), so
// a second start on the same data root finds it; the lock of a process that died is taken over. A
// receipt-only instance holds a lock of its own: one of each kind on a data root, as each kind keeps its
// open coupon under one key.
class TInstancia {
public:
    static constexpr const char *kTituloFiscal = "Zorvana - PDV NFC-e";
    static constexpr const char *kTituloComprovante = "Zorvana - PDV Comprovante";
    static constexpr const char *kTravaFiscal = "zorvana-nfce.lock";
    static constexpr const char *kTravaComprovante = "zorvana-comprovante.lock";

    TInstancia();
    ~TInstancia();

    // Sets InstanciaFiscal and the title. False when another session runs and this till does not allow
    // a receipt-only second instance, or a receipt-only one runs already: the message was shown and the
    // program must end.
    bool Decidir(TContexto &contexto);

    const std::string &Titulo() const { return titulo_; }

private:
    std::unique_ptr<QLockFile> trava_;
    std::string titulo_;
};

} // namespace zv::app
