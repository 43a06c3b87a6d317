#pragma once

namespace orvane {

// A 2-D affine map in a top-left, y-down space:
//   x' = a * x + c * y + tx
//   y' = b * x + d * y + ty
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    struct Point {
        double x = 0;
        double y = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace orvane
