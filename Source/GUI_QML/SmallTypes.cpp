/*
 * Connects QML's file picking with the core application and with a native Qt file dialog, and sets
 * up the mouse handling of the window's border items. A dialog wrapper listens to the core
 * application from construction to destruction, so a path announced there and a choice made in its
 * own window end in the same accepted or rejected signals.
 */
#include "GUI_QML/SmallTypes.h"

#include "GUI_QML/ApplicationWrapper.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include "Core/Application/Application.h"
#include "GUI_QML/QtText.h"

namespace qml {

FileDialogWrapper::FileDialogWrapper(QObject* parent) : QObject(parent)
{
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->addListener(this);
}

FileDialogWrapper::~FileDialogWrapper()
{
    // The core holds a plain pointer to this listener, so it must be withdrawn before the object
    // goes. The application is asked for again because it may be gone by now.
    if (core::Application* application = ApplicationWrapper::coreApplication())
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

void FileDialogWrapper::open()
{
    // Widgets need the widgets' application object; without it nothing can be shown.
    if (m_open || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A second call while a dialog is showing stays silent, since that dialog will still give
        // its own answer. Without a widgets application no answer would ever come, so the caller
        // is told at once.
        if (!m_open)
            emit rejected();
        return;
    }
    auto* dialog = new QFileDialog(nullptr, m_title);
    // The dialog has no parent to free it, so it deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilters(m_nameFilters);
    dialog->setAcceptMode(m_selectExisting ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Picking a folder takes precedence over selectExisting here; AnyFile lets the user name a
    // file that does not exist yet.
    dialog->setFileMode(m_selectFolder ? QFileDialog::Directory
                                       : (m_selectExisting ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    if (m_selectFolder)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    // Without a folder of its own it opens in the user's home, not wherever the program started.
    dialog->setDirectory(m_folder.isLocalFile() ? m_folder.toLocalFile() : QDir::homePath());
    if (!m_selectedFile.isEmpty())
        dialog->selectFile(m_selectedFile);
    m_open = true;
    setVisible(true);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        // Cleared before the answer is emitted, so that a handler may call open() again straight
        // away.
        m_open = false;
        setVisible(false);
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            emit accepted(files.first());
        else
            emit rejected();
    });
    dialog->open();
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
    // Qt Quick delivers presses only for accepted buttons; the inherited press handler then
    // ignores them, which passes them on.
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton | Qt::BackButton |
                            Qt::ForwardButton);
}

} // namespace qml
