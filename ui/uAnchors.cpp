#include "ui/uAnchors.h"

#include <QtCore/QEvent>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

namespace {

struct TAnchored {
    QPointer<QWidget> child;
    Qt::Edges edges;
    QRect design;       // child geometry when anchored
    QSize parentDesign; // parent size at that moment
};

// Lives as a child of the parent and follows its resize events.
class TAnchorKeeper : public QObject
{
public:
    explicit TAnchorKeeper(QWidget* parent) : QObject(parent), FParent(parent) { parent->installEventFilter(this); }

    void Add(QWidget* child, Qt::Edges edges)
    {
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
        return false;
    }

private:
    // One axis: near and far edge anchors, design start and length, growth.
    static void axis(bool near, bool far, int start, int length, int grow, int& pos, int& len)
    {
        if (near && far) {
            pos = start;
            len = qMax(0, length + grow);
        } else if (far) {
            pos = start + grow;
        } else if (near) {
            pos = start;
        }
    }

    void Apply()
    {
        const QSize now = FParent->size();
        for (const TAnchored& a : FItems) {
            if (!a.child || a.child->parentWidget() != FParent)
                continue;
            QRect g = a.child->geometry();
            int x = g.x(), y = g.y(), w = g.width(), h = g.height();
            axis(a.edges & Qt::LeftEdge, a.edges & Qt::RightEdge, a.design.x(), a.design.width(),
                 now.width() - a.parentDesign.width(), x, w);
            axis(a.edges & Qt::TopEdge, a.edges & Qt::BottomEdge, a.design.y(), a.design.height(),
                 now.height() - a.parentDesign.height(), y, h);
            a.child->setGeometry(x, y, w, h);
        }
    }

    QWidget* FParent;
    QList<TAnchored> FItems;
};

}  // namespace

void SetAnchors(QWidget* child, Qt::Edges edges)
{
    QWidget* parent = child->parentWidget();
    if (!parent)
        return;
    auto* keeper = parent->findChild<TAnchorKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    if (!keeper)
        keeper = new TAnchorKeeper(parent);
    keeper->Add(child, edges);
}
