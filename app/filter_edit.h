#pragma once

#include <QLineEdit>

class QKeyEvent;

namespace quorvane::app {

// The one-line edit of the log filter: named "Filter" for screen readers and as its
// placeholder, in the language installed; Escape empties it. Line breaks typed or pasted into it
// are taken out, as no log line holds one (a line copied with its break then finds that line).
class FilterEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit FilterEdit(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void retranslate();
};

}  // namespace quorvane::app
