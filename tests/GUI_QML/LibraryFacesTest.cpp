#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "Core/Application/Application.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/core.pb.h"
#include "GUI_QML/LibraryFaces.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "support/ProjectLibraryFixture.h"

namespace {

// The desktop platform over scratch folders whose resources hold one default project.
struct Machine {
    dmvtest::ScratchDir scratch;
    dmvtest::RecordingPlatform platform{scratch.path()};
    bool ready = false;
    Machine()
    {
        platform.init();
        const std::string defaults = platform.getResourcePath() + "/Projects/Allterran/0";
        ready = dmvtest::writeProjectMeta(defaults, "House", "{from-resources}")
            && dmvtest::writeText(defaults + "/project.proto", "scene");
    }
};

// The running application builds the library over the platform's folders, copies the default
// projects at a first launch, and the faces reach QML through the context and the type.
TEST(LibraryFacesTest, ApplicationStartUpReachesQml)
{
    Machine machine;
    ASSERT_TRUE(machine.ready);

    core::Application application;
    application.createManagers();
    core::ProjectManager* library = application.getProjectManager();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(core::ProjectManager::getInstance(), library);
    // No settings file was read: the first launch copies the default project as id 250.
    ASSERT_EQ(library->getProjectsCount(), 1);
    EXPECT_EQ(library->getProject(0)->getId(), 250);
    EXPECT_EQ(library->getProject(0)->getName(), "House");

    qml::LibraryFaces::registerLibraryTypes();
    {
        qml::LibraryFaces faces(application);
        // The catalogue is loaded for the interface (here without tables).
        EXPECT_NE(core::DatabaseManager::getInstance(), nullptr);
        EXPECT_EQ(application.getObjectDatabase(), core::DatabaseManager::getInstance());

        QQmlEngine engine;
        faces.publish(engine.rootContext());
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport ObjectsDB 1.0\n"
                          "Item { property ObjectsDB db: ObjectsDB {}\n"
                          "  property int rows: projectsModel.rowCount()\n"
                          "  property string name: projectManager.projects.data(projectManager.projects.index(0, 0), 258) }",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        ASSERT_TRUE(item) << component.errorString().toStdString();
        EXPECT_EQ(item->property("rows").toInt(), 1);
        EXPECT_EQ(item->property("name").toString(), QString("House"));
        EXPECT_NE(item->property("db").value<QObject*>(), nullptr);

        // The wrapper follows the open project's name after each engine update.
        application.update(0.016f);
        EXPECT_EQ(application.getListenerCount(), 1u);
    }
    EXPECT_EQ(application.getListenerCount(), 0u);
    application.terminate();
    EXPECT_EQ(core::ProjectManager::getInstance(), nullptr);
    EXPECT_EQ(core::DatabaseManager::getInstance(), nullptr);
}

// A later start reads the settings an earlier run saved: no first launch, so a default
// project the user removed stays removed.
TEST(LibraryFacesTest, ALaterStartCopiesNoDefaultProject)
{
    Machine machine;
    ASSERT_TRUE(machine.ready);
    proto::core::Settings saved;
    saved.set_camera_control("Arrow");
    saved.set_skin("AllterranThemeMilli");
    saved.set_room_name_displayed(false);
    saved.set_wall_cotations_displayed(true);
    saved.set_snap(true);
    for (auto set : {&proto::core::Settings::set_window_x, &proto::core::Settings::set_window_y,
                     &proto::core::Settings::set_window_width, &proto::core::Settings::set_window_height})
        (saved.*set)(0);
    ASSERT_TRUE(dmvtest::writeText(machine.platform.getBackupPath() + "/settings.proto", saved.SerializeAsString()));

    core::Application application;
    application.createManagers();
    EXPECT_TRUE(application.isSettingsLoaded());
    EXPECT_EQ(application.getProjectManager()->getProjectsCount(), 0);
    application.terminate();
}

} // namespace
