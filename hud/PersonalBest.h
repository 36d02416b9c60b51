#pragma once
// The personal best on the end-of-run screen: the longest distance ever driven, stored under
// "bestDistance" (metres, absent = none yet).
//
// When the game-over panel is shown (enable), a run whose distance beats the stored best is
// stored as the new best at once, so leaving the screen early loses nothing; the line then reads
// "BEST: <previous best>m" (or nothing before any best). When the panel's distance count-up has
// finished ("showButtons", the same call by name the end-of-run screen gets), a beaten best shows
// as "NEW BEST: <distance>m" in gold; otherwise the line stays. A run of 0 m never sets a best.
// The end-of-run screen's own texts, count-ups and timeline are not touched.

#include <cstdint>
#include <string_view>

#include "platform/engine/engine.h"

namespace vorland {

class PersonalBest : public vl::Behaviour<PersonalBest> {
public:
    static constexpr std::string_view kKey = "bestDistance";

    vl::ObjectRef bestText;  // object with a TextMesh

    static void registerMethods(vl::Methods<PersonalBest>& m);
    void onEnable() override;
    void showButtons();
    bool isNewBest() const { return newBest_; }
    void visitRefs(vl::RefVisitor& v) override { v(bestText); }

private:
    bool newBest_ = false;
    bool stored_ = false;
    bool hadBest_ = false;
    int32_t previous_ = 0;
    int32_t distance_ = 0;
};

}  // namespace vorland
