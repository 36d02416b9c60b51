#include "platform/services/scripted_delivery.h"

namespace vl {

ScriptedDeliveries::~ScriptedDeliveries() {
    std::vector<std::thread> threads;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        s_->closing = true;
        threads.swap(s_->threads);
        dropped.swap(s_->held);
    }
    for (std::thread& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) t.detach();
        else t.join();
    }
}

void ScriptedDeliveries::setMode(Mode m) {
    std::lock_guard<std::mutex> lock(s_->mu);
    s_->mode = m;
}

void ScriptedDeliveries::dispatch(std::function<void()> delivery) {
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        if (s_->mode == Mode::Held) {
            s_->held.push_back(std::move(delivery));
            return;
        }
        if (s_->mode == Mode::NewThread) {
            if (s_->closing) return;
            ++s_->running;
            s_->threads.emplace_back([shared = s_, d = std::move(delivery)]() mutable {
                d();
                d = nullptr;  // the handler's captures go before we count as done
                {
                    std::lock_guard<std::mutex> inner(shared->mu);
                    --shared->running;
                }
                shared->idle.notify_all();
            });
            return;
        }
    }
    delivery();
}

size_t ScriptedDeliveries::pending() const {
    std::lock_guard<std::mutex> lock(s_->mu);
    return s_->held.size();
}

bool ScriptedDeliveries::deliverNext() {
    std::function<void()> d;
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        if (s_->held.empty()) return false;
        d = std::move(s_->held.front());
        s_->held.pop_front();
    }
    d();
    return true;
}

size_t ScriptedDeliveries::deliverAll(size_t limit) {
    size_t n = 0;
    while (n < limit && deliverNext()) ++n;
    return n;
}

void ScriptedDeliveries::waitIdle() {
    std::vector<std::thread> finished;
    {
        std::unique_lock<std::mutex> lock(s_->mu);
        s_->idle.wait(lock, [this] { return s_->running == 0; });
        finished.swap(s_->threads);
    }
    for (std::thread& t : finished) t.join();
}

}  // namespace vl
