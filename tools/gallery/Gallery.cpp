/*
 * Builds the catalogue of design-system shots and turns any shot into an image. Each Shot holds a
 * factory that makes a new widget on every call. controlShots lists every button kind in every
 * state, then the labels, segmented controls, sliders, chips, icons, brand and logos. sheet and
 * symbolSheet lay those same factories out together on one page, and designShots joins the single
 * shots with both sheets. render sets the scheme, sizes and shows the widget off screen, settles
 * its layouts and paints it over the background colour; write runs render for light and dark at 1x
 * and 2x, saves PNGs and restores the scheme it found.
 */
#include "tools/gallery/Gallery.h"

#include "design/Brand.h"
#include "design/Button.h"
#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/IconButton.h"
#include "design/Icons.h"
#include "design/Label.h"
#include "design/Logo.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/ReadoutChip.h"
#include "design/Segmented.h"
#include "design/SliderRow.h"
#include "design/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace orvane::gallery {
namespace {

using Make = std::function<std::unique_ptr<QWidget>()>;

// A widget that fills itself with a palette colour, as the window does.
class Ground : public QWidget {
public:
    // The fill defaults to the window background token. The token is kept rather than a colour,
    // and is looked up on every paint, so a scheme set after construction still reaches the next
    // paint.
    explicit Ground(design::Token fill = design::Palette::background)
        : fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), design::Palette::color(fill_));
    }

private:
    design::Token fill_;
};

// The states a control is pictured in; stateName turns each into part of a shot name, as in
// button-secondary-pressed.
enum class State { rest, hover, pressed, disabled, focus };

// disabled breaks out of the switch to the final return, so every path returns a name and any
// value outside the listed cases is also named disabled.
QString stateName(State state) {
    switch (state) {
    case State::rest:
        return QStringLiteral("rest");
    case State::hover:
        return QStringLiteral("hover");
    case State::pressed:
        return QStringLiteral("pressed");
    case State::focus:
        return QStringLiteral("focus");
    case State::disabled:
        break;
    }
    return QStringLiteral("disabled");
}

// quiet shares the return after the switch, so every path returns a name and any unlisted kind is
// named quiet.
QString kindName(design::ButtonKind kind) {
    switch (kind) {
    case design::ButtonKind::primary:
        return QStringLiteral("primary");
    case design::ButtonKind::secondary:
        return QStringLiteral("secondary");
    case design::ButtonKind::quiet:
        break;
    }
    return QStringLiteral("quiet");
}

// Returns a factory, not a widget: the lambda copies its arguments and builds a new Button on each
// call, because render makes a fresh widget for every scheme and ratio. Each call applies one
// state: hover through setHovering with false as its second argument, pressed by holding the
// button down, disabled by turning it off, and focus by pinning the focus ring on the button.
Make button(design::ButtonKind kind, State state, QString title = QStringLiteral("Choose Folder"),
            bool fullWidth = false, QString accessory = {}) {
    return [=] {
        auto b = std::make_unique<design::Button>(title, kind, fullWidth);
        b->setAccessoryText(accessory);
        b->setHovering(state == State::hover, false);
        b->setDown(state == State::pressed);
        b->setEnabled(state != State::disabled);
        if (state == State::focus) {
            design::FocusRing::pin(b.get());
        }
        return std::unique_ptr<QWidget>(std::move(b));
    };
}

// `make`'s control with its focus ring showing.
Make focused(Make make) {
    // Wraps another factory. On a SliderRow the ring is pinned on its inner slider, and on any
    // other widget on the widget itself. The outer widget is still the one returned, so a shot's
    // size applies to the whole row.
    return [make = std::move(make)] {
        std::unique_ptr<QWidget> widget = make();
        QWidget* control = widget.get();
        if (auto* row = qobject_cast<design::SliderRow*>(control)) {
            control = row->slider();
        }
        design::FocusRing::pin(control);
        return widget;
    };
}

// Options are the titles as QVariant strings, labelled through toString. A selection is made by
// title text, so it always matches an option. A negative selected leaves nothing selected; a
// non-negative one must be below titles.size(), since titles[selected] is not checked.
Make segmented(QStringList titles, int selected, bool enabled = true) {
    return [=] {
        QVariantList options;
        for (const QString& t : titles) {
            options.push_back(t);
        }
        auto s = std::make_unique<design::Segmented>(
            options, [](const QVariant& v) { return v.toString(); });
        if (selected >= 0) {
            s->setSelection(titles[selected]);
        }
        s->setEnabled(enabled);
        return std::unique_ptr<QWidget>(std::move(s));
    };
}

// Every row runs from 0 to 100 in the given unit. The value, such as 37.6, is passed to setValue
// as it is, so any rounding for display is left to SliderRow.
Make slider(QString title, double value, QString unit, bool enabled = true) {
    return [=] {
        auto row = std::make_unique<design::SliderRow>(title, 0, 100, unit);
        row->setValue(value);
        row->setEnabled(enabled);
        return std::unique_ptr<QWidget>(std::move(row));
    };
}

// The symbol name is passed as both IconButton constructor arguments. Hover goes through
// setHovering with false as its second argument, as in button.
Make icon(QString symbol, bool hover, bool enabled = true) {
    return [=] {
        auto b = std::make_unique<design::IconButton>(symbol, symbol);
        b->setHovering(hover, false);
        b->setEnabled(enabled);
        return std::unique_ptr<QWidget>(std::move(b));
    };
}

// A symbol drawn large, to judge its shape.
class SymbolTile : public QWidget {
public:
    // The side is truncated to int for the fixed size but kept as qreal for the paint rectangle.
    // With the whole-number sides used here (48 and 14), the icon exactly fills the square.
    explicit SymbolTile(QString symbol, qreal side)
        : symbol_(std::move(symbol))
        , side_(side) {
        setFixedSize(static_cast<int>(side), static_cast<int>(side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        design::Icons::paint(painter, QRectF(0, 0, side_, side_), symbol_,
                             design::Palette::color(design::Palette::foreground));
    }

private:
    QString symbol_;
    qreal side_;
};

// The layout and the three children are parented to the panel through Qt, so only the panel needs
// the unique_ptr and they are deleted with it. The margins of 20 and spacing of 10 place the
// caption, hairline and title inside the surface.
Make panel() {
    return [] {
        auto p = std::make_unique<design::Panel>(design::Palette::surface,
                                                 design::Palette::foreground, 10);
        auto* layout = new QVBoxLayout(p.get());
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(10);
        layout->addWidget(new design::Label(QStringLiteral("Open")));
        layout->addWidget(new design::Hairline);
        auto* title = new QLabel(QStringLiteral("Choose the photos and the mark."));
        title->setFont(design::Font::title());
        layout->addWidget(title);
        return std::unique_ptr<QWidget>(std::move(p));
    };
}

// The hairline sits on a Ground so it is pictured against the background, with 4 pixels of margin
// above and below. Its shot fixes the width at 200.
Make hairline() {
    return [] {
        auto g = std::make_unique<Ground>();
        auto* layout = new QVBoxLayout(g.get());
        layout->setContentsMargins(0, 4, 0, 4);
        layout->addWidget(new design::Hairline);
        return std::unique_ptr<QWidget>(std::move(g));
    };
}

// A function-local static, built on first use, so the icon shots and the symbol sheet share one
// list. Its order sets the order of the icon shots and of the sheet's columns.
const QStringList& symbols() {
    static const QStringList list{
        QStringLiteral("questionmark"),
        QStringLiteral("sun.max"),
        QStringLiteral("moon"),
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("arrow.right.circle"),
        QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("aspectratio"),
        QStringLiteral("doc"),
        QStringLiteral("camera"),
        QStringLiteral("calendar"),
    };
    return list;
}

// The first fifteen shots are the buttons, three kinds by five states, named from kindName and
// stateName. The third field of each Shot is its size: {} keeps the size hint, while a width with
// zero height, such as QSize(280, 0), makes render override only the width.
std::vector<Shot> controlShots() {
    std::vector<Shot> shots;
    for (const auto kind :
         {design::ButtonKind::primary, design::ButtonKind::secondary, design::ButtonKind::quiet}) {
        for (const auto state :
             {State::rest, State::hover, State::pressed, State::disabled, State::focus}) {
            shots.push_back({QStringLiteral("button-%1-%2").arg(kindName(kind), stateName(state)),
                             button(kind, state),
                             {}});
        }
    }
    shots.push_back({QStringLiteral("button-primary-fullwidth"),
                     button(design::ButtonKind::primary, State::rest,
                            QStringLiteral("Stamp and Next"), true, QStringLiteral("Return")),
                     QSize(280, 0)});
    shots.push_back(
        {QStringLiteral("label-keys"),
         [] { return std::unique_ptr<QWidget>(std::make_unique<design::Label>("Keys")); },
         {}});
    shots.push_back({QStringLiteral("label-foreground"),
                     [] {
                         return std::unique_ptr<QWidget>(
                             std::make_unique<design::Label>("Queue", design::Palette::foreground));
                     },
                     {}});
    shots.push_back({QStringLiteral("hairline"), hairline(), QSize(200, 9)});
    shots.push_back({QStringLiteral("panel"), panel(), QSize(320, 130)});
    shots.push_back({QStringLiteral("segmented-one"), segmented({"Overwrite"}, 0), QSize(160, 0)});
    shots.push_back({QStringLiteral("segmented-three"), segmented({"Free", "Grid", "Center"}, 1),
                     QSize(240, 0)});
    shots.push_back({QStringLiteral("segmented-disabled"),
                     segmented({"Free", "Grid", "Center"}, 1, false), QSize(240, 0)});
    shots.push_back({QStringLiteral("segmented-focus"),
                     focused(segmented({"Free", "Grid", "Center"}, 1)), QSize(240, 0)});
    shots.push_back({QStringLiteral("segmented-cells"), segmented({"2.5%", "5%", "10%"}, 1), {}});
    shots.push_back(
        {QStringLiteral("slider-opacity"), slider("Opacity", 37.6, "%"), QSize(260, 0)});
    shots.push_back(
        {QStringLiteral("slider-focus"), focused(slider("Opacity", 37.6, "%")), QSize(260, 0)});
    shots.push_back({QStringLiteral("slider-size"), slider("Size", 12.4, "%"), QSize(260, 0)});
    shots.push_back(
        {QStringLiteral("slider-disabled"), slider("Size", 22, "%", false), QSize(260, 0)});
    shots.push_back({QStringLiteral("chip-progress"),
                     [] {
                         return std::unique_ptr<QWidget>(
                             std::make_unique<design::ReadoutChip>("3", "of 12"));
                     },
                     {}});
    shots.push_back({QStringLiteral("chip-position"),
                     [] {
                         return std::unique_ptr<QWidget>(
                             std::make_unique<design::ReadoutChip>("84.0", "x"));
                     },
                     {}});
    // Each symbol gets a rest shot and a hover shot; focus and disabled are pictured for
    // questionmark alone.
    for (const QString& symbol : symbols()) {
        shots.push_back({QStringLiteral("icon-%1").arg(symbol), icon(symbol, false), {}});
        shots.push_back({QStringLiteral("icon-%1-hover").arg(symbol), icon(symbol, true), {}});
    }
    shots.push_back({QStringLiteral("icon-questionmark-focus"),
                     focused(icon(QStringLiteral("questionmark"), false)),
                     {}});
    shots.push_back({QStringLiteral("icon-questionmark-disabled"),
                     icon(QStringLiteral("questionmark"), false, false),
                     {}});
    shots.push_back({QStringLiteral("brand"),
                     [] { return std::unique_ptr<QWidget>(std::make_unique<design::Brand>()); },
                     {}});
    // side is captured by value, so each of the three factories keeps its own size.
    for (const int side : {26, 64, 256}) {
        shots.push_back(
            {QStringLiteral("logo-%1").arg(side),
             [side] { return std::unique_ptr<QWidget>(std::make_unique<design::Logo>(side)); },
             {}});
    }
    return shots;
}

// All controls on one page, captioned, for a reviewer's eyes.
Make sheet(std::vector<Shot> shots) {
    // The shots are moved into the lambda, which owns them from then on. Each shot becomes a
    // captioned cell in a four-column grid at row at / columns and column at % columns. For
    // example, the sixth shot (at 5) lands in row 1, column 1.
    return [shots = std::move(shots)] {
        auto page = std::make_unique<Ground>();
        auto* grid = new QGridLayout(page.get());
        grid->setContentsMargins(28, 28, 28, 28);
        grid->setHorizontalSpacing(28);
        grid->setVerticalSpacing(14);
        constexpr int columns = 4;
        int at = 0;
        for (const Shot& shot : shots) {
            auto* cell = new QVBoxLayout;
            cell->setSpacing(6);
            auto* caption = new design::Label(shot.name, design::Palette::hintForeground);
            cell->addWidget(caption);
            std::unique_ptr<QWidget> widget = shot.make();
            // A size with both sides positive fixes only the width, as QSize(200, 9) fixes 200. A
            // width with no height, such as QSize(240, 0), counts as empty and only sets a minimum
            // width. A default size sets neither, and no height is applied here.
            if (!shot.size.isEmpty()) {
                widget->setFixedWidth(shot.size.width());
            } else if (shot.size.width() > 0) {
                widget->setMinimumWidth(shot.size.width());
            }
            // The widget is released from its unique_ptr because the cell layout gives it a parent
            // once the cell is in the grid. The stretch below it keeps each cell's content at the
            // top when cells in a row differ in height.
            cell->addWidget(widget.release(), 0, Qt::AlignLeft | Qt::AlignTop);
            cell->addStretch(1);
            grid->addLayout(cell, at / columns, at % columns);
            ++at;
        }
        return std::unique_ptr<QWidget>(std::move(page));
    };
}

// A single shot: each symbol is drawn at 48 in row 0 and at 14 centred beneath it in row 1, one
// column per symbol.
std::vector<Shot> symbolSheet() {
    return {{QStringLiteral("sheet-symbols"),
             [] {
                 auto page = std::make_unique<Ground>();
                 auto* row = new QGridLayout(page.get());
                 row->setContentsMargins(20, 20, 20, 20);
                 row->setSpacing(18);
                 int column = 0;
                 for (const QString& symbol : symbols()) {
                     row->addWidget(new SymbolTile(symbol, 48), 0, column);
                     row->addWidget(new SymbolTile(symbol, 14), 1, column, Qt::AlignCenter);
                     ++column;
                 }
                 return std::unique_ptr<QWidget>(std::move(page));
             },
             {}}};
}

} // namespace

// controlShots is called twice because sheet takes ownership of the shots it is given: once for
// the separate shots and once for the sheet's own copy. The resulting order is the single control
// shots, then sheet-controls, then sheet-symbols.
std::vector<Shot> designShots() {
    std::vector<Shot> shots = controlShots();
    shots.push_back({QStringLiteral("sheet-controls"), sheet(controlShots()), {}});
    for (Shot& s : symbolSheet()) {
        shots.push_back(std::move(s));
    }
    return shots;
}

// Sets the scheme, then sizes the widget: the larger of its size hint and minimum size hint, with
// each side replaced by a positive side of size, and at least 1 by 1 so the image is never empty.
// For example, a hint of 120 by 32 with size QSize(260, 0) becomes 260 by 32.
QImage render(QWidget& widget, design::ColorScheme scheme, qreal devicePixelRatio, QSize size) {
    design::Theme::instance().setScheme(scheme);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.ensurePolished();
    QSize hint = widget.sizeHint().expandedTo(widget.minimumSizeHint());
    if (size.width() > 0) {
        hint.setWidth(size.width());
    }
    if (size.height() > 0) {
        hint.setHeight(size.height());
    }
    widget.resize(hint.expandedTo(QSize(1, 1)));
    // The layout is activated before showing, so the children get geometry at the new size, and
    // again after posted events are delivered, since events posted while showing can change
    // geometry once more.
    if (widget.layout()) {
        widget.layout()->activate();
    }
    // Shown off screen, so that every layout inside settles as in a window, scroll areas too.
    widget.show();
    QCoreApplication::sendPostedEvents();
    if (widget.layout()) {
        widget.layout()->activate();
    }
    // The image is the widget size in device pixels, so 260 by 32 at ratio 2 gives 520 by 64. It
    // carries the ratio, so the widget paints in logical coordinates. It is filled with the
    // background first because only DrawChildren is passed, so render does not fill the widget's
    // own background.
    QImage image(widget.size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(design::Palette::color(design::Palette::background));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A shot with a settle step is rendered twice. The first image is thrown away; that rendering only
// shows the widget so its background work can begin. settle then waits for that work, and the
// second rendering is the one returned.
QImage render(const Shot& shot, design::ColorScheme scheme, qreal devicePixelRatio) {
    // Widgets take the application palette when made; one never shown misses later changes.
    design::Theme::instance().setScheme(scheme);
    std::unique_ptr<QWidget> widget = shot.make();
    if (shot.settle) {
        (void)render(*widget, scheme, devicePixelRatio, shot.size);
        shot.settle();
    }
    return render(*widget, scheme, devicePixelRatio, shot.size);
}

// The ratio goes through QString::arg(double) with its default format, so 1.0 and 2.0 appear as 1
// and 2.
QString fileName(const QString& shot, design::ColorScheme scheme, qreal devicePixelRatio) {
    return QStringLiteral("%1-%2@%3x.png")
        .arg(shot,
             scheme == design::ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(devicePixelRatio);
}

// If the folder cannot be made, nothing is rendered. Each shot is rendered four times, light then
// dark, each at 1x then 2x, so n shots give 4n paths. A failed save stops at once and returns an
// empty list, though files already saved stay on disk. The scheme found on entry is restored on
// both ways out.
QStringList write(const std::vector<Shot>& shots, const QString& folder) {
    const QDir dir(folder);
    if (!QDir().mkpath(folder)) {
        return {};
    }
    const design::ColorScheme before = design::Theme::instance().scheme();
    QStringList written;
    for (const Shot& shot : shots) {
        for (const auto scheme : {design::ColorScheme::light, design::ColorScheme::dark}) {
            for (const qreal ratio : {1.0, 2.0}) {
                const QString path = dir.filePath(fileName(shot.name, scheme, ratio));
                if (!render(shot, scheme, ratio).save(path, "PNG")) {
                    design::Theme::instance().setScheme(before);
                    return {};
                }
                written.push_back(path);
            }
        }
    }
    design::Theme::instance().setScheme(before);
    return written;
}

} // namespace orvane::gallery
