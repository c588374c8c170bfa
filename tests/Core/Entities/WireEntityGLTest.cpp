/*
 * Checks how a drawn wire appears as an entity: the shape of its picking strip, when its parts are
 * visible, and how the scene's grips attach to it and let go. The fixture opens a project, creates
 * the scene manager and then a site. A helper adds a wire to the active storey, and another finds
 * the entity that shows it. The tests call update() themselves before they read visibility or a
 * grip's position.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Core/Application/EngineFixture.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGripWire.h"
#include "Core/Entities/WireEntity.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/Scene/SceneNode.h"

namespace {

using V3 = math::Vector3<float>;

// Begin, move and end share one counter, so a single unchanged total proves that none of the three
// reached the listener.
struct EndMoves : core::TranslateGripWireListener {
    void onTranslateBegin(core::TranslateGripWire*) override { ++calls; }
    void onTranslate(core::TranslateGripWire*, const V3&) override { ++calls; }
    void onTranslateEnd(core::TranslateGripWire*) override { ++calls; }
    int calls = 0;
};

class WireEntityGLTest : public dmvtest::EngineApplicationTest {
protected:
    void SetUp() override
    {
        dmvtest::EngineApplicationTest::SetUp();
        app->projectOpen = true;
        app->createSceneManager();
        scene = app->getSceneManager();
        site = core::ArchitectureSiteManager::instance()->createArchitectureSite();
    }
    void TearDown() override { scene->clear(); }

    // The creation sits in one transaction ended with true, which makes the wire a single undo
    // step; the undo test relies on one undo() taking it away.
    arch::Wire* draw(const V3& start, const V3& end)
    {
        arch::ShallowWire snapshot;
        snapshot.startPoint = start;
        snapshot.endPoint = end;
        core::Transaction edit = app->getSession().begin("Edit");
        arch::Wire* wire = site->getActiveStorey()->createWire(snapshot);
        edit.end(true);
        return wire;
    }
    // Only compares the address it is given, so it can still be asked about a wire after an undo.
    // Null means no entity of the active storey shows that wire.
    core::WireEntity* entityOf(arch::Wire* wire)
    {
        for (core::ElementEntity* entity : site->getActiveStoreyNode()->getEntities())
            if (core::WireEntity* w = entity->asWireEntity())
                if (w->getWire() == wire)
                    return w;
        return nullptr;
    }

    core::SceneManager* scene = nullptr;
    core::ArchitectureSite* site = nullptr;
};

TEST_F(WireEntityGLTest, APickingStripLiesAcrossTheWireOneLineWidthEachSide)
{
    struct Case {
        V3 s, e;
        // Expected way from the start point to the first vertex, with the lift taken off.
        V3 offset;
    };
    // Half width 1: the strip reaches 2 to each side, across the wire's direction.
    const Case cases[] = {{{0, 0, 0}, {4, 0, 0}, {0, 0, 2}},
                          {{0, 0, 0}, {0, 0, 4}, {-2, 0, 0}},
                          {{1, 0, 1}, {1, 0, 1}, {0, 0, 2}},
                          {{1, 0, 1}, {1.001f, 0, 1}, {0, 0, 2}}};
    // The offset is the direction turned a quarter: +x gives +z, and +z gives -x. Coincident ends
    // have no direction, yet the strip must keep its width, so (0, 0, 2) is expected there as for
    // +x.
    for (const Case& c : cases) {
        const engine3D::MeshData strip = core::WireEntity::pickingStrip(c.s, c.e, 1.0f);
        ASSERT_EQ(strip.vertexCount(), 4u);
        const V3 lift(0, core::WireEntity::kLift, 0);
        const V3 got = strip.positions[0] - c.s - lift;
        EXPECT_NEAR(got.x, c.offset.x, 1e-4f) << c.e.x;
        EXPECT_NEAR(got.z, c.offset.z, 1e-4f) << c.e.x;
        const V3 back = strip.positions[1] - c.s - lift;
        EXPECT_NEAR(back.z, -c.offset.z, 1e-4f);
    }
}

TEST_F(WireEntityGLTest, TheWireShowsInThePlanAndItsGripsWhileSelected)
{
    arch::Wire* wire = draw({0, 0, 0}, {2, 0, 0});
    core::WireEntity* entity = entityOf(wire);
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->getKind() & core::Entity::KindWire);
    entity->update();
    EXPECT_FALSE(entity->acceptsMaterialDragTarget(entity->getLinePart(), nullptr, nullptr, false));
    ASSERT_NE(entity->getLinePart()->getRenderableEntity(0), nullptr);
    ASSERT_NE(entity->getPickingPart()->getRenderableEntity(0), nullptr);
    EXPECT_TRUE(entity->getLinePart()->isVisible());
    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    entity->update();
    EXPECT_FALSE(entity->getLinePart()->isVisible());
    EXPECT_FALSE(entity->getPickingPart()->isVisible());
    app->setEditionModeState(core::EditionModeStateEditionMode2D);
    entity->update();
    EXPECT_TRUE(entity->getLinePart()->isVisible());

    entity->setSelected(true);
    core::TranslateGripWire* start = scene->getWireGrip(0);
    core::TranslateGripWire* end = scene->getWireGrip(1);
    EXPECT_EQ(start->getWireEntity(), entity);
    EXPECT_EQ(end->getSceneNode(), entity->getGripNode(1));
    end->update();
    // Lifted over the end point.
    EXPECT_EQ(end->getSceneNode()->getTransform().position, V3(2, 20, 0));
    entity->setSelected(false);
    EXPECT_EQ(start->getWireEntity(), nullptr);
    EXPECT_EQ(start->getSceneNode(), nullptr);
}

TEST_F(WireEntityGLTest, UndoingTheWireWhileSelectedLeavesItsGripsInert)
{
    EndMoves moves;
    scene->getWireGrip(0)->setListener(&moves);
    arch::Wire* wire = draw({0, 0, 0}, {2, 0, 0});
    core::WireEntity* entity = entityOf(wire);
    ASSERT_NE(entity, nullptr);
    entity->setSelected(true);
    core::TranslateGripWire* grip = scene->getWireGrip(0);
    grip->onDragBegin(grip->getPart(), {0, 0, 0}, false);
    EXPECT_EQ(moves.calls, 1);
    // The drag is still open when the undo removes the wire, so the grip has to drop its entity
    // and node in the middle of it.
    app->undo();
    EXPECT_EQ(entityOf(wire), nullptr);
    EXPECT_EQ(grip->getWireEntity(), nullptr);
    EXPECT_EQ(grip->getSceneNode(), nullptr);
    // Move and end still return true, but the count stays at the 1 from onDragBegin.
    EXPECT_TRUE(grip->onDragMove(grip->getPart(), {1, 0, 0}, false));
    EXPECT_TRUE(grip->onDragEnd(grip->getPart(), {1, 0, 0}, false));
    grip->update();
    EXPECT_EQ(moves.calls, 1) << "a grip whose wire is gone moves nothing";
    // The listener is local to this test while the grip belongs to the scene, which TearDown()
    // uses later, so the pointer is taken back before it dangles.
    grip->setListener(nullptr);
}

} // namespace
