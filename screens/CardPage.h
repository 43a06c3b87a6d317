#pragma once

class QWidget;

namespace orvane {

// Lays out a screen as one card centred in all the room there is, `padding` points from every
// edge at least. When the window is too small for the card, the screen scrolls instead of
// cutting the card or forcing the window to grow.
void placeCard(QWidget* screen, QWidget* card, int padding);

} // namespace orvane
