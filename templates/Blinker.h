#pragma once
// TEMPLATE: a new component. Copy this file pair into the game folder it belongs to (run/, hud/,
// frontend/, ...), rename the class and the files after the component (one pair per component,
// named after it), and replace the blinking with what yours does. This one shows and hides an
// object at a steady rate, counts its blinks in a process-wide record, and can be told by name
// to stop.
//
// A header comment says in a sentence or two what the component does and why; the README of the
// folder says where it fits.

// Include the engine's contract, and the header of each subsystem you use (render.h for drawing,
// ui.h for the interface layer, physics.h, audio.h, tween.h, ...): engine.h only forward-declares
// them. A game folder may include only the folders below it (see the root README's layout).
#include "platform/engine/engine.h"

namespace vorland {

// Components derive from vl::Behaviour<Self>: it gives the class its copying (for templates and
// instantiate), its name and its table of methods callable by name.
class Blinker : public vl::Behaviour<Blinker> {
public:
    // "Process-wide" values live in a record the engine keeps, one per engine, never in a C++
    // static: a test starts a fresh process by making a fresh engine.
    struct Statics {
        int blinks = 0;  // every Blinker of this engine, counted together
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }

    // Fields are what scene data sets (content/ builds scenes as code). Give each a default
    // that works. A field pointing at another object or component is a handle (vl::ObjectRef,
    // vl::CompRef<T>), listed in visitRefs below so copies of a template point at their own.
    float period = 0.5f;     // seconds between two changes, on the game clock
    vl::ObjectRef target;    // the object shown and hidden; none: this component's own object

    // Names that scene data, tweens or schedules call by text are registered here, once per
    // engine: scheduling a name that is not registered throws vl::ProgrammerError where it is
    // written, and a button's click action naming one fails its scene's load.
    static void registerMethods(vl::Methods<Blinker>& m);

    // Override only the hooks you need: the frame skips classes whose hook is the empty one.
    void start() override;
    void update() override;
    void onDisable() override;

    // Called by name (a button's click action, a tween callback, invoke()).
    void StopBlinking();

    void visitRefs(vl::RefVisitor& v) override { v(target); }

private:
    float untilChange_ = 0;
    bool stopped_ = false;
};

}  // namespace vorland
