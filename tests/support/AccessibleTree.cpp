/*
 * Walks a widget tree from a root and collects one text line for each widget or non-widget part
 * whose accessible interface has no role or, where one is needed, no name. walk recurses through
 * the shown children that are not windows. check skips decorative widgets and layout boxes, then
 * tests the widget's interface and its object-less children with checkInterface. describe labels
 * each line. All results go into one list passed by reference.
 */
#include "support/AccessibleTree.h"

#include "design/Accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QWidget>
#include <typeinfo>

namespace orvane::test {
namespace {

// Container roles, the only ones excused from needing a name.
bool onlyHoldsOthers(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Pane:
    case QAccessible::ToolBar:
    case QAccessible::ScrollBar:
    case QAccessible::Window:
    case QAccessible::Dialog:
        return true;
    default:
        return false;
    }
}

// A plain QWidget, which draws nothing, such as a box that lays out others or keeps room; a
// subclass without a meta-object of its own that lays out others; or a scrolling frame.
bool isLayoutBox(const QWidget* widget) {
    if (typeid(*widget) == typeid(QWidget) || qobject_cast<const QAbstractScrollArea*>(widget)) {
        return true;
    }
    // A subclass without its own meta-object that has neither a layout nor child widgets is
    // treated as drawing something, so it is checked.
    return widget->metaObject() == &QWidget::staticMetaObject &&
           (widget->layout() || !widget->findChildren<QWidget*>().isEmpty());
}

// Labels a widget by its class plus the first ancestor that is not a layout box, such as "QLabel
// in QDialog"; with no such ancestor, the class alone.
QString describe(const QWidget* widget) {
    QString path = QString::fromLatin1(widget->metaObject()->className());
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (!isLayoutBox(up)) {
            path += QStringLiteral(" in ") + QString::fromLatin1(up->metaObject()->className());
            break;
        }
    }
    return path;
}

void checkInterface(QAccessibleInterface* face, const QString& what, QStringList& gaps) {
    const QAccessible::Role role = face->role();
    // The role and name checks exclude each other, so an interface without a role gets only the
    // role line. A name of only spaces counts as missing.
    if (role == QAccessible::NoRole || role == QAccessible::Client) {
        gaps << what + QStringLiteral(": no role");
    } else if (!onlyHoldsOthers(role) && face->text(QAccessible::Name).trimmed().isEmpty()) {
        gaps << what + QStringLiteral(": no name");
    }
}

void check(QWidget* widget, QStringList& gaps) {
    // A skipped widget is not reported, but walk still visits its children.
    if (design::Accessibility::isDecorative(widget) || isLayoutBox(widget)) {
        return;
    }
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face) {
        gaps << describe(widget) + QStringLiteral(": no interface");
        return;
    }
    checkInterface(face, describe(widget), gaps);
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* part = face->child(i);
        // Children backed by an object are left to walk, which avoids reporting them twice. Only
        // parts with no object are checked here, each labelled by its child index.
        if (part && !part->object()) {
            checkInterface(part, describe(widget) + QStringLiteral(" part %1").arg(i), gaps);
        }
    }
}

void walk(QWidget* widget, QStringList& gaps) {
    check(widget, gaps);
    // Only direct children, recursively. The root is checked even when it is hidden or a window.
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden parts are not there for anyone; other windows are walked on their own.
        if (!child->isWindow() && !child->isHidden()) {
            walk(child, gaps);
        }
    }
}

} // namespace

QStringList accessibilityGaps(QWidget* root) {
    QStringList gaps;
    walk(root, gaps);
    return gaps;
}

} // namespace orvane::test
