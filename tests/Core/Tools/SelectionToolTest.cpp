// Deleting a selection outside any view: what goes with an element is skipped, not read again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/core.pb.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

// Raw pointers site and storey reach into the scene that app has loaded, so they hold only until
// the next close(). open() replaces application and tool together and then fetches both pointers
// again, which lets one test open several houses in turn.
class SelectionToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built and initialised before a test can call open(), so the platform object is in place
        // when the Application is constructed.
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
    }
    void TearDown() override { close(); }
    void close()
    {
        // The order matters: the tool was built on the application's context, so it goes first,
        // then the managers while the application still exists, then the application itself. With
        // no application yet, as on the first open(), the null check makes this a no-op.
        tool.reset();
        if (app)
            app->destroyManagers();
        app.reset();
    }
    // Opens the house in a fresh application, as a project would be.
    void open(dmvtest::HouseFixture& house)
    {
        close();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 0, 0, 0);
        // mutable_architecture_sites(0) adds no element, it only reaches an existing one, so
        // fillScene must have run first to put the site into the record.
        house.architecture().saveToProto(
            record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture());
        // A failed ASSERT returns from this helper only, not from the test, which is why the
        // caller checks HasFatalFailure() after open().
        ASSERT_TRUE(app->getSceneManager()->loadFromProto(record));
        site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        ASSERT_NE(site, nullptr);
        storey = site->getActiveStorey();
        tool = std::make_unique<core::SelectionTool>(app->getContext());
    }
    // A door on the wall's first segment, half a metre past its middle, as one undo step.
    arch::Id hangDoor(arch::Wall* wall)
    {
        std::vector<arch::NodeList*> lists;
        wall->collectNodeLists(lists);
        // Exactly one node list is expected; any other count yields a default identifier, which
        // the caller rejects with isValid().
        if (lists.size() != 1)
            return arch::Id();
        // The group opens before the door is created and closes after its constraint is set, so
        // that creation and placement form a single step on the undo stack.
        core::Transaction group = app->getSession().begin("Edit");
        arch::ShallowObject snapshot;
        // The box is 0.9 wide and 0.2 deep, centred on the origin, and rises from 0 to 2.1.
        snapshot.bounds = math::AABB3f({-0.45f, -0.1f, 0.0f}, {0.45f, 0.1f, 2.1f});
        snapshot.constraintKind = arch::Object::Opening;
        snapshot.typeName = "door";
        arch::Object* door = storey->createObject(snapshot);
        if (door) {
            arch::ObjectConstraint constraint;
            constraint.nodeList = lists[0];
            // The first node names the segment that starts there. On the test's wall from (0, 0)
            // to (4, 0) the middle is at 2, so the offset of 0.5 puts the door at 2.5 along it.
            constraint.previousNode = lists[0]->firstNode();
            constraint.positionFromCentre = {0.5f, 0.0f};
            door->setConstraint(constraint);
        }
        group.end(true);
        return door ? door->getId() : arch::Id();
    }
    // Finds the entity that shows an element by comparing identifiers, first among the walls and
    // then among the other entities. Entries without an entity or element are skipped, and null
    // comes back when nothing matches.
    core::ElementEntity* entityOf(arch::Id id) const
    {
        core::StoreyNode* node = site->getActiveStoreyNode();
        for (const auto* list : {&node->getWallEntities(), &node->getEntities()})
            for (core::ElementEntity* entity : *list)
                if (entity && entity->getElement() && entity->getElement()->getId() == id)
                    return entity;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the scratch directory declared first outlives the
    // platform object that was given its locations.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    std::unique_ptr<core::SelectionTool> tool;
    core::ArchitectureSite* site = nullptr;
    arch::Storey* storey = nullptr;
};

// Deleting the wall takes its door; the door's own entry, read after or before, must not reach
// a door already gone, and one undo brings both back under their identifiers.
TEST_F(SelectionToolTest, AWallSelectedWithItsDoorGoesWithItInOneUndoStep)
{
    const struct {
        const char* name;
        bool wallFirst, door;
    } cases[] = {{"wall, then door", true, true}, {"door, then wall", false, true}, {"wall alone", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dmvtest::HouseFixture house;
        // Only the identifier is kept from the fixture's house. The application loads its own copy
        // from the record, so the wall has to be looked up again in the opened storey.
        const arch::Id wallId = house.addFreeWall({0, 0}, {4, 0})->getId();
        open(house);
        ASSERT_FALSE(HasFatalFailure());
        arch::Wall* built = storey->getWall(wallId);
        ASSERT_NE(built, nullptr);
        const arch::Id doorId = hangDoor(built);
        ASSERT_TRUE(doorId.isValid());
        core::ElementEntity* wall = entityOf(wallId);
        core::ElementEntity* door = entityOf(doorId);
        ASSERT_NE(wall, nullptr);
        ASSERT_NE(door, nullptr);
        tool->select(c.wallFirst ? wall : door, true);
        // In the third case the door is never selected, yet the checks below are the same: it must
        // go with its wall.
        if (c.door)
            tool->select(c.wallFirst ? door : wall, false);
        // Read after hangDoor() has added its own step, so the later steps + 1 counts the deletion
        // alone.
        const int steps = app->getUndoStack()->getIndex();

        dmvtest::LogCapture log;
        tool->deleteSelection();
        EXPECT_EQ(storey->getWall(wallId), nullptr);
        EXPECT_EQ(storey->getObject(doorId), nullptr);
        EXPECT_TRUE(storey->getWalls().empty());
        EXPECT_TRUE(storey->getObjects().empty());
        EXPECT_TRUE(tool->getSelectionModel()->isEmpty());
        EXPECT_FALSE(app->hasCommandGroup());
        EXPECT_FALSE(log.contains(Logger::ERROR, "Can't destroy"));
        EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);

        // The pointers taken before the deletion are not used again; wall and door are fetched
        // anew by identifier.
        app->undo();
        ASSERT_NE(storey->getWall(wallId), nullptr);
        const arch::Object* back = storey->getObject(doorId);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(storey->getWalls().size(), 1u);
        EXPECT_EQ(storey->getObjects().size(), 1u);
        std::vector<arch::NodeList*> wallLists;
        storey->getWall(wallId)->collectNodeLists(wallLists);
        ASSERT_EQ(wallLists.size(), 1u);
        // Compared with a list collected after the undo, since a constraint still naming the
        // deleted wall's list would be no proof that the door is attached.
        EXPECT_EQ(back->getConstraint().nodeList, wallLists[0]) << "the door hangs on its wall again";
        EXPECT_EQ(app->getUndoStack()->getIndex(), steps);
    }
}

} // namespace
