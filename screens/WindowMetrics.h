#pragma once

#include <QSize>

// The window's content, in points: the size it opens at and the least it can be made, at which
// every screen still shows all of its text.
namespace orvane::window {

inline constexpr QSize defaultContent{1360, 900};
inline constexpr QSize leastContent{1000, 640};

} // namespace orvane::window
