/*
 * Gives assistive tools interfaces for the look's self-drawn widgets through one factory that Qt
 * asks for each object. A Segmented becomes a grouping whose children are per-segment radio-button
 * interfaces, made lazily and registered in Qt's cache by id. Any other widget carrying the role
 * property gets a RoleInterface, which falls back to the widget's "text" property when no name or
 * value was set. Widgets with neither return nullptr and are left to Qt's other factories. The
 * helpers below only set or read dynamic properties, so setRole must run before anything first
 * asks for the widget's interface.
 */
#include "design/Accessibility.h"

#include "design/Metrics.h"
#include "design/Segmented.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

namespace orvane::design::Accessibility {
namespace {

// Property names shared by the helpers and the factory; the role is stored as an int, and an unset
// property (an invalid QVariant) means no custom interface.
constexpr const char* roleProperty = "orvaneAccessibleRole";
constexpr const char* decorativeProperty = "orvaneDecorative";

// A widget that draws itself, with the role it was given.
class RoleInterface : public QAccessibleWidget {
public:
    RoleInterface(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // A field's value is the text it shows; anything else is named by it.
        const bool field = role() == QAccessible::EditableText;
        // Example: an EditableText with an empty Value reports its "text" property as its value
        // while its Name stays empty for its owner to set; a StaticText with no accessibleName is
        // named by its "text".
        if (text.isEmpty() && kind == (field ? QAccessible::Value : QAccessible::Name)) {
            text = widget()->property("text").toString();
        }
        return text;
    }
};

// One segment of a segmented control: a radio button, checked while its option is selected.
class SegmentInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentInterface(Segmented* control, int index)
        : control_(control)
        , index_(index) {}

    // Valid only while the control is alive (the QPointer clears when it is destroyed) and the
    // index is still below its option count.
    bool isValid() const override { return control_ && index_ < control_->options().size(); }
    // A segment has no QObject of its own, so the parent link goes through the control's interface
    // instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(control_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? control_->title(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    // Lays the control out at its current size and line width and maps this segment's local
    // rectangle to screen coordinates; an index with no segment gets value()'s default, an empty
    // rectangle.
    QRect rect() const override {
        const QRectF local = control_->geometry(QRectF(control_->rect()), Metrics::lineWidth())
                                 .segments.value(index_);
        return QRect(control_->mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    // Checked follows the selection; disabled and invisible mirror the whole control, since a
    // segment has no widget of its own.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.checkable = true;
        state.checked = control_->selectedIndex() == index_;
        state.disabled = !control_->isEnabled();
        state.invisible = !control_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Pressing picks this option, and does nothing while the control is disabled.
        if (name == pressAction() && control_->isEnabled()) {
            control_->pick(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<Segmented> control_;
    int index_;
};

// A segmented control: a group, named by its owner, of one radio button per option.
class SegmentedInterface : public QAccessibleWidget {
public:
    // One id slot per option, 0 meaning not yet made; the count is set here and never resized
    // afterwards.
    explicit SegmentedInterface(Segmented* control)
        : QAccessibleWidget(control, QAccessible::Grouping)
        , segments_(static_cast<std::size_t>(control->options().size()), 0) {}

    // Only ids that were registered are removed from Qt's cache, which deletes the
    // SegmentInterface objects it owns.
    ~SegmentedInterface() override {
        for (const QAccessible::Id id : segments_) {
            if (id) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }

    int childCount() const override { return static_cast<int>(segments_.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // A reference into the mutable cache so that a newly made segment's id is stored; later
        // calls return the same registered interface.
        QAccessible::Id& id = segments_[static_cast<std::size_t>(index)];
        if (!id) {
            auto* segment = new SegmentInterface(static_cast<Segmented*>(widget()), index);
            id = QAccessible::registerAccessibleInterface(segment);
        }
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compares only segments already made; one never made cannot be the interface asked about.
        for (std::size_t i = 0; i < segments_.size(); ++i) {
            if (segments_[i] && QAccessible::accessibleInterface(segments_[i]) == child) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        const int selected = static_cast<Segmented*>(widget())->selectedIndex();
        // The selected segment counts as focused only while the control itself has keyboard focus
        // and the selected index is not negative.
        return widget()->hasFocus() && selected >= 0 ? child(selected) : nullptr;
    }

private:
    // Made when a tool first asks for them; the cache owns them once registered.
    mutable std::vector<QAccessible::Id> segments_;
};

QAccessibleInterface* interfaceFor(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        return nullptr;
    }
    // Segmented is tested first, so it gets the group interface even if a role property was also
    // set on it.
    if (auto* segmented = qobject_cast<Segmented*>(widget)) {
        return new SegmentedInterface(segmented);
    }
    // A widget without the property returns nullptr, leaving it to Qt's other factories and
    // built-in interfaces.
    const QVariant role = widget->property(roleProperty);
    if (role.isValid()) {
        return new RoleInterface(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

} // namespace

void install() {
    // The function-local static runs the lambda once, thread-safely in C++11 and later, so
    // repeated install calls register the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(&interfaceFor);
        return true;
    }();
    (void)installed;
}

void setRole(QWidget* widget, QAccessible::Role role) {
    // Stored as an int so the factory can cast it back; it only affects interfaces not yet made.
    widget->setProperty(roleProperty, static_cast<int>(role));
}

void setDecorative(QWidget* widget, QAccessible::Role role) {
    setRole(widget, role);
    // The flag is set beside the role; isDecorative reads it back as false when it was never set.
    widget->setProperty(decorativeProperty, true);
}

bool isDecorative(const QWidget* widget) {
    return widget->property(decorativeProperty).toBool();
}

void textChanged(QWidget* widget) {
    // Only widgets without an explicit accessibleName take their name from the text they show, so
    // only those announce a change, and only while some tool is listening.
    if (QAccessible::isActive() && widget->accessibleName().isEmpty()) {
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace orvane::design::Accessibility
