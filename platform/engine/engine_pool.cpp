// Kept copies of templates: the objects of destroyed template copies, reused by the next copies.

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"

#include <algorithm>

namespace vl {

// ---- kept copies of templates ---------------------------------------------------------------------

// Whether the components of kept are those of t, in order, with perhaps some missing (a copy's
// component destroyed on its own): every class assignable.
bool Engine::componentsFit(const GameObject& t, const GameObject& kept) {
    const auto& tc = t.components();
    const auto& kc = kept.components();
    size_t j = 0;
    for (const auto& c : tc) {
        if (!c->classInfo().assignable || c->destroying_) return false;
        if (j < kc.size() && &kc[j]->classInfo() == &c->classInfo()) ++j;
    }
    return j == kc.size();
}

bool Engine::keepable(const GameObject& obj) const {
    if (obj.source_.null()) return false;
    const GameObject* t = objectAt(obj.source_);
    if (!t || !t->isTemplate() || !componentsFit(*t, obj)) return false;
    auto it = kept_.find(obj.source_.index);
    return it == kept_.end() || it->second.gen != obj.source_.gen || it->second.objects.size() < kKeptPerTemplate;
}

void Engine::keepObject(GameObject& obj) {
    const SlotId source = obj.source_;
    std::unique_ptr<GameObject> memory = releaseObject(obj);
    Kept& k = kept_[source.index];
    if (k.gen != source.gen) {
        k.objects.clear();  // kept for a template since destroyed
        k.gen = source.gen;
    }
    k.objects.push_back(std::move(memory));
}

GameObject* Engine::takeKept(const GameObject& t) {
    auto it = kept_.find(t.id().index);
    if (it == kept_.end() || it->second.gen != t.id().gen) return nullptr;
    auto& list = it->second.objects;
    while (!list.empty()) {
        std::unique_ptr<GameObject> g = std::move(list.back());
        list.pop_back();
        // The template may have changed since: its components must still fit.
        if (componentsFit(t, *g)) return placeObject(std::move(g), false);
    }
    return nullptr;
}

void Engine::clearKept() {
    // Their components had onDestroy already; only the memory goes.
    kept_.clear();
}

}  // namespace vl
