#include "platform/engine/event.h"

#include "platform/engine/component.h"

namespace vl {

void Event::raise() const {
    if (handlers_.empty()) return;
    // The snapshot: handlers may add or remove handlers (themselves included) while we call.
    if (raising_) {
        const std::vector<Handler> nested = handlers_;
        for (const Handler& h : nested)
            if (Component* c = h.target.getBase()) h.call(*c);
        return;
    }
    raising_ = true;
    snapshot_.assign(handlers_.begin(), handlers_.end());
    for (const Handler& h : snapshot_)
        if (Component* c = h.target.getBase()) h.call(*c);
    snapshot_.clear();
    raising_ = false;
}

}  // namespace vl
