#pragma once

#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

namespace zv::app {

// SIGTERM, SIGINT and SIGHUP end the program as "Sair" does, without questions. The handler only writes
// the signal's number into a pipe; the event loop reads it and runs the ending. A signal never answers a
// question: with a dialog or another modal window open, leaving its own event loop would read as its
// answer (a "No" at the start's recovery question cancels the open coupon), so the process then ends at
// once, as a stop does, and what it stored waits for the next start.
//
// The embedded database client installs handlers of its own for some of these signals when it first
// attaches (and would shut the attachments down under the program): Instalar() runs after the attach,
// and may run again, so the program's handling is the one in force. One instance per process.
class TSinaisEncerramento : public QObject {
public:
    // `aoReceber` runs on the event loop with the signal's number, before the program ends.
    explicit TSinaisEncerramento(std::function<void(int)> aoReceber, QObject *pai = nullptr);
    // The default handling comes back.
    ~TSinaisEncerramento() override;

    void Instalar();

    static constexpr int kSinais[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void ler();

    std::function<void(int)> aoReceber_;
    QSocketNotifier *notificador_ = nullptr;
};

} // namespace zv::app
