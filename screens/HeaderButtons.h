#pragma once

#include <QWidget>

namespace orvane {

class AppearanceButton;
namespace design {
class IconButton;
} // namespace design
struct Environment;

// The two round buttons in a screen's header: the help card, and light or dark.
class HeaderButtons : public QWidget {
    Q_OBJECT

public:
    explicit HeaderButtons(Environment& environment, QWidget* parent = nullptr);

    design::IconButton* helpButton() const { return help_; }
    AppearanceButton* appearanceButton() const { return appearance_; }

private:
    design::IconButton* help_;
    AppearanceButton* appearance_;
};

} // namespace orvane
