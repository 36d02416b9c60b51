#pragma once
// The in-run controls: brake, nitro, pause and resume, play again, back to the menu, share.
// (The buttons and their handling arrive with the in-run interface; the run already reads the
// brake flag declared here.)

#include "platform/engine.h"

namespace vorland {

class UIControl : public vl::Behaviour<UIControl> {
public:
    struct Statics {
        bool isBrakesOn = false;
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }
};

}  // namespace vorland
