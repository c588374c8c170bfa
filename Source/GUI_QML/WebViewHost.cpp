#include "GUI_QML/WebViewHost.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#ifdef DMV_HAS_WEBENGINE
#include <QtWebEngine/QQuickWebEngineProfile>
#include <QtWebEngine/QtWebEngine>
#include <QtWebEngineCore/QWebEngineUrlRequestInfo>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>
#endif

#include <unistd.h>

#include "Core/Application/Application.h"
#include "GUI_QML/PrintableObjExporterWrapper.h"
#include "Platform/Logger.h"

namespace qml {

namespace {

// The page item's load states (those of the engine's load requests).
enum ELoadStatus { LoadStarted = 0, LoadStopped = 1, LoadSucceeded = 2, LoadFailed = 3 };
// A navigation given up for another one: nothing failed.
constexpr int kAborted = -3;
// The progress a load shows from its start, before anything of the page came.
constexpr int kStartProgress = 10;

const QString kBlank = QStringLiteral("about:blank");

bool g_prepared = false;

bool isReturnAddress(const QUrl& url) { return url.scheme() == QLatin1String("fabzat"); }

// What a page may navigate to; anything else would be handed to the desktop.
bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("about")
           || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

QString shown(const QUrl& url) { return url.scheme() + QStringLiteral("://") + url.host(); }

#ifdef DMV_HAS_WEBENGINE
// Tells the host when the engine sends a page's request: on a busy machine the engine can take
// long to get there, and only the silence from then on says the page is not coming.
class RequestWatch : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestWatch(WebViewHost* host) : QWebEngineUrlRequestInterceptor(host), m_host(host) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        WebViewHost* host = m_host;
        const QUrl url = info.requestUrl();
        QMetaObject::invokeMethod(host, [host, url]() { host->requestSent(url); }, Qt::QueuedConnection);
    }

private:
    WebViewHost* m_host;
};
#endif

} // namespace

WebViewHost::WebViewHost(QQuickWindow* window, QQmlEngine* engine, const QString& qmlFile,
                         core::Application* application)
    : m_window(window), m_engine(engine), m_qmlFile(qmlFile), m_application(application)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kLoadTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &WebViewHost::loadTimedOut);
}

WebViewHost::~WebViewHost()
{
#ifdef DMV_HAS_WEBENGINE
    if (auto* profile = qobject_cast<QQuickWebEngineProfile*>(m_profile.data()))
        profile->setUrlRequestInterceptor(nullptr);
#endif
    if (m_item)
        delete m_item.data();
}

void WebViewHost::prepareEngine()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The page is small and the window's GL belongs to the editor: the engine draws in software.
    if (!flags.contains("--disable-gpu"))
        flags += " --disable-gpu";
    if (geteuid() == 0 && !flags.contains("--no-sandbox"))
        flags += " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
#ifdef DMV_HAS_WEBENGINE
    QtWebEngine::initialize();
    g_prepared = true;
#endif
}

bool WebViewHost::isEngineInstalled()
{
#ifdef DMV_HAS_WEBENGINE
    static const bool installed = []() {
        const QString module = QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath) + QStringLiteral("/QtWebEngine/qmldir");
        QString helper = QString::fromLocal8Bit(qgetenv("QTWEBENGINEPROCESS_PATH"));
        if (helper.isEmpty())
            helper = QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
        const bool found = QFileInfo(module).isFile() && QFileInfo(helper).isExecutable();
        if (!found)
            LOG_WARNING("The web engine is not installed: no embedded web view");
        return found;
    }();
    return installed;
#else
    return false;
#endif
}

bool WebViewHost::isAvailable() const { return g_prepared && m_window && m_engine && isEngineInstalled(); }

bool WebViewHost::create()
{
    QQmlComponent component(m_engine, QUrl::fromLocalFile(m_qmlFile));
    QObject* object = component.beginCreate(m_engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        LOG_ERROR("The web view cannot be made: %s", component.errorString().toUtf8().constData());
        delete object;
        return false;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setProperty("host", QVariant::fromValue<QObject*>(this));
    item->setParentItem(m_window->contentItem());
    component.completeCreate();
    m_item = item;
#ifdef DMV_HAS_WEBENGINE
    if (auto* profile = qobject_cast<QQuickWebEngineProfile*>(item->property("profile").value<QObject*>())) {
        auto* watch = new RequestWatch(this);
        profile->setUrlRequestInterceptor(watch);
        m_profile = profile;
        m_requestWatch = watch;
    }
#endif
    return true;
}

void WebViewHost::show(const std::string& url, int x, int y, int width, int height)
{
    if (!isAvailable()) {
        LOG_WARNING("No web engine: the page is not shown");
        return;
    }
    if (!m_item && !create())
        return;
    // Only the page asked for is timed, until it answers; what that page then loads itself
    // (the payment's own steps) takes the time it takes.
    m_awaitingPage = true;
    m_item->setProperty("url", QUrl(QString::fromStdString(url)));
    move(x, y, width, height);
    m_item->setVisible(true);
}

void WebViewHost::move(int x, int y, int width, int height)
{
    if (!m_item)
        return;
    const int w = m_window->width();
    const int h = m_window->height();
    // Distances to the four edges, so the view grows and shrinks with the window.
    m_item->setProperty("leftDistance", static_cast<float>(x));
    m_item->setProperty("topDistance", static_cast<float>(y));
    m_item->setProperty("rightDistance", static_cast<float>(w - width - x));
    m_item->setProperty("bottomDistance", static_cast<float>(h - height - y));
}

void WebViewHost::hide()
{
    if (!m_item)
        return;
    pageAnswered();
    m_item->setVisible(false);
    m_item->setProperty("url", QUrl(kBlank));
}

bool WebViewHost::acceptNavigation(const QUrl& url, bool mainFrame)
{
    PrintableObjExporterWrapper* order = PrintableObjExporterWrapper::getInstance();
    if (isReturnAddress(url)) {
        // Never loaded: the order screen reads it, from this view only.
        if (order) {
            order->onEmbeddedNavigation(QUrl(url.toString(), QUrl::TolerantMode));
            order->setBusyIndicatorVisible(false);
        }
        return false;
    }
    if (!isWebScheme(url.scheme())) {
        LOG_WARNING("The web view refuses a navigation to a %s address", url.scheme().toUtf8().constData());
        return false;
    }
    if (url.toString() == kBlank)
        return true;
    if (order)
        order->setBusyIndicatorVisible(true);
    if (mainFrame && m_awaitingPage) {
        m_loading = url;
        // Timed from its request when the engine tells it.
        if (!m_requestWatch)
            m_timer.start();
    }
    return true;
}

void WebViewHost::loadChanged(const QUrl& url, int status, int errorCode, const QString& errorText)
{
    if (isReturnAddress(url) || url.toString() == kBlank)
        return;
    PrintableObjExporterWrapper* order = PrintableObjExporterWrapper::getInstance();
    const std::string text = url.toString().toStdString();
    switch (status) {
    case LoadStarted:
        if (m_application)
            m_application->onWebViewCommitted(text);
        return;
    case LoadSucceeded:
        pageAnswered();
        if (order)
            order->setBusyIndicatorVisible(false);
        if (m_application)
            m_application->onWebViewFinished(text);
        return;
    case LoadFailed:
        pageAnswered();
        if (errorCode == kAborted) {
            if (order)
                order->setBusyIndicatorVisible(false);
            return;
        }
        LOG_ERROR("The web view could not load %s: error %d", shown(url).toUtf8().constData(), errorCode);
        if (order)
            order->onWebViewFailed(url, errorText);
        return;
    case LoadStopped:
    default:
        pageAnswered();
        if (order)
            order->setBusyIndicatorVisible(false);
        return;
    }
}

void WebViewHost::requestSent(const QUrl& url)
{
    if (!m_awaitingPage)
        return;
    m_loading = url;
    m_timer.start();
}

void WebViewHost::loadProgressed(int percent)
{
    if (percent <= kStartProgress)
        return;
    // Something of the page came: it is loading, however slowly it is drawn, and the order
    // screen is not held busy by what of it may never come.
    pageAnswered();
    PrintableObjExporterWrapper* order = PrintableObjExporterWrapper::getInstance();
    if (order && order->busyIndicatorVisible())
        order->setBusyIndicatorVisible(false);
}

void WebViewHost::pageAnswered()
{
    m_awaitingPage = false;
    m_timer.stop();
}

void WebViewHost::loadTimedOut()
{
    m_awaitingPage = false;
    if (m_item)
        QMetaObject::invokeMethod(m_item, "stop");
    LOG_ERROR("The web view gave up waiting for %s", shown(m_loading).toUtf8().constData());
    if (PrintableObjExporterWrapper* order = PrintableObjExporterWrapper::getInstance())
        order->onWebViewFailed(m_loading, QStringLiteral("the page did not load in time"));
}

} // namespace qml
