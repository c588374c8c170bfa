/*
 * Checks the developer module without a graphics context: its plain flags, the echo sent by each
 * setter, the camera limits it lifts, an option whose readers are re-evaluated on change, and the
 * command that drops the whole catalogue into the current storey. The flag tests use a bare
 * application, where some switches have nothing to act on. The drop test builds a small catalogue
 * on disk and a loader that needs no model files, then checks positions, log lines and the undo
 * step.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Application/ApplicationFixture.h"
#include "Core/Application/DeveloperModule.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/ResourceLoader.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/UndoStack.h"
#include "support/CatalogueFixture.h"

namespace {

using core::DeveloperModule;

// Every slot as "name value".
class Echoes : public core::DeveloperModuleListener {
public:
    void onDebugTextureChanged(DeveloperModule*, bool v) override { add("debugTexture", v); }
    void onCapturingModeInMainViewChanged(DeveloperModule*, int v) override { add("capturing", v); }
    void onLightScatteringChanged(DeveloperModule*, bool v) override { add("lightScattering", v); }
    void onLensFlareChanged(DeveloperModule*, bool v) override { add("lensFlare", v); }
    void onNormalMapsChanged(DeveloperModule*, bool v) override { add("normalMaps", v); }
    void onShadowChanged(DeveloperModule*, bool v) override { add("shadow", v); }
    void onPhongLightingChanged(DeveloperModule*, bool v) override { add("phong", v); }
    void onSSAOChanged(DeveloperModule*, bool v) override { add("ssao", v); }
    void onCameraUnlockedChanged(DeveloperModule*, bool v) override { add("cameraUnlocked", v); }
    void onDebugTouchZoneChanged(DeveloperModule*, bool v) override { add("touchZone", v); }
    void onDebugFocusChanged(DeveloperModule*, bool v) override { add("focus", v); }
    void onDebugItemChanged(DeveloperModule*, bool v) override { add("item", v); }
    // Booleans arrive here as integers, so true is written as 1 and false as 0, in the same form
    // as the capturing mode's number.
    void add(const std::string& name, int value) { events.push_back(name + " " + std::to_string(value)); }
    std::vector<std::string> events;
};

using Strings = std::vector<std::string>;

// Reads the module's read-tracked option, counting its evaluations.
struct ReorderReader {
    explicit ReorderReader(DeveloperModule* module) : module(module) {}
    bool binding()
    {
        // Counts real evaluations. A read answered from the stored value doesn't pass through
        // here, which is how the test tells the two apart.
        ++evaluations;
        return module->getReorderInBrowsers();
    }
    // The property type needs a slot as its last argument; the test reads the value itself, so
    // nothing has to happen here.
    void emptySlot() {}
    DeveloperModule* module;
    int evaluations = 0;
    // Bound to this very object: a read calls binding() when the value is out of date and
    // otherwise returns the stored one.
    utilities::Property<bool, ReorderReader, &ReorderReader::binding, &ReorderReader::emptySlot> value{this};
};

// The panel's camera switch reaches the camera: the orbit may look up past its limit and the
// target leave the site's square, and both are clamped again once it is off.
TEST(DeveloperModuleTest, TheCameraSwitchLiftsTheCamerasLimits)
{
    core::Application application;
    DeveloperModule module(application);
    core::CameraManager camera(application.getContext());
    // Unlocked comes first, so the second pass also shows that the limits return after having been
    // lifted.
    for (const bool unlocked : {true, false}) {
        SCOPED_TRACE(unlocked ? "unlocked" : "locked");
        module.setCameraUnlocked(unlocked);
        camera.setOrbitPitch(0.0f);
        // Locked, a level orbit of 0 is pulled to -0.5235988 radians, which is 30 degrees below;
        // unlocked, the 0 stays.
        EXPECT_FLOAT_EQ(camera.getOrbitPitch(), unlocked ? 0.0f : -0.5235988f);
        // Both passes start from the origin, so the target left by the unlocked pass can't
        // influence the locked one.
        camera.setOrbitTarget({0.0f, 0.0f, 0.0f});
        camera.setOrbitTarget({80.0f, 0.0f, -70.0f});
        // Each axis is clamped by itself to 50 either way: 80 becomes 50 and -70 becomes -50.
        EXPECT_FLOAT_EQ(camera.getOrbitTarget().x, unlocked ? 80.0f : 50.0f);
        EXPECT_FLOAT_EQ(camera.getOrbitTarget().z, unlocked ? -70.0f : -50.0f);
    }
}

TEST(DeveloperModuleTest, FlagsStartOffAndEverySetterIsEchoedEvenUnchanged)
{
    core::Application application;
    DeveloperModule module(application);
    // Constructing a module is enough to make it the one that instance() returns.
    EXPECT_EQ(DeveloperModule::instance(), &module);
    EXPECT_FALSE(module.isCameraUnlocked() || module.getDebugTouchZone() || module.getDebugFocus()
                 || module.getDebugItem() || module.getDebugTexture() || module.getReorderInBrowsers());
    module.setDrawCallsDivisor(4.0);
    // In this bare application the divisor of 4 isn't taken up: it reads back as 0, and so does
    // the number of draw calls.
    EXPECT_EQ(module.getDrawCallsDivisor(), 0.0);
    EXPECT_EQ(module.getNbDrawCalls(), 0);
    EXPECT_FALSE(module.isDeveloperModeActive());

    Echoes echoes;
    module.addListener(&echoes);
    // The flag is already off, yet the write must be echoed. A control that shows the value can
    // rely on an answer to each of its requests.
    module.setCameraUnlocked(false);
    module.setCameraUnlocked(true);
    module.setDebugTouchZone(true);
    module.setDebugFocus(true);
    module.setDebugItem(false);
    EXPECT_EQ(echoes.events, (Strings{"cameraUnlocked 0", "cameraUnlocked 1", "touchZone 1", "focus 1", "item 0"}));
    EXPECT_TRUE(module.isCameraUnlocked());
    // Without the effects' managers and the render target the switches still answer, with
    // what is in effect.
    echoes.events.clear();
    module.setLightScattering(true);
    module.setShadow(true);
    module.setDebugTexture(true);
    // The echoes repeat the requested 1, while the getters below report false, because nothing was
    // there to switch on. An echo alone is no proof that an effect runs.
    EXPECT_EQ(echoes.events, (Strings{"lightScattering 1", "shadow 1", "debugTexture 1"}));
    EXPECT_FALSE(module.getLightScattering());
    EXPECT_FALSE(module.getShadow());
    EXPECT_FALSE(module.getDebugTexture());

    // A listener that leaves is told nothing more; removing it twice is harmless.
    module.removeListener(&echoes);
    module.removeListener(&echoes);
    module.setDebugItem(true);
    // Still the three echoes of the switches above; the write after the removal adds none.
    EXPECT_EQ(echoes.events.size(), 3u);
}

TEST(DeveloperModuleTest, TheReorderOptionDirtiesItsReadersOnlyWhenItChanges)
{
    core::Application application;
    DeveloperModule module(application);
    ReorderReader reader(&module);
    EXPECT_FALSE(reader.value.get());
    // Writing the value it already has must not mark readers as out of date, so the next read
    // leaves the count at 1. The change to true then costs exactly one more evaluation.
    module.setReorderInBrowsers(false);
    EXPECT_FALSE(reader.value.get());
    EXPECT_EQ(reader.evaluations, 1);
    module.setReorderInBrowsers(true);
    EXPECT_TRUE(reader.value.get());
    EXPECT_EQ(reader.evaluations, 2);
}

// Every model loads as one empty mesh.
class OneMeshLoader : public engine3D::ResourceLoader {
public:
    bool loadModel(const std::string&, const std::string&, std::vector<engine3D::Mesh*>& meshes) override
    {
        // The same mesh is handed out for each model and stays owned by the loader, so the loader
        // has to outlive the objects that use it.
        meshes.push_back(&mesh);
        return true;
    }
    bool loadMaterial(const std::string&, engine3D::Material&) override { return false; }
    engine3D::Mesh mesh;
};

// An application with a scene, one site and a catalogue of ten objects.
class DropAllObjectsTest : public dmvtest::ApplicationTest {
protected:
    // The order matters: the scene manager is needed for sites, the loader must be current before
    // an object asks for its model, and the tables must be written before the catalogue loads
    // them.
    DropAllObjectsTest()
    {
        app->createSceneManager();
        app->projectOpen = true;
        resources = std::make_unique<platform::ResourcesManager>(scratch.path(), scratch.file("user"));
        // The current loader is shared by the whole process, so the destructor has to clear it
        // again.
        engine3D::ResourceLoader::setCurrent(&loader);
        const std::string tables = scratch.file("Database");
        QDir().mkpath(QString::fromStdString(tables));
        std::vector<std::vector<std::string>> objects;
        // Names run from object_0 to object_9, which lets the test match a dropped object to its
        // catalogue row.
        for (int i = 0; i < 10; ++i)
            objects.push_back(dmvtest::objectRow("object_" + std::to_string(i), "c", i, "Object"));
        dmvtest::writeTable(tables + "/objects.csv", 38, objects);
        dmvtest::writeTable(tables + "/categories.csv", 20, {dmvtest::categoryRow("c", "", 0, "All")});
        dmvtest::writeTable(tables + "/materials.csv", 5, {});
        catalogue = std::make_unique<core::DatabaseManager>();
        catalogue->load(tables, "en");
    }
    ~DropAllObjectsTest() override
    {
        // Clears the shared pointer before the loader it points to is destroyed with the fixture's
        // members.
        engine3D::ResourceLoader::setCurrent(nullptr);
        // Done in the body, while the module, catalogue and resources still exist; they are
        // destroyed only after it.
        app->destroyManagers();
    }
    core::ArchitectureSiteManager* sites() const { return app->getSceneManager()->getArchitectureSiteManager(); }

    OneMeshLoader loader;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::DatabaseManager> catalogue;
    // Initialised after the base class, so the application it refers to is already there.
    DeveloperModule module{*app};
};

TEST_F(DropAllObjectsTest, TenObjectsLieOnAFourMetreGridAsOneUndoStep)
{
    ASSERT_EQ(catalogue->getObjects().size(), 10u);
    // Without a site nothing happens and no group opens.
    module.dropAllObjects();
    // An index of -1 means that no step is in effect: the call without a site leaves no empty step
    // behind.
    EXPECT_EQ(app->getUndoStack()->getIndex(), -1);

    core::ArchitectureSite* site = sites()->createArchitectureSite();
    arch::Storey* storey = site->getActiveStorey();
    dmvtest::LogCapture capture;
    module.dropAllObjects();
    ASSERT_EQ(storey->getObjects().size(), 10u);
    std::vector<math::Vector2f> at;
    for (const arch::Object* object : storey->getObjects())
        at.push_back({object->getTransform().position.x, object->getTransform().position.y});
    const std::vector<math::Vector2f> expected = {{-4, -4}, {-4, 0}, {-4, 4}, {0, -4}, {0, 0},
                                                  {0, 4},   {4, -4}, {4, 0},  {4, 4},  {8, -4}};
    // Positions go in threes, y varying fastest, 4 apart and starting at -4. Object 9 is in row 9
    // / 3 = 3 at place 9 % 3 = 0, so x is -4 + 3 * 4 = 8 and y is -4.
    EXPECT_EQ(at, expected);
    EXPECT_EQ(storey->getObjects()[9]->typeName(), "object_9");
    EXPECT_TRUE(capture.contains(Logger::DEBUG, "Start object dropping : "));
    // The object line counts from 0 and the progress line from 1, so the tenth object appears as
    // id 9 and as 0010.
    EXPECT_TRUE(capture.contains(Logger::DEBUG, "Object id 9 : name : object_9"));
    EXPECT_TRUE(capture.contains(Logger::DEBUG, "0010/0010 object droped."));

    // Index 0 is the first and only step: ten objects were added as one group, and a single undo
    // empties the storey.
    EXPECT_EQ(app->getUndoStack()->getIndex(), 0);
    app->undo();
    EXPECT_TRUE(storey->getObjects().empty());
}

} // namespace
