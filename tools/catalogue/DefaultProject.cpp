// The default project: two rooms side by side, a front door, a door between them, windows and
// furniture, built through the architecture model as the editor builds a house.
#include "DefaultProject.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/core.pb.h"
#include "Objects.h"
#include "Utilities/ProtoFile.h"
#include "Utilities/UndoCommand.h"
#include "Utilities/UndoStack.h"

namespace catalogue {

namespace {

constexpr float kHalfThickness = 0.1f;
constexpr float kWallHeight = 2.5f;

// The id names the catalogue object and its plan picture. At degrees 0 the heading is -90, which
// turns the model's +x front to -y, as for the sofa near y = 4 that faces into the room.
struct Placed {
    std::string id;
    float x = 0, y = 0;
    float degrees = 0; // about the vertical, anticlockwise seen from above
    // The object's own heading: its model faces +x where the catalogue drew it facing -y.
    float heading() const { return degrees - 90.0f; }
};

// Holds one architecture with one storey, and the undo group that is current while it is built.
// Contours come first, then the rooms on them, then the objects: a room needs its contour's id,
// and furniture is measured from the centre of its room.
class HouseBuilder {
public:
    HouseBuilder() : m_architecture(new arch::Architecture)
    {
        m_group = new utilities::UndoCommandGroup;
        m_stack.push(m_group);
        m_architecture->setCurrentCommandGroup(m_group);
        m_architecture->setDefaultWallHeight(kWallHeight);
        m_architecture->setDefaultWallThickness(2 * kHalfThickness);
        m_storey = m_architecture->createStorey(0.0f);
        m_architecture->createEnvironment();
    }
    // Detaches the group before the members go. The architecture is declared after m_stack and so
    // is destroyed before it.
    ~HouseBuilder() { m_architecture->setCurrentCommandGroup(nullptr); }

    // Gives the contour its own node at each corner but shares control points with earlier
    // contours through m_points. The living room and bedroom both have corners (5, 0) and (5, 4),
    // so the second contour adds two points, not four.
    arch::NodeList* contour(const std::vector<math::Vector2f>& corners)
    {
        arch::NodeList* list = m_storey->createNodeListWithoutCommand(arch::ShallowNodeList());
        std::vector<arch::ControlPoint*> points;
        for (const math::Vector2f& at : corners) {
            arch::ShallowNode snapshot;
            snapshot.position = at;
            for (arch::ShallowNodeAnchorSide* sides : {snapshot.previousAnchorSides, snapshot.nextAnchorSides})
                for (int side = 0; side < 2; ++side) {
                    sides[side].thickness = kHalfThickness;
                    sides[side].height = kWallHeight;
                }
            arch::Node* node = m_storey->createNodeWithoutCommand(snapshot);
            // The reference is to the map's own slot, null when the corner is new, so assigning to
            // it also stores the point for later contours. Keys compare as exact floats: shared
            // corners must be written with the same values.
            arch::ControlPoint*& point = m_points[{at.x, at.y}];
            if (!point)
                point = m_storey->createControlPoint();
            point->registerNode(node);
            list->appendNodeWithoutCommand(node);
            points.push_back(point);
        }
        list->closeWithoutCommand();
        for (std::size_t i = 0; i < points.size(); ++i) {
            arch::ControlPoint* a = points[i];
            // The modulo pairs the last corner with the first. The bedroom walks the shared side
            // from (5, 4) to (5, 0), against the living room's direction, so skipping a second
            // wall there relies on getWallTo() answering from either end.
            arch::ControlPoint* b = points[(i + 1) % points.size()];
            if (!a->getWallTo(b))
                m_storey->createWallBetween(a, b);
        }
        return list;
    }

    arch::Room* room(arch::NodeList* contour, const std::string& name, const std::string& floor)
    {
        arch::ShallowRoom snapshot;
        snapshot.contourId = contour->getId();
        arch::Room* made = m_storey->createRoom(snapshot);
        if (made) {
            made->setRoomName(name);
            made->setFloorMaterial(floor);
        }
        return made;
    }

    // Null when objectBox() has no box for the id or the storey makes no object. Without a list
    // the object gets no constraint; a segment of -1 ties it to the contour's room instead of a
    // wall.
    arch::Object* object(const Placed& placed, int kind, arch::NodeList* list, int segment, float altitude)
    {
        double lo[3], hi[3];
        if (!objectBox(placed.id, lo, hi))
            return nullptr;
        arch::ShallowObject snapshot;
        snapshot.transform.position = {placed.x, placed.y, altitude};
        // A quaternion takes half the angle, so degrees are divided by 360 and not 180. Heading 0
        // gives (1, 0, 0, 0), no turn; heading -90 gives about (0.71, 0, 0, -0.71).
        const float half = placed.heading() * 3.14159265f / 360.0f;
        snapshot.transform.orientation = math::Quaternion<float>(std::cos(half), 0, 0, std::sin(half));
        snapshot.bounds = math::AABB3f({float(lo[0]), float(lo[1]), float(lo[2])},
                                       {float(hi[0]), float(hi[1]), float(hi[2])});
        snapshot.constraintKind = kind;
        snapshot.typeName = placed.id;
        arch::Object* made = m_storey->createObject(snapshot);
        if (!made || !list)
            return made;
        arch::ObjectConstraint constraint;
        constraint.nodeList = list;
        constraint.altitude = altitude;
        std::vector<arch::Node*> nodes;
        list->getNodes(nodes);
        if (segment >= 0 && segment < static_cast<int>(nodes.size()) && nodes[segment]->nextNode()) {
            arch::Node* previous = nodes[segment];
            constraint.previousNode = previous;
            const math::Vector2f a = previous->position(), b = previous->nextNode()->position();
            const math::Vector2f d = b - a;
            const math::Vector2f at(placed.x, placed.y);
            // The offset is the signed distance from the segment's middle along its direction. The
            // entrance door at x = 1.2 on the side from (0, 0) to (5, 0) gets -1.3, towards the
            // start. Corners that coincide have no direction, and the test avoids a division by
            // zero.
            if (d.length() > 0)
                constraint.positionFromCentre = {(at - (a + b) * 0.5f).dot(d) / d.length(), 0.0f};
        } else if (list->getRoom()) {
            constraint.positionFromCentre = math::Vector2f(placed.x, placed.y) - list->getRoom()->getCentre();
        }
        made->setConstraint(constraint);
        return made;
    }

    // Appends a site to the scene given, which must hold none yet for the active index 0 to mean
    // this one.
    bool save(proto::core::SceneManager& scene) const
    {
        proto::core::ArchitectureSiteManager* sites = scene.mutable_architecture_site_manager();
        sites->set_active_architecture_site_index(0);
        proto::core::ArchitectureSite* site = sites->add_architecture_sites();
        m_architecture->saveToProto(site->mutable_architecture());
        site->set_active_storey_node_altitude(0);
        proto::core::CameraManager* camera = scene.mutable_camera_manager();
        camera->set_perspective_camera_state(0);
        camera->set_ortho_zoom(20);
        camera->set_perspective_yaw(0);
        camera->set_orbit_pitch(0.6f);
        camera->set_orbit_distance(14);
        camera->set_fps_pitch(0);
        scene.set_protoversion(3);
        return utilities::isMessageComplete(scene);
    }

private:
    utilities::UndoStack m_stack;
    utilities::UndoCommandGroup* m_group = nullptr;
    std::unique_ptr<arch::Architecture> m_architecture;
    arch::Storey* m_storey = nullptr;
    std::map<std::pair<float, float>, arch::ControlPoint*> m_points;
};

// The plan seen from above: floors, walls, then each object's plan picture on its footprint.
QImage thumbnail(const QString& out, const std::vector<std::pair<std::vector<QPointF>, QString>>& rooms,
                 const std::vector<Placed>& placed)
{
    const int width = 512, height = 384;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(236, 238, 240));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // 8.5 x 4 m of house, centred, y up.
    const double scale = 54, ox = (width - 8.5 * scale) / 2, oy = (height + 4 * scale) / 2;
    // Maps metres to pixels with y turned up: ox is 26.5 and oy is 300, so (0, 0) lands at (26.5,
    // 300) and (8.5, 4) at (485.5, 84).
    QTransform plan(scale, 0, 0, -scale, ox, oy);
    painter.setTransform(plan);
    for (const auto& [corners, floor] : rooms) {
        QBrush brush(QImage(out + "/Textures/Materials/" + floor + ".webp"));
        // One texture pixel covers 1.5 / 256 m, so 256 pixels repeat every 1.5 m whatever the
        // plan's scale.
        brush.setTransform(QTransform::fromScale(1.5 / 256, 1.5 / 256));
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawPolygon(QPolygonF(QVector<QPointF>(corners.begin(), corners.end())));
    }
    for (const Placed& p : placed) {
        double lo[3], hi[3];
        const QImage top(out + "/Database/Topview/" + QString::fromStdString(p.id) + "_top.webp");
        if (top.isNull() || !objectBox(p.id, lo, hi))
            continue;
        painter.save();
        painter.translate(p.x, p.y);
        painter.rotate(p.heading());
        // The picture's rows run from the front (+x) back, its columns from +y to -y.
        painter.setTransform(QTransform(0, -1, -1, 0, 0, 0), true);
        // Picture point (u, v) lands at x = -v, y = -u in the object's frame, so the rectangle's
        // corner (-hi[1], -hi[0]) falls on (hi[0], hi[1]) and the picture fills the box from hi to
        // lo.
        painter.drawImage(QRectF(-hi[1], -hi[0], hi[1] - lo[1], hi[0] - lo[0]), top);
        painter.restore();
    }
    // Walls go on last, over whatever reaches into them. The pen width is in metres and scales
    // with the plan: 0.2 m is 10.8 pixels.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(60, 62, 66), 2 * kHalfThickness, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    for (const auto& room : rooms)
        painter.drawPolygon(QPolygonF(QVector<QPointF>(room.first.begin(), room.first.end())));
    painter.end();
    return image;
}

bool writeBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

} // namespace

// Builds the house, writes the project and its metadata, then draws the picture from the texture
// and plan files below `out`, which have to be there first. A failure part way leaves the files
// written so far.
bool writeDefaultProject(const QString& out)
{
    const QString folder = out + "/Projects/Allterran/0";
    if (!QDir().mkpath(folder))
        return false;
    HouseBuilder house;
    // Corners run anticlockwise from the lower left, so in both rooms segment 0 is the side at y =
    // 0, 1 the right one, 2 the one at y = 4 and 3 the left one.
    const std::vector<math::Vector2f> living = {{0, 0}, {5, 0}, {5, 4}, {0, 4}};
    const std::vector<math::Vector2f> bedroom = {{5, 0}, {8.5f, 0}, {8.5f, 4}, {5, 4}};
    arch::NodeList* livingContour = house.contour(living);
    arch::NodeList* bedroomContour = house.contour(bedroom);
    house.room(livingContour, "Living room", "floor_oak");
    house.room(bedroomContour, "Bedroom", "floor_walnut");

    // Set into the walls: segment i runs from corner i to corner i + 1.
    std::vector<Placed> placed;
    auto inWall = [&](Placed p, arch::NodeList* list, int segment, float altitude) {
        if (house.object(p, arch::Object::Opening, list, segment, altitude))
            placed.push_back(p);
    };
    // The outer openings are turned so that their fronts face out of the house: the window at y =
    // 4 has 180 degrees, heading 90, so its front points to +y.
    inWall({"door_entrance", 1.2f, 0}, livingContour, 0, 0);
    inWall({"window_double", 3.4f, 0}, livingContour, 0, 0.9f);
    inWall({"door_single", 5, 3.2f, 90}, livingContour, 1, 0);
    inWall({"window_double", 6.75f, 4, 180}, bedroomContour, 2, 0.9f);
    inWall({"window_single", 8.5f, 1.5f, 90}, bedroomContour, 1, 0.9f);
    auto onFloor = [&](Placed p, arch::NodeList* list) {
        if (house.object(p, arch::Object::FreeStanding, list, -1, 0))
            placed.push_back(p);
    };
    onFloor({"sofa_three", 2.2f, 3.4f}, livingContour);
    onFloor({"coffee_table", 2.2f, 2.3f}, livingContour);
    onFloor({"tv_unit", 2.2f, 0.35f, 180}, livingContour);
    onFloor({"armchair", 0.65f, 2.2f, 90}, livingContour);
    onFloor({"floor_lamp", 4.4f, 3.5f}, livingContour);
    onFloor({"bookcase", 4.74f, 1.4f, 270}, livingContour);
    onFloor({"bed_double", 7.2f, 2.8f}, bedroomContour);
    onFloor({"nightstand", 6.1f, 3.6f}, bedroomContour);
    onFloor({"nightstand", 8.2f, 3.6f}, bedroomContour);
    onFloor({"wardrobe", 6.1f, 0.45f, 180}, bedroomContour);
    // The lamps hang at wall height in the middle of their rooms. They are not added to `placed`,
    // so the picture does not show them, and unlike the furniture a lamp that cannot be made ends
    // the work.
    if (house.object({"pendant_lamp", 2.5f, 2}, arch::Object::CeilingFixture, livingContour, -1, kWallHeight) == nullptr
        || house.object({"ceiling_lamp", 6.75f, 2}, arch::Object::CeilingFixture, bedroomContour, -1, kWallHeight)
               == nullptr)
        return false;

    proto::core::SceneManager scene;
    std::string bytes;
    if (!house.save(scene) || !utilities::serializeMessage(scene, &bytes)
        || !writeBytes(folder + "/project.proto", bytes))
        return false;

    proto::core::ProjectMetaData meta;
    meta.set_name("My house");
    // Areas within the contour lines: 5 x 4 for the living room and 3.5 x 4 for the bedroom.
    meta.set_area_size(20.0f + 14.0f);
    meta.set_description("Two furnished rooms");
    meta.set_is_public(true);
    meta.set_protoversion(3);
    meta.set_uuid("");
    std::string metaBytes;
    if (!utilities::serializeMessage(meta, &metaBytes) || !writeBytes(folder + "/project.meta", metaBytes))
        return false;

    auto corners = [](const std::vector<math::Vector2f>& points) {
        std::vector<QPointF> out;
        for (const math::Vector2f& p : points)
            out.emplace_back(p.x, p.y);
        return out;
    };
    const QImage picture = thumbnail(out, {{corners(living), "floor_oak"}, {corners(bedroom), "floor_walnut"}}, placed);
    return picture.save(folder + "/project.proto.bmp", "BMP");
}

} // namespace catalogue
