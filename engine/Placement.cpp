/*
 * Turns a Placement into a compact JSON object and back. toJson writes the four numbers through
 * number() and the colour through rawValue. fromJson reads them through finiteNumber and
 * markColorFromRaw, and any missing, mistyped or unreadable field gives nothing. ordered_json
 * keeps the keys in the order they are written: centerX, centerY, opacity, sizePercent, color.
 */
#include "engine/Placement.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace orvane {

namespace {

// Whole numbers are stored without a fraction ("22", not "22.0"), as settings written by
// hand or by other tools expect; others in the shortest form that reads back exactly.
nlohmann::ordered_json number(double value) {
    // Above 2^53 not every whole number is exactly representable as a double, so such values stay
    // doubles. The limit also keeps the int64 cast in range.
    constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
    // For example, 22.0 is written as 22 and 0.84 stays a double. Both infinities and NaN fail
    // this test, but toJson has already refused those.
    if (value == std::trunc(value) && std::fabs(value) < exactIntegerLimit) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

// is_number accepts integer and floating JSON numbers alike, and both are read as double. The key
// being absent, a string or a null all give nothing.
std::optional<double> finiteNumber(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    const double value = it->get<double>();
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> Placement::toJson() const {
    for (double value : {centerX, centerY, opacity, sizePercent}) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    nlohmann::ordered_json object;
    object["centerX"] = number(centerX);
    object["centerY"] = number(centerY);
    object["opacity"] = number(opacity);
    object["sizePercent"] = number(sizePercent);
    object["color"] = std::string(rawValue(color));
    return object.dump();
}

std::optional<Placement> Placement::fromJson(std::string_view json) {
    // With exceptions off, a parse error yields a discarded value, which is not an object, so
    // malformed text ends up here as nothing.
    const auto object = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto centerX = finiteNumber(object, "centerX");
    const auto centerY = finiteNumber(object, "centerY");
    const auto opacity = finiteNumber(object, "opacity");
    const auto sizePercent = finiteNumber(object, "sizePercent");
    const auto colorIt = object.find("color");
    if (!centerX || !centerY || !opacity || !sizePercent || colorIt == object.end() ||
        !colorIt->is_string()) {
        return std::nullopt;
    }
    const auto color = markColorFromRaw(colorIt->get_ref<const std::string&>());
    if (!color) {
        return std::nullopt;
    }
    return Placement{*centerX, *centerY, *opacity, *sizePercent, *color};
}

} // namespace orvane
