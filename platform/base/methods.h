#pragma once
// Calls by name: each component class registers the methods that may be scheduled, sent as a
// message, or used as a tween callback, once per engine, the first time the class is used.
//
//   class Spawner : public Behaviour<Spawner> {
//   public:
//       static void registerMethods(Methods<Spawner>& m) {
//           m.add("spawn", &Spawner::spawn);
//           m.add("onProgress", &Spawner::onProgress);  // void onProgress(float)
//       }
//   };
//
// Registering a name twice, or scheduling a name the class does not have, throws
// ProgrammerError at once: a typo fails where it is written, never silently in the middle of a run.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class Component;

struct ProgrammerError : std::logic_error {
    using std::logic_error::logic_error;
};

struct MethodEntry {
    std::string name;
    std::function<void(Component&)> call0;         // no arguments
    std::function<void(Component&, float)> call1;  // one float (tween updates)
};

class MethodTable {
public:
    const MethodEntry* find(std::string_view name) const {
        for (const auto& m : entries_)
            if (m.name == name) return &m;
        return nullptr;
    }
    int indexOf(std::string_view name) const {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].name == name) return static_cast<int>(i);
        return -1;
    }
    const MethodEntry& at(int i) const { return entries_[static_cast<size_t>(i)]; }
    const std::vector<MethodEntry>& entries() const { return entries_; }

    void addEntry(const std::string& className, MethodEntry e) {
        if (find(e.name))
            throw ProgrammerError("method '" + e.name + "' registered twice on " + className);
        entries_.push_back(std::move(e));
    }

private:
    std::vector<MethodEntry> entries_;
};

template <class T>
class Methods {
public:
    Methods(MethodTable& table, std::string className) : table_(table), class_(std::move(className)) {}

    void add(const std::string& name, void (T::*fn)()) {
        MethodEntry e;
        e.name = name;
        e.call0 = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        table_.addEntry(class_, std::move(e));
    }
    void add(const std::string& name, void (T::*fn)(float)) {
        MethodEntry e;
        e.name = name;
        e.call1 = [fn](Component& c, float v) { (static_cast<T&>(c).*fn)(v); };
        table_.addEntry(class_, std::move(e));
    }

private:
    MethodTable& table_;
    std::string class_;
};

}  // namespace vl
