#pragma once

#include <QRect>
#include <QSize>

// Where the window's controls are.
namespace layout {

// The layout is fixed in pixels at 96 dpi; nothing is anchored, so resizing moves nothing.
constexpr QSize clientSize{353, 390};
constexpr QRect openRect{279, 43, 65, 25};
constexpr QRect portRect{279, 16, 65, 21};
constexpr QRect closeRect{279, 74, 65, 25};
constexpr QRect sendAllRect{280, 121, 65, 27};
constexpr QRect clearAllRect{279, 154, 65, 25};

constexpr int groupLeft = 8;
constexpr int groupTop = 8;
constexpr int groupPitch = 95;
constexpr QSize groupSize{265, 89};
constexpr int columnLeft = 8;
constexpr int columnPitch = 63;
constexpr int valueTop = 24;
constexpr int buttonTop = 51;
constexpr QSize valueSize{57, 21};
constexpr QSize buttonSize{57, 25};

} // namespace layout
