/*
 * Provides the Qt application object, the main window and the translator behind the interface's
 * texts. File-open events, whether they come from the system or are made from the command line,
 * end in ApplicationWrapper::openProjectFile. The main window records itself as the current
 * instance and answers a close request by telling the core about it instead of closing. Texts are
 * looked up in the core localizer, with the source text as the fallback when there is none.
 */
#include "GUI_QML/MainWindow.h"

#include <QDir>
#include <QFileOpenEvent>
#include <QQmlEngine>
#include <QSurfaceFormat>
#include <QUrl>

#include "Core/Application/Application.h"
#include "Core/Presentation/Localizer.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/QtText.h"
#include "Platform/Logger.h"

// QApplication keeps the reference to argc, so argc and argv must stay valid for as long as this
// object lives.
DMVGuiApplication::DMVGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool DMVGuiApplication::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        auto* open = static_cast<QFileOpenEvent*>(event);
        const std::string path = qml::toUtf8(open->file());
        LOG_INFO("fileName '%s' / URL : '%s'", path.c_str(), qml::toUtf8(open->url().toString()).c_str());
        if (path.empty())
            LOG_WARNING("File-open request without a file path: ignored");
        else if (qml::ApplicationWrapper* wrapper = qml::ApplicationWrapper::getInstance())
            wrapper->openProjectFile(path);
    }
    return QApplication::event(event);
}

QStringList DMVGuiApplication::filesOfArguments()
{
    // Qt has taken its own options out; what is left after the program name are files.
    const QStringList arguments = QCoreApplication::arguments();
    QStringList files;
    // Index 0 is the program name. An empty argument stays empty because absoluteFilePath would
    // turn it into the current directory; event() then ignores it with a warning.
    for (int i = 1; i < arguments.size(); ++i)
        files << (arguments.at(i).isEmpty() ? QString() : QDir::current().absoluteFilePath(arguments.at(i)));
    return files;
}

void DMVGuiApplication::openFilesOfArguments()
{
    for (const QString& file : filesOfArguments()) {
        QFileOpenEvent open(file);
        // sendEvent delivers synchronously, so the event can live on the stack and one file is
        // handled before the next is sent.
        QCoreApplication::sendEvent(this, &open);
    }
}

QtQuick2ApplicationViewer::QtQuick2ApplicationViewer(QWindow* parent) : QQuickView(parent)
{
    connect(engine(), &QQmlEngine::quit, this, &QWindow::close);
    setResizeMode(QQuickView::SizeRootObjectToView);
}

QString QtQuick2ApplicationViewer::adjustPath(const QString& path)
{
    // With the program in /opt/app/bin, main.qml becomes /opt/app/bin/../Resources/main.qml.
    if (QDir::isAbsolutePath(path))
        return path;
    return QStringLiteral("%1/../Resources/%2").arg(QCoreApplication::applicationDirPath(), path);
}

void QtQuick2ApplicationViewer::setMainQmlFile(const QString& file)
{
    m_mainQmlFile = adjustPath(file);
    setSource(QUrl::fromLocalFile(m_mainQmlFile));
}

void QtQuick2ApplicationViewer::showExpanded() { show(); }

namespace qml {

namespace {
DMVDeclarativeView* g_view = nullptr;
}

DMVDeclarativeView::DMVDeclarativeView()
{
    g_view = this;
    // Qt Quick's own needs (a stencil buffer for clipping) stay in the format.
    QSurfaceFormat format = requestedFormat();
    format.setSamples(4);
    format.setSwapInterval(0);
    format.setDepthBufferSize(32);
    // A window's format has to be set before its native surface is created, hence in the
    // constructor.
    setFormat(format);
}

DMVDeclarativeView::~DMVDeclarativeView()
{
    // Destroying an older window must not clear the pointer to a newer one that has replaced it.
    if (g_view == this)
        g_view = nullptr;
}

DMVDeclarativeView* DMVDeclarativeView::instance() { return g_view; }

void DMVDeclarativeView::setMainQmlFile(const QString& file)
{
    m_mainQmlFile = file;
    QtQuick2ApplicationViewer::setMainQmlFile(file);
}

bool DMVDeclarativeView::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const std::string path = toUtf8(static_cast<QFileOpenEvent*>(event)->file());
        ApplicationWrapper* wrapper = ApplicationWrapper::getInstance();
        if (wrapper && !path.empty())
            wrapper->openProjectFile(path);
    } else if (event->type() == QEvent::Close) {
        LOG_INFO("The window was asked to close");
        // The refusal has to be in place before the event reaches the base class at the end, since
        // an accepted close event lets the window close.
        event->setAccepted(false);
        core::Application* application = ApplicationWrapper::coreApplication();
        if (application)
            application->setAboutToQuit(true);
        // The window stays: QML ends the program once it is ready to. Without an interface
        // nobody would, and the window could never be closed.
        if (!rootObject()) {
            LOG_WARNING("No interface loaded: the close request ends the program");
            if (application)
                application->killApp();
            else
                QCoreApplication::quit();
        }
    }
    return QQuickWindow::event(event);
}

bool DMVDeclarativeView::nativeEvent(const QByteArray&, void*, long*) { return false; }

QString Translator::translate(const char*, const char* sourceText, const char* disambiguation, int) const
{
    // A null QString tells Qt that this translator has no answer, so Qt goes on to the next
    // translator or shows the source text.
    if (disambiguation && *disambiguation)
        return QString();
    if (!sourceText)
        return QString();
    const core::Localizer* localizer = core::Localizer::instance();
    if (!localizer)
        return QString::fromUtf8(sourceText);
    return fromUtf8(localizer->translate(sourceText));
}

} // namespace qml
