// The application object started in this process as the program starts it: its window, the
// real interface and an initialised editor core.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QVariant>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "Core/Application/Application.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/core.pb.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Interaction/DragPayload.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/ImageSelectionWrapper.h"
#include "GUI_QML/MainWindow.h"
#include "GUI_QML/QtText.h"
#include "Math/math.pb.h"
#include "Engine3D/GUI/GUIEvent.h"
#include "Platform/FileHelper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

// An imported favourite's file path as stored, the name QML shows and the bytes QML gives back.
struct FavouritePath {
    std::string stored;
    QString shown;
    std::string back;
};

const FavouritePath kFavouritePaths[] = {
    {"/home/user/Materials/brick.mat", QStringLiteral("/home/user/Materials/brick.mat"),
     "/home/user/Materials/brick.mat"},
    {"/tmp/Mat\xc3\xa9riaux/mat\xc3\xa9riau \xc3\xa9t\xc3\xa9.mat", QString::fromUtf8("/tmp/Matériaux/matériau été.mat"),
     "/tmp/Mat\xc3\xa9riaux/mat\xc3\xa9riau \xc3\xa9t\xc3\xa9.mat"},
    {"/tmp/\xd0\x9a\xd1\x80\xd0\xb5\xd1\x81\xd0\xbb\xd0\xbe.mat", QString::fromUtf8("/tmp/Кресло.mat"),
     "/tmp/\xd0\x9a\xd1\x80\xd0\xb5\xd1\x81\xd0\xbb\xd0\xbe.mat"},
    // Written as Latin-1 by an older program: read so rather than lost.
    {"/tmp/caf\xe9.mat", QString::fromUtf8("/tmp/café.mat"), "/tmp/caf\xc3\xa9.mat"},
};

class ApplicationWrapperWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformSpecificationsQtPlatforms::Locations l = dmvtest::scratchLocations(scratch);
        // The real interface: resources beside the sources.
        l.applicationDir = dmvtest::sourcePath("Source");
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        writeFavourites();
        wrapper = std::make_unique<qml::ApplicationWrapper>(argc, argv);
        ASSERT_TRUE(wrapper->initialize());
        ASSERT_NE(wrapper->view(), nullptr);
        ASSERT_TRUE(dmvtest::waitFor([&] { return wrapper->initialized(); }, 60000)) << "never initialised";
    }
    void TearDown() override
    {
        wrapper.reset();
        platformObject.reset();
    }

    void writeFavourites()
    {
        proto::core::ApplicationData record;
        int id = 0;
        for (const FavouritePath& path : kFavouritePaths) {
            proto::core::FavoriteMaterial* stored = record.add_favorite_materials();
            stored->set_id("imported_" + std::to_string(id++));
            stored->mutable_overlaycolor()->set_x(255);
            stored->mutable_overlaycolor()->set_y(255);
            stored->mutable_overlaycolor()->set_z(255);
            stored->mutable_overlaycolorindexes()->set_x(0);
            stored->mutable_overlaycolorindexes()->set_y(0);
            stored->set_imported(true);
            stored->set_filepath(path.stored);
        }
        ASSERT_TRUE(platform::FileHelper::writeFile(platformObject->getBackupPath() + "/application.data",
                                                    record.SerializeAsString()));
    }

    // Runs events until the window reports the geometry.
    bool settlesAt(const QRect& geometry)
    {
        return dmvtest::waitFor([&] { return wrapper->view()->geometry() == geometry; }, 3000);
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<qml::ApplicationWrapper> wrapper;
    int argc = 1;
    char name[8] = "domovia";
    char* argv[2] = {name, nullptr};
};

TEST_F(ApplicationWrapperWindowTest, ImportedFavouritesShowTheirFileNamesAndGiveThemBack)
{
    const QList<QObject*> favourites = wrapper->getFavoritesMaterials();
    ASSERT_EQ(favourites.size(), static_cast<int>(std::size(kFavouritePaths)));
    for (int i = 0; i < favourites.size(); ++i) {
        const FavouritePath& expected = kFavouritePaths[i];
        const QString shown = favourites[i]->property("fileName").toString();
        EXPECT_EQ(shown, expected.shown) << i;
        EXPECT_EQ(qml::toUtf8(shown), expected.back) << i;
    }
    qDeleteAll(favourites);
}

TEST_F(ApplicationWrapperWindowTest, DefaultWallSizesKeepToTheirBoundsAndIgnoreNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* property;
        const char* signal;
        float written, read;
    };
    const Case cases[] = {
        {"defaultWallThickness", SIGNAL(onDefaultWallThicknessChanged(float)), 0.01f, 0.05f},
        {"defaultWallThickness", SIGNAL(onDefaultWallThicknessChanged(float)), 1.5f, 1.0f},
        {"defaultWallThickness", SIGNAL(onDefaultWallThicknessChanged(float)), 0.2f, 0.2f},
        {"defaultWallThickness", SIGNAL(onDefaultWallThicknessChanged(float)), -inf, 0.05f},
        {"defaultWallThickness", SIGNAL(onDefaultWallThicknessChanged(float)), inf, 1.0f},
        {"defaultWallHeight", SIGNAL(onDefaultWallHeightChanged(float)), 0.1f, 0.3f},
        {"defaultWallHeight", SIGNAL(onDefaultWallHeightChanged(float)), 7.0f, 5.0f},
        {"defaultWallHeight", SIGNAL(onDefaultWallHeightChanged(float)), 2.5f, 2.5f},
    };
    // The interface opens the start-up project a frame after its busy cover shows.
    ASSERT_TRUE(dmvtest::waitFor([&] { return wrapper->defaultWallThickness() > 0.0f; }, 20000))
        << "no architecture to hold the sizes";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + std::to_string(c.written));
        QSignalSpy changed(wrapper.get(), c.signal);
        // As QML writes it: through the property.
        ASSERT_TRUE(wrapper->setProperty(c.property, c.written));
        EXPECT_FLOAT_EQ(wrapper->property(c.property).toFloat(), c.read);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_FLOAT_EQ(changed.at(0).at(0).toFloat(), c.read);

        const float before = wrapper->property(c.property).toFloat();
        QSignalSpy ignored(wrapper.get(), c.signal);
        wrapper->setProperty(c.property, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(ignored.count(), 0);
        EXPECT_FLOAT_EQ(wrapper->property(c.property).toFloat(), before);
    }
}

// A plan from a picture: the working copy goes once the plan is laid, a picture given from
// anywhere else stays the user's, and one declaring 23000 x 23000 pixels is refused undecoded.
TEST_F(ApplicationWrapperWindowTest, APlanFromAPictureDeletesOnlyItsOwnCopy)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    const auto hasPlan = [] {
        const core::ArchitectureSite* site = core::ArchitectureSiteManager::instance()->getCurrentArchitectureSite();
        return site && site->getActiveStorey() && site->getActiveStorey()->getPlan();
    };
    qml::ImageSelectionWrapper selector;
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString own = QString::fromStdString(scratch.file("plan.png"));
    ASSERT_TRUE(picture.save(own));

    QString copy;
    float ratio = 0.0f;
    QObject::connect(&selector, &qml::ImageSelectionWrapper::imageProcessed, [&](const QString& img, float r) {
        copy = img;
        ratio = r;
    });
    selector.processImage(own);
    EXPECT_FLOAT_EQ(ratio, 2.0f);
    const QString working = QString(copy).remove(QStringLiteral("file:///"));
    ASSERT_TRUE(QFile::exists(working));
    // Handed the picture itself rather than the working copy: the plan is laid, the file stays.
    EXPECT_TRUE(selector.createPlan("file:///" + own, 10.0f, 5.0f));
    EXPECT_TRUE(QFile::exists(own)) << "the user's picture was deleted";
    EXPECT_TRUE(hasPlan());
    EXPECT_TRUE(selector.createPlan(copy, 10.0f, 5.0f));
    EXPECT_FALSE(QFile::exists(working));
    EXPECT_TRUE(QFile::exists(own));

    const QString huge = QString::fromStdString(scratch.file("huge.png"));
    ASSERT_TRUE(platform::FileHelper::writeFile(huge.toStdString(), dmvtest::hugeBlackPng(23000, 23000)));
    dmvtest::LogCapture log;
    selector.processImage(huge);
    EXPECT_TRUE(std::isnan(ratio));
    EXPECT_TRUE(log.contains(Logger::ERROR, "refused: it declares 23000 x 23000 pixels"));
    EXPECT_FALSE(selector.createPlan("file:///" + huge, 10.0f, 5.0f));
    EXPECT_TRUE(QFile::exists(huge));
}

// What the interface asks of a drag over the view: whether a material or an object is dragged,
// and to end it; the abort takes the dragged object back.
TEST_F(ApplicationWrapperWindowTest, TheDragOverTheViewIsToldAndAbortedWithoutTrace)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    core::GUIManager* gui = wrapper->core()->getGUIManager();
    core::GUIInteractionComponent* interaction = gui ? gui->getInteractionComponent() : nullptr;
    ASSERT_NE(interaction, nullptr);
    const arch::Storey* storey = core::ArchitectureSiteManager::instance()->getCurrentArchitectureSite()->getActiveStorey();
    ASSERT_NE(storey, nullptr);
    core::DatabaseManager::MaterialInformation material;
    material.id = "paint_taupe";
    core::DatabaseManager::ObjectInformation chair;
    chair.id = "chair";
    chair.constraintType = arch::Object::FreeStanding;
    struct Case {
        const char* dataType;
        core::DragPayload payload;
        bool material;
    } const cases[] = {
        {"Material", core::MaterialDrag{material, false}, true},
        {"Object", core::ObjectDrag{chair}, false},
    };
    const engine3D::GUIPositions at = engine3D::GUIPositions::unrelocated({200, 200}, {0.5f, 0.5f}, {200.0f, 200.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        EXPECT_FALSE(wrapper->isDraggingMaterial());
        EXPECT_FALSE(wrapper->isDraggingObject());
        const std::size_t objects = storey->getObjects().size();
        engine3D::GUIDragAndDropEvent enter(engine3D::DragEnter, at, c.dataType,
                                            core::SharedDragPayload(std::make_shared<const core::DragPayload>(c.payload)));
        interaction->onDragEnter(enter);
        EXPECT_EQ(wrapper->isDraggingMaterial(), c.material);
        EXPECT_EQ(wrapper->isDraggingObject(), !c.material);
        wrapper->abortDrag();
        EXPECT_FALSE(wrapper->isDraggingMaterial());
        EXPECT_FALSE(wrapper->isDraggingObject());
        EXPECT_FALSE(wrapper->core()->hasCommandGroup());
        EXPECT_EQ(storey->getObjects().size(), objects);
    }
}

TEST_F(ApplicationWrapperWindowTest, LeavingFullscreenRestoresFlagsGeometryAndState)
{
    qml::DMVDeclarativeView* view = wrapper->view();
    QScreen* screen = view->screen();
    ASSERT_NE(screen, nullptr);
    core::Settings* settings = core::Settings::instance();
    ASSERT_NE(settings, nullptr);

    struct Case {
        const char* name;
        QRect geometry;
        Qt::WindowState state;
    };
    const Case cases[] = {{"normal", QRect(120, 90, 900, 640), Qt::WindowNoState},
                          {"maximized", QRect(60, 40, 800, 500), Qt::WindowMaximized}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setWindowState(Qt::WindowNoState);
        view->setGeometry(c.geometry);
        ASSERT_TRUE(settlesAt(c.geometry));
        view->setWindowState(c.state);
        // Lets the window system answer the state change before it is read.
        dmvtest::waitFor([] { return false; }, 200);
        const Qt::WindowFlags flags = view->flags();
        const QRect geometry = view->geometry();
        const Qt::WindowStates state = view->windowState();
        ASSERT_EQ(state, c.state);

        wrapper->enterFullscreen();
        EXPECT_TRUE(settlesAt(screen->geometry())) << "fullscreen at " << view->geometry().x() << ","
                                                   << view->geometry().y() << " " << view->width() << "x"
                                                   << view->height();
        EXPECT_TRUE(view->flags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(settings->isWindowFullscreen());

        wrapper->leaveFullscreen();
        EXPECT_TRUE(settlesAt(geometry)) << "back at " << view->geometry().x() << "," << view->geometry().y()
                                         << " " << view->width() << "x" << view->height();
        EXPECT_EQ(view->flags(), flags);
        EXPECT_EQ(view->windowState(), state);
        EXPECT_TRUE(view->isVisible());
        EXPECT_FALSE(settings->isWindowFullscreen());
    }
}

} // namespace
