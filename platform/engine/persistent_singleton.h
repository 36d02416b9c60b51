#pragma once
// PersistentSingleton<T>: a component base giving T one lazily found or created instance per
// process (per engine).
//
// Instance(engine): none once the process is quitting; otherwise the stored instance, or the first
// active T found in the loaded scenes, or else a new object named after T ("AdsManager") with a T
// added to it (its awake runs at once). Destroying any T, or the application quitting, clears the
// instance and marks the process as quitting for T for good. The base does not make its object
// survive scene changes; a derived class does that in its own awake.

#include "platform/engine/engine.h"

namespace vl {

template <class T>
class PersistentSingleton : public Behaviour<T> {
public:
    struct SingletonStatics {
        CompRef<T> instance;
        bool applicationIsQuitting = false;
    };

    static T* Instance(Engine& e) {
        SingletonStatics& s = e.statics<SingletonStatics>();
        if (s.applicationIsQuitting) return nullptr;
        if (!s.instance) {
            s.instance = CompRef<T>(e.findObjectOfType<T>());
            if (!s.instance) {
                GameObject* obj = e.createObject(std::string(e.classInfo<T>().name));
                s.instance = CompRef<T>(obj->addComponent<T>());
            }
        }
        return s.instance.get();
    }
    static T* instance(Engine& e) { return Instance(e); }
    static bool IsDestroyed(Engine& e) { return !e.statics<SingletonStatics>().instance; }
    static bool HasInstance(Engine& e) { return !IsDestroyed(e); }
    static bool applicationIsQuitting(Engine& e) { return e.statics<SingletonStatics>().applicationIsQuitting; }

    void onDestroy() override { forget(); }
    void onApplicationQuit() override { forget(); }

protected:
    // The wake-up rule of managers that keep the first of their kind: the first to wake is
    // recorded in `first` and survives scene changes; a later one destroys its own object.
    void keepFirstOfKind(CompRef<T>& first) {
        Engine& e = this->engine();
        if (!first) {
            first = static_cast<T*>(this);
            e.dontDestroyOnLoad(&this->gameObject());
        } else {
            e.destroy(&this->gameObject());
        }
    }

private:
    void forget() {
        SingletonStatics& s = this->engine().template statics<SingletonStatics>();
        s.instance.reset();
        s.applicationIsQuitting = true;
    }
};

}  // namespace vl
