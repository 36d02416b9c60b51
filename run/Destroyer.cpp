/*
 * Passes its own object to the engine's destroy once invisible.
 */
#include "run/Destroyer.h"

namespace vorland {

void Destroyer::onBecameInvisible() { engine().destroy(&gameObject()); }

}  // namespace vorland
