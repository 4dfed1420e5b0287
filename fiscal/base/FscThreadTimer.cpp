/*
 * Runs a handler at intervals on one thread that sleeps on a condition variable. The setters
 * change the state under the mutex and raise sinal_, which makes the thread drop its current wait
 * and start over with the new values. The next interval starts after the handler returns, so runs
 * do not overlap.
 */
#include "fiscal/base/FscThreadTimer.h"

#include <chrono>

namespace zv::base {

TFscThreadTimer::TFscThreadTimer(TExecutor Executor) : executor_(std::move(Executor)) {
    // Started in the body, when the other members already exist.
    thread_ = std::thread([this] { executar(); });
}

TFscThreadTimer::~TFscThreadTimer() {
    {
        std::lock_guard lk(mutex_);
        enabled_ = false;
        parar_ = true;
        sinal_ = true;
    }
    cv_.notify_all();
    // Waits for a running handler to finish, so a handler must not destroy its own timer.
    thread_.join();
}

void TFscThreadTimer::SetOnTimer(TEvento Evento) {
    std::lock_guard lk(mutex_);
    onTimer_ = std::move(Evento);
}

void TFscThreadTimer::SetInterval(uint32_t Interval) {
    {
        std::lock_guard lk(mutex_);
        interval_ = Interval;
        if (Interval == 0) {
            enabled_ = false;
            sinal_ = true;
        }
    }
    cv_.notify_all();
}

uint32_t TFscThreadTimer::Interval() const {
    std::lock_guard lk(mutex_);
    return interval_;
}

void TFscThreadTimer::SetEnabled(bool Enabled) {
    {
        std::lock_guard lk(mutex_);
        enabled_ = Enabled && interval_ > 0;
        sinal_ = true;
    }
    cv_.notify_all();
}

bool TFscThreadTimer::Enabled() const {
    std::lock_guard lk(mutex_);
    return enabled_;
}

void TFscThreadTimer::executar() {
    std::unique_lock lk(mutex_);
    while (!parar_) {
        // Cleared before the state is read under the same lock, so a change made while the handler
        // ran is still seen.
        sinal_ = false;
        if (!enabled_) {
            cv_.wait(lk, [this] { return sinal_ || parar_; });
            continue;
        }
        const bool acordado =
            cv_.wait_for(lk, std::chrono::milliseconds(interval_), [this] { return sinal_ || parar_; });
        if (acordado || !enabled_ || !onTimer_)
            continue; // woken by a change: start over with the new state
        // Copies let SetOnTimer replace the handler during a run. The mutex is released because
        // the handler may call the setters, which lock it.
        TEvento evento = onTimer_;
        TExecutor executor = executor_;
        lk.unlock();
        if (executor)
            executor([this, &evento] { evento(*this); });
        else
            evento(*this);
        lk.lock();
    }
}

} // namespace zv::base
