#pragma once
// The wallet: shows the stored coin balance and changes it by atomic increments of the store, and
// the credit of a run's coins to it.

#include "platform/engine/engine.h"

namespace vorland {

class TotalCoins : public vl::Behaviour<TotalCoins> {
public:
    struct Statics {
        vl::CompRef<TotalCoins> staticInstance;
    };
    static TotalCoins* instance(vl::Engine& e) { return e.statics<Statics>().staticInstance.get(); }

    static constexpr const char* kKey = "TotalCoins";

    int32_t totalCoins = 0;
    vl::ObjectRef coinsTxt;  // object with a TextMesh (or UiText)

    // UpdateCoins and ClearCoins are callable by name.
    static void registerMethods(vl::Methods<TotalCoins>& m);
    void start() override;
    // The balance is a 32-bit value; AddCoins and deductCoins saturate at its limits.
    void UpdateCoins();
    void AddCoins(int32_t coins);
    void deductCoins(int32_t coins);
    void ClearCoins();
    void visitRefs(vl::RefVisitor& v) override { v(coinsTxt); }
};

// Credits a run's coins to the stored balance: one increment of the store, so a second copy of the
// game cannot overwrite it, saturating at the 32-bit limits. A wallet on screen is not refreshed
// (it reads the balance when it starts and at UpdateCoins).
void creditRunCoins(vl::Engine& e, int32_t coins);

}  // namespace vorland
