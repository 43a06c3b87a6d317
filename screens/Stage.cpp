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
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {
namespace {

QString whole(double pixels) {
    return QString::number(static_cast<qint64>(std::trunc(pixels)));
}

} // namespace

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

    connect(&queue_, &ReviewQueue::indexChanged, this, &Stage::showPosition);
    connect(&queue_, &ReviewQueue::photosChanged, this, &Stage::showPosition);
    connect(&queue_, &ReviewQueue::photoInfoChanged, this, &Stage::showFacts);
    showPosition();
    showFacts();
}

QWidget* Stage::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, points(stage::headerTop), 0, 0);
    row->setSpacing(points(stage::headerSpacing));

    plate_ = new design::Label(QString(), design::Palette::foreground);
    row->addWidget(plate_, 0, Qt::AlignVCenter);

    fileName_ = new design::LimitedText(QString(), design::Font::meta(),
                                        design::Palette::secondaryForeground, 1, Qt::ElideMiddle);
    fileName_->setMinimumWidth(points(stage::fileNameMinWidth));
    row->addWidget(fileName_, 0, Qt::AlignVCenter);

    row->addSpacerItem(new QSpacerItem(points(stage::headerGapMin), 0, QSizePolicy::Expanding,
                                       QSizePolicy::Minimum));

    chipRow_ = new QWidget;
    chipRow_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(points(stage::chipSpacing));
    constexpr int mostFacts = 4;
    for (int i = 0; i < mostFacts; ++i) {
        chipPool_.append(new design::FactChip(QString(), QString(), chipRow_));
        chips->addWidget(chipPool_.last());
    }
    row->addWidget(chipRow_, 0, Qt::AlignVCenter);
    return header;
}

QString Stage::plateTitle(int index) {
    return QStringLiteral("Plate %1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString Stage::hintText() {
#ifdef Q_OS_MACOS
    const QString command = QStringLiteral("Command");
#else
    const QString command = QStringLiteral("Ctrl");
#endif
    // Two lines of the narrowest stage, the window at its least width: the most used keys,
    // and where the rest are.
    return QStringLiteral("Drag to place. Arrows nudge, G cycles snapping, C color, [ and ] "
                          "opacity. Return stamps and moves on, %1 Left goes back, %1 Z undoes. "
                          "F1 lists every key.")
        .arg(command);
}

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
    const QString photo = queue_.currentPhoto();
    fileName_->setText(photo.isEmpty() ? QString() : QFileInfo(photo).fileName());
}

void Stage::showFacts() {
    const QList<Fact> shown = facts(queue_.photoInfo());
    for (qsizetype i = 0; i < chipPool_.size(); ++i) {
        design::FactChip* chip = chipPool_[i];
        if (i < shown.size()) {
            chip->setFact(shown[i].symbol, shown[i].text);
        }
        chip->setHidden(i >= shown.size());
    }
    chipRow_->setHidden(shown.isEmpty());
}

} // namespace orvane
