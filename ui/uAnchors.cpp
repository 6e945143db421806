/*
 * Each parent widget with anchored children gets one keeper object, which stores every child's
 * reference geometry and recomputes its place when the parent's size changes. SetAnchors finds or
 * creates the keeper and records the child; the layout then runs either from the parent's resize
 * events or from ApplyAnchors walking down the widget tree. Places are worked out from the stored
 * reference, not from the last result, so repeated runs do not drift.
 */
#include "ui/uAnchors.h"

#include <QtCore/QEvent>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

namespace {

struct TAnchored {
    // Becomes null when the widget is deleted; the entry stays in the list and Apply passes over
    // it.
    QPointer<QWidget> child;
    Qt::Edges edges;
    QRect design;       // child geometry when anchored
    QSize parentDesign; // parent size at that moment
};

// Lives as a child of the parent and follows its resize events.
class TAnchorKeeper : public QObject
{
public:
    static inline const QString Name = QStringLiteral("zembrik-anchor-keeper");

    explicit TAnchorKeeper(QWidget* parent) : QObject(parent), FParent(parent)
    {
        setObjectName(Name);
        parent->installEventFilter(this);
    }

    void Add(QWidget* child, Qt::Edges edges)
    {
        // Anchoring a child again replaces its reference, so no two entries compete for it.
        for (TAnchored& a : FItems)
            if (a.child == child) {
                a = {child, edges, child->geometry(), FParent->size()};
                return;
            }
        FItems.push_back({child, edges, child->geometry(), FParent->size()});
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FParent && event->type() == QEvent::Resize)
            Apply();
        // The event is only observed; returning false lets the parent still handle it.
        return false;
    }

    void Apply()
    {
        const QSize now = FParent->size();
        for (const TAnchored& a : FItems) {
            if (!a.child || a.child->parentWidget() != FParent)
                continue;
            // Starting from the current geometry keeps whatever axis() leaves alone, such as the
            // width of a child anchored only on the right.
            QRect g = a.child->geometry();
            int x = g.x(), y = g.y(), w = g.width(), h = g.height();
            axis(a.edges & Qt::LeftEdge, a.edges & Qt::RightEdge, a.design.x(), a.design.width(),
                 now.width() - a.parentDesign.width(), x, w);
            axis(a.edges & Qt::TopEdge, a.edges & Qt::BottomEdge, a.design.y(), a.design.height(),
                 now.height() - a.parentDesign.height(), y, h);
            a.child->setGeometry(x, y, w, h);
        }
    }

private:
    // One axis: near and far edge anchors, design start and length, growth.
    static void axis(bool near, bool far, int start, int length, int grow, int& pos, int& len)
    {
        // With start 10, length 100 and growth 50, both edges give 10 and 150, while the far edge
        // alone gives 60 and keeps the length. Shrinking by more than the length stops at 0.
        if (near && far) {
            pos = start;
            len = qMax(0, length + grow);
        } else if (far) {
            pos = start + grow;
        } else if (near) {
            pos = start;
        }
    }

    QWidget* FParent;
    QList<TAnchored> FItems;
};

TAnchorKeeper* keeperOf(QWidget* parent)
{
    // The keeper has no meta-object of its own, so it is found by its name.
    return static_cast<TAnchorKeeper*>(parent->findChild<QObject*>(TAnchorKeeper::Name, Qt::FindDirectChildrenOnly));
}

}  // namespace

void SetAnchors(QWidget* child, Qt::Edges edges)
{
    QWidget* parent = child->parentWidget();
    if (!parent)
        return;
    auto* keeper = keeperOf(parent);
    if (!keeper)
        keeper = new TAnchorKeeper(parent);
    keeper->Add(child, edges);
}

void ApplyAnchors(QWidget* root)
{
    if (auto* keeper = keeperOf(root))
        keeper->Apply();
    // The parent's own children are placed first, so each child has its new size before its
    // children are laid out against it.
    for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        ApplyAnchors(child);
}
