#pragma once
// The level selection. (Its buttons arrive with the front end; the loading panel reads the chosen
// scene name declared here.)

#include <string>

#include "platform/engine.h"

namespace vorland {

class levelSelection : public vl::Behaviour<levelSelection> {
public:
    struct Statics {
        std::string levelName;
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }
};

}  // namespace vorland
