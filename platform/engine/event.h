#pragma once
// Class-wide events: ordered handler lists with the snapshot raise.
//
// add() appends a handler; remove() deletes the last handler equal to the given one (same
// instance, same method) and does nothing when none is. raise() calls a snapshot of the list taken
// when the raise starts, in list order: handlers added or removed while it runs affect only later
// raises, and every handler of the snapshot is still called. A handler whose component has been
// destroyed by then is skipped, so a raise never follows a dangling pointer.

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/engine/handle.h"

namespace vl {

struct EventArgs {};  // every raise passes empty arguments and an empty sender

class Event {
public:
    template <class T>
    void add(T* instance, void (T::*method)(const void* sender, const EventArgs& args)) {
        handlers_.push_back(make(instance, method));
    }
    template <class T>
    void remove(T* instance, void (T::*method)(const void* sender, const EventArgs& args)) {
        const Handler h = make(instance, method);
        for (size_t i = handlers_.size(); i-- > 0;) {
            if (handlers_[i].same(h)) {
                handlers_.erase(handlers_.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    void raise() const;

    size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }
    void clear() { handlers_.clear(); }

private:
    using Key = std::array<unsigned char, 16>;
    struct Handler {
        CompRefBase target;
        const void* instance = nullptr;
        Key key{};
        std::function<void(Component&)> call;
        bool same(const Handler& o) const { return instance == o.instance && key == o.key; }
    };

    template <class T, class M>
    static Handler make(T* instance, M method) {
        static_assert(sizeof(M) <= sizeof(Key));
        Handler h;
        h.target = CompRefBase(instance);
        h.instance = instance;
        std::memcpy(h.key.data(), &method, sizeof(M));
        h.call = [method](Component& c) { (static_cast<T&>(c).*method)(nullptr, EventArgs{}); };
        return h;
    }

    std::vector<Handler> handlers_;
    // The outermost raise copies the handlers into this kept buffer, so a raise allocates
    // nothing once the buffer has grown; a raise from inside a handler takes its own copy.
    mutable std::vector<Handler> snapshot_;
    mutable bool raising_ = false;
};

}  // namespace vl
