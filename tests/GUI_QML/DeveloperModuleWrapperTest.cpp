// The developer panel's object: each switch of the module comes back as its own property's
// signal with the value told, and QML reaches it as the type "DeveloperModule".
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>

#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Application/DeveloperModule.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Session/EditSession.h"
#include "GUI_QML/DeveloperModuleWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "Platform/FileHelper.h"
#include "Utilities/UndoStack.h"
#include "support/SceneFixture.h"

namespace {

using qml::DeveloperModuleWrapper;

QSignalSpy* spyOn(QObject* object, const char* property)
{
    const QMetaObject* meta = object->metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(property));
    return new QSignalSpy(object, QByteArray("2") + p.notifySignal().methodSignature());
}

TEST(DeveloperModuleWrapper, EveryListenerSlotIsTheSignalOfItsProperty)
{
    core::Application application;
    core::DeveloperModule module(application);
    DeveloperModuleWrapper wrapper;
    EXPECT_EQ(DeveloperModuleWrapper::instance(), &wrapper);
    using Slot = void (DeveloperModuleWrapper::*)(core::DeveloperModule*, bool);
    struct Case {
        const char* property;
        Slot slot;
    } cases[] = {{"debugTexture", &DeveloperModuleWrapper::onDebugTextureChanged},
                 {"lightScattering", &DeveloperModuleWrapper::onLightScatteringChanged},
                 {"lensFlare", &DeveloperModuleWrapper::onLensFlareChanged},
                 {"normalMaps", &DeveloperModuleWrapper::onNormalMapsChanged},
                 {"shadow", &DeveloperModuleWrapper::onShadowChanged},
                 {"phongLighting", &DeveloperModuleWrapper::onPhongLightingChanged},
                 {"SSAO", &DeveloperModuleWrapper::onSSAOChanged},
                 {"cameraUnlocked", &DeveloperModuleWrapper::onCameraUnlockedChanged},
                 {"debugTouchZone", &DeveloperModuleWrapper::onDebugTouchZoneChanged},
                 {"debugFocus", &DeveloperModuleWrapper::onDebugFocusChanged},
                 {"debugItem", &DeveloperModuleWrapper::onDebugItemChanged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const Case& other : cases)
            spies.emplace_back(spyOn(&wrapper, other.property));
        // Told by the module: exactly this property's signal, with the value told.
        (wrapper.*c.slot)(&module, true);
        for (std::size_t i = 0; i < spies.size(); ++i)
            EXPECT_EQ(spies[i]->count(), &cases[i] == &c ? 1 : 0) << cases[i].property;
        const std::size_t mine = static_cast<std::size_t>(&c - cases);
        EXPECT_EQ(spies[mine]->takeFirst().value(0).toBool(), true);
        // Written from QML: through the module, which tells its listeners every time, also
        // with the value it already holds.
        ASSERT_TRUE(wrapper.setProperty(c.property, false));
        ASSERT_TRUE(wrapper.setProperty(c.property, false));
        ASSERT_EQ(spies[mine]->count(), 2);
        EXPECT_FALSE(spies[mine]->at(1).value(0).toBool());
    }

    // The capture mode carries its int; the draw-call count only when it differs from the module's.
    std::unique_ptr<QSignalSpy> mode(spyOn(&wrapper, "capturingModeInMainView"));
    wrapper.onCapturingModeInMainViewChanged(&module, 2);
    ASSERT_EQ(mode->count(), 1);
    EXPECT_EQ(mode->at(0).value(0).toInt(), 2);
    std::unique_ptr<QSignalSpy> calls(spyOn(&wrapper, "nbDrawCalls"));
    wrapper.onNbDrawCallsChanged(&module, 0);
    wrapper.onNbDrawCallsChanged(&module, 7);
    ASSERT_EQ(calls->count(), 1);
    EXPECT_EQ(calls->at(0).value(0).toInt(), 7);

    // What the wrapper emits itself: the reorder switch after every write, the divisor only
    // for a value the module does not read (it always reads 0).
    std::unique_ptr<QSignalSpy> reorder(spyOn(&wrapper, "reorderInBrowsers"));
    wrapper.setProperty("reorderInBrowsers", false);
    wrapper.setProperty("reorderInBrowsers", true);
    wrapper.setProperty("reorderInBrowsers", true);
    EXPECT_EQ(reorder->count(), 3);
    EXPECT_TRUE(wrapper.property("reorderInBrowsers").toBool());
    std::unique_ptr<QSignalSpy> divisor(spyOn(&wrapper, "drawCallsDivisor"));
    wrapper.setProperty("drawCallsDivisor", 0.0);
    wrapper.setProperty("drawCallsDivisor", 2.0);
    wrapper.setProperty("drawCallsDivisor", 2.0);
    ASSERT_EQ(divisor->count(), 2);
    EXPECT_DOUBLE_EQ(divisor->at(1).value(0).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(wrapper.property("drawCallsDivisor").toDouble(), 0.0);
    std::unique_ptr<QSignalSpy> video(spyOn(&wrapper, "videoRecording"));
    wrapper.startRecordVideo();
    EXPECT_TRUE(wrapper.isVideoRecording());
    wrapper.stopRecordVideo();
    EXPECT_FALSE(wrapper.isVideoRecording());
    EXPECT_EQ(video->count(), 2);
    EXPECT_FALSE(wrapper.isDeveloperModeActive());
}

TEST(DeveloperModuleWrapper, QmlCreatesItAndLeavingStopsTheSignals)
{
    core::Application application;
    core::DeveloperModule module(application);
    qml::registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport DeveloperModule 1.0\n"
                      "DeveloperModule { property int told: 0; onDebugFocusChanged: told += flag ? 1 : 10 }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    module.setDebugFocus(true);
    EXPECT_EQ(object->property("told").toInt(), 1);
    EXPECT_TRUE(object->property("debugFocus").toBool());
    object.reset();
    EXPECT_EQ(DeveloperModuleWrapper::instance(), nullptr);
    // The module no longer tells a deleted wrapper.
    module.setDebugFocus(false);
}

// The print preview's two test commands, on a scene of three walls of which two are thinner
// than a print holds: each of those becomes 9 cm thick as an undo step of its own; the preview's
// idle turn switches between 3 s and never.
TEST(DeveloperModuleWrapper, ThickenWallsAndTogglePreviewRotation)
{
    dmvtest::ScratchDir scratch;
    platform::PlatformSpecificationsQtPlatforms platform(dmvtest::scratchLocations(scratch));
    platform.init();
    core::Application application;
    application.createSceneManager();
    proto::core::SceneManager record;
    dmvtest::fillScene(&record, 3, 0, 0);
    const std::string scene = scratch.file("project.proto");
    ASSERT_TRUE(platform::FileHelper::writeFile(scene, record.SerializeAsString()));
    ASSERT_TRUE(application.loadProject(scene));
    arch::Storey* storey =
        core::ArchitectureSiteManager::instance()->getCurrentArchitectureSite()->getActiveStorey();
    ASSERT_EQ(storey->getWalls().size(), 3u);
    arch::Wall* thin = storey->getWalls()[0];
    arch::Wall* almost = storey->getWalls()[2];
    arch::Wall* thick = storey->getWalls()[1];
    core::Transaction edit = application.getSession().begin("Edit");
    thin->setThickness(0.05f);
    almost->setThickness(0.089f);
    edit.end(true);
    const float before = thick->thickness();
    const std::int32_t steps = application.getUndoStack()->getIndex();

    DeveloperModuleWrapper wrapper;
    wrapper.thickenWalls();
    EXPECT_FLOAT_EQ(thin->thickness(), 0.09f);
    EXPECT_FLOAT_EQ(thin->sideHalfThickness(1, arch::Wall::LeftSide), 0.045f);
    EXPECT_FLOAT_EQ(almost->thickness(), 0.09f);
    EXPECT_FLOAT_EQ(thick->thickness(), before);
    EXPECT_EQ(application.getUndoStack()->getIndex(), steps + 2);
    application.undo();
    EXPECT_FLOAT_EQ(almost->thickness(), 0.089f);
    EXPECT_FLOAT_EQ(thin->thickness(), 0.09f);

    core::CameraManager* camera = core::CameraManager::instance();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getPrint3DPreviewIdleDelay(), DeveloperModuleWrapper::kPreviewIdleDelay);
    wrapper.togglePreviewRotation();
    EXPECT_EQ(camera->getPrint3DPreviewIdleDelay(), DeveloperModuleWrapper::kPreviewIdleNever);
    wrapper.togglePreviewRotation();
    EXPECT_EQ(camera->getPrint3DPreviewIdleDelay(), DeveloperModuleWrapper::kPreviewIdleDelay);
    application.destroyManagers();
}

} // namespace
