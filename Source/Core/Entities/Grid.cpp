/*
 * Draws grid lines at four spacings, one sub-entity each, for the 2D edition mode. update
 * evaluates visibility, then line geometry, then colours. The geometry step takes its spacings
 * from the view extent and the unit setting, fills a vertex list through buildLines and uploads it
 * to the parts. The constructor creates those parts, which are later found by name or through
 * m_lines, so both have to keep the same level order.
 */
#include "Core/Entities/Grid.h"

#include <cmath>

#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Profiler.h"

namespace core {

namespace {

constexpr float kMetric[6] = {1000.0f, 10.0f, 5.0f, 1.0f, 0.5f, 0.1f};
constexpr float kImperial[6] = {1000.0f, 6.096f, 3.048f, 1.524f, 0.3048f, 0.1524f};
constexpr float kLineWidths[Grid::kLevels] = {2.5f, 2.0f, 1.5f, 1.0f};
const char* const kNames[Grid::kLevels] = {"0", "1", "2", "3"};

void applyColor(SubEntity* part, const math::Vector4<float>& c)
{
    if (part)
        part->getMaterial()->setDiffuseColor(c.x, c.y, c.z, c.w);
}

} // namespace

Grid::Grid(EditorContext& context, CameraManager& camera)
    : Entity(KindGrid, &context), m_context(context), m_cameraManager(&camera)
{
    setVisibilityMask(kRenderMask);
    for (int i = 0; i < kLevels; ++i) {
        SubEntity* part = createSubEntity(kNames[i]);
        part->getMaterial()->setShader("DiffuseColor");
        part->getMaterial()->setLineWidth(kLineWidths[i]);
        m_lines[i] = part;
    }
    // The pointer is kept so that the destructor removes the listener from the same object it was
    // added to, and skips that when there were no settings.
    m_settings = services().settings;
    if (m_settings)
        m_settings->addListener(this);
    m_cameraManager->addListener(this);
}

Grid::~Grid()
{
    if (m_settings)
        m_settings->removeListener(this);
    m_cameraManager->removeListener(this);
}

void Grid::updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask)
{
    Entity::updateRenderQueue(queue, pass, mask);
}

void Grid::update()
{
    Entity::update();
    // The view size is compared with the one stored by the last rebuild, so a resized view
    // rebuilds the lines even when nothing else marked them dirty.
    if (m_cameraManager
        && (m_cameraManager->getOrthoViewWidth() != m_builtWidth
            || m_cameraManager->getOrthoViewHeight() != m_builtHeight))
        m_subEntityDirty.markDirty();
    // The parts start visible, before the first evaluation can report a change.
    const bool visible = m_visible.get();
    if (visible != isVisible())
        setVisible(visible);
    m_subEntityDirty.get();
    m_renderingStateDirty.get();
}

bool Grid::isSnapEnabled(const Settings* settings)
{
    return settings && settings->isSnapEnabled();
}

// The bounds belong to the finer level: an extent of exactly 40 gives 2 and exactly 15 gives 3.
int Grid::zoomLevelOf(float extent)
{
    if (extent > 40.0f)
        return 1;
    if (extent > 15.0f)
        return 2;
    return 3;
}

Grid::Spacings Grid::spacingsOf(float extent, bool metric)
{
    const int level = zoomLevelOf(extent);
    const float* table = metric ? kMetric : kImperial;
    Spacings out{};
    out[0] = kMetric[0];
    // The level slides a window of three entries over the table, ending at index 5 for level 3. A
    // metric extent of 20 gives level 2 and so 1000, 5, 1 and 0.5.
    for (int i = 1; i < kLevels; ++i)
        out[i] = table[i + level - 1];
    return out;
}

void Grid::buildLines(float g, float lowX, float highX, float lowZ, float highZ, std::vector<math::Vector3<float>>& out)
{
    // Emptying out first means that bad input yields an empty list, on which the rebuild keeps the
    // old buffer. The negated test also rejects a NaN spacing.
    out.clear();
    if (!(g > 0.0f) || !std::isfinite(lowX) || !std::isfinite(highX) || !std::isfinite(lowZ) || !std::isfinite(highZ))
        return;
    // trunc rounds towards zero, so an extra step on each side is needed to cover the range for
    // either sign. With g = 5 and a range of -12 to 12 the lines run from -15 to 15, which makes
    // nx 6 and gives 7 lines.
    const float x0 = (std::trunc(lowX / g) - 1.0f) * g;
    const float x1 = (std::trunc(highX / g) + 1.0f) * g;
    const float z0 = (std::trunc(lowZ / g) - 1.0f) * g;
    const float z1 = (std::trunc(highZ / g) + 1.0f) * g;
    // Counted steps: a float accumulator drifts past the last line at fine spacings.
    const long nx = std::lround((x1 - x0) / g);
    const long nz = std::lround((z1 - z0) / g);
    out.reserve(static_cast<std::size_t>((nx + nz + 2) * 2));
    for (long i = 0; i <= nx; ++i) {
        const float x = x0 + static_cast<float>(i) * g;
        out.emplace_back(x, 0.0f, z0);
        out.emplace_back(x, 0.0f, z1);
    }
    for (long i = 0; i <= nz; ++i) {
        const float z = z0 + static_cast<float>(i) * g;
        out.emplace_back(x0, 0.0f, z);
        out.emplace_back(x1, 0.0f, z);
    }
}

bool Grid::visibleBinding()
{
    // Capturing modes 1 and 2 hide the grid even in 2D mode; otherwise the edition mode decides.
    const int capturing = SceneQueries::capturingMode(services());
    const EEditionModeState mode = m_context.getEditionModeState();
    return capturing != 1 && capturing != 2 && mode == EditionModeStateEditionMode2D;
}

void Grid::onVisibleChanged() { setVisible(m_visible.get()); }

// The results go into members and vertex buffers, and the returned value is 0 on both paths. Each
// exit has to close the profiler section.
unsigned Grid::subEntityDirtyBinding()
{
    Profiler::begin("Grid::rebuild");
    getSkinDirty();
    Settings* settings = services().settings;
    bool metric = true;
    if (settings) {
        settings->getSkin();
        metric = settings->isInMeters();
    }
    if (!m_cameraManager) {
        Profiler::end("Grid::rebuild");
        return 0;
    }
    m_cameraManager->getOrthoZoom();
    const math::Vector3<float> camera = m_cameraManager->getCameraNode()
                                            ? m_cameraManager->getCameraNode()->getTransform().position
                                            : math::Vector3<float>(0, 0, 0);
    const float width = m_cameraManager->getOrthoViewWidth();
    const float height = m_cameraManager->getOrthoViewHeight();
    m_builtWidth = width;
    m_builtHeight = height;
    const float extent = m_cameraManager->getOrthoViewExtent();
    m_zoomLevel = zoomLevelOf(extent);
    m_spacings = spacingsOf(extent, metric);
    ++m_rebuilds;

    // Buffers need the engine's GL entry points; without them only the spacings are kept.
    const bool canUpload = engine3D::RenderDriver::capabilitiesDetected();
    std::vector<math::Vector3<float>> lines;
    for (int i = 0; i < kLevels && canUpload; ++i) {
        // The x range comes from the view's height and the z range from its width, both centred on
        // the camera.
        buildLines(m_spacings[i], camera.x - height / 2, camera.x + height / 2, camera.z - width / 2,
                   camera.z + width / 2, lines);
        if (lines.empty())
            continue;
        SubEntity* part = getSubEntity(kNames[i]);
        if (!part)
            continue;
        engine3D::RenderableEntity* renderable = part->getRenderableEntity(0);
        if (!renderable) {
            auto geometry = std::make_unique<engine3D::GeometryBuffer>(
                engine3D::VertexFormat::get(engine3D::VAM_POSITION3D), engine3D::EPrimitive::Lines,
                engine3D::EBufferUsage::DynamicDraw);
            // If the upload fails the part stays without a renderable, and the next rebuild tries
            // to create one again.
            if (!geometry->setVertices(lines.size(), lines.data()))
                continue;
            renderable = new engine3D::RenderableEntity("gridline");
            renderable->setGeometry(std::move(geometry));
            renderable->updateBoundingBox();
            part->addRenderable(renderable);
        } else if (engine3D::GeometryBuffer* geometry = renderable->getGeometry()) {
            if (geometry->setVertices(lines.size(), lines.data()))
                renderable->updateBoundingBox();
            part->refreshRenderable(0);
        }
    }
    Profiler::end("Grid::rebuild");
    return 0;
}

unsigned Grid::renderingStateDirtyBinding()
{
    if (SkinManager* skins = services().skins) {
        applyColor(m_lines[0], skins->gridDivision_0.get());
        applyColor(m_lines[1], skins->gridDivision_1.get());
        applyColor(m_lines[2], skins->gridDivision_2.get());
        applyColor(m_lines[3], skins->gridDivision_3.get());
    }
    // Returning the stored value keeps the cached number as it was; the work done here is the
    // colouring.
    return m_renderingStateDirty.getStoredValue();
}

} // namespace core
