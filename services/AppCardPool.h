#pragma once
// Hands out the cards of the more-apps popup, creating them from PrefebAppCard in batches of 3.
//
// GetAvailableCard(): when UnusedCards holds 2 cards or fewer, 3 copies of PrefebAppCard are made
// as children of this object (keeping their world placement, local scale 1) and appended to
// UnusedCards; then the first unused card moves to UsedCards and is returned. Cards are handed
// out for good. Without a template it logs one line and returns none.

#include <vector>

#include "platform/engine/engine.h"

namespace vorland {

class AppCardPool : public vl::Behaviour<AppCardPool> {
public:
    std::vector<vl::ObjectRef> UnusedCards;
    std::vector<vl::ObjectRef> UsedCards;
    vl::ObjectRef PrefebAppCard;

    static constexpr size_t kBatch = 3;

    vl::GameObject* GetAvailableCard();

    void visitRefs(vl::RefVisitor& v) override {
        v(UnusedCards);
        v(UsedCards);
        v(PrefebAppCard);
    }
};

}  // namespace vorland
