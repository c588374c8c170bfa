// Seeded random gestures through the real tools over a grid house: walls and rooms traced,
// walls, control points and objects dragged by the selection tool, tools changed mid-gesture,
// undo and redo in between. Whatever the sequence, every undo step must bring back exactly the
// house it followed, no gesture may leave a group open or an invalid element, and the house
// at the end must save complete and reload to the same bytes.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Session/EditSession.h"
#include "Core/Tools/ToolFixture.h"
#include "Utilities/ProtoFile.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"

namespace {

using dmvtest::Plan;

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RandomDragsGLTest : public dmvtest::ToolGLTest {
protected:
    void SetUp() override
    {
        ToolGLTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A 3 x 2 grid of rooms with a free wall and two windows, in the application's site.
        dmvtest::HouseFixture house;
        dmvtest::GridHouseShape shape;
        shape.columns = 2;
        shape.rows = 2;
        shape.freeWalls = 1;
        shape.rooms = true;
        shape.openings = 2;
        dmvtest::buildGridHouse(house, shape);
        proto::core::ArchitectureSite record;
        ASSERT_TRUE(record.mutable_architecture()->ParseFromString(house.serialise()));
        site()->loadFromProto(record);
        ASSERT_EQ(storey()->getWalls().size(), std::size_t(13));
        core::StoreyNode* node = site()->getActiveStoreyNode();
        ASSERT_NE(node, nullptr);
        for (const Plan& at : {Plan(2.0f, 1.0f), Plan(6.0f, 4.5f)}) {
            arch::ShallowObject chair;
            chair.typeName = "armchair";
            chair.transform.position = {at.x, at.y, 0.0f};
            ASSERT_NE(node->createObject(chair, false), nullptr);
        }
        app->getUndoStack()->clear();
        frame();
    }
    core::ArchitectureSite* site() const
    {
        return app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
    }
};

// Where a gesture starts or goes: mostly on what the house has, else anywhere around it.
class Targets {
public:
    explicit Targets(unsigned seed) : next(seed) {}
    Plan around(const Plan& p, float reach)
    {
        return p + Plan(reach * (float(next(41)) - 20.0f) / 20.0f, reach * (float(next(41)) - 20.0f) / 20.0f);
    }
    Plan anywhere()
    {
        if (next(40) == 0)
            return {float(next(2)) * 120.0f - 60.0f, 3.0f};
        return {float(next(121)) * 0.1f - 2.0f, float(next(101)) * 0.1f - 2.0f};
    }
    Plan onHouse(const arch::Storey& storey)
    {
        const unsigned kind = next(3);
        if (kind == 0 && !storey.getWalls().empty()) {
            const arch::Wall* wall = storey.getWalls()[next(unsigned(storey.getWalls().size()))];
            if (wall->controlPoint(0) && wall->controlPoint(1)) {
                const float t = float(next(5) + 1) / 6.0f;
                return wall->controlPoint(0)->position() * (1.0f - t) + wall->controlPoint(1)->position() * t;
            }
        }
        if (kind == 1 && !storey.getControlPoints().empty()) {
            unsigned skip = next(unsigned(storey.getControlPoints().size()));
            for (const auto& entry : storey.getControlPoints())
                if (skip-- == 0)
                    return entry.second->position();
        }
        if (kind == 2 && !storey.getObjects().empty()) {
            const arch::Object* object = storey.getObjects()[next(unsigned(storey.getObjects().size()))];
            return {object->getTransform().position.x, object->getTransform().position.y};
        }
        return anywhere();
    }
    dmvtest::Picker next;
};

TEST_F(RandomDragsGLTest, TenThousandStepsKeepEveryUndoStepExactAndTheHouseSavesAndReloadsWhole)
{
    constexpr int kSteps = 10000;
    constexpr unsigned kSeed = 2027;
    Targets targets(kSeed);
    dmvtest::Picker& next = targets.next;
    core::ToolManager* tools = app->getToolManager();
    const utilities::UndoStack* history = app->getUndoStack();
    // The house after each command the history holds; the front one before the oldest.
    std::deque<std::string> states{houseBytes()};
    const std::string start = states.front();
    bool dropped = false;

    // The history before the last action: a new step shows as another index, length or last
    // command (a full history drops its oldest as it takes one).
    std::int32_t indexBefore = history->getIndex();
    const utilities::UndoCommand* lastBefore = nullptr;
    auto last = [&]() -> const utilities::UndoCommand* {
        return history->empty() ? nullptr : history->getChildren().back();
    };
    auto check = [&](int step, const char* what, bool mayPush) {
        ASSERT_FALSE(app->hasCommandGroup()) << "step " << step << " " << what;
        const bool pushed = mayPush && (history->getIndex() != indexBefore || last() != lastBefore
                                        || history->size() + 1 != states.size());
        // A tap that made no step changed nothing: what the house holds is checked where
        // something ran.
        if (!pushed && (std::string(what) == "tap" || std::string(what) == "refused press"))
            return;
        const std::string now = houseBytes();
        if (pushed) {
            states.resize(std::size_t(indexBefore + 2));
            states.push_back(now);
            while (states.size() > history->size() + 1) {
                states.pop_front();
                dropped = true;
            }
        }
        indexBefore = history->getIndex();
        lastBefore = last();
        ASSERT_EQ(states.size(), history->size() + 1) << "step " << step << " " << what;
        ASSERT_TRUE(states[std::size_t(indexBefore + 1)] == now)
            << "step " << step << " " << what << ": not the house of undo index " << indexBefore;
        ASSERT_FALSE(storey()->hasInvalidElement()) << "step " << step << " " << what;
    };

    int gestureStep = 0, gestureTool = 0;
    core::Tool* tool = nullptr;
    Plan from, at;
    int moves = 0;
    for (int step = 0; step < kSteps; ++step) {
        if (tool) {
            // A gesture goes on: a move, the release, or (rarely) another tool chosen.
            const unsigned roll = next(100);
            if (roll < 2) {
                app->setSelectedTool(1 + next(4));
                tool = nullptr;
                check(step, "tool change", true);
            } else if (moves > 0) {
                at = next(3) == 0 ? targets.onHouse(*storey()) : targets.around(at, 1.5f);
                tool->onDragMove(gesture(from, at));
                --moves;
            } else {
                tool->onDragEnd(gesture(from, at));
                tool = nullptr;
                check(step, "gesture", true);
            }
            if (HasFatalFailure())
                break;
            continue;
        }
        const unsigned roll = next(100);
        if (roll < 16) {
            app->undo();
            check(step, "undo", false);
        } else if (roll < 22) {
            app->redo();
            check(step, "redo", false);
        } else {
            // A new gesture with one of the tools.
            const int state = roll < 50 ? 1 : roll < 76 ? 4 : roll < 91 ? 3 : 2;
            app->setSelectedTool(1);
            if (state != 1)
                app->setSelectedTool(state);
            tool = tools->getCurrentTool();
            from = state == 1 || next(2) == 0 ? targets.onHouse(*storey()) : targets.anywhere();
            at = from;
            moves = 2 + int(next(6));
            if (state == 1) {
                // What the press finds must be drawn where it stands now.
                app->update(0.016f);
                tool->onTap(gesture(from, from));
                if (next(4) != 0)
                    tool->onTap(gesture(from, from));
                // A tap may click a grip, which is an action of its own.
                check(step, "tap", true);
            }
            if (!tool->onDragBegin(gesture(from, from))) {
                tool = nullptr;
                check(step, "refused press", true);
            }
            gestureStep = step;
            gestureTool = state;
        }
        if (HasFatalFailure())
            break;
    }
    if (tool) {
        tool->onDragEnd(gesture(from, at));
        check(kSteps, "gesture", true);
    }
    ASSERT_FALSE(HasFatalFailure()) << "seed " << kSeed << ", gesture of tool " << gestureTool << " from step "
                                     << gestureStep;
    frame();

    // Every held step undoes back to where the history begins (the start itself when nothing
    // was dropped) and redoes to where it was, then to its newest step.
    const std::int32_t endIndex = history->getIndex();
    const std::string end = houseBytes();
    while (app->canUndo())
        app->undo();
    EXPECT_TRUE(houseBytes() == states.front());
    if (!dropped)
        EXPECT_TRUE(houseBytes() == start);
    while (history->getIndex() < endIndex)
        app->redo();
    EXPECT_TRUE(houseBytes() == end);
    while (app->canRedo())
        app->redo();
    EXPECT_TRUE(houseBytes() == states.back());
    frame();

    std::printf("random drags: %zu walls, %zu rooms, %zu objects, %zu steps held%s\n", storey()->getWalls().size(),
                storey()->getRooms().size(), storey()->getObjects().size(), history->size(),
                dropped ? " (older ones dropped)" : "");

    // Saved complete: every element of the storey is in the file, which loads back and saves
    // to the same bytes.
    const std::string path = scratch.file("project.proto");
    ASSERT_TRUE(app->saveProject(path, false));
    const std::string saved = fileBytes(path);
    proto::core::SceneManager record;
    ASSERT_TRUE(record.ParseFromString(saved));
    const proto::arch::Storey& kept = record.architecture_site_manager().architecture_sites(0).architecture().storeys(0);
    EXPECT_EQ(std::size_t(kept.walls_size()), storey()->getWalls().size());
    EXPECT_EQ(std::size_t(kept.rooms_size()), storey()->getRooms().size());
    EXPECT_EQ(std::size_t(kept.objects_size()), storey()->getObjects().size());
    EXPECT_EQ(std::size_t(kept.node_lists_size()), storey()->getNodeLists().size());
    const std::string house = houseBytes();
    ASSERT_TRUE(app->loadProject(path));
    frame();
    // A load moves nothing and adds nothing.
    EXPECT_TRUE(houseBytes() == house) << "the reloaded house differs";
    // From then on a save and a load change nothing.
    const std::string again = scratch.file("again.proto");
    ASSERT_TRUE(app->saveProject(again, false));
    ASSERT_TRUE(app->loadProject(again));
    frame();
    const std::string third = scratch.file("third.proto");
    ASSERT_TRUE(app->saveProject(third, false));
    EXPECT_TRUE(fileBytes(third) == fileBytes(again)) << "the reloaded scene saves differently";
}

} // namespace

namespace {

TEST_F(RandomDragsGLTest, AWallHungArmchairStandsWhereItStoodAfterASaveAndLoad)
{
    // The file does not carry the chair's box: the load takes it from the model, or the chair
    // would stand centred on the wall line.
    arch::Object* chair = nullptr;
    for (arch::Object* object : storey()->getObjects())
        if (object->typeName() == "armchair")
            chair = object;
    ASSERT_NE(chair, nullptr);
    const arch::Id id = chair->getId();
    core::Transaction group = app->getSession().begin("Edit");
    chair->setTransform([&] {
        math::Transform3f t = chair->getTransform();
        t.position = {2.0f, 0.4f, 0.0f};
        return t;
    }());
    chair->updateConstraint(true, false);
    group.end(true);
    frame();
    ASSERT_NE(chair->getConstraint().previousNode, nullptr) << "the chair is not held by the wall";
    const math::Vector3f placed = chair->getTransform().position;
    EXPECT_GT(std::fabs(placed.y), 0.2f) << "the chair's back is not against the wall's face";

    const std::string path = scratch.file("project.proto");
    ASSERT_TRUE(app->saveProject(path, false));
    ASSERT_TRUE(app->loadProject(path));
    frame();
    arch::Object* loaded = dynamic_cast<arch::Object*>(storey()->getElement(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getTransform().position, placed);
}

} // namespace
