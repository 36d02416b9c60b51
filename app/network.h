#pragma once
// Which transport the remote-asset loader uses. A windowed run goes on the network (libcurl, with
// the extra CA file of VORLAND_EXTRA_CA_FILE). A headless run stays offline, so it is the same run
// every time, unless the catalogue URL (VORLAND_MOREAPPS_URL) is set: then it uses the network
// too, and replies arrive when they arrive, so such runs are not frame-for-frame repeatable.
// Decoded images arrive at fixed polls headless, and as soon as they are decoded in a window
// (AssetLoader::setDeterministic).

#include "platform/engine/engine.h"

namespace vorland {

void connectAssetLoader(vl::Engine& engine, bool headless);

}  // namespace vorland
