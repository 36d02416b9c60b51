#pragma once
// Procedural artwork for interface panels: rounded boxes, discs, a tick and a cross, painted
// once as textures (anti-aliased edges, white or the given colours, alpha outside the shape 0),
// and a helper that builds a rounded box of the interface layer.
//
// A rounded box is one UiImage whose texture is painted at the box's own size in canvas units, so
// the corners stay round at every screen size (the canvas scales both axes alike).

#include <memory>
#include <string>

#include "platform/base/math.h"
#include "platform/engine/ui.h"

namespace vl {

struct Texture;
class Engine;
class GameObject;

// A rectangle of w x h pixels with corners of the given radius, filled with `fill`, with a border
// of borderWidth pixels in `border` (0: none). w and h are clamped to 2..2048.
std::shared_ptr<Texture> roundedBoxTexture(int w, int h, float radius, Color fill, Color border = {0, 0, 0, 0},
                                           float borderWidth = 0);
// A white disc filling a size x size texture (tinted by the image colour).
std::shared_ptr<Texture> discTexture(int size);
// A white tick mark and a white cross on a transparent size x size texture.
std::shared_ptr<Texture> tickTexture(int size);
std::shared_ptr<Texture> crossTexture(int size);

// Interface nodes: an object with a UiRect under parent (nullptr: a root of the canvas).
GameObject* uiNode(Engine& e, const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 pivot, Vec2 position, Vec2 size);
// A node centred on its parent's centre, offset by position.
GameObject* uiCentred(Engine& e, const std::string& name, GameObject* parent, Vec2 position, Vec2 size);
// A node filling its parent, inset by `inset` units on every side.
GameObject* uiFill(Engine& e, const std::string& name, GameObject* parent, float inset = 0);
UiImage* uiImage(GameObject& g, Color c, std::shared_ptr<Texture> texture = nullptr, bool takesPointer = true);
UiText* uiText(GameObject& g, const std::string& s, float size, Color c, UiAlign align = UiAlign::Center);
// The first live child of g, nullptr if none (or no g): the steps of the templates' fixed paths.
GameObject* firstChild(GameObject* g);
// The live copy of the template at `path` kept in `field`: the one there while it lives, else a new
// copy at the top level of the current scene named `name` and stored in `field`. nullptr (with the
// engine's one log line) when there is no such template.
GameObject* liveCopy(Engine& e, ObjectRef& field, const char* path, const char* name);
// A rounded-box image on g, painted at g's size (its UiRect's sizeDelta, rounded to pixels).
UiImage* uiRoundedBox(GameObject& g, float radius, Color fill, Color border = {0, 0, 0, 0}, float borderWidth = 0,
                      bool takesPointer = true);

}  // namespace vl
