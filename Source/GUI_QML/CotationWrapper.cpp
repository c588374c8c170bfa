/*
 * Follows the core's announcements of a picked dimension and keeps the data its single editor
 * needs. A show announcement stores the label's position, value and range and then raises
 * visibility; a typed value comes back through setCotationValue() and closes the editor. Values
 * must be stored before visibility changes, since that signal is the one QML reacts to.
 */
#include "GUI_QML/CotationWrapper.h"

#include "GUI_QML/ApplicationWrapper.h"

#include "Core/Application/Application.h"
#include "Platform/Logger.h"

namespace qml {

CotationWrapper::CotationWrapper(QObject* parent) : QObject(parent)
{
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->addListener(this);
}

CotationWrapper::~CotationWrapper()
{
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->removeListener(this);
}

void CotationWrapper::store(const math::Vector2<float>& screenPoint, float value, float range)
{
    m_value = value;
    m_range = range;
    m_positionX = screenPoint.x;
    m_positionY = screenPoint.y;
}

void CotationWrapper::setVisible(bool visible)
{
    m_visible = visible;
    emit visibilityChanged(visible);
}

void CotationWrapper::onShowCotation(core::CotationEntity* cotation, const math::Vector2<float>& screenPoint,
                                     bool show, float value, float range)
{
    if (m_cotation && cotation == m_cotation) {
        store(screenPoint, value, range);
        if (!show)
            m_cotation = nullptr;
        setVisible(show);
        return;
    }
    // A hide for some dimension other than the edited one is ignored, so it cannot close the
    // current editor.
    if (!show || !cotation)
        return;
    // When another dimension takes over, handlers get false and then true, a close followed by an
    // opening with the new data.
    if (m_cotation)
        emit visibilityChanged(false);
    m_cotation = cotation;
    store(screenPoint, value, range);
    setVisible(true);
}

void CotationWrapper::onHideCotation()
{
    m_cotation = nullptr;
    store(math::Vector2<float>(0.f, 0.f), 0.f, 0.f);
    setVisible(false);
}

void CotationWrapper::setCotationValue(float value)
{
    m_value = value;
    // The dimension stays the edited one: its next announcement updates the editor again.
    if (m_visible && m_cotation)
        applyValue(m_cotation, value);
    // Comes after applyValue(), so the editor ends hidden even if applying the value shows it
    // again.
    setVisible(false);
}

void CotationWrapper::applyValue(core::CotationEntity* /*cotation*/, float value)
{
    // Dimension entities arrive with the plan aids; until then no dimension can be announced.
    LOG_WARNING("dimension value %f not applied: this build has no dimension entities", static_cast<double>(value));
}

} // namespace qml
