#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "shoplog/followed_log.h"

namespace quorvane::app {

// The logs the view let go of lately, kept for a while: going back to them soon (from a
// character to "Alle" again, say) reads them into the memory they hold, where fresh memory's
// first touch costs about as much as the read itself. Once none was let go of for that while, the
// memory goes back to the system, for the game that runs beside. None of them is followed.
class SpareLogs : public QObject {
    Q_OBJECT

  public:
    explicit SpareLogs(QObject* parent = nullptr);

    // Keeps logs beside those kept already, and all of them for keptFor() from now.
    void keep(std::vector<std::shared_ptr<shoplog::FollowedLog>> logs);
    // How long; 30 s unless set. 0 keeps none. The benchmarks set it, to time a first click.
    void setKeptFor(std::chrono::milliseconds keptFor);
    std::chrono::milliseconds keptFor() const { return keptFor_; }
    // Lets go of every log kept.
    void clear();

  private:
    std::vector<std::shared_ptr<shoplog::FollowedLog>> logs_;
    QTimer expiry_;
    std::chrono::milliseconds keptFor_{std::chrono::seconds(30)};
};

}  // namespace quorvane::app
