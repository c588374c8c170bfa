/*
 * Fills an in-memory protobuf `project` record by record and turns it into a length-prefixed file.
 * The add methods append a record and return a reference to it, so a test can change the record
 * further before bytes() or write() serialises whatever the project then holds. Ids and references
 * are stored as given, with no check that a wall's points or a room's walls exist.
 */
#include "support/OldProjectWriter.h"

#include <QFile>

namespace dmvtest {

OldProjectWriter::OldProjectWriter()
{
    // The two cameras are required by the old schema.
    project.mutable_camera_2d()->mutable_position()->set_x(0.0f);
    project.mutable_camera_2d()->mutable_position()->set_y(0.0f);
    project.mutable_camera_2d()->set_zoom(1.5f);
    // The mutable call alone marks the field as present, here with an empty message.
    project.mutable_camera_3d();
}

archi_pb::CtrlPoint& OldProjectWriter::addPoint(int id, float x, float y)
{
    archi_pb::CtrlPoint* point = project.add_ctrl_points();
    point->set_id(id);
    point->mutable_point()->set_x(x);
    point->mutable_point()->set_y(y);
    return *point;
}

archi_pb::Wall& OldProjectWriter::addWall(int id, int start, int end)
{
    archi_pb::Wall* wall = project.add_walls();
    wall->set_id(id);
    wall->set_start_point(start);
    wall->set_end_point(end);
    return *wall;
}

archi_pb::Room& OldProjectWriter::addRoom(int id, std::initializer_list<int> walls, const std::string& caption)
{
    archi_pb::Room* room = project.add_rooms();
    room->set_id(id);
    for (int wall : walls)
        room->add_walls(wall);
    // An empty caption leaves the field unset, which differs from a caption set to "".
    if (!caption.empty())
        room->set_caption(caption);
    return *room;
}

// With firstId 10 the points are 10 to 13, the walls 10 to 13 and the room 10.
archi_pb::Room& OldProjectWriter::addRectangleRoom(int firstId, float x, float y, float width, float height,
                                                   std::initializer_list<int> order, const std::string& caption)
{
    const float corners[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    for (int k = 0; k < 4; ++k)
        addPoint(firstId + k, corners[k][0], corners[k][1]);
    // The remainder closes the ring: with firstId 10, wall 13 runs from point 13 back to point 10.
    for (int k = 0; k < 4; ++k)
        addWall(firstId + k, firstId + k, firstId + (k + 1) % 4);
    archi_pb::Room* room = project.add_rooms();
    room->set_id(firstId);
    // An order of {2, 0, 1, 3} with firstId 10 lists walls 12, 10, 11, 13; a shorter order leaves
    // walls out of the room but still in the project.
    for (int k : order)
        room->add_walls(firstId + k);
    if (!caption.empty())
        room->set_caption(caption);
    return *room;
}

archi_pb::Furniture& OldProjectWriter::addFurniture(const std::string& databaseId, float x, float y, float rotation)
{
    archi_pb::Furniture* item = project.add_furnitures();
    // The item is already counted here, so ids start at 1.
    item->set_id(project.furnitures_size());
    item->set_database_id(databaseId);
    item->mutable_position()->set_x(x);
    item->mutable_position()->set_y(y);
    item->set_rotation(rotation);
    return *item;
}

archi_pb::JoineryWork& OldProjectWriter::addOpening(archi_pb::Wall& wall, const std::string& databaseId, float x,
                                                    float y)
{
    archi_pb::JoineryWork* opening = wall.add_joinery_works();
    opening->set_database_id(databaseId);
    opening->mutable_position()->set_x(x);
    opening->mutable_position()->set_y(y);
    return *opening;
}

archi_pb::Material& OldProjectWriter::addMaterial(google::protobuf::RepeatedPtrField<archi_pb::Material>* list,
                                                  const std::string& key, const std::string& diffuseMap)
{
    archi_pb::Material* material = list->Add();
    material->set_key(key);
    material->set_diffuse_map(diffuseMap);
    return *material;
}

std::string OldProjectWriter::frame(const std::string& payload, int length)
{
    // Unsigned, so that a deliberately negative length can be split as well: -1 gives four 0xff
    // bytes.
    const auto value = static_cast<unsigned>(length);
    std::string out;
    // Lowest byte first: 300 (0x12c) becomes 2c 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xffu));
    return out + payload;
}

std::string OldProjectWriter::bytes() const
{
    // The partial form accepts unset required fields, so half-filled projects can be written too.
    const std::string payload = project.SerializePartialAsString();
    return frame(payload, static_cast<int>(payload.size()));
}

bool OldProjectWriter::writeBytes(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

bool OldProjectWriter::write(const std::string& path) const { return writeBytes(path, bytes()); }

} // namespace dmvtest
