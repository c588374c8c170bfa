#include "GUI_QML/ImageSelectionWrapper.h"

#include "Core/Session/EditSession.h"
#include "GUI_QML/ApplicationWrapper.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryFile>
#include <QTransform>

#include <cmath>
#include <limits>

#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/QtText.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace qml {

namespace {

QString tempFolder()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p ? platform::FileHelper::toQtPath(p->getTempPath()) : QString();
}

// A JPEG ends with its end marker after its last scan; one cut short has none, though the
// decoder gives a picture of it all the same. The segments are walked by their lengths, so an
// end marker inside one (an embedded thumbnail's) is not taken for the picture's.
bool jpegHasItsEnd(const QByteArray& bytes)
{
    const int n = bytes.size();
    const auto at = [&bytes](int i) { return static_cast<unsigned char>(bytes[i]); };
    const auto isRestart = [](unsigned char m) { return m >= 0xD0 && m <= 0xD7; };
    if (n < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    int i = 2;
    while (i < n) {
        // Stray bytes before a marker are passed over, as the decoder does.
        while (i < n && at(i) != 0xFF)
            ++i;
        while (i < n && at(i) == 0xFF)
            ++i;
        if (i >= n)
            return false;
        const unsigned char marker = at(i++);
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || isRestart(marker))
            continue;
        if (i + 2 > n)
            return false;
        const int length = (at(i) << 8) | at(i + 1);
        if (length < 2)
            return false;
        i += length;
        if (marker != 0xDA)
            continue;
        // The scan's coded data runs to the next marker: a 0xFF followed neither by a stuffed
        // zero nor by a restart marker.
        while (i + 1 < n && !(at(i) == 0xFF && at(i + 1) != 0x00 && !isRestart(at(i + 1))))
            ++i;
        if (i + 1 >= n)
            return false;
    }
    return false;
}

// The picture at the path; null when it cannot be read, declares too many pixels or is cut
// short (`incomplete` then true).
QImage loadPicture(const QString& path, bool* incomplete)
{
    *incomplete = false;
    // A pipe would hold the reader until something writes into it.
    if (!QFileInfo(path).isFile()) {
        LOG_ERROR("The picture %s is no regular file", toUtf8(path).c_str());
        return QImage();
    }
    QImageReader reader(path);
    if (reader.format() == "jpeg") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        if (!jpegHasItsEnd(file.readAll())) {
            *incomplete = true;
            return QImage();
        }
    }
    // The header before the pixels: a small file may declare a picture of gigabytes.
    if (!platform::FileHelper::checkImageSize(platform::FileHelper::fromQtPath(path)))
        return QImage();
    return reader.read();
}

arch::Storey* activeStorey()
{
    core::ArchitectureSiteManager* sites = core::ArchitectureSiteManager::instance();
    core::ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    core::StoreyNode* node = site ? site->getActiveStoreyNode() : nullptr;
    return node ? node->getStorey() : nullptr;
}

} // namespace

ImageSelectionWrapper::ImageSelectionWrapper(QObject* parent) : QObject(parent) {}

void ImageSelectionWrapper::processImage(const QUrl& fineName, float angle, float width)
{
    processImage(fineName.toLocalFile(), angle, width);
}

QString ImageSelectionWrapper::workingFolder() { return tempFolder() + QStringLiteral("/PlanPictures"); }

void ImageSelectionWrapper::processImage(const QString& fineName, float angle, float width)
{
    QImage image = loadPicture(fineName, &m_incomplete);
    if (m_incomplete)
        LOG_ERROR("The picture %s is cut short", toUtf8(fineName).c_str());
    if (angle != 0.0f || std::isnan(angle))
        image = image.transformed(QTransform().rotate(angle), Qt::FastTransformation);
    m_ratio = image.isNull() ? std::numeric_limits<float>::quiet_NaN()
                             : static_cast<float>(image.width()) / static_cast<float>(image.height());
    const int side = std::isfinite(width) ? static_cast<int>(width) : 0;
    if (!image.isNull() && side > 0)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
    QString base = fineName.mid(fineName.lastIndexOf('/') + 1);
    const int dot = base.lastIndexOf('.');
    if (dot >= 0)
        base.truncate(dot);
    // The working copy takes a name of the program's own, in a folder of its own: the picture
    // picked may lie in the temporary folder, and must be neither written over nor deleted.
    const QString folder = workingFolder();
    QDir().mkpath(folder);
    QTemporaryFile copy(folder + '/' + leftUtf8Bytes(base, 100) + QStringLiteral("-XXXXXX.png"));
    if (!copy.open()) {
        LOG_ERROR("No working copy can be made in %s", toUtf8(folder).c_str());
        image = QImage();
        m_ratio = std::numeric_limits<float>::quiet_NaN();
    }
    copy.close();
    const QString target = QFileInfo(copy.fileName()).absoluteFilePath();
    LOG_INFO("Saving file to %s/%s - format %d", toUtf8(folder).c_str(), toUtf8(QFileInfo(target).fileName()).c_str(),
             static_cast<int>(image.format()));
    // A newer preparation takes the place of the one before: its copy goes, unless it is
    // the very picture just read.
    const QString before = m_processed;
    m_processed.clear();
    if (!image.isNull() && image.save(target, "PNG")) {
        copy.setAutoRemove(false);
        m_processed = target;
    }
    if (!before.isEmpty() && before != QFileInfo(fineName).absoluteFilePath())
        QFile::remove(before);
    m_size = image.isNull() ? QSize(0, 0) : image.size();
    emit imageProcessed("file:///" + target, m_ratio);
}

bool ImageSelectionWrapper::createPlan(const QString& fileName, float width, float height)
{
    core::ProjectManager* projects = core::ProjectManager::getInstance();
    core::Project* project = projects ? projects->getCurrentProject() : nullptr;
    core::Application* application = ApplicationWrapper::coreApplication();
    arch::Storey* storey = activeStorey();
    if (!project || !application || !storey) {
        LOG_ERROR("No open project to lay a plan under");
        return false;
    }
    QString path = fileName;
    path.remove(QStringLiteral("file:///"));
    m_failure.clear();
    const QImage image = loadPicture(path, &m_incomplete);
    // Only the working copy goes: a path given from elsewhere is the user's own file.
    if (!m_processed.isEmpty() && QFileInfo(path).absoluteFilePath() == m_processed) {
        QFile::remove(path);
        m_processed.clear();
    }
    // A picture that cannot be read would give a plan of nothing.
    if (image.isNull() || !std::isfinite(m_ratio) || m_ratio <= 0.0f) {
        LOG_ERROR("The picture %s %s: no plan is made", toUtf8(path).c_str(),
                  m_incomplete ? "is cut short" : "cannot be read");
        return false;
    }
    // Written as a file of the project's own: a link, a pipe or a folder in its place is left
    // as it is, and no plan is laid over a picture that was not kept.
    QByteArray png;
    QBuffer buffer(&png);
    platform::FileHelper::WriteFailure failure;
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")
        || !platform::FileHelper::writePlainFile(project->getBackupLocation() + core::PlanEntity::kImageName,
                                                 png.toStdString(), &failure)) {
        m_failure = failure.diskFull   ? QStringLiteral("the disk is full")
                    : failure.notPlain ? "plan.png is " + fromUtf8(failure.reason)
                                       : "plan.png can't be written: " + fromUtf8(failure.reason);
        LOG_ERROR("The plan picture cannot be written into the project: %s", toUtf8(m_failure).c_str());
        return false;
    }
    arch::ShallowPlan snapshot;
    snapshot.echelle = math::Vector2f(width, height);
    snapshot.imageRatio = m_ratio;
    snapshot.opacity = 1.0f;
    core::Transaction add = application->getSession().begin("Add plan");
    storey->createPlan(snapshot);
    add.end(true);
    emit planCreated();
    return true;
}

} // namespace qml
