#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace qml {

// Turns a picture the user picked into a material of the library's imported textures: the
// centred square at 512 x 512 in RGB, under a folded name, with its ".mat" beside; and removes
// such a material again. One instance, made once the scene graph is up.
class TextureImportWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool importedMaterialsChanged READ importedMaterialsChanged NOTIFY fileImported)

public:
    TextureImportWrapper();
    ~TextureImportWrapper() override;

    static TextureImportWrapper* getInstance();

    bool importedMaterialsChanged() const { return true; }

    // Why an import made no material, as importFailed tells it.
    enum EImportFailure {
        ImportNotAPicture = 0, // missing, damaged or of a kind that cannot be read
        ImportTooLarge = 1,    // declares more pixels than a picture may have
        ImportNotStored = 2,   // the library's folders could not take it
    };
    Q_ENUM(EImportFailure)

    // A local path or a "file:" URL; orientation in degrees, clockwise as shown.
    Q_INVOKABLE void importTexture(const QString& path, float orientation);
    Q_INVOKABLE void deleteTexture(const QString& id);

    // The centred square of the picture, scaled and turned as an import stores it.
    static QImage squarePicture(const QImage& picture, float orientation);
    // The stored name: folded, lower case, no dot but the suffix's, and none of the names
    // taken in the folders (a free "_2", "_3", ... is appended).
    static QString storedName(const QString& fileName, const QString& texturesFolder,
                              const QString& materialsFolder);

signals:
    void fileImported();
    void fileDeleted();
    // Nothing was written; the file's name (without its folder) and an EImportFailure.
    void importFailed(QString fileName, int reason);
};

} // namespace qml
