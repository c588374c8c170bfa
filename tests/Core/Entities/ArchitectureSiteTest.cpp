/*
 * Exercises an architecture site and the manager that owns a list of sites, from creation through
 * events, removal and saving to a protobuf record and back. Listener structs log the callbacks as
 * strings, so a test can compare the whole order of events at once, and some also log the pointer
 * that was current at the time. The save tests fill a record from one object and load it into
 * another, sometimes changing the record in between to name a storey or site that does not exist.
 * The last test writes small byte files and expects the manager to refuse them. Listeners are
 * removed before they go out of scope, because the site or manager outlives them.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <string>
#include <vector>

#include "Architecture/Storey.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/core.pb.h"
#include "Core/projectV2.pb.h"
#include "Engine3D/Scene/SceneNode.h"
#include "support/EditorFixture.h"
#include "support/TestSupport.h"

namespace {

// Logs site events in two parallel lists: entry i of `actives` is the storey that was active while
// event i was being delivered. The site is asked during the callback, so an intermediate null
// shows up that a look afterwards would miss. Clear both lists together or the indices drift
// apart.
struct SiteEvents : core::ArchitectureSiteListener {
    explicit SiteEvents(core::ArchitectureSite* site) : site(site) {}
    void onStoreyNodeAdded(core::StoreyNode*) override { add("added"); }
    void onStoreyNodeRemoved(core::StoreyNode*) override { add("removed"); }
    void onActiveStoreyNodeChanged(core::StoreyNode*) override { add("active"); }
    // The event and the storey active at that moment.
    void add(const char* what)
    {
        events.push_back(what);
        actives.push_back(site->getActiveStorey());
    }
    core::ArchitectureSite* site;
    std::vector<std::string> events;
    std::vector<arch::Storey*> actives;
};

// Here the lists are not parallel: `currents` grows with "current" events alone, while `events`
// takes all three kinds. After "current", "removed", "current" there are three events but two
// entries in `currents`.
struct ManagerEvents : core::ArchitectureSiteManagerListener {
    void onCurrentArchitectureSiteChanged(core::ArchitectureSite* site) override
    {
        events.push_back("current");
        currents.push_back(site);
    }
    void onArchitectureSiteAdded(core::ArchitectureSite*) override { events.push_back("added"); }
    void onArchitectureSiteRemoved(core::ArchitectureSite*) override { events.push_back("removed"); }
    std::vector<std::string> events;
    std::vector<core::ArchitectureSite*> currents;
};

using Strings = std::vector<std::string>;

TEST(ArchitectureSiteTest, AFreshSiteHoldsOneActiveStoreyAndAnEnvironmentNode)
{
    dmvtest::Editor editor;
    engine3D::SceneNode root("root");
    core::ArchitectureSite site(&root, editor.context);
    ASSERT_EQ(site.getArchitecture()->getStoreys().size(), 1u);
    // The storeys are held in a map, so the sole storey is the second half of its first pair.
    arch::Storey* storey = site.getArchitecture()->getStoreys().begin()->second;
    EXPECT_EQ(storey->getAltitude(), 0.0f);
    EXPECT_EQ(site.getActiveStorey(), storey);
    EXPECT_EQ(site.getStoreyNodes().count(storey), 1u);
    EXPECT_EQ(site.getSceneNode()->getName(), "ArchitectureNode");
    EXPECT_EQ(site.getSceneNode()->getParent(), &root);
    ASSERT_NE(site.getEnvironmentNode(), nullptr);
    EXPECT_EQ(site.getEnvironmentNode()->getParent(), site.getSceneNode());
    EXPECT_EQ(site.getEnvironmentNode()->getTransform().position.y, 0.0f);
}

TEST(ArchitectureSiteTest, StoreyEventsComeInOrder)
{
    dmvtest::Editor editor;
    core::ArchitectureSite site(nullptr, editor.context);
    SiteEvents events(&site);
    site.addListener(&events);
    arch::Storey* ground = site.getActiveStorey();
    // Creating a storey also activates it, and listeners hear of the new node before they hear
    // that it is active.
    arch::Storey* upper = site.getArchitecture()->createStorey(3.0f);
    EXPECT_EQ(events.events, (Strings{"added", "active"}));
    EXPECT_EQ(site.getActiveStorey(), upper);

    // Not active: only its removal is heard.
    arch::Storey* attic = site.getArchitecture()->createStorey(6.0f);
    events.events.clear();
    events.actives.clear();
    // The attic became active when it was created, so a further storey is made to take that role
    // away. Without it, destroying the attic would follow the longer path tested below.
    site.getArchitecture()->createStorey(9.0f);
    events.events.clear();
    events.actives.clear();
    site.getArchitecture()->destroyStorey(attic);
    EXPECT_EQ(events.events, (Strings{"removed"}));

    // The active one: null, removed, then a remaining storey (the greatest key) takes over.
    events.events.clear();
    events.actives.clear();
    // This is the storey at 9.0. Its pointer is kept just for comparison after the destruction and
    // must not be dereferenced then.
    arch::Storey* active = site.getActiveStorey();
    site.getArchitecture()->destroyStorey(active);
    EXPECT_EQ(events.events, (Strings{"active", "removed", "active"}));
    // The site gives up the active storey before it reports the removal, so a listener is not left
    // with a pointer to a storey that is going away.
    EXPECT_EQ(events.actives[0], nullptr);
    EXPECT_NE(site.getActiveStorey(), nullptr);
    EXPECT_NE(site.getActiveStorey(), active);

    // Down to the last storey, then none.
    site.getArchitecture()->destroyStorey(site.getActiveStorey() == ground ? upper : ground);
    // Ground and upper were the last two. The inactive one went first, so this destroys the sole
    // remaining storey and there is none left to take over.
    site.getArchitecture()->destroyStorey(site.getActiveStorey());
    EXPECT_EQ(site.getActiveStorey(), nullptr);
    EXPECT_TRUE(site.getStoreyNodes().empty());
    // `events` is declared after `site` and so is destroyed first; the site must not keep a
    // pointer to it.
    site.removeListener(&events);
}

TEST(ArchitectureSiteTest, ASiteWithoutStoreysSavesAndLoads)
{
    dmvtest::Editor editor;
    core::ArchitectureSite site(nullptr, editor.context);
    // Removes the storey that a fresh site starts with, which leaves no active storey whose
    // altitude could be saved.
    site.getArchitecture()->destroyStorey(site.getActiveStorey());
    proto::core::ArchitectureSite record;
    site.saveToProto(&record);
    // IsInitialized fails when a required protobuf field is unset, so the save has to fill such
    // fields even without a storey. The altitude is then written as 0.
    EXPECT_TRUE(record.IsInitialized());
    EXPECT_EQ(record.active_storey_node_altitude(), 0.0f);
    std::string bytes;
    EXPECT_TRUE(record.SerializeToString(&bytes));

    core::ArchitectureSite loaded(nullptr, editor.context);
    loaded.loadFromProto(record);
    // `loaded` began with a ground storey of its own. An empty map shows that loading replaces the
    // storeys instead of adding to them.
    EXPECT_TRUE(loaded.getArchitecture()->getStoreys().empty());
    EXPECT_EQ(loaded.getActiveStorey(), nullptr);
}

TEST(ArchitectureSiteTest, HistoriesAndTheLastStoreyComeBackFromARecord)
{
    dmvtest::Editor editor;
    core::SceneHistoryLists saved{{"m2", "m1"}, {"o1"}, {"j3", "j2", "j1"}};
    core::ArchitectureSite site(nullptr, editor.context);
    // The site is handed a pointer to the lists, which are declared before it and so outlive it.
    site.setHistoryLists(&saved);
    site.getArchitecture()->createStorey(3.0f);
    site.getArchitecture()->createStorey(-2.5f);
    proto::core::ArchitectureSite record;
    site.saveToProto(&record);
    // The active storey is the one created last, not the lowest or highest by rule: the order of
    // creation was 0, 3, -2.5.
    EXPECT_EQ(record.active_storey_node_altitude(), -2.5f);

    // The capture has to be in place before the load, since the message checked at the end is
    // logged during it.
    dmvtest::LogCapture log;
    record.set_active_storey_node_altitude(42.0f); // names no storey
    core::SceneHistoryLists loadedLists;
    core::ArchitectureSite loaded(nullptr, editor.context);
    loaded.setHistoryLists(&loadedLists);
    loaded.loadFromProto(record);
    EXPECT_EQ(loadedLists.materials, saved.materials);
    EXPECT_EQ(loadedLists.objects, saved.objects);
    EXPECT_EQ(loadedLists.joineries, saved.joineries);
    // The storeys at -2.5, 0 and 3. The one `loaded` was born with does not add a fourth.
    EXPECT_EQ(loaded.getArchitecture()->getStoreys().size(), 3u);
    // The storey created last by the load (saved in altitude order: the highest).
    ASSERT_NE(loaded.getActiveStorey(), nullptr);
    EXPECT_EQ(loaded.getActiveStorey()->getAltitude(), 3.0f);
    EXPECT_TRUE(log.contains(Logger::INFO, "names no storey"));
}

TEST(ArchitectureSiteManagerTest, CreationAndRemovalOfTheCurrentSite)
{
    dmvtest::Editor editor;
    engine3D::SceneNode sceneRoot("scene");
    core::ArchitectureSiteManager manager(&sceneRoot, editor.context);
    // Constructing a manager is enough to make it the one that instance() returns.
    EXPECT_EQ(core::ArchitectureSiteManager::instance(), &manager);
    EXPECT_EQ(manager.getRootNode()->getName(), "ArchitectureRootNode");
    EXPECT_EQ(manager.getRootNode()->getParent(), &sceneRoot);
    ManagerEvents events;
    manager.addListener(&events);

    core::ArchitectureSite* first = manager.createArchitectureSite();
    EXPECT_EQ(events.events, (Strings{"added", "current"}));
    EXPECT_EQ(first->getSceneNode()->getParent(), manager.getRootNode());
    core::ArchitectureSite* second = manager.createArchitectureSite();
    // A new site takes over as current even when another one already is.
    EXPECT_EQ(manager.getCurrentArchitectureSite(), second);

    events.events.clear();
    events.currents.clear();
    manager.removeArchitectureSite(second);
    // Removing the current site goes through null: listeners first hear that nothing is current,
    // then of the removal, then of the site that takes over.
    EXPECT_EQ(events.events, (Strings{"current", "removed", "current"}));
    EXPECT_EQ(events.currents, (std::vector<core::ArchitectureSite*>{nullptr, first}));

    manager.removeArchitectureSite(first);
    EXPECT_EQ(manager.getCurrentArchitectureSite(), nullptr);
    EXPECT_TRUE(manager.getArchitectureSites().empty());
    manager.removeListener(&events);
}

TEST(ArchitectureSiteManagerTest, LoadingThreeSitesMakesTheSavedOneCurrent)
{
    dmvtest::Editor editor;
    proto::core::ArchitectureSiteManager record;
    {
        // The inner scope ends this manager before the second one is constructed, so the record is
        // all that passes between them.
        core::ArchitectureSiteManager manager(nullptr, editor.context);
        for (int i = 0; i < 3; ++i)
            manager.createArchitectureSite()->getArchitecture()->createStorey(3.0f * static_cast<float>(i + 1));
        // The middle site is neither the first nor the last created, so a load that ignored the
        // saved index would be noticed.
        manager.setCurrentArchitectureSite(manager.getArchitectureSites()[1]);
        manager.saveToProto(&record);
        manager.removeAllArchitectureSites();
    }
    EXPECT_EQ(record.active_architecture_site_index(), 1u);
    ASSERT_EQ(record.architecture_sites_size(), 3);

    core::ArchitectureSiteManager manager(nullptr, editor.context);
    ManagerEvents events;
    manager.addListener(&events);
    manager.loadFromProto(record);
    // Three changes come from the sites being created one by one, each becoming current, and the
    // fourth from applying the saved index.
    EXPECT_EQ(events.currents.size(), 4u);
    EXPECT_EQ(manager.getCurrentArchitectureSite(), manager.getArchitectureSites()[1]);
    // The ground storey that comes with a site plus the one added at 6.0.
    EXPECT_EQ(manager.getArchitectureSites()[1]->getArchitecture()->getStoreys().size(), 2u);

    // An index beyond the list leaves the last site current.
    record.set_active_architecture_site_index(7);
    // The list is emptied first, so the second load again starts without sites. Index 7 then
    // matches none of the three loaded, and the last one created stays current.
    manager.removeAllArchitectureSites();
    manager.loadFromProto(record);
    EXPECT_EQ(manager.getCurrentArchitectureSite(), manager.getArchitectureSites().back());
    manager.removeAllArchitectureSites();
    manager.removeListener(&events);
}

TEST(ArchitectureSiteManagerTest, NoSiteSavesIndexZero)
{
    dmvtest::Editor editor;
    core::ArchitectureSiteManager manager(nullptr, editor.context);
    proto::core::ArchitectureSiteManager record;
    manager.saveToProto(&record);
    // The index must be written even with an empty list, or a required field would be left unset;
    // 0 then does not mean that a site exists.
    EXPECT_TRUE(record.IsInitialized());
    EXPECT_EQ(record.active_architecture_site_index(), 0u);
}

// The size is passed explicitly, so zero bytes in the content are written too. A failed ASSERT
// leaves this helper alone, not the calling test. The file is closed when `f` goes out of scope,
// before the caller reads it.
void writeBytes(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Encodes the length as four bytes, lowest first: 10 becomes 0a 00 00 00. The cast to unsigned
// gives negative values their two's complement pattern, so -5 becomes fb ff ff ff.
std::string lengthPrefix(std::int32_t length)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(length) >> (8 * i)) & 0xff);
    return out;
}

TEST(ArchitectureSiteManagerTest, OlderFilesThatCannotHoldAProjectAreRefused)
{
    dmvtest::Editor editor;
    dmvtest::ScratchDir dir;
    core::ArchitectureSiteManager manager(nullptr, editor.context);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases fail at different points: no room for a prefix, a length of zero or below, a
    // length beyond the bytes that follow (10 promised, 3 present), and a correct length whose
    // payload is not a readable message.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"zero", lengthPrefix(0)},
        {"negative", lengthPrefix(-5) + "abcde"},
        {"huge", lengthPrefix(0x7fffffff) + "abc"},
        {"short", lengthPrefix(10) + "abc"},
        {"garbage", lengthPrefix(4) + "\xff\xff\xff\xff"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        writeBytes(path, c.bytes);
        EXPECT_FALSE(manager.readOldProjectFile(path, nullptr)) << c.name;
    }
    // This name was not among the cases, so no such file was written to the scratch directory.
    EXPECT_FALSE(manager.readOldProjectFile(dir.file("absent"), nullptr));
}

} // namespace
