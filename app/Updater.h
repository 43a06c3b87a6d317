#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace orvane {

// The hook for a software-update framework: whether a user-initiated check is possible now,
// and the check itself. Where the package manager delivers updates (Linux) there is no
// framework, so no check is ever possible and the menu command stays disabled.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)

public:
    // A platform's update framework, started at once.
    class Framework {
    public:
        virtual ~Framework() = default;
        // Reports whether a check is possible, first the current value, then every change,
        // on the main thread.
        virtual void observeCanCheck(std::function<void(bool)> report) = 0;
        virtual void checkForUpdates() = 0;
    };

    explicit Updater(std::unique_ptr<Framework> framework = nullptr, QObject* parent = nullptr);
    ~Updater() override;

    bool canCheck() const { return canCheck_; }
    // The user asked for a check; nothing happens while none is possible.
    void checkForUpdates();

Q_SIGNALS:
    void canCheckChanged(bool canCheck);

private:
    void setCanCheck(bool canCheck);

    std::unique_ptr<Framework> framework_;
    bool canCheck_ = false;
};

} // namespace orvane
