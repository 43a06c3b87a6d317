/*
 * Keeps the user's lasting choices in a QSettings store, one key per choice. Each getter gives an
 * empty optional when its key is missing or holds the wrong type, so the caller falls back to its
 * own default. The two choice types go in as their raw words, and the placement goes in as JSON
 * bytes. Without a given store, the user's native-format store for "Orvane" is opened.
 */
#include "session/Settings.h"

namespace orvane {

namespace {

namespace key {
constexpr auto folderPath = "folderPath";
constexpr auto svgPath = "svgPath";
constexpr auto outputPath = "outputPath";
constexpr auto namePattern = "namePattern";
constexpr auto clashPolicy = "clashPolicy";
constexpr auto jpegCopies = "jpegCopies";
constexpr auto snapMode = "snapMode";
constexpr auto gridStep = "gridStep";
constexpr auto placement = "placement";
constexpr auto helpSeen = "helpSeen";
} // namespace key

QString word(std::string_view raw) {
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

Settings::Settings(std::unique_ptr<QSettings> store)
    : store_(std::move(store)) {
    // A null store passed in is replaced here, so store_ is never null after construction.
    if (!store_) {
        store_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Orvane"), QStringLiteral("Orvane"));
    }
}

std::optional<QString> Settings::text(const char* key) const {
    const QVariant v = store_->value(key);
    // Only a stored string counts; a number or list under a text key reads as absent rather than
    // being converted.
    if (v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<QString> Settings::folderPath() const {
    return text(key::folderPath);
}

std::optional<QString> Settings::svgPath() const {
    return text(key::svgPath);
}

std::optional<QString> Settings::outputPath() const {
    return text(key::outputPath);
}

std::optional<QString> Settings::namePattern() const {
    return text(key::namePattern);
}

std::optional<JpegCopies> Settings::jpegCopies() const {
    const auto raw = text(key::jpegCopies);
    // The stored word goes to jpegCopiesFromRaw, whose optional result is returned as it is.
    return raw ? jpegCopiesFromRaw(raw->toStdString()) : std::nullopt;
}

std::optional<ClashPolicy> Settings::clashPolicy() const {
    const auto raw = text(key::clashPolicy);
    return raw ? clashPolicyFromRaw(raw->toStdString()) : std::nullopt;
}

std::optional<QString> Settings::snapMode() const {
    return text(key::snapMode);
}

std::optional<double> Settings::gridStep() const {
    const QVariant v = store_->value(key::gridStep);
    bool ok = false;
    const double step = v.toDouble(&ok);
    // An absent key gives an invalid QVariant, and text such as "abc" gives ok false; both read as
    // absent, while the text "12.5" reads as 12.5.
    return v.isValid() && ok ? std::optional(step) : std::nullopt;
}

std::optional<Placement> Settings::placement() const {
    const QVariant v = store_->value(key::placement);
    // Bytes and strings are both accepted, and either one is handed to Placement::fromJson as
    // bytes.
    if (v.typeId() != QMetaType::QByteArray && v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return Placement::fromJson(v.toByteArray().toStdString());
}

bool Settings::helpSeen() const {
    // A missing key reads as false, so the help card shows until setHelpSeen is called.
    return store_->value(key::helpSeen, false).toBool();
}

void Settings::setFolderPath(const QString& path) {
    store_->setValue(key::folderPath, path);
}

void Settings::setSvgPath(const QString& path) {
    store_->setValue(key::svgPath, path);
}

void Settings::setOutputPath(const QString& path) {
    // Removing the key makes outputPath() read as absent afterwards, not as an empty path.
    if (path.isEmpty()) {
        store_->remove(key::outputPath);
    } else {
        store_->setValue(key::outputPath, path);
    }
}

void Settings::setNamePattern(const QString& pattern) {
    store_->setValue(key::namePattern, pattern);
}

void Settings::setJpegCopies(JpegCopies copies) {
    // Written as a string so that text() reads it back through the same type check.
    store_->setValue(key::jpegCopies, word(rawValue(copies)));
}

void Settings::setClashPolicy(ClashPolicy policy) {
    store_->setValue(key::clashPolicy, word(rawValue(policy)));
}

void Settings::setSnapMode(const QString& word) {
    store_->setValue(key::snapMode, word);
}

void Settings::setGridStep(double step) {
    store_->setValue(key::gridStep, step);
}

void Settings::setPlacement(const Placement& placement) {
    // When toJson gives nothing, the placement stored before is kept.
    if (const auto json = placement.toJson()) {
        store_->setValue(key::placement, QByteArray::fromStdString(*json));
    }
}

void Settings::setHelpSeen() {
    store_->setValue(key::helpSeen, true);
}

} // namespace orvane
