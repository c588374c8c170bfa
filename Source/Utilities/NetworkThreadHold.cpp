#include "Utilities/NetworkThreadHold.h"

#include "Platform/Logger.h"

#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QThread>
#include <QtNetwork/private/qnetworkaccessmanager_p.h>

namespace utilities {

namespace {

// Qt keeps the manager's thread to itself: it makes it with the first request and deletes it
// with the manager.
QThread* networkThreadOf(QNetworkAccessManager& manager)
{
    auto* d = static_cast<QNetworkAccessManagerPrivate*>(QObjectPrivate::get(&manager));
    if (!d->thread) {
        // As the manager makes it; it quits and deletes it itself.
        d->thread = new QThread;
        d->thread->setObjectName(QStringLiteral("QNetworkAccessManager thread"));
        d->thread->start();
    }
    return d->thread;
}

} // namespace

NetworkThreadHold::NetworkThreadHold(QNetworkAccessManager& manager) : m_released(std::make_shared<QSemaphore>())
{
    // Queued to that thread ahead of all that is sent to it while this holds.
    QThread* thread = networkThreadOf(manager);
    auto* anchor = new QObject;
    anchor->moveToThread(thread);
    // A manager that goes at once quits its thread before the wait below has run: the anchor
    // then goes with the thread, and the wait with it.
    QObject::connect(thread, &QThread::finished, anchor, [anchor]() { delete anchor; }, Qt::DirectConnection);
    QMetaObject::invokeMethod(
        anchor,
        [anchor, released = m_released]() {
            if (!released->tryAcquire(1, kLongestHoldMs))
                LOG_WARNING("The network thread went on, not released after %d ms", kLongestHoldMs);
            anchor->deleteLater();
        },
        Qt::QueuedConnection);
}

NetworkThreadHold::~NetworkThreadHold() { release(); }

void NetworkThreadHold::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    m_released->release();
}

} // namespace utilities
