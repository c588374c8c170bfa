#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalSocket;
class QQuickItem;
class QQuickWindow;

namespace qml {

// A lookup for session tests driving the real program: they ask where a control named by its
// objectName is, and the answer is its rectangle in the window's pixels, so a change of layout
// does not move their clicks. It answers only on a local socket whose path the environment
// variable kEnvironmentVariable names (owner-only), and only reads: nothing can be changed
// through it. Without the variable nothing listens.
//
// One request a line, one answer a line:
//   item <objectName> [<n>]        the nth (from 0) shown item of that name, in the order of the
//                                  window's item tree: the part of it the window shows (not
//                                  scrolled or clipped away), "<x> <y> <width> <height> <enabled>",
//                                  or "none"
//   property <objectName> <name>   that item's property as text, or "none"
class SessionProbe : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kEnvironmentVariable = "DOMOVIA_SESSION_PROBE";

    // Listens when the environment asks for it; null otherwise.
    static std::unique_ptr<SessionProbe> startFromEnvironment(QQuickWindow& window);
    ~SessionProbe() override;

    // The answer to one request line (without its line end).
    QString answer(const QString& request) const;

private:
    explicit SessionProbe(QQuickWindow& window);
    bool listen(const QString& path);
    void onConnection();
    void onReadyRead(QLocalSocket* socket);
    QQuickItem* find(const QString& name, int index) const;

    QPointer<QQuickWindow> m_window;
    QLocalServer m_server;
};

} // namespace qml
