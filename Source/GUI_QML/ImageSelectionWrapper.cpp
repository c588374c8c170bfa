#include "GUI_QML/ImageSelectionWrapper.h"

#include "Core/Session/EditSession.h"
#include "GUI_QML/ApplicationWrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTransform>

#include <cmath>
#include <limits>

#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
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
    return p ? fromUtf8(p->getTempPath()) : QString();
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

void ImageSelectionWrapper::processImage(const QString& fineName, float angle, float width)
{
    // The header first: a small file may declare a picture of gigabytes.
    QImage image = platform::FileHelper::checkImageSize(fineName.toStdString()) ? QImage(fineName) : QImage();
    if (angle != 0.0f || std::isnan(angle))
        image = image.transformed(QTransform().rotate(angle), Qt::FastTransformation);
    m_ratio = image.isNull() ? std::numeric_limits<float>::quiet_NaN()
                             : static_cast<float>(image.width()) / static_cast<float>(image.height());
    const int side = std::isfinite(width) ? static_cast<int>(width) : 0;
    if (!image.isNull() && side > 0)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
    QString name = fineName.mid(fineName.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    name = (dot >= 0 ? name.left(dot + 1) : name + ".") + "png";
    const QString folder = tempFolder();
    LOG_INFO("Saving file to %s/%s - format %d", toUtf8(folder).c_str(), toUtf8(name).c_str(),
             static_cast<int>(image.format()));
    const QString target = folder + "/" + name;
    m_processed.clear();
    if (!image.isNull() && image.save(target, "PNG"))
        m_processed = QFileInfo(target).absoluteFilePath();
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
    const QImage image = platform::FileHelper::checkImageSize(path.toStdString()) ? QImage(path) : QImage();
    // Only the working copy goes: a path given from elsewhere is the user's own file.
    if (!m_processed.isEmpty() && QFileInfo(path).absoluteFilePath() == m_processed) {
        QFile::remove(path);
        m_processed.clear();
    }
    // A picture that cannot be read would give a plan of nothing.
    if (image.isNull() || !std::isfinite(m_ratio) || m_ratio <= 0.0f) {
        LOG_ERROR("The picture %s cannot be read: no plan is made", toUtf8(path).c_str());
        return false;
    }
    DMV_CHECK(image.save(fromUtf8(project->getBackupLocation()) + "/plan.png", "PNG"), false,
              "The plan picture cannot be written into the project");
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
