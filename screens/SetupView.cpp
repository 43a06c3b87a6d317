/*
 * Builds the setup card and ties it to the Session. Each control calls a Session slot, and each
 * Session change signal calls refresh or refreshPattern, which read every shown value back from
 * the session. The make… builders assign the member pointers that the connections and refresh use,
 * so they must all run before those. SetupRow gives every row a title column, and its width is set
 * only after all rows exist. Activating the window runs refresh again, so the photo count is taken
 * again.
 */
#include "screens/SetupView.h"

#include "engine/photo/PhotoReader.h"
#include "session/Paths.h"

#include "design/Accessibility.h"
#include "design/Brand.h"
#include "design/Button.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/Segmented.h"
#include "design/TextLabel.h"
#include "design/WarningRow.h"
#include "screens/CardPage.h"
#include "screens/DefaultButton.h"
#include "screens/Environment.h"
#include "screens/FilenameField.h"
#include "screens/HeaderButtons.h"
#include "screens/Layouts.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {
namespace {

using ClashPolicy = Session::ClashPolicy;

// Sizes in points.
constexpr int screenPadding = 16;
constexpr int cardPadding = 24;
constexpr qreal cardRadius = 10;
constexpr int headerSpacing = 6;
constexpr int openLabelTop = 8;
constexpr int headerBottom = 12;
constexpr int rowPaddingY = 5;
constexpr int rowSpacing = 16;
constexpr int titleWidth = 110; // the least width of the title column
constexpr int titleTop = 2;
constexpr int trailingSpacing = 10;
constexpr int valueSpacing = 3;
constexpr int editorSpacing = 4;
constexpr int clashWidth = 200;
constexpr int warningTop = 8;
constexpr int startTop = 12;

// Only the shown text changes, to the platform's separators (on Windows, C:/a/b shows as C:\a\b).
// The session keeps the path as it was given.
QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// One row of the card: its title in the card's title column, then the value and what trails
// it. The column is as wide as the widest title of the card, so none crowds its value.
class SetupRow : public QWidget {
public:
    // The title is not in a layout: it sits by hand titleTop points down inside slot_. The slot's
    // minimum height covers that offset plus the label, so the label is not clipped. row() puts
    // the slot, not the label, into the row's layout.
    explicit SetupRow(const QString& title)
        : slot_(new QWidget)
        , title_(new design::Label(title, design::Palette::foreground, slot_)) {
        title_->move(0, titleTop);
        slot_->setMinimumHeight(titleTop + title_->sizeHint().height());
    }

    QWidget* titleSlot() const { return slot_; }
    // The natural width, which makeRows compares across all rows to find the widest title.
    int titleWidth() const { return title_->sizeHint().width(); }
    // Fixing the slot's width starts every row's content at the same x. The label has no layout to
    // size it, so it is resized to its natural size here.
    void setTitleColumn(int width) {
        slot_->setFixedWidth(width);
        title_->resize(title_->sizeHint());
    }

private:
    // Created without a parent; it becomes a child of the row when row() adds it to the row's
    // layout.
    QWidget* slot_;
    design::Label* title_;
};

} // namespace

// The builders run first because they create the controls that the connections below and refresh()
// use. Both the card's bottom margin here and the start row's top margin in makeStartRow are
// reduced by buttonLiftRoom.
SetupView::SetupView(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , session_(environment.session) {
    card_ = new design::Panel(design::Palette::surface, design::Palette::foreground, cardRadius);
    card_->setFixedWidth(cardWidth);
    auto* inside = column(card_, 0);
    inside->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding - buttonLiftRoom);
    inside->addWidget(makeHeader(environment));
    inside->addSpacing(headerBottom);
    inside->addWidget(makeRows());
    inside->addWidget(makeWarningBlock());
    inside->addWidget(makeStartRow());

    placeCard(this, card_, screenPadding);
    design::Accessibility::setRole(this, QAccessible::Pane);

    // A local reference, so the lambdas capture the Session object itself rather than this view.
    // With &session as their context, the connections end when the session is destroyed.
    Session& session = session_;
    connect(chooseFolder_, &QAbstractButton::clicked, &session, &Session::chooseFolder);
    connect(chooseSVG_, &QAbstractButton::clicked, &session, &Session::chooseSVG);
    connect(chooseOutput_, &QAbstractButton::clicked, &session, &Session::chooseOutputFolder);
    connect(useDefault_, &QAbstractButton::clicked, &session, &Session::useDefaultOutputFolder);
    connect(start_, &QAbstractButton::clicked, &session, &Session::start);
    // textEdited fires only on user edits, not on setText, so refreshPattern writing the field
    // does not call setNamePattern again.
    connect(filename_, &QLineEdit::textEdited, &session, &Session::setNamePattern);
    // The QVariant carries the type that Segmented::of<ClashPolicy> was built with in makeRows, so
    // value<ClashPolicy>() gets it back.
    connect(clash_, &design::Segmented::selected, &session, [&session](const QVariant& option) {
        session.setClashPolicy(option.value<ClashPolicy>());
    });
    connect(
        jpegCopies_, &design::Segmented::selected, &session,
        [&session](const QVariant& option) { session.setJpegCopies(option.value<JpegCopies>()); });
    makeDefaultButton(start_, this);

    // Every change except the pattern's redraws the whole card. refresh itself ends with
    // refreshPattern.
    for (const auto changed : {&Session::folderPathChanged, &Session::svgPathChanged,
                               &Session::customOutputPathChanged, &Session::clashPolicyChanged,
                               &Session::jpegCopiesChanged, &Session::setupMessageChanged}) {
        connect(&session, changed, this, &SetupView::refresh);
    }
    for (const auto changed : {&Session::namePatternChanged, &Session::namingExampleChanged}) {
        connect(&session, changed, this, &SetupView::refreshPattern);
    }
    // The signals only report later changes, so the card is filled once here.
    refresh();
}

QString SetupView::photoCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(count);
}

// Any policy other than keepBoth gets the replacing text.
QString SetupView::clashExplanation(ClashPolicy policy) {
    return policy == ClashPolicy::keepBoth ? QStringLiteral("Add a number to the new file's name.")
                                           : QStringLiteral("Replace a file of the same name.");
}

// Any choice other than reencode gets the keep-as-it-was text.
QString SetupView::jpegCopiesExplanation(JpegCopies copies) {
    return copies == JpegCopies::reencode
               ? QStringLiteral("Encode the whole photo again at quality 95.")
               : QStringLiteral("Leave the photo as it was outside the mark.");
}

// The brand sits at the leading edge and the header buttons at the trailing edge, with a stretch
// between them. The heading and the wrapped sentence follow below.
QWidget* SetupView::makeHeader(Environment& environment) {
    auto* block = new QWidget;
    auto* layout = column(block, headerSpacing);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new design::Brand, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(new HeaderButtons(environment), 0, Qt::AlignVCenter);
    layout->addLayout(top);
    layout->addSpacing(openLabelTop);
    layout->addWidget(
        new design::Label(QStringLiteral("Open"), design::Palette::secondaryForeground));
    layout->addWidget(new design::TextLabel(QStringLiteral("Choose the photos and the mark."),
                                            design::Font::title(), design::Palette::foreground));
    auto* line = new design::TextLabel(
        QStringLiteral("Place the mark on each photo, press Return, and the stamped copy is "
                       "written with its metadata and color profile intact."),
        design::Font::body(), design::Palette::secondaryForeground);
    // The card has a fixed width, so wrapping lets the sentence grow in height instead of pushing
    // the card wider.
    line->setWordWrap(true);
    layout->addWidget(line);
    return block;
}

// Builds the value column of one row. The main text holds at most two lines and elides in the
// middle, so both the start and the end of a long path stay visible. The note exists only when
// withNote is true; otherwise it is nullptr and callers must not use it. The final stretch keeps
// the text at the top when the row is taller.
SetupView::Value SetupView::value(const QString& main, bool withNote) {
    auto* widget = new QWidget;
    auto* layout = column(widget, valueSpacing);
    auto* mainText = new design::LimitedText(main, design::Font::body(),
                                             design::Palette::foreground, 2, Qt::ElideMiddle);
    layout->addWidget(mainText);
    design::TextLabel* note = nullptr;
    if (withNote) {
        note =
            new design::TextLabel({}, design::Font::meta(), design::Palette::secondaryForeground);
        layout->addWidget(note);
    }
    layout->addStretch(1);
    return {widget, mainText, note};
}

// The content takes all width left after the title column. Trailing controls sit in their own box,
// aligned to the top. The returned widget is always a SetupRow, which makeRows relies on for its
// static_cast.
QWidget* SetupView::row(const QString& title, QWidget* content, QList<QWidget*> trailing) {
    auto* widget = new SetupRow(title);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, rowPaddingY, 0, rowPaddingY);
    layout->setSpacing(rowSpacing);
    layout->addWidget(widget->titleSlot(), 0, Qt::AlignTop);
    layout->addWidget(content, 1);
    if (!trailing.isEmpty()) {
        auto* trailingBox = new QWidget;
        auto* trailingLayout = new QHBoxLayout(trailingBox);
        trailingLayout->setContentsMargins(0, 0, 0, 0);
        trailingLayout->setSpacing(trailingSpacing);
        for (QWidget* item : trailing) {
            trailingLayout->addWidget(item, 0, Qt::AlignVCenter);
        }
        layout->addWidget(trailingBox, 0, Qt::AlignTop);
    }
    return widget;
}

// The values start empty; refresh() writes their text.
QWidget* SetupView::makeRows() {
    auto* block = new QWidget;
    auto* layout = column(block, 0);

    const Value photos = value({}, true);
    photosValue_ = photos.main;
    photosNote_ = photos.note;
    chooseFolder_ =
        new design::Button(QStringLiteral("Choose Folder"), design::ButtonKind::secondary);
    // Two buttons say "Choose Folder"; tools also tell which folder each chooses.
    chooseFolder_->setAccessibleDescription(QStringLiteral("The photo folder"));

    const Value mark = value({}, false);
    markValue_ = mark.main;
    chooseSVG_ = new design::Button(QStringLiteral("Choose SVG"), design::ButtonKind::secondary);

    const Value output = value({}, true);
    outputValue_ = output.main;
    outputNote_ = output.note;
    useDefault_ = new design::Button(QStringLiteral("Use Default"), design::ButtonKind::quiet);
    chooseOutput_ =
        new design::Button(QStringLiteral("Choose Folder"), design::ButtonKind::secondary);
    chooseOutput_->setAccessibleDescription(QStringLiteral("The output folder"));

    const Value clash = value({}, false);
    clashValue_ = clash.main;
    // The options come in Session::allClashPolicies order. Any policy other than keepBoth is
    // labelled Overwrite.
    clash_ = design::Segmented::of<ClashPolicy>(
        {Session::allClashPolicies.begin(), Session::allClashPolicies.end()},
        [](const ClashPolicy& policy) {
            return policy == ClashPolicy::keepBoth ? QStringLiteral("Keep Both")
                                                   : QStringLiteral("Overwrite");
        });
    clash_->setFixedWidth(clashWidth);
    clash_->setAccessibleName(QStringLiteral("If a File Exists"));

    const Value copies = value({}, false);
    jpegCopiesValue_ = copies.main;
    jpegCopies_ = design::Segmented::of<JpegCopies>(
        {Session::allJpegCopies.begin(), Session::allJpegCopies.end()},
        [](const JpegCopies& choice) {
            return choice == JpegCopies::reencode ? QStringLiteral("Re-encode")
                                                  : QStringLiteral("Keep Original");
        });
    jpegCopies_->setFixedWidth(clashWidth);
    jpegCopies_->setAccessibleName(QStringLiteral("JPEG Copies"));

    const QList<QWidget*> rows{
        row(QStringLiteral("Photos"), photos.widget, {chooseFolder_}),
        row(QStringLiteral("Mark"), mark.widget, {chooseSVG_}),
        row(QStringLiteral("Output"), output.widget, {useDefault_, chooseOutput_}),
        row(QStringLiteral("Filename"), makeFilenameEditor(), {}),
        row(QStringLiteral("If a File Exists"), clash.widget, {clash_}),
        row(QStringLiteral("JPEG Copies"), copies.widget, {jpegCopies_}),
    };
    // Every title must be measured before any column is set. Starting at titleWidth sets a floor:
    // if the widest title is 90 points, every column is 110; if one is 130, every column is 130.
    int columnWidth = titleWidth;
    for (QWidget* each : rows) {
        columnWidth = std::max(columnWidth, static_cast<SetupRow*>(each)->titleWidth());
    }
    // One hairline above the first row and one below each row, so every row sits between two
    // lines.
    layout->addWidget(new design::Hairline);
    for (QWidget* each : rows) {
        static_cast<SetupRow*>(each)->setTitleColumn(columnWidth);
        layout->addWidget(each);
        layout->addWidget(new design::Hairline);
    }
    return block;
}

// AlignLeft keeps the field at its own width instead of filling the row. Below it, the token line
// takes up to two lines and elides at the right.
QWidget* SetupView::makeFilenameEditor() {
    auto* editor = new QWidget;
    auto* layout = column(editor, editorSpacing);
    filename_ = new FilenameField;
    filename_->setAccessibleName(QStringLiteral("Filename"));
    layout->addWidget(filename_, 0, Qt::AlignLeft);
    tokens_ = new design::LimitedText({}, design::Font::meta(),
                                      design::Palette::secondaryForeground, 2, Qt::ElideRight);
    layout->addWidget(tokens_);
    layout->addStretch(1);
    return editor;
}

QWidget* SetupView::makeWarningBlock() {
    warningBlock_ = new QWidget;
    auto* layout = column(warningBlock_, 0);
    layout->setContentsMargins(0, warningTop, 0, 0);
    warning_ = new design::WarningRow;
    layout->addWidget(warning_);
    // Its line is kept while no warning shows, so the centred card stays where it is when one
    // comes or goes.
    QSizePolicy keep = warningBlock_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    warningBlock_->setSizePolicy(keep);
    return warningBlock_;
}

// The stretch pushes the Start button to the trailing edge.
QWidget* SetupView::makeStartRow() {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, startTop - buttonLiftRoom, 0, 0);
    layout->addStretch(1);
    start_ = new design::Button(QStringLiteral("Start"), design::ButtonKind::primary);
    layout->addWidget(start_);
    return widget;
}

// Each value is read again from the session on every call, even if only one of them changed.
void SetupView::refresh() {
    Session& session = session_;

    const QString folder = session.folderPath();
    photosValue_->setText(folder.isEmpty() ? QStringLiteral("No folder chosen")
                                           : shownPath(folder));
    // Counted afresh, so the count is that of the photos a run would take now.
    photosNote_->setVisible(!folder.isEmpty());
    // photo::photos lists the folder on every refresh, including each window activation. When no
    // folder is chosen, the note is hidden and its old text is left in place.
    if (!folder.isEmpty()) {
        photosNote_->setText(
            photoCount(static_cast<qsizetype>(photo::photos(paths::toPath(folder)).size())));
    }

    const QString svg = session.svgPath();
    markValue_->setText(svg.isEmpty() ? QStringLiteral("No SVG chosen") : shownPath(svg));

    const QString custom = session.customOutputPath();
    // A custom path takes precedence over the default. When both are empty, a placeholder sentence
    // is shown instead.
    const QString output = custom.isEmpty() ? session.defaultOutputPath() : custom;
    outputValue_->setText(output.isEmpty()
                              ? QStringLiteral("A watermarked folder next to the photos")
                              : shownPath(output));
    outputNote_->setText(QStringLiteral("Default, next to the photos"));
    // The note and the Use Default button never show together: the note shows while no custom path
    // is set, the button while one is.
    outputNote_->setVisible(custom.isEmpty());
    useDefault_->setVisible(!custom.isEmpty());

    // The segmented controls are set from the session as well, so a change made elsewhere is
    // reflected in them.
    clash_->setSelection(QVariant::fromValue(session.clashPolicy()));
    clashValue_->setText(clashExplanation(session.clashPolicy()));
    jpegCopies_->setSelection(QVariant::fromValue(session.jpegCopies()));
    jpegCopiesValue_->setText(jpegCopiesExplanation(session.jpegCopies()));

    const QString message = session.setupMessage();
    warning_->setMessage(message);
    // A hidden block keeps its space, as set in makeWarningBlock.
    warningBlock_->setVisible(!message.isEmpty());

    start_->setEnabled(session.canStart());
    refreshPattern();
}

// The pattern signals fire on each keystroke, when the field already matches. Calling
// QLineEdit::setText then would move the cursor to the end and clear the undo history, so the text
// is written only when it differs.
void SetupView::refreshPattern() {
    const QString pattern = session_.namePattern();
    if (filename_->text() != pattern) {
        filename_->setText(pattern);
    }
    tokens_->setText(QStringLiteral("Tokens {name}, {n}, {date}, {folder}. First photo becomes %1")
                         .arg(session_.namingExample()));
}

// The event always reaches QWidget::event as well, so activation is still handled as usual.
bool SetupView::event(QEvent* event) {
    // Back from another application: files may have come or gone in the chosen folder.
    if (event->type() == QEvent::WindowActivate) {
        refresh();
    }
    return QWidget::event(event);
}

} // namespace orvane
