#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvane::app {

// SIGTERM, SIGHUP and SIGINT (a log-out that does not ask, kill, a terminal closed, Ctrl+C) told
// as a Qt signal on the thread that made this, so that the program ends through its window's
// close rather than at once. The handler does nothing but write a byte to a pipe, which a
// notifier reads. A signal the process was started ignoring (nohup) stays ignored. Once one has
// come, later ones are taken in and do nothing, also after this is gone: the close the first asked
// for runs to its end. POSIX only; on Windows, which sends none of them, this does nothing. Needs
// the QCoreApplication; one at a time.
class EndSignals : public QObject {
    Q_OBJECT

  public:
    explicit EndSignals(QObject* parent = nullptr);
    // Gives the signals back to what handled them before, unless one has come.
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Whether one of them has come.
    bool arrived() const { return arrived_; }

  signals:
    // The first of them has come; emitted once.
    void endRequested();

  private:
    void onPipeReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool arrived_ = false;
};

}  // namespace quorvane::app
