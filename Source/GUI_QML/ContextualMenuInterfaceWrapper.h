#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>

#include "Core/Tools/ContextualMenuInterface.h"

namespace qml {

// The context menu's model for QML: every instance reads the one model, forwards the menu's
// calls to it and turns its notifications into change signals. Made only once the model
// exists (after the application object said it is initialised).
class ContextualMenuInterfaceWrapper : public QObject, public core::ContextualMenuInterfaceListener {
    Q_OBJECT
    Q_PROPERTY(QString thumbnail READ readThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool hasSelection READ readHasSelection NOTIFY hasSelectionChanged)
    Q_PROPERTY(QString objectId READ readObjectId NOTIFY objectIdChanged)
    Q_PROPERTY(bool isChangingWallThicknessAvailable READ readIsChangingWallThicknessAvailable NOTIFY isChangingWallThicknessAvailableChanged)
    Q_PROPERTY(bool isChangingWallThickness READ readIsChangingWallThickness WRITE writeIsChangingWallThickness NOTIFY isChangingWallThicknessChanged)
    Q_PROPERTY(float wallThickness READ readWallThickness WRITE writeWallThickness NOTIFY wallThicknessChanged)
    Q_PROPERTY(bool isChangingWallHeightAvailable READ readIsChangingWallHeightAvailable NOTIFY isChangingWallHeightAvailableChanged)
    Q_PROPERTY(bool isChangingWallHeight READ readIsChangingWallHeight WRITE writeIsChangingWallHeight NOTIFY isChangingWallHeightChanged)
    Q_PROPERTY(float wallHeight READ readWallHeight WRITE writeWallHeight NOTIFY wallHeightChanged)
    Q_PROPERTY(bool isChangingObjectAltitudeAvailable READ readIsChangingObjectAltitudeAvailable NOTIFY isChangingObjectAltitudeAvailableChanged)
    Q_PROPERTY(bool isChangingObjectAltitude READ readIsChangingObjectAltitude WRITE writeIsChangingObjectAltitude NOTIFY isChangingObjectAltitudeChanged)
    Q_PROPERTY(float objectAltitude READ readObjectAltitude WRITE writeObjectAltitude NOTIFY objectAltitudeChanged)
    Q_PROPERTY(bool isResetDimensionsAvailable READ readIsResetDimensionsAvailable NOTIFY isResetDimensionsAvailableChanged)
    Q_PROPERTY(bool isScalingAvailable READ readIsScalingAvailable NOTIFY isScalingAvailableChanged)
    Q_PROPERTY(bool isScaling READ readIsScaling WRITE writeIsScaling NOTIFY isScalingChanged)
    Q_PROPERTY(bool isResetMaterialsAvailable READ readIsResetMaterialsAvailable NOTIFY isResetMaterialsAvailableChanged)
    Q_PROPERTY(bool isMirroringAvailable READ readIsMirroringAvailable NOTIFY isMirroringAvailableChanged)
    Q_PROPERTY(bool isMirrored READ readIsMirrored NOTIFY isMirroredChanged)
    Q_PROPERTY(bool isVisibleAvailable READ readIsVisibleAvailable NOTIFY isVisibleAvailableChanged)
    Q_PROPERTY(bool isVisible READ readIsVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(bool isRenameAvailable READ readIsRenameAvailable NOTIFY isRenameAvailableChanged)
    Q_PROPERTY(bool isChangingName READ readIsChangingName WRITE writeIsChangingName NOTIFY isChangingNameChanged)
    Q_PROPERTY(QString name READ readName WRITE writeName NOTIFY nameChanged)
    Q_PROPERTY(bool isChangingCommentTextAvailable READ readIsChangingCommentTextAvailable NOTIFY isChangingCommentTextAvailableChanged)
    Q_PROPERTY(bool isChangingCommentText READ readIsChangingCommentText WRITE writeIsChangingCommentText NOTIFY isChangingCommentTextChanged)
    Q_PROPERTY(QString commentText READ readCommentText WRITE writeCommentText NOTIFY commentTextChanged)
    Q_PROPERTY(QPointF commentScreenPosition READ readCommentScreenPosition NOTIFY commentScreenPositionChanged)
    Q_PROPERTY(bool isChangingCommentColorAvailable READ readIsChangingCommentColorAvailable NOTIFY isChangingCommentColorAvailableChanged)
    Q_PROPERTY(bool isChangingCommentColor READ readIsChangingCommentColor WRITE writeIsChangingCommentColor NOTIFY isChangingCommentColorChanged)
    Q_PROPERTY(QColor commentColor READ readCommentColor WRITE writeCommentColor NOTIFY commentColorChanged)
    Q_PROPERTY(bool isCeilingVisibleAvailable READ readIsCeilingVisibleAvailable NOTIFY isCeilingVisibleAvailableChanged)
    Q_PROPERTY(bool isCeilingVisible READ readIsCeilingVisible NOTIFY isCeilingVisibleChanged)
    Q_PROPERTY(bool isAddControlPointAvailable READ readIsAddControlPointAvailable NOTIFY isAddControlPointAvailableChanged)
    Q_PROPERTY(bool isAddControlPointEnabled READ readIsAddControlPointEnabled NOTIFY isAddControlPointEnabledChanged)
    Q_PROPERTY(bool isAddingControlPoint READ readIsAddingControlPoint WRITE writeIsAddingControlPoint NOTIFY isAddingControlPointChanged)
    Q_PROPERTY(bool isChangingOpacityAvailable READ readIsChangingOpacityAvailable NOTIFY isChangingOpacityAvailableChanged)
    Q_PROPERTY(bool isChangingOpacity READ readIsChangingOpacity WRITE writeIsChangingOpacity NOTIFY isChangingOpacityChanged)
    Q_PROPERTY(float opacity READ readOpacity WRITE writeOpacity NOTIFY opacityChanged)
    Q_PROPERTY(bool isCopyObjectAvailable READ readIsCopyObjectAvailable NOTIFY isCopyObjectAvailableChanged)
    Q_PROPERTY(QString copyObjectReady READ readCopyObjectReady NOTIFY copyObjectReadyChanged)
    Q_PROPERTY(QString copyOpeningReady READ readCopyOpeningReady NOTIFY copyOpeningReadyChanged)

public:
    ContextualMenuInterfaceWrapper();
    ~ContextualMenuInterfaceWrapper() override;

    QString readThumbnail() const;
    bool readHasSelection() const;
    QString readObjectId() const;
    bool readIsChangingWallThicknessAvailable() const;
    bool readIsChangingWallThickness() const;
    void writeIsChangingWallThickness(bool value);
    float readWallThickness() const;
    void writeWallThickness(float value);
    bool readIsChangingWallHeightAvailable() const;
    bool readIsChangingWallHeight() const;
    void writeIsChangingWallHeight(bool value);
    float readWallHeight() const;
    void writeWallHeight(float value);
    bool readIsChangingObjectAltitudeAvailable() const;
    bool readIsChangingObjectAltitude() const;
    void writeIsChangingObjectAltitude(bool value);
    float readObjectAltitude() const;
    void writeObjectAltitude(float value);
    bool readIsResetDimensionsAvailable() const;
    bool readIsScalingAvailable() const;
    bool readIsScaling() const;
    void writeIsScaling(bool value);
    bool readIsResetMaterialsAvailable() const;
    bool readIsMirroringAvailable() const;
    bool readIsMirrored() const;
    bool readIsVisibleAvailable() const;
    bool readIsVisible() const;
    bool readIsRenameAvailable() const;
    bool readIsChangingName() const;
    void writeIsChangingName(bool value);
    QString readName() const;
    void writeName(const QString& value);
    bool readIsChangingCommentTextAvailable() const;
    bool readIsChangingCommentText() const;
    void writeIsChangingCommentText(bool value);
    QString readCommentText() const;
    void writeCommentText(const QString& value);
    QPointF readCommentScreenPosition() const;
    bool readIsChangingCommentColorAvailable() const;
    bool readIsChangingCommentColor() const;
    void writeIsChangingCommentColor(bool value);
    QColor readCommentColor() const;
    void writeCommentColor(const QColor& value);
    bool readIsCeilingVisibleAvailable() const;
    bool readIsCeilingVisible() const;
    bool readIsAddControlPointAvailable() const;
    bool readIsAddControlPointEnabled() const;
    bool readIsAddingControlPoint() const;
    void writeIsAddingControlPoint(bool value);
    bool readIsChangingOpacityAvailable() const;
    bool readIsChangingOpacity() const;
    void writeIsChangingOpacity(bool value);
    float readOpacity() const;
    void writeOpacity(float value);
    bool readIsCopyObjectAvailable() const;
    QString readCopyObjectReady() const;
    QString readCopyOpeningReady() const;

    Q_INVOKABLE void removeSelection();
    Q_INVOKABLE void beginWallThicknessModification();
    Q_INVOKABLE void endWallThicknessModification();
    Q_INVOKABLE void beginWallHeightModification();
    Q_INVOKABLE void endWallHeightModification();
    Q_INVOKABLE void beginObjectAltitudeModification();
    Q_INVOKABLE void endObjectAltitudeModification();
    Q_INVOKABLE void beginNameModification();
    Q_INVOKABLE void endNameModification();
    Q_INVOKABLE void beginCommentTextModification();
    Q_INVOKABLE void endCommentTextModification();
    Q_INVOKABLE void addControlPoint();
    Q_INVOKABLE void beginOpacityModification();
    Q_INVOKABLE void endOpacityModification();
    Q_INVOKABLE void copyObject();
    Q_INVOKABLE bool isCopyOpeningReady();
    Q_INVOKABLE bool isCopyObjectReady();
    Q_INVOKABLE QString getCopyOpeningTypeName();
    Q_INVOKABLE QString getCopyObjectTypeName();
    Q_INVOKABLE void deleteSelection();
    Q_INVOKABLE void switchMirror();
    Q_INVOKABLE void switchVisible();
    Q_INVOKABLE void switchCeilingVisible();
    Q_INVOKABLE void resetDimensions();
    Q_INVOKABLE void resetMaterials();

    // The model's notifications.
    void onThumbnailChanged(core::ContextualMenuInterface* menu) override;
    void onHasSelectionChanged(core::ContextualMenuInterface* menu) override;
    void onObjectIdChanged(core::ContextualMenuInterface* menu) override;
    void onIsResetDimensionsAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsResetMaterialsAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsScalingAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsScalingChanged(core::ContextualMenuInterface* menu) override;
    void onIsMirroringAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsMirroredChanged(core::ContextualMenuInterface* menu) override;
    void onIsVisibleAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsVisibleChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingWallThicknessAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingWallThicknessChanged(core::ContextualMenuInterface* menu) override;
    void onWallThicknessChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingWallHeightAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingWallHeightChanged(core::ContextualMenuInterface* menu) override;
    void onWallHeightChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingObjectAltitudeAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingObjectAltitudeChanged(core::ContextualMenuInterface* menu) override;
    void onObjectAltitudeChanged(core::ContextualMenuInterface* menu) override;
    void onIsRenameAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingNameChanged(core::ContextualMenuInterface* menu) override;
    void onNameChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingCommentTextAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingCommentTextChanged(core::ContextualMenuInterface* menu) override;
    void onCommentTextChanged(core::ContextualMenuInterface* menu) override;
    void onCommentScreenPositionChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingCommentColorAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingCommentColorChanged(core::ContextualMenuInterface* menu) override;
    void onCommentColorChanged(core::ContextualMenuInterface* menu) override;
    void onIsCeilingVisibleAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsCeilingVisibleChanged(core::ContextualMenuInterface* menu) override;
    void onIsAddControlPointAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsAddControlPointEnabledChanged(core::ContextualMenuInterface* menu) override;
    void onIsAddingControlPointChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingOpacityAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onIsChangingOpacityChanged(core::ContextualMenuInterface* menu) override;
    void onOpacityChanged(core::ContextualMenuInterface* menu) override;
    void onIsCopyObjectAvailableChanged(core::ContextualMenuInterface* menu) override;
    void onCopyObjectReadyChanged(core::ContextualMenuInterface* menu) override;
    void onCopyOpeningReadyChanged(core::ContextualMenuInterface* menu) override;

signals:
    void isResetDimensionsAvailableChanged();
    void isResetMaterialsAvailableChanged();
    void thumbnailChanged();
    void hasSelectionChanged();
    void objectIdChanged();
    void isScalingAvailableChanged();
    void isScalingChanged();
    void isMirroringAvailableChanged();
    void isMirroredChanged();
    void isVisibleAvailableChanged();
    void isVisibleChanged();
    void isChangingWallThicknessAvailableChanged();
    void isChangingWallThicknessChanged();
    void wallThicknessChanged();
    void isChangingWallHeightAvailableChanged();
    void isChangingWallHeightChanged();
    void wallHeightChanged();
    void isChangingObjectAltitudeAvailableChanged();
    void isChangingObjectAltitudeChanged();
    void objectAltitudeChanged();
    void isRenameAvailableChanged();
    void isChangingNameChanged();
    void nameChanged();
    void isChangingCommentTextAvailableChanged();
    void isChangingCommentTextChanged();
    void commentTextChanged();
    void commentScreenPositionChanged();
    void isChangingCommentColorAvailableChanged();
    void isChangingCommentColorChanged();
    void commentColorChanged();
    // Declared for the interface's older bindings; never emitted.
    void isChangingNameChanged(bool changing);
    void isCeilingVisibleAvailableChanged();
    void isCeilingVisibleChanged();
    void isAddControlPointAvailableChanged();
    void isAddControlPointEnabledChanged();
    void isAddingControlPointChanged();
    void isChangingOpacityAvailableChanged();
    void isChangingOpacityChanged();
    void opacityChanged();
    void isCopyObjectAvailableChanged();
    void copyObjectReadyChanged();
    void copyOpeningReadyChanged();

private:
    static core::ContextualMenuInterface* m();
};

} // namespace qml
