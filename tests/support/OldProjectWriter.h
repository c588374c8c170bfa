#pragma once

#include <string>

#include "Core/projectV2.pb.h"

namespace dmvtest {

// Builds projects of the previous generation and writes them in their file framing (a signed
// 32-bit little-endian length, then the message), for the importer's tests.
class OldProjectWriter {
public:
    OldProjectWriter();

    // Plan positions are given as the old format stores them.
    archi_pb::CtrlPoint& addPoint(int id, float x, float y);
    archi_pb::Wall& addWall(int id, int start, int end);
    archi_pb::Room& addRoom(int id, std::initializer_list<int> walls, const std::string& caption = std::string());
    // Four points and four walls from firstId on (points and walls share the numbers) around
    // the rectangle, and a room listing the walls in the given order of their indexes 0..3.
    archi_pb::Room& addRectangleRoom(int firstId, float x, float y, float width, float height,
                                     std::initializer_list<int> order = {0, 1, 2, 3},
                                     const std::string& caption = std::string());
    archi_pb::Furniture& addFurniture(const std::string& databaseId, float x, float y, float rotation);
    static archi_pb::JoineryWork& addOpening(archi_pb::Wall& wall, const std::string& databaseId, float x, float y);
    static archi_pb::Material& addMaterial(google::protobuf::RepeatedPtrField<archi_pb::Material>* list,
                                           const std::string& key, const std::string& diffuseMap);

    // The framed bytes; a length given here replaces the true one.
    std::string bytes() const;
    static std::string frame(const std::string& payload, int length);
    bool write(const std::string& path) const;
    static bool writeBytes(const std::string& path, const std::string& bytes);

    archi_pb::Project project;
};

} // namespace dmvtest
