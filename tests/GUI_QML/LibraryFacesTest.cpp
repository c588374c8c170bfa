#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "Core/Application/Application.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/LibraryFaces.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "support/ProjectLibraryFixture.h"

namespace {

// The running application builds the library over the platform's folders, copies the default
// projects at a first launch, and the faces reach QML through the context and the type.
TEST(LibraryFacesTest, ApplicationStartUpReachesQml)
{
    dmvtest::ScratchDir scratch;
    dmvtest::RecordingPlatform platform(scratch.path());
    platform.init();
    const std::string defaults = platform.getResourcePath() + "/Projects/Allterran/0";
    ASSERT_TRUE(dmvtest::writeProjectMeta(defaults, "House", "{from-resources}"));
    ASSERT_TRUE(dmvtest::writeText(defaults + "/project.proto", "scene"));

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
    application.destroyManagers();
    EXPECT_EQ(core::ProjectManager::getInstance(), nullptr);
    EXPECT_EQ(core::DatabaseManager::getInstance(), nullptr);
}

} // namespace
