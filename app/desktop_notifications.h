#pragma once

#include <QObject>
#include <QString>
#include <memory>

// The desktop's way of telling the user something while another window (the game's) is in front:
// the notification service of the session bus on Linux, the tray icon's message on Windows.
namespace quorvane::app {

class DesktopNotifications : public QObject {
    Q_OBJECT

  public:
    // One notification: its title, its body as plain text, and what its click shows: the list's
    // row of the character it tells of, or -1 for "Alle".
    struct Notice {
        QString title;
        QString body;
        int row = -1;
    };

    using QObject::QObject;

    // Whether notifications can be told here: false, with whyNot() saying why, when no service
    // answers. Answers from what is known, at once, without waiting on the desktop;
    // availabilityChanged() tells when that changes. Throws nothing.
    virtual bool available() = 0;
    // Why available() said no, for the menu item's tool tip; empty while it says yes.
    virtual QString whyNot() const = 0;
    // Tells notice; nothing happens, and unavailable() follows, where the desktop fails it.
    // Throws nothing.
    virtual void tell(const Notice& notice) = 0;
    // The switch went on or off: the Windows tray icon shows while it is on.
    virtual void setOn(bool on) { static_cast<void>(on); }

  signals:
    // What available() answers changed, as the desktop told later: its first answer, asked when
    // made, was no, or the service came or went.
    void availabilityChanged();
    // The user clicked a notification told for row.
    void activated(int row);
    // A notification could not be told; whyNot() says why.
    void unavailable();
    // From the tray icon's menu (Windows): show the window, turn notifications off, quit.
    void showWindowAsked();
    void turnOffAsked();
    void quitAsked();
};

// The platform's notifications: over D-Bus on Linux (service is the bus name to call, the
// standard one unless a test gives its own), the tray icon on Windows.
std::unique_ptr<DesktopNotifications> platformNotifications(
    const QString& service = QStringLiteral("org.freedesktop.Notifications"));

}  // namespace quorvane::app
