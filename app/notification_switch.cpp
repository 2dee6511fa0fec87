/*
 * Keeps the sale notifier in step with the menu item's check mark, the desktop's ability to notify
 * and the folder of the current list. A toggle, a change in availability and a new list each lead
 * to apply(), which works out the state anew from all three. The constructor applies nothing
 * itself, so a stored check mark takes effect with the first of these events.
 */
#include "app/notification_switch.h"

#include <QAction>
#include <utility>

#include "app/window_texts.h"

namespace quorvane::app {

NotificationSwitch::NotificationSwitch(QAction& action, LogFollower& follower,
                                       std::unique_ptr<DesktopNotifications> desktop, bool storedOn,
                                       QObject* parent)
    : QObject(parent),
      action_(action),
      desktop_(std::move(desktop)),
      notifier_(follower, *desktop_) {
    action_.setCheckable(true);
    action_.setChecked(storedOn);
    // Connected after setChecked, so that restoring the stored state does not count as the user's
    // choice.
    connect(&action_, &QAction::toggled, this, [this](bool on) { onToggled(on); });
    connect(desktop_.get(), &DesktopNotifications::availabilityChanged, this, [this] { apply(); });
    connect(desktop_.get(), &DesktopNotifications::activated, this, &NotificationSwitch::showAsked);
    connect(desktop_.get(), &DesktopNotifications::unavailable, this, [this] {
        toldWhyNot_ = true;
        action_.setToolTip(desktop_->whyNot());
    });
    connect(desktop_.get(), &DesktopNotifications::showWindowAsked, this,
            &NotificationSwitch::showWindowAsked);
    connect(desktop_.get(), &DesktopNotifications::quitAsked, this, &NotificationSwitch::quitAsked);
    // Goes through toggled, so turning off from there is recorded in choice_ like a click on the
    // item.
    connect(desktop_.get(), &DesktopNotifications::turnOffAsked, this,
            [this] { action_.setChecked(false); });
}

NotificationSwitch::~NotificationSwitch() = default;

void NotificationSwitch::showList(const ListedCharacters& list) {
    list_ = list;
    notifier_.showList(list);
    apply();
}

void NotificationSwitch::retranslate() {
    action_.setText(texts::notifyCommand());
    if (toldWhyNot_) {
        // The reason in the language installed.
        desktop_->available();
        action_.setToolTip(desktop_->whyNot());
    }
}

void NotificationSwitch::tellOnce(const QString& text) {
    if (notifier_.isOn()) {
        desktop_->tell({texts::programName(), text, -1});
    }
}

void NotificationSwitch::onToggled(bool on) {
    choice_ = on;
    apply();
}

void NotificationSwitch::apply() {
    try {
        const bool wanted = action_.isChecked();
        // The desktop is asked only while the item is checked; unchecked, the tool tip's reason is
        // cleared.
        const bool available = wanted && desktop_->available();
        toldWhyNot_ = wanted && !available;
        action_.setToolTip(toldWhyNot_ ? desktop_->whyNot() : QString());
        // Without a folder the notifier stays off, though the tool tip gives no reason.
        notifier_.setOn(available && !list_.tree.folder.empty());
    } catch (const std::exception&) {
        // Out of memory: the logs are followed as far as they could be.
    }
}

}  // namespace quorvane::app
