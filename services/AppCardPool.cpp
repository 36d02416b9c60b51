/*
 * Keeps a queue of ready cards topped up from a template and moves the front one to the used list
 * on each request.
 */
#include "services/AppCardPool.h"

namespace vorland {

vl::GameObject* AppCardPool::GetAvailableCard() {
    vl::Engine& e = engine();
    // With 2 left, 3 are added and one goes out, leaving 4; two more requests bring it back to 2,
    // and the next one refills.
    if (UnusedCards.size() <= 2) {
        const vl::GameObject* prefab = PrefebAppCard.get();
        if (!prefab) {
            e.log().write("AppCardPool: no card template");
            return nullptr;
        }
        for (size_t i = 0; i < kBatch; ++i) {
            vl::GameObject* card = e.instantiate(*prefab);
            card->setParent(&gameObject(), true);
            card->transform().setLocalScale(vl::Vec3(1, 1, 1));
            UnusedCards.push_back(card->ref());
        }
    }
    vl::ObjectRef card = UnusedCards.front();
    UnusedCards.erase(UnusedCards.begin());
    UsedCards.push_back(card);
    return card.get();
}

}  // namespace vorland
