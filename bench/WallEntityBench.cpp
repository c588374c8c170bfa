// The wall entities of a ~500-wall grid house with rooms and catalogue windows set into the walls,
// in 3D. Entering 3D builds every visible face once, openings cut; moving one shared control
// point rebuilds only the walls whose outline read it (counter "walls_rebuilt"), against the full
// rebuild that refills every wall's faces after the same move.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/WallEntity.h"
#include "GLBench.h"
#include "support/GridHouse.h"
#include "Platform/ResourcesManager.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

namespace {

struct House {
    explicit House(std::size_t walls) : node(nullptr)
    {
        dmvtest::GridHouseShape shape = dmvtest::gridShapeForWalls(walls);
        shape.rooms = true;
        dmvtest::buildGridHouse(house, shape);
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, core::Application::instance()->getContext());
        // Two windows in the first wall of every room.
        std::vector<arch::NodeList*> contours;
        for (arch::NodeList* list : house.storey().getNodeLists())
            contours.push_back(list);
        const math::AABB3f bounds({-0.5f, -0.3f, 0.0f}, {0.5f, 0.3f, 1.2f});
        for (arch::NodeList* contour : contours)
            for (float offset : {-1.0f, 1.0f})
                if (house.addWallObject(arch::Object::Opening, "window_single", bounds, contour, offset))
                    ++openings;
        node->update(0.0f);
        // A control point inside the grid, shared by four walls.
        for (const auto& entry : house.storey().getControlPoints()) {
            arch::ControlPoint* point = entry.second;
            std::size_t count = 0;
            for (const auto& other : house.storey().getWalls())
                count += other->hasControlPoint(point) ? 1 : 0;
            if (count == 4) {
                shared = point;
                break;
            }
        }
    }
    std::vector<core::WallEntity*> walls() const
    {
        std::vector<core::WallEntity*> out;
        for (core::ElementEntity* entity : node->getWallEntities())
            if (core::WallEntity* wall = entity->asWallEntity())
                out.push_back(wall);
        return out;
    }

    dmvtest::HouseFixture house;
    std::unique_ptr<core::StoreyNode> node;
    arch::ControlPoint* shared = nullptr;
    std::size_t openings = 0;
};

std::unique_ptr<core::Application> g_application;
std::unique_ptr<House> g_house;

void setMode(core::EEditionModeState mode)
{
    g_application->setEditionModeState(mode);
    g_house->node->update(0.0f);
}

void BM_EnterThreeDimensions(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        setMode(core::EditionModeStateEditionMode2D);
        state.ResumeTiming();
        setMode(core::EditionModeStateEditionMode3D);
    }
    state.counters["walls"] = static_cast<double>(g_house->walls().size());
    state.counters["openings"] = static_cast<double>(g_house->openings);
}

// One step of the shared control point and back, so every iteration starts from the same house.
void moveShared(float dx)
{
    const math::Vector2f at = g_house->shared->position();
    g_house->house.inGroup([&] { g_house->shared->moveNodes({at.x + dx, at.y}); });
}

void BM_MoveOneControlPoint(benchmark::State& state)
{
    setMode(core::EditionModeStateEditionMode3D);
    std::uint64_t rebuilt = 0;
    float dx = 0.05f;
    for (auto _ : state) {
        const std::uint64_t before = core::WallEntity::faceRebuilds();
        moveShared(dx);
        // The frame's order: the model settles, then the entities follow.
        g_house->house.architecture().update();
        g_house->node->update(0.0f);
        dx = -dx;
        rebuilt = core::WallEntity::faceRebuilds() - before;
    }
    state.counters["walls_rebuilt"] = static_cast<double>(rebuilt);
}

void BM_MoveOneControlPointFullRebuild(benchmark::State& state)
{
    setMode(core::EditionModeStateEditionMode3D);
    std::vector<core::WallEntity*> walls = g_house->walls();
    float dx = 0.05f;
    for (auto _ : state) {
        moveShared(dx);
        g_house->house.architecture().update();
        dx = -dx;
        for (core::WallEntity* wall : walls)
            wall->rebuildWallFaces();
    }
    state.counters["walls_rebuilt"] = static_cast<double>(walls.size());
}

BENCHMARK(BM_EnterThreeDimensions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveOneControlPoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveOneControlPointFullRebuild)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    dmvbench::GLSession session;
    if (!session.startOrSkip(argc, argv, "WallEntityBench"))
        return 0;
    g_application = std::make_unique<core::Application>();
    dmvtest::ScratchDir scratch;
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), scratch.path());
    core::ObjectBooleanManager volumes;
    g_house = std::make_unique<House>(dmvbench::smoke() ? 40 : 500);
    if (!g_house->shared) {
        std::printf("WallEntityBench skipped: the grid has no inner control point\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_house.reset();
    g_application.reset();
    return 0;
}
