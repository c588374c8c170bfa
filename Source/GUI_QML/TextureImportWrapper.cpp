/*
 * Imports a picked picture as a square texture file plus a material of the same stem, and deletes
 * such pairs by that stem. importTexture checks the library folders and the picture, picks a free
 * name, saves the square, then builds the material from the saved file through the render engine.
 * Each way out of it emits one signal, either importFailed or fileImported. A step that fails
 * after the picture was saved removes it again, so no texture stays behind without its material.
 */
#include "GUI_QML/TextureImportWrapper.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QTransform>
#include <QUrl>

#include "Core/Projects/ProjectManager.h"
#include "Engine3D/Material.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/RenderEngine.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/StringUtils.h"

namespace qml {

namespace {

TextureImportWrapper* g_instance = nullptr;

constexpr int kSide = 512;
// Shared by naming, the search for taken names and deletion; a kind missing here would be stored
// as PNG and not be found when deleting.
const QStringList kPictureSuffixes = {"png", "webp", "jpg", "jpeg"};

// The texture upload needs the main view's context; QML calls come between frames.
void makeMainContextCurrent()
{
    // A context that is already current is kept. Otherwise the first top-level Qt Quick window
    // that has one provides it; if there is none, nothing changes.
    if (QOpenGLContext::currentContext())
        return;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* view = qobject_cast<QQuickWindow*>(window);
        if (view && view->openglContext()) {
            view->openglContext()->makeCurrent(view);
            return;
        }
    }
}

QString localPath(const QString& path)
{
    // Percent-encoded names and accents come back as the file's own name.
    if (path.startsWith(QLatin1String("file:")))
        return QUrl(path).toLocalFile();
    return path;
}

// A stem counts as taken whatever the suffix, because "wood.png" and "wood.jpg" would both need
// "wood.mat".
bool nameTaken(const QString& stem, const QString& texturesFolder, const QString& materialsFolder)
{
    for (const QString& suffix : kPictureSuffixes)
        if (QFileInfo::exists(texturesFolder + "/" + stem + "." + suffix))
            return true;
    return QFileInfo::exists(materialsFolder + "/" + stem + ".mat");
}

} // namespace

TextureImportWrapper::TextureImportWrapper() { g_instance = this; }

TextureImportWrapper::~TextureImportWrapper()
{
    // A newer instance may have taken the pointer over; then it stays.
    if (g_instance == this)
        g_instance = nullptr;
}

TextureImportWrapper* TextureImportWrapper::getInstance() { return g_instance; }

// Crops before scaling, so the proportions are kept: 1000 x 600 gives a 600 x 600 square starting
// at x = (1000 - 600) / 2 = 200, which is then scaled to 512. The picture must be at least 1 x 1,
// since its width is divided by its height; importTexture checks that before calling.
QImage TextureImportWrapper::squarePicture(const QImage& picture, float orientation)
{
    const float w = static_cast<float>(picture.width());
    const float h = static_cast<float>(picture.height());
    QRect square;
    if (w / h >= 1.0f)
        square = QRect(static_cast<int>((w - h) * 0.5f), 0, picture.height(), picture.height());
    else
        square = QRect(0, static_cast<int>((h - w) * 0.5f), picture.width(), picture.width());
    QImage result = picture.copy(square).scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    if (orientation != 0.0f)
        result = result.transformed(QTransform().rotate(static_cast<qreal>(orientation)), Qt::FastTransformation);
    // Comes after the turn, because turning by other than a quarter may give the image a format
    // with alpha.
    if (result.format() != QImage::Format_RGB888)
        result = result.convertToFormat(QImage::Format_RGB888);
    return result;
}

// "Oak.Floor.JPG" folds to "oak.floor.jpg", splits at the last dot and becomes "oak_floor.jpg". If
// any file already uses that stem, the result is "oak_floor_2.jpg", then "_3" and so on. A ".gif"
// name, or one without a dot, gets ".png".
QString TextureImportWrapper::storedName(const QString& fileName, const QString& texturesFolder,
                                         const QString& materialsFolder)
{
    const QString folded = QString::fromStdString(utilities::foldedLower(fileName.toStdString()));
    const int dot = folded.lastIndexOf('.');
    // Only the kinds the catalogue lists and deleting finds; any other picture is kept as PNG.
    QString suffix = dot < 0 ? QString() : folded.mid(dot + 1);
    if (!kPictureSuffixes.contains(suffix))
        suffix = QStringLiteral("png");
    QString stem = dot < 0 ? folded : folded.left(dot);
    // The material takes the name up to the first dot and deleting matches it exactly: a stem
    // with inner dots would name another import's material.
    stem.replace('.', '_');
    stem.replace('/', '_');
    // A name such as ".png" has nothing before its dot.
    if (stem.isEmpty())
        stem = QStringLiteral("texture");
    QString candidate = stem;
    for (int n = 2; nameTaken(candidate, texturesFolder, materialsFolder); ++n)
        candidate = stem + "_" + QString::number(n);
    return candidate + "." + suffix;
}

void TextureImportWrapper::importTexture(const QString& path, float orientation)
{
    const QString file = localPath(path);
    const QString shown = QFileInfo(file).fileName();
    core::ProjectManager* library = core::ProjectManager::getInstance();
    const QString textures = library ? QString::fromStdString(library->getImportedTexturesPath()) : QString();
    const QString materials = library ? QString::fromStdString(library->getImportedMaterialsPath()) : QString();
    if (textures.isEmpty() || materials.isEmpty()) {
        LOG_ERROR("Can't import a picture without the project library");
        emit importFailed(shown, ImportNotStored);
        return;
    }
    // The header first: a small file may declare a picture of gigabytes.
    if (!platform::FileHelper::checkImageSize(file.toStdString())) {
        // checkImageSize gives one answer for both cases. A size that can be read from the header
        // means the picture was refused as too large; an invalid size means it is no readable
        // picture.
        emit importFailed(shown, QImageReader(file).size().isValid() ? ImportTooLarge : ImportNotAPicture);
        return;
    }
    const QImage picture(file);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        // Nothing is written for a picture that does not load.
        LOG_WARNING("Can't load the picture \"%s\"", file.toUtf8().constData());
        emit importFailed(shown, ImportNotAPicture);
        return;
    }
    // QImage::save creates no folders. It also picks the file format from the suffix, which is why
    // storedName lets only known ones through.
    QDir().mkpath(textures);
    const QString name = storedName(shown, textures, materials);
    const QImage square = squarePicture(picture, orientation);
    const QString target = textures + "/" + name;
    if (square.save(target)) {
        LOG_INFO("Saved file %s/%s", textures.toUtf8().constData(), name.toUtf8().constData());
    } else {
        LOG_WARNING("ERROR Saving file %s/%s", textures.toUtf8().constData(), name.toUtf8().constData());
        emit importFailed(shown, ImportNotStored);
        return;
    }
    const engine3D::RenderEngine* engine = engine3D::RenderEngine::instance();
    if (!engine || !engine->initialized()) {
        LOG_ERROR("Can't make the material of \"%s\" before the render engine", target.toUtf8().constData());
        QFile::remove(target);
        emit importFailed(shown, ImportNotStored);
        return;
    }
    // Must come before loadTextureMaterial, whose upload needs a current context.
    makeMainContextCurrent();
    engine3D::Material material;
    engine3D::MaterialManager::instance().loadTextureMaterial(target.toStdString(), material);
    QDir().mkpath(materials);
    // The stored name has a single dot, so "oak_floor_2.jpg" gives "oak_floor_2.mat", and
    // deleteTexture finds both files under the id "oak_floor_2".
    const QString base = QFileInfo(name).completeBaseName();
    if (!material.saveToFile((materials + "/" + base + ".mat").toStdString())) {
        QFile::remove(target);
        emit importFailed(shown, ImportNotStored);
        return;
    }
    emit fileImported();
}

// The id is the stem that both files share. Files are found by listing the two folders and
// comparing names, not by building a path from the id, so an id containing a slash matches
// nothing. fileDeleted is emitted even if no file matched.
void TextureImportWrapper::deleteTexture(const QString& id)
{
    core::ProjectManager* library = core::ProjectManager::getInstance();
    if (library && !id.isEmpty()) {
        const QDir textures(QString::fromStdString(library->getImportedTexturesPath()));
        for (const QFileInfo& entry :
             textures.entryInfoList({"*.png", "*.webp", "*.jpg", "*.jpeg"}, QDir::Files)) {
            // QDir's name filters ignore case by default, so "wood.PNG" is listed too and its
            // suffix is lowered before the comparison.
            if (entry.baseName() == id && kPictureSuffixes.contains(entry.suffix().toLower()))
                QFile::remove(entry.absoluteFilePath());
        }
        const QDir materials(QString::fromStdString(library->getImportedMaterialsPath()));
        for (const QFileInfo& entry : materials.entryInfoList({"*.mat"}, QDir::Files)) {
            if (entry.baseName() == id)
                QFile::remove(entry.absoluteFilePath());
        }
    }
    LOG_INFO("Delete imported texture %s", id.toUtf8().constData());
    emit fileDeleted();
}

} // namespace qml
