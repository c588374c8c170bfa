/*
 * Lets QML show, move and hide the web view and read its addresses. Requests from QML go out
 * through the platform object, while address changes come back from the application core as
 * listener calls and are passed on as signals. The constructor registers the wrapper with the core
 * and the host with the bridge, and the destructor takes both back.
 */
#include "GUI_QML/WebViewWrapper.h"

#include "Core/Application/Application.h"
#include "GUI_QML/QtText.h"
#include "GUI_QML/WebViewHost.h"
#include "Platform/MacOSSpecifications.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"

namespace qml {

namespace {
platform::PlatformSpecifications* platformObject() { return platform::PlatformSpecifications::instance(); }
} // namespace

WebViewWrapper::WebViewWrapper(core::Application& core, QQuickWindow* window, QQmlEngine* engine,
                               const QString& qmlFile)
    : QObject(nullptr), m_core(&core), m_host(std::make_unique<WebViewHost>(window, engine, qmlFile, &core))
{
    m_core->addListener(this);
    if (platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance())
        bridge->setWebViewHost(m_host.get());
}

WebViewWrapper::~WebViewWrapper()
{
    // The bridge drops its pointer before the host is destroyed, so it is not left pointing at a
    // dead object.
    if (platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance())
        bridge->setWebViewHost(nullptr);
    m_host.reset();
    if (m_core)
        m_core->removeListener(this);
}

void WebViewWrapper::onApplicationTerminating()
{
    if (m_core)
        m_core->removeListener(this);
    // A null core makes both availability queries answer false and keeps the destructor from using
    // a core that may be gone.
    m_core = nullptr;
}

bool WebViewWrapper::isWebViewAvailable() { return m_core && m_core->isWebViewAvailable(); }

bool WebViewWrapper::isFabZatViewAvailable() { return m_core && m_core->isPrint3DServiceViewAvailable(); }

void WebViewWrapper::showWebView(const QString& url, int x, int y, int width, int height)
{
    if (platformObject())
        platformObject()->showWebView(toUtf8(url), x, y, width, height);
}

void WebViewWrapper::moveWebView(int x, int y, int width, int height)
{
    if (platformObject())
        platformObject()->moveWebView(x, y, width, height);
}

void WebViewWrapper::hideWebView()
{
    if (platformObject())
        platformObject()->hideWebView();
}

void WebViewWrapper::onWebViewCurrentURLChanged(const std::string& url)
{
    // Stored before the signal, so a binding that rereads the property already gets the new
    // address.
    m_currentURL = fromUtf8(url);
    emit webViewCurrentURLChanged(m_currentURL);
}

void WebViewWrapper::onWebViewNextURLChanged(const std::string& url)
{
    m_comingURL = fromUtf8(url);
    emit webViewNextURLChanged(m_comingURL);
}

} // namespace qml
