#pragma once
// Edge anchoring for hand-placed widgets: an anchored edge keeps its distance
// to the same edge of the parent when the parent is resized. Left+right (or
// top+bottom) stretches the widget; right alone (or bottom alone) moves it.
// Docking to a side is anchoring to that side and both neighbouring edges.

#include <QtCore/Qt>

class QWidget;

// Records child's present geometry and its parent's present size as the
// reference, so call it once the child is placed in a parent of its initial
// size. An axis with neither edge anchored keeps the child's place on it.
void SetAnchors(QWidget* child, Qt::Edges edges);

// Applies the anchors of root's children and then, level by level, of their
// children. Qt holds back resize events of hidden widgets until they are
// shown; the window calls this on every resize so that hidden screens are
// laid out too.
void ApplyAnchors(QWidget* root);
