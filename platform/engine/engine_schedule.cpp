// Calls by name on the game clock: one after a delay, or repeating with a period.

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"

#include <algorithm>

namespace vl {

// ---- scheduling ---------------------------------------------------------------------------------

void Engine::schedule(Component& c, std::string_view method, float delay, float period) {
    const int idx = c.classInfo().methods.indexOf(method);
    if (idx < 0 || !c.classInfo().methods.at(idx).call0)
        throw ProgrammerError("no method '" + std::string(method) + "' registered on " + c.classInfo().name);
    Scheduled s;
    s.target = CompRefBase(&c);
    s.method = idx;
    s.due = time_.time + std::max(0.0f, delay);
    s.period = period;
    if (period >= 0 && period < 1e-3f) s.period = 1e-3;  // a zero period would never let the frame end
    s.seq = ++scheduleSeq_;
    schedules_.push_back(s);
}

void Engine::cancelSchedule(Component& c, std::string_view method) {
    const int idx = c.classInfo().methods.indexOf(method);
    if (idx < 0) throw ProgrammerError("no method '" + std::string(method) + "' registered on " + c.classInfo().name);
    for (auto& s : schedules_)
        if (!s.isDestroy && s.method == idx && s.target.id() == c.id()) s.dead = true;
}

void Engine::cancelSchedules(Component& c) {
    for (auto& s : schedules_)
        if (!s.isDestroy && s.target.id() == c.id()) s.dead = true;
}

bool Engine::isScheduled(const Component& c, std::string_view method) const {
    const int idx = c.classInfo().methods.indexOf(method);
    for (const auto& s : schedules_)
        if (!s.dead && !s.isDestroy && s.method == idx && s.target.id() == c.id()) return true;
    return false;
}

void Engine::runSchedules() {
    const double now = time_.time;
    // Repeat until nothing is due: a long frame lets a short period catch up, in due order.
    for (int round = 0; round < 64; ++round) {
        dueScratch_.clear();
        for (size_t i = 0; i < schedules_.size(); ++i)
            if (!schedules_[i].dead && schedules_[i].due <= now + 1e-9) dueScratch_.push_back(i);
        if (dueScratch_.empty()) break;
        std::sort(dueScratch_.begin(), dueScratch_.end(), [this](size_t a, size_t b) {
            const Scheduled& x = schedules_[a];
            const Scheduled& y = schedules_[b];
            return x.due != y.due ? x.due < y.due : x.seq < y.seq;
        });
        for (size_t i : dueScratch_) {
            // Copy: the call may schedule more and reallocate the list.
            Scheduled s = schedules_[i];
            if (s.dead) continue;
            if (s.period >= 0) {
                schedules_[i].due += s.period;
            } else {
                schedules_[i].dead = true;
            }
            if (s.isDestroy) {
                if (GameObject* g = s.targetObject.get()) destroy(g);
                else if (Component* c = s.target.getBase()) destroy(c);
                continue;
            }
            Component* c = s.target.getBase();
            if (!c) {
                schedules_[i].dead = true;
                continue;
            }
            if (c->destroying_ || !c->object_->activeInHierarchy()) continue;
            c->classInfo().methods.at(s.method).call0(*c);
        }
    }
    schedules_.erase(std::remove_if(schedules_.begin(), schedules_.end(), [](const Scheduled& s) { return s.dead; }),
                     schedules_.end());
}

}  // namespace vl
