#include "DefaultHouse.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/GLFixture.h"

#include <QImage>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/PartMaterialPool.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/Light.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "support/TestSupport.h"

using core::PartMaterialPool;
using core::SubEntity;

namespace {

struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 320, 240> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

// The default house, drawn frame by frame: each update ends with the pool's settle.
class PartMaterialPoolGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_TRUE(scene.open(320, 240));
        node = scene.node;
        application = scene.application.get();
        frame();
    }
    void TearDown() override { scene.close(); }

    void frame() { scene.frame(); }
    bool enterThreeDimensions() { return scene.enterThreeDimensions(); }
    // What the view shows now, drawn twice so that nothing drawn first time only is in it.
    QImage view(const std::string& name)
    {
        application->render();
        application->render();
        return scene.target->grab(scene.scratch.file(name));
    }
    std::vector<SubEntity*> houseParts() const
    {
        std::vector<SubEntity*> parts;
        for (core::ElementEntity* entity : node->getEntities())
            for (const auto& entry : entity->getSubEntities())
                parts.push_back(entry.second);
        return parts;
    }
    static bool drawsItsMaterial(const SubEntity* part)
    {
        for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
            if (part->getRenderableEntity(i)->getMaterial() != part->getMaterial())
                return false;
        return true;
    }
    core::WallEntity* wall(std::size_t index) const
    {
        const core::StoreyNode::EntityList& walls = node->getWallEntities();
        return index < walls.size() ? walls[index]->asWallEntity() : nullptr;
    }

    dmvtest::DefaultHouseScene<Target> scene;
    core::StoreyNode* node = nullptr;
    core::Application* application = nullptr;
};

TEST_F(PartMaterialPoolGLTest, PartsThatLookAlikeDrawOneMaterialAndAWriteStaysWithThePartWritten)
{
    ASSERT_NE(wall(1), nullptr);
    const std::vector<SubEntity*> parts = houseParts();
    std::set<const engine3D::Material*> drawn;
    int sharing = 0;
    for (const SubEntity* part : parts) {
        drawn.insert(part->getMaterial());
        sharing += part->sharesMaterial() ? 1 : 0;
        EXPECT_TRUE(drawsItsMaterial(part)) << part->getName();
    }
    EXPECT_GT(sharing, static_cast<int>(parts.size()) / 2);
    EXPECT_LT(drawn.size() * 2, parts.size());
    const SubEntity* firstStroke = wall(0)->getSubEntity("stroke");
    const SubEntity* otherStroke = wall(1)->getSubEntity("stroke");
    ASSERT_TRUE(firstStroke->sharesMaterial());
    EXPECT_EQ(firstStroke->getMaterial(), otherStroke->getMaterial());

    // A write reaches the part written, and only it, now and after the next settles.
    const float before = otherStroke->getMaterial()->getPass()->lineWidth();
    wall(0)->getSubEntity("stroke")->getMaterial()->setLineWidth(before + 5.0f);
    for (int round = 0; round < 3; ++round) {
        EXPECT_FLOAT_EQ(firstStroke->getMaterial()->getPass()->lineWidth(), before + 5.0f) << round;
        EXPECT_FLOAT_EQ(otherStroke->getMaterial()->getPass()->lineWidth(), before) << round;
        EXPECT_NE(firstStroke->getMaterial(), otherStroke->getMaterial()) << round;
        EXPECT_TRUE(drawsItsMaterial(firstStroke)) << round;
        EXPECT_TRUE(drawsItsMaterial(otherStroke)) << round;
        frame();
    }
    EXPECT_TRUE(firstStroke->sharesMaterial());
}

TEST_F(PartMaterialPoolGLTest, APartWrittenEveryFrameKeepsItsOwnCopyAndSharesOnceLeftAlone)
{
    ASSERT_NE(wall(0), nullptr);
    SubEntity* stroke = wall(0)->getSubEntity("stroke");
    int copies = 0;
    for (int n = 0; n < 40; ++n) {
        copies += stroke->sharesMaterial() ? 1 : 0;
        stroke->getMaterial()->setLineWidth(2.0f + static_cast<float>(n % 2));
        frame();
    }
    // Shared a few times at first, then written again too soon to be worth sharing.
    EXPECT_LT(copies, 8);
    for (int n = 0; n < static_cast<int>(PartMaterialPool::kMaxQuietRounds) + 2 && !stroke->sharesMaterial(); ++n)
        frame();
    EXPECT_TRUE(stroke->sharesMaterial());
}

// The draw writes a part's light counts into its pass: a part with lights of its own never
// shares, and shares again once they are gone, cleared or taken off one by one.
TEST_F(PartMaterialPoolGLTest, APartWithLightsOfItsOwnKeepsItsOwnMaterial)
{
    ASSERT_NE(wall(1), nullptr);
    SubEntity* lit = wall(0)->getSubEntity("stroke");
    // Read through these: asking a part for its material to write gives it its own.
    const SubEntity* litRead = lit;
    const SubEntity* alike = wall(1)->getSubEntity("stroke");
    ASSERT_TRUE(lit->sharesMaterial());
    engine3D::Light lamp;
    struct Step {
        const char* what;
        bool point, shadow;
    } steps[] = {{"point light", true, false}, {"shadow light", false, true}, {"both", true, true}};
    for (const Step& step : steps) {
        if (step.point)
            lit->addPointLight(&lamp);
        if (step.shadow)
            lit->addShadowLight(&lamp);
        for (int n = 0; n < 3; ++n)
            frame();
        EXPECT_FALSE(lit->sharesMaterial()) << step.what;
        EXPECT_TRUE(alike->sharesMaterial()) << step.what;
        EXPECT_TRUE(drawsItsMaterial(lit)) << step.what;
        if (step.point && step.shadow) {
            lit->removePointLight(&lamp);
            lit->removeShadowLight(&lamp);
        } else {
            lit->clearLights();
        }
        // Written again soon after each sharing, it waits longer every time.
        for (int n = 0; n < static_cast<int>(PartMaterialPool::kMaxQuietRounds) + 2 && !lit->sharesMaterial(); ++n)
            frame();
        EXPECT_TRUE(lit->sharesMaterial()) << step.what;
        EXPECT_EQ(litRead->getMaterial(), alike->getMaterial()) << step.what;
    }
}

// Drawing shared materials is drawing the parts' own: nothing differs on screen, and the draw
// writes nothing into what is shared (a lit part keeps its own material).
TEST_F(PartMaterialPoolGLTest, TheViewIsTheSameWhetherPartsShareTheirMaterialsOrNot)
{
    for (const bool threeDimensions : {false, true}) {
        if (threeDimensions)
            ASSERT_TRUE(enterThreeDimensions());
        const std::string mode = threeDimensions ? "3d" : "plan";
        std::vector<std::pair<const engine3D::Material*, std::size_t>> shared;
        for (const SubEntity* part : houseParts())
            if (part->sharesMaterial())
                shared.emplace_back(part->getMaterial(), part->getMaterial()->contentHash());
        ASSERT_FALSE(shared.empty()) << mode;
        const QImage sharing = view("sharing_" + mode + ".png");
        for (const auto& entry : shared)
            EXPECT_EQ(entry.first->contentHash(), entry.second) << mode << " " << entry.first->getName();
        for (SubEntity* part : houseParts())
            part->getMaterial();
        const QImage own = view("own_" + mode + ".png");
        ASSERT_FALSE(sharing.isNull());
        ASSERT_EQ(sharing.size(), own.size());
        int differing = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                differing += sharing.pixel(x, y) != own.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << mode;
        for (int n = 0; n < 4; ++n)
            frame();
    }
}

// Materials go only at a settle, and only once no part draws them: parts that outlive others
// of their look, a wall's entity parked and taken back by an undo, a closed house.
TEST_F(PartMaterialPoolGLTest, ASharedMaterialGoesOnlyWhenNoPartDrawsIt)
{
    ASSERT_NE(wall(1), nullptr);
    arch::Wall* removed = wall(0)->getWall();
    const SubEntity* survivor = wall(1)->getSubEntity("stroke");
    const engine3D::Material* look = survivor->getMaterial();
    const float width = look->getPass()->lineWidth();
    core::Transaction edit = application->getSession().begin("Remove wall");
    removed->storey()->destroyWall(removed);
    ASSERT_TRUE(edit.commit());
    for (int n = 0; n < 3; ++n)
        frame();
    EXPECT_FLOAT_EQ(survivor->getMaterial()->getPass()->lineWidth(), width);
    application->undo();
    for (int n = 0; n < 3; ++n)
        frame();
    for (const SubEntity* part : houseParts())
        EXPECT_TRUE(drawsItsMaterial(part)) << part->getName();
    EXPECT_FALSE(view("after_undo.png").isNull());

    const std::size_t withHouse = PartMaterialPool::instance().sharedCount();
    application->closeCurrentProject();
    node = nullptr;
    application->update(0.0f);
    EXPECT_LT(PartMaterialPool::instance().sharedCount(), withHouse);
}

} // namespace
