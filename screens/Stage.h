#pragma once

#include "engine/photo/PhotoInfo.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

namespace orvane {

namespace design {
class FactChip;
class Label;
class LimitedText;
} // namespace design
class ReviewQueue;
class StageArea;
struct Environment;

// The middle column of the review screen: the plate number, the file name and the photo's
// facts above the stage area, and the key hint below it.
class Stage : public QWidget {
    Q_OBJECT

public:
    explicit Stage(Environment& environment, QWidget* parent = nullptr);

    // One fact chip: a symbol name and its text.
    struct Fact {
        QString symbol;
        QString text;
        friend bool operator==(const Fact&, const Fact&) = default;
    };
    // The chips for a photo's facts, in order: size, kind, camera and date when known.
    static QList<Fact> facts(const std::optional<PhotoInfo>& info);
    // "Plate 01" for the first photo.
    static QString plateTitle(int index);
    // The keys, with the platform's name for the command modifier.
    static QString hintText();
    // The widths of chips in `room` (less their spacing): each its natural width up to a cap
    // as large as the room allows, so that the longest give way first; never below its least.
    static QList<int> shareWidths(int room, const QList<int>& natural, const QList<int>& least);

    // The parts, for tests and the gallery.
    design::Label* plate() const { return plate_; }
    design::LimitedText* fileName() const { return fileName_; }
    QList<design::FactChip*> chips() const;
    StageArea* area() const { return area_; }
    design::LimitedText* hint() const { return hint_; }

private:
    QWidget* makeHeader();
    void showPosition();
    void showFacts();

    ReviewQueue& queue_;
    design::Label* plate_ = nullptr;
    design::LimitedText* fileName_ = nullptr;
    QList<design::FactChip*> chipPool_; // one for each fact a photo can have; unused ones hidden
    StageArea* area_ = nullptr;
    design::LimitedText* hint_ = nullptr;
};

} // namespace orvane
