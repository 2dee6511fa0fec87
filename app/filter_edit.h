#pragma once

#include <QLineEdit>

class QKeyEvent;

namespace quorvane::app {

// The one-line edit of the log filter: named "Filter" for screen readers and as its
// placeholder; Escape empties it.
class FilterEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit FilterEdit(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorvane::app
