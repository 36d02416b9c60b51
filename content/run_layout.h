#pragma once
// The numbers and names that the run scenes' data is laid out by, shared with the scene tests and
// the autopilot.
//
// The road runs along +z. The player car starts at (0, 0, kCarStartZ), where the distance reads
// 0 m. Two road blocks, each kRoadBlockLength long and pointing at each other, lie end to end:
// block A from kFirstBlockStartZ, block B right after it. Each block has a thin trigger slab
// kTriggerInset units past its start (far enough in that the road behind the camera is gone from
// view before the other block leaps), and the car starts past A's slab, so the first leap happens
// when the car enters B: A then jumps 2 x kRoadBlockLength ahead, to B's end.

#include <string_view>

namespace vorland::content {

// --- scenes ---------------------------------------------------------------------------------------
constexpr std::string_view kHighwayScene = "highWayGameplay";  // build index 2
constexpr std::string_view kCityScene = "cityGameplay";        // build index 3
constexpr int kHighwayBuildIndex = 2;
constexpr int kCityBuildIndex = 3;

// --- layers ---------------------------------------------------------------------------------------
// The interface layer: drawn only by the interface camera, never by the main camera.
constexpr int kUiLayer = 5;

// --- road -----------------------------------------------------------------------------------------
constexpr float kCarStartZ = -1104.015f;
constexpr float kRoadBlockLength = 5565.814f / 2;  // 2782.907: two blocks leap by 5565.814
constexpr float kFirstBlockStartZ = kCarStartZ - 100;
constexpr float kTriggerInset = 60;
constexpr float kRoadHalfWidth = 32;     // asphalt from -32 to 32 (traffic spreads over -27..27)
constexpr float kShoulderWidth = 4;      // gravel or kerb beyond each edge
constexpr int kLaneCount = 5;            // painted lanes across the asphalt
constexpr float kDashRepeat = 32;        // lane lines: a dash over the first half of every 32 units
constexpr float kCarLimit = 28;          // the player cars' lateral limits are -28..28

// --- cameras --------------------------------------------------------------------------------------
// Where the interface rig sits: far below the road, out of reach of the main camera and of rays.
constexpr float kUiRigY = -5000;
constexpr float kMainCameraFar = 1700;  // trees appear 1320 ahead of the car

// --- resources (templates built once per engine) --------------------------------------------------
constexpr std::string_view kPlayerCarPaths[] = {"Run/Cars/Hunter", "Run/Cars/Eagle", "Run/Cars/Racer",
                                                "Run/Cars/Racer-X", "Run/Cars/F1-Car", "Run/Cars/Truck"};
constexpr int kPlayerCarCount = 6;

}  // namespace vorland::content
