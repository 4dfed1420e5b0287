#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zv::base {

// A timer on its own thread that paces the card-payment driver. Its handler runs on the main thread
// through the executor the host gives (which must run the task there and return when it has run);
// without one it runs on the timer's thread.
class TFscThreadTimer {
public:
    using TEvento = std::function<void(TFscThreadTimer &Sender)>;
    using TExecutor = std::function<void(const std::function<void()> &Tarefa)>;

    explicit TFscThreadTimer(TExecutor Executor = {});
    ~TFscThreadTimer();
    TFscThreadTimer(const TFscThreadTimer &) = delete;
    TFscThreadTimer &operator=(const TFscThreadTimer &) = delete;

    void SetOnTimer(TEvento Evento);
    // Milliseconds (default 100); 0 also disables the timer.
    void SetInterval(uint32_t Interval);
    uint32_t Interval() const;
    // Enabling starts a fresh interval; disabling wakes the waiting thread, which then runs no handler.
    void SetEnabled(bool Enabled);
    bool Enabled() const;

private:
    void executar();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool sinal_ = false;
    bool parar_ = false;
    bool enabled_ = false;
    uint32_t interval_ = 100;
    TEvento onTimer_;
    TExecutor executor_;
    std::thread thread_;
};

} // namespace zv::base
