/*
 * Checks the marker that stands for a comment in the plan: its colour presets, its placement and
 * number, its visibility by edition mode and its dragging. The fixture starts the application with
 * an open project and one site, and its helper creates a comment through a session transaction and
 * finds the entity made for it. Changes to the comment or to the mode reach the marker when the
 * entity's update() runs, so the tests call it before looking. Dragging works the other way round,
 * from the marker to the comment, through a command group that undo reverses as a whole.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Architecture/Comment.h"
#include "Architecture/Storey.h"
#include "Core/Application/EngineFixture.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/CommentEntity.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Utilities/UndoCommand.h"

namespace {

using V3 = math::Vector3<float>;
using V4 = math::Vector4<float>;

class CommentEntityGLTest : public dmvtest::EngineApplicationTest {
protected:
    void SetUp() override
    {
        dmvtest::EngineApplicationTest::SetUp();
        app->projectOpen = true;
        app->createSceneManager();
        site = core::ArchitectureSiteManager::instance()->createArchitectureSite();
    }
    // Clears the scene while the application still exists.
    void TearDown() override { app->getSceneManager()->clear(); }

    // The transaction is ended before the search, which compares comment pointers among the active
    // storey's entities. `made` is set even when no entity is found and null is returned.
    core::CommentEntity* pin(const math::Vector3f& at, arch::Comment** made)
    {
        arch::ShallowComment snapshot;
        snapshot.position = at;
        core::Transaction edit = app->getSession().begin("Edit");
        *made = site->getActiveStorey()->createComment(snapshot);
        edit.end(true);
        for (core::ElementEntity* entity : site->getActiveStoreyNode()->getEntities())
            if (core::CommentEntity* c = entity->asCommentEntity())
                if (c->getComment() == *made)
                    return c;
        return nullptr;
    }

    core::ArchitectureSite* site = nullptr;
};

TEST(CommentColours, APresetMatchesWithinOneHundredthOnEveryComponent)
{
    struct Case {
        V4 colour;
        int preset;
    };
    // The alpha component counts as well: the colour of preset 3 with alpha 0.5 matches nothing. A
    // red of 0.02 is too far off, while 0.005 still matches preset 0.
    const Case cases[] = {
        {{0.005f, 0.345f, 0.775f, 1.0f}, 0}, {{0.02f, 0.34f, 0.78f, 1.0f}, -1}, {{0.0f, 0.77f, 0.31f, 1.0f}, 1},
        {{0.785f, 0.005f, 0.0f, 0.995f}, 2},    {{0.94f, 0.7f, 0.0f, 1.0f}, 3},   {{0.94f, 0.7f, 0.0f, 0.5f}, -1},
        {{1.0f, 1.0f, 1.0f, 1.0f}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::CommentEntity::presetFor(c.colour), c.preset) << c.colour.x << " " << c.colour.y;
}

TEST_F(CommentEntityGLTest, TheMarkerFloatsOverItsPointWithItsNumberInThePlanOnly)
{
    arch::Comment* comment = nullptr;
    core::CommentEntity* entity = pin({2, 3, 0}, &comment);
    ASSERT_NE(entity, nullptr);
    EXPECT_FALSE(entity->acceptsMaterialDragTarget(nullptr, nullptr, nullptr, false));
    entity->update();
    // Plan x becomes scene z and plan y becomes scene x, so the point (2, 3) lands at x 3, z 2,
    // with the marker at height 12.
    EXPECT_EQ(entity->getNode()->getTransform().position, V3(3, 12, 2));
    ASSERT_NE(entity->getMarkerPart(), nullptr);
    EXPECT_TRUE(entity->getMarkerPart()->isVisible());

    const int numbers[] = {7, -3};
    for (int n : numbers) {
        // Changes the number without recording an undo step; the text follows at the next update.
        comment->setNumberWithoutCommand(n);
        entity->update();
        EXPECT_EQ(entity->getTextEntity()->getText(), std::to_string(n));
    }

    core::SelectionModel& selection = app->getContext().getSelection();
    selection.select(entity, true);
    ASSERT_TRUE(entity->isSelected());
    EXPECT_TRUE(entity->isDraggable());
    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    // The update in 3D both hides the marker and takes it out of the selection. The entity's own
    // flag and the selection model are checked separately because they could disagree.
    entity->update();
    EXPECT_FALSE(entity->getMarkerPart()->isVisible());
    EXPECT_FALSE(entity->isSelected()) << "a marker that leaves the view leaves the selection";
    EXPECT_TRUE(selection.isEmpty()) << "the selection still holds the hidden marker";
    app->setEditionModeState(core::EditionModeStateEditionMode2D);
    entity->update();
    EXPECT_TRUE(entity->getMarkerPart()->isVisible());
}

TEST_F(CommentEntityGLTest, ADragKeepsOneMoveAndUndoPutsTheCommentBack)
{
    arch::Comment* comment = nullptr;
    core::CommentEntity* entity = pin({2, 3, 0.5f}, &comment);
    ASSERT_NE(entity, nullptr);
    entity->update();
    entity->setSelected(true);
    // Picked one unit off the marker: the offset stays while the pointer moves.
    entity->onDragBegin(entity->getMarkerPart(), {4, 0, 2}, false);
    // Beginning the drag opened this group, which collects the moves until the drag ends.
    utilities::UndoCommandGroup* group = app->getCurrentCommandGroup();
    ASSERT_NE(group, nullptr);
    const V3 moves[] = {{5, 0, 2}, {6, 0, 4}, {7, 0, 5}};
    for (const V3& p : moves)
        EXPECT_TRUE(entity->onDragMove(entity->getMarkerPart(), p, false));
    EXPECT_EQ(group->size(), 1u) << "each move replaces the one before";
    // The marker is at scene x 3, z 2 and was picked at x 4, an offset of 1. The last pointer
    // position (7, 0, 5) less that offset gives x 6, z 5, which is plan (5, 6). The comment's own
    // height of 0.5 is kept.
    EXPECT_EQ(comment->position(), math::Vector3f(5, 6, 0.5f));
    EXPECT_TRUE(entity->onDragEnd(entity->getMarkerPart(), {7, 0, 5}, false));
    EXPECT_FALSE(app->hasCommandGroup());
    app->undo();
    EXPECT_EQ(comment->position(), math::Vector3f(2, 3, 0.5f));
}

} // namespace
