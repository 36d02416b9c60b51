#include "platform/event.h"

#include "platform/component.h"

namespace vl {

void Event::raise() const {
    if (handlers_.empty()) return;
    // The snapshot: handlers may add or remove handlers (themselves included) while we call.
    const std::vector<Handler> snapshot = handlers_;
    for (const Handler& h : snapshot)
        if (Component* c = h.target.getBase()) h.call(*c);
}

}  // namespace vl
