#include "app/end_signals.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#endif

namespace quorvane::app {

#ifndef _WIN32
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t kSignalCount = std::size(kEndSignals);

// The pipe from the handler to the notifier, made once and never closed, so that a handler
// running late on any thread never writes to a descriptor taken over by another file.
int gPipe[2] = {-1, -1};
// What handled each signal before, and whether ours took its place.
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount] = {};

extern "C" void onEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // Without waiting: a pipe that is full already holds what this byte would say.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

bool makePipe() {
    if (gPipe[0] >= 0) {
        return true;
    }
    int ends[2];
    if (::pipe(ends) != 0) {
        return false;
    }
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    gPipe[0] = ends[0];
    gPipe[1] = ends[1];
    return true;
}

void drainPipe() {
    char bytes[64];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    // Without the pipe the signals end the program at once, as they did.
    if (!makePipe()) {
        return;
    }
    drainPipe();
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    // The save that one of them starts is not cut short by the next: the system calls it makes
    // go on, and the handler stays.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        gInstalled[i] = false;
        if (::sigaction(kEndSignals[i], nullptr, &gPrevious[i]) != 0 ||
            gPrevious[i].sa_handler == SIG_IGN) {
            continue;
        }
        gInstalled[i] = ::sigaction(kEndSignals[i], &action, nullptr) == 0;
    }
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { onPipeReadable(); });
}

EndSignals::~EndSignals() {
    if (arrived_) {
        return;
    }
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (gInstalled[i]) {
            ::sigaction(kEndSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    }
}

void EndSignals::onPipeReadable() {
    drainPipe();
    if (arrived_) {
        return;
    }
    arrived_ = true;
    emit endRequested();
}
#else
EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

void EndSignals::onPipeReadable() {}
#endif

}  // namespace quorvane::app
