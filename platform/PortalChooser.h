#pragma once

#include "session/Chooser.h"

#include <functional>

namespace orvane {

// The session's choosers through the freedesktop file-chooser portal, so that the desktop shows
// its own dialog, the same one every other application shows. Where no portal answers (no
// session bus, no portal, a portal error, another platform), the fallback chooses instead.
class PortalChooser : public Chooser {
public:
    using Fallback = std::function<std::optional<QString>(const ChooserRequest&)>;

    // Without a fallback, a file dialog.
    explicit PortalChooser(Fallback fallback = {});

    std::optional<QString> choose(const ChooserRequest& request) override;

private:
    Fallback fallback_;
};

} // namespace orvane
