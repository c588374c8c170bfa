#pragma once

#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace core {

// What the ruler of the 3D-print preview reads of the print export: the printed model's plan
// extents (first along plan x, second along plan y) and origin, whether the shown sizes are
// doubled, whether the ruler is asked for, and how many printable parts there are. The
// export, in a layer above, owns one and puts it in the editor context the ruler holds;
// without one the ruler stays hidden. Every read is tracked, so the ruler rebuilds when the
// export changes a value.
class PrintRulerSource {
public:
    PrintRulerSource() = default;
    PrintRulerSource(const PrintRulerSource&) = delete;
    PrintRulerSource& operator=(const PrintRulerSource&) = delete;

    const math::Vector2f& getPlanExtents() const { return m_extents.get(); }
    const math::Vector2f& getPlanOrigin() const { return m_origin.get(); }
    // Non-zero doubles the sizes the ruler shows.
    int getDoubling() const { return m_doubling.get(); }
    bool isRulerShown() const { return m_rulerShown.get(); }
    int getPrintablePartCount() const { return m_printableParts.get(); }

    void setPlanExtents(const math::Vector2f& extents) { m_extents.set(extents); }
    void setPlanOrigin(const math::Vector2f& origin) { m_origin.set(origin); }
    void setDoubling(int doubling) { m_doubling.set(doubling); }
    void setRulerShown(bool shown) { m_rulerShown.set(shown); }
    void setPrintablePartCount(int count) { m_printableParts.set(count); }

    void emptySlot() {}

private:
    utilities::BasicProperty<math::Vector2f, PrintRulerSource, &PrintRulerSource::emptySlot> m_extents{this};
    utilities::BasicProperty<math::Vector2f, PrintRulerSource, &PrintRulerSource::emptySlot> m_origin{this};
    utilities::BasicProperty<int, PrintRulerSource, &PrintRulerSource::emptySlot> m_doubling{this, 0};
    utilities::BasicProperty<bool, PrintRulerSource, &PrintRulerSource::emptySlot> m_rulerShown{this, false};
    utilities::BasicProperty<int, PrintRulerSource, &PrintRulerSource::emptySlot> m_printableParts{this, 0};
};

} // namespace core
