#pragma once

#include "support/ReviewFixture.h"

#include "design/Metrics.h"
#include "design/Segmented.h"
#include "design/SliderRow.h"
#include "engine/Placement.h"
#include "screens/ControlPanel.h"
#include "session/Session.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The control panel beside a review run, for the panel's tests.
namespace orvane::test {

// A review run with the panel beside it, laid out at the review screen's width.
struct PanelRun {
    explicit PanelRun(const std::vector<PhotoSpec>& photos = {{"a.jpg"}, {"b.jpg"}, {"c.jpg"}},
                      bool recolorableMark = true)
        : run(photos, recolorableMark)
        , panel(std::make_unique<ControlPanel>(*run.environment)) {
        panel->resize(300, 760);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    ~PanelRun() {
        panel.reset();
        QApplication::processEvents();
    }

    Session& session() { return *run.session; }
    void settle() { run.settle(); }

    void place(void (*change)(Placement&)) {
        Placement p = session().editor().placement();
        change(p);
        session().editor().apply(p, false);
    }

    ReviewRun run;
    std::unique_ptr<ControlPanel> panel;
};

inline void clickSegment(design::Segmented* control, int index) {
    const auto g = control->geometry(control->rect(), design::Metrics::lineWidth());
    QTest::mouseClick(control, Qt::LeftButton, {}, g.segments[index].center().toPoint());
}

// A drag of the slider through the given positions, reported as the platform slider does.
inline void drag(design::SliderRow* row, std::initializer_list<int> positions) {
    row->slider()->setSliderDown(true);
    for (int position : positions) {
        row->slider()->setValue(position);
    }
    row->slider()->setSliderDown(false);
}

inline bool shown(const QWidget* widget, const ControlPanel& panel) {
    return widget->isVisibleTo(&panel);
}

inline int rightEdge(const QWidget* widget, const ControlPanel& panel) {
    return widget->mapTo(&panel, QPoint(widget->width(), 0)).x();
}

} // namespace orvane::test
