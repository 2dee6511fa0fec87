/*
 * Turns a control's design rectangle into distances to the parent's edges and works its geometry
 * out from them again at each resize of the parent. An event filter on the parent drives this;
 * place() does the arithmetic for new controls and resizes alike. A changed width has the
 * horizontal distances measured again, so later resizes build on it.
 */
#include "app/anchors.h"

#include <QEvent>

namespace quorvane::app {

Anchors::Anchors(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), designSize_(designSize) {
    parent->installEventFilter(this);
}

void Anchors::add(QWidget* control, QRect design, int anchors) {
    control->setGeometry(design);
    entries_.push_back({control, anchors, design.left(), design.top(),
                        designSize_.width() - (design.left() + design.width()),
                        designSize_.height() - (design.top() + design.height())});
    // The parent may already differ from the design size, so the control is fitted at once.
    place(entries_.back(), parent_->size());
}

void Anchors::setWidth(QWidget* control, int width) {
    for (Entry& entry : entries_) {
        if (entry.control != control) {
            continue;
        }
        QRect geometry = control->geometry();
        if ((entry.anchors & AnchorRight) && !(entry.anchors & AnchorLeft)) {
            // QRect::right() is left + width - 1, hence the + 1: left 100 and width 50 cut to 30
            // give 149 + 1 - 30 = 120.
            geometry.setLeft(geometry.right() + 1 - width);
        } else {
            geometry.setWidth(width);
        }
        control->setGeometry(geometry);
        // The new width becomes the design width the distances are kept with.
        entry.left = geometry.left();
        entry.right = parent_->width() - (geometry.left() + geometry.width());
        return;
    }
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize) {
        for (const Entry& entry : entries_) {
            place(entry, parent_->size());
        }
    }
    return QObject::eventFilter(watched, event);
}

void Anchors::place(const Entry& entry, QSize parentSize) const {
    // The QPointer turns null once the control is deleted, while its entry stays in the list.
    if (!entry.control) {
        return;
    }
    QRect geometry = entry.control->geometry();
    const int width = geometry.width();
    const int height = geometry.height();
    int x = entry.left;
    int y = entry.top;
    int w = width;
    int h = height;
    // Left 300 and width 80 in a design 400 wide leave right = 20; a parent 500 wide then gives w
    // = 180, or x = 400 with the right anchor alone.
    if ((entry.anchors & AnchorLeft) && (entry.anchors & AnchorRight)) {
        w = parentSize.width() - entry.left - entry.right;
    } else if (entry.anchors & AnchorRight) {
        x = parentSize.width() - entry.right - width;
    }
    if ((entry.anchors & AnchorTop) && (entry.anchors & AnchorBottom)) {
        h = parentSize.height() - entry.top - entry.bottom;
    } else if (entry.anchors & AnchorBottom) {
        y = parentSize.height() - entry.bottom - height;
    }
    entry.control->setGeometry(x, y, w, h);
}

}  // namespace quorvane::app
