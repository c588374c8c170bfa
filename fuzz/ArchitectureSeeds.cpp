// Writes the architecture fuzz corpus: the saved forms of the houses our tests build.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/architecture.pb.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"

namespace {
// Stores the house through saveToProto, so the seed holds the same message type the architecture
// fuzz target parses. The folder must already exist, since QFile creates no directories. Returns
// false if serialising, opening or writing fails.
bool writeSeed(const QString& folder, const char* name, const arch::Architecture& architecture)
{
    proto::arch::Architecture message;
    architecture.saveToProto(&message);
    std::string bytes;
    if (!message.SerializeToString(&bytes))
        return false;
    QFile file(folder + "/" + name);
    // WriteOnly truncates, so a second run replaces the old seed. QFile::write returns -1 on
    // error, which fails the size comparison just as a short count does.
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folder is already there. Its result is not read: if it fails,
    // the first writeSeed cannot open its file and the exit code becomes 1.
    QDir().mkpath(folder);
    bool ok = true;
    {
        dmvtest::HouseFixture house;
        // With &= the call on the right still runs after an earlier failure, so one bad seed does
        // not stop the others.
        ok &= writeSeed(folder, "empty", house.architecture());
    }
    const dmvtest::GridHouseShape shapes[] = {dmvtest::gridShapeForWalls(12), dmvtest::gridShapeForWalls(50)};
    int index = 0;
    for (const dmvtest::GridHouseShape& shape : shapes) {
        dmvtest::HouseFixture house;
        dmvtest::buildGridHouse(house, shape);
        // The index follows the order of shapes: grid0 comes from gridShapeForWalls(12), grid1
        // from gridShapeForWalls(50).
        const std::string name = "grid" + std::to_string(index++);
        ok &= writeSeed(folder, name.c_str(), house.architecture());
    }
    {
        dmvtest::HouseFixture house;
        dmvtest::buildTwoStoreyHouse(house);
        ok &= writeSeed(folder, "twoStoreys", house.architecture());
    }
    {
        // Two rooms on shared control points, each with a hole, a window on the shared wall and
        // a wardrobe off another, on an upper storey.
        dmvtest::HouseFixture house;
        house.useStorey(house.architecture().createStorey(3.0f));
        // Both outlines list (5,0) and (5,4), so the 5 by 4 room and the 4 by 4 room meet along x
        // = 5. Each hole is a 1 by 1 square strictly inside its own room.
        arch::NodeList* left = house.addChain({{0, 0}, {5, 0}, {5, 4}, {0, 4}}, true);
        arch::NodeList* right = house.addChain({{5, 0}, {9, 0}, {9, 4}, {5, 4}}, true);
        arch::NodeList* leftHole = house.addChain({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true);
        arch::NodeList* rightHole = house.addChain({{6, 1}, {7, 1}, {7, 2}, {6, 2}}, true);
        house.addRoom(left, {leftHole});
        house.addRoom(right, {rightHole});
        house.addWallObject(arch::Object::Opening, "window", math::AABB3f({-0.5f, -0.1f, 0.9f}, {0.5f, 0.1f, 2.1f}),
                            right, 0.0f);
        house.addWallObject(arch::Object::FreeStanding, "wardrobe", math::AABB3f({-0.6f, 0.0f, 0.0f}, {0.6f, 0.6f, 2.0f}),
                            left, 0.5f);
        ok &= writeSeed(folder, "sharedWalls", house.architecture());
    }
    return ok ? 0 : 1;
}
