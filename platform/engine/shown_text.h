#pragma once
// The text an object shows: its TextMesh (world text) or, without one, its UiText (interface
// text). A missing object, or one with neither, is skipped. The text keeps its capacity, so
// rewriting a short number every frame allocates nothing.
//
// Numbers are plain decimal without grouping. Rounded floats go half to even; one of 1e15 or more
// in size shows the shortest text of the rounded double (1e20f: "100000002004087734272"), and an
// infinity or NaN shows "inf", "-inf" or "nan".

#include <cstdint>
#include <string_view>

#include "platform/engine/handle.h"

namespace vl {

void setShownText(GameObject* obj, std::string_view text);
void setShownText(const ObjectRef& obj, std::string_view text);
// value followed by suffix, e.g. setShownNumber(label, 12, " m") shows "12 m".
void setShownNumber(const ObjectRef& obj, int64_t value, std::string_view suffix = {});
void setShownRounded(const ObjectRef& obj, float value, std::string_view suffix = {});
// What the object shows; empty when it shows nothing.
std::string_view shownText(const ObjectRef& obj);

}  // namespace vl
