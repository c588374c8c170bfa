// The area the library's card shows: the rooms' floors over every storey, written into the
// project's metadata by every save, whichever way the save goes.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Architecture/Architecture.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Tools/RoomTracer.h"
#include "Core/Tools/ToolFixture.h"

namespace {

using dmvtest::Plan;

class ProjectAreaGLTest : public dmvtest::ToolGLTest {
protected:
    void SetUp() override
    {
        ToolGLTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        library = app->getProjectManager();
        ASSERT_NE(library, nullptr);
        const int index = library->createNewProject();
        ASSERT_GE(index, 0);
        ASSERT_TRUE(library->openProject(index));
        project = library->getCurrentProject();
        ASSERT_NE(project, nullptr);
        frame();
    }
    void room(const Plan& from, const Plan& to)
    {
        app->setSelectedTool(1);
        app->setSelectedTool(3);
        auto* tracer = dynamic_cast<core::RoomTracer*>(app->getToolManager()->getTool(3));
        ASSERT_NE(tracer, nullptr);
        ASSERT_TRUE(trace(tracer, from, to));
    }
    // The area as the file holds it, read by a record of its own.
    float storedArea() const
    {
        core::Project reread(library);
        return reread.load(project->getId()) ? reread.getAreaSize() : -1.0f;
    }
    float roomsArea() const
    {
        float sum = 0.0f;
        for (const auto& entry : app->getCurrentArchitecture()->getStoreys())
            for (const arch::Room* r : entry.second->getRooms())
                sum += r->getIndoorAreaExcludingBooleans();
        return sum;
    }

    core::ProjectManager* library = nullptr;
    core::Project* project = nullptr;
};

TEST_F(ProjectAreaGLTest, EverySaveWritesTheRoomsAreaOverAllStoreys)
{
    EXPECT_EQ(storedArea(), 0.0f);
    room({0, 0}, {5, 4.4f});
    const float ground = roomsArea();
    ASSERT_GT(ground, 15.0f);
    // The save of the frame after an edit, on its worker.
    ASSERT_TRUE(app->saveProjectInBackground(project->getProjectFilePath()));
    app->waitForSaves();
    EXPECT_FLOAT_EQ(storedArea(), ground);

    ASSERT_EQ(app->addStorey(), 1);
    room({0, 0}, {3, 3});
    const float both = roomsArea();
    ASSERT_GT(both, ground + 5.0f);
    // The save of a closing project, with its thumbnail.
    ASSERT_TRUE(app->saveProject(project->getProjectFilePath(), true));
    EXPECT_FLOAT_EQ(storedArea(), both);
    EXPECT_FLOAT_EQ(app->getCurrentArchitecture()->getRoomsFloorArea(), both);

    // Reopened, the card keeps the figure; a stale one is put right by the open.
    ASSERT_TRUE(project->getAreaSize() == both);
    project->setAreaSize(1.0f);
    ASSERT_TRUE(project->saveMetaData(false));
    library->closeCurrentProject();
    ASSERT_TRUE(library->openProject(library->getProjectIndex(project->getId())));
    EXPECT_FLOAT_EQ(storedArea(), both);
}

TEST_F(ProjectAreaGLTest, TerrainIsNoPartOfTheArea)
{
    room({0, 0}, {4, 4});
    const float house = roomsArea();
    app->setSelectedTool(1);
    app->setSelectedTool(2);
    auto* terrain = dynamic_cast<core::RoomTracer*>(app->getToolManager()->getTool(2));
    ASSERT_NE(terrain, nullptr);
    ASSERT_EQ(terrain->getKind(), core::RoomTracer::KindTerrain);
    ASSERT_TRUE(trace(terrain, {10, 0}, {20, 10}));
    ASSERT_TRUE(app->saveProject(project->getProjectFilePath(), false));
    EXPECT_FLOAT_EQ(storedArea(), house);
}

} // namespace
