#include "screens/CardPage.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

void placeCard(QWidget* screen, QWidget* card, int padding) {
    auto* page = new QWidget;
    auto* centre = new QVBoxLayout(page);
    centre->setContentsMargins(padding, padding, padding, padding);
    centre->addWidget(card, 0, Qt::AlignCenter);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Tab goes from control to control; the page itself takes no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(page);
    // The window's background shows through.
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace orvane
