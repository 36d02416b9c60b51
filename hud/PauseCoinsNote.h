#pragma once
// The pause panel's note of what leaving costs: the run's coins are credited only at its end
// (the end-of-run screen), so "MAIN MENU" from the pause panel gives them up. The note on this
// object's TextMesh reads "MAIN MENU NOW GIVES UP <n> COINS" ("1 COIN" for one), n being the run's
// coins, from the moment the panel shows and whenever the count changes while it is shown.

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"

namespace vorland {

class PauseCoinsNote : public vl::Behaviour<PauseCoinsNote> {
public:
    static std::string note(int32_t coins);

    void onEnable() override;
    void update() override;

private:
    void show(int32_t coins);
    int32_t shown_ = -1;
};

}  // namespace vorland
