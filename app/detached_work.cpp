#include "app/detached_work.h"

#include <QMetaObject>

namespace quorvane::app {

void DetachedWakeUp::queue() {
    // By name, so that no object of the work's making crosses to the owner's thread: what the
    // work hands back crosses behind the lock alone.
    QMetaObject::invokeMethod(this, "wake", Qt::QueuedConnection);
}

}  // namespace quorvane::app
