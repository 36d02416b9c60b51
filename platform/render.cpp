// Placeholder until the renderer model lands.
#include "platform/engine.h"
namespace vl {
Renderer::Renderer(Engine& e) : engine_(e) {}
Renderer::~Renderer() = default;
Camera* Renderer::mainCamera() const { return nullptr; }
void Renderer::updateVisibility() {}
void Renderer::render() {}
void Drawable::onDisable() {}
}
