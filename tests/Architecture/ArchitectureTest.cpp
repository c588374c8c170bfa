#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/Environment.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Wall.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Architecture/architecture.pb.h"
#include "Utilities/ProtoFile.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

struct DefaultsListener : ArchitectureListener {
    std::vector<float> heights;
    std::vector<Storey*> seenWhileDestroying;
    Architecture* architecture = nullptr;
    void onDefaultWallHeightChanged(float h) override { heights.push_back(h); }
    void onStoreyDestroying(Storey*) override
    {
        for (const auto& e : architecture->getStoreys())
            seenWhileDestroying.push_back(e.second);
    }
};

proto::arch::Architecture savedOf(const Architecture& architecture)
{
    proto::arch::Architecture message;
    architecture.saveToProto(&message);
    return message;
}

void setId(proto::arch::Element* element, std::uint32_t value)
{
    element->mutable_super()->mutable_id()->set_value(value);
}

} // namespace

TEST(ArchitectureTest, DefaultsNotifyOnlyOnChange)
{
    Architecture architecture;
    DefaultsListener listener;
    architecture.addListener(&listener);
    EXPECT_FLOAT_EQ(architecture.getDefaultWallHeight(), 2.7f);
    EXPECT_FLOAT_EQ(architecture.getDefaultWallThickness(), 0.2f);
    architecture.setDefaultWallHeight(2.7f);
    architecture.setDefaultWallHeight(3.0f);
    EXPECT_EQ(listener.heights, std::vector<float>{3.0f});
    architecture.removeListener(&listener);
}

TEST(ArchitectureTest, StoreysAreOrderedByAltitudeAndLeaveTheMapBeforeDestroying)
{
    Architecture architecture;
    DefaultsListener listener;
    listener.architecture = &architecture;
    architecture.addListener(&listener);
    Storey* high = architecture.createStorey(3.0f);
    Storey* low = architecture.createStorey(0.0f);
    const proto::arch::Architecture message = savedOf(architecture);
    ASSERT_EQ(message.storeys_size(), 2);
    EXPECT_FLOAT_EQ(message.storeys(0).altitude(), 0.0f);
    architecture.destroyStorey(high);
    EXPECT_EQ(listener.seenWhileDestroying, std::vector<Storey*>{low});

    architecture.changeStoreyAltitude(low, 6.0f);
    EXPECT_FLOAT_EQ(architecture.getStoreys().begin()->first, 6.0f);
    EXPECT_FLOAT_EQ(low->getAltitude(), 6.0f);
    architecture.removeListener(&listener);
}

TEST(ArchitectureTest, LoadRestoresAltitudesAndDefaults)
{
    dmvtest::HouseFixture house;
    house.architecture().createStorey(3.0f);
    house.architecture().setDefaultWallHeight(3.1f);
    house.architecture().setDefaultWallThickness(0.3f);
    proto::arch::Architecture message = savedOf(house.architecture());
    *message.add_storeys() = message.storeys(1);

    dmvtest::LogCapture log;
    Architecture loaded;
    loaded.loadFromProto(message);
    std::vector<float> altitudes;
    for (const auto& e : loaded.getStoreys())
        altitudes.push_back(e.second->getAltitude());
    EXPECT_EQ(altitudes, (std::vector<float>{0.0f, 3.0f, 3.0f}));
    EXPECT_TRUE(log.contains(Logger::WARNING, "Two storeys at altitude"));
    EXPECT_FLOAT_EQ(loaded.getDefaultWallHeight(), 3.1f);
    EXPECT_FLOAT_EQ(loaded.getDefaultWallThickness(), 0.3f);

    struct Case {
        float height, thickness, expectedHeight, expectedThickness;
    };
    for (const Case& c : {Case{9.0f, 0.01f, 5.0f, 0.05f}, Case{0.1f, 4.0f, 0.3f, 1.0f},
                          Case{NAN, NAN, 2.7f, 0.2f}}) {
        message.set_default_height(c.height);
        message.set_default_wall_thickness(c.thickness);
        Architecture other;
        other.loadFromProto(message);
        EXPECT_FLOAT_EQ(other.getDefaultWallHeight(), c.expectedHeight);
        EXPECT_FLOAT_EQ(other.getDefaultWallThickness(), c.expectedThickness);
    }
}

TEST(ArchitectureTest, LoadedEnvironmentTakesItsSavedIdentifierSoItsUndoWorks)
{
    dmvtest::HouseFixture house;
    proto::arch::Architecture message = savedOf(house.architecture());
    arch::idToProto(Id(50), message.mutable_environment()->mutable_super());
    message.mutable_environment()->mutable_meta_data()->mutable_custom_data(0)->set_value_string("grass");

    house.architecture().loadFromProto(message);
    Environment* environment = house.architecture().getEnvironment();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->getId().value(), 50u);
    EXPECT_EQ(house.architecture().findElement(Id(50)), environment);
    EXPECT_TRUE(house.architecture().isIdReserved(Id(50)));
    EXPECT_EQ(environment->getMaterial(), "grass");

    house.inGroup([&] { environment->setMaterial("sand", true); });
    EXPECT_EQ(environment->getMaterial(), "sand");
    house.undoStack().undo();
    EXPECT_EQ(environment->getMaterial(), "grass");
    house.undoStack().redo();
    EXPECT_EQ(environment->getMaterial(), "sand");

    const std::size_t steps = house.undoStack().size();
    house.inGroup([&] { environment->setMaterial("sand", true); });
    EXPECT_EQ(static_cast<utilities::UndoCommandGroup*>(house.undoStack().getChildren()[steps])->size(), 0u);
    house.inGroup([&] { environment->setMaterial("sand", false); });
    EXPECT_EQ(static_cast<utilities::UndoCommandGroup*>(house.undoStack().getChildren()[steps + 1])->size(), 1u);
}

// A damaged file can give the environment the id of one of its elements: the environment keeps
// it, so a ground material change and its undo reach the ground and nothing else.
TEST(ArchitectureTest, ASavedEnvironmentIdSharedWithAWallKeepsTheEnvironment)
{
    dmvtest::HouseFixture house;
    house.addFreeWall({0.0f, 0.0f}, {4.0f, 0.0f});
    house.addFreeWall({0.0f, 2.0f}, {4.0f, 2.0f});
    proto::arch::Architecture message = savedOf(house.architecture());
    ASSERT_GT(message.storeys_size(), 0);
    ASSERT_GT(message.storeys(0).walls_size(), 0);
    const int walls = message.storeys(0).walls_size();
    const std::uint32_t shared = arch::idFromProto(message.storeys(0).walls(0).super().super().super()).value();
    arch::idToProto(Id(shared), message.mutable_environment()->mutable_super());

    house.architecture().loadFromProto(message);
    Environment* environment = house.architecture().getEnvironment();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->getId().value(), shared);
    EXPECT_EQ(house.architecture().findElement(Id(shared)), environment);
    const Storey* storey = house.architecture().getStoreys().begin()->second;
    EXPECT_EQ(static_cast<int>(storey->getWalls().size()), walls - 1);

    const std::string before = environment->getMaterial();
    house.inGroup([&] { environment->setMaterial("sand", true); });
    EXPECT_EQ(environment->getMaterial(), "sand");
    house.undoStack().undo();
    EXPECT_EQ(environment->getMaterial(), before);
}

TEST(ArchitectureTest, EnvironmentMaterialLoadTakesTheLastEntry)
{
    proto::arch::Environment message;
    arch::idToProto(Id(3), message.mutable_super());
    for (const char* value : {"a", "b"}) {
        auto* entry = message.mutable_meta_data()->add_custom_data();
        entry->set_key("material");
        entry->set_value_string(value);
    }
    message.mutable_meta_data()->add_custom_data()->set_key("other");
    Architecture architecture;
    Environment environment(&architecture, Id(1));
    environment.loadFromProto(message);
    EXPECT_EQ(environment.getMaterial(), "b");
    environment.setId(Id());
}

TEST(ArchitectureTest, SaveLoadSaveKeepsBytesAndOrder)
{
    dmvtest::HouseFixture house;
    house.addControlPointAt({1, 2});
    house.addWire({0, 0, 0}, {1, 0, 0});
    house.addComment({1, 1, 1}, "first");
    house.addWire({2, 0, 0}, {3, 0, 1});
    house.addComment({2, 2, 2}, "second");
    Storey* upstairs = house.architecture().createStorey(2.8f);
    house.inGroup([&] {
        ShallowComment c;
        c.text = "up";
        upstairs->createComment(c);
    });
    proto::arch::Architecture first = savedOf(house.architecture());
    // Nodes come back with the node-list model; the control points' references are dropped.
    first.mutable_storeys(0)->mutable_control_points(0)->clear_node_ids();

    Architecture loaded;
    loaded.loadFromProto(first);
    const proto::arch::Architecture second = savedOf(loaded);
    EXPECT_EQ(first.SerializeAsString(), second.SerializeAsString());
    EXPECT_EQ(second.storeys(0).comments(1).text(), "second");
}

TEST(ArchitectureTest, CommandsWhoseLookupFailsLogAndSkip)
{
    dmvtest::HouseFixture house;
    Comment* comment = house.addComment({0, 0, 0}, "a");
    Wire* wire = house.addWire({0, 0, 0}, {1, 0, 0});
    dmvtest::LogCapture log;

    SetPropertyCommand<Comment, const std::string&> wrongKind(wire->getId(), &Comment::setTextWithoutCommand, "a",
                                                               "b", &house.architecture());
    wrongKind.redo();
    wrongKind.undo();
    EXPECT_EQ(log.count(Logger::ERROR), 2);

    SetPropertyCommand<Comment, const std::string&> missing(Id(12345), &Comment::setTextWithoutCommand, "a", "b",
                                                            &house.architecture());
    missing.redo();
    SetPropertyCommand<Comment, const std::string&> noArchitecture(comment->getId(), &Comment::setTextWithoutCommand,
                                                                   "a", "b", nullptr);
    noArchitecture.redo();
    EXPECT_EQ(comment->text(), "a");

    RegisterNodeCommand reg(Id(777), Id(778), &house.storey());
    reg.redo();
    reg.undo();
    DestroyWireCommand destroyWire(wire, &house.storey());
    destroyWire.redo();
    destroyWire.redo(); // the wire is gone: logged, skipped
    CreateWireCommand createWire(ShallowWire(), &house.storey());
    createWire.undo();
    EXPECT_GE(log.count(Logger::ERROR), 9);
}

TEST(ArchitectureTest, UndoableChangesWithoutAGroupAreRefused)
{
    Architecture architecture;
    Storey* storey = architecture.createStorey(0.0f);
    dmvtest::LogCapture log;
    EXPECT_EQ(storey->createControlPoint(), nullptr);
    EXPECT_TRUE(storey->getControlPoints().empty());
    EXPECT_TRUE(log.contains(Logger::ERROR, "no command group is open"));
}

TEST(ArchitectureTest, CraftedRecordsLoadWithLogLines)
{
    proto::arch::Architecture message;
    message.set_default_height(2.7f);
    message.set_default_wall_thickness(0.2f);
    arch::idToProto(Id(1), message.mutable_environment()->mutable_super());
    message.mutable_environment()->mutable_meta_data();
    proto::arch::Storey* storey = message.add_storeys();
    storey->set_altitude(NAN);

    proto::arch::ControlPoint* point = storey->add_control_points();
    setId(point->mutable_super(), 2);
    point->add_node_ids()->set_value(999);
    point->add_deprecated_node_ids(2);
    for (int i = 0; i < 2; ++i) {
        proto::arch::Wire* wire = storey->add_wires();
        setId(wire->mutable_super(), 7);
        wire->mutable_end_point()->set_x(float(i + 1));
        wire->mutable_end_point()->set_y(0);
        wire->mutable_end_point()->set_z(0);
    }
    proto::arch::Wire* nanWire = storey->add_wires();
    setId(nanWire->mutable_super(), 8);
    nanWire->mutable_start_point()->set_x(NAN);
    nanWire->mutable_start_point()->set_y(INFINITY);
    nanWire->mutable_start_point()->set_z(0);
    proto::arch::Comment* invalid = storey->add_comments();
    setId(invalid->mutable_super(), 0xFFFFFFFFu);
    invalid->set_text("no id");
    proto::arch::Comment* envClash = storey->add_comments();
    setId(envClash->mutable_super(), 1);
    proto::arch::Comment* nanComment = storey->add_comments();
    setId(nanComment->mutable_super(), 9);
    nanComment->mutable_position()->set_x(NAN);
    nanComment->mutable_position()->set_y(0);
    nanComment->mutable_position()->set_z(0);

    dmvtest::LogCapture log;
    Architecture architecture;
    architecture.loadFromProto(message);
    ASSERT_EQ(architecture.getStoreys().size(), 1u);
    Storey* loaded = architecture.getStoreys().begin()->second;
    EXPECT_FLOAT_EQ(loaded->getAltitude(), 0.0f);
    EXPECT_EQ(loaded->getControlPoint(Id(2))->nodeCount(), 0u);
    ASSERT_EQ(loaded->getWires().size(), 2u);
    EXPECT_EQ(loaded->getWire(Id(7))->endPoint(), math::Vector3f(1, 0, 0));
    EXPECT_EQ(loaded->getWire(Id(8))->startPoint(), math::Vector3f(0, 0, 0));
    ASSERT_EQ(loaded->getComments().size(), 2u);
    const Comment* renamed = loaded->getComments().front();
    EXPECT_TRUE(renamed->getId().isValid());
    EXPECT_EQ(renamed->text(), "no id");
    EXPECT_EQ(architecture.findElement(Id(1)), architecture.getEnvironment());
    // The control point's two dangling entries give one warning.
    EXPECT_GE(log.count(Logger::WARNING), 5);
    EXPECT_GE(log.count(Logger::ERROR), 2);

    // What was kept saves as a complete message again.
    std::string bytes;
    EXPECT_TRUE(utilities::serializeMessage(savedOf(architecture), &bytes));
    std::vector<ControlPoint*> near;
    loaded->queryControlPointsNear({0, 0}, 1.0f, near);
    EXPECT_EQ(near.size(), 1u);
}

namespace {

// One random edit through the undoable API of the fixture's storey.
void randomEdit(dmvtest::HouseFixture& house, std::mt19937& rng)
{
    Storey& storey = house.storey();
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto point = [&] { return math::Vector3f(coord(rng), coord(rng), coord(rng)); };
    const auto& wires = storey.getWires();
    const auto& comments = storey.getComments();
    switch (std::uniform_int_distribution<int>(0, 10)(rng)) {
    case 0:
        house.addWire(point(), point());
        break;
    case 1:
        if (!wires.empty())
            wires[pick(wires.size())]->setEndPoints(point(), point());
        break;
    case 2:
        if (!wires.empty())
            storey.destroyWire(wires[pick(wires.size())]);
        break;
    case 3:
        house.addComment(point(), "c" + std::to_string(rng() % 100));
        break;
    case 4:
        if (!comments.empty())
            comments[pick(comments.size())]->setText("t" + std::to_string(rng() % 100));
        break;
    case 5:
        if (!comments.empty())
            storey.destroyComment(comments[pick(comments.size())]);
        break;
    case 6:
        house.addControlPoint();
        break;
    case 7: {
        const auto& points = storey.getControlPoints();
        if (!points.empty()) {
            auto it = points.begin();
            std::advance(it, pick(points.size()));
            storey.destroyControlPoint(it->second);
        }
        break;
    }
    case 8:
        house.architecture().getEnvironment()->setMaterial("m" + std::to_string(rng() % 5), true);
        break;
    case 9: {
        // Nodes have no undoable creation yet: the pool of nodes made before the history began
        // moves between control points.
        const auto& points = storey.getControlPoints();
        const auto& nodes = storey.getNodes();
        if (!points.empty() && !nodes.empty()) {
            auto it = points.begin();
            std::advance(it, pick(points.size()));
            Node* node = nodes[pick(nodes.size())];
            if (node->controlPoint())
                node->controlPoint()->unregisterNode(node);
            it->second->registerNode(node);
        }
        break;
    }
    default:
        if (!comments.empty())
            comments[pick(comments.size())]->setColor({coord(rng), 0, 0, 1});
        break;
    }
}

void checkUndoInvariant(int editsPerGroup)
{
    dmvtest::HouseFixture house;
    std::mt19937 rng(1234 + editsPerGroup);
    for (int i = 0; i < 20; ++i) {
        ShallowNode node;
        node.id = house.architecture().allocateId();
        node.position = {float(i), 0.0f};
        house.storey().createNodeWithoutCommand(node);
    }
    std::vector<std::string> states{house.serialise()};
    for (int done = 0; done < 1000; done += editsPerGroup) {
        house.inGroup([&] {
            for (int i = 0; i < editsPerGroup; ++i)
                randomEdit(house, rng);
        });
        states.push_back(house.serialise());
    }
    const std::size_t groups = states.size() - 1;
    const std::size_t kept = std::min<std::size_t>(groups, utilities::UndoStack::MaxCommands);
    ASSERT_EQ(house.undoStack().size(), kept);
    for (std::size_t k = 1; k <= kept; ++k) {
        house.undoStack().undo();
        ASSERT_TRUE(house.serialise() == states[groups - k]) << "after " << k << " undos";
    }
    EXPECT_FALSE(house.undoStack().canUndo());
    for (std::size_t k = kept; k > 0; --k)
        house.undoStack().redo();
    EXPECT_EQ(house.serialise(), states.back());
}

} // namespace

TEST(ArchitectureTest, ThousandEditsUndoToTheStartAndRedoToTheEnd)
{
    checkUndoInvariant(5);
}

TEST(ArchitectureTest, ThousandEditsBeyondTheHistoryCapUndoToTheOldestKeptState)
{
    checkUndoInvariant(1);
}

TEST(ArchitectureTest, GeometryDumpWritesEveryStoreysWallsListsNodesAndPoints)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    NodeList* list = wall->nodeAnchorSide(0, Wall::LeftSide)->anchor()->node()->nodeList();
    std::vector<Node*> nodes;
    list->getNodes(nodes);
    ASSERT_EQ(nodes.size(), 2u);
    const std::string l = std::to_string(list->getId().value());
    const std::string a = std::to_string(nodes[0]->getId().value());
    const std::string b = std::to_string(nodes[1]->getId().value());
    const std::string pa = std::to_string(nodes[0]->controlPoint()->getId().value());
    const std::string pb = std::to_string(nodes[1]->controlPoint()->getId().value());
    const bool aFirst = nodes[0]->controlPoint()->getId().value() < nodes[1]->controlPoint()->getId().value();
    const std::string origin = "Point[{0.000000,0.000000}]";
    const std::string far = "Point[{4.000000,0.000000}]";

    dmvtest::LogCapture log;
    house.architecture().dumpToGeoGebra();
    std::vector<std::string> lines;
    for (const dmvtest::LogEntry& entry : log.entries())
        if (entry.level == Logger::DUMP)
            lines.push_back(entry.text);
    const std::string firstPoint = "\"ControlPoint" + (aFirst ? pa + " = " + origin : pb + " = " + far) + "\"";
    const std::string secondPoint = ",\"ControlPoint" + (aFirst ? pb + " = " + far : pa + " = " + origin) + "\"";
    const std::vector<std::string> expected{
        "Nb storeys : 1",
        "WALLS ------------------------------",
        "Execute[{",
        "\"Wall" + std::to_string(wall->getId().value()) + " = " + wall->getGeometry().contours[0].toString() + "\"",
        "}]",
        "NODELIST ------------------------------",
        "Execute[{",
        "\"NodeList" + l + " = {Segment[" + origin + "," + far + "]}\"",
        "}]",
        "NODES ------------------------------",
        "Execute[{",
        "\"Node" + a + "__NL" + l + " = " + origin + "\"",
        ",\"Node" + b + "__NL" + l + " = " + far + "\"",
        "}]",
        "CONTROL POINT ------------------------------",
        "Execute[{",
        firstPoint,
        secondPoint,
        "}]",
    };
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_NE(lines[0].find("ARCHITECTURE GEOGEBRA"), std::string::npos);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::string line = lines[i + 1];
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        EXPECT_EQ(line, expected[i]) << "line " << i + 1;
    }
}
