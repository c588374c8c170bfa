#include <gtest/gtest.h>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Storey.h"
#include "support/HouseFixture.h"

#include <string>

using namespace arch;

namespace {
// Records the kinds in the order they go and, as each goes, reads what it still points at, so
// a teardown that frees something too early shows up under the address sanitizer.
class TeardownRecorder : public StoreyListener {
public:
    std::string order;
    int nodesSeen = 0;

    void onObjectDestroying(Object*) override { note('o'); }
    void onPlanDestroying(Plan*) override { note('p'); }
    void onRoomDestroying(Room*) override { note('r'); }
    void onWallDestroying(Wall*) override { note('w'); }
    void onControlPointDestroying(ControlPoint* point) override
    {
        note('c');
        for (Node* node : point->nodes())
            nodesSeen += node->nodeList() ? static_cast<int>(node->nodeList()->nodeCount() > 0) : 0;
    }
    void onNodeDestroying(Node* node) override
    {
        note('n');
        if (NodeList* list = node->nodeList())
            nodesSeen += static_cast<int>(list->nodeCount() > 0);
    }
    void onNodeListDestroying(NodeList* list) override
    {
        note('l');
        EXPECT_EQ(list->nodeCount(), 0u);
    }

private:
    void note(char kind)
    {
        if (order.empty() || order.back() != kind)
            order.push_back(kind);
    }
};
} // namespace

// A furnished storey goes objects, plan, rooms, walls, control points, nodes and node lists
// last, each kind in one run, with nothing freed while something still points at it.
TEST(StoreyTeardownTest, FurnishedStoreyGoesInDependencyOrder)
{
    dmvtest::HouseFixture house;
    dmvtest::buildTwoStoreyHouse(house);
    Storey* storey = nullptr;
    for (const auto& entry : house.architecture().getStoreys())
        if (entry.second->getPlan())
            storey = entry.second;
    ASSERT_NE(storey, nullptr);
    TeardownRecorder recorder;
    storey->addListener(&recorder);
    house.architecture().destroyStorey(storey);
    EXPECT_EQ(recorder.order, "oprwcnl");
    EXPECT_GT(recorder.nodesSeen, 0);
}
