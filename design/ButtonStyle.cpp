/*
 * Maps each ButtonKind to its colour tokens in each state, and to its padding and lift taken from
 * Metrics; quiet buttons get their own padding and no lift.
 */
#include "design/ButtonStyle.h"

#include "design/Metrics.h"

namespace orvane::design {

ButtonStyle::Colors ButtonStyle::colors(bool pressed, bool hovering) const {
    switch (kind) {
    case ButtonKind::primary:
        if (pressed) {
            return {Palette::accentStrong, Palette::surface};
        }
        return {hovering ? Palette::accent : Palette::foreground, Palette::surface};
    case ButtonKind::secondary:
        if (pressed || hovering) {
            return {Palette::foreground, Palette::surface};
        }
        return {std::nullopt, Palette::foreground};
    case ButtonKind::quiet:
        // Quiet breaks out to the shared return below: no fill and accentStrong text in every
        // state, with hover shown only by its underline.
        break;
    }
    return {std::nullopt, Palette::accentStrong};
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
