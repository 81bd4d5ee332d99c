// Placing a top-level window by its outer bounds, the frame the window manager draws included.
#pragma once

#include <QRect>

class QWidget;

/// Places window, not yet mapped, so that its outer bounds become outer: the window manager is
/// asked for its frame first (at most half a second), and the placement is corrected once if
/// the frame it really draws turns out different. Call from the window's first showEvent.
void PlaceByOuterBounds(QWidget* window, const QRect& outer);

/// The window's outer bounds, frame included, as the window system has them now.
QRect OuterBounds(const QWidget* window);
