#pragma once

#include <array>
#include <vector>

#include "Core/Entities/Entity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace core {

class EditorContext;

// The square grid under the 2D plan: four line sets at four spacings, redrawn from the
// camera when the visible part of the plan, the unit system or the skin changes.
class Grid : public Entity, public SettingsListener, public CameraManagerListener {
public:
    static constexpr std::uint32_t kRenderMask = 1024u;
    static constexpr int kLevels = 4;
    using Spacings = std::array<float, kLevels>;

    // The camera is the scene's, which outlives it.
    Grid(EditorContext& context, CameraManager& camera);
    ~Grid() override;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    void updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask) override;
    void update() override;

    static bool isSnapEnabled(const Settings* settings);

    // 1 above 40 m of visible extent, 2 above 15 m, else 3.
    static int zoomLevelOf(float extent);
    static Spacings spacingsOf(float extent, bool metric);
    // Line pairs covering x in [lowX, highX] and z in [lowZ, highZ], widened to whole
    // multiples of the spacing plus one on each side; in the plane y = 0.
    static void buildLines(float spacing, float lowX, float highX, float lowZ, float highZ,
                           std::vector<math::Vector3<float>>& out);

    const Spacings& getSpacings() const { return m_spacings; }
    int getZoomLevel() const { return m_zoomLevel; }
    // Evaluations of the rebuild so far.
    unsigned getRebuildCount() const { return m_rebuilds; }

    bool visibleBinding();
    void onVisibleChanged();
    unsigned subEntityDirtyBinding();
    unsigned renderingStateDirtyBinding();

private:
    Spacings m_spacings{{1000.0f, 10.0f, 5.0f, 1.0f}};
    int m_zoomLevel = 1;
    SubEntity* m_lines[kLevels] = {nullptr, nullptr, nullptr, nullptr};
    // The view size is not a tracked value; a change of it is noticed here.
    float m_builtWidth = -1.0f;
    float m_builtHeight = -1.0f;
    unsigned m_rebuilds = 0;
    EditorContext& m_context;
    CameraManager* m_cameraManager;
    // The settings it follows, from when it was made.
    Settings* m_settings = nullptr;
    utilities::Property<bool, Grid, &Grid::visibleBinding, &Grid::onVisibleChanged> m_visible{this};
    utilities::Property<unsigned, Grid, &Grid::subEntityDirtyBinding, &Grid::emptySlot> m_subEntityDirty{this};
    utilities::Property<unsigned, Grid, &Grid::renderingStateDirtyBinding, &Grid::emptySlot> m_renderingStateDirty{
        this};
};

} // namespace core
