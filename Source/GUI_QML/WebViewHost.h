#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <string>

#include "Platform/WebViewHost.h"

class QQmlEngine;
class QQuickWindow;

namespace core {
class Application;
} // namespace core

namespace qml {

// The embedded web view of the main window, over Qt WebEngine: a web page item laid over the
// window's content, placed by its distances to the four edges. It decides every navigation:
// "fabzat" addresses (the print service's return addresses) are never loaded but handed to the
// order screen, which alone reads a payment result from them; other schemes than the web's are
// refused. It tells the order screen's busy indicator when a page loads and when it answered,
// reports a page that failed or never loaded, and tells the application of committed and
// finished navigations. Main thread only.
class WebViewHost : public QObject, public platform::WebViewHost {
    Q_OBJECT

public:
    // How long a page may take before it counts as not loading.
    static constexpr int kLoadTimeoutMs = 30000;

    // The item goes over the window's content, made from the QML file on first show.
    WebViewHost(QQuickWindow* window, QQmlEngine* engine, const QString& qmlFile, core::Application* application);
    ~WebViewHost() override;

    // Before the Qt application exists: the engine's switches (software drawing; no sandbox
    // for root, which it refuses to run without) and its set-up.
    static void prepareEngine();
    // Whether this build and machine have the web engine: its QML module and its helper program.
    static bool isEngineInstalled();

    // platform::WebViewHost
    bool isAvailable() const override;
    void show(const std::string& url, int x, int y, int width, int height) override;
    void move(int x, int y, int width, int height) override;
    void hide() override;

    // The page item; null until the first show.
    QQuickItem* item() const { return m_item; }
    void setLoadTimeout(int milliseconds) { m_timer.setInterval(milliseconds); }

    // Called by the page item.
    Q_INVOKABLE bool acceptNavigation(const QUrl& url, bool mainFrame);
    Q_INVOKABLE void loadChanged(const QUrl& url, int status, int errorCode, const QString& errorText);
    Q_INVOKABLE void loadProgressed(int percent);
    // Called by the engine as it sends a page's request.
    void requestSent(const QUrl& url);

private:
    bool create();
    void loadTimedOut();
    void pageAnswered();

    QQuickWindow* m_window;
    QQmlEngine* m_engine;
    QString m_qmlFile;
    core::Application* m_application;
    QPointer<QQuickItem> m_item;
    QTimer m_timer;
    QUrl m_loading;
    // Whether the page asked for has not answered yet.
    bool m_awaitingPage = true;
    // The engine's profile and what watches its requests; null without the engine.
    QPointer<QObject> m_profile;
    QObject* m_requestWatch = nullptr;
};

} // namespace qml
