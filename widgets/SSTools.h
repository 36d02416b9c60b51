#pragma once
// Toasts: a short message at the top or the bottom of the screen that removes itself after one,
// two or three seconds of game time. Static operations only; several toasts may show at once.
//
// ShowMessage sets the text and the placement on the "Message" template itself (the root's first
// child is the panel; the panel's first child's first child carries the text), then copies it to
// the top level of the current scene and destroys the copy after the chosen lifetime. A missing
// template, or one without those parts, is one log line and no toast.

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace vorland {

class SSTools {
public:
    enum class Time { threeSecond = 0, twoSecond = 1, oneSecond = 2 };
    enum class Position { top = 0, bottom = 1 };

    static constexpr const char* kTemplatePath = "Message";
    static constexpr float kEdgeOffset = 100;

    static void ShowMessage(vl::Engine& e, const std::string& msg, Position position, Time time);
    // top: anchors (0.5, 1), anchored position (0.5, -100); anything else: anchors (0.5, 0),
    // anchored position (0.5, 100). The horizontal offset is 0.5 units, not 0.
    static void SetPosition(vl::UiRect& rect, Position position);
    // Destroys the clone after 1 s (oneSecond), 2 s (twoSecond) or 3 s (threeSecond, any other).
    static void RemoveClone(vl::Engine& e, vl::GameObject* clone, Time time);
    static float lifetime(Time time);
};

}  // namespace vorland
