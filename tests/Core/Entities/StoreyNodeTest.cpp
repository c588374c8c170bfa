/*
 * Checks that a storey node keeps one entity per architecture element, that entity and element
 * find each other, and that listeners hear each arrival and departure. The first tests build a
 * node by hand over a fixture's storey, edit the model and read the node's lists straight
 * afterwards. The next ones go through a site manager, so that a listener can follow the current
 * site and its active storey. The last ones bind entities to elements with no node at all.
 * Recording listeners keep what they were told, and the tests compare that record after each step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/Plan.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/core.pb.h"
#include "Engine3D/Scene/SceneNode.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"

using core::ElementEntity;
using core::StoreyNode;

namespace {

// What a storey node announces, in order.
struct Announcements : core::StoreyNodeListener {
    // Each entry is a sign followed by a name, so adding a wall named w1 is recorded as "+w1".
    std::vector<std::string> calls;
    void onEntityAdded(ElementEntity* entity) override { calls.push_back("+" + name(entity)); }
    void onEntityRemoved(ElementEntity* entity) override { calls.push_back("-" + name(entity)); }
    // An entity already unbound from its element gives "?", which is how a removal told after the
    // element's end comes out as "-?". Comments keep their label in text(), so they are tried
    // before falling back on name().
    static std::string name(ElementEntity* entity)
    {
        arch::Element* element = entity ? entity->getElement() : nullptr;
        if (element && element->asComment())
            return element->asComment()->text();
        return element ? element->name() : std::string("?");
    }
};

// Gives null for a null entity, for an unbound one and for one bound to another kind of element,
// so a test can compare the result in a single step.
arch::Wall* wallOf(const ElementEntity* entity)
{
    arch::Element* element = entity ? entity->getElement() : nullptr;
    return element ? element->asWall() : nullptr;
}

// No update() is called between adding the wall and reading the list, so the entity has to be
// there by the time getWallEntities() returns.
TEST(StoreyNodeTest, AFreshWallHasItsEntityAtTheFirstRead)
{
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    StoreyNode node(&house.storey(), nullptr, editor.context);
    Announcements heard;
    node.addListener(&heard);
    EXPECT_TRUE(node.getWallEntities().empty());

    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    // The listener takes the name at the moment it is called, so hearing "+w1" below shows that
    // the wall was announced after this line and not while it was being created.
    wall->setName("w1");
    const StoreyNode::EntityList& walls = node.getWallEntities();
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(wallOf(walls[0]), wall);
    EXPECT_EQ(core::ElementEntity::of(wall), walls[0]);
    EXPECT_EQ(walls[0]->getStoreyNode(), &node);
    // The two control-point entities are kept in a list of their own: with one wall in the storey,
    // the general list is exactly the wall list.
    EXPECT_EQ(node.getEntities(), walls);
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"+w1"}));
    // Both ends got control-point entities too.
    EXPECT_EQ(node.getControlPointEntities().size(), 2u);
    // The listener is a local declared after the node and so is destroyed before it. Taking it off
    // here leaves the node no dead listener to call while it tears down.
    node.removeListener(&heard);
}

// Undo leaves the entity alive but without an element, parked in a pool, and redo takes that same
// entity out again. The pointer saved before the undo is what shows the reuse.
TEST(StoreyNodeTest, UndoPoolsTheWallEntityAndRedoReusesIt)
{
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    StoreyNode node(&house.storey(), nullptr, editor.context);
    arch::ControlPoint* a = house.addControlPointAt({0, 0});
    arch::ControlPoint* b = house.addControlPointAt({4, 0});
    arch::Wall* wall = nullptr;
    // Creating the wall inside one group lets the single undo() and the single redo() below act on
    // the whole creation.
    house.inGroup([&] { wall = house.storey().createWallBetween(a, b); });
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(node.getWallEntities().size(), 1u);
    ElementEntity* entity = node.getWallEntities()[0];

    house.undoStack().undo();
    EXPECT_TRUE(node.getWallEntities().empty());
    EXPECT_EQ(node.getWallEntityPool(), (StoreyNode::EntityList{entity}));
    EXPECT_EQ(entity->getElement(), nullptr);
    // The general list is searched as well: a pooled entity left in it would give readers of
    // getEntities() an entry with no element.
    EXPECT_TRUE(node.getEntities().end() == std::find(node.getEntities().begin(), node.getEntities().end(), entity));

    house.undoStack().redo();
    ASSERT_EQ(node.getWallEntities().size(), 1u);
    EXPECT_EQ(node.getWallEntities()[0], entity);
    EXPECT_TRUE(node.getWallEntityPool().empty());
    // Only the entity is expected to be the same object after the redo. Its wall is checked for
    // presence and not compared with the earlier pointer.
    EXPECT_NE(wallOf(entity), nullptr);
}

TEST(StoreyNodeTest, AReadWithoutWallChangeKeepsTheListAndTellsNobody)
{
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    StoreyNode node(&house.storey(), nullptr, editor.context);
    // The last argument closes the chain: four corners give four walls, the fourth joining (0, 3)
    // back to (0, 0).
    house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    node.update(0.0f);
    // Copied and not bound by reference, so that later reads are compared with the earlier state
    // of the list and not with the list itself.
    const StoreyNode::EntityList before = node.getWallEntities();
    ASSERT_EQ(before.size(), 4u);
    Announcements heard;
    // Added only after the first update, so the four walls of the chain are not in the record and
    // it has to stay empty through the second update.
    node.addListener(&heard);
    node.update(0.0f);
    EXPECT_EQ(node.getWallEntities(), before);
    EXPECT_TRUE(heard.calls.empty());
    // Removing one wall leaves the others where they were; its entity is told gone unbound.
    arch::Wall* gone = wallOf(before[1]);
    house.storey().destroyWallWithoutCommand(gone);
    const StoreyNode::EntityList after = node.getWallEntities();
    EXPECT_EQ(after, (StoreyNode::EntityList{before[0], before[2], before[3]}));
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"-?"}));
    node.removeListener(&heard);
}

// Requests are not counted: two activate() calls followed by one deactivate() leave the node
// inactive, and a deactivate() on an inactive node does not hold back the next activation.
TEST(StoreyNodeTest, ActivityFollowsRequestsAndQueuesNone)
{
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    StoreyNode node(&house.storey(), nullptr, editor.context);
    EXPECT_FALSE(node.isActive());
    node.deactivate();
    EXPECT_FALSE(node.isActive());
    node.activate();
    EXPECT_TRUE(node.isActive());
    node.activate();
    EXPECT_TRUE(node.isActive());
    node.deactivate();
    EXPECT_FALSE(node.isActive());
}

TEST(StoreyNodeTest, TheNodeFollowsTheStoreyAltitude)
{
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    StoreyNode node(&house.storey(), nullptr, editor.context);
    // The altitude lands on y, the vertical axis of the scene. The call is made on the node
    // directly, so the storey itself is not changed here.
    node.onAltitudeChanged(3.0f);
    EXPECT_FLOAT_EQ(node.getSceneNode()->getTransform().position.y, 3.0f);
}

TEST(StoreyNodeTest, APlanLiesOnItsQuadJustBelowTheFloor)
{
    dmvtest::Editor editor;
    arch::ShallowPlan description;
    // The second component sets the extent along x and the first the extent along z, each reaching
    // half its length to either side of the centre: {8, 4} gives x from -2 to 2 and z from -4 to
    // 4. With the flag set both are halved again, so the upper corner moves from (2, 4) to (1, 2).
    // Both corners have y = -0.01, so the box has no thickness.
    description.echelle = {8.0f, 4.0f};
    const math::AABB3f box = StoreyNode::planQuadBounds(description, false);
    EXPECT_EQ(box.minimum, (math::Vector3f{-2.0f, -0.01f, -4.0f}));
    EXPECT_EQ(box.maximum, (math::Vector3f{2.0f, -0.01f, 4.0f}));
    EXPECT_EQ(StoreyNode::planQuadBounds(description, true).maximum, (math::Vector3f{1.0f, -0.01f, 2.0f}));

    dmvtest::HouseFixture house;
    StoreyNode node(&house.storey(), nullptr, editor.context);
    arch::Plan* plan = node.createPlan(description, false);
    ASSERT_NE(plan, nullptr);
    // createPlan() writes the computed bounds into the description it receives, so the caller's
    // struct is changed by the call.
    EXPECT_EQ(description.bounds.maximum, box.maximum);
    ASSERT_EQ(node.getEntities().size(), 1u);
    EXPECT_EQ(node.getEntities()[0]->getElement(), plan);
}

TEST(StoreyNodeTest, APlanAnnouncedAgainReplacesItsOldEntity)
{
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    StoreyNode node(&house.storey(), nullptr, editor.context);
    arch::ShallowPlan description;
    // createPlan() already gives the plan its first entity. The direct onPlanCreated() call
    // further down is therefore a second announcement of the same plan.
    arch::Plan* plan = node.createPlan(description, false);
    ASSERT_NE(plan, nullptr);
    Announcements heard;
    node.addListener(&heard);
    // Under LSan the first entity would leak if it were only taken out.
    node.onPlanCreated(plan);
    ASSERT_EQ(node.getEntities().size(), 1u);
    EXPECT_EQ(core::ElementEntity::of(plan), node.getEntities()[0]);
    // One replacement makes two calls, while the list stays at one entry. Only their number is
    // checked, not their order.
    EXPECT_EQ(heard.calls.size(), 2u);
    node.removeListener(&heard);
}

// ---------------------------------------------------------------------------------------------
// Sites: every element kind, listeners following the current site and its storey.

class SiteTest : public ::testing::Test {
protected:
    SiteTest() : manager(&root, editor.context) {}
    // The body of a destructor runs before the members are destroyed, so the sites are removed
    // while the root node and the editor context still exist.
    ~SiteTest() override { manager.removeAllArchitectureSites(); }

    arch::Comment* addComment(arch::Storey* storey, const std::string& name)
    {
        arch::ShallowComment snapshot;
        snapshot.text = name;
        return storey->createCommentWithoutCommand(snapshot);
    }

    // The manager is built from the context and the address of root, so both are declared ahead of
    // it. Members are destroyed in reverse order, which keeps the two alive for as long as the
    // manager.
    dmvtest::Editor editor;
    engine3D::SceneNode root{"root"};
    core::ArchitectureSiteManager manager;
};

// Names are read when checked: the storey announces an element before its text is set.
struct SceneEntities : core::ElementEntityInstanciationListener {
    // Following starts in this body and not in the base constructor, where the overrides below and
    // the record would not exist yet. Elements already in the current site are heard at this
    // point, before the first take().
    explicit SceneEntities(core::EditorContext& context) : core::ElementEntityInstanciationListener(context)
    {
        followCurrentSite();
    }
    // Detaching here, while the object is still complete, lets a removal told during the detach
    // reach the overrides with a live record behind them.
    ~SceneEntities() override { detachFromScene(); }
    // Entities are held as bare pointers and only named in take(), so the record has to be taken
    // while they still exist.
    std::vector<std::pair<char, ElementEntity*>> heard;
    void onEntityAdded(ElementEntity* entity) override { heard.emplace_back('+', entity); }
    void onEntityRemoved(ElementEntity* entity) override { heard.emplace_back('-', entity); }
    // Resolves the names now and then empties the record, so each call returns only what came
    // since the previous one. An entity removed from the view but still bound gives "-a" here and
    // not "-?".
    std::vector<std::string> take()
    {
        std::vector<std::string> calls;
        for (const auto& call : heard)
            calls.push_back(call.first + Announcements::name(call.second));
        heard.clear();
        return calls;
    }
};

TEST_F(SiteTest, AListenerHearsTheActiveStoreyAndEachSwitch)
{
    core::ArchitectureSite* site = manager.createArchitectureSite();
    manager.setCurrentArchitectureSite(site);
    arch::Storey* first = site->getActiveStorey();
    ASSERT_NE(first, nullptr);
    for (const char* name : {"a", "b", "c"})
        addComment(first, name);

    SceneEntities listener(editor.context);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"+a", "+b", "+c"}));

    // A new storey becomes the active one, so the listener leaves the first: three removals in the
    // order of the additions, then only what is added to the second.
    arch::Storey* second = site->getArchitecture()->createStorey(3.0f);
    ASSERT_EQ(site->getActiveStorey(), second);
    addComment(second, "d");
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"-a", "-b", "-c", "+d"}));

    // Leaving the site tells the removals of its storey; nothing arrives afterwards.
    manager.setCurrentArchitectureSite(nullptr);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"-d"}));
    addComment(second, "e");
    EXPECT_TRUE(listener.take().empty());
}

TEST_F(SiteTest, AListenerDeletedFirstIsNotCalledByTheSiteOrItsStorey)
{
    core::ArchitectureSite* site = manager.createArchitectureSite();
    manager.setCurrentArchitectureSite(site);
    // The constructor registers the listener with the current site, so the immediate reset has to
    // undo that. The addition and the storey switch that follow are two occasions on which a
    // forgotten registration would be called.
    auto listener = std::make_unique<SceneEntities>(editor.context);
    listener.reset();
    // Under ASan a listener left registered would be called here after its deletion.
    addComment(site->getActiveStorey(), "late");
    site->getArchitecture()->createStorey(3.0f);
    SUCCEED();
}

TEST_F(SiteTest, AStoreyWithEveryElementKindLoadsAndTearsDown)
{
    dmvtest::HouseFixture house;
    dmvtest::buildTwoStoreyHouse(house);
    proto::core::ArchitectureSite record;
    // The house crosses over as serialised bytes, so the site builds elements of its own and
    // shares none with the fixture.
    ASSERT_TRUE(record.mutable_architecture()->ParseFromString(house.serialise()));

    core::ArchitectureSite* site = manager.createArchitectureSite();
    manager.setCurrentArchitectureSite(site);
    // Attached before the load, so that both the loading and the removal of the site run with a
    // listener registered.
    SceneEntities listener(editor.context);
    site->loadFromProto(record);
    site->update(0.0f);

    std::size_t entities = 0;
    // Each storey is the key to its node, so the storey's own wall and control-point lists give
    // the numbers the entity lists must match.
    for (const auto& entry : site->getStoreyNodes()) {
        StoreyNode* node = entry.second;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getWallEntities().size(), entry.first->getWalls().size());
        EXPECT_EQ(node->getControlPointEntities().size(), entry.first->getControlPoints().size());
        for (ElementEntity* entity : node->getEntities()) {
            ASSERT_NE(entity->getElement(), nullptr);
            // Checks the way back too: the element has to lead to this very entity and not to
            // another one showing the same element.
            EXPECT_EQ(core::ElementEntity::of(entity->getElement()), entity);
        }
        entities += node->getEntities().size();
    }
    // 20 walls, 5 rooms, 10 objects, a plan, 3 comments, 4 wires and their control points.
    EXPECT_GT(entities, 43u);
    // Removed while the listener is still attached. The listener's own detach comes afterwards, at
    // the end of the scope, when its site is already gone.
    manager.removeArchitectureSite(site);
}

// ---------------------------------------------------------------------------------------------
// Element binding

TEST(ElementEntityTest, RebindingLetsTheFirstElementGo)
{
    dmvtest::HouseFixture house;
    arch::Comment* a = house.addComment({0, 0, 0}, "a");
    arch::Comment* b = house.addComment({1, 0, 0}, "b");
    // A null storey node is enough here: the binding concerns just the entity and its element.
    ElementEntity entity(a, nullptr);
    EXPECT_EQ(core::ElementEntity::of(a), &entity);
    // Rebinding has to clear the way back from the old element as well, or of(a) would still lead
    // to an entity that now shows b. Passing null lets the element go with nothing in its place.
    entity.setElement(b);
    EXPECT_EQ(core::ElementEntity::of(a), nullptr);
    EXPECT_EQ(core::ElementEntity::of(b), &entity);
    EXPECT_EQ(entity.getElement(), b);
    entity.setElement(nullptr);
    EXPECT_EQ(core::ElementEntity::of(b), nullptr);
    EXPECT_EQ(entity.getElement(), nullptr);
}

TEST(ElementEntityTest, ADestroyedElementIsNeverReachedAgain)
{
    dmvtest::HouseFixture house;
    arch::Comment* comment = house.addComment({0, 0, 0}, "c");
    // Held by pointer so that it can be deleted in the middle of the test, after its element.
    auto entity = std::make_unique<ElementEntity>(comment, nullptr);
    house.storey().destroyCommentWithoutCommand(comment);
    EXPECT_EQ(entity->getElement(), nullptr);
    EXPECT_FALSE(entity->isElementValid());
    // An entity without an element has to take both an update and a null rebinding without
    // reaching for the element it had.
    entity->update();
    entity->setElement(nullptr);
    // Deleting the entity must not touch the element's listener list (ASan).
    entity.reset();
}

} // namespace
