/*
 * Connects QML to the one ContextualMenuInterface in both directions. Each read method asks the
 * model for its present state, and falls back to a fixed value when there is no model or when a
 * property was never evaluated. Actions are passed on to the model and do nothing without it. The
 * model's notifications come back through the on...Changed handlers, which emit a signal without a
 * value so that QML calls the matching read method again. The object keeps no copy of the menu's
 * state; its only member is the field model it creates.
 */
#include "GUI_QML/ContextualMenuInterfaceWrapper.h"

#include "GUI_QML/ContextFieldModel.h"
#include "GUI_QML/QtText.h"

namespace qml {

namespace {

// A model property's value of its last evaluation; `before` until it was ever evaluated.
template <typename P, typename T>
T stored(const P& property, const T& before)
{
    // Reads the result already stored and does not start an evaluation, so a getter called from
    // QML has no side effect on the model. The fallback matters only before the first evaluation.
    return property.isNeverEvaluated() ? before : property.getStoredValue();
}

QPointF toPoint(const math::Vector2<float>& p) { return QPointF(p.x, p.y); }

using Menu = core::ContextualMenuInterface;

// Looked up on every use and not cached, so each method copes by itself with a model that does not
// exist.
core::ContextualMenuInterface* model() { return core::ContextualMenuInterface::instance(); }

// What the model answers, or `none` while there is no model.
template <typename T, typename Read>
T read(T none, Read answer)
{
    const Menu* menu = model();
    // The callable runs only when a model exists, so the lambdas below can use their reference
    // without a check. T is taken from the fallback argument, and the answer is converted to it.
    return menu ? T(answer(*menu)) : none;
}

} // namespace

// The field model is created in the initialiser list, so it has registered its own listener before
// this object registers in the body. Its QObject parent is this wrapper, which therefore deletes
// it.
ContextualMenuInterfaceWrapper::ContextualMenuInterfaceWrapper() : QObject(nullptr), m_fields(new ContextFieldModel(this))
{
    if (core::ContextualMenuInterface* menu = model())
        menu->addListener(this);
}

ContextualMenuInterfaceWrapper::~ContextualMenuInterfaceWrapper()
{
    // Unregisters before the members and the base class are destroyed, so the model keeps no
    // pointer to a dead listener. The child field model does the same for itself when the QObject
    // base deletes it afterwards.
    if (core::ContextualMenuInterface* menu = model())
        menu->removeListener(this);
}

QObject* ContextualMenuInterfaceWrapper::fields() const { return m_fields; }


QString ContextualMenuInterfaceWrapper::readThumbnail() const
{
    return read(QString(), [](const Menu& m) { return qml::fromUtf8(m.getThumbnail()); });
}

bool ContextualMenuInterfaceWrapper::readHasSelection() const
{
    // Asked of the model directly: this is a method and not an evaluated property, so only the
    // missing model needs a fallback.
    return read(false, [](const Menu& m) { return m.hasSelection(); });
}

QString ContextualMenuInterfaceWrapper::readObjectId() const
{
    return read(QString(), [](const Menu& m) { return qml::fromUtf8(m.getObjectId()); });
}

bool ContextualMenuInterfaceWrapper::readIsResetDimensionsAvailable() const
{
    // Both fallbacks are false, so the action is not offered until the model has evaluated that it
    // applies.
    return read(false, [](const Menu& m) { return stored(m.isResetDimensionsAvailable, false); });
}

bool ContextualMenuInterfaceWrapper::readIsScalingAvailable() const
{
    return read(false, [](const Menu& m) { return stored(m.isScalingAvailable, false); });
}

bool ContextualMenuInterfaceWrapper::readIsScaling() const
{
    return read(false, [](const Menu& m) { return m.isScaling(); });
}

bool ContextualMenuInterfaceWrapper::readIsResetMaterialsAvailable() const
{
    return read(false, [](const Menu& m) { return stored(m.isResetMaterialsAvailable, false); });
}

bool ContextualMenuInterfaceWrapper::readIsMirroringAvailable() const
{
    return read(false, [](const Menu& m) { return stored(m.isMirroringAvailable, false); });
}

bool ContextualMenuInterfaceWrapper::readIsMirrored() const
{
    return read(false, [](const Menu& m) { return stored(m.isMirrored, false); });
}

bool ContextualMenuInterfaceWrapper::readIsVisibleAvailable() const
{
    return read(false, [](const Menu& m) { return stored(m.isVisibleAvailable, false); });
}

bool ContextualMenuInterfaceWrapper::readIsVisible() const
{
    // The two fallbacks differ: false without a model, but true when a model exists and has not
    // evaluated the property yet.
    return read(false, [](const Menu& m) { return stored(m.isVisible, true); });
}

QPointF ContextualMenuInterfaceWrapper::readCommentScreenPosition() const
{
    // The origin (0, 0) stands for both a missing model and a position not yet evaluated, so it
    // cannot be told apart from a real position there.
    return read(QPointF(), [](const Menu& m) { return toPoint(stored(m.commentScreenPosition, math::Vector2<float>(0.0f, 0.0f))); });
}

bool ContextualMenuInterfaceWrapper::readIsCeilingVisibleAvailable() const
{
    // As with isVisible, an existing model that has not evaluated this yet counts as true, and a
    // missing model as false. The ceiling, control point and copy availability readers below share
    // this pair of fallbacks.
    return read(false, [](const Menu& m) { return stored(m.isCeilingVisibleAvailable, true); });
}

bool ContextualMenuInterfaceWrapper::readIsCeilingVisible() const
{
    return read(false, [](const Menu& m) { return stored(m.isCeilingVisible, true); });
}

bool ContextualMenuInterfaceWrapper::readIsAddControlPointAvailable() const
{
    return read(false, [](const Menu& m) { return stored(m.isAddControlPointAvailable, true); });
}

bool ContextualMenuInterfaceWrapper::readIsAddControlPointEnabled() const
{
    return read(false, [](const Menu& m) { return stored(m.isAddControlPointEnabled, true); });
}

bool ContextualMenuInterfaceWrapper::readIsAddingControlPoint() const
{
    return read(false, [](const Menu& m) { return m.isAddingControlPoint(); });
}

bool ContextualMenuInterfaceWrapper::readIsCopyObjectAvailable() const
{
    return read(false, [](const Menu& m) { return stored(m.isCopyObjectAvailable, true); });
}

QString ContextualMenuInterfaceWrapper::readCopyObjectReady() const
{
    // Despite the name this is no flag: it carries the type name of the object to copy. The yes or
    // no answer comes from isCopyObjectReady().
    return read(QString(), [](const Menu& m) { return qml::fromUtf8(m.getCopyObjectTypeName()); });
}

QString ContextualMenuInterfaceWrapper::readCopyOpeningReady() const
{
    // The same pattern as copyObjectReady, for openings: a type name here, the flag from
    // isCopyOpeningReady().
    return read(QString(), [](const Menu& m) { return qml::fromUtf8(m.getCopyOpeningTypeName()); });
}

void ContextualMenuInterfaceWrapper::writeIsScaling(bool value)
{
    // The signal is sent only if the setter returns true. onIsScalingChanged() emits the same
    // signal when the model notifies, so handlers should not count its arrivals.
    if (core::ContextualMenuInterface* menu = model(); menu && menu->setIsScaling(value))
        emit isScalingChanged();
}

// Written by the menu's own action only.
void ContextualMenuInterfaceWrapper::writeIsAddingControlPoint(bool) {}

void ContextualMenuInterfaceWrapper::removeSelection()
{
    // Emits nothing itself. Whatever the action changes reaches QML through the notification
    // handlers at the end.
    if (core::ContextualMenuInterface* menu = model())
        menu->removeSelection();
}

void ContextualMenuInterfaceWrapper::addControlPoint()
{
    core::ContextualMenuInterface* menu = model();
    if (!menu)
        return;
    // The flag surrounds the call, so isAddingControlPoint reads true for anything that asks while
    // addControlPoint() runs, and is lowered once it returns. An early return added between the
    // two would leave it raised.
    menu->setIsAddingControlPoint(true);
    menu->addControlPoint();
    menu->setIsAddingControlPoint(false);
}

void ContextualMenuInterfaceWrapper::copyObject()
{
    if (core::ContextualMenuInterface* menu = model())
        menu->copyObject();
}

void ContextualMenuInterfaceWrapper::deleteSelection()
{
    if (core::ContextualMenuInterface* menu = model())
        menu->deleteSelection();
}

void ContextualMenuInterfaceWrapper::switchMirror()
{
    // The model's result decides on the signal: false means no signal from here, and the same
    // holds for the two visibility switches below.
    if (core::ContextualMenuInterface* menu = model(); menu && menu->switchMirror())
        emit isMirroredChanged();
}

void ContextualMenuInterfaceWrapper::switchVisible()
{
    if (core::ContextualMenuInterface* menu = model(); menu && menu->switchVisible())
        emit isVisibleChanged();
}

void ContextualMenuInterfaceWrapper::switchCeilingVisible()
{
    if (core::ContextualMenuInterface* menu = model(); menu && menu->switchCeilingVisible())
        emit isCeilingVisibleChanged();
}

void ContextualMenuInterfaceWrapper::resetDimensions()
{
    if (core::ContextualMenuInterface* menu = model())
        menu->resetDimensions();
}

void ContextualMenuInterfaceWrapper::resetMaterials()
{
    if (core::ContextualMenuInterface* menu = model())
        menu->resetMaterials();
}

// The short circuit keeps the second lookup from being dereferenced when there is no model. Being
// an invokable method it has no change signal, so a QML binding that calls it is not evaluated
// again by itself; copyOpeningReady has one.
bool ContextualMenuInterfaceWrapper::isCopyOpeningReady() { return model() && model()->isCopyOpeningReady(); }
bool ContextualMenuInterfaceWrapper::isCopyObjectReady() { return model() && model()->isCopyObjectReady(); }
// Shares the property's reader, so the method and the property cannot give different names.
QString ContextualMenuInterfaceWrapper::getCopyOpeningTypeName() { return readCopyOpeningReady(); }
QString ContextualMenuInterfaceWrapper::getCopyObjectTypeName() { return readCopyObjectReady(); }

// The menu argument is ignored here and in the handlers below, because the read methods find the
// one model themselves. No value travels with the signal; QML fetches it through the property.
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
void ContextualMenuInterfaceWrapper::onCommentScreenPositionChanged(core::ContextualMenuInterface*) { emit commentScreenPositionChanged(); }
void ContextualMenuInterfaceWrapper::onIsCeilingVisibleAvailableChanged(core::ContextualMenuInterface*) { emit isCeilingVisibleAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsCeilingVisibleChanged(core::ContextualMenuInterface*) { emit isCeilingVisibleChanged(); }
void ContextualMenuInterfaceWrapper::onIsAddControlPointAvailableChanged(core::ContextualMenuInterface*) { emit isAddControlPointAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onIsAddControlPointEnabledChanged(core::ContextualMenuInterface*) { emit isAddControlPointEnabledChanged(); }
void ContextualMenuInterfaceWrapper::onIsAddingControlPointChanged(core::ContextualMenuInterface*) { emit isAddingControlPointChanged(); }
void ContextualMenuInterfaceWrapper::onIsCopyObjectAvailableChanged(core::ContextualMenuInterface*) { emit isCopyObjectAvailableChanged(); }
void ContextualMenuInterfaceWrapper::onCopyObjectReadyChanged(core::ContextualMenuInterface*) { emit copyObjectReadyChanged(); }
void ContextualMenuInterfaceWrapper::onCopyOpeningReadyChanged(core::ContextualMenuInterface*) { emit copyOpeningReadyChanged(); }

} // namespace qml
