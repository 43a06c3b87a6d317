#pragma once

#include "design/IconButton.h"

namespace orvane {

class AppearancePreference;

// Toggles between light and dark: a sun while the window is dark, a moon while it is light.
// It always stores a forced choice, never "system"; only the View menu returns to following
// the system.
class AppearanceButton : public design::IconButton {
    Q_OBJECT

public:
    explicit AppearanceButton(AppearancePreference& preference, QWidget* parent = nullptr);

private:
    void showScheme();

    AppearancePreference& preference_;
};

} // namespace orvane
