// The context menu's QML face over a real model and a loaded scene, without a window.
#include <gtest/gtest.h>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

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
#include "Core/Tools/ContextFields.h"
#include "GUI_QML/ContextFieldModel.h"
#include "GUI_QML/ContextualMenuInterfaceWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

using qml::ContextualMenuInterfaceWrapper;

// Puts a real application, a loaded scene and the core's menu behind QML-made faces, so the tests
// can change the menu or a field and read the result through QObject properties and item models.
// gtest builds a new fixture for each test, so no selection, undo step or face carries over from
// one test to the next.
class ContextualMenuFaceTest : public ::testing::Test {
protected:
    ContextualMenuFaceTest()
    {
        // The platform is built on the scratch folder's locations and initialised before the
        // application exists.
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 1, 0, 0);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(app->getSceneManager()->loadFromProto(record));
        site = app->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        menu = std::make_unique<core::ContextualMenuInterface>(app->getContext(), nullptr);
        // Has to run before createFace, whose QML text imports the type by its module name.
        qml::registerQmlTypes();
    }
    ~ContextualMenuFaceTest() override
    {
        // Teardown runs from the dependents down: the faces go while the engine and the menu still
        // exist, then the menu, which was built on the application's context, then the managers,
        // and the application last.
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
        // create() hands ownership to the caller, so the face outlives the local component and
        // stays in the list until teardown. If the QML text does not compile, create() gives null:
        // the component's errors are reported, and the null is stored and returned.
        faces.emplace_back(component.create());
        EXPECT_TRUE(faces.back()) << component.errorString().toStdString();
        return faces.back().get();
    }
    // Adds a comment to the active storey and gives back its entity. Creation returns the
    // architecture object, while the menu's selection takes entities, so the storey node's
    // entities are searched for the one bound to it; null if there is none.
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

    // Members are destroyed in reverse order, so the scratch folder, declared first, outlasts the
    // platform that uses it.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    core::Settings settings;
    // Borrowed from the scene's managers, so not to be used once destroyManagers has run.
    core::ArchitectureSite* site = nullptr;
    std::unique_ptr<core::ContextualMenuInterface> menu;
    QQmlEngine engine;
    std::vector<std::unique_ptr<QObject>> faces;
};

    // The row of a field in a face's field list.
    static QModelIndex row(QAbstractItemModel* fields, const char* key)
    {
        // Relies on the model keeping its rows in the order of ContextFields, so a key's index
        // there is also its row number.
        return fields->index(core::ContextFields::indexOf(key), 0);
    }
    static QAbstractItemModel* fieldsOf(QObject* face)
    {
        // Null when the property holds no item model, which the callers check before use.
        return qobject_cast<QAbstractItemModel*>(face->property("fields").value<QObject*>());
    }
TEST_F(ContextualMenuFaceTest, BeforeTheFirstUpdateFacesShowTheirStartingValues)
{
    QObject* a = createFace();
    QObject* b = createFace();
    ASSERT_TRUE(a && b);
    // The starting values are not simply all false: isVisible begins true while isVisibleAvailable
    // begins false.
    const char* onAtStart[] = {"isVisible", "isCeilingVisible", "isCeilingVisibleAvailable", "isAddControlPointAvailable",
                               "isAddControlPointEnabled", "isCopyObjectAvailable"};
    const char* offAtStart[] = {"isResetDimensionsAvailable", "isScalingAvailable", "isResetMaterialsAvailable",
                                "isMirroringAvailable", "isMirrored", "isVisibleAvailable"};
    for (QObject* face : {a, b}) {
        for (const char* name : onAtStart)
            EXPECT_TRUE(face->property(name).toBool()) << name;
        for (const char* name : offAtStart)
            EXPECT_FALSE(face->property(name).toBool()) << name;
        QAbstractItemModel* fields = fieldsOf(face);
        ASSERT_NE(fields, nullptr);
        ASSERT_EQ(fields->rowCount(), static_cast<int>(core::ContextFields::count()));
        for (int i = 0; i < fields->rowCount(); ++i)
            EXPECT_FALSE(fields->data(fields->index(i, 0), qml::ContextFieldModel::AvailableRole).toBool()) << i;
        // A field that is not available still answers with a value of its own type: opaque white,
        // an empty text or 0.0.
        EXPECT_EQ(fields->data(row(fields, "commentColor"), qml::ContextFieldModel::ValueRole).value<QColor>(),
                  QColor(255, 255, 255, 255));
        EXPECT_EQ(fields->data(row(fields, "name"), qml::ContextFieldModel::ValueRole).toString(), "");
        EXPECT_EQ(fields->data(row(fields, "wallHeight"), qml::ContextFieldModel::ValueRole).toDouble(), 0.0);
        EXPECT_TRUE(face->property("fields").value<QObject*>()->property("availableKeys").toStringList().isEmpty());
    }
    // After the first update an empty selection answers false everywhere.
    menu->update();
    // This name read true before the update, so false here shows that the update reached the face.
    EXPECT_FALSE(a->property("isVisible").toBool());
}

// Both faces hear the selection and the field changes; a write through one face's field list
// reaches the model as one edit, and the row shows the model's value after it, clamped.
TEST_F(ContextualMenuFaceTest, EveryFaceHearsEveryChangeAndFieldWritesReachTheModel)
{
    QObject* a = createFace();
    QObject* b = createFace();
    int selections[2] = {0, 0};
    auto* fa = static_cast<ContextualMenuInterfaceWrapper*>(a);
    auto* fb = static_cast<ContextualMenuInterfaceWrapper*>(b);
    // A lambda connected without a context object is called directly, so the counts are up to date
    // as soon as update() returns.
    QObject::connect(fa, &ContextualMenuInterfaceWrapper::hasSelectionChanged, [&] { ++selections[0]; });
    QObject::connect(fb, &ContextualMenuInterfaceWrapper::hasSelectionChanged, [&] { ++selections[1]; });
    QAbstractItemModel* fieldsA = fieldsOf(a);
    QAbstractItemModel* fieldsB = fieldsOf(b);
    ASSERT_TRUE(fieldsA && fieldsB);
    // The testers follow the models' signals for the rest of the test and abort it at the first
    // inconsistency.
    QAbstractItemModelTester testerA(fieldsA, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester testerB(fieldsB, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy colourRow(fieldsB, &QAbstractItemModel::dataChanged);
    // Connected by signature because the pointer's static type, QAbstractItemModel, does not
    // declare this signal.
    QSignalSpy keys(fieldsB, SIGNAL(availableKeysChanged()));

    core::ElementEntity* comment = commentEntity();
    ASSERT_NE(comment, nullptr);
    menu->onSelectionChanged({comment});
    menu->update();
    EXPECT_EQ(selections[0], 1);
    EXPECT_EQ(selections[1], 1);
    EXPECT_GE(keys.count(), 1);
    EXPECT_EQ(fieldsB->property("availableKeys").toStringList(), QStringList({"commentText", "commentColor"}));
    EXPECT_TRUE(fieldsA->data(row(fieldsA, "commentText"), qml::ContextFieldModel::AvailableRole).toBool());
    EXPECT_EQ(fieldsA->data(row(fieldsA, "commentText"), qml::ContextFieldModel::ValueRole).toString(), "note");

    // Taken after the comment was created, so only the edits below count.
    const auto steps = app->getUndoStack()->getIndex();
    // Drops the row changes caused by the selection, so that the count checked later comes from
    // the colour edit alone.
    colourRow.clear();
    EXPECT_TRUE(fieldsA->setData(row(fieldsA, "commentColor"), QColor(255, 0, 0, 128), qml::ContextFieldModel::ValueRole));
    auto* model = static_cast<arch::Comment*>(comment->getElement());
    EXPECT_FLOAT_EQ(model->color().x, 1.0f);
    // Colours go from 8-bit channels to floats: alpha 128 becomes 128/255, about 0.502, and red
    // 255 becomes 1.0. The model holds them before the menu is updated again.
    EXPECT_FLOAT_EQ(model->color().w, 128.0f / 255.0f);
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);
    // The other face is checked only after this update; its row then reads the same 8-bit colour,
    // alpha 128 included.
    menu->update();
    EXPECT_GE(colourRow.count(), 1) << "the other face's row did not change";
    EXPECT_EQ(fieldsB->data(row(fieldsB, "commentColor"), qml::ContextFieldModel::ValueRole).value<QColor>(),
              QColor(255, 0, 0, 128));

    // What the field cannot take is refused, and what does not apply is not written.
    EXPECT_FALSE(fieldsA->setData(row(fieldsA, "commentColor"), QString("no colour"), qml::ContextFieldModel::ValueRole));
    // With a comment selected the available keys are commentText and commentColor, so even a
    // plausible height is turned down.
    EXPECT_FALSE(fieldsA->setData(row(fieldsA, "wallHeight"), 2.5, Qt::EditRole));
    // The field applies here, but its label is not something a face can write.
    EXPECT_FALSE(fieldsA->setData(row(fieldsA, "commentText"), "x", qml::ContextFieldModel::LabelRole));
    // Still one step past the start: the three refused writes added nothing to the undo stack.
    EXPECT_EQ(app->getUndoStack()->getIndex(), steps + 1);

    // Writing the adding flag is accepted and changes nothing.
    a->setProperty("isAddingControlPoint", true);
    EXPECT_FALSE(a->property("isAddingControlPoint").toBool());
}

} // namespace
