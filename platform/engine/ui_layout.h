#pragma once
// UiVerticalLayout: stacks the active child rectangles of its object from the top down, each
// centred across, with padding above the first and spacing between them, and makes its own
// rectangle as tall as the stack (sizeDelta.y) so a scroll view knows how far it scrolls.
// Each child is anchored and pivoted at its parent's top centre; its own size stays its own.
// Runs when enabled and in update, before the scroll views place their content in late update.

#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace vl {

class GameObject;
class UiRect;

// A new UiRect on g with those anchors, pivot, anchored position and size (canvas units).
UiRect* addUiRect(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size);

class UiVerticalLayout : public Behaviour<UiVerticalLayout> {
public:
    float padding = 0;  // canvas units above the first child and below the last
    float spacing = 0;  // canvas units between two children

    void onEnable() override { arrange(); }  // laid out before the first frame it is seen in
    void update() override { arrange(); }
    // Lays the children out now.
    void arrange();
};

}  // namespace vl
