/*
 * Builds the review screen's side column from five sections divided by hairlines, then keeps every
 * widget in step with the session, its placement editor and its review queue. Each show method
 * reads current state and writes it into widgets. The constructor connects each one to the signals
 * that can change what it reads, and calls each once so the panel starts from the present state.
 * Input flows the other way: sliders, chips and segmented controls change a copy of the editor's
 * placement through edit(), and buttons call session operations directly. A slider drag is
 * bracketed by a gesture opened and closed through editing().
 */
#include "screens/ControlPanel.h"

#include "engine/PlacementGeometry.h"

#include "design/Accessibility.h"
#include "design/Button.h"
#include "design/ErrorLine.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/Metrics.h"
#include "design/NumberField.h"
#include "design/Palette.h"
#include "design/ProgressBar.h"
#include "design/ReadoutChip.h"
#include "design/Segmented.h"
#include "design/SliderRow.h"
#include "design/TextLabel.h"
#include "screens/Environment.h"
#include "screens/Layouts.h"
#include "session/Session.h"

#include <QAccessible>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>
#include <vector>

namespace orvane {
namespace {

using SnapMode = PlacementEditor::SnapMode;
// The control panel, in points.
namespace panel {
// Room above the first section, as the panel's own top margin; each section adds its own vertical
// padding on top of this.
constexpr qreal topPadding = 2;
constexpr qreal sectionPaddingX = 4;
constexpr qreal sectionPaddingY = 8;
constexpr qreal sectionSpacing = 8;
constexpr qreal sizeTop = 10;
constexpr qreal noteTop = 2;
constexpr qreal positionSpacing = 8;
constexpr qreal snapTop = 2;
constexpr qreal snapSpacing = 6; // between the snapping and the grid's cells below it
constexpr qreal stepsTop = 8;
constexpr qreal stepsSpacing = 10;
constexpr qreal progressTop = 6;
constexpr qreal errorTop = 2; // as the size note, whose room an error takes
} // namespace panel

// A section: an optional small-caps title over the content, padded all round.
QWidget* section(const QString& title, const std::vector<QWidget*>& content,
                 int paddingTop = points(panel::sectionPaddingY),
                 int paddingBottom = points(panel::sectionPaddingY)) {
    // Title first, then the content in the given order. The padding defaults to sectionPaddingY on
    // both ends; callers pass their own values when the visible edge of the content is not its
    // widget bounds.
    auto* box = new QWidget;
    auto* layout = column(box, points(panel::sectionSpacing));
    layout->setContentsMargins(points(panel::sectionPaddingX), paddingTop,
                               points(panel::sectionPaddingX), paddingBottom);
    // An empty title adds no label, so the first content widget sits right at the top padding; the
    // look and stamp sections are built this way.
    if (!title.isEmpty()) {
        layout->addWidget(new design::Label(title, design::Palette::secondaryForeground), 0,
                          Qt::AlignLeft);
    }
    for (QWidget* child : content) {
        layout->addWidget(child);
    }
    return box;
}

// `content` with extra room above it, beyond the section's spacing.
QWidget* below(QWidget* content, int top) {
    auto* box = new QWidget;
    // The column has no spacing and only a top margin, so the whole extra room belongs to this
    // box, and hiding the box hides that room with it.
    auto* layout = column(box, 0);
    layout->setContentsMargins(0, top, 0, 0);
    layout->addWidget(content);
    return box;
}

// Fixed one-decimal text for the position chips, e.g. a centre of 0.4567 becomes 45.67 percent and
// reads "45.7".
QString oneDecimal(double value) {
    return QString::asprintf("%.1f", value);
}

} // namespace

ControlPanel::ControlPanel(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , session_(environment.session)
    , editor_(environment.session.editor())
    , queue_(environment.session.queue()) {
    // The sections are stacked in a column with no spacing between them; hairlines are widgets of
    // their own in that column.
    design::Accessibility::setRole(this, QAccessible::Pane);
    auto* layout = column(this, 0);
    layout->setContentsMargins(0, points(panel::topPadding), 0, 0);
    layout->addWidget(makeMarkSection());
    layout->addWidget(new design::Hairline);
    layout->addWidget(makeLookSection());
    layout->addWidget(new design::Hairline);
    layout->addWidget(makePositionSection());
    // Whatever the window has beyond the least sits above the stamp section; at the least,
    // nothing does.
    layout->addStretch(1);
    layout->addWidget(new design::Hairline);
    layout->addWidget(makeStampSection());
    layout->addWidget(new design::Hairline);
    layout->addWidget(makeWrittenSection());

    // showMark reads the SVG path, the mark facts and the resolved colour, so it is connected to
    // every signal here and below that can change one of them.
    for (const auto changed : {&Session::svgPathChanged, &Session::phaseChanged}) {
        connect(&session_, changed, this, &ControlPanel::showMark);
    }
    connect(&editor_, &PlacementEditor::placementChanged, this, &ControlPanel::showMark);
    for (const auto changed : {&ReviewQueue::previewChanged, &ReviewQueue::photoSizeChanged}) {
        connect(&queue_, changed, this, &ControlPanel::showMark);
    }
    // placementChanged is connected twice, to showMark above and to showPlacement here, so both
    // run on each change.
    connect(&editor_, &PlacementEditor::placementChanged, this, &ControlPanel::showPlacement);
    // One slot for both flags: showHistory re-reads canUndo and canRedo, so either signal leaves
    // both buttons right.
    connect(&editor_, &PlacementEditor::canUndoChanged, this, &ControlPanel::showHistory);
    connect(&editor_, &PlacementEditor::canRedoChanged, this, &ControlPanel::showHistory);
    connect(&editor_, &PlacementEditor::snapModeChanged, this, &ControlPanel::showSnapping);
    connect(&editor_, &PlacementEditor::gridStepChanged, this, &ControlPanel::showSnapping);
    connect(&queue_, &ReviewQueue::indexChanged, this, &ControlPanel::showIndex);
    // previewChanged also reaches showStamping, which turns the stamp button off while the preview
    // is unreadable.
    connect(&queue_, &ReviewQueue::previewChanged, this, &ControlPanel::showStamping);
    for (const auto changed :
         {&ReviewQueue::writtenCountChanged, &ReviewQueue::photosChanged,
          &ReviewQueue::errorMessageChanged, &ReviewQueue::pendingWritesChanged}) {
        // showWritten redraws counts, progress, pending text and the error together, so each of
        // these four signals triggers all of it.
        connect(&queue_, changed, this, &ControlPanel::showWritten);
    }
    // Nothing above runs until a signal fires, so each show method is called once here to fill the
    // widgets from the current state.
    showMark();
    showPlacement();
    showHistory();
    showSnapping();
    showIndex();
    showStamping();
    showWritten();
}

ControlPanel::~ControlPanel() {
    // A held slider is the case in which editing(true) can have opened a gesture with no matching
    // end yet; ending it here keeps the editor from holding a gesture after the panel is gone.
    if (opacity_->slider()->isSliderDown() || size_->slider()->isSliderDown()) {
        editor_.endGesture();
    }
}

// ---- Texts

QString ControlPanel::colorTitle(MarkColor color) {
    // Invert leaves the switch and reaches the final return, which also answers any value outside
    // the listed cases, so a string is always returned.
    switch (color) {
    case MarkColor::automatic:
        return QStringLiteral("Auto");
    case MarkColor::white:
        return QStringLiteral("White");
    case MarkColor::black:
        return QStringLiteral("Black");
    case MarkColor::invert:
        break;
    }
    return QStringLiteral("Invert");
}

QString ControlPanel::drawnText(MarkColor color) {
    // e.g. white gives "Drawn White"; invert gives "Inverted" with no colour name.
    return color == MarkColor::invert ? QStringLiteral("Inverted")
                                      : QStringLiteral("Drawn ") + colorTitle(color);
}

QString ControlPanel::gridStepTitle(double step) {
    // Only an exact 2.5 keeps its decimal; every other step prints with none, e.g. 10 gives "10%".
    return step == 2.5 ? QStringLiteral("2.5%") : QString::asprintf("%.0f%%", step);
}

QString ControlPanel::colorTooltip(bool recolorable) {
    // The recolorable text names the key and the four modes in the order the segmented control
    // lists them.
    return recolorable ? QStringLiteral("C cycles Auto, White, Black, Invert. Auto picks white or "
                                        "black from the photo under the mark.")
                       : QStringLiteral("This SVG has its own colors, so it is drawn as is.");
}

QString ControlPanel::commandKeyHint(const QString& key) {
#ifdef Q_OS_MACOS
    // Chosen when compiling: macOS builds say Command, all others Ctrl, e.g. "Ctrl Left".
    return QStringLiteral("Command ") + key;
#else
    return QStringLiteral("Ctrl ") + key;
#endif
}

double ControlPanel::progress(int written, int photos) {
    // e.g. 3 written of 4 photos gives 0.75; 5 of 4 gives 1.25, passed on as is.
    return photos == 0 ? 0.0 : static_cast<double>(written) / photos;
}

double ControlPanel::progress() const {
    // The queue's photo count is narrowed to int to match the static overload.
    return progress(queue_.writtenCount(), static_cast<int>(queue_.photos().size()));
}

// ---- Sections

QWidget* ControlPanel::makeMarkSection() {
    auto* nameRow = new QWidget;
    // File name at the left, drawn label at the right, with the stretch between taking the spare
    // width; the name is given one line and Qt::ElideMiddle.
    auto* layout = row(nameRow, -1);
    markName_ = new design::LimitedText({}, design::Font::body(), design::Palette::foreground, 1,
                                        Qt::ElideMiddle);
    markName_->setAccessibleName(QStringLiteral("Mark file"));
    drawn_ = new design::Label({}, design::Palette::secondaryForeground);
    drawn_->setAccessibleName(QStringLiteral("Mark drawn as"));
    layout->addWidget(markName_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(drawn_, 0, Qt::AlignVCenter);

    // Options are the members of allMarkColors in their order, each titled by colorTitle; the
    // selected option comes back as a QVariant holding the MarkColor.
    color_ =
        design::Segmented::of<MarkColor>({allMarkColors.begin(), allMarkColors.end()},
                                         [](const MarkColor& color) { return colorTitle(color); });
    color_->setAccessibleName(QStringLiteral("Mark color"));
    // A click becomes one placement edit; the selection shown is then set back from the placement
    // by showPlacement, so the control follows the editor's state rather than only the click.
    connect(color_, &design::Segmented::selected, this, [this](const QVariant& option) {
        const auto color = option.value<MarkColor>();
        edit([color](Placement& p) { p.color = color; });
    });
    return section(QStringLiteral("Mark"), {nameRow, color_});
}

QWidget* ControlPanel::makeLookSection() {
    // The placement's own bounds, opacity shown in percent.
    opacity_ = new design::SliderRow(QStringLiteral("Opacity"), geometry::minimumOpacity * 100,
                                     geometry::maximumOpacity * 100, QStringLiteral("%"));
    // Size needs no scaling: its bounds and the placement's sizePercent are both in percent.
    size_ = new design::SliderRow(QStringLiteral("Size"), geometry::minimumSizePercent,
                                  geometry::maximumSizePercent, QStringLiteral("%"));
    opacity_->slider()->setAccessibleName(QStringLiteral("Opacity"));
    size_->slider()->setAccessibleName(QStringLiteral("Size"));
    auto* sizeNote = new design::TextLabel(
        QStringLiteral("Size is the mark's long side as a share of the photo's short edge."),
        design::Font::meta(), design::Palette::hintForeground);
    sizeNote->setWordWrap(true);

    // The slider works in percent and the placement in a fraction, so 40 on the slider stores 0.4;
    // showPlacement multiplies back by 100.
    connect(opacity_, &design::SliderRow::valueChanged, this,
            [this](double v) { edit([v](Placement& p) { p.opacity = v / 100; }); });
    connect(size_, &design::SliderRow::valueChanged, this,
            [this](double v) { edit([v](Placement& p) { p.sizePercent = v; }); });
    // Both rows report the start and end of editing to editing(), which opens or closes a gesture
    // on the editor.
    connect(opacity_, &design::SliderRow::editingChanged, this, &ControlPanel::editing);
    connect(size_, &design::SliderRow::editingChanged, this, &ControlPanel::editing);
    // Escape in either row's number chip re-emits the panel's escaped signal.
    for (design::SliderRow* row : {opacity_, size_}) {
        connect(row->chip(), &design::NumberField::escaped, this, &ControlPanel::escaped);
    }

    // The note is kept inside its box so that showWritten can hide the note and its room together
    // when an error takes its place.
    sizeNote_ = below(sizeNote, points(panel::noteTop));
    return section({}, {opacity_, below(size_, points(panel::sizeTop)), sizeNote_});
}

QWidget* ControlPanel::makePositionSection() {
    auto* readout = new QWidget;
    auto* top = row(readout, points(panel::positionSpacing));
    x_ = new design::NumberField({}, QStringLiteral("x"));
    y_ = new design::NumberField({}, QStringLiteral("y"));
    x_->setAccessibleName(QStringLiteral("Horizontal position"));
    y_->setAccessibleName(QStringLiteral("Vertical position"));
    for (design::NumberField* field : {x_, y_}) {
        // Each field gets its axis once here, so the connections below need no other way to tell x
        // from y.
        const Qt::Orientation axis = field == x_ ? Qt::Horizontal : Qt::Vertical;
        // A typed value is already in percent and goes straight to place().
        connect(field, &design::NumberField::valueEntered, this,
                [this, axis](double percent) { place(axis, percent); });
        // A step starts from the editor's current centre, not from the field's text, e.g. centerX
        // 0.25 becomes 25, which NumberField::stepped moves by the step count before place()
        // stores it back.
        connect(field, &design::NumberField::stepRequested, this, [this, axis](int steps) {
            const Placement p = editor_.placement();
            const double at = (axis == Qt::Horizontal ? p.centerX : p.centerY) * 100;
            place(axis, design::NumberField::stepped(at, steps));
        });
        connect(field, &design::NumberField::escaped, this, &ControlPanel::escaped);
    }
    undo_ = new design::Button(QStringLiteral("Undo"), design::ButtonKind::quiet);
    redo_ = new design::Button(QStringLiteral("Redo"), design::ButtonKind::quiet);
    undo_->setAccessibleName(QStringLiteral("Undo"));
    redo_->setAccessibleName(QStringLiteral("Redo"));
    // Fields at the left and undo and redo at the right, with the stretch between taking the spare
    // width.
    top->addWidget(x_, 0, Qt::AlignVCenter);
    top->addWidget(y_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(undo_, 0, Qt::AlignVCenter);
    top->addWidget(redo_, 0, Qt::AlignVCenter);

    // The snapping and the grid's cell size on lines of their own: side by side, their titles
    // would not have their padding in the panel's width.
    auto* snapping = new QWidget;
    auto* bottom = column(snapping, points(panel::snapSpacing));
    bottom->setContentsMargins(0, points(panel::snapTop), 0, 0);
    // Options come from allSnapModes in their order; the lambda titles each one, and free falls to
    // the final return like colorTitle's invert.
    snap_ = design::Segmented::of<SnapMode>(
        {PlacementEditor::allSnapModes.begin(), PlacementEditor::allSnapModes.end()},
        [](const SnapMode& mode) {
            switch (mode) {
            case SnapMode::grid:
                return QStringLiteral("Grid");
            case SnapMode::center:
                return QStringLiteral("Center");
            case SnapMode::free:
                break;
            }
            return QStringLiteral("Free");
        });
    // A fixed size policy keeps the control at its size hint instead of stretching across the
    // column.
    snap_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    snap_->setAccessibleName(QStringLiteral("Snapping"));
    snap_->setToolTip(QStringLiteral("G cycles. Grid snaps the mark's center or nearest edge to "
                                     "the lines. Center pulls the mark onto the photo's midlines "
                                     "when it comes close."));
    grid_ = design::Segmented::of<double>(
        {PlacementEditor::gridSteps.begin(), PlacementEditor::gridSteps.end()},
        [](const double& step) { return gridStepTitle(step); });
    grid_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Shown only on the grid; its line stays, so that nothing below moves when it comes.
    QSizePolicy keep = grid_->sizePolicy();
    // Set on a copy of the policy and applied back, since sizePolicy() returns a value.
    keep.setRetainSizeWhenHidden(true);
    grid_->setSizePolicy(keep);
    grid_->setAccessibleName(QStringLiteral("Grid cell size"));
    grid_->setToolTip(QStringLiteral("Cell size, as a share of the photo's width and height."));
    bottom->addWidget(snap_, 0, Qt::AlignLeft);
    bottom->addWidget(grid_, 0, Qt::AlignLeft);

    // Undo and redo go through the session rather than straight to the editor.
    connect(undo_, &QAbstractButton::clicked, &session_, &Session::undo);
    connect(redo_, &QAbstractButton::clicked, &session_, &Session::redo);
    // A local reference lets the lambdas capture the editor itself; with the editor as context
    // object, Qt drops these connections when the editor is destroyed.
    PlacementEditor& editor = editor_;
    // Choosing only tells the editor; the selection shown is set back by showSnapping on
    // snapModeChanged and gridStepChanged.
    connect(snap_, &design::Segmented::selected, &editor,
            [&editor](const QVariant& option) { editor.setSnap(option.value<SnapMode>()); });
    connect(grid_, &design::Segmented::selected, &editor,
            [&editor](const QVariant& option) { editor.setGridStep(option.value<double>()); });

    return section(QStringLiteral("Position"), {readout, snapping});
}

QWidget* ControlPanel::makeStampSection() {
    stamp_ =
        new design::Button(QStringLiteral("Stamp and Next"), design::ButtonKind::primary, true);
    // Return is shown on the button as accessory text.
    stamp_->setAccessoryText(QStringLiteral("Return"));
    stamp_->setAccessibleName(QStringLiteral("Stamp and Next"));

    auto* steps = new QWidget;
    auto* layout = row(steps, points(panel::stepsSpacing));
    // stepsTop less two lift rooms, one from the stamp button and one from the step buttons, so
    // the gap is measured between their faces.
    layout->setContentsMargins(0, points(panel::stepsTop) - 2 * buttonLiftRoom, 0, 0);
    back_ = new design::Button(QStringLiteral("Back"), design::ButtonKind::secondary, true);
    skip_ = new design::Button(QStringLiteral("Skip"), design::ButtonKind::secondary, true);
    back_->setAccessibleName(QStringLiteral("Back"));
    skip_->setAccessibleName(QStringLiteral("Skip"));
    back_->setToolTip(commandKeyHint(QStringLiteral("Left")));
    skip_->setToolTip(commandKeyHint(QStringLiteral("Right")));
    // Equal stretch of 1 shares the row's width evenly between Back and Skip.
    layout->addWidget(back_, 1, Qt::AlignVCenter);
    layout->addWidget(skip_, 1, Qt::AlignVCenter);

    Session& session = session_;
    // Each button calls a session operation directly; Back's enablement is set by showIndex and
    // Stamp's by showStamping.
    connect(stamp_, &QAbstractButton::clicked, &session, &Session::stampAndAdvance);
    connect(back_, &QAbstractButton::clicked, &session, &Session::back);
    connect(skip_, &QAbstractButton::clicked, &session, &Session::skip);

    // The faces, not the buttons' lift room, sit at the section's padding; the row above keeps
    // the spacing between faces for the same reason.
    const int padding = points(panel::sectionPaddingY) - buttonLiftRoom;
    return section({}, {stamp_, steps}, padding, padding);
}

QWidget* ControlPanel::makeWrittenSection() {
    auto* counts = new QWidget;
    // Written count at the left, pending writes at the right, with the stretch between taking the
    // spare width.
    auto* layout = row(counts, -1);
    written_ = new design::ReadoutChip({}, {});
    written_->setAccessibleName(QStringLiteral("Written"));
    pending_ =
        new design::TextLabel({}, design::Font::meta(), design::Palette::secondaryForeground);
    pending_->setAccessibleName(QStringLiteral("Pending writes"));
    layout->addWidget(written_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(pending_, 0, Qt::AlignVCenter);

    progressBar_ = new design::ProgressBar;
    // On a line of its own, the whole width, so that the whole sentence shows.
    error_ = new design::ErrorLine;
    // errorBox_ and sizeNote_ are shown opposite each other by showWritten, so exactly one of them
    // takes the room below the progress bar.
    errorBox_ = below(error_, points(panel::errorTop));
    return section(QStringLiteral("Written"),
                   {counts, below(progressBar_, points(panel::progressTop)), errorBox_});
}

// ---- Editing

void ControlPanel::edit(const std::function<void(Placement&)>& change) {
    // Read, change a copy, write back: the change callback only touches the copy, so the whole
    // edit reaches the editor in a single change() call.
    Placement placement = editor_.placement();
    change(placement);
    editor_.change(placement);
}

// percent / 100 turns a typed 37.5 into a centre of 0.375 on the chosen axis; the other axis keeps
// its value.
void ControlPanel::place(Qt::Orientation axis, double percent) {
    // The placement's rules keep the mark on the photo, as for any other move.
    edit([axis, percent](Placement& p) {
        (axis == Qt::Horizontal ? p.centerX : p.centerY) = percent / 100;
    });
}

void ControlPanel::editing(bool begins) {
    // Each begin is meant to be followed by an end; the destructor ends one left open by a slider
    // still held.
    if (begins) {
        editor_.beginGesture();
    } else {
        editor_.endGesture();
    }
}

// ---- Following the session

void ControlPanel::showMark() {
    // An empty path shows no name; otherwise only the file name, e.g. a/b/mark.svg shows mark.svg.
    markName_->setText(session_.svgPath().isEmpty() ? QString()
                                                    : QFileInfo(session_.svgPath()).fileName());
    const std::optional<MarkFacts>& mark = session_.markFacts();
    // Without mark facts, or for a mark that does not support colour, the drawn label is hidden,
    // the colour control disabled and the tooltip says why.
    const bool recolorable = mark && mark->supportsColor;
    drawn_->setVisible(recolorable);
    if (recolorable) {
        // The text is set only while shown; a hidden label keeps whatever it had.
        drawn_->setText(drawnText(session_.resolvedColor()));
    }
    color_->setEnabled(recolorable);
    color_->setToolTip(colorTooltip(recolorable));
}

void ControlPanel::showPlacement() {
    // One copy of the placement, so every widget reads the same state.
    const Placement placement = editor_.placement();
    color_->setSelection(QVariant::fromValue(placement.color));
    opacity_->setValue(placement.opacity * 100);
    size_->setValue(placement.sizePercent);
    // One-decimal percent, e.g. centerX 0.5 reads "50.0"; the accessible description repeats the
    // field's text.
    x_->setValue(oneDecimal(placement.centerX * 100));
    y_->setValue(oneDecimal(placement.centerY * 100));
    x_->setAccessibleDescription(x_->value());
    y_->setAccessibleDescription(y_->value());
}

void ControlPanel::showHistory() {
    undo_->setEnabled(editor_.canUndo());
    redo_->setEnabled(editor_.canRedo());
}

void ControlPanel::showSnapping() {
    snap_->setSelection(QVariant::fromValue(editor_.snapMode()));
    grid_->setSelection(QVariant::fromValue(editor_.gridStep()));
    // The grid control is hidden in center and free mode; its retained size keeps the rows below
    // in place.
    grid_->setVisible(editor_.snapMode() == SnapMode::grid);
}

void ControlPanel::showIndex() {
    // Back is off only on the first photo, index 0.
    back_->setEnabled(queue_.index() != 0);
}

void ControlPanel::showStamping() {
    // A photo that cannot be read has nothing to stamp; Return passes it over instead.
    stamp_->setEnabled(queue_.previewState() != ReviewQueue::PreviewState::unreadable);
}

void ControlPanel::showWritten() {
    // e.g. 3 written of 12 photos shows "3" with the unit "of 12", an accessible description "3 of
    // 12" and progress 0.25.
    const auto photos = static_cast<int>(queue_.photos().size());
    written_->setValue(QString::number(queue_.writtenCount()));
    written_->setUnit(QStringLiteral("of ") + QString::number(photos));
    written_->setAccessibleDescription(written_->value() + u' ' + written_->unit());
    progressBar_->setProgress(progress());

    const QString error = queue_.errorMessage();
    const int pending = queue_.pendingWrites();
    // The message is set even when empty, so a cleared error also clears the line before its box
    // is hidden.
    error_->setMessage(error);
    errorBox_->setVisible(!error.isEmpty());
    // The panel fits the least window exactly; a write error takes the room of the size note,
    // help read many times over, so that neither it nor anything else is cut.
    sizeNote_->setVisible(error.isEmpty());
    // The text is refreshed on every call but shown only while at least one write is under way;
    // zero hides it.
    pending_->setText(QStringLiteral("Writing ") + QString::number(pending));
    pending_->setVisible(pending >= 1);
}

} // namespace orvane
