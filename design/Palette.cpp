/*
 * Resolves a token against Theme's scheme at call time.
 */
#include "design/Palette.h"

#include "design/Theme.h"

namespace orvane::design::Palette {

QColor color(Token token) {
    return token.resolved(Theme::instance().scheme());
}

} // namespace orvane::design::Palette
