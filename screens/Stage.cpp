/*
 * Stacks a header, the StageArea and a key hint in a column. The header's text and chips follow
 * the ReviewQueue: index and photo-list changes call showPosition, and photo-info changes call
 * showFacts. StageHeader places its children by hand, with no layout. It places them again on
 * layout requests, resizes and a chip being shown or hidden. When the chips fall to their own
 * line, it narrows them with shareWidths. Four chips are made once and reused, and those without a
 * fact are hidden.
 */
#include "screens/Stage.h"

#include "design/Accessibility.h"
#include "design/FactChip.h"
#include "design/Font.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/Palette.h"
#include "screens/Environment.h"
#include "screens/Layouts.h"
#include "screens/StageArea.h"
#include "screens/StageMetrics.h"
#include "session/Session.h"

#include <QAccessible>
#include <QEvent>
#include <QFileInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Truncates toward zero instead of rounding: 4031.9 gives "4031".
QString whole(double pixels) {
    return QString::number(static_cast<qint64>(std::trunc(pixels)));
}

} // namespace

// The area has stretch 1, so spare height goes to it and not to the header or the hint.
Stage::Stage(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , queue_(environment.session.queue()) {
    design::Accessibility::setRole(this, QAccessible::Pane);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(points(stage::partSpacing));
    layout->addWidget(makeHeader());

    area_ = new StageArea(environment.session);
    layout->addWidget(area_, 1);

    hint_ =
        new design::LimitedText(hintText(), design::Font::meta(), design::Palette::hintForeground,
                                stage::hintMaxLines, Qt::ElideRight);
    // Its height follows its width, so the layout holds it at its natural height however
    // short the window is; the stage area gives way instead.
    layout->addWidget(hint_);

    // A change to the photo list can change the file at the same index, so it updates the position
    // too.
    connect(&queue_, &ReviewQueue::indexChanged, this, &Stage::showPosition);
    connect(&queue_, &ReviewQueue::photosChanged, this, &Stage::showPosition);
    connect(&queue_, &ReviewQueue::photoInfoChanged, this, &Stage::showFacts);
    // Fills the header once, since the signals only report later changes.
    showPosition();
    showFacts();
}

namespace {

// The header: the plate and the file name at the leading edge, the chips at the trailing one.
// When not all of it fits on one line the chips take a line of their own below, so that the
// file name keeps the first line; chips short of room give way the longest first, down to
// their symbol and an ellipsis. Only a file name longer than its whole line is cut, in its
// middle, so that its extension stays.
class StageHeader : public QWidget {
public:
    // Takes the given widgets as its children without a layout; place() sets all their geometry.
    // The fixed vertical policy with height-for-width lets the parent layout ask for the header's
    // height at a given width.
    StageHeader(design::Label* plate, design::LimitedText* name,
                const QList<design::FactChip*>& chips)
        : plate_(plate)
        , name_(name)
        , chips_(chips) {
        plate_->setParent(this);
        name_->setParent(this);
        for (design::FactChip* chip : chips_) {
            chip->setParent(this);
            // A chip shown or hidden asks no layout: the header sees to it.
            chip->installEventFilter(this);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override {
        return {nameRight(false) + chipsGap() + chipsWidth(false),
                points(stage::headerTop) + std::max(nameHeight(), chipsHeight())};
    }
    // On two lines the name and the chips no longer share a line, so the least width is the wider
    // of the two. heightForWidth(0) takes the two-line branch.
    QSize minimumSizeHint() const override {
        return {std::max(nameRight(true), chipsWidth(true)), heightForWidth(0)};
    }
    bool hasHeightForWidth() const override { return true; }
    // On one line the height is headerTop plus the taller of the name and the chips. On two lines
    // it is headerTop plus the name's height, plus line spacing and the chips' height only when
    // some chip is shown.
    int heightForWidth(int width) const override {
        const int top = points(stage::headerTop);
        if (width > 0 && oneLine(width)) {
            return top + std::max(nameHeight(), chipsHeight());
        }
        return top + nameHeight() +
               (shownChips().isEmpty() ? 0 : points(stage::headerLineSpacing) + chipsHeight());
    }

protected:
    // A child's updateGeometry posts LayoutRequest to this widget. With no layout to handle it,
    // the header re-places its children and passes the change on to its own parent's layout.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            updateGeometry();
            place();
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // isHidden rather than isVisible, so chips count by their own state even before the header is
    // shown.
    QList<design::FactChip*> shownChips() const {
        QList<design::FactChip*> shown;
        for (design::FactChip* chip : chips_) {
            if (!chip->isHidden()) {
                shown.append(chip);
            }
        }
        return shown;
    }

    // Where the file name ends, whole or at its least.
    int nameRight(bool least) const {
        return plate_->sizeHint().width() + points(stage::headerSpacing) +
               (least ? name_->minimumWidth() : name_->sizeHint().width());
    }
    int nameHeight() const {
        return std::max(plate_->sizeHint().height(), name_->sizeHint().height());
    }
    int chipsGap() const { return shownChips().isEmpty() ? 0 : points(stage::headerGapMin); }
    // One spacing between each pair of shown chips: three chips give two spacings, and none gives
    // zero.
    int spacings() const {
        return static_cast<int>(std::max<qsizetype>(0, shownChips().size() - 1)) *
               points(stage::chipSpacing);
    }
    int chipsWidth(bool least) const {
        int width = spacings();
        for (const design::FactChip* chip : shownChips()) {
            width += least ? chip->minimumSizeHint().width() : chip->sizeHint().width();
        }
        return width;
    }
    int chipsHeight() const {
        int height = 0;
        for (const design::FactChip* chip : shownChips()) {
            height = std::max(height, chip->sizeHint().height());
        }
        return height;
    }
    // One line only when the name and every chip fit at their natural widths.
    bool oneLine(int width) const {
        return nameRight(false) + chipsGap() + chipsWidth(false) <= width;
    }

    void place() {
        const QList<design::FactChip*> chips = shownChips();
        const bool single = oneLine(width());
        const int top = points(stage::headerTop);
        const int lineHeight = single ? std::max(nameHeight(), chipsHeight()) : nameHeight();
        // Centres the widget vertically within the line's height, at its hinted height and the
        // given width.
        const auto put = [](QWidget* w, int x, int y, int height, int width) {
            const int h = w->sizeHint().height();
            w->setGeometry(x, y + (height - h) / 2, width, h);
        };
        const int plate = plate_->sizeHint().width();
        put(plate_, 0, top, lineHeight, plate);
        const int nameLeft = plate + points(stage::headerSpacing);
        const int nameNatural = name_->sizeHint().width();
        // The name is never wider than its natural width, and never narrower than its minimum
        // unless it is naturally shorter. With a natural width of 300 and a minimum of 80: 200
        // points of room gives 200, 50 gives 80, and a 40-point name stays 40.
        put(name_, nameLeft, top, lineHeight,
            std::max(std::min(nameNatural, name_->minimumWidth()),
                     std::min(nameNatural, width() - nameLeft)));

        QList<int> natural, least;
        for (const design::FactChip* chip : chips) {
            natural.append(chip->sizeHint().width());
            least.append(chip->minimumSizeHint().width());
        }
        // On one line the chips all fit at their natural widths. Otherwise they share the whole
        // width less their spacings.
        const QList<int> widths =
            single ? natural : Stage::shareWidths(width() - spacings(), natural, least);
        // On the name's line, at the trailing edge; on a line of their own, from the leading.
        int used = spacings();
        for (const int w : widths) {
            used += w;
        }
        // Starting at width() − used makes the last chip end flush with the trailing edge.
        int x = single ? width() - used : 0;
        const int y = single ? top : top + nameHeight() + points(stage::headerLineSpacing);
        const int height = single ? lineHeight : chipsHeight();
        // widths holds one entry per shown chip, in the same order as chips.
        for (qsizetype i = 0; i < chips.size(); ++i) {
            put(chips[i], x, y, height, widths[i]);
            x += widths[i] + points(stage::chipSpacing);
        }
    }

    design::Label* plate_;
    design::LimitedText* name_;
    QList<design::FactChip*> chips_;
};

} // namespace

// Searches 0 to the widest natural width for the largest cap whose clamped sum fits the room. For
// natural {100, 60, 40}, least {30, 30, 30} and room 170: cap 70 sums to 170 and fits, cap 71
// gives 171, so the widths are {70, 60, 40}. A room at or above the natural total gives the
// natural widths. If even the least widths overflow, the cap stays 0 and every chip gets its
// least. Empty lists give an empty result. least must be as long as natural.
QList<int> Stage::shareWidths(int room, const QList<int>& natural, const QList<int>& least) {
    const auto total = [&](int cap) {
        int sum = 0;
        for (qsizetype i = 0; i < natural.size(); ++i) {
            sum += std::max(least[i], std::min(natural[i], cap));
        }
        return sum;
    };
    // The largest cap on every width that fits the room, found by halving.
    int low = 0;
    int high = 0;
    for (const int w : natural) {
        high = std::max(high, w);
    }
    while (low < high) {
        // Rounding up makes the midpoint always exceed low, so the loop keeps narrowing and ends.
        const int middle = (low + high + 1) / 2;
        if (total(middle) <= room) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    QList<int> widths;
    for (qsizetype i = 0; i < natural.size(); ++i) {
        widths.append(std::max(least[i], std::min(natural[i], low)));
    }
    return widths;
}

// Four chips, one for each fact that facts() can return: size, kind, camera and date. The file
// name takes one line, elided in the middle, with a minimum width that place() keeps.
QWidget* Stage::makeHeader() {
    plate_ = new design::Label(QString(), design::Palette::foreground);
    fileName_ = new design::LimitedText(QString(), design::Font::meta(),
                                        design::Palette::secondaryForeground, 1, Qt::ElideMiddle);
    fileName_->setMinimumWidth(points(stage::fileNameMinWidth));
    constexpr int mostFacts = 4;
    for (int i = 0; i < mostFacts; ++i) {
        chipPool_.append(new design::FactChip(QString(), QString()));
    }
    return new StageHeader(plate_, fileName_, chipPool_);
}

// Shows the index plus one, padded with zeros to at least two digits: index 0 gives "Plate 01", 9
// gives "Plate 10", 99 gives "Plate 100".
QString Stage::plateTitle(int index) {
    return QStringLiteral("Plate %1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString Stage::hintText() {
#ifdef Q_OS_MACOS
    const QString command = QStringLiteral("Command");
#else
    const QString command = QStringLiteral("Ctrl");
#endif
    // Three lines of the narrowest stage, the window at its least width: the most used keys,
    // and where the rest are.
    return QStringLiteral("Drag to place. Arrows nudge, G cycles snapping, C color, [ and ] "
                          "opacity. Return stamps and moves on, %1 Left goes back, %1 Z undoes. "
                          "F1 lists every key.")
        .arg(command);
}

// Returns no chips without info. Otherwise size ("6000 × 4000") and kind always come first, then
// camera and date each only when present. The list never exceeds the four pooled chips.
QList<Stage::Fact> Stage::facts(const std::optional<PhotoInfo>& info) {
    if (!info) {
        return {};
    }
    QList<Fact> result{
        {QStringLiteral("aspectratio"),
         whole(info->pixelSize.width) + QStringLiteral(" \u00D7 ") + whole(info->pixelSize.height)},
        {QStringLiteral("doc"), QString::fromStdString(info->kind)},
    };
    if (info->camera) {
        result.append({QStringLiteral("camera"), QString::fromStdString(*info->camera)});
    }
    if (info->taken) {
        result.append({QStringLiteral("calendar"), QString::fromStdString(*info->taken)});
    }
    return result;
}

// Uses the same filter as StageHeader::shownChips, so tests see the chips the header places.
QList<design::FactChip*> Stage::chips() const {
    QList<design::FactChip*> shown;
    for (design::FactChip* chip : chipPool_) {
        if (!chip->isHidden()) {
            shown.append(chip);
        }
    }
    return shown;
}

void Stage::showPosition() {
    plate_->setText(plateTitle(queue_.index()));
    // Shows the file name only, without its folder, or nothing when there is no current photo.
    const QString photo = queue_.currentPhoto();
    fileName_->setText(photo.isEmpty() ? QString() : QFileInfo(photo).fileName());
}

// Fills the first chips in fact order and hides the rest; hidden chips keep their old text. Each
// change in visibility reaches the header through its event filter.
void Stage::showFacts() {
    const QList<Fact> shown = facts(queue_.photoInfo());
    for (qsizetype i = 0; i < chipPool_.size(); ++i) {
        design::FactChip* chip = chipPool_[i];
        if (i < shown.size()) {
            chip->setFact(shown[i].symbol, shown[i].text);
        }
        chip->setHidden(i >= shown.size());
    }
}

} // namespace orvane
