#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>

#include "Math/Quaternion.h"

namespace archi_pb {
class Project;
class Material;
class CtrlPoint;
class Wall;
class Room;
class Furniture;
class JoineryWork;
} // namespace archi_pb

namespace proto {
namespace arch {
class Element;
class Storey;
class Room;
class Node;
class NodeAnchorSide;
} // namespace arch
namespace math {
class Transform3f;
}
} // namespace proto

namespace core {

class Project;

// Turns a project of the previous generation (one archi_pb::Project) into the current scene
// file of a project the caller has just created. Old positions (x, y) are read as (x, -y).
class V2ProjectImporter {
public:
    struct ImportedMaterial {
        std::string name;
        std::string texture;
    };

    struct ImportedJoinery {
        std::string databaseId;
        float position[2] = {0.0f, 0.0f};
        float scale[3] = {1.0f, 1.0f, 1.0f};
        std::vector<ImportedMaterial> materials;
        bool mirrored = false;
        bool orientationChanged = false;
    };

    struct ImportedFurniture {
        float position[2] = {0.0f, 0.0f};
        float angle = 0.0f;
        std::string databaseId;
        float scale[3] = {1.0f, 1.0f, 1.0f};
        bool mirrored = false;
        std::vector<ImportedMaterial> materials;
    };

    struct ImportedControlPoint {
        std::int32_t id = 0;
        float position[2] = {0.0f, 0.0f};
    };

    struct ImportedWall {
        std::int32_t id = 0;
        std::int32_t startPointId = 0;
        std::int32_t endPointId = 0;
        std::vector<ImportedJoinery> joineryWorks;
        bool visible = true;
        float thickness = 0.2f;
        std::vector<ImportedMaterial> materials;
        float height = 2.55f;
        bool inRoom = false;
        bool reversed = false;
    };

    struct ImportedRoom {
        std::vector<std::int32_t> wallIds;
        std::vector<ImportedWall> sortedWalls;
        std::string caption;
        std::vector<ImportedMaterial> materials;
    };

    // Writes "project.proto" (and the thumbnail) into the project's folder, names the project
    // after the old one, saves its metadata and tells the library. False when the scene file
    // was not written; the rest still runs then.
    static bool convertProject(const archi_pb::Project& project, Project* target);

    // Reads an old project file (a 4-byte length, then the message). Its counts are checked on
    // its bytes first, so a file of more than a house can hold is refused, with a log line,
    // before it is parsed. `hasMessage` is false for a file of length 0.
    static bool readProjectFile(const std::string& path, archi_pb::Project& project, bool& hasMessage);
    // Reads the downloaded bytes of an old project file (through a file of that name in the
    // temporary folder) and hands out its thumbnail, when it has one.
    static bool extractThumbnail(const QByteArray& bytes, const QString& fileName, std::string& thumbnail);
    // The picture fitted into a white 355 x 355 image saved at the path.
    static bool saveThumbnail(const std::string& imageBytes, const std::string& path);
    // Where a w x h picture lands inside the 355 x 355 thumbnail.
    static void thumbnailPlacement(int width, int height, QSize& size, QPoint& offset);

    static void convertMaterial(const archi_pb::Material& material, ImportedMaterial& record);
    static proto::arch::Element* makeElement(std::uint32_t id);

    static void convertControlPoint(const archi_pb::CtrlPoint& point, ImportedControlPoint& record);
    static void convertWall(const archi_pb::Wall& wall, ImportedWall& record);
    static void convertRoom(const archi_pb::Room& room, ImportedRoom& record);
    static void convertFurniture(const archi_pb::Furniture& furniture, ImportedFurniture& record);
    static void convertJoineryWork(const archi_pb::JoineryWork& joinery, ImportedJoinery& record);

    static bool findControlPoint(const std::vector<ImportedControlPoint>& points, std::int32_t id,
                                 ImportedControlPoint& record);
    // Chains the room's walls end to start, reversing those that run the other way; false
    // (with an INFO line, sortedWalls empty) when a listed wall is missing, listed twice or the
    // chain breaks. Marks nothing: the room pass marks the walls of the rooms it writes.
    static bool sortRoomWalls(ImportedRoom& room, const std::vector<ImportedWall>& walls);

    static proto::arch::Room* addRoom(proto::arch::Storey& storey, const ImportedRoom& room, std::uint32_t id);
    static proto::arch::Node* addNode(proto::arch::Storey& storey, const ImportedControlPoint& point,
                                      const ImportedWall& previous, const ImportedWall& next, std::uint32_t id);
    static proto::arch::NodeAnchorSide* makeNodeAnchorSide(const ImportedWall& wall, bool left);

    static proto::math::Transform3f* makeTransform3f(const float position[3], const math::Quaternionf& orientation,
                                                     const float scale[3]);
    static void addFurnitureObject(proto::arch::Storey& storey, const ImportedFurniture& furniture);
    static void addOpeningObject(proto::arch::Storey& storey, const ImportedJoinery& opening,
                                 const ImportedWall& wall, const ImportedControlPoint& start,
                                 const ImportedControlPoint& end);
};

} // namespace core
