#pragma once
// The colours of the interface-layer screens (popups, overlay, toasts, the services gallery): the
// menus' dark blue boards, light text and their green, red, blue and amber buttons.

#include "platform/base/math.h"

namespace vorland::content::palette {

constexpr vl::Color kBackground{0.04f, 0.06f, 0.12f, 1};
constexpr vl::Color kDimmer{0.01f, 0.02f, 0.05f, 0.62f};
constexpr vl::Color kBoard{0.08f, 0.1f, 0.16f, 1};
constexpr vl::Color kBoardEdge{0.3f, 0.4f, 0.58f, 1};
constexpr vl::Color kInk{0.96f, 0.97f, 1, 1};
constexpr vl::Color kMuted{0.68f, 0.74f, 0.85f, 1};
constexpr vl::Color kGoGreen{0.13f, 0.62f, 0.3f, 1};
constexpr vl::Color kStopRed{0.82f, 0.18f, 0.16f, 1};
constexpr vl::Color kMenuBlue{0.16f, 0.46f, 0.93f, 1};
constexpr vl::Color kAmber{0.93f, 0.52f, 0.08f, 1};
constexpr vl::Color kViolet{0.55f, 0.36f, 0.85f, 1};
constexpr vl::Color kToast{0.05f, 0.06f, 0.1f, 0.97f};

}  // namespace vorland::content::palette
