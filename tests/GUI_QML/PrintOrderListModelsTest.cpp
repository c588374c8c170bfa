// The order screen's four lists over a print preview's room sets and the print service's
// countries: Qt's model tester stays silent through every change, and each role says what the
// order screen shows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

#include "Core/Application/Application.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Print/PrintContentDownloads.h"
#include "Core/Print/PrintExportSession.h"
#include "GUI_QML/PrintOrderListModels.h"
#include "GUI_QML/PrintPreviewWrapper.h"
#include "GUI_QML/PrintableObjExporterWrapper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Utilities/FabZatWrapper.h"
#include "support/FakeContentServer.h"
#include "support/FakePrintService.h"
#include "support/MemoryCredentialStore.h"
#include "support/TestSupport.h"
#include "support/TesterMessages.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::TesterMessages;

using Exporter = engine3D::PrintableObjExporter;

// Sets only the id and the name, leaving the other fields of the room at their defaults. The name
// may be empty: the room list then shows "Unnamed Room".
Exporter::PrintRoom room(std::uint32_t id, const std::string& name)
{
    Exporter::PrintRoom r;
    r.roomId = id;
    r.name = name;
    return r;
}

// Numbers the rooms upwards from firstId, so firstId 20 with three names gives 20, 21 and 22.
// Callers space the first ids so that no two sets share one: here 1 to 2, 10 to 14 and 20 to 22.
Exporter::PrintRoomSet roomSet(bool printable, std::uint32_t firstId, const std::vector<std::string>& names)
{
    Exporter::PrintRoomSet s;
    // One argument drives both flags, so a set either fits and is printable or is neither.
    s.printableAt100 = s.fitsAt100 = printable;
    for (std::size_t i = 0; i < names.size(); ++i)
        s.rooms.push_back(room(firstId + static_cast<std::uint32_t>(i), names[i]));
    return s;
}

// A print preview without a house, its room sets written in by hand: A (2 rooms), B not
// printable at 1/100 (5 rooms), C (3 rooms). The content server answers nothing.
class PrintOrderListModelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        // The address is still written to the settings below, so the preview asks a server that
        // has been stopped.
        server.stop();
        QSettings services(QString::fromStdString(platformObject->getInternalStoragePath()) + "/services.ini",
                           QSettings::IniFormat);
        services.setValue("content/baseAddress", server.baseAddress());
        // Puts the address in the file now: the settings object lives until the end of SetUp, and
        // the print mode is activated before that.
        services.sync();
        application.activateEditionModePrint3D();
        session = application.getPrintExport();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the session
        // without checking it again.
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(dmvtest::waitFor([&] { return session->previewState() != core::PrintExportSession::EPreview::Fetching; }));
        // A reference to the session's own list: assigning to it replaces the preview's sets in
        // place. This waits until the preview has left its fetching state.
        auto& sets = session->roomSets().roomSets();
        sets = {roomSet(true, 1, {"Living room", ""}), roomSet(false, 10, {"a", "b", "c", "d", "e"}),
                roomSet(true, 20, {"Kitchen", "Hall", "Office"})};
        session->roomSets().selectFirstPrintable();
        // As the program makes them: the order screen, then the preview's panel that shows it.
        order = std::make_unique<qml::PrintableObjExporterWrapper>(&application);
        wrapper = std::make_unique<qml::PrintPreviewWrapper>(&application, order.get());
        order->setPreviewScreen(wrapper.get());
        wrapper->retrieveRoomSets();
        wrapper->retrieveRooms();
    }

    // Finds the role's number from its QML name. An unknown name gives key 0, which is
    // Qt::DisplayRole, and the model has no data for that; a misspelt name therefore reads as
    // false or as an empty string instead of failing by itself.
    QVariant roomRole(int row, const char* name) const
    {
        qml::RoomModel* model = wrapper->roomsListModel();
        return model->data(model->index(row), model->roleNames().key(name));
    }

    // Members go in reverse order: the preview panel before the order screen whose pointer it was
    // given, both before the application, and the scratch folder last.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    dmvtest::FakeContentServer server;
    core::Application application;
    core::PrintExportSession* session = nullptr;
    std::unique_ptr<qml::PrintableObjExporterWrapper> order;
    std::unique_ptr<qml::PrintPreviewWrapper> wrapper;
};

} // namespace

TEST_F(PrintOrderListModelsTest, TheModelTesterStaysSilentThroughEveryChange)
{
    // The messages are shared by all tests of the program, so earlier ones are dropped first. The
    // handler comes before the testers because a tester already checks its model on construction.
    TesterMessages::messages().clear();
    TesterMessages handler;
    QAbstractItemModelTester sets(wrapper->roomSetsModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester rooms(wrapper->roomsListModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester excluded(wrapper->excludedObjectsModel(),
                                      QAbstractItemModelTester::FailureReportingMode::Warning);
    qml::RoomModel* model = wrapper->roomsListModel();
    EXPECT_EQ(model->rowCount(), 5);
    // One row with index -1, then A and C; B has no row.
    EXPECT_EQ(wrapper->roomSetsModel()->rowCount(), 3);
    ASSERT_TRUE(model->setData(model->index(0), true, qml::RoomModel::IsExcludedRole));
    // Row 3 lies in C, so all of C goes out. Room 1 of A is still in, so this is not the refused
    // case of the last room.
    ASSERT_TRUE(model->setData(model->index(3), true, qml::RoomModel::IsRoomSetExcludedRole));
    ASSERT_TRUE(model->setData(model->index(0), false, qml::RoomModel::IsExcludedRole));
    // Without C only A is printable. The set list then has no rows at all, not even the one with
    // index -1, while the room list keeps the two rooms of A.
    session->roomSets().roomSets().pop_back();
    wrapper->retrieveRoomSets();
    wrapper->retrieveRooms();
    EXPECT_EQ(wrapper->roomSetsModel()->rowCount(), 0);
    EXPECT_EQ(model->rowCount(), 2);
    session->content().exclude("pendant_lamp", core::PrintContentDownloads::kExcludedRoomCeiling);
    wrapper->excludedObjectsModel()->reload(1);
    session->roomSets().roomSets().clear();
    wrapper->retrieveRooms();
    EXPECT_EQ(model->rowCount(), 0);
    // Failures arrive as warnings and not as test failures, so this comparison is what makes the
    // test fail, and it prints their text.
    EXPECT_EQ(TesterMessages::messages().join("\n").toStdString(), "");
}

// The flat index runs through the printable sets only: row 3 is room 1 of C, and B has no rows.
TEST_F(PrintOrderListModelsTest, RoomRowsRunAcrossThePrintableSets)
{
    qml::RoomModel* model = wrapper->roomsListModel();
    // Roles count from Qt::UserRole, 256: 257 is the first after it and 264 the eighth.
    EXPECT_EQ(model->roleNames().value(257), "isExcluded");
    EXPECT_EQ(model->roleNames().value(264), "isRoomSetExcluded");
    // 51 = 32 enabled + 16 checkable + 2 editable + 1 selectable.
    EXPECT_EQ(int(model->flags(model->index(0))), 51);
    struct Row {
        const char* name;
        const char* setOrdinal;
        bool first, last;
    };
    // The set's number counts printable sets from 1, so C reads "2" although it is third in the
    // session's list.
    const Row rows[] = {{"Living room", "1", true, false},
                        {"Unnamed Room", "1", false, true},
                        {"Kitchen", "2", true, false},
                        {"Hall", "2", false, false},
                        {"Office", "2", false, true}};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(roomRole(r, "roomName").toString(), rows[r].name);
        EXPECT_EQ(roomRole(r, "roomSetIndex").toString(), rows[r].setOrdinal);
        EXPECT_EQ(roomRole(r, "isFirstInSet").toBool(), rows[r].first);
        EXPECT_EQ(roomRole(r, "isLastInSet").toBool(), rows[r].last);
        EXPECT_FALSE(roomRole(r, "isExcluded").toBool());
        EXPECT_TRUE(roomRole(r, "roomIsTogglable").toBool());
    }
    std::size_t set = 0, index = 0;
    // A takes rows 0 and 1, B none, so row 3 is 3 - 2 = 1 within C. The set comes back as its
    // place in the whole list, 2, with B counted.
    ASSERT_TRUE(session->roomSets().locateRoom(3, set, index));
    EXPECT_EQ(set, 2u);
    EXPECT_EQ(index, 1u);
    // Rows end at 4, so index(5) is an invalid index.
    EXPECT_FALSE(roomRole(5, "roomName").isValid());
    EXPECT_FALSE(model->data(model->index(0), Qt::DisplayRole).isValid());

    qml::RoomSetModel* sets = wrapper->roomSetsModel();
    const auto setRole = [&](int row, const char* name) { return sets->data(sets->index(row), sets->roleNames().key(name)); };
    // The same role name means something else here: the place in the session's list from 0, not
    // the number from 1 of the room rows. B's place, 1, is skipped, and -1 marks the row that
    // belongs to no single set.
    EXPECT_EQ(setRole(0, "roomSetIndex").toInt(), -1);
    EXPECT_EQ(setRole(1, "roomSetIndex").toInt(), 0);
    EXPECT_EQ(setRole(2, "roomSetIndex").toInt(), 2);
    EXPECT_TRUE(setRole(0, "isSelected").toBool());
    EXPECT_FALSE(setRole(1, "isSelected").toBool());

    // With a single printable set no room opens a set.
    session->roomSets().roomSets().resize(1);
    wrapper->retrieveRooms();
    EXPECT_FALSE(roomRole(0, "isFirstInSet").toBool());
    // The closing mark stays with a single set; only the opening one goes.
    EXPECT_TRUE(roomRole(1, "isLastInSet").toBool());
}

// Leaving rooms out through the check boxes: the last included room is refused with its flag;
// a set whose rooms are all out says so on each of its rows.
TEST_F(PrintOrderListModelsTest, TheLastIncludedRoomCannotBeLeftOut)
{
    qml::RoomModel* model = wrapper->roomsListModel();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // Any row of a set stands for the whole set: row 2 is the first of C, and rows 2 to 4 all
    // change.
    ASSERT_TRUE(model->setData(model->index(2), true, qml::RoomModel::IsRoomSetExcludedRole));
    for (int r = 2; r < 5; ++r)
        EXPECT_TRUE(roomRole(r, "isRoomSetExcluded").toBool()) << r;
    EXPECT_FALSE(roomRole(0, "isRoomSetExcluded").toBool());
    ASSERT_TRUE(model->setData(model->index(0), true, qml::RoomModel::IsExcludedRole));
    EXPECT_TRUE(roomRole(0, "isExcluded").toBool());
    // Room 1 of A is still in, so nothing has been refused yet.
    EXPECT_FALSE(wrapper->oneRoomRequired());
    // Room 1 is the last one in.
    ASSERT_TRUE(model->setData(model->index(1), true, qml::RoomModel::IsExcludedRole));
    // setData returned true although the room stays in; the refusal shows only in the role and in
    // oneRoomRequired.
    EXPECT_FALSE(roomRole(1, "isExcluded").toBool());
    EXPECT_TRUE(wrapper->oneRoomRequired());
    // The set of the last room cannot go either.
    ASSERT_TRUE(model->setData(model->index(0), true, qml::RoomModel::IsRoomSetExcludedRole));
    EXPECT_FALSE(roomRole(1, "isExcluded").toBool());
    // Four accepted setData calls, two of them refusals, give four signals in total.
    EXPECT_EQ(changed.count(), 4);
    // The name is read-only, and here setData does return false.
    EXPECT_FALSE(model->setData(model->index(0), true, qml::RoomModel::RoomNameRole));
}

// The objects left out: the catalogue's thumbnail when it has the object, its reason; the count
// signal only when the count changes.
TEST_F(PrintOrderListModelsTest, ExcludedObjectsShowTheirReasonAndTheCountSignalsChanges)
{
    qml::ExcludedObjectModel* model = wrapper->excludedObjectsModel();
    QSignalSpy counted(model, &qml::ExcludedObjectModel::excludedObjectsCountChanged);
    session->content().exclude("no_such_object", core::PrintContentDownloads::kExcludedOtherReasons);
    model->setExcludedObjectsCount(1);
    // The same count again must not signal, so the spy stays at 1.
    model->setExcludedObjectsCount(1);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(model->property("excludedObjectsCount").toInt(), 1);
    // An invalid value would also read as "", so this only says that no thumbnail address is
    // given.
    EXPECT_EQ(model->getThumbnail(0).toString(), "");
    EXPECT_EQ(model->getReason(0).toString(), core::PrintContentDownloads::kExcludedOtherReasons);
    EXPECT_FALSE(model->getReason(1).isValid());
    // 32 is Qt::ItemIsEnabled alone: the row can be neither selected, edited nor checked.
    EXPECT_EQ(int(model->flags(model->index(0))), 32);
}

// The delivery countries, as the print service lists them.
TEST(PrintOrderCountryModel, CountriesComeFromThePrintServicesList)
{
    dmvtest::ScratchDir scratch;
    platform::PlatformSpecificationsQtPlatforms platformObject(dmvtest::scratchLocations(scratch));
    platformObject.init();
    dmvtest::FakePrintService service;
    ASSERT_TRUE(service.start(QString::fromStdString(scratch.file(""))));
    service.writeSettings(QString::fromStdString(platformObject.getInternalStoragePath()));
    // Declared before the client because the credential store keeps its passwords through this
    // pointer.
    QMap<QString, QString> passwords;
    utilities::FabZatWrapper client(nullptr, std::make_unique<dmvtest::MemoryCredentialStore>(&passwords));
    // The model reaches the client through a function that captures it by reference, so the client
    // has to outlive the model; the order of declaration sees to that.
    qml::CountryModel model([&]() { return &client; });
    EXPECT_EQ(model.count(), 0);
    EXPECT_FALSE(model.getCode(0).isValid());
    client.ensureSession();
    // The list arrives through the event loop some time after ensureSession returns.
    ASSERT_TRUE(dmvtest::waitFor([&] { return !client.countries().empty(); }, 15000));

    // Cleared only after the wait, so messages logged while connecting do not count.
    TesterMessages::messages().clear();
    TesterMessages handler;
    // Attached before the reload so that the tester watches it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.reload(model.count());
    // With no rows the loop below would pass without checking anything.
    ASSERT_GT(model.rowCount(), 0);
    for (int r = 0; r < model.rowCount(); ++r) {
        EXPECT_EQ(model.data(model.index(r), qml::CountryModel::CountryCodeRole), model.getCode(r));
        EXPECT_EQ(model.data(model.index(r), qml::CountryModel::CountryNameRole).toString(),
                  client.countries()[static_cast<std::size_t>(r)].label);
    }
    EXPECT_FALSE(model.getName(model.count()).isValid());
    // The tester is still attached, so emptying the list is checked too before the messages are
    // read.
    model.reload(0);
    EXPECT_EQ(TesterMessages::messages().join("\n").toStdString(), "");
}
