#include "design/ToolTips.h"

#include "design/Font.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace orvane::design::ToolTips {
namespace {

class Watch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        const QString text = widget->toolTip();
        if (text.isEmpty() || Qt::mightBeRichText(text)) {
            return false; // nothing to show, or the platform's own handling is right
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), wrapped(text), widget, QRect(),
                           widget->toolTipDuration());
        return true;
    }
};

} // namespace

void install() {
    static bool installed = false;
    if (installed || !QCoreApplication::instance()) {
        return;
    }
    installed = true;
    QToolTip::setFont(Font::meta());
    QCoreApplication::instance()->installEventFilter(new Watch(QCoreApplication::instance()));
}

QString wrapped(const QString& text) {
    // Rich text is word-wrapped by the tooltip at about eighty average characters at most,
    // and balanced to fewer when the text is short.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace orvane::design::ToolTips
