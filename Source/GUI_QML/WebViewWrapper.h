#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "Core/Presentation/ApplicationListener.h"

class QQmlEngine;
class QQuickWindow;

namespace qml {

class WebViewHost;

// The window's web view for QML ("webView"): whether there is one, where it shows which page,
// and the addresses it is at and goes to. It makes the view's host and hands it to the desktop
// bridge for its lifetime.
class WebViewWrapper : public QObject, public core::ApplicationListener {
    Q_OBJECT
    Q_PROPERTY(QString webViewCurrentURL READ webViewCurrentURL NOTIFY webViewCurrentURLChanged)
    Q_PROPERTY(QString webViewComingURL READ webViewComingURL NOTIFY webViewNextURLChanged)
public:
    // The page item is made from the QML file over the window's content on first show; the
    // core must outlive the wrapper or tell it that it terminates.
    WebViewWrapper(core::Application& core, QQuickWindow* window, QQmlEngine* engine, const QString& qmlFile);
    ~WebViewWrapper() override;

    QString webViewCurrentURL() const { return m_currentURL; }
    QString webViewComingURL() const { return m_comingURL; }

    Q_INVOKABLE bool isWebViewAvailable();
    Q_INVOKABLE bool isFabZatViewAvailable();
    Q_INVOKABLE void showWebView(const QString& url, int x, int y, int width, int height);
    Q_INVOKABLE void moveWebView(int x, int y, int width, int height);
    Q_INVOKABLE void hideWebView();

    // core::ApplicationListener
    void onApplicationTerminating() override;
    void onWebViewCurrentURLChanged(const std::string& url) override;
    void onWebViewNextURLChanged(const std::string& url) override;

signals:
    void webViewCurrentURLChanged(QString url);
    void webViewNextURLChanged(QString url);

private:
    core::Application* m_core;
    std::unique_ptr<WebViewHost> m_host;
    QString m_currentURL;
    QString m_comingURL;
};

} // namespace qml
