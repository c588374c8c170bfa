/*
 * Declares the menu's state as QML properties, each paired with a read method and, except for the
 * constant `fields`, with a change signal. Two properties can be assigned, but only isScaling
 * passes the value on to the model. Actions are invokable methods without a result, and their
 * effects show up through the signals. The listener overrides are generated from a macro list that
 * comes with the model's interface, so that list, the definitions in the source file and the
 * signals must be kept in agreement.
 */
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

#include "Core/Tools/ContextualMenuInterface.h"

namespace qml {

// A forward declaration is enough because only a pointer is stored, which spares users of this
// header the field model's own.
class ContextFieldModel;

// The context menu's model for QML: every instance reads the one model, forwards the menu's
// actions to it and turns its notifications into change signals; the values it edits are the
// rows of `fields`. Made only once the model exists (after the application object said it is
// initialised).
class ContextualMenuInterfaceWrapper : public QObject, public core::ContextualMenuInterfaceListener {
    Q_OBJECT
    Q_PROPERTY(QString thumbnail READ readThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool hasSelection READ readHasSelection NOTIFY hasSelectionChanged)
    Q_PROPERTY(QString objectId READ readObjectId NOTIFY objectIdChanged)
    Q_PROPERTY(bool isResetDimensionsAvailable READ readIsResetDimensionsAvailable NOTIFY isResetDimensionsAvailableChanged)
    Q_PROPERTY(bool isScalingAvailable READ readIsScalingAvailable NOTIFY isScalingAvailableChanged)
    Q_PROPERTY(bool isScaling READ readIsScaling WRITE writeIsScaling NOTIFY isScalingChanged)
    Q_PROPERTY(bool isResetMaterialsAvailable READ readIsResetMaterialsAvailable NOTIFY isResetMaterialsAvailableChanged)
    Q_PROPERTY(bool isMirroringAvailable READ readIsMirroringAvailable NOTIFY isMirroringAvailableChanged)
    Q_PROPERTY(bool isMirrored READ readIsMirrored NOTIFY isMirroredChanged)
    Q_PROPERTY(bool isVisibleAvailable READ readIsVisibleAvailable NOTIFY isVisibleAvailableChanged)
    Q_PROPERTY(bool isVisible READ readIsVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QPointF commentScreenPosition READ readCommentScreenPosition NOTIFY commentScreenPositionChanged)
    Q_PROPERTY(bool isCeilingVisibleAvailable READ readIsCeilingVisibleAvailable NOTIFY isCeilingVisibleAvailableChanged)
    Q_PROPERTY(bool isCeilingVisible READ readIsCeilingVisible NOTIFY isCeilingVisibleChanged)
    Q_PROPERTY(bool isAddControlPointAvailable READ readIsAddControlPointAvailable NOTIFY isAddControlPointAvailableChanged)
    Q_PROPERTY(bool isAddControlPointEnabled READ readIsAddControlPointEnabled NOTIFY isAddControlPointEnabledChanged)
    Q_PROPERTY(bool isAddingControlPoint READ readIsAddingControlPoint WRITE writeIsAddingControlPoint NOTIFY isAddingControlPointChanged)
    Q_PROPERTY(bool isCopyObjectAvailable READ readIsCopyObjectAvailable NOTIFY isCopyObjectAvailableChanged)
    Q_PROPERTY(QString copyObjectReady READ readCopyObjectReady NOTIFY copyObjectReadyChanged)
    Q_PROPERTY(QString copyOpeningReady READ readCopyOpeningReady NOTIFY copyOpeningReadyChanged)
    Q_PROPERTY(QObject* fields READ fields CONSTANT)

public:
    // Takes no parent, so the QObject gets no owner from here. Registration as a listener happens
    // once, in the constructor; an instance made before the model never receives notifications.
    ContextualMenuInterfaceWrapper();
    ~ContextualMenuInterfaceWrapper() override;

    // The read methods are const and return a plain fallback without a model, so bindings can call
    // them at any time on the wrapper's thread.
    QString readThumbnail() const;
    bool readHasSelection() const;
    QString readObjectId() const;
    bool readIsResetDimensionsAvailable() const;
    bool readIsScalingAvailable() const;
    bool readIsScaling() const;
    void writeIsScaling(bool value);
    bool readIsResetMaterialsAvailable() const;
    bool readIsMirroringAvailable() const;
    bool readIsMirrored() const;
    bool readIsVisibleAvailable() const;
    bool readIsVisible() const;
    QPointF readCommentScreenPosition() const;
    bool readIsCeilingVisibleAvailable() const;
    bool readIsCeilingVisible() const;
    bool readIsAddControlPointAvailable() const;
    bool readIsAddControlPointEnabled() const;
    bool readIsAddingControlPoint() const;
    // Needed for the WRITE part of the property. An assignment from QML is accepted but has no
    // effect; addControlPoint() raises and lowers the state.
    void writeIsAddingControlPoint(bool value);
    bool readIsCopyObjectAvailable() const;
    QString readCopyObjectReady() const;
    QString readCopyOpeningReady() const;
    // Typed as QObject* to match the property; the object behind it is the ContextFieldModel. It
    // stays the same for the wrapper's whole life, which is what CONSTANT promises to QML.
    QObject* fields() const;

    // The actions return nothing, so QML cannot tell from the call whether a model was there to
    // carry it out.
    Q_INVOKABLE void removeSelection();
    Q_INVOKABLE void addControlPoint();
    Q_INVOKABLE void copyObject();
    Q_INVOKABLE void deleteSelection();
    Q_INVOKABLE void switchMirror();
    Q_INVOKABLE void switchVisible();
    Q_INVOKABLE void switchCeilingVisible();
    Q_INVOKABLE void resetDimensions();
    Q_INVOKABLE void resetMaterials();
    Q_INVOKABLE bool isCopyOpeningReady();
    Q_INVOKABLE bool isCopyObjectReady();
    Q_INVOKABLE QString getCopyOpeningTypeName();
    Q_INVOKABLE QString getCopyObjectTypeName();

    // The model's notifications, each emitting the signal of its name.
#define DMV_CONTEXTUAL_MENU_OVERRIDE(slot, name) void name(core::ContextualMenuInterface* menu) override;
    // Expands to one override for each entry of the list; the macro uses only the name and ignores
    // the slot argument. A new entry therefore declares a new method here, and linking fails until
    // the source file defines it.
    DMV_CONTEXTUAL_MENU_SLOTS(DMV_CONTEXTUAL_MENU_OVERRIDE)
#undef DMV_CONTEXTUAL_MENU_OVERRIDE

signals:
    // No signal has an argument, so a handler reads the property to learn the new value.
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
    void commentScreenPositionChanged();
    void isCeilingVisibleAvailableChanged();
    void isCeilingVisibleChanged();
    void isAddControlPointAvailableChanged();
    void isAddControlPointEnabledChanged();
    void isAddingControlPointChanged();
    void isCopyObjectAvailableChanged();
    void copyObjectReadyChanged();
    void copyOpeningReadyChanged();

private:
    // Owned through the QObject parent set at creation, so it must not be deleted by hand. It is
    // set once and never replaced.
    ContextFieldModel* m_fields;
};

} // namespace qml
