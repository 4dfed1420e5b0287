#pragma once

#include <QLockFile>

#include <memory>
#include <string>

namespace zv::app {

class TContexto;

// The fiscal or receipt-only instance decision. A running fiscal instance holds a lock file of its
// own in the program folder of its data root (it stands for the window a fiscal instance carries), so
// a second start on the same data root finds it; the lock of a process that died is taken over.
class TInstancia {
public:
    static constexpr const char *kTituloFiscal = "Zorvana - PDV NFC-e";
    static constexpr const char *kTituloComprovante = "Zorvana - PDV Comprovante";

    TInstancia();
    ~TInstancia();

    // Sets InstanciaFiscal and the title. False when another session runs and this till does not allow
    // a receipt-only second instance: the message was shown and the program must end.
    bool Decidir(TContexto &contexto);

    const std::string &Titulo() const { return titulo_; }

private:
    std::unique_ptr<QLockFile> trava_;
    std::string titulo_;
};

} // namespace zv::app
