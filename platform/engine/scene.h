#pragma once
// Scenes and resources.
//
// A scene is a builder registered under a name and a build index; loading it destroys every
// object that is not marked to survive scene changes and runs the builder, which creates the
// scene's objects (their awake/onEnable run once the whole scene is built, so references between
// them are already set). Loading by name ignores case. A load requested during a frame happens at
// the start of the next frame; an asynchronous load completes one frame later than that.
//
// Resources are templates by path ("KXHUD/CustomPopup"), built on first use by a registered
// builder and kept for the life of the engine.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/handle.h"

namespace vl {

class Engine;

using SceneBuilder = std::function<void(Engine&)>;
using TemplateBuilder = std::function<ObjectRef(Engine&)>;

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    SceneBuilder build;
};

// Progress of an asynchronous load.
class AsyncLoad {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.9f; }

private:
    friend class Engine;
    bool done_ = false;
};

}  // namespace vl
