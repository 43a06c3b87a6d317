#include "design/ButtonStyle.h"

#include "design/Metrics.h"

namespace orvane::design {

ButtonStyle::Colors ButtonStyle::colors(bool pressed, bool hovering) const {
    switch (kind) {
    case ButtonKind::primary:
        if (pressed) {
            return {Palette::accentDeep, Palette::paperRaised};
        }
        return {hovering ? Palette::accent : Palette::ink, Palette::paperRaised};
    case ButtonKind::secondary:
        if (pressed || hovering) {
            return {Palette::ink, Palette::paperRaised};
        }
        return {std::nullopt, Palette::ink};
    case ButtonKind::quiet:
        break;
    }
    return {std::nullopt, Palette::accentDeep};
}

qreal ButtonStyle::paddingX() const {
    return kind == ButtonKind::quiet ? Metrics::quietPaddingX : Metrics::buttonPaddingX;
}

qreal ButtonStyle::paddingY() const {
    return kind == ButtonKind::quiet ? Metrics::quietPaddingY : Metrics::buttonPaddingY;
}

qreal ButtonStyle::lift() const {
    return kind == ButtonKind::quiet ? 0 : Metrics::buttonLift;
}

} // namespace orvane::design
