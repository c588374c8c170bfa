#include "GUI_QML/SmallTypes.h"

#include "Core/Application/Application.h"
#include "GUI_QML/QtText.h"

namespace qml {

FileDialogWrapper::FileDialogWrapper(QObject* parent) : QObject(parent)
{
    if (core::Application* application = core::Application::instance())
        application->addListener(this);
}

FileDialogWrapper::~FileDialogWrapper()
{
    if (core::Application* application = core::Application::instance())
        application->removeListener(this);
}

void FileDialogWrapper::setFolder(const QUrl& folder)
{
    m_folder = folder;
    emit folderChanged(m_folder);
}

void FileDialogWrapper::setVisible(bool visible)
{
    m_visible = visible;
    emit visibleChanged(m_visible);
}

void FileDialogWrapper::setNameFilters(const QStringList& filters)
{
    m_nameFilters = filters;
    emit filtersChanged(m_nameFilters);
}

void FileDialogWrapper::onFilePicked(const std::string& path)
{
    if (path.empty())
        emit rejected();
    else
        emit accepted(fromUtf8(path));
}

WindowDecoration::WindowDecoration(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton | Qt::BackButton |
                            Qt::ForwardButton);
}

} // namespace qml
