#include "GUI_QML/ContextualMenuInterfaceWrapper.h"

#include "GUI_QML/QtText.h"

namespace qml {

namespace {

// A model property's value of its last evaluation; `before` until it was ever evaluated.
template <typename P, typename T>
T stored(const P& property, const T& before)
{
    return property.isNeverEvaluated() ? before : property.getStoredValue();
}

QPointF toPoint(const math::Vector2<float>& p) { return QPointF(p.x, p.y); }

QColor toColor(const math::Vector4<float>& c)
{
    const auto channel = [](float v) { return static_cast<int>(v * 255.0f); };
    return QColor(channel(c.x), channel(c.y), channel(c.z), channel(c.w));
}

math::Vector4<float> fromColor(const QColor& c)
{
    return {c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, c.alpha() / 255.0f};
}

} // namespace

core::ContextualMenuInterface* ContextualMenuInterfaceWrapper::m()
{
    return core::ContextualMenuInterface::instance();
}

ContextualMenuInterfaceWrapper::ContextualMenuInterfaceWrapper() : QObject(nullptr)
{
    if (core::ContextualMenuInterface* menu = m())
        menu->addListener(this);
}

ContextualMenuInterfaceWrapper::~ContextualMenuInterfaceWrapper()
{
    if (core::ContextualMenuInterface* menu = m())
        menu->removeListener(this);
}

QString ContextualMenuInterfaceWrapper::readThumbnail() const { return m() ? QString::fromStdString(m()->getThumbnail()) : QString(); }
bool ContextualMenuInterfaceWrapper::readHasSelection() const { return m() ? m()->hasSelection() : bool(); }
QString ContextualMenuInterfaceWrapper::readObjectId() const { return m() ? QString::fromStdString(m()->getObjectId()) : QString(); }
bool ContextualMenuInterfaceWrapper::readIsChangingWallThicknessAvailable() const { return m() ? stored(m()->isChangingWallThicknessAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsChangingWallThickness() const { return m() ? m()->isChangingWallThickness() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsChangingWallThickness(bool value)
{
    if (!m())
        return;
    m()->setIsChangingWallThickness(value);
}
float ContextualMenuInterfaceWrapper::readWallThickness() const { return m() ? stored(m()->wallThickness, 0.0f) : float(); }
void ContextualMenuInterfaceWrapper::writeWallThickness(float value)
{
    if (!m())
        return;
    m()->setWallThickness(value);
}
bool ContextualMenuInterfaceWrapper::readIsChangingWallHeightAvailable() const { return m() ? stored(m()->isWallHeightAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsChangingWallHeight() const { return m() ? m()->isChangingWallHeight() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsChangingWallHeight(bool value)
{
    if (!m())
        return;
    m()->setIsChangingWallHeight(value);
}
float ContextualMenuInterfaceWrapper::readWallHeight() const { return m() ? stored(m()->wallHeight, 0.0f) : float(); }
void ContextualMenuInterfaceWrapper::writeWallHeight(float value)
{
    if (!m())
        return;
    m()->setWallHeight(value);
    emit wallHeightChanged();
}
bool ContextualMenuInterfaceWrapper::readIsChangingObjectAltitudeAvailable() const { return m() ? stored(m()->isChangingObjectAltitudeAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsChangingObjectAltitude() const { return m() ? m()->isChangingObjectAltitude() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsChangingObjectAltitude(bool value)
{
    if (!m())
        return;
    m()->setIsChangingObjectAltitude(value);
}
float ContextualMenuInterfaceWrapper::readObjectAltitude() const { return m() ? stored(m()->objectAltitude, 0.0f) : float(); }
void ContextualMenuInterfaceWrapper::writeObjectAltitude(float value)
{
    if (!m())
        return;
    m()->setObjectAltitude(value);
}
bool ContextualMenuInterfaceWrapper::readIsResetDimensionsAvailable() const { return m() ? stored(m()->isResetDimensionsAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsScalingAvailable() const { return m() ? stored(m()->isScalingAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsScaling() const { return m() ? m()->isScaling() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsScaling(bool value)
{
    if (!m())
        return;
    if (m()->setIsScaling(value))
        emit isScalingChanged();
}
bool ContextualMenuInterfaceWrapper::readIsResetMaterialsAvailable() const { return m() ? stored(m()->isResetMaterialsAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsMirroringAvailable() const { return m() ? stored(m()->isMirroringAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsMirrored() const { return m() ? stored(m()->isMirrored, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsVisibleAvailable() const { return m() ? stored(m()->isVisibleAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsVisible() const { return m() ? stored(m()->isVisible, true) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsRenameAvailable() const { return m() ? stored(m()->isRenameAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsChangingName() const { return m() ? m()->isChangingName() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsChangingName(bool value)
{
    if (!m())
        return;
    m()->setIsChangingName(value);
}
QString ContextualMenuInterfaceWrapper::readName() const { return m() ? QString::fromStdString(stored(m()->name, std::string())) : QString(); }
void ContextualMenuInterfaceWrapper::writeName(const QString& value)
{
    if (!m())
        return;
    m()->setName(value.toStdString());
}
bool ContextualMenuInterfaceWrapper::readIsChangingCommentTextAvailable() const { return m() ? stored(m()->isChangingCommentTextAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsChangingCommentText() const { return m() ? m()->isChangingCommentText() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsChangingCommentText(bool value)
{
    if (!m())
        return;
    m()->setIsChangingCommentText(value);
}
QString ContextualMenuInterfaceWrapper::readCommentText() const { return m() ? QString::fromStdString(stored(m()->commentText, std::string())) : QString(); }
void ContextualMenuInterfaceWrapper::writeCommentText(const QString& value)
{
    if (!m())
        return;
    m()->setCommentText(value.toStdString());
}
QPointF ContextualMenuInterfaceWrapper::readCommentScreenPosition() const { return m() ? toPoint(stored(m()->commentScreenPosition, math::Vector2<float>(0.0f, 0.0f))) : QPointF(); }
bool ContextualMenuInterfaceWrapper::readIsChangingCommentColorAvailable() const { return m() ? stored(m()->isChangingCommentColorAvailable, false) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsChangingCommentColor() const { return m() ? m()->isChangingCommentColor() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsChangingCommentColor(bool value)
{
    if (!m())
        return;
    m()->setIsChangingCommentColor(value);
}
QColor ContextualMenuInterfaceWrapper::readCommentColor() const { return m() ? toColor(stored(m()->commentColor, math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f))) : QColor(); }
void ContextualMenuInterfaceWrapper::writeCommentColor(const QColor& value)
{
    if (!m())
        return;
    m()->setCommentColor(fromColor(value));
}
bool ContextualMenuInterfaceWrapper::readIsCeilingVisibleAvailable() const { return m() ? stored(m()->isCeilingVisibleAvailable, true) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsCeilingVisible() const { return m() ? stored(m()->isCeilingVisible, true) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsAddControlPointAvailable() const { return m() ? stored(m()->isAddControlPointAvailable, true) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsAddControlPointEnabled() const { return m() ? stored(m()->isAddControlPointEnabled, true) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsAddingControlPoint() const { return m() ? m()->isAddingControlPoint() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsAddingControlPoint(bool value)
{
    if (!m())
        return;
    // Written by the menu's own action only.
    (void)value;
}
bool ContextualMenuInterfaceWrapper::readIsChangingOpacityAvailable() const { return m() ? stored(m()->isOpacityAvailable, true) : bool(); }
bool ContextualMenuInterfaceWrapper::readIsChangingOpacity() const { return m() ? m()->isChangingOpacity() : bool(); }
void ContextualMenuInterfaceWrapper::writeIsChangingOpacity(bool value)
{
    if (!m())
        return;
    m()->setIsChangingOpacity(value);
}
float ContextualMenuInterfaceWrapper::readOpacity() const { return m() ? stored(m()->opacity, 0.0f) : float(); }
void ContextualMenuInterfaceWrapper::writeOpacity(float value)
{
    if (!m())
        return;
    m()->setOpacity(value);
}
bool ContextualMenuInterfaceWrapper::readIsCopyObjectAvailable() const { return m() ? stored(m()->isCopyObjectAvailable, true) : bool(); }
QString ContextualMenuInterfaceWrapper::readCopyObjectReady() const { return m() ? qml::fromUtf8(m()->getCopyObjectTypeName()) : QString(); }
QString ContextualMenuInterfaceWrapper::readCopyOpeningReady() const { return m() ? qml::fromUtf8(m()->getCopyOpeningTypeName()) : QString(); }

void ContextualMenuInterfaceWrapper::removeSelection()
{
    if (!m())
        return;
    m()->removeSelection();
}
void ContextualMenuInterfaceWrapper::beginWallThicknessModification()
{
    if (!m())
        return;
    m()->beginWallThicknessModification();
}
void ContextualMenuInterfaceWrapper::endWallThicknessModification()
{
    if (!m())
        return;
    m()->endWallThicknessModification();
}
void ContextualMenuInterfaceWrapper::beginWallHeightModification()
{
    if (!m())
        return;
    m()->beginWallHeightModification();
}
void ContextualMenuInterfaceWrapper::endWallHeightModification()
{
    if (!m())
        return;
    m()->endWallHeightModification();
}
void ContextualMenuInterfaceWrapper::beginObjectAltitudeModification()
{
    if (!m())
        return;
    m()->beginObjectAltitudeModification();
}
void ContextualMenuInterfaceWrapper::endObjectAltitudeModification()
{
    if (!m())
        return;
    m()->endObjectAltitudeModification();
}
void ContextualMenuInterfaceWrapper::beginNameModification()
{
    if (!m())
        return;
    m()->beginNameModification();
}
void ContextualMenuInterfaceWrapper::endNameModification()
{
    if (!m())
        return;
    m()->endNameModification();
}
void ContextualMenuInterfaceWrapper::beginCommentTextModification()
{
    if (!m())
        return;
    m()->beginCommentTextModification();
}
void ContextualMenuInterfaceWrapper::endCommentTextModification()
{
    if (!m())
        return;
    m()->endCommentTextModification();
}
void ContextualMenuInterfaceWrapper::addControlPoint()
{
    if (!m())
        return;
    m()->setIsAddingControlPoint(true);
    m()->addControlPoint();
    m()->setIsAddingControlPoint(false);
}
void ContextualMenuInterfaceWrapper::beginOpacityModification()
{
    if (!m())
        return;
    m()->beginOpacityModification();
}
void ContextualMenuInterfaceWrapper::endOpacityModification()
{
    if (!m())
        return;
    m()->endOpacityModification();
}
void ContextualMenuInterfaceWrapper::copyObject()
{
    if (!m())
        return;
    m()->copyObject();
}
bool ContextualMenuInterfaceWrapper::isCopyOpeningReady()
{
    if (!m())
        return {};
    return m()->isCopyOpeningReady();
}
bool ContextualMenuInterfaceWrapper::isCopyObjectReady()
{
    if (!m())
        return {};
    return m()->isCopyObjectReady();
}
QString ContextualMenuInterfaceWrapper::getCopyOpeningTypeName()
{
    if (!m())
        return {};
    return qml::fromUtf8(m()->getCopyOpeningTypeName());
}
QString ContextualMenuInterfaceWrapper::getCopyObjectTypeName()
{
    if (!m())
        return {};
    return qml::fromUtf8(m()->getCopyObjectTypeName());
}
void ContextualMenuInterfaceWrapper::deleteSelection()
{
    if (!m())
        return;
    m()->deleteSelection();
}
void ContextualMenuInterfaceWrapper::switchMirror()
{
    if (!m())
        return;
    if (m()->switchMirror())
        emit isMirroredChanged();
}
void ContextualMenuInterfaceWrapper::switchVisible()
{
    if (!m())
        return;
    if (m()->switchVisible())
        emit isVisibleChanged();
}
void ContextualMenuInterfaceWrapper::switchCeilingVisible()
{
    if (!m())
        return;
    if (m()->switchCeilingVisible())
        emit isCeilingVisibleChanged();
}
void ContextualMenuInterfaceWrapper::resetDimensions()
{
    if (!m())
        return;
    m()->resetDimensions();
}
void ContextualMenuInterfaceWrapper::resetMaterials()
{
    if (!m())
        return;
    m()->resetMaterials();
}

void ContextualMenuInterfaceWrapper::onThumbnailChanged(core::ContextualMenuInterface*) { emit thumbnailChanged(); }
void ContextualMenuInterfaceWrapper::onHasSelectionChanged(core::ContextualMenuInterface*) { emit hasSelectionChanged(); }
void ContextualMenuInterfaceWrapper::onObjectIdChanged(core::ContextualMenuInterface*) { emit objectIdChanged(); }
void ContextualMenuInterfaceWrapper::onIsResetDimensionsAvailableChanged(core::ContextualMenuInterface*) { emit isResetDimensionsAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsResetMaterialsAvailableChanged(core::ContextualMenuInterface*) { emit isResetMaterialsAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsScalingAvailableChanged(core::ContextualMenuInterface*) { emit isScalingAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsScalingChanged(core::ContextualMenuInterface*) { emit isScalingChanged(); }
void ContextualMenuInterfaceWrapper::onIsMirroringAvailableChanged(core::ContextualMenuInterface*) { emit isMirroringAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsMirroredChanged(core::ContextualMenuInterface*) { emit isMirroredChanged(); }
void ContextualMenuInterfaceWrapper::onIsVisibleAvailableChanged(core::ContextualMenuInterface*) { emit isVisibleAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsVisibleChanged(core::ContextualMenuInterface*) { emit isVisibleChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingWallThicknessAvailableChanged(core::ContextualMenuInterface*) { emit isChangingWallThicknessAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingWallThicknessChanged(core::ContextualMenuInterface*) { emit isChangingWallThicknessChanged(); }
void ContextualMenuInterfaceWrapper::onWallThicknessChanged(core::ContextualMenuInterface*) { emit wallThicknessChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingWallHeightAvailableChanged(core::ContextualMenuInterface*) { emit isChangingWallHeightAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingWallHeightChanged(core::ContextualMenuInterface*) { emit isChangingWallHeightChanged(); }
void ContextualMenuInterfaceWrapper::onWallHeightChanged(core::ContextualMenuInterface*) { emit wallHeightChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingObjectAltitudeAvailableChanged(core::ContextualMenuInterface*) { emit isChangingObjectAltitudeAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingObjectAltitudeChanged(core::ContextualMenuInterface*) { emit isChangingObjectAltitudeChanged(); }
void ContextualMenuInterfaceWrapper::onObjectAltitudeChanged(core::ContextualMenuInterface*) { emit objectAltitudeChanged(); }
void ContextualMenuInterfaceWrapper::onIsRenameAvailableChanged(core::ContextualMenuInterface*) { emit isRenameAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingNameChanged(core::ContextualMenuInterface*) { emit isChangingNameChanged(); }
void ContextualMenuInterfaceWrapper::onNameChanged(core::ContextualMenuInterface*) { emit nameChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingCommentTextAvailableChanged(core::ContextualMenuInterface*) { emit isChangingCommentTextAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingCommentTextChanged(core::ContextualMenuInterface*) { emit isChangingCommentTextChanged(); }
void ContextualMenuInterfaceWrapper::onCommentTextChanged(core::ContextualMenuInterface*) { emit commentTextChanged(); }
void ContextualMenuInterfaceWrapper::onCommentScreenPositionChanged(core::ContextualMenuInterface*) { emit commentScreenPositionChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingCommentColorAvailableChanged(core::ContextualMenuInterface*) { emit isChangingCommentColorAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingCommentColorChanged(core::ContextualMenuInterface*) { emit isChangingCommentColorChanged(); }
void ContextualMenuInterfaceWrapper::onCommentColorChanged(core::ContextualMenuInterface*) { emit commentColorChanged(); }
void ContextualMenuInterfaceWrapper::onIsCeilingVisibleAvailableChanged(core::ContextualMenuInterface*) { emit isCeilingVisibleAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsCeilingVisibleChanged(core::ContextualMenuInterface*) { emit isCeilingVisibleChanged(); }
void ContextualMenuInterfaceWrapper::onIsAddControlPointAvailableChanged(core::ContextualMenuInterface*) { emit isAddControlPointAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsAddControlPointEnabledChanged(core::ContextualMenuInterface*) { emit isAddControlPointEnabledChanged(); }
void ContextualMenuInterfaceWrapper::onIsAddingControlPointChanged(core::ContextualMenuInterface*) { emit isAddingControlPointChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingOpacityAvailableChanged(core::ContextualMenuInterface*) { emit isChangingOpacityAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsChangingOpacityChanged(core::ContextualMenuInterface*) { emit isChangingOpacityChanged(); }
void ContextualMenuInterfaceWrapper::onOpacityChanged(core::ContextualMenuInterface*) { emit opacityChanged(); }
void ContextualMenuInterfaceWrapper::onIsCopyObjectAvailableChanged(core::ContextualMenuInterface*) { emit isCopyObjectAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onCopyObjectReadyChanged(core::ContextualMenuInterface*) { emit copyObjectReadyChanged(); }
void ContextualMenuInterfaceWrapper::onCopyOpeningReadyChanged(core::ContextualMenuInterface*) { emit copyOpeningReadyChanged(); }

} // namespace qml
