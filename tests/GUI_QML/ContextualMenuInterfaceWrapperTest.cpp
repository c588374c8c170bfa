// The context menu's QML face over a real model and a loaded scene, without a window.
#include <gtest/gtest.h>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

#include "Architecture/Comment.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Presentation/Settings.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "GUI_QML/ContextualMenuInterfaceWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

using qml::ContextualMenuInterfaceWrapper;

class ContextualMenuFaceTest : public ::testing::Test {
protected:
    ContextualMenuFaceTest()
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 1, 0, 0);
        app->getSceneManager()->loadFromProto(record);
        site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        menu = std::make_unique<core::ContextualMenuInterface>(app->getContext(), nullptr);
        qml::registerQmlTypes();
    }
    ~ContextualMenuFaceTest() override
    {
        faces.clear();
        menu.reset();
        app->destroyManagers();
        app.reset();
    }
    // A face made as the interface makes it.
    QObject* createFace()
    {
        QQmlComponent component(&engine);
        component.setData("import ContextualMenuInterface 1.0\nContextualMenuInterface {}", QUrl());
        faces.emplace_back(component.create());
        EXPECT_TRUE(faces.back()) << component.errorString().toStdString();
        return faces.back().get();
    }
    core::ElementEntity* commentEntity()
    {
        arch::ShallowComment snapshot;
        snapshot.position = {1.0f, 2.0f, 0.0f};
        snapshot.text = "note";
        arch::Comment* comment = site->getActiveStorey()->createCommentWithoutCommand(snapshot);
        for (core::ElementEntity* e : site->getActiveStoreyNode()->getEntities())
            if (e && e->isBoundTo(comment))
                return e;
        return nullptr;
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    core::Settings settings;
    core::ArchitectureSite* site = nullptr;
    std::unique_ptr<core::ContextualMenuInterface> menu;
    QQmlEngine engine;
    std::vector<std::unique_ptr<QObject>> faces;
};

TEST_F(ContextualMenuFaceTest, BeforeTheFirstUpdateFacesShowTheirStartingValues)
{
    QObject* a = createFace();
    QObject* b = createFace();
    ASSERT_TRUE(a && b);
    const char* onAtStart[] = {"isVisible", "isCeilingVisible", "isCeilingVisibleAvailable", "isAddControlPointAvailable",
                               "isAddControlPointEnabled", "isChangingOpacityAvailable", "isCopyObjectAvailable"};
    const char* offAtStart[] = {"isChangingWallThicknessAvailable", "isChangingWallHeightAvailable",
                                "isChangingObjectAltitudeAvailable", "isResetDimensionsAvailable", "isScalingAvailable",
                                "isResetMaterialsAvailable", "isMirroringAvailable", "isMirrored", "isVisibleAvailable",
                                "isRenameAvailable", "isChangingCommentTextAvailable", "isChangingCommentColorAvailable"};
    for (QObject* face : {a, b}) {
        for (const char* name : onAtStart)
            EXPECT_TRUE(face->property(name).toBool()) << name;
        for (const char* name : offAtStart)
            EXPECT_FALSE(face->property(name).toBool()) << name;
        EXPECT_EQ(face->property("commentColor").value<QColor>(), QColor(255, 255, 255, 255));
        EXPECT_EQ(face->property("name").toString(), "");
        EXPECT_EQ(face->property("wallHeight").toFloat(), 0.0f);
    }
    // After the first update an empty selection answers false everywhere.
    menu->update();
    EXPECT_FALSE(a->property("isVisible").toBool());
    const QMetaObject* meta = a->metaObject();
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 41);
    EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 42 + 25);
}

TEST_F(ContextualMenuFaceTest, EveryFaceEmitsEveryChangeAndWritesReachTheModel)
{
    QObject* a = createFace();
    QObject* b = createFace();
    int heights[2] = {0, 0};
    int selections[2] = {0, 0};
    auto* fa = static_cast<ContextualMenuInterfaceWrapper*>(a);
    auto* fb = static_cast<ContextualMenuInterfaceWrapper*>(b);
    QObject::connect(fa, &ContextualMenuInterfaceWrapper::wallHeightChanged, [&] { ++heights[0]; });
    QObject::connect(fb, &ContextualMenuInterfaceWrapper::wallHeightChanged, [&] { ++heights[1]; });
    QObject::connect(fa, &ContextualMenuInterfaceWrapper::hasSelectionChanged, [&] { ++selections[0]; });
    QObject::connect(fb, &ContextualMenuInterfaceWrapper::hasSelectionChanged, [&] { ++selections[1]; });

    core::ElementEntity* comment = commentEntity();
    ASSERT_NE(comment, nullptr);
    menu->onSelectionChanged({comment});
    menu->update();
    EXPECT_EQ(selections[0], 1);
    EXPECT_EQ(selections[1], 1);
    EXPECT_TRUE(a->property("isChangingCommentColorAvailable").toBool());

    // The same height twice: two emissions although nothing changes.
    const int before = heights[0];
    a->setProperty("wallHeight", 2.5);
    a->setProperty("wallHeight", 2.5);
    EXPECT_EQ(heights[0] - before, 2);

    a->setProperty("isChangingCommentColor", true);
    a->setProperty("commentColor", QColor(255, 0, 0, 128));
    auto* model = static_cast<arch::Comment*>(comment->getElement());
    EXPECT_FLOAT_EQ(model->color().x, 1.0f);
    EXPECT_FLOAT_EQ(model->color().w, 128.0f / 255.0f);
    menu->update();
    EXPECT_EQ(b->property("commentColor").value<QColor>(), QColor(255, 0, 0, 128));

    // Writing the adding flag is accepted and changes nothing.
    a->setProperty("isAddingControlPoint", true);
    EXPECT_FALSE(a->property("isAddingControlPoint").toBool());
}

} // namespace
