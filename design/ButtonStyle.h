#pragma once

#include "design/Palette.h"

#include <optional>

namespace orvane::design {

enum class ButtonKind { primary, secondary, quiet };

// How a Button of each kind looks: its colours in each state, its padding, and whether it has
// a border, lifts while hovered or underlines its title instead.
struct ButtonStyle {
    ButtonKind kind = ButtonKind::primary;

    struct Colors {
        std::optional<Token> fill; // none: transparent
        Token text;
    };
    Colors colors(bool pressed, bool hovering) const;

    qreal paddingX() const;
    qreal paddingY() const;
    bool bordered() const { return kind != ButtonKind::quiet; }
    bool underlinesWhenHovered() const { return kind == ButtonKind::quiet; }
    // How far the face rises while hovered; the button keeps that much room above and below.
    qreal lift() const;
};

} // namespace orvane::design
