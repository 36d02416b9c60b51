#pragma once
// The shared look of the run content: materials, meshes and clips made once per engine (one
// record in Engine::statics) and shared by every template and scene that uses them, so loading a
// scene again builds no mesh, texture or clip a second time.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland::content {

struct Library {
    std::unordered_map<std::string, std::shared_ptr<void>> items;
};

// The item stored under key, made by make() on first use.
template <class T>
std::shared_ptr<T> cached(vl::Engine& e, const std::string& key, const std::function<std::shared_ptr<T>()>& make) {
    auto& items = e.statics<Library>().items;
    auto it = items.find(key);
    if (it == items.end()) it = items.emplace(key, std::static_pointer_cast<void>(make())).first;
    return std::static_pointer_cast<T>(it->second);
}

// Materials by name. World materials are lit and coloured by their meshes' vertex colours times
// their texture: "paint" (white texture), "asphalt", "grass", "shoulder", "pavement",
// "windows", "coin". Unlit ones: "glow" (flames, lamps), "ui" (interface panels and text backs),
// "uiCoin" (the coin counter's icon).
// An unknown name logs one line and gives "paint".
std::shared_ptr<vl::Material> material(vl::Engine& e, const std::string& name);

// Clips by name: "click", "crash", "coin", "pickup", "slider", "nitroBoost", "background".
// An unknown name logs one line and gives nullptr.
std::shared_ptr<vl::AudioClip> clip(vl::Engine& e, const std::string& name);

// A drawable on obj showing mesh with the named material.
vl::Drawable* addDrawable(vl::GameObject& obj, std::shared_ptr<vl::Mesh> mesh, const std::string& materialName);

}  // namespace vorland::content
