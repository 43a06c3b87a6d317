/*
 * Mirrors the update framework's reports into the canCheck property and emits canCheckChanged only
 * when the value actually changes. A user's check request reaches the framework only when one
 * exists and a check is possible.
 */
#include "app/Updater.h"

#include <QPointer>

namespace orvane {

Updater::Updater(std::unique_ptr<Framework> framework, QObject* parent)
    : QObject(parent)
    , framework_(std::move(framework)) {
    if (framework_) {
        // The QPointer drops reports that arrive after this Updater is destroyed.
        framework_->observeCanCheck([self = QPointer<Updater>(this)](bool canCheck) {
            if (self) {
                self->setCanCheck(canCheck);
            }
        });
    }
}

Updater::~Updater() = default;

void Updater::checkForUpdates() {
    if (framework_ && canCheck_) {
        framework_->checkForUpdates();
    }
}

void Updater::setCanCheck(bool canCheck) {
    if (canCheck == canCheck_) {
        return;
    }
    canCheck_ = canCheck;
    Q_EMIT canCheckChanged(canCheck);
}

} // namespace orvane
