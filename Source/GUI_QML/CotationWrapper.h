#pragma once

#include <QObject>

#include "Core/Presentation/ApplicationListener.h"

namespace qml {

// The one editor of a dimension's value label: the core announces the picked dimension,
// where its label is and its value; QML places a text field there and writes the typed value.
class CotationWrapper : public QObject, public core::ApplicationListener {
    Q_OBJECT
    Q_PROPERTY(float rangeMax READ rangeMax NOTIFY rangeMaxChanged)
    Q_PROPERTY(float positionX READ positionX NOTIFY positionXChanged)
    Q_PROPERTY(float positionY READ positionY NOTIFY positionYChanged)
    Q_PROPERTY(float cotationValue READ cotationValue WRITE setCotationValue NOTIFY cotationValueChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibilityChanged)
public:
    explicit CotationWrapper(QObject* parent = nullptr);
    ~CotationWrapper() override;

    float rangeMax() const { return m_range; }
    float positionX() const { return m_positionX; }
    float positionY() const { return m_positionY; }
    float cotationValue() const { return m_value; }
    bool visible() const { return m_visible; }
    core::CotationEntity* editedCotation() const { return m_cotation; }

    void setCotationValue(float value);

    void onShowCotation(core::CotationEntity* cotation, const math::Vector2<float>& screenPoint, bool show,
                        float value, float range) override;
    void onHideCotation() override;

signals:
    // Only visibilityChanged is emitted: QML reads the other properties when it arrives.
    void rangeMaxChanged(float range);
    void positionXChanged(float posX);
    void positionYChanged(float posX);
    void cotationValueChanged(float value);
    void visibilityChanged(bool visibility);

protected:
    // Moves the measured element so that the dimension measures value, as one undo step.
    virtual void applyValue(core::CotationEntity* cotation, float value);

private:
    void store(const math::Vector2<float>& screenPoint, float value, float range);
    void setVisible(bool visible);

    float m_range = 0.f;
    float m_positionX = 0.f;
    float m_positionY = 0.f;
    float m_value = 0.f;
    core::CotationEntity* m_cotation = nullptr;
    bool m_visible = false;
};

} // namespace qml
