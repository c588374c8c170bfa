/*
 * Answers one-line requests about a window's items over a local socket. Each new connection gets
 * its own read handler, which takes complete lines from the socket, has each one parsed and writes
 * one line back. A lookup walks the visible item tree from the window's content item and counts
 * only matches that show on screen. Everything is driven by Qt signals, so requests are served
 * only while the event loop runs.
 */
#include "GUI_QML/SessionProbe.h"

#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <functional>

#include "Platform/Logger.h"

namespace qml {

namespace {
// A request longer than this is no request of ours.
constexpr int kLongestRequest = 1024;
} // namespace

std::unique_ptr<SessionProbe> SessionProbe::startFromEnvironment(QQuickWindow& window)
{
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (path.isEmpty())
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<SessionProbe> probe(new SessionProbe(window));
    if (!probe->listen(path))
        return nullptr;
    LOG_INFO("Session probe listening");
    return probe;
}

SessionProbe::SessionProbe(QQuickWindow& window) : QObject(nullptr), m_window(&window)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SessionProbe::onConnection);
}

SessionProbe::~SessionProbe() { m_server.close(); }

bool SessionProbe::listen(const QString& path)
{
    // The option applies when the server starts listening, so it must be set before listen().
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a run that ended abruptly would make listen() fail because the address
    // is in use.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        LOG_WARNING("Session probe cannot listen: %s", m_server.errorString().toUtf8().constData());
        return false;
    }
    return true;
}

void SessionProbe::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The server is the socket's parent; without this, closed connections would stay in memory
        // until the server goes.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SessionProbe::onReadyRead(QLocalSocket* socket)
{
    // One signal may bring several lines or half a line; an unfinished line stays buffered until
    // its end arrives.
    while (socket->canReadLine()) {
        const QString request = QString::fromUtf8(socket->readLine(kLongestRequest)).trimmed();
        socket->write((answer(request) + '\n').toUtf8());
    }
    // What is left here has no line end yet, so a client that never ends its line is dropped once
    // over 1024 bytes wait.
    if (socket->bytesAvailable() > kLongestRequest)
        socket->disconnectFromServer();
}

namespace {

// The part of the item the window shows: its scene rectangle cut by every clipping item above
// it and by the window; empty when none of it shows (scrolled away in a list, for one).
QRectF shownPart(QQuickItem* item, const QQuickWindow& window)
{
    // With no clipping parent, an item 100 high at y 560 in a window 600 high gives a part 40
    // high.
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem* above = item->parentItem(); above && !shown.isEmpty(); above = above->parentItem())
        if (above->clip())
            shown &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    return shown & QRectF(0, 0, window.width(), window.height());
}

} // namespace

QQuickItem* SessionProbe::find(const QString& name, int index) const
{
    // The QPointer turns null once the window is destroyed.
    if (!m_window)
        return nullptr;
    int seen = 0;
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // An invisible item ends the walk of its whole subtree.
        if (found || !item || !item->isVisible())
            return;
        // The count moves only when name and visibility both hold: if the first of three matches
        // is scrolled away, index 1 means the third.
        if (item->objectName() == name && !shownPart(item, *m_window).isEmpty() && seen++ == index) {
            found = item;
            return;
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(m_window->contentItem());
    return found;
}

QString SessionProbe::answer(const QString& request) const
{
    const QStringList words = request.split(' ', Qt::SkipEmptyParts);
    if (words.size() >= 2 && words[0] == QLatin1String("item")) {
        bool numbered = true;
        // A missing number means 0; a negative one or a word gives "none".
        const int index = words.size() > 2 ? words[2].toInt(&numbered) : 0;
        QQuickItem* item = numbered && index >= 0 ? find(words[1], index) : nullptr;
        if (!item)
            return QStringLiteral("none");
        // Scene units become device pixels: at ratio 1.5, x 10.5 becomes 15.75 and is sent as 16.
        const qreal ratio = m_window->devicePixelRatio();
        const QRectF box = shownPart(item, *m_window);
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(qRound(box.x() * ratio))
            .arg(qRound(box.y() * ratio))
            .arg(qRound(box.width() * ratio))
            .arg(qRound(box.height() * ratio))
            .arg(item->isEnabled() ? 1 : 0);
    }
    if (words.size() == 3 && words[0] == QLatin1String("property")) {
        QQuickItem* item = find(words[1], 0);
        const QVariant value = item ? item->property(words[2].toUtf8().constData()) : QVariant();
        // A line break inside the value would split the one-line answer.
        return value.isValid() ? value.toString().replace('\n', ' ') : QStringLiteral("none");
    }
    return QStringLiteral("none");
}

} // namespace qml
