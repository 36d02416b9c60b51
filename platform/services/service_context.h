#pragma once
// ServiceContext<Client>: what a service manager's completion handlers may reach from any thread.
//
// An outside-service client (ads, game services) may run its handlers later and on a thread of its
// own. The handlers hold a shared_ptr to one of these instead of the manager or the engine:
// - write(line): the engine's log (thread-safe) while the context is attached;
// - client(): the client, held weakly (handlers stored inside the client keep no cycle alive);
// - post(fn): runs fn at once when called on the engine's thread (the thread that made the
//   context), else queues it for runPosted(), which the manager calls from its update on the main
//   thread. Work posted from elsewhere therefore never touches the engine off the main thread.
// detach() (from the manager's statics destructor, before the engine's log goes) cuts late
// handlers off: from then on write() does nothing, client() is empty and posted work is dropped.

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/log.h"

namespace vl {

template <class Client>
class ServiceContext {
public:
    explicit ServiceContext(Log& l) : log_(&l), mainThread_(std::this_thread::get_id()) {}
    ServiceContext(const ServiceContext&) = delete;
    ServiceContext& operator=(const ServiceContext&) = delete;

    bool write(std::string_view line) {
        std::lock_guard<std::mutex> lock(mu_);
        if (!log_) return false;
        log_->write(line);
        return true;
    }
    std::shared_ptr<Client> client() {
        std::lock_guard<std::mutex> lock(mu_);
        return log_ ? weakClient_.lock() : nullptr;
    }
    void setClient(const std::shared_ptr<Client>& c) {
        std::lock_guard<std::mutex> lock(mu_);
        weakClient_ = c;
    }
    void detach() {
        std::vector<std::function<void()>> dropped;
        {
            std::lock_guard<std::mutex> lock(mu_);
            log_ = nullptr;
            weakClient_.reset();
            dropped.swap(posted_);
        }
        // The dropped handlers' captures go here, outside the lock.
    }

    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }

    void post(std::function<void()> fn) {
        if (onMainThread()) {
            if (attached()) fn();
            return;
        }
        std::lock_guard<std::mutex> lock(mu_);
        if (log_) posted_.push_back(std::move(fn));
    }
    // Runs the work posted from other threads, oldest first (main thread only). Work that this
    // work posts from the main thread runs at once; work posted meanwhile from elsewhere waits
    // for the next call.
    size_t runPosted() {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard<std::mutex> lock(mu_);
            run.swap(posted_);
        }
        for (auto& fn : run)
            if (attached()) fn();
        return run.size();
    }
    size_t postedCount() const {
        std::lock_guard<std::mutex> lock(mu_);
        return posted_.size();
    }

private:
    bool attached() const {
        std::lock_guard<std::mutex> lock(mu_);
        return log_ != nullptr;
    }

    mutable std::mutex mu_;
    Log* log_;
    std::weak_ptr<Client> weakClient_;
    std::thread::id mainThread_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace vl
