// The application object started in this process as the program starts it: its window, the
// real interface and an initialised editor core.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QImage>
#include <QImageWriter>
#include <QUrl>
#include <QScreen>
#include <QSignalSpy>
#include <QVariant>

#include <cmath>
#include <functional>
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
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Interaction/DragAndDrop.h"
#include "Core/Projects/Project.h"
#include "Core/Interaction/DragPayload.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolManager.h"
#include "Engine3D/GUI/GUIEvent.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/ImageSelectionWrapper.h"
#include "GUI_QML/MainWindow.h"
#include "GUI_QML/StartupSequence.h"
#include "GUI_QML/QtText.h"
#include "Math/math.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An imported favourite's file path as stored, the name QML shows and the bytes QML gives back.
struct FavouritePath {
    std::string stored;
    QString shown;
    // Equal to the stored bytes when those are UTF-8. The Latin-1 name comes back re-encoded: the
    // single byte e9 becomes c3 a9.
    std::string back;
};

// The order counts: writeFavourites() stores the entries in this order and the test compares the
// favourites by position.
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

// Starts a whole program for each test: the platform object on a scratch folder first, then the
// application wrapper on top of it. Tests begin once the editor core is initialised, but the
// start-up project may still be on its way, so those that need it wait for it themselves.
class ApplicationWrapperWindowTest : public ::testing::Test {
protected:
    // A failed ASSERT in here makes gtest skip the test body, so the tests can use the wrapper
    // without checking it.
    void SetUp() override
    {
        platform::PlatformSpecificationsQtPlatforms::Locations l = dmvtest::scratchLocations(scratch);
        // The real interface: resources beside the sources.
        l.applicationDir = dmvtest::sourcePath("Source");
        // Called before the platform object is built, since that takes the locations in its
        // constructor. SetUp() runs after construction, so an override in a derived fixture is
        // reached.
        adjust(l);
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        // Stands between the two starts: it needs the backup path from the platform object, and
        // the record has to be on disk before the wrapper starts and loads the favourites.
        writeFavourites();
        wrapper = std::make_unique<qml::ApplicationWrapper>(argc, argv);
        ASSERT_TRUE(wrapper->initialize());
        ASSERT_NE(wrapper->view(), nullptr);
        // initialize() returns before the core is ready; the rest happens while waitFor() runs
        // events, for up to a minute.
        ASSERT_TRUE(dmvtest::waitFor([&] { return wrapper->initialized(); }, 60000)) << "never initialised";
    }
    // Takes things down in the reverse of their start: the wrapper goes while the platform object
    // still exists. The scratch folder is a member and goes after both.
    void TearDown() override
    {
        wrapper.reset();
        platformObject.reset();
    }
    virtual void adjust(platform::PlatformSpecificationsQtPlatforms::Locations&) {}

    void writeFavourites()
    {
        proto::core::ApplicationData record;
        int id = 0;
        for (const FavouritePath& path : kFavouritePaths) {
            proto::core::FavoriteMaterial* stored = record.add_favorite_materials();
            // Gives the ids imported_0, imported_1 and so on, so that no two favourites share one.
            stored->set_id("imported_" + std::to_string(id++));
            stored->mutable_overlaycolor()->set_x(255);
            stored->mutable_overlaycolor()->set_y(255);
            stored->mutable_overlaycolor()->set_z(255);
            stored->mutable_overlaycolorindexes()->set_x(0);
            stored->mutable_overlaycolorindexes()->set_y(0);
            stored->set_imported(true);
            // The bytes go in unconverted, including the name that is not valid UTF-8.
            stored->set_filepath(path.stored);
        }
        ASSERT_TRUE(platform::FileHelper::writeFile(platformObject->getBackupPath() + "/application.data",
                                                    record.SerializeAsString()));
    }

    // A picture of the user's in the scratch folder, as the plan dialog would be given one.
    QString userPicture(const std::string& fileName)
    {
        // Twice as wide as high: the tests rely on the ratio of 2 and on the 1024 by 512 that
        // scaling makes of it.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = QString::fromStdString(scratch.file(fileName));
        // An empty path tells the caller that saving failed, which is why callers assert that it
        // is not empty.
        return picture.save(path) ? path : QString();
    }

    // Runs events until the window reports the geometry.
    bool settlesAt(const QRect& geometry)
    {
        return dmvtest::waitFor([&] { return wrapper->view()->geometry() == geometry; }, 3000);
    }

    // Declared first and therefore destroyed last, after everything that keeps files in it.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<qml::ApplicationWrapper> wrapper;
    // The arguments are members so that they stay valid as long as the wrapper, as Qt demands of
    // what its application classes are given. A test that starts a second wrapper passes the same
    // ones.
    int argc = 1;
    char name[8] = "domovia";
    // Ends with a null pointer, as the argument list of main() does.
    char* argv[2] = {name, nullptr};
};

TEST_F(ApplicationWrapperWindowTest, ImportedFavouritesShowTheirFileNamesAndGiveThemBack)
{
    const QList<QObject*> favourites = wrapper->getFavoritesMaterials();
    // Must stop the test on a mismatch, because the loop uses the same index in both lists.
    ASSERT_EQ(favourites.size(), static_cast<int>(std::size(kFavouritePaths)));
    for (int i = 0; i < favourites.size(); ++i) {
        const FavouritePath& expected = kFavouritePaths[i];
        const QString shown = favourites[i]->property("fileName").toString();
        EXPECT_EQ(shown, expected.shown) << i;
        // Goes the way back from the shown name to bytes, as happens when QML returns it.
        EXPECT_EQ(qml::toUtf8(shown), expected.back) << i;
    }
    // The list holds objects that the caller has to delete.
    qDeleteAll(favourites);
}

TEST_F(ApplicationWrapperWindowTest, DefaultWallSizesKeepToTheirBoundsAndIgnoreNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // Property and signal are given as text because the loop picks them at run time; SIGNAL()
        // makes the form that QSignalSpy takes.
        const char* property;
        const char* signal;
        float written, read;
    };
    // The thickness is held between 0.05 and 1.0 and the height between 0.3 and 5.0. Infinities
    // are clamped like other numbers: minus infinity gives the lower bound, plus infinity the
    // upper.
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
        // Set up before the write so that it catches the signal. The setProperty() below returns
        // false for a property the class does not declare, so a misspelt name ends the test.
        QSignalSpy changed(wrapper.get(), c.signal);
        // As QML writes it: through the property.
        ASSERT_TRUE(wrapper->setProperty(c.property, c.written));
        EXPECT_FLOAT_EQ(wrapper->property(c.property).toFloat(), c.read);
        ASSERT_EQ(changed.count(), 1);
        // The signal must carry the value kept, not the one written: 1.5 for the thickness is
        // announced as 1.0.
        EXPECT_FLOAT_EQ(changed.at(0).at(0).toFloat(), c.read);

        // NaN compares false with both bounds and so has no place in the range; unlike infinity it
        // must change nothing and send no signal.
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
    // The start-up project opens some time after initialisation, and a plan needs the active
    // storey of its site.
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    // The site, its active storey and the plan may each be missing, so they are asked in turn.
    const auto hasPlan = [] {
        const core::ArchitectureSite* site = core::ArchitectureSiteManager::instance()->getCurrentArchitectureSite();
        return site && site->getActiveStorey() && site->getActiveStorey()->getPlan();
    };
    qml::ImageSelectionWrapper selector;
    const QString own = userPicture("plan.png");
    ASSERT_FALSE(own.isEmpty());

    QString copy;
    float ratio = 0.0f;
    // Sender and receiver share a thread, so the lambda runs inside processImage() and both
    // variables are set when that returns.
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
    // The same call with the working copy: this time the file it was given is deleted once the
    // plan is laid.
    EXPECT_TRUE(selector.createPlan(copy, 10.0f, 5.0f));
    EXPECT_FALSE(QFile::exists(working));
    EXPECT_TRUE(QFile::exists(own));

    const QString huge = QString::fromStdString(scratch.file("huge.png"));
    // 23000 x 23000 is 529 million pixels, about 2.1 GB at four bytes each, so the size must be
    // judged from the header before anything is decoded.
    ASSERT_TRUE(platform::FileHelper::writeFile(huge.toStdString(), dmvtest::hugeBlackPng(23000, 23000)));
    dmvtest::LogCapture log;
    selector.processImage(huge);
    // A refusal is announced through the same signal with NaN as the ratio; the value from the
    // first picture, 2, is replaced.
    EXPECT_TRUE(std::isnan(ratio));
    EXPECT_TRUE(log.contains(Logger::ERROR, "refused: it declares 23000 x 23000 pixels"));
    // createPlan() has to refuse by itself as well, since it can be handed a path that
    // processImage() turned down.
    EXPECT_FALSE(selector.createPlan("file:///" + huge, 10.0f, 5.0f));
    EXPECT_TRUE(QFile::exists(huge));
}

// A picture the user keeps in the program's temporary folder, under the name its working copy
// would once have taken: it is read, never written over nor deleted.
TEST_F(ApplicationWrapperWindowTest, APictureInTheTemporaryFolderSurvivesItsPlanByteForByte)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    // Larger than the 1024 by 1024 frame of the working copy, so a write over the original would
    // change its size as well as its bytes.
    QImage picture(2048, 1024, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString own = QString::fromStdString(platformObject->getTempPath()) + "/plan.png";
    ASSERT_TRUE(picture.save(own));
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept for the comparison at the end, which would also notice a file that was decoded and
    // saved again.
    const QByteArray bytes = file.readAll();
    file.close();

    qml::ImageSelectionWrapper selector;
    QString copy;
    QObject::connect(&selector, &qml::ImageSelectionWrapper::imageProcessed,
                     [&](const QString& img, float) { copy = img; });
    // Passed as a file URL here, where other tests pass a plain path; both forms have to work.
    selector.processImage(QUrl::fromLocalFile(own));
    const QString working = QString(copy).remove(QStringLiteral("file:///"));
    // Compares absolute paths, so two spellings of one path cannot pass for two files.
    EXPECT_NE(QFileInfo(working).absoluteFilePath(), QFileInfo(own).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(working).fileName().endsWith(".png")) << working.toStdString();
    // 2048 by 1024 is halved to fit the frame, keeping the ratio of 2.
    EXPECT_EQ(QImage(working).size(), QSize(1024, 512));
    ASSERT_TRUE(selector.createPlan(copy, 20.48f, 10.24f));
    EXPECT_FALSE(QFile::exists(working));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the user's picture was deleted";
    EXPECT_EQ(file.readAll(), bytes);
}

// Whatever stands in place of the project's "plan.png" (a link to a file of the user's, a pipe,
// a folder) is left as it is and named: no plan is laid over a picture that was not kept, and
// nothing waits on the pipe. Once the place is free the plan is laid.
TEST_F(ApplicationWrapperWindowTest, WhatStandsInThePlanPicturesPlaceIsNamedAndLeftAsItIs)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    const auto hasPlan = [] {
        const core::ArchitectureSite* site = core::ArchitectureSiteManager::instance()->getCurrentArchitectureSite();
        return site && site->getActiveStorey() && site->getActiveStorey()->getPlan();
    };
    // Without this a plan already in the start-up project would make the checks in the loop fail
    // for the wrong reason.
    ASSERT_FALSE(hasPlan());
    // Where the open project keeps the picture of its plan. The test puts the obstacles exactly
    // here.
    const std::string place = core::ProjectManager::getInstance()->getCurrentProject()->getBackupLocation() + "/plan.png";
    const std::string outside = scratch.file("mine.png");
    const QString own = userPicture("picked.png");
    ASSERT_FALSE(own.isEmpty());
    qml::ImageSelectionWrapper selector;
    QString copy;
    QObject::connect(&selector, &qml::ImageSelectionWrapper::imageProcessed, [&](const QString& img, float) { copy = img; });
    // damage puts the obstacle in place and returns whether that worked; said is a part of the
    // message that must name it.
    const struct {
        const char* what;
        std::function<bool()> damage;
        const char* said;
    } cases[] = {
        {"a link", [&] { return ::symlink(outside.c_str(), place.c_str()) == 0; }, "plan.png is a link"},
        {"a pipe", [&] { return ::mkfifo(place.c_str(), 0600) == 0; }, "plan.png is not a plain file"},
        {"a folder", [&] { return QDir().mkpath(QString::fromStdString(place)); }, "plan.png is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each round, so that the link has a real target and the comparison below
        // starts from known bytes.
        ASSERT_TRUE(platform::FileHelper::writeFile(outside, "the user's own picture"));
        ASSERT_TRUE(c.damage());
        // Something reads the pipe, so that a write into it would not wait but land there.
        const int reader = platform::FileHelper::entryAt(place) == platform::FileHelper::EEntry::Other
            ? ::open(place.c_str(), O_RDONLY | O_NONBLOCK)
            : -1;
        const std::string projectFolder = place.substr(0, place.rfind('/'));
        // Taken after the obstacle is in place, so the comparison at the end of the round shows
        // both that it is still there and that no partial file was left beside it.
        const auto before = dmvtest::entriesBelow(projectFolder);
        selector.processImage(own);
        EXPECT_FALSE(selector.createPlan(copy, 10.0f, 5.0f));
        EXPECT_NE(selector.failure().indexOf(c.said), -1) << selector.failure().toStdString();
        EXPECT_FALSE(hasPlan());
        if (reader >= 0) {
            char byte;
            // An empty pipe gives 0 when no writer has it open and -1 when one has; a result of 1
            // means that a byte of the picture landed in it.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the pipe";
            ::close(reader);
        }
        EXPECT_EQ(dmvtest::entriesBelow(projectFolder), before);
        std::string mine;
        EXPECT_TRUE(platform::FileHelper::readFile(outside, mine));
        EXPECT_EQ(mine, "the user's own picture");
        // isDir() follows links, but the link here points to a file, so it goes to unlink(), which
        // removes the link and not its target. The place must be free again before the next
        // obstacle can be made.
        ASSERT_TRUE(QFileInfo(QString::fromStdString(place)).isDir() ? QDir(QString::fromStdString(place)).removeRecursively()
                                                                     : ::unlink(place.c_str()) == 0);
    }
    selector.processImage(own);
    EXPECT_TRUE(selector.createPlan(copy, 10.0f, 5.0f));
    // The last attempt in the loop failed, so this shows that a success clears the old message.
    EXPECT_TRUE(selector.failure().isEmpty());
    EXPECT_TRUE(hasPlan());
    EXPECT_EQ(platform::FileHelper::entryAt(place), platform::FileHelper::EEntry::File);
    // The working copy's size: the picture scaled into 1024 by 1024.
    EXPECT_EQ(QImage(QString::fromStdString(place)).size(), QSize(1024, 512));
}

// The library under a data folder whose name is not UTF-8 (a Latin-1 "é"): a plan from a picture
// keeps its picture in the open project's own folder, where the scene finds it.
class ApplicationWrapperUnderLatin1Data : public ApplicationWrapperWindowTest {
protected:
    // Replaces the data folder before the platform object is built, so the whole run, from the
    // favourites to the project, works below it.
    void adjust(platform::PlatformSpecificationsQtPlatforms::Locations& l) override
    {
        l.dataFolder = scratch.file("donn\xe9es");
    }
};

TEST_F(ApplicationWrapperUnderLatin1Data, APlanPictureLiesInTheOpenProjectsOwnFolder)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    const std::string folder = core::ProjectManager::getInstance()->getCurrentProject()->getBackupLocation();
    // A starts-with test: the project must really lie under the odd folder, or the checks below
    // would prove nothing.
    ASSERT_EQ(folder.compare(0, scratch.file("donn\xe9es").size(), scratch.file("donn\xe9es")), 0) << folder;
    const QString own = userPicture("picked.png");
    ASSERT_FALSE(own.isEmpty());
    qml::ImageSelectionWrapper selector;
    QString copy;
    QObject::connect(&selector, &qml::ImageSelectionWrapper::imageProcessed, [&](const QString& img, float) { copy = img; });
    selector.processImage(own);
    ASSERT_TRUE(selector.createPlan(copy, 10.0f, 5.0f)) << selector.failure().toStdString();
    EXPECT_EQ(platform::FileHelper::entryAt(folder + "/plan.png"), platform::FileHelper::EEntry::File);
    // These three bytes are U+FFFD in UTF-8, which Qt puts in place of bytes it cannot decode. A
    // path holding them would show that a name went through a QString with loss and made a second
    // folder beside the real one.
    for (const auto& [path, kind] : dmvtest::entriesBelow(scratch.path()))
        EXPECT_EQ(path.find("\xef\xbf\xbd"), std::string::npos) << path;
}

// A JPEG decodes with its lower part grey when cut short: a picture without its end is refused
// and said to be incomplete, one with bytes after its end is whole.
TEST_F(ApplicationWrapperWindowTest, ACutJpegIsSaidToBeIncompleteAndLaysNoPlan)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    // Returns the plan itself or null, whichever of site, storey and plan is missing.
    const auto plan = []() -> const arch::Plan* {
        const core::ArchitectureSite* site = core::ArchitectureSiteManager::instance()->getCurrentArchitectureSite();
        return site && site->getActiveStorey() ? site->getActiveStorey()->getPlan() : nullptr;
    };
    // A picture with detail, so that its scans hold bytes worth cutting.
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, (x * y) % 256, y % 256));
    // Encodes the same picture in either form. A progressive file holds several scans and so has
    // more than one place where a cut can fall between complete parts.
    const auto jpeg = [&](bool progressive) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(writer.write(picture));
        return bytes;
    };
    const QByteArray baseline = jpeg(false);
    const QByteArray progressive = jpeg(true);
    // A thumbnail in a segment of its own after the start marker, as cameras write one: its
    // own end marker lies early in the file.
    QByteArray thumbnail;
    {
        QBuffer buffer(&thumbnail);
        buffer.open(QIODevice::WriteOnly);
        picture.scaled(64, 48).save(&buffer, "JPEG");
    }
    // The length is given because the text contains zero bytes, at which the constructor would
    // otherwise stop.
    const QByteArray segment = QByteArray("Exif\0\0", 6) + thumbnail;
    // The length field of a JPEG segment counts its own two bytes but not the marker before it.
    const int length = segment.size() + 2;
    // Puts the segment between the two bytes of the start marker and the rest of the picture:
    // marker ff e1, then the length with its high byte first, then the contents.
    const QByteArray withThumbnail = baseline.left(2) + QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff)
                                     + segment + baseline.mid(2);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool whole;
    };
    // The cut with a thumbnail keeps 4 + length bytes, which is the start marker, the segment's
    // marker and the whole segment, plus half a picture. It therefore contains a complete end
    // marker, the thumbnail's, and a search for just any end marker would call it whole. The end
    // marker of the picture proper is its last two bytes.
    const Case cases[] = {
        {"cut to half", baseline.left(baseline.size() / 2), false},
        {"progressive, cut to half", progressive.left(progressive.size() / 2), false},
        {"only its end marker missing", baseline.left(baseline.size() - 2), false},
        {"cut after a thumbnail's end", withThumbnail.left(4 + length + baseline.size() / 2), false},
        {"cut within its header", baseline.left(40), false},
        {"whole", baseline, true},
        {"progressive, whole", progressive, true},
        {"whole with a thumbnail", withThumbnail, true},
        {"whole, bytes after its end", baseline + QByteArray(300, '\0'), true},
    };
    qml::ImageSelectionWrapper selector;
    float ratio = 0.0f;
    QString copy;
    QObject::connect(&selector, &qml::ImageSelectionWrapper::imageProcessed, [&](const QString& img, float r) {
        copy = img;
        ratio = r;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QString::fromStdString(scratch.file("photo.jpg"));
        ASSERT_TRUE(platform::FileHelper::writeFile(path.toStdString(), c.bytes.toStdString()));
        // Made anew for each case, so a message from an earlier cut picture is not counted.
        dmvtest::LogCapture log;
        selector.processImage(path);
        EXPECT_EQ(selector.incomplete(), !c.whole);
        EXPECT_EQ(std::isnan(ratio), !c.whole);
        EXPECT_EQ(log.contains(Logger::ERROR, "is cut short"), !c.whole);
        // Handed the picture itself, the plan is refused all the same (the cut cases come first,
        // before any plan).
        EXPECT_EQ(selector.createPlan("file:///" + path, 6.4f, 4.8f), c.whole);
        // Asked again because createPlan() examines the picture itself and must come to the same
        // verdict.
        EXPECT_EQ(selector.incomplete(), !c.whole);
        EXPECT_EQ(plan() != nullptr, c.whole);
        EXPECT_TRUE(QFile::exists(path));
        // Giving the picture itself has not used up the working copy, which must still lay a plan.
        if (c.whole)
            EXPECT_TRUE(selector.createPlan(copy, 6.4f, 4.8f));
    }
}

// What the interface asks of a drag over the view: whether a material or an object is dragged,
// and to end it; the abort takes the dragged object back.
TEST_F(ApplicationWrapperWindowTest, TheDragOverTheViewIsToldAndAbortedWithoutTrace)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    // Checked for null in two steps, so a missing manager ends in the assertion below rather than
    // a crash.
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
    // dataType and payload have to agree, as the event carries both; material tells which of the
    // two questions must be answered with yes.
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
        // Counted before the drag enters, so an object that the drag adds to the storey and the
        // abort leaves there would show.
        const std::size_t objects = storey->getObjects().size();
        engine3D::GUIDragAndDropEvent enter(engine3D::DragEnter, at, c.dataType,
                                            core::SharedDragPayload(std::make_shared<const core::DragPayload>(c.payload)));
        // Given straight to the interaction component, without a real drag by the window system.
        interaction->onDragEnter(enter);
        EXPECT_EQ(wrapper->isDraggingMaterial(), c.material);
        EXPECT_EQ(wrapper->isDraggingObject(), !c.material);
        wrapper->abortDrag();
        EXPECT_FALSE(wrapper->isDraggingMaterial());
        EXPECT_FALSE(wrapper->isDraggingObject());
        // A group left open would take in the commands that follow, so the abort has to close it.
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
    // The geometry is set before the state, so in the second case the window is maximised from a
    // known normal size.
    const Case cases[] = {{"normal", QRect(120, 90, 900, 640), Qt::WindowNoState},
                          {"maximized", QRect(60, 40, 800, 500), Qt::WindowMaximized}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns to the plain state first; a window still maximised from another round might not
        // take the geometry.
        view->setWindowState(Qt::WindowNoState);
        view->setGeometry(c.geometry);
        ASSERT_TRUE(settlesAt(c.geometry));
        view->setWindowState(c.state);
        // Lets the window system answer the state change before it is read.
        dmvtest::waitFor([] { return false; }, 200);
        // Recorded after the wait and not taken from the table: a maximised window has the size
        // the window system gave it, and that is what must come back.
        const Qt::WindowFlags flags = view->flags();
        const QRect geometry = view->geometry();
        const Qt::WindowStates state = view->windowState();
        ASSERT_EQ(state, c.state);

        wrapper->enterFullscreen();
        EXPECT_TRUE(settlesAt(screen->geometry())) << "fullscreen at " << view->geometry().x() << ","
                                                   << view->geometry().y() << " " << view->width() << "x"
                                                   << view->height();
        EXPECT_TRUE(view->flags().testFlag(Qt::FramelessWindowHint));
        // The setting has to follow the window in both directions, so it is checked again after
        // leaving.
        EXPECT_TRUE(settings->isWindowFullscreen());

        wrapper->leaveFullscreen();
        EXPECT_TRUE(settlesAt(geometry)) << "back at " << view->geometry().x() << "," << view->geometry().y()
                                         << " " << view->width() << "x" << view->height();
        // Fullscreen adds the frameless flag, so comparing all flags shows that it was taken off
        // and that no other was lost.
        EXPECT_EQ(view->flags(), flags);
        EXPECT_EQ(view->windowState(), state);
        EXPECT_TRUE(view->isVisible());
        EXPECT_FALSE(settings->isWindowFullscreen());
    }
}

// An archive the system hands to the running window is imported and opened at once; one the
// importer refuses is said why, and the open project stays.
TEST_F(ApplicationWrapperWindowTest, AFileOpenRequestWhileRunningImportsTheArchiveOrSaysWhyNot)
{
    core::ProjectManager* library = core::ProjectManager::getInstance();
    ASSERT_TRUE(dmvtest::waitFor([&] { return library->getCurrentProject(); }, 20000));
    // Found by its name in the root context, as the interface finds it. The cast gives null when
    // the name is missing or holds another type.
    auto* startup = qvariant_cast<qml::StartupSequence*>(wrapper->view()->rootContext()->contextProperty("startup"));
    ASSERT_NE(startup, nullptr);
    const std::string whole = scratch.file("house.dmva");
    // The archive is packed from a project in the resources, so the good case has real contents.
    ASSERT_TRUE(platform::FileHelper::zipDirectory(whole, dmvtest::sourcePath("Resources/Projects/Allterran/0"), ""));
    std::string bytes;
    ASSERT_TRUE(platform::FileHelper::readFile(whole, bytes));
    const std::string cut = scratch.file("cut.dmva");
    // A ZIP archive keeps its directory at the end, so the first half has entries but no
    // directory.
    ASSERT_TRUE(platform::FileHelper::writeFile(cut, bytes.substr(0, bytes.size() / 2)));

    const struct {
        std::string archive;
        bool imported;
    } cases[] = {{whole, true}, {cut, false}};
    // The whole archive comes first. Its project is then the open one, and the cut archive must
    // leave it open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const int count = library->getProjectsCount();
        const core::Project* open = library->getCurrentProject();
        // Connected before the event is sent, so a refusal given at once is not missed.
        QSignalSpy refused(startup, &qml::StartupSequence::importRefused);
        QFileOpenEvent request(QString::fromStdString(c.archive));
        QCoreApplication::sendEvent(wrapper->view(), &request);
        // Ends on either outcome, so a wrong one fails in the checks below at once instead of
        // running into the time limit.
        ASSERT_TRUE(dmvtest::waitFor([&] { return !startup->busy() && (library->getProjectsCount() > count
                                                                       || refused.count() > 0); }, 20000));
        EXPECT_EQ(library->getProjectsCount(), count + (c.imported ? 1 : 0));
        EXPECT_EQ(library->getCurrentProject() != open, c.imported);
        ASSERT_EQ(refused.count(), c.imported ? 0 : 1);
        if (!c.imported) {
            // The interface gets the bare file name, without its folder, and a short reason beside
            // it.
            EXPECT_EQ(refused.at(0).at(0).toString(), "cut.dmva");
            EXPECT_EQ(refused.at(0).at(1).toString(), "damaged");
        }
    }
}

// What QML hands the application object reaches the core: the hidden chips as the core keeps
// them, and the overlay colour with its picker indexes as a tinted material drag takes them.
TEST_F(ApplicationWrapperWindowTest, ChipsAndTheOverlayColourAreTheCores)
{
    core::Application* core = wrapper->core();
    ASSERT_NE(core, nullptr);
    // The steps build on each other, and hidden is the full list after each. Hiding a chip twice
    // must not list it twice, and showing one that was not hidden changes nothing.
    const struct {
        const char* chip;
        bool display;
        QStringList hidden;
    } steps[] = {
        {"wallTip", false, {"wallTip"}},
        {"wallTip", false, {"wallTip"}},
        {"roomTip", false, {"wallTip", "roomTip"}},
        {"wallTip", true, {"roomTip"}},
        {"unknownTip", true, {"roomTip"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.chip) + (step.display ? " shown" : " hidden"));
        QSignalSpy changed(wrapper.get(), SIGNAL(chipsToHideChanged()));
        wrapper->displayChip(step.chip, step.display);
        // One signal for each call, even for the steps that leave the list as it was.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(wrapper->property("chipsToHide").toStringList(), step.hidden);
        // Asks the core directly, so a list kept in the wrapper alone would not pass.
        EXPECT_EQ(core->isChipHidden(step.chip), !step.display);
    }

    // The colour QML picked, then a drag of a material tinted with it.
    QSignalSpy coloured(wrapper.get(), SIGNAL(overlayColorChanged()));
    ASSERT_TRUE(wrapper->setProperty("overlayColor", QColor(51, 102, 153)));
    // The same colour again: the property signals each write, so the count is 2.
    ASSERT_TRUE(wrapper->setProperty("overlayColor", QColor(51, 102, 153)));
    EXPECT_EQ(coloured.count(), 2);
    EXPECT_EQ(wrapper->property("overlayColor").value<QColor>(), QColor(51, 102, 153));
    wrapper->setOverlayColorIndexes(QVector2D(5.0f, 6.0f));
    core::DatabaseManager::MaterialInformation record;
    record.id = "paint_white";
    core::DragAndDrop drag(core->getContext());
    // The event type MaterialOverlay goes with a payload whose second field is true, which asks
    // for the tint; the plain material drag in the test above has false there.
    engine3D::GUIDragAndDropEvent overlay(
        engine3D::DragEnter, engine3D::GUIPositions::unrelocated({0, 0}, {0.0f, 0.0f}, {0.0f, 0.0f}), "MaterialOverlay",
        core::SharedDragPayload(std::make_shared<const core::DragPayload>(core::MaterialDrag{record, true})));
    drag.onDragEnter(overlay);
    const engine3D::Material& dragged = drag.getDraggedMaterial();
    // The tint becomes part of the name: 51, 102 and 153 are 33, 66 and 99 in hexadecimal, and the
    // picker indexes 5 and 6 follow as 05 and 06. Two tints of one material thus have different
    // names.
    EXPECT_EQ(dragged.getName(), "paint_white_ovcol336699colpic05contpic06");
    const float* tint = dragged.overlayColor();
    // The channels are scaled to the range 0 to 1: 51 / 255 is 0.2, 102 / 255 is 0.4 and 153 / 255
    // is 0.6.
    EXPECT_NEAR(tint[0], 0.2f, 1e-3f);
    EXPECT_NEAR(tint[1], 0.4f, 1e-3f);
    EXPECT_NEAR(tint[2], 0.6f, 1e-3f);
    drag.abortDrag();
}

// The interface also finds the context menu in the window's context, as a face that follows
// the selection of the running editor.
TEST_F(ApplicationWrapperWindowTest, TheWindowsContextHoldsTheContextMenuOfTheSelection)
{
    ASSERT_TRUE(dmvtest::waitFor([&] { return core::ProjectManager::getInstance()->getCurrentProject(); }, 20000));
    core::ArchitectureSite* site = core::ArchitectureSiteManager::instance()->getCurrentArchitectureSite();
    ASSERT_NE(site, nullptr);
    core::Entity* entity = nullptr;
    // Takes the first entity that is not null; which one it is does not matter here.
    for (core::ElementEntity* e : site->getActiveStoreyNode()->getEntities())
        if (e && !entity)
            entity = e;
    ASSERT_NE(entity, nullptr) << "nothing in the start-up project to select";
    core::SelectionTool* selection = wrapper->core()->getToolManager()->getSelectionTool();
    ASSERT_NE(selection, nullptr);

    // Evaluated in the root context, so the name is looked up as the interface would look it up.
    QQmlExpression hasSelection(wrapper->view()->rootContext(), nullptr, "contextualMenuInterface.hasSelection");
    // Ends with nothing selected once more, to show that the answer also goes back to false.
    for (const bool selected : {false, true, false}) {
        SCOPED_TRACE(selected ? "selected" : "nothing selected");
        if (selected)
            selection->select(entity, true);
        else
            selection->clearSelection();
        const QVariant read = hasSelection.evaluate();
        // Without this an unknown name would give an invalid value, which reads as false and would
        // pass for "nothing selected".
        ASSERT_FALSE(hasSelection.hasError()) << hasSelection.error().toString().toStdString();
        EXPECT_EQ(read.toBool(), selected);
    }
}

// The open project's picture drawn again on request, and the library told to show it.
TEST_F(ApplicationWrapperWindowTest, TheThumbnailIsDrawnAgainOnRequest)
{
    core::ProjectManager* library = core::ProjectManager::getInstance();
    ASSERT_TRUE(dmvtest::waitFor([&] { return library->getCurrentProject(); }, 20000));
    // Counts the notices by which the library tells its listeners to refresh.
    struct Heard : core::ProjectManagerListener {
        int updates = 0;
        void onForceUpdate(core::ProjectManager*) override { ++updates; }
    } heard;
    library->addListener(&heard);
    const QString picture = QString::fromStdString(wrapper->core()->getCurrentProjectScenePath()) + ".bmp";
    // An old picture must go first, or the one read below might not come from this request.
    ASSERT_TRUE(!QFile::exists(picture) || QFile::remove(picture));
    wrapper->saveCurrentProjectThumbnail();
    library->removeListener(&heard);
    const QImage drawn(picture);
    ASSERT_FALSE(drawn.isNull()) << picture.toStdString();
    // The house, not a blank picture.
    EXPECT_GT(drawn.width(), 0);
    bool varies = false;
    // Looks at every fourth pixel in both directions and stops at the first that differs from the
    // top left one, which is enough to tell a drawing from a single colour.
    for (int y = 0; y < drawn.height() && !varies; y += 4)
        for (int x = 0; x < drawn.width() && !varies; x += 4)
            varies = drawn.pixel(x, y) != drawn.pixel(0, 0);
    EXPECT_TRUE(varies) << "a blank thumbnail";
    EXPECT_GT(heard.updates, 0);
}

// A first run and a new build count as an update; the build that ran last is the one the
// settings recorded when it ended.
TEST_F(ApplicationWrapperWindowTest, TheUpdatedFlagFollowsTheBuildThatRanLast)
{
    // The scratch folder is new, so no earlier build is on record.
    EXPECT_TRUE(wrapper->applicationWasJustUpdated()) << "a first run";
    const std::string settingsFile = platformObject->getBackupPath() + "/settings.proto";
    // The rounds follow one another on the same settings file. In the last one nothing is written
    // over it, so the flag is false only if the round before recorded the current build when it
    // ended.
    const struct {
        const char* recorded; // written over what the last run left; null keeps it
        bool updated;
    } runs[] = {{nullptr, false}, {"1", true}, {nullptr, false}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.recorded ? run.recorded : "as the last run left it");
        // Ending the program writes the settings, so this has to come before the file is read.
        wrapper.reset();
        proto::core::Settings stored;
        std::string bytes;
        ASSERT_TRUE(platform::FileHelper::readFile(settingsFile, bytes));
        ASSERT_TRUE(stored.ParseFromString(bytes));
        EXPECT_EQ(stored.last_build_number(), platformObject->getBuildNumber());
        if (run.recorded) {
            // Any text other than the current build number will do, to look as if another build
            // had run last.
            stored.set_last_build_number(run.recorded);
            ASSERT_TRUE(platform::FileHelper::writeFile(settingsFile, stored.SerializeAsString()));
        }
        // The platform object stays, so the new program finds the same folders and the same build
        // number.
        wrapper = std::make_unique<qml::ApplicationWrapper>(argc, argv);
        ASSERT_TRUE(wrapper->initialize());
        EXPECT_EQ(wrapper->applicationWasJustUpdated(), run.updated);
        // Settings are written only by a program that came up.
        ASSERT_TRUE(dmvtest::waitFor([&] { return wrapper->initialized(); }, 60000));
    }
}

} // namespace
