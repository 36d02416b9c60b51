// Scenes (registered by name and build index, loaded at the start of a frame) and resources
// (templates registered by path, built on first use).

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"

#include <cctype>

namespace vl {

// ---- scenes and resources -----------------------------------------------------------------------

static bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

void Engine::registerScene(std::string name, int buildIndex, SceneBuilder build) {
    scenes_.push_back({std::move(name), buildIndex, std::move(build)});
}

const SceneInfo* Engine::findScene(std::string_view name) const {
    for (const auto& s : scenes_)
        if (equalsIgnoreCase(s.name, name)) return &s;
    return nullptr;
}

bool Engine::loadScene(std::string_view name) {
    const SceneInfo* s = findScene(name);
    if (!s) {
        log_.write("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
        return false;
    }
    pendingScene_ = static_cast<int>(s - scenes_.data());
    pendingAsyncScene_ = -1;
    return true;
}

bool Engine::loadScene(int buildIndex) {
    for (const auto& s : scenes_)
        if (s.buildIndex == buildIndex) return loadScene(s.name);
    log_.write("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
    return false;
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
    auto handle = std::make_shared<AsyncLoad>();
    const SceneInfo* s = findScene(name);
    if (!s) {
        log_.write("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
        return handle;
    }
    pendingAsyncScene_ = static_cast<int>(s - scenes_.data());
    asyncFramesLeft_ = 1;
    pendingAsyncHandle_ = handle;
    return handle;
}

void Engine::applySceneLoad() {
    if (pendingScene_ < 0 && pendingAsyncScene_ >= 0) {
        if (asyncFramesLeft_-- > 0) return;
        pendingScene_ = pendingAsyncScene_;
        loadingHandle_ = std::move(pendingAsyncHandle_);
        pendingAsyncScene_ = -1;
    }
    if (pendingScene_ < 0) return;
    const SceneInfo scene = scenes_[static_cast<size_t>(pendingScene_)];
    pendingScene_ = -1;

    // Unload: every object not marked to survive, roots in creation order.
    for (const ObjectRef& r : std::vector<ObjectRef>(creationOrder_)) {
        GameObject* g = r.get();
        if (!g || g->isTemplate() || g->parent() || g->dontDestroyOnLoad_) continue;
        destroyNow(*g);
    }
    pendingDestroy_.clear();
    compactComponents(true);
    clearKept();

    ++sceneGeneration_;
    sceneName_ = scene.name;
    sceneIndex_ = scene.buildIndex;
    beginBuild();
    scene.build(*this);
    endBuild();
    if (loadingHandle_) {
        loadingHandle_->done_ = true;
        loadingHandle_.reset();
    }
}

void Engine::endBuild() {
    if (--building_ > 0) return;
    std::vector<ObjectRef> pending;
    pending.swap(pendingActivation_);
    for (const ObjectRef& r : pending)
        if (const GameObject* g = r.get())
            for (const auto& c : g->components_) c->checkCallsByName();
    for (const ObjectRef& r : pending) {
        GameObject* g = r.get();
        if (!g || g->isTemplate() || !g->activeInHierarchy()) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) wake(*g->components_[i]);
    }
}

void Engine::registerResource(std::string path, TemplateBuilder build) {
    resourceBuilders_[std::move(path)] = std::move(build);
}

GameObject* Engine::loadResource(std::string_view path) {
    const std::string key(path);
    if (auto it = resources_.find(key); it != resources_.end())
        if (GameObject* g = it->second.get()) return g;
    auto b = resourceBuilders_.find(key);
    if (b == resourceBuilders_.end()) {
        log_.write("resources: no template at " + key);
        return nullptr;
    }
    ObjectRef made = b->second(*this);
    if (!made) {
        log_.write("resources: template " + key + " could not be built");
        return nullptr;
    }
    resources_[key] = made;
    return made.get();
}

}  // namespace vl
