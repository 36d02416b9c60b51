#pragma once
// The garage. (Browsing and purchase arrive with the front end; the run already reads the chosen
// car's index declared here.)

#include "platform/engine.h"

namespace vorland {

class carSelection : public vl::Behaviour<carSelection> {
public:
    struct Statics {
        int32_t carIndex = 0;  // not stored: a new process starts at 0
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }
};

}  // namespace vorland
