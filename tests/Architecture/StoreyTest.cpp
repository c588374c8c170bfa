/*
 * Checks what a storey tells its listeners, how it looks elements up by id, what is left once it
 * is destroyed, and how its box and validity checks react to wires and comments. The listener
 * tests register recorders that append one word per call, so both the order and the number of
 * calls can be compared. Those recorders live on the stack and go before the house or architecture
 * does, so they have to be off the storey's list by the end of the test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// With removeFrom and removeInDestroying both set, it takes itself off the storey from inside a
// destroying call, before the matching destroyed call is due.
struct Recorder : StoreyListener {
    std::vector<std::string> heard;
    Storey* removeFrom = nullptr;
    bool removeInDestroying = false;

    void onAltitudeChanged(float) override { heard.push_back("altitude"); }
    void onUpdated() override { heard.push_back("updated"); }
    void onWireCreated(Wire*) override { heard.push_back("wire+"); }
    void onWireDestroying(Wire*) override
    {
        heard.push_back("wire-ing");
        if (removeInDestroying && removeFrom)
            removeFrom->removeListener(this);
    }
    void onWireDestroyed(Wire*) override { heard.push_back("wire-ed"); }
    void onCommentDestroying(Comment*) override
    {
        heard.push_back("comment-ing");
        if (removeInDestroying && removeFrom)
            removeFrom->removeListener(this);
    }
    void onCommentDestroyed(Comment*) override { heard.push_back("comment-ed"); }
    int count(const std::string& what) const { return static_cast<int>(std::count(heard.begin(), heard.end(), what)); }
};

} // namespace

TEST(StoreyTest, ListenerRemovedWhileDestroyingDoesNotHearDestroyed)
{
    dmvtest::HouseFixture house;
    Wire* wire = house.addWire({0, 0, 0}, {1, 0, 0});
    Comment* comment = house.addComment({0, 0, 0}, "a");
    Recorder stays, leavesOnWire, leavesOnComment;
    for (Recorder* r : {&stays, &leavesOnWire, &leavesOnComment})
        house.storey().addListener(r);
    leavesOnWire.removeFrom = leavesOnComment.removeFrom = &house.storey();
    leavesOnWire.removeInDestroying = true;
    house.storey().destroyWireWithoutCommand(wire);
    // Set only now, so this recorder hears both wire calls and drops out at the comment, while
    // leavesOnWire has already gone.
    leavesOnComment.removeInDestroying = true;
    house.storey().destroyCommentWithoutCommand(comment);

    EXPECT_EQ(stays.heard, (std::vector<std::string>{"wire-ing", "wire-ed", "comment-ing", "comment-ed"}));
    EXPECT_EQ(leavesOnWire.heard, std::vector<std::string>{"wire-ing"});
    EXPECT_EQ(leavesOnComment.heard, (std::vector<std::string>{"wire-ing", "wire-ed", "comment-ing"}));
    house.storey().removeListener(&stays);
}

TEST(StoreyTest, ListenerAddedTwiceAndRemovedOnceHearsOnce)
{
    dmvtest::HouseFixture house;
    Recorder r;
    house.storey().addListener(&r);
    house.storey().addListener(&r);
    house.storey().removeListener(&r);
    house.addWire({0, 0, 0}, {1, 0, 0});
    // Registrations add up: two adds less one remove leave one. Ignoring the second add, or
    // removing both at once, would give 0, and removing none would give 2.
    EXPECT_EQ(r.count("wire+"), 1);
    house.storey().removeListener(&r);
    house.storey().removeListener(&r); // absent: no effect
    house.addWire({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(r.count("wire+"), 1);
}

TEST(StoreyTest, UpdateAndAltitude)
{
    Architecture architecture;
    Storey* storey = architecture.createStorey(0.0f);
    Recorder r;
    storey->addListener(&r);
    architecture.update();
    EXPECT_EQ(r.count("updated"), 1);
    architecture.update();
    EXPECT_EQ(r.count("updated"), 1);
    // Asking for the architecture for change is enough to make the next update report, though
    // nothing is edited here.
    storey->getArchitectureForChange();
    architecture.update();
    EXPECT_EQ(r.count("updated"), 2);

    storey->setAltitude(0.0f);
    EXPECT_EQ(r.count("altitude"), 0);
    storey->setAltitude(NAN);
    // NaN differs from itself, so the second call counts as a change too, unlike the repeated 0
    // above.
    storey->setAltitude(NAN);
    EXPECT_EQ(r.count("altitude"), 2);
    storey->removeListener(&r);
}

TEST(StoreyTest, LookupsRefuseOtherKindsAndForeignStoreys)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPointAt({1, 1});
    Wire* wire = house.addWire({0, 0, 0}, {1, 0, 0});
    Comment* comment = house.addComment({0, 0, 0}, "a");
    Storey& storey = house.storey();
    EXPECT_EQ(storey.getWire(wire->getId()), wire);
    // A valid id of another kind has to give null, not that element under the wrong type.
    EXPECT_EQ(storey.getWire(comment->getId()), nullptr);
    EXPECT_EQ(storey.getComment(wire->getId()), nullptr);
    EXPECT_EQ(storey.getControlPoint(wire->getId()), nullptr);
    EXPECT_EQ(storey.getNode(point->getId()), nullptr);
    EXPECT_EQ(storey.getNode(point->node(0)->getId()), point->node(0));
    EXPECT_EQ(storey.getStructure(point->getId()), nullptr);
    EXPECT_EQ(storey.getStructure(wire->getId()), nullptr);
    EXPECT_EQ(storey.getWire(Id()), nullptr);

    Storey* upstairs = house.architecture().createStorey(3.0f);
    // The wire is in the same architecture, but getWire looks no further than its own storey.
    EXPECT_EQ(upstairs->getWire(wire->getId()), nullptr);
    EXPECT_EQ(upstairs->storeyIndex(), 1u);
    EXPECT_EQ(storey.storeyIndex(), 0u);
}

TEST(StoreyTest, DestroyingAStoreyUnregistersEverything)
{
    dmvtest::HouseFixture house;
    Storey* upstairs = house.architecture().createStorey(3.0f);
    house.beginGroup();
    ControlPoint* point = upstairs->createControlPoint();
    ShallowWire wire;
    wire.endPoint = {1, 0, 0};
    Wire* w = upstairs->createWire(wire);
    ShallowComment comment;
    Comment* c = upstairs->createComment(comment);
    house.endGroup();
    // Copied out first, since the pointers must not be read once the storey is destroyed.
    const Id ids[] = {point->getId(), w->getId(), c->getId()};
    house.architecture().destroyStorey(upstairs);
    for (Id id : ids) {
        EXPECT_EQ(house.architecture().findElement(id), nullptr);
        EXPECT_FALSE(house.architecture().isIdReserved(id));
    }
}

TEST(StoreyTest, InvalidElementsAndBox)
{
    dmvtest::HouseFixture house;
    EXPECT_FALSE(house.storey().computeAABB().isValid());
    house.addWire({0, 0, 0}, {1, 2, 3});
    house.addComment({-1, 0, 0}, "a");
    EXPECT_FALSE(house.storey().hasInvalidElement());
    // The wire spans (0, 0, 0) to (1, 2, 3) and the comment adds its position, which pulls only
    // the minimum x down to -1.
    const math::AABB3f box = house.storey().computeAABB();
    EXPECT_EQ(box.minimum, math::Vector3f(-1, 0, 0));
    EXPECT_EQ(box.maximum, math::Vector3f(1, 2, 3));
    EXPECT_EQ(house.architecture().getBoundingBox().maximum, math::Vector3f(1, 2, 3));
    // A wire 0.1 long counts as invalid; the first, about 3.74 long, did not.
    house.addWire({0, 0, 0}, {0.1f, 0, 0});
    EXPECT_TRUE(house.storey().hasInvalidElement());
}
