#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace quorvane::app {

// The edges a control keeps its distance to when its parent is resized.
enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// Keeps each added control at its distances to the edges it is anchored to, measured against
// the parent's design size. A control anchored to both edges of a direction stretches; one
// anchored to one edge keeps its size and moves with that edge.
class Anchors : public QObject {
  public:
    Anchors(QWidget* parent, QSize designSize);

    // Places control at its design geometry and keeps it anchored.
    void add(QWidget* control, QRect design, int anchors);

    // Resizes control to width, keeping whichever edge it is anchored to.
    void setWidth(QWidget* control, int width);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QPointer<QWidget> control;
        int anchors;
        int left, top, right, bottom;  // distances to the parent's edges
    };

    void place(const Entry& entry, QSize parentSize) const;

    QWidget* parent_;
    QSize designSize_;
    std::vector<Entry> entries_;
};

}  // namespace quorvane::app
