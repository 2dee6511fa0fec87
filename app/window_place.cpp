/*
 * Keeps a window, frame included, on a screen that exists. Stored or current client rectangles go
 * through fittedGeometry, which adds the frame margins, picks a screen, shrinks and moves the
 * window into it, and takes the margins off again. restorePlace and fitToScreens apply the result,
 * while placeOf reads the place to store.
 */
#include "app/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace quorvane::app {
namespace {

QRect framed(const QRect& client, const QMargins& frame) {
    return client.marginsAdded(frame);
}

qint64 areaOf(const QRect& rect) {
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

// The client size that fits in room with the frame.
QSize fittingSize(QSize wanted, const QRect& room, const QMargins& frame) {
    // In a room of 1920 x 1040 with margins 4, 34, 4, 4 the client gets at most 1912 x 1002. The
    // floor of 1 keeps the size valid when the frame alone fills the room.
    const QSize most(std::max(1, room.width() - frame.left() - frame.right()),
                     std::max(1, room.height() - frame.top() - frame.bottom()));
    return wanted.boundedTo(most);
}

}  // namespace

QRect fittedGeometry(const QRect& wanted, const QMargins& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) {
        return wanted;
    }
    const QRect window = framed(wanted, frame);
    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const qint64 area = areaOf(screen.intersected(window));
        // Strictly greater: of equal shares the earlier screen wins, and no overlap at all leaves
        // best null.
        if (area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (best == nullptr) {
        // Its screen is gone, or it was placed where none ever was.
        const QRect& primary = screens.constFirst();
        QRect client(QPoint(), fittingSize(wanted.size(), primary, frame));
        QRect centred = framed(client, frame);
        centred.moveCenter(primary.center());
        return centred.marginsRemoved(frame);
    }
    const QRect& room = *best;
    const QSize size = fittingSize(wanted.size(), room, frame);
    QRect placed = framed(QRect(wanted.topLeft(), size), frame);
    // right() is left + width - 1, hence the + 1: in a room from 0 to 1919 a frame 800 wide starts
    // at 1120 at most. The max keeps clamp's upper bound from falling below its lower one, which
    // is undefined, when the frame is wider than the room.
    placed.moveLeft(std::clamp(placed.left(), room.left(),
                               std::max(room.left(), room.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), room.top(),
                              std::max(room.top(), room.bottom() - placed.height() + 1)));
    return placed.marginsRemoved(frame);
}

QList<QRect> availableScreenAreas() {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) {
        // The primary goes first, as fittedGeometry falls back to the first area.
        areas << primary->availableGeometry();
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            areas << screen->availableGeometry();
        }
    }
    return areas;
}

QMargins frameMarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    const QMargins known(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    // Until the window is created and reports a frame, the margins are estimated below from the
    // style's title bar height.
    if (window.testAttribute(Qt::WA_WState_Created) && !known.isNull()) {
        return known;
    }
    const int border = 4;
    return {border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border,
            border};
}

settings::WindowPlace placeOf(const QWidget& window) {
    // A maximized window gives the rectangle it returns to, with the flag beside it.
    const QRect normal =
        window.isMaximized() || window.isFullScreen() ? window.normalGeometry() : window.geometry();
    return {normal.left(), normal.top(), normal.width(), normal.height(), window.isMaximized()};
}

void restorePlace(QWidget& window, const settings::WindowPlace& place) {
    const QRect fitted = fittedGeometry(QRect(place.left, place.top, place.width, place.height),
                                        frameMarginsOf(window), availableScreenAreas());
    // Lowered first, as setGeometry would not go below a larger minimum.
    window.setMinimumSize(window.minimumSize().boundedTo(fitted.size()));
    window.setGeometry(fitted);
    if (place.maximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

void fitToScreens(QWidget& window) {
    const QMargins frame = frameMarginsOf(window);
    // A window not yet shown has its frame's top left at pos().
    const QRect client(window.pos() + QPoint(frame.left(), frame.top()), window.size());
    const QRect fitted = fittedGeometry(client, frame, availableScreenAreas());
    if (fitted.size() != window.size()) {
        window.setMinimumSize(window.minimumSize().boundedTo(fitted.size()));
        window.resize(fitted.size());
    }
    // move() places the frame, while fitted is the client: client left 104 with a margin of 4
    // moves to 100.
    window.move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

}  // namespace quorvane::app
