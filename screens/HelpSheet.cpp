#include "screens/HelpSheet.h"

#include "design/Brand.h"
#include "design/Button.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/Label.h"
#include "design/NumberLabel.h"
#include "design/Palette.h"
#include "design/TextLabel.h"
#include "screens/Layouts.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The help card, in points.
namespace help {
constexpr qreal width = 560;
constexpr qreal padding = 32;
constexpr qreal blockSpacing = 22;
constexpr qreal stepSpacing = 14;
constexpr qreal stepColumnGap = 14;
constexpr qreal stepNumberTop = 3;
constexpr qreal stepTextSpacing = 4;
constexpr qreal keyLineSpacing = 6;
constexpr qreal keyColumnGap = 12;
constexpr qreal keyColumnWidth = 118;
} // namespace help

} // namespace

HelpSheet::HelpSheet(Session& session, QWidget* parent)
    : QDialog(parent)
    , session_(session) {
    setWindowTitle(QStringLiteral("Orvane Help"));
    setModal(true);
#ifdef Q_OS_MACOS
    setWindowFlag(Qt::Sheet);
#endif
    auto* layout = column(this, help::blockSpacing);
    layout->setContentsMargins(points(help::padding), points(help::padding), points(help::padding),
                               points(help::padding));
    layout->addWidget(header());
    layout->addWidget(stepsBlock());
    layout->addWidget(new design::Hairline);
    layout->addWidget(keysBlock());
    layout->addWidget(footer());

    // A fixed width; the height is whatever the wrapped texts need, so none is cut.
    const int w = points(help::width);
    setFixedSize(w, layout->totalHeightForWidth(w));

    connect(gotIt_, &QAbstractButton::clicked, this, [this] {
        session_.confirmHelpSeen();
        accept();
    });
}

const std::vector<HelpSheet::Step>& HelpSheet::steps() {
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
        return modifier + u' ' + key;
    };
    return {
        {QStringLiteral("Return"), QStringLiteral("Stamp this photo and show the next")},
        {with(command, QStringLiteral("Left")), QStringLiteral("Back one photo")},
        {with(command, QStringLiteral("Right")), QStringLiteral("Skip without writing")},
        {QStringLiteral("Arrows"), QStringLiteral("Nudge one pixel, or one cell on the grid")},
        {with(shift, QStringLiteral("Arrows")), QStringLiteral("Nudge ten pixels")},
        {with(shift, QStringLiteral("Drag")), QStringLiteral("Move along one axis only")},
        {QStringLiteral("[ and ]"), QStringLiteral("Opacity down and up")},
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
    row->addStretch(1);
    row->addWidget(new design::Label(QStringLiteral("How it works"), design::Palette::muted), 0,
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
        numberBox->setContentsMargins(0, points(help::stepNumberTop), 0, 0);
        numberBox->addWidget(number);
        numberBox->addStretch(1);
        row->addLayout(numberBox);
        auto* words = new QVBoxLayout;
        words->setSpacing(points(help::stepTextSpacing));
        words->addWidget(
            new design::TextLabel(step.title, design::Font::ui(), design::Palette::ink));
        auto* text = new design::TextLabel(step.text, design::Font::meta(), design::Palette::muted);
        text->setWordWrap(true);
        words->addWidget(text);
        row->addLayout(words, 1);
        layout->addLayout(row);
    }
    return block;
}

QWidget* HelpSheet::keysBlock() {
    auto* block = new QWidget;
    auto* layout = column(block, help::keyLineSpacing);
    layout->addWidget(new design::Label(QStringLiteral("Keys"), design::Palette::muted));
    for (const auto& [key, description] : keys()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(points(help::keyColumnGap));
        auto* keyLabel = new design::TextLabel(key, design::Font::keyLabel(), design::Palette::ink);
        keyLabel->setFixedWidth(points(help::keyColumnWidth));
        auto* text =
            new design::TextLabel(description, design::Font::meta(), design::Palette::muted);
        row->addWidget(keyLabel, 0, Qt::AlignBaseline);
        row->addWidget(text, 1, Qt::AlignBaseline);
        layout->addLayout(row);
        keyWidgets_.emplace_back(keyLabel, text);
    }
    return block;
}

QWidget* HelpSheet::footer() {
    auto* block = new QWidget;
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new design::TextLabel(
                       QCoreApplication::translate(
                           "HelpSheet", "This card is behind the ? button and the Help menu."),
                       design::Font::meta(), design::Palette::text3),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    gotIt_ = new design::Button(QStringLiteral("Got It"), design::ButtonKind::primary);
    gotIt_->setDefault(true);
    gotIt_->setAutoDefault(true);
    row->addWidget(gotIt_, 0, Qt::AlignVCenter);
    return block;
}

void HelpSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), design::Palette::color(design::Palette::paper));
}

} // namespace orvane
