// The storeys of the current house as the interface handles them: added on top of the
// highest one and made active, switched, and removed without leaving the undo history
// pointing at a storey that is gone.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Architecture/Architecture.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Tools/ToolFixture.h"

namespace {

using dmvtest::Plan;

class ApplicationStoreysGLTest : public dmvtest::ToolGLTest {
protected:
    void SetUp() override
    {
        ToolGLTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        tracer = dynamic_cast<core::WallTracer*>(app->getToolManager()->getTool(4));
        ASSERT_NE(tracer, nullptr);
        app->setSelectedTool(4);
    }
    void wall(const Plan& from, const Plan& to) { ASSERT_TRUE(traceWall(tracer, from, to)); }
    std::size_t wallsOn(int index) const
    {
        const arch::Architecture* house = app->getCurrentArchitecture();
        return std::next(house->getStoreys().begin(), index)->second->getWalls().size();
    }

    core::WallTracer* tracer = nullptr;
};

TEST_F(ApplicationStoreysGLTest, ANewStoreyStandsOnTheHighestAndTakesTheNextWalls)
{
    EXPECT_EQ(app->getStoreyAltitudes(), std::vector<float>{0.0f});
    EXPECT_EQ(app->getActiveStoreyIndex(), 0);
    // An empty storey reaches no height: the next one stands a default wall height up.
    const float height = app->getCurrentArchitecture()->getDefaultWallHeight();
    ASSERT_EQ(app->addStorey(), 1);
    ASSERT_EQ(app->getStoreyAltitudes().size(), 2u);
    EXPECT_FLOAT_EQ(app->getStoreyAltitudes()[1], height);
    EXPECT_EQ(app->getActiveStoreyIndex(), 1);

    wall({0, 0}, {4, 0});
    EXPECT_EQ(wallsOn(0), 0u);
    EXPECT_EQ(wallsOn(1), 1u);
    ASSERT_TRUE(app->activateStorey(0));
    EXPECT_EQ(app->getActiveStoreyIndex(), 0);
    wall({0, 2}, {4, 2});
    EXPECT_EQ(wallsOn(0), 1u);
    // Adding while the lower one is edited still builds on top of the highest.
    ASSERT_EQ(app->addStorey(), 2);
    EXPECT_GT(app->getStoreyAltitudes()[2], app->getStoreyAltitudes()[1]);

    EXPECT_FALSE(app->activateStorey(3));
    EXPECT_FALSE(app->activateStorey(-1));
    EXPECT_EQ(app->getActiveStoreyIndex(), 2);
}

TEST_F(ApplicationStoreysGLTest, RemovingAStoreyForgetsTheHistoryAndNeverTakesTheLastOne)
{
    ASSERT_EQ(app->addStorey(), 1);
    wall({0, 0}, {4, 0});
    wall({4, 0}, {4, 3});
    ASSERT_TRUE(app->canUndo());
    // The commands of the storey's walls would be undone on a storey that is gone.
    ASSERT_TRUE(app->removeStorey(1));
    EXPECT_FALSE(app->canUndo());
    EXPECT_FALSE(app->canRedo());
    app->undo();
    frame();
    EXPECT_EQ(app->getStoreyAltitudes(), std::vector<float>{0.0f});
    // The user goes on below the storey removed.
    EXPECT_EQ(app->getActiveStoreyIndex(), 0);
    wall({0, 0}, {4, 0});
    EXPECT_EQ(wallsOn(0), 1u);

    EXPECT_FALSE(app->removeStorey(0));
    EXPECT_FALSE(app->removeStorey(5));
    EXPECT_EQ(app->getStoreyAltitudes().size(), 1u);
    EXPECT_TRUE(app->canUndo());
}

} // namespace
