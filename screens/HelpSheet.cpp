/*
 * Builds the help card as a Panel stacked from a header, the numbered steps, a hairline, the keys
 * table and a footer, and centres it on a widget that paints a dimmed scrim over its whole area.
 * The sheet follows its parent's size through an event filter. Return, Enter and Escape are
 * claimed from shortcuts, both on the Got It button and on the sheet, so they reach keyPressEvent.
 * accept() records in the session that help was seen and then calls finish(); reject() only
 * finishes. finish() hides the sheet, emits finished() and, when the sheet deletes on close,
 * queues its deletion. The step texts and key rows are fixed lists, and keyWidgets_ keeps the
 * table's widgets for callers.
 */
#include "screens/HelpSheet.h"

#include "design/Accessibility.h"
#include "design/Brand.h"
#include "design/Button.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/Label.h"
#include "design/Metrics.h"
#include "design/NumberLabel.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/TextLabel.h"
#include "design/Theme.h"
#include "screens/Layouts.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The help card, in points.
namespace help {
constexpr qreal width = 640;
constexpr qreal padding = 24;
constexpr qreal radius = 10;
constexpr qreal blockSpacing = 16;
constexpr qreal stepSpacing = 10;
constexpr qreal stepColumnGap = 14;
constexpr qreal stepNumberTop = 3;
constexpr qreal stepTextSpacing = 4;
constexpr qreal keyLineSpacing = 2;
constexpr qreal keyColumnGap = 12;
constexpr qreal keyColumnWidth = 118;
} // namespace help

} // namespace

HelpSheet::HelpSheet(Session& session, QWidget* parent)
    : QWidget(parent)
    , session_(session) {
    design::Accessibility::setRole(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Orvane Help"));
    card_ =
        new design::Panel(design::Palette::background, design::Palette::foreground, help::radius);
    auto* layout = column(card_, help::blockSpacing);
    layout->setContentsMargins(points(help::padding), points(help::padding), points(help::padding),
                               points(help::padding));
    layout->addWidget(header());
    layout->addWidget(stepsBlock());
    layout->addWidget(new design::Hairline);
    layout->addWidget(keysBlock());
    layout->addWidget(footer());

    // A fixed width; the height is whatever the wrapped texts need, so none is cut.
    const int w = points(help::width);
    // This must run after every block has been added, since the height counts the word-wrapped
    // texts laid out at the card's width.
    card_->setFixedSize(w, layout->totalHeightForWidth(w));
    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(card_, 0, Qt::AlignCenter);

    // Without a parent the sheet is sized only by its own layout and follows nothing.
    if (parent) {
        setGeometry(parent->rect());
        // The filter lets eventFilter resize the backdrop whenever the parent resizes.
        parent->installEventFilter(this);
    }
    // Return and Escape belong to the sheet while it is up, before any shortcut of the screen
    // beneath takes them.
    gotIt_->installEventFilter(this);

    // gotIt_ exists only once footer() has run above, so this connection and the button's filter
    // must come after the layout is built.
    connect(gotIt_, &QAbstractButton::clicked, this, &HelpSheet::accept);
}

void HelpSheet::open() {
    if (parentWidget()) {
        // The backdrop is fitted to the parent's current area again, as in the constructor.
        setGeometry(parentWidget()->rect());
    }
    show();
    // Raising the sheet puts the backdrop above its siblings, so it covers the screen's content.
    raise();
    gotIt_->setFocus(Qt::OtherFocusReason);
}

void HelpSheet::accept() {
    // The session is updated before finish() emits finished(), so listeners already see the help
    // recorded as seen.
    session_.confirmHelpSeen();
    finish();
}

void HelpSheet::reject() {
    finish();
}

void HelpSheet::finish() {
    // A second close, such as Escape after a click, does nothing: finished() is emitted once per
    // showing and no second deletion is queued.
    if (isHidden()) {
        return;
    }
    hide();
    Q_EMIT finished();
    if (testAttribute(Qt::WA_DeleteOnClose)) {
        // Gone as soon as control is back in the event loop, by its parent's hand, so that the
        // sheet is never deleted while its own button's click is still being handled.
        QObject* context = parent() ? parent() : QCoreApplication::instance();
        QMetaObject::invokeMethod(
            context, [sheet = QPointer<HelpSheet>(this)] { delete sheet.data(); },
            Qt::QueuedConnection);
    }
}

bool HelpSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == gotIt_ && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool HelpSheet::event(QEvent* event) {
    // The same claim applies when the sheet itself has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void HelpSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A click emits clicked(), so the connection to accept() runs just as it does for the
        // mouse.
        gotIt_->click();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        // Nothing reaches the screen beneath while the sheet is up.
        event->accept();
        break;
    }
}

void HelpSheet::mousePressEvent(QMouseEvent* event) {
    // The backdrop takes clicks, so the screen beneath is out of reach while the sheet is up.
    event->accept();
}

bool HelpSheet::focusNextPrevChild(bool) {
    // Tab stays on the sheet.
    gotIt_->setFocus(Qt::TabFocusReason);
    return true;
}

const std::vector<HelpSheet::Step>& HelpSheet::steps() {
    // The list is built once on the first call and returned by reference for the life of the
    // program.
    static const std::vector<Step> steps{
        {QStringLiteral("01"), QStringLiteral("Open"),
         QStringLiteral(
             "Choose the folder of photos and the SVG mark. Stamped copies go to a sibling "
             "folder named after the input unless you pick another. Filenames follow the "
             "pattern; {name} keeps the original, {n} numbers the run, {date} is the capture "
             "date, {folder} is the input folder.")},
        {QStringLiteral("02"), QStringLiteral("Place"),
         QStringLiteral(
             "Drag the mark anywhere on the photo. Size is a share of the photo's short edge, "
             "so it scales with the photo. Auto picks white or black from what is under the "
             "mark; Invert draws the opposite of every pixel beneath it. Grid snaps the mark's "
             "center or nearest edge to the lines so margins match from photo to photo. Center "
             "pulls the mark onto the photo's midlines when it comes close, for a bottom-center "
             "mark.")},
        {QStringLiteral("03"), QStringLiteral("Stamp"),
         QStringLiteral(
             "Return writes the copy and moves on, carrying the placement with it. Go back and "
             "stamp again to replace a copy. The original is never touched, and its metadata "
             "and color profile ride along into the copy.")},
    };
    return steps;
}

std::vector<HelpSheet::KeyRow> HelpSheet::keys(bool macSymbols) {
    const QString command = macSymbols ? QStringLiteral("\u2318") : QStringLiteral("Ctrl");
    const QString shift = macSymbols ? QStringLiteral("\u21E7") : QStringLiteral("Shift");
    const auto with = [](const QString& modifier, const QString& key) {
        // For example, ("Ctrl", "Left") gives "Ctrl Left".
        return modifier + u' ' + key;
    };
    // These rows are returned by value, since they depend on macSymbols.
    return {
        {QStringLiteral("Return"), QStringLiteral("Stamp this photo and show the next")},
        {with(command, QStringLiteral("Left")), QStringLiteral("Back one photo")},
        {with(command, QStringLiteral("Right")), QStringLiteral("Skip without writing")},
        {QStringLiteral("Arrows"), QStringLiteral("Nudge one pixel, or one cell on the grid")},
        {with(shift, QStringLiteral("Arrows")), QStringLiteral("Nudge ten pixels")},
        {with(shift, QStringLiteral("Drag")), QStringLiteral("Move along one axis only")},
        // One row for both pairs, so that the card keeps within the least window.
        {QStringLiteral("[ ] and - ="),
         QStringLiteral("Opacity and size down and up; size by ten with ") + shift},
        {QStringLiteral("C"), QStringLiteral("Cycle Auto, White, Black, Invert")},
        {QStringLiteral("G"), QStringLiteral("Cycle Free, Grid, Center placement")},
        {with(command, QStringLiteral("Z")), QStringLiteral("Undo a placement change")},
    };
}

QWidget* HelpSheet::header() {
    auto* block = new QWidget;
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new design::Brand, 0, Qt::AlignVCenter);
    // The stretch pushes the "How it works" label to the right edge.
    row->addStretch(1);
    row->addWidget(
        new design::Label(QStringLiteral("How it works"), design::Palette::secondaryForeground), 0,
        Qt::AlignVCenter);
    return block;
}

QWidget* HelpSheet::stepsBlock() {
    auto* block = new QWidget;
    auto* layout = column(block, help::stepSpacing);
    for (const Step& step : steps()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(points(help::stepColumnGap));
        auto* number =
            new design::NumberLabel(step.number, design::Font::label(), design::Palette::accent);
        auto* numberBox = new QVBoxLayout;
        // The top margin moves the number down toward the title's line, and the stretch keeps it
        // at the top when the text wraps to several lines.
        numberBox->setContentsMargins(0, points(help::stepNumberTop), 0, 0);
        numberBox->addWidget(number);
        numberBox->addStretch(1);
        row->addLayout(numberBox);
        auto* words = new QVBoxLayout;
        words->setSpacing(points(help::stepTextSpacing));
        words->addWidget(
            new design::TextLabel(step.title, design::Font::ui(), design::Palette::foreground));
        auto* text = new design::TextLabel(step.text, design::Font::meta(),
                                           design::Palette::secondaryForeground);
        // Wrapping makes the card's height depend on its width, which the constructor accounts
        // for.
        text->setWordWrap(true);
        words->addWidget(text);
        // Stretch 1 gives the text column all the width left after the number.
        row->addLayout(words, 1);
        layout->addLayout(row);
    }
    return block;
}

QWidget* HelpSheet::keysBlock() {
    auto* block = new QWidget;
    auto* layout = column(block, help::keyLineSpacing);
    layout->addWidget(
        new design::Label(QStringLiteral("Keys"), design::Palette::secondaryForeground));
    // keys() is called with its default here, so the rows use the platform's modifier names.
    for (const auto& [key, description] : keys()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(points(help::keyColumnGap));
        auto* keyLabel =
            new design::TextLabel(key, design::Font::keyLabel(), design::Palette::foreground);
        // A fixed width puts every description in one column, whatever the key label's length.
        keyLabel->setFixedWidth(points(help::keyColumnWidth));
        auto* text = new design::TextLabel(description, design::Font::meta(),
                                           design::Palette::secondaryForeground);
        // Baseline alignment lines up the two texts even though their fonts differ.
        row->addWidget(keyLabel, 0, Qt::AlignBaseline);
        row->addWidget(text, 1, Qt::AlignBaseline);
        layout->addLayout(row);
        // The widgets are stored in row order for keyWidgets().
        keyWidgets_.emplace_back(keyLabel, text);
    }
    return block;
}

QWidget* HelpSheet::footer() {
    auto* block = new QWidget;
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        new design::TextLabel(QStringLiteral("This card is behind the ? button and the Help menu."),
                              design::Font::meta(), design::Palette::hintForeground),
        0, Qt::AlignVCenter);
    row->addStretch(1);
    gotIt_ = new design::Button(QStringLiteral("Got It"), design::ButtonKind::primary);
    // As default and auto-default, the button is the one Return activates.
    gotIt_->setDefault(true);
    gotIt_->setAutoDefault(true);
    row->addWidget(gotIt_, 0, Qt::AlignVCenter);
    return block;
}

void HelpSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor dim = design::Palette::color(design::Palette::scrim);
    // The scheme is read at each paint, so the backdrop's opacity matches the current light or
    // dark scheme.
    dim.setAlphaF(design::Theme::instance().scheme() == design::ColorScheme::dark
                      ? design::Metrics::scrimOpacityDark
                      : design::Metrics::scrimOpacityLight);
    // The scrim covers the whole sheet, which is the parent's area; the card is a child widget and
    // is painted over it.
    painter.fillRect(rect(), dim);
}

} // namespace orvane
