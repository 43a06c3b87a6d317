#pragma once

#include <QWidget>

namespace orvane {

class AppearanceButton;
class IconButton;
struct Environment;

// The two round buttons in a screen's header: the help card, and light or dark.
class HeaderButtons : public QWidget {
    Q_OBJECT

public:
    explicit HeaderButtons(Environment& environment, QWidget* parent = nullptr);

    IconButton* helpButton() const { return help_; }
    AppearanceButton* appearanceButton() const { return appearance_; }

private:
    IconButton* help_;
    AppearanceButton* appearance_;
};

} // namespace orvane
