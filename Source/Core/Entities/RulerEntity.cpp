/*
 * Draws measuring strips and size labels around the model in the 3D-print preview. On each
 * update() the ruler checks whether the print source was exchanged, then reads two counter
 * properties: one binding decides visibility, the other hangs the labels on nodes and rebuilds
 * strips, texts and placements from the source's plan extents and origin. Both bindings read the
 * same source and mode, but the geometry one leaves the last build in place when there is nothing
 * to measure and relies on the other to hide it. The labels and their nodes are owned here through
 * plain pointers and freed in the destructor.
 */
#include "Core/Entities/RulerEntity.h"

#include <cstdio>
#include <limits>

#include "Architecture/Architecture.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/PrintRulerSource.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Transform3.h"

namespace core {

namespace {

constexpr float kInchesPerCentimetre = 0.39370078f;
constexpr float kLabelScale = 0.011627907f;
constexpr float kHeight = 0.1f;
constexpr int kPrintMode = EditionModeStatePrint3D;
constexpr int kPrintPreviewReframing = 9;
constexpr int kPrintThumbnailCapture = 3;

bool inMeters(const Services& services)
{
    // Metric is the fallback when there is no localizer.
    const Localizer* localizer = services.localizer;
    return localizer ? localizer->isInMeters() : true;
}

// A plan point (a, b) on the table.
math::Vector3<float> onTable(float a, float b) { return {b, kHeight, a}; }

std::string sizeText(float size, bool metric)
{
    // Even the largest float prints 39 digits before the point, so the text with its unit fits.
    // The size must already be in the unit shown: 10 cm arrives as 3.937 for inches and prints as
    // 3.94 ".
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", static_cast<double>(size), metric ? " cm" : " \"");
    return text;
}

} // namespace

RulerEntity::RulerEntity(ArchitectureSite& site)
    : Entity(KindCotation, &site.getContext()), m_context(site.getContext()), m_site(&site)
{
    setVisibilityMask(kRenderMask);
    m_mesh = createSubEntity("mesh");
    m_mesh->getMaterial()->setShader("auto 3D");
    // Without a detected driver no texture is set, and the geometry binding likewise stops at the
    // mesh data, so the ruler can exist without graphics.
    if (engine3D::RenderDriver::capabilitiesDetected()) {
        SkinManager* skins = services().skins;
        const std::string texture = skins ? skins->resolvePath(kTexture) : std::string(kTexture);
        m_mesh->getMaterial()->setTexture(texture.empty() ? std::string(kTexture) : texture, true, true);
    }
    if (m_site) {
        m_site->addListener(this);
        if (arch::Architecture* architecture = m_site->getArchitecture())
            if (arch::Environment* environment = architecture->getEnvironment()) {
                environment->addListener(this);
                // Remembered so that the destructor can tell whether the site still has the
                // environment this was registered with.
                m_listenedEnvironment = environment;
            }
    }
    const std::string font = m_context.getInterfaceFontFile();
    for (int i = 0; i < LabelCount; ++i) {
        auto* label = new TextEntity(&m_context);
        label->setFont(font, 56.0f);
        label->setColor(0.0f, 0.0f, 0.0f, 1.0f);
        label->setHorizontalAlignment(2);
        label->setVerticalAlignment(2);
        label->setSubEntityPixelPerfect(false);
        // Placeholders until the first full build writes the measured sizes.
        label->setText(i < LengthLabel1 ? "TestTextWidth" : "TestTextLength");
        m_labels[static_cast<std::size_t>(i)] = label;
    }
    for (TextEntity* label : m_labels)
        label->onAddedToScene();
    // The ground storey may be there before the ruler (a new site); later ones are handed over.
    if (m_site)
        for (const auto& entry : m_site->getStoreyNodes())
            if (entry.first && entry.first->getAltitude() == 0.0f) {
                setStoreyNode(entry.second);
                break;
            }
    onEnteredScene(static_cast<EEditionModeState>(SceneQueries::editionMode(m_context)));
}

RulerEntity::~RulerEntity()
{
    // The remembered pointer is only compared until it proves to be the site's current
    // environment; one replaced meanwhile may no longer exist and must not be called.
    if (m_listenedEnvironment && m_site && m_site->getArchitecture() &&
        m_site->getArchitecture()->getEnvironment() == m_listenedEnvironment)
        m_listenedEnvironment->removeListener(this);
    if (m_site)
        m_site->removeListener(this);
    setStoreyNode(nullptr);
    for (TextEntity*& label : m_labels) {
        label->onRemovedFromScene();
        // Fetched before the label is detached, since it is needed afterwards to free the node. It
        // is null when the geometry binding never ran.
        engine3D::SceneNode* node = label->getSceneNode();
        if (node) {
            node->detachObject(label);
            node->setParent(nullptr);
        }
        delete label;
        delete node;
        label = nullptr;
    }
}

engine3D::SceneNode* RulerEntity::getLabelNode(int label) const
{
    const TextEntity* text = getLabel(label);
    return text ? text->getSceneNode() : nullptr;
}

void RulerEntity::setStoreyNode(StoreyNode* node)
{
    // The old storey is let go first, so passing the same node twice does not register the
    // listener twice. A node whose storey is not exactly at altitude 0 ends like null: nothing is
    // observed.
    if (m_observedStorey) {
        m_observedStorey->removeListener(this);
        m_observedStorey = nullptr;
    }
    m_storeyNode = nullptr;
    arch::Storey* storey = node ? node->getStorey() : nullptr;
    if (storey && storey->getAltitude() == 0.0f) {
        m_storeyNode = node;
        m_observedStorey = storey;
        storey->addListener(this);
    }
}

void RulerEntity::onSourceMaybeChanged()
{
    const PrintRulerSource* source = m_context.getPrintRulerSource();
    // Only the pointer is compared, and m_source serves nothing else; the bindings fetch the
    // source afresh from the context.
    if (source == m_source)
        return;
    m_source = source;
    m_subEntititesVisibleDirty.markDirty();
    m_rulerSubEntityDirty.markDirty();
}

void RulerEntity::update()
{
    Entity::update();
    // Comes before the two reads so that a new source shows in the same update; the labels follow
    // last, with their new text and visibility.
    onSourceMaybeChanged();
    m_subEntititesVisibleDirty.get();
    m_rulerSubEntityDirty.get();
    for (TextEntity* label : m_labels)
        label->update();
}

unsigned int RulerEntity::subEntititesVisibleDirtyBinding()
{
    const PrintRulerSource* source = m_context.getPrintRulerSource();
    // A source with no printable parts hides the ruler even when it asks for it to be shown.
    const bool visible = SceneQueries::editionMode(m_context) == kPrintMode &&
                         SceneQueries::perspectiveState(m_context) != kPrintPreviewReframing &&
                         SceneQueries::capturingMode(services()) != kPrintThumbnailCapture && source && source->isRulerShown() &&
                         source->getPrintablePartCount() > 0;
    if (m_mesh->isVisible() != visible)
        m_mesh->setVisible(visible);
    for (TextEntity* label : m_labels)
        label->setVisible(visible);
    // A count one higher than the stored one makes every run yield a changed value.
    return m_subEntititesVisibleDirty.getStoredValue() + 1;
}

unsigned int RulerEntity::rulerSubEntityDirtyBinding()
{
    const unsigned int next = m_rulerSubEntityDirty.getStoredValue() + 1;
    // One label answers for all, as their nodes are made together. This happens before the mode is
    // tested, so the nodes exist even outside print mode.
    if (!m_labels[WidthLabel1]->getSceneNode()) {
        for (TextEntity* label : m_labels) {
            auto* node = new engine3D::SceneNode(std::string());
            if (getSceneNode())
                node->setParent(getSceneNode());
            node->attachObject(label);
        }
    } else if (getSceneNode()) {
        // The ruler may have been hung after its first build.
        for (TextEntity* label : m_labels)
            if (label->getSceneNode()->getParent() != getSceneNode())
                label->getSceneNode()->setParent(getSceneNode());
    }
    const PrintRulerSource* source = m_context.getPrintRulerSource();
    // Leaves the previous strips, texts and placements untouched.
    if (SceneQueries::editionMode(m_context) != kPrintMode || SceneQueries::perspectiveState(m_context) == kPrintPreviewReframing ||
        !source)
        return next;

    const math::Vector2f extents = source->getPlanExtents();
    const math::Vector2f origin = source->getPlanOrigin();
    const float e1 = extents.x, e2 = extents.y, o1 = origin.x, o2 = origin.y;
    const bool metric = inMeters(services());
    const float f = source->getDoubling() != 0 ? 2.0f : 1.0f;
    // Converts plan units to ruler units, so dividing by it keeps a distance fixed on the ruler's
    // scale. A gap of 1.5 is 1.5 plan units in plain centimetres, 0.75 when doubled, and 1.5 /
    // 0.3937 = 3.81 in inches.
    const float g = metric ? f : f * kInchesPerCentimetre;

    // Each label is seen from above, its top towards the side it stands beyond.
    struct Placement {
        math::Vector3<float> eye, up;
    };
    // Plan x runs along scene z and plan y along scene x, so the width labels stand off along
    // scene x and the length labels along scene z. At 1.5 they clear the strips, which end at
    // 1.25.
    const Placement placements[LabelCount] = {
        {{o2 + e2 / 2 + 1.5f / g, kHeight, o1}, {1, 0, 0}},
        {{o2 - e2 / 2 - 1.5f / g, kHeight, o1}, {-1, 0, 0}},
        {{o2, kHeight, o1 + e1 / 2 + 1.5f / g}, {0, 0, 1}},
        {{o2, kHeight, o1 - e1 / 2 - 1.5f / g}, {0, 0, -1}},
    };
    // Uses the doubling alone, not the unit, so labels keep their size when the user switches to
    // inches.
    const float scale = kLabelScale / f;
    for (int i = 0; i < LabelCount; ++i) {
        math::Transform3f t;
        const math::Vector3<float>& eye = placements[i].eye;
        // The target lies straight below the eye, so the up vector has to be horizontal; a
        // vertical one would leave the view without a defined turn.
        math::Transform3f::lookAt(t, eye, {eye.x, -1.0f, eye.z}, placements[i].up);
        t.scale = {scale, scale, scale};
        m_labels[static_cast<std::size_t>(i)]->getSceneNode()->setTransform(t);
    }
    const float factor = metric ? f : f * kInchesPerCentimetre;
    // An extent of 10 reads 10.00 cm, 20.00 cm when doubled, or 3.94 " in undoubled inches.
    const std::string width = sizeText(e1 * factor, metric), length = sizeText(e2 * factor, metric);
    m_labels[WidthLabel1]->setText(width);
    m_labels[WidthLabel2]->setText(width);
    m_labels[LengthLabel1]->setText(length);
    m_labels[LengthLabel2]->setText(length);

    const float near = 0.75f / g, far = 1.25f / g;
    const float xMin = o1 - e1 / 2, xMax = o1 + e1 / 2, yMin = o2 - e2 / 2, yMax = o2 + e2 / 2;
    // The texture advances by one for each centimetre or inch: an extent of 10 gives 10 in
    // centimetres and 3.94 in inches. The strip is 1.25 - 0.75 = 0.5 units deep and spans 0.5 of
    // v, so the picture is not stretched.
    const float u1 = e1 * g, u2 = e2 * g;
    struct Quad {
        math::Vector2f corners[4];
        math::Vector2<float> uvs[4];
    };
    // In each strip v = 0 lies on the edge nearest the model. Opposite strips count u from
    // opposite ends, as if one were the other turned half round. The corners go clockwise in plan
    // in all four, which keeps their faces turned the same way.
    const Quad quads[4] = {
        {{{xMin, yMax + near}, {xMin, yMax + far}, {xMax, yMax + far}, {xMax, yMax + near}},
         {{0, 0}, {0, 0.5f}, {u1, 0.5f}, {u1, 0}}},
        {{{xMin, yMin - far}, {xMin, yMin - near}, {xMax, yMin - near}, {xMax, yMin - far}},
         {{u1, 0.5f}, {u1, 0}, {0, 0}, {0, 0.5f}}},
        {{{xMin - near, yMin}, {xMin - far, yMin}, {xMin - far, yMax}, {xMin - near, yMax}},
         {{0, 0}, {0, 0.5f}, {u2, 0.5f}, {u2, 0}}},
        {{{xMax + far, yMin}, {xMax + near, yMin}, {xMax + near, yMax}, {xMax + far, yMax}},
         {{u2, 0.5f}, {u2, 0}, {0, 0}, {0, 0.5f}}},
    };
    engine3D::MeshData mesh;
    for (const Quad& quad : quads) {
        math::Vector3<float> corners[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = onTable(quad.corners[k].x, quad.corners[k].y);
        mesh.appendTexturedQuad(corners, quad.uvs);
    }
    mesh.setAllNormals({0.0f, 1.0f, 0.0f});
    // Kept whether or not a driver is there; the build count likewise rises only for runs that got
    // this far.
    m_rulerMesh = mesh;
    ++m_builds;

    if (engine3D::RenderDriver::capabilitiesDetected()) {
        if (!m_renderable) {
            m_renderable = new engine3D::RenderableEntity("Ruler");
            m_renderable->setSortOrder(std::numeric_limits<float>::max());
            m_renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, true, engine3D::EBufferUsage::DynamicDraw));
            m_renderable->updateBoundingBox();
            m_mesh->addRenderable(m_renderable);
        } else {
            engine3D::GeometryBuffer* geometry = m_renderable->getGeometry();
            // Refills the existing buffer where possible and makes a new one only when there is
            // none or the refill fails. The bounding box is renewed in both cases, because the
            // extents may have changed.
            if (!geometry || !engine3D::fillGeometryBuffer(mesh, *geometry))
                m_renderable->setGeometry(
                    engine3D::buildGeometryBuffer(mesh, true, engine3D::EBufferUsage::DynamicDraw));
            m_renderable->updateBoundingBox();
            m_mesh->refreshRenderable(0);
        }
    }
    m_mesh->setTinted(false);
    m_mesh->setSunLit(true);
    m_mesh->setShadowCasting(false);
    // This runs on every rebuild, so the test keeps the same sun from being added again.
    if (SceneRegistry* scene = services().sceneRegistry)
        if (engine3D::Light* sun = scene->getActiveSunLight())
            if (!m_mesh->hasShadowLight(sun))
                m_mesh->addShadowLight(sun);
    return next;
}

} // namespace core
