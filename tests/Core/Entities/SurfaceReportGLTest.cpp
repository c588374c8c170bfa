// The surface reports of the default house (two rooms, doors and windows cut into the walls)
// taken from the plan: nothing switches to 3D or is rebuilt for them, and what they measure is
// exactly what the 3D view's faces measure.
#include "DefaultHouse.h"
#include "Engine3D/GLFixture.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Presentation/ApplicationListener.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/SurfaceReport.h"
#include "Core/Entities/WallEntity.h"
#include "Engine3D/FramebufferTarget.h"
#include "Platform/ResourcesManager.h"

namespace {

using core::SurfaceMaterial;
using core::SurfaceRoom;
using core::WallEntity;

struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 320, 240> {
    // Reading and drawing share one framebuffer, so what is read back is what was drawn.
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

// Counting the changes also catches a report that goes to 3D and returns, which comparing the mode
// before and after would miss.
struct ModeChanges : core::ApplicationListener {
    int count = 0;
    void onEditionModeChanged(core::EEditionModeState) override { ++count; }
};

// Floats are compared exactly, so a difference in the last bit fails. The size check leaves only
// this function when it fails: it keeps the index within b but does not stop the calling test.
void expectSameMaterials(const std::vector<SurfaceMaterial>& a, const std::vector<SurfaceMaterial>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].name);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].colour, b[i].colour);
        EXPECT_EQ(a[i].surface, b[i].surface);
        EXPECT_EQ(a[i].rolls, b[i].rolls);
        EXPECT_EQ(a[i].rollsJoined, b[i].rollsJoined);
    }
}

class SurfaceReportScene : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        booleans = std::make_unique<core::ObjectBooleanManager>();
        application = std::make_unique<core::Application>();
        // The application is handed the address of a member, which is declared ahead of it and
        // therefore outlives it.
        application->getSession().setModelCatalogue(&openingKinds);
        target = std::make_unique<Target>();
        target->setSize(320, 240);
        // The house is opened last because it needs both the application and a target that already
        // has its size.
        node = dmvtest::openDefaultHouse(*application, *target, scratch);
        ASSERT_NE(node, nullptr);
        application->update(0.0f);
        // The tests measure from the plan, so starting in another mode would take away what they
        // are meant to show.
        ASSERT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode2D);
    }
    // Left to the members' own destruction, the target would go before the application, since it
    // is declared after it. Resetting them by hand lets the application terminate while its target
    // and the boolean manager still exist.
    void TearDown() override
    {
        application->terminate();
        application.reset();
        target.reset();
        booleans.reset();
    }
    arch::Storey& storey() const
    {
        return *application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    }
    // Other kinds of entity answer asWallEntity() with null and are left out, as are null entries
    // of the list.
    std::vector<WallEntity*> walls() const
    {
        std::vector<WallEntity*> out;
        for (core::ElementEntity* entity : node->getEntities())
            if (WallEntity* wall = entity ? entity->asWallEntity() : nullptr)
                out.push_back(wall);
        return out;
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    dmvtest::OpeningsByName openingKinds;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    core::StoreyNode* node = nullptr;
};

TEST_F(SurfaceReportScene, FromThePlanTheReportsMeasureWhat3DShowsWithoutGoingThere)
{
    ModeChanges modes;
    application->addListener(&modes);
    // The counter is static and shared by all walls, so it is compared with this earlier reading
    // and not with zero.
    const std::uint64_t rebuilds = WallEntity::faceRebuilds();
    const core::SurfaceReport report(storey(), *node);
    const std::vector<SurfaceRoom> rooms = report.rooms("outside");
    const std::vector<SurfaceMaterial> materials = report.materials();
    // Areas measured in the plan, kept for each wall to be compared with getFaceArea() once the
    // view is in 3D.
    std::map<WallEntity*, std::array<float, WallEntity::FaceCount>> measured;
    int cut = 0;
    for (WallEntity* wall : walls()) {
        measured[wall] = wall->measureFaceAreas();
        // The comparison adds 0 or 1, so this counts the walls that carry at least one attached
        // element. With no such wall, equal areas in both modes would say nothing about openings.
        cut += wall->getWall()->attachedElementCount() > 0;
    }
    EXPECT_EQ(modes.count, 0) << "the report switched the edition mode";
    EXPECT_EQ(WallEntity::faceRebuilds(), rebuilds) << "faces were rebuilt for the report";
    EXPECT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode2D);
    ASSERT_GE(cut, 2) << "no opening cuts a wall of the default house";
    // Two rooms and the outside, each measured.
    ASSERT_EQ(rooms.size(), 3u);
    // The name passed to rooms() is given to the outside, which comes after the two real rooms.
    EXPECT_EQ(rooms.back().name, "outside");
    for (const SurfaceRoom& room : rooms)
        EXPECT_GT(room.wallSurface, 0.0f) << room.name;

    // In 3D the faces' own areas are the measured ones, to the bit, and so are both reports.
    application->setEditionModeState(core::EditionModeStateEditionMode3D);
    // The mode change is followed by an update before the face areas are read, so they are those
    // of the 3D view.
    application->update(0.0f);
    for (const auto& [wall, areas] : measured)
        for (int face = 0; face < WallEntity::FaceCount; ++face)
            EXPECT_EQ(wall->getFaceArea(face), areas[static_cast<std::size_t>(face)]) << "face " << face;
    const std::vector<SurfaceRoom> rooms3D = report.rooms("outside");
    ASSERT_EQ(rooms3D.size(), rooms.size());
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        SCOPED_TRACE(rooms[i].name);
        EXPECT_EQ(rooms[i].surface, rooms3D[i].surface);
        EXPECT_EQ(rooms[i].wallSurface, rooms3D[i].wallSurface);
        EXPECT_EQ(rooms[i].ceilingSurface, rooms3D[i].ceilingSurface);
        // Materials are compared room by room here and once more for the whole storey below, so an
        // error that cancels out between rooms would still show.
        expectSameMaterials(rooms[i].materials, rooms3D[i].materials);
    }
    expectSameMaterials(materials, report.materials());
    // The counter is local to the test, while the application lives on until TearDown() and could
    // still call it.
    application->removeListener(&modes);
}

} // namespace
