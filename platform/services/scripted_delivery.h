#pragma once
// ScriptedDeliveries: when and on which thread a scripted test client runs its handlers.
//   Held       queued until deliverNext() / deliverAll() runs them, on the thread that calls those
//   Immediate  run inside dispatch(), before it returns
//   NewThread  each run at once on a new std::thread; waitIdle() waits until all have finished
// Thread-safe. The destructor drops held deliveries and joins the threads (one running the
// destructor itself, when a handler let go of the last reference, is detached to finish alone).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vl {

class ScriptedDeliveries {
public:
    enum class Mode { Held, Immediate, NewThread };
    explicit ScriptedDeliveries(Mode mode) : s_(std::make_shared<Shared>()) { s_->mode = mode; }
    ~ScriptedDeliveries();
    ScriptedDeliveries(const ScriptedDeliveries&) = delete;
    ScriptedDeliveries& operator=(const ScriptedDeliveries&) = delete;

    void setMode(Mode m);
    void dispatch(std::function<void()> delivery);
    size_t pending() const;
    bool deliverNext();
    size_t deliverAll(size_t limit);
    void waitIdle();

private:
    struct Shared {
        mutable std::mutex mu;
        std::condition_variable idle;
        Mode mode = Mode::Held;
        std::deque<std::function<void()>> held;
        std::vector<std::thread> threads;
        int running = 0;
        bool closing = false;
    };
    std::shared_ptr<Shared> s_;
};

}  // namespace vl
