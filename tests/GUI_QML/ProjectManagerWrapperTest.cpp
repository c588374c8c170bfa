/*
 * Drives ProjectManagerWrapper and its ProjectModel against a real project library on disk,
 * checking rows, signals, paths, cloud calls, archives and card pictures. Calls go in through the
 * wrapper or the model, and results are read back through model roles, signal spies, the fixture's
 * recorded delegate and platform calls, or a fresh core::Project loaded from disk. Positions and
 * ids are different things throughout: opening a project moves it to position 0, while its id,
 * folder and UUID stay the same. Tests that hand the delegate an Architecture take it back before
 * that object leaves scope.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "Architecture/Architecture.h"
#include "Core/Application/Application.h"
#include "Core/Projects/Project.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "Platform/FileHelper.h"
#include "support/HouseFixture.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TesterMessages.h"

using qml::ProjectManagerWrapper;
using qml::ProjectModel;

namespace {

using dmvtest::TesterMessages;

// Gives each test a library of three projects, p0 to p2, and a wrapper over it. Position, id and
// the number in the UUID agree at the start and drift apart as soon as a test opens, copies, moves
// or deletes a project.
class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int id = 0; id < 3; ++id)
            f.addProject(id, "p" + std::to_string(id), "{uuid-" + std::to_string(id) + "}");
        // The projects are added first and loaded afterwards, so the wrapper built next finds a
        // library of three rows.
        f.load();
        wrapper = std::make_unique<ProjectManagerWrapper>();
    }
    void TearDown() override { wrapper.reset(); }
    // Finds the role number by reverse lookup in roleNames(), the way QML addresses roles. A name
    // that is not there gives key 0, which is Qt::DisplayRole; the model answers that with an
    // invalid QVariant, so a misspelt role shows up as an empty value and not as an error.
    QVariant role(int row, const char* name) const
    {
        ProjectModel* model = wrapper->projects();
        return model->data(model->index(row), model->roleNames().key(name));
    }

    dmvtest::LibraryFixture f;
    // Declared after the library fixture, so it is destroyed before it even without the reset in
    // TearDown.
    std::unique_ptr<ProjectManagerWrapper> wrapper;
};

} // namespace

TEST_F(WrapperTest, TheModelTesterStaysSilentThroughEveryKindOfChange)
{
    // The message list is static and can hold entries from an earlier test, so it is emptied
    // before the tester is attached. Otherwise the final comparison with an empty string could
    // fail for someone else's warnings.
    TesterMessages::messages().clear();
    TesterMessages handler;
    ProjectModel* model = wrapper->projects();
    // Warning mode makes the tester log a broken model rule and carry on, so the whole sequence
    // runs and the collected text names the failures at the end. Fatal mode would abort the
    // process at the first one.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model->rowCount(), 3);
    ASSERT_GE(wrapper->createNewProject(), 0);
    ASSERT_EQ(wrapper->copyProject(1), 1);
    ASSERT_EQ(wrapper->copyProject(0, 2), 0);
    ASSERT_TRUE(wrapper->deleteProject(3));
    ASSERT_TRUE(wrapper->setCurrentProject(3));
    // Three rows plus one new project and two copies, less one deletion, leave five, so 4 is the
    // last position and this moves the open project from the front to the very end.
    ASSERT_TRUE(f.library->changeProjectIndex(0, 4));
    ASSERT_TRUE(model->setData(model->index(2), QStringList{"a", "b"}, ProjectModel::TagsRole));
    wrapper->deleteAllProjects();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(TesterMessages::messages().join("\n").toStdString(), "");
}

TEST_F(WrapperTest, RolesReadTheLibraryAndEditsGoBackToIt)
{
    ProjectModel* model = wrapper->projects();
    EXPECT_EQ(model->roleNames().size(), 11);
    // Custom roles start right after Qt::UserRole, which is 256, so the first is 257. Pinning the
    // numbers as well as the names catches a role inserted in the middle, which would shift those
    // after it.
    EXPECT_EQ(model->roleNames().value(257), "isNewProject");
    EXPECT_EQ(model->roleNames().value(266), "isDefault");
    // 51 is 32 + 16 + 2 + 1: enabled, user-checkable, editable and selectable. The drag flag (4)
    // and the drop flag (8) are absent.
    EXPECT_EQ(int(model->flags(model->index(0))), 51);
    EXPECT_EQ(role(1, "name").toString(), "p1");
    EXPECT_EQ(role(1, "thumbnailPath").toString(), QString::fromStdString(f.root() + "/0001/project.proto.bmp"));
    EXPECT_EQ(role(0, "tags").toStringList(), QStringList());
    EXPECT_EQ(role(0, "snapshotsPath").toStringList(), QStringList());
    // Row 3 is one past the end, and the answer is an invalid value rather than a default string.
    EXPECT_FALSE(role(3, "name").isValid());
    EXPECT_FALSE(model->data(model->index(0), Qt::DisplayRole).isValid());

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model->setData(model->index(1), "Atelier", ProjectModel::NameRole));
    EXPECT_TRUE(model->setData(model->index(1), "notes", ProjectModel::DescriptionRole));
    EXPECT_TRUE(model->setData(model->index(1), false, ProjectModel::IsPublicRole));
    // The area cannot be edited through the model, and row 7 does not exist. Both calls must
    // return false and stay silent, which is why the spy counts 3 signals for five attempts.
    EXPECT_FALSE(model->setData(model->index(1), 3, ProjectModel::AreaSizeRole));
    EXPECT_FALSE(model->setData(model->index(7), "x", ProjectModel::NameRole));
    EXPECT_EQ(changed.count(), 3);
    // A second Project object loads id 1 from disk, so the checks prove that the edits were saved
    // and not merely held by the library's own object.
    core::Project reread(f.library.get());
    ASSERT_TRUE(reread.load(1));
    EXPECT_EQ(reread.getName(), "Atelier");
    EXPECT_EQ(reread.getDescription(), "notes");
    EXPECT_FALSE(reread.isPublic());

    // Exactly one row is loaded while a project is open.
    ASSERT_TRUE(wrapper->setCurrentProject(2));
    int loaded = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        loaded += role(row, "isLoaded").toBool();
    EXPECT_EQ(loaded, 1);
    // Project 2 was opened from the last row, and the loaded row is now the first: opening
    // reorders the list.
    EXPECT_TRUE(role(0, "isLoaded").toBool());
}

TEST_F(WrapperTest, OpeningAndClosingSignalTheCurrentPosition)
{
    QSignalSpy current(wrapper.get(), &ProjectManagerWrapper::currentProjectChanged);
    QSignalSpy has(wrapper.get(), &ProjectManagerWrapper::hasCurrentProjectChanged);
    ASSERT_TRUE(wrapper->setCurrentProject(2));
    ASSERT_GE(current.count(), 1);
    // The signal carries the position after the move, so opening position 2 reports 0.
    EXPECT_EQ(current.last().at(0).toInt(), 0);
    EXPECT_TRUE(has.last().at(0).toBool());
    EXPECT_EQ(wrapper->currentProject(), 0);
    // Signals from the opening are dropped so that the counts below cover the two closings alone.
    current.clear();
    has.clear();
    wrapper->closeCurrentProject();
    // Closing again with nothing open is allowed and still signals: two calls give two signals,
    // with -1 standing for no current project.
    wrapper->closeCurrentProject();
    ASSERT_EQ(current.count(), 2);
    EXPECT_EQ(current.at(0).at(0).toInt(), -1);
    EXPECT_FALSE(has.at(1).at(0).toBool());
}

TEST_F(WrapperTest, PathsAndLookupsByUuid)
{
    EXPECT_EQ(wrapper->backupLocation(), QUrl::fromLocalFile(QString::fromStdString(f.root())));
    // The folder name is the project's number padded to four digits, so 0 becomes 0000. Positions
    // outside 0 to 2 give an empty URL.
    EXPECT_EQ(wrapper->projectBackupLocation(0), QUrl::fromLocalFile(QString::fromStdString(f.root() + "/0000")));
    EXPECT_EQ(wrapper->projectBackupLocation(1), QUrl::fromLocalFile(QString::fromStdString(f.root() + "/0001")));
    EXPECT_TRUE(wrapper->projectBackupLocation(-1).isEmpty());
    EXPECT_TRUE(wrapper->projectBackupLocation(3).isEmpty());
    EXPECT_TRUE(wrapper->currentProjectBackupLocation().isEmpty());
    EXPECT_EQ(wrapper->getProjectNameByUUID("{uuid-2}"), "p2");
    // An unknown UUID is reported differently by each lookup: the text ERROR for the name, -1 for
    // the index and an empty string for the thumbnail. Callers have to test for the matching
    // value.
    EXPECT_EQ(wrapper->getProjectNameByUUID("{none}"), "ERROR");
    EXPECT_EQ(wrapper->getProjectIndexByUUID("{uuid-1}"), 1);
    EXPECT_EQ(wrapper->getProjectIndexByUUID("{none}"), -1);
    EXPECT_EQ(wrapper->getProjectThumbnailByUUID("{none}"), "");
    f.delegate.calls.clear();
    EXPECT_EQ(wrapper->getProjectThumbnailByUUID("{uuid-1}"), QString::fromStdString(f.root() + "/0001/project.proto.bmp"));
    // For a project that is not open, the lookup only returns the path. Once the project is open,
    // the same lookup also makes the delegate produce the picture at that path, which the second
    // half of this test checks.
    EXPECT_TRUE(f.delegate.calls.empty());
    ASSERT_TRUE(wrapper->setCurrentProject(1));
    f.delegate.calls.clear();
    wrapper->getProjectThumbnailByUUID("{uuid-1}");
    EXPECT_EQ(f.delegate.calls, std::vector<std::string>{"thumbnail " + f.root() + "/0001/project.proto.bmp"});
}

TEST_F(WrapperTest, CloudCallsReachThePlatform)
{
    f.platform->calls.clear();
    wrapper->uploadCurrentProjectToCloud(-1); // nothing open, no index: nothing asked
    wrapper->uploadCurrentProjectToCloud(2);
    ASSERT_TRUE(wrapper->setCurrentProject(1)); // [1, 0, 2]
    // With project 1 in front the order is [1, 0, 2]. Index -1 now means the open project, so
    // {uuid-1} goes up, and position 2 still holds {uuid-2}.
    wrapper->uploadCurrentProjectToCloud(-1);
    wrapper->uploadCurrentProjectToCloud(2);
    // Position 9 does not exist and must leave no entry in the call list. Position 1 then deletes
    // {uuid-0}, not {uuid-1}, because of the reordering.
    wrapper->deleteProjectFromCloud(9);
    wrapper->deleteProjectFromCloud(1);
    wrapper->getCloudVersion("{v}");
    wrapper->uploadProject("{u}");
    wrapper->updateProjectsFromCloud();
    EXPECT_EQ(wrapper->getCloudThumbnail("{t}"), "/cloud/{t}.png");
    EXPECT_EQ(f.platform->calls,
              (std::vector<std::string>{"upload: {uuid-2}", "upload: {uuid-1}", "upload: {uuid-2}", "delete: {uuid-0}",
                                        "version: {v}", "upload: {u}", "update:", "thumbnail: {t}"}));

    // Back to a default project: the cloud copy goes, the UUID is emptied on disk.
    f.platform->calls.clear();
    wrapper->setDefaultProject();
    EXPECT_EQ(f.platform->calls, std::vector<std::string>{"delete: {uuid-1}"});
    EXPECT_TRUE(role(0, "isDefault").toBool());
    core::Project reread(f.library.get());
    // The argument is the id, which is still 1 although the project now sits at position 0.
    ASSERT_TRUE(reread.load(1));
    EXPECT_EQ(reread.getUuid(), "");
    EXPECT_FALSE(reread.isOnCloud());

    QSignalSpy conflicts(wrapper.get(), &ProjectManagerWrapper::cloudConflictCloudDatesChanged);
    f.library->addCloudConflict("{a}", "mac", "cloud", "local");
    EXPECT_EQ(conflicts.count(), 1);
    // The four lists run in parallel, one entry per conflict, in the order of the arguments to
    // addCloudConflict. Shifting drops an entry from them, so after one conflict the project list
    // is empty again.
    EXPECT_EQ(wrapper->cloudConflictProjects(), QStringList{"{a}"});
    EXPECT_EQ(wrapper->cloudConflictDeviceNames(), QStringList{"mac"});
    EXPECT_EQ(wrapper->cloudConflictCloudDates(), QStringList{"cloud"});
    EXPECT_EQ(wrapper->cloudConflictLocalDates(), QStringList{"local"});
    wrapper->shiftCloudArrays();
    EXPECT_TRUE(wrapper->cloudConflictProjects().isEmpty());
}

// The card's area as the library shows it: the house's rooms as they are when the library
// opens, a storey built since the last read included, written into the metadata.
TEST_F(WrapperTest, TheCardTakesTheRoomsOfEveryStoreyAsTheyAreWhenShown)
{
    ASSERT_TRUE(wrapper->setCurrentProject(1));
    dmvtest::HouseFixture house;
    house.addRoom(house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true));
    f.delegate.setArchitecture(&house.architecture());
    wrapper->updateProperties();
    const float ground = house.architecture().getRoomsFloorArea();
    // The bounds are deliberately loose. The outline of 4 by 3 encloses 12, and the test asks only
    // for more than 5, so it does not depend on how much floor the walls take; exact equality is
    // checked against the architecture's own figure instead.
    ASSERT_GT(ground, 5.0f);
    EXPECT_EQ(wrapper->currentProjectAreaSize(), ground);

    // The new storey has to be selected before the next chain is added, so that the 2 by 2 room is
    // built there and not on the ground floor.
    house.useStorey(house.architecture().createStorey(3.0f));
    house.addRoom(house.addChain({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true));
    const float both = house.architecture().getRoomsFloorArea();
    ASSERT_GT(both, ground + 1.0f);
    // No updateProperties() comes between building the storey and this call, so the refresh itself
    // has to read the rooms anew. The result is then checked in the library's object, on disk and
    // through the model role.
    wrapper->refreshCurrentProjectCard();
    core::Project* project = f.library->getCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->getAreaSize(), both);
    core::Project reread(f.library.get());
    ASSERT_TRUE(reread.load(project->getId()));
    EXPECT_EQ(reread.getAreaSize(), both);
    EXPECT_EQ(role(f.library->getCurrentProjectIndex(), "areaSize").toFloat(), both);
    // The house is local and dies at the end of the test body, while the delegate lives on in the
    // fixture until after TearDown, so the pointer is withdrawn here.
    f.delegate.setArchitecture(nullptr);
}

TEST_F(WrapperTest, NameAndAreaFollowTheOpenProjectAfterEachUpdate)
{
    QSignalSpy name(wrapper.get(), &ProjectManagerWrapper::currentProjectNameChanged);
    QSignalSpy area(wrapper.get(), &ProjectManagerWrapper::currentProjectAreaSizeChanged);
    EXPECT_EQ(wrapper->currentProjectName(), "");
    EXPECT_EQ(wrapper->currentProjectAreaSize(), 0.0f);
    ASSERT_TRUE(wrapper->setCurrentProject(2));
    EXPECT_EQ(wrapper->currentProjectName(), "") << "not before the next update";
    wrapper->updateProperties();
    EXPECT_EQ(wrapper->currentProjectName(), "p2");
    // The open project is renamed at position 0, where opening it had moved it from position 2.
    f.library->renameProject(0, "Loft");
    wrapper->updateProperties();
    EXPECT_EQ(wrapper->currentProjectName(), "Loft");
    // Only real changes signal: one for the step from empty to p2 and one for p2 to Loft. The
    // updates below that leave the name alone add nothing, and closing brings the third.
    EXPECT_EQ(name.count(), 2);

    arch::Architecture architecture;
    f.delegate.setArchitecture(&architecture);
    wrapper->updateProperties();
    EXPECT_EQ(wrapper->currentProjectAreaSize(), architecture.getRoomsFloorArea());
    f.delegate.setArchitecture(nullptr);
    wrapper->updateProperties();
    EXPECT_EQ(wrapper->currentProjectAreaSize(), 0.0f);
    wrapper->closeCurrentProject();
    wrapper->updateProperties();
    EXPECT_EQ(wrapper->currentProjectName(), "");
    EXPECT_EQ(name.count(), 3);
}

TEST_F(WrapperTest, QmlReadsRolesByNameAndSeesTheForcedUpdateTwice)
{
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("projectManager", wrapper.get());
    engine.rootContext()->setContextProperty("projectsModel", wrapper->projects());
    QQmlComponent component(&engine);
    // The forced binding records each value it takes in seen. Pushing into the array changes it in
    // place without a change signal, so the binding does not trigger itself. Each label joins
    // name, default mark and tag count, which makes a project with a UUID and no tags read as
    // p0:0.
    component.setData(R"qml(
import QtQuick 2.15
Item {
    property var seen: []
    property bool forced: { var v = projectManager.forceUpdate; seen.push(v); return v }
    property int count: projectManager.getProjectsCount()
    property int rowsOfProperty: projectManager.projects.rowCount()
    Repeater {
        id: rows
        model: projectsModel
        delegate: Item { property string label: name + (isDefault ? " (default)" : "") + ":" + tags.length }
    }
    function labels() {
        var out = [];
        for (var i = 0; i < rows.count; ++i)
            out.push(rows.itemAt(i).label);
        return out.join(",");
    }
}
)qml",
                      QUrl("qrc:/wrapper-test.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    ASSERT_EQ(component.errors().size(), 0);
    QVariant labels;
    // A QML function without type annotations returns a QVariant to C++, so the return argument
    // must have that type for the call to match.
    QMetaObject::invokeMethod(root.get(), "labels", Q_RETURN_ARG(QVariant, labels));
    EXPECT_EQ(labels.toString(), "p0:0,p1:0,p2:0");
    EXPECT_EQ(root->property("rowsOfProperty").toInt(), 3);
    ASSERT_GE(wrapper->createNewProject(), 0);
    QMetaObject::invokeMethod(root.get(), "labels", Q_RETURN_ARG(QVariant, labels));
    EXPECT_EQ(labels.toString(), "p0:0,p1:0,p2:0,New project:0");

    // A project replaced behind the rows' back, as a sync brings another version in: the
    // forced update that follows shows what it holds now.
    core::Project* replaced = f.library->getProject(1);
    ASSERT_TRUE(dmvtest::writeProjectMeta(replaced->getBackupLocation(), "p1 elsewhere"));
    // Loading straight into the library's object changes the name without passing through the
    // model, so the rows have no reason to read it again until the forced update.
    ASSERT_TRUE(replaced->load(replaced->getId()));
    f.library->forceUpdate();
    const QVariantList seen = root->property("seen").toList();
    // The first entry comes from creating the item, the other two from one forced update that
    // switches the property to true and back to false. The size is asserted first because the next
    // lines index the list.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[1].toBool(), true);
    EXPECT_EQ(seen[2].toBool(), false);
    QMetaObject::invokeMethod(root.get(), "labels", Q_RETURN_ARG(QVariant, labels));
    EXPECT_EQ(labels.toString().toStdString(), "p0:0,p1 elsewhere:0,p2:0,New project:0");
}

TEST_F(WrapperTest, ArchivesGoOutAndComeBackAsNewProjects)
{
    const std::string home = f.scratch.file("home");
    // Both variables are set before the Application is created, so the settings and the proposed
    // Documents folder fall inside the scratch directory instead of the user's home.
    qputenv("HOME", QByteArray::fromStdString(home));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));
    // No application handed in: nothing can be written or read.
    EXPECT_EQ(wrapper->exportProject(1, QString()), QString());
    EXPECT_EQ(wrapper->importProject(QStringLiteral("/nowhere/a.dmva")), -1);

    auto app = std::make_unique<core::Application>();
    wrapper = std::make_unique<ProjectManagerWrapper>(nullptr, app.get());
    const std::string scene = dmvtest::emptySceneBytes();
    dmvtest::writeText(f.root() + "/0001/project.proto", scene);
    const QString out = QString::fromStdString(f.scratch.file("out"));
    QDir().mkpath(out);
    const QString written = wrapper->exportProject(1, "file://" + out + "/one");
    ASSERT_EQ(written, out + "/one.dmva");
    EXPECT_EQ(wrapper->exportProject(-1, out + "/minus"), QString());
    EXPECT_EQ(wrapper->exportProject(3, out + "/past"), QString());
    // Positions -1 and 3 must not leave even a partial file behind, so the folder holds the one
    // good archive alone.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"one.dmva"});
    EXPECT_EQ(wrapper->defaultArchivePath(1), QString::fromStdString(home) + "/Documents/p1.dmva");
    EXPECT_EQ(wrapper->defaultArchivePath(5), QString());

    ProjectModel* model = wrapper->projects();
    const int position = wrapper->importProject(written);
    ASSERT_GE(position, 0);
    EXPECT_EQ(model->rowCount(), 4);
    // Beside its original, named as its duplicate.
    EXPECT_EQ(role(position, "name").toString(), "p1 copy");
    const core::Project* copy = f.library->getProject(position);
    ASSERT_NE(copy, nullptr);
    // The import gets a UUID of its own; sharing {uuid-1} would make lookups by UUID ambiguous
    // between the original and the copy.
    EXPECT_NE(copy->getUuid(), "{uuid-1}");
    EXPECT_EQ(dmvtest::readText(copy->getBackupLocation() + "/project.proto"), scene);

    // Refused archives leave the library as it was.
    dmvtest::writeText(out.toStdString() + "/broken.dmva", std::string("PK\x03\x04junk"));
    // The reverse case: intact archive bytes that are refused for the extension alone.
    QFile::copy(written, out + "/one.zip");
    for (const QString& refused : {out + "/broken.dmva", out + "/one.zip", out + "/missing.dmva", QString()}) {
        EXPECT_EQ(wrapper->importProject(refused), -1) << refused.toStdString();
        EXPECT_EQ(model->rowCount(), 4) << refused.toStdString();
    }
    app.reset();
}

TEST_F(WrapperTest, AProjectWithAVeryLongNameIsExportedWhereTheDialogProposes)
{
    const std::string home = f.scratch.file("home");
    qputenv("HOME", QByteArray::fromStdString(home));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));
    auto app = std::make_unique<core::Application>();
    wrapper = std::make_unique<ProjectManagerWrapper>(nullptr, app.get());
    dmvtest::writeText(f.root() + "/0001/project.proto", dmvtest::emptySceneBytes());
    ProjectModel* model = wrapper->projects();
    // Two bytes a letter: a name too long for a file, whose cut must not split a letter.
    const QString name = QString(40, 'a') + QString(300, QChar(0x00e9));
    ASSERT_TRUE(model->setData(model->index(1), name, model->roleNames().key("name")));

    const QString proposed = wrapper->defaultArchivePath(1);
    const QString file = QFileInfo(proposed).fileName();
    // The full name takes 40 + 300 * 2 = 640 bytes in UTF-8, while common file systems allow 255
    // bytes per file name. The size is therefore measured in bytes, not characters; with 5 bytes
    // for .dmva, at most 250 remain, or 40 + 105 * 2.
    EXPECT_LE(file.toUtf8().size(), 255);
    // The first 100 characters take 40 + 60 * 2 = 160 bytes and fit easily, so the cut must keep
    // at least those unchanged.
    EXPECT_TRUE(file.startsWith(name.left(100))) << file.toStdString();
    EXPECT_TRUE(file.endsWith(".dmva"));
    EXPECT_EQ(wrapper->exportProject(1, proposed), proposed);
    EXPECT_TRUE(QFileInfo::exists(proposed));
    app.reset();
}

// Refused characters are dropped, not replaced, so "Villa: 2/3?" becomes "Villa 23". When nothing
// usable is left, as with dots, blanks or an empty name, the result falls back to project.dmva.
// Accents and apostrophes stay, and control characters such as the tab go.
TEST(ProjectManagerWrapperNames, ArchiveNamesHoldNothingAFileSystemRefuses)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"Villa", "Villa.dmva"},
        {"Villa: 2/3?", "Villa 23.dmva"},
        {"a\\b|c*d\"e<f>g~h%i", "abcdefghi.dmva"},
        {"../..", "project.dmva"},
        {"  ", "project.dmva"},
        {"", "project.dmva"},
        {QString::fromUtf8("Maison d'été"), QString::fromUtf8("Maison d'été.dmva")},
        {QStringLiteral("tab\there"), "tabhere.dmva"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectManagerWrapper::archiveFileName(c.first), c.second) << c.first.toStdString();
}

// A card's picture is read off the main thread and from a regular file only: a pipe in its
// place gives no picture at once instead of holding the reader for good.
TEST_F(WrapperTest, CardPicturesAreReadOnlyFromPlainFiles)
{
    const std::string thumbnail = f.root() + "/0001/project.proto.bmp";
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(platform::FileHelper::toQtPath(thumbnail), "BMP"));
    const QString source = role(1, "thumbnailSource").toString();
    const QString prefix = QStringLiteral("image://projectcard/");
    ASSERT_TRUE(source.startsWith(prefix)) << source.toStdString();
    // The view asks again after a change with a count behind the path.
    const QString id = source.mid(prefix.size()) + "?3";
    // An invalid QSize asks for the picture's own size of 4 by 2; a valid one has it delivered
    // scaled.
    EXPECT_EQ(qml::ProjectCardImages::read(id, QSize()).size(), QSize(4, 2));
    EXPECT_EQ(qml::ProjectCardImages::read(id, QSize(2, 1)).size(), QSize(2, 1));

    // mkfifo fails if the path exists, so the picture is removed before the pipe takes its place.
    ASSERT_EQ(::unlink(thumbnail.c_str()), 0);
    ASSERT_EQ(::mkfifo(thumbnail.c_str(), 0600), 0);
    // Starts as a valid 1 by 1 image, so the null check at the end proves that read() returned an
    // empty picture and not that the variable was never assigned.
    QImage read(1, 1, QImage::Format_RGB32);
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the read runs under a time limit instead of hanging the whole test run.
    ASSERT_TRUE(dmvtest::endsInTime([&] { read = qml::ProjectCardImages::read(id, QSize()); }, {thumbnail}))
        << "the reader waited on the pipe";
    EXPECT_TRUE(read.isNull());
}

