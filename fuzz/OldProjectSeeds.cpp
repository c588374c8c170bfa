// Writes the older-project fuzz corpus: files of the older framing made by the test writer.
#include <QCoreApplication>

#include "support/OldProjectWriter.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    const std::string folder = QString::fromLocal8Bit(argv[1]).toStdString();
    dmvtest::OldProjectWriter house;
    house.addRectangleRoom(1, 0, 0, 4, 3, {0, 2, 1, 3}, "Kitchen");
    house.addPoint(5, 6, 0);
    house.addPoint(6, 6, 3);
    archi_pb::Wall& free = house.addWall(5, 5, 6);
    dmvtest::OldProjectWriter::addOpening(free, "door", 6, 1).set_is_orientation_changed(true);
    dmvtest::OldProjectWriter::addMaterial(free.mutable_materials(), "sa", "brick.jpg");
    house.addFurniture("sofa", 1, 1, 0.5f).set_is_mirrored(true);
    house.project.set_name("Maison");
    bool ok = house.write(folder + "/house");
    dmvtest::OldProjectWriter empty;
    ok = empty.write(folder + "/empty") && ok;
    dmvtest::OldProjectWriter broken;
    broken.addPoint(1, 0, 0);
    broken.addWall(1, 1, 9);
    broken.addRoom(1, {1, 1});
    ok = broken.write(folder + "/broken") && ok;
    return ok ? 0 : 1;
}
