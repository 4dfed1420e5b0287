/*
 * Moves a termination signal out of the signal handler and into the Qt event loop through a pipe.
 * The handler writes one byte, the notifier on the read end wakes the loop, and the callback and
 * the exit run there as ordinary code. The pipe exists before the handlers are installed, so a
 * signal always has somewhere to write.
 */
#include "app/SinaisEncerramento.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zv::app {

namespace {

// Global because a signal handler receives no object; it stays open after the destructor, and a
// later instance reuses it.
int tubo[2] = {-1, -1};

void aoSinal(int sinal) {
    // write() may change errno under the code the signal interrupted, so it is put back.
    const int erro = errno;
    const unsigned char byte = static_cast<unsigned char>(sinal);
    // A full pipe already holds an ending to run.
    [[maybe_unused]] const auto escrito = ::write(tubo[1], &byte, 1);
    errno = erro;
}

} // namespace

TSinaisEncerramento::TSinaisEncerramento(std::function<void(int)> aoReceber, QObject *pai)
    : QObject(pai), aoReceber_(std::move(aoReceber)) {
    // Non-blocking, so the handler can't hang on a full pipe and the draining loop in ler() ends;
    // close-on-exec keeps it from programs started by exec.
    if (tubo[0] < 0 && ::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Não foi possível preparar o tratamento de sinais");
    notificador_ = new QSocketNotifier(tubo[0], QSocketNotifier::Read, this);
    connect(notificador_, &QSocketNotifier::activated, this, [this] { ler(); });
    Instalar();
}

TSinaisEncerramento::~TSinaisEncerramento() {
    for (int sinal : kSinais)
        std::signal(sinal, SIG_DFL);
}

void TSinaisEncerramento::Instalar() {
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int sinal : kSinais)
        ::sigaction(sinal, &acao, nullptr);
}

void TSinaisEncerramento::ler() {
    unsigned char byte = 0;
    if (::read(tubo[0], &byte, 1) != 1)
        return;
    // Several signals in one wake-up make a single ending, reported with the first one's number.
    while (::read(tubo[0], &byte, 1) == 1) {
    }
    if (aoReceber_)
        aoReceber_(byte);
    // Level 1 is the main loop; anything deeper is a nested loop still waiting for an answer.
    // _Exit runs no destructors and no atexit functions.
    if (QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1)
        std::_Exit(0);
    QCoreApplication::exit(0);
}

} // namespace zv::app
