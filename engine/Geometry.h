#pragma once

namespace orvane {

// A size in pixels or points. Photo sizes are upright (orientation applied).
struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle with its origin at the top-left, y downward.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace orvane
