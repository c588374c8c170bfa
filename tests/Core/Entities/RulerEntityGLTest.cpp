// The print preview's ruler on a site of its own, fed by a print source as the exporter will.
#include "Engine3D/GLFixture.h"

#include <algorithm>
#include <memory>

#include "Architecture/Architecture.h"
#include "Architecture/Storey.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/EditorSite.h"
#include "Core/Entities/PrintRulerSource.h"
#include "Core/Entities/RulerEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace {

using core::RulerEntity;

// Holds an editor whose application context points at a print source owned by the fixture. A test
// changes the source, the settings or the mode, then lets the ruler update, and only then checks.
// The starting values are a plan of 10 by 6 units centred on the origin, a ruler asked for and one
// printable part, so entering print mode is enough to show the ruler.
class RulerEntityTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the entities built below hold GL resources, such as
        // the strip texture, and those need a context.
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        editor = std::make_unique<dmvtest::EditorSite>();
        ruler = editor->site->getRulerEntity();
        source.setPlanExtents({10.0f, 6.0f});
        source.setPlanOrigin({0.0f, 0.0f});
        source.setRulerShown(true);
        source.setPrintablePartCount(1);
        // The context gets the address of the source, so later setter calls on it reach the ruler
        // at its next update. The source must stay alive as long as the editor does.
        editor->application->getContext().setPrintExport(nullptr, &source);
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp. The ruler pointer came from this editor's site and
        // must not be used after this line.
        editor.reset();
        resources.reset();
    }
    // Changes the mode and updates the ruler by hand, since no frame loop runs here to do it
    // before the checks.
    void toMode(core::EEditionModeState mode)
    {
        editor->application->setEditionModeState(mode);
        ruler->update();
    }
    std::string text(int label) const { return ruler->getLabel(label)->getText(); }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    core::Settings settings;
    // Takes the address of the settings, so it has to be declared after them.
    core::Localizer localizer{&settings};
    core::PrintRulerSource source;
    std::unique_ptr<dmvtest::EditorSite> editor;
    RulerEntity* ruler = nullptr;
};

TEST_F(RulerEntityTest, MetricDoubledSizesShowTwiceTheExtentWithStripsAndLabelsAtHalfScale)
{
    ASSERT_NE(ruler, nullptr);
    // The strip picture the build draws, one unit wide.
    const engine3D::Texture* strip = ruler->getMeshSubEntity()->getMaterial()->texture(0);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->width(), 256u);
    // One doubling turns the extents of 10 by 6 into labels of 20 and 12, while the strips stay
    // around the undoubled plan and their thickness is halved.
    source.setDoubling(1);
    toMode(core::EditionModeStatePrint3D);
    EXPECT_TRUE(ruler->getMeshSubEntity()->isVisible());
    EXPECT_EQ(text(RulerEntity::WidthLabel1), "20.00 cm");
    EXPECT_EQ(text(RulerEntity::WidthLabel2), "20.00 cm");
    EXPECT_EQ(text(RulerEntity::LengthLabel1), "12.00 cm");
    EXPECT_EQ(text(RulerEntity::LengthLabel2), "12.00 cm");

    // Scene points are (plan y, height, plan x): the strip beyond +y spans plan y 3.375..3.625,
    // the one beyond +x plan x 5.375..5.625.
    const engine3D::MeshData& mesh = ruler->getRulerMesh();
    // Four strips of four vertices each. Stopping here on a mismatch keeps the indexing below
    // within the arrays.
    ASSERT_EQ(mesh.vertexCount(), 16u);
    // Returns the lowest and highest coordinate of one strip, along plan x (scene z) or plan y
    // (scene x). Strip 3, for example, is read from vertices 12 to 15.
    auto span = [&](std::size_t quad, bool alongX) {
        float lo = 1e9f, hi = -1e9f;
        for (std::size_t k = 4 * quad; k < 4 * quad + 4; ++k) {
            const float v = alongX ? mesh.positions[k].z : mesh.positions[k].x;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return std::make_pair(lo, hi);
    };
    // The plan ends at y = 6 / 2 = 3. The strip's centre lies 0.5 beyond that and its half
    // thickness is 0.125, which gives 3.375 to 3.625.
    EXPECT_FLOAT_EQ(span(0, false).first, 3.375f);
    EXPECT_FLOAT_EQ(span(0, false).second, 3.625f);
    EXPECT_FLOAT_EQ(span(1, false).first, -3.625f);
    EXPECT_FLOAT_EQ(span(1, false).second, -3.375f);
    // Strips 2 and 3 lie beyond the two x ends, at 10 / 2 = 5, so their outer edges are at 5.625
    // on either side.
    EXPECT_FLOAT_EQ(span(2, true).first, -5.625f);
    EXPECT_FLOAT_EQ(span(3, true).second, 5.625f);
    for (const auto& p : mesh.positions)
        EXPECT_FLOAT_EQ(p.y, 0.1f);
    for (const auto& n : mesh.normals)
        EXPECT_EQ(n, math::Vector3<float>(0, 1, 0));
    // Along the +y strip the texture runs over the 20 units its labels show.
    EXPECT_FLOAT_EQ(mesh.uvs[2].x, 20.0f);
    EXPECT_FLOAT_EQ(mesh.uvs[1].y, 0.5f);

    const engine3D::SceneNode* node = ruler->getLabelNode(RulerEntity::WidthLabel1);
    ASSERT_NE(node, nullptr);
    // The label's transform is relative to the ruler's node, so the position and scale below are
    // local values.
    EXPECT_EQ(node->getParent(), ruler->getSceneNode());
    EXPECT_FLOAT_EQ(node->getTransform().scale.x, 0.011627907f / 2.0f);
    EXPECT_FLOAT_EQ(node->getTransform().position.x, 3.0f + 0.75f);
    EXPECT_FLOAT_EQ(node->getTransform().position.y, 0.1f);
}

// The unit is read at each update: 12 / 2.54 = 4.724, shown with two decimals as 4.72.
TEST_F(RulerEntityTest, InchesTurnTwelveCentimetresIntoFourPointSevenTwo)
{
    source.setPlanExtents({12.0f, 12.0f});
    toMode(core::EditionModeStatePrint3D);
    EXPECT_EQ(text(RulerEntity::WidthLabel1), "12.00 cm");
    settings.setInMeters(false);
    ruler->update();
    EXPECT_EQ(text(RulerEntity::WidthLabel1), "4.72 \"");
    EXPECT_EQ(text(RulerEntity::LengthLabel2), "4.72 \"");
}

// The build count tells a ruler that is merely hidden from one that skips the work. New extents
// outside print mode must not cause a build, and the label keeps the text it started with.
TEST_F(RulerEntityTest, OutsideThePrintModeItIsHiddenAndNotRebuilt)
{
    toMode(core::EditionModeStateEditionMode3D);
    EXPECT_FALSE(ruler->getMeshSubEntity()->isVisible());
    EXPECT_FALSE(ruler->getLabel(RulerEntity::WidthLabel1)->isVisible());
    EXPECT_EQ(ruler->getBuildCount(), 0u);
    source.setPlanExtents({3.0f, 3.0f});
    ruler->update();
    EXPECT_EQ(ruler->getBuildCount(), 0u);
    EXPECT_EQ(text(RulerEntity::WidthLabel1), "TestTextWidth");

    toMode(core::EditionModeStatePrint3D);
    // Several changes came before this point, yet entering print mode builds just once.
    EXPECT_EQ(ruler->getBuildCount(), 1u);
    EXPECT_TRUE(ruler->getLabel(RulerEntity::LengthLabel1)->isVisible());
    // No ruler asked for, no printable part, or no print export at all: hidden.
    source.setRulerShown(false);
    ruler->update();
    EXPECT_FALSE(ruler->getMeshSubEntity()->isVisible());
    // Each condition is put back before the next one is broken, so that only one reason at a time
    // can hide the ruler.
    source.setRulerShown(true);
    source.setPrintablePartCount(0);
    ruler->update();
    EXPECT_FALSE(ruler->getMeshSubEntity()->isVisible());
    source.setPrintablePartCount(2);
    editor->application->getContext().setPrintExport(nullptr, nullptr);
    ruler->update();
    EXPECT_FALSE(ruler->getMeshSubEntity()->isVisible());
    toMode(core::EditionModeStateEditionMode2D);
    EXPECT_FALSE(ruler->getLabel(RulerEntity::WidthLabel2)->isVisible());
}

// The ruler accepts only the storey at altitude 0. Adding a storey at 3 leaves its choice alone,
// but handing it that upper storey's node clears the observed node instead of keeping the ground
// one.
TEST_F(RulerEntityTest, OnlyTheGroundStoreyIsObserved)
{
    core::StoreyNode* ground = ruler->getStoreyNode();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getStorey()->getAltitude(), 0.0f);
    arch::Storey* upper = editor->site->getArchitecture()->createStorey(3.0f);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(ruler->getStoreyNode(), ground);
    const auto& nodes = editor->site->getStoreyNodes();
    // The lookup with at() below would throw if the new storey had no node yet.
    ASSERT_TRUE(nodes.count(upper));
    ruler->setStoreyNode(nodes.at(upper));
    EXPECT_EQ(ruler->getStoreyNode(), nullptr);
    ruler->setStoreyNode(ground);
    EXPECT_EQ(ruler->getStoreyNode(), ground);
}

} // namespace
