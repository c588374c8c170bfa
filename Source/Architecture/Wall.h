#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Architecture/Id.h"
#include "Architecture/Structure.h"
#include "Math/Polygon2.h"
#include "Math/Segment2.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Wall;
} // namespace arch
} // namespace proto

namespace arch {

class ControlPoint;
class Node;
class NodeAnchorSide;
class NodeList;
class Object;
class Room;
class Wall;

class WallListener {
public:
    virtual ~WallListener() = default;
    virtual void onSideThicknessChanged(int /*end*/, int /*side*/, float /*thickness*/) {}
    virtual void onControlPointsAboutToChange(ControlPoint* /*start*/, ControlPoint* /*end*/) {}
    virtual void onControlPointsChanged(ControlPoint* /*start*/, ControlPoint* /*end*/) {}
    virtual void onHeightChanged(float /*height*/) {}
    virtual void onNodeAttached(Wall* /*wall*/) {}
    virtual void onControlPointMoved(ControlPoint* /*point*/) {}
};

// A straight wall between two control points. It stores only its two ends; its faces,
// thickness, height, visibility and rooms follow lazily from the node lists whose segments run
// along it. Side codes: 4 the left face of the direction start to end, 1 the right face.
class Wall : public Structure {
public:
    enum EWallSide : int { RightSide = 1, LeftSide = 4 };
    static constexpr float MissingFaceThickness = 0.1f;
    static constexpr float LoneKey = 3.4028235e38f;
    static constexpr float UnorderedKey = -9999.0f;
    static constexpr float StubLength = 0.01f;

    struct NodeAnchorSideResult {
        NodeAnchorSide* side = nullptr;
        float key = 0.0f;
        bool operator==(const NodeAnchorSideResult& o) const { return side == o.side && key == o.key; }
    };
    using FaceRecord = std::vector<NodeAnchorSideResult>;
    using ControlPointPair = std::array<ControlPoint*, 2>;

    Wall(ControlPoint* start, ControlPoint* end, Storey* storey, Id id);
    // For loading: no identifier and no ends until loadFromProto.
    explicit Wall(Storey* storey);
    ~Wall() override;

    Wall* asWall() override { return this; }
    const Wall* asWall() const override { return this; }
    bool isInterior() const override { return rooms().size() >= 2; }
    float getHeight() const override { return m_height.get(); }
    const PlanGeometry& getGeometry() const override { return m_geometry.get(); }
    void collectAnchorElements(std::vector<Element*>& out) const override;
    void collectNodeLists(std::vector<NodeList*>& out) const override;
    VolumeList volumesBinding() override;

    // Control points.
    ControlPoint* controlPoint(int end) const { return m_controlPoints.get()[end & 1]; }
    int endIndexOf(const ControlPoint* point) const { return controlPoint(0) == point ? 0 : 1; }
    bool hasControlPoint(const ControlPoint* point) const;
    bool connects(const ControlPoint* a, const ControlPoint* b) const;
    ControlPoint* sharedControlPoint(const Wall* other) const;
    ControlPoint* otherControlPoint(const ControlPoint* point) const;
    math::Segment2f segment() const;
    math::Segment2f reversedSegment() const;
    void setControlPointsWithoutCommand(ControlPoint* start, ControlPoint* end);
    // Undoable, by identifier.
    void setControlPoints(ControlPoint* start, ControlPoint* end);
    void setControlPointIds(const std::pair<Id, Id>& ids);

    // Faces.
    const FaceRecord& faceRecord(int end, int side) const;
    NodeList* leftNodeList() const { return m_leftNodeList.get(); }
    NodeList* rightNodeList() const { return m_rightNodeList.get(); }
    NodeAnchorSide* nodeAnchorSide(int end, int side) const;
    float sideHalfThickness(int end, int side) const;
    float thickness() const;
    void setThickness(float thickness);
    void setSideThickness(int end, int side, float value);
    void resetThickness();
    void setHeight(float height) override;
    float maxFaceHeight() const;

    bool isVisible() const { return m_visible.get(); }
    const std::vector<Room*>& rooms() const { return m_rooms.get(); }
    void copyRooms(std::vector<Room*>& out) const { out = rooms(); }
    bool hasNoRooms() const { return rooms().empty(); }
    bool hasSingleRoom() const { return rooms().size() == 1; }
    bool isFree() const;

    // The six-point outline with square ends: start, right face at start, right face at end,
    // end, left face at end, left face at start. A wall shorter than the stub is drawn as one.
    const math::Polygon2f& virtualGeometry() const { return m_virtualGeometry.get(); }
    void computeOutline(math::Polygon2f& out, float extraWidth) const;

    // Junctions. The footprint (getGeometry) is the outline with each corner fitted to the next
    // wall around that control point, so walls meeting there neither overlap nor leave gaps.
    struct Ray {
        math::Vector2f origin;
        math::Vector2f direction;
    };
    void computeJunctionFootprint(math::Polygon2f& out) const;
    // The fitted footprint's six-point ring; null when the footprint is not one.
    const math::Polygon2f* footprintRing() const;
    // The counter-clockwise turn from this wall to the other around their shared point, in [0, 2 pi).
    float angleKey(const Wall* other) const;
    float signedAngleTo(const Wall* other) const;
    Ray junctionBisector(const Wall* other) const;
    Wall* neighbourWall(int end, int code) const;
    bool hasSquareStart() const;
    bool hasSquareEnd() const;
    math::Segment2f footprintEdge(int k) const;
    math::Segment2f outlineEdge(int k) const;
    // Point pairs, one per drawn segment; caps of fitted ends are left out.
    void outlineSegments(std::vector<math::Vector2f>& out) const;
    // Whether both ends of footprint edge k meet their neighbours at a plain cap.
    bool edgeEndsAreSquare(int k) const;
    // A quad of width `width` centred on footprint edge k, its ends cut along the half-angles
    // with the neighbouring edges; nothing for an edge with a fitted end.
    void edgeBand(int k, std::vector<math::Vector2f>& out, float width) const;
    // The centre line cut by the footprint's end caps.
    math::Segment2f axisSegment() const;
    static bool segmentsEqual(const math::Segment2f& a, const math::Segment2f& b);
    // The 3D quads of one face of the wall's volumes whose kind holds every bit of the mask:
    // 0 to 5 the sides from footprint edge k, 6 the top, 7 the bottom.
    void buildFaces(int face, std::vector<std::vector<math::Vector3f>>& out, std::int32_t mask) const;
    bool geometryIntersects(const Structure* other) const;
    // How many footprints were computed so far (profiling).
    static std::uint64_t footprintRuns();
    // One long edge of the outline, ordered from the wall's start to its end.
    void faceEdge(int side, math::Vector2f& a, math::Vector2f& b) const;

    // Nodes and node lists along the wall.
    void collectNodesFrom(int end, std::vector<Node*>& out) const;
    void collectNodesBackFrom(int end, std::vector<Node*>& out) const;
    void collectBackwardSideNodes(std::vector<Node*>& out) const;
    void collectSideNodes(std::vector<Node*>& out) const;
    std::size_t nodeListCount() const;
    void wallsAtEnd(int end, std::vector<Wall*>& out) const;
    void attachedElements(std::vector<Object*>& out) const;
    std::size_t attachedElementCount() const;

    // Rooms on the sides. A wall between two rooms is backed on both sides; a free wall is
    // backed on no side inside a room and on both sides outside every room.
    int getSideFacing(const Room* room) const;
    int getSideAway(const Room* room) const;
    Room* getRoomOnSide(int side) const;
    Room* getRoomBehindSide(int side) const;
    bool isSideBackedByRoom(int side) const;
    bool isAnySideBackedByRoom() const;
    Room* getSideRoom() const;
    Room* findSideRoom(int side) const;
    // Without rooms: true when no side room is found; otherwise whether one of the rooms
    // faces that side.
    bool sideHasRoom(int side) const;
    bool hasRoomFreeSide() const { return sideHasRoom(LeftSide) || sideHasRoom(RightSide); }
    Room* findRoomThroughNodes() const;
    // For a wall without rooms: the first room whose area holds that end's control point.
    Room* getRoomAroundEnd(int end) const;

    // Notifications and hooks.
    void onSideThicknessChanged(ControlPoint* point, int side, float thickness);
    void notifyNodeAttached();
    void notifyControlPointMoved(ControlPoint* point);
    void onControlPointPositionChanged(ControlPoint* /*point*/) {}
    // Listeners hear the notifications above; one pointer is registered once, and a listener
    // may leave from inside its call.
    void addListener(WallListener* listener);
    void removeListener(WallListener* listener);
    bool hasListener(const WallListener* listener) const;

    // A wall with a missing end writes nothing (and says so).
    bool saveToProto(proto::arch::Wall* message) const;
    void loadFromProto(const proto::arch::Wall& message);

    // How many times wall bindings ran since the last reset (profiling).
    static std::uint64_t bindingRuns();
    static void resetBindingRuns();

private:
    // The nodes at `end` whose neighbour through `anchor` sits on the other end.
    void collectNodesToward(int end, int anchor, std::vector<Node*>& out) const;
    static int sideIndexFor(const Node* node, int code, const ControlPoint* start, const ControlPoint* end);
    FaceRecord faceRecordBinding(int end, int code);
    utilities::PropertyDirty& faceProperty(int end, int code);
    NodeList* nodeListPick(int code);
    bool roomHolds(const Room* room, const math::Vector2f& point) const;
    Ray bisectorAt(const ControlPoint* point, const Wall* other) const;
    void sortedWallsAtEnd(int end, std::vector<Wall*>& out) const;

    float heightBinding();
    void onHeightChanged();
    FaceRecord startLeftNodeAnchorSidesBinding() { return faceRecordBinding(0, LeftSide); }
    FaceRecord startRightNodeAnchorSidesBinding() { return faceRecordBinding(0, RightSide); }
    FaceRecord endLeftNodeAnchorSidesBinding() { return faceRecordBinding(1, LeftSide); }
    FaceRecord endRightNodeAnchorSidesBinding() { return faceRecordBinding(1, RightSide); }
    NodeList* leftNodeListBinding() { return nodeListPick(LeftSide); }
    NodeList* rightNodeListBinding() { return nodeListPick(RightSide); }
    math::Polygon2f virtualGeometryBinding();
    PlanGeometry geometryBinding();
    std::vector<Room*> roomsBinding();
    bool visibleBinding();


    utilities::Property<float, Wall, &Wall::heightBinding, &Wall::onHeightChanged> m_height{this};
    utilities::BasicProperty<ControlPointPair, Wall, &Wall::emptySlot> m_controlPoints{this, ControlPointPair{}};
    std::vector<WallListener*> m_wallListeners;
    template <typename Call>
    void notifyWallListeners(Call call);
    utilities::Property<FaceRecord, Wall, &Wall::startLeftNodeAnchorSidesBinding, &Wall::emptySlot>
        m_startLeftNodeAnchorSides{this};
    utilities::Property<FaceRecord, Wall, &Wall::startRightNodeAnchorSidesBinding, &Wall::emptySlot>
        m_startRightNodeAnchorSides{this};
    utilities::Property<FaceRecord, Wall, &Wall::endLeftNodeAnchorSidesBinding, &Wall::emptySlot>
        m_endLeftNodeAnchorSides{this};
    utilities::Property<FaceRecord, Wall, &Wall::endRightNodeAnchorSidesBinding, &Wall::emptySlot>
        m_endRightNodeAnchorSides{this};
    utilities::Property<NodeList*, Wall, &Wall::leftNodeListBinding, &Wall::emptySlot> m_leftNodeList{this};
    utilities::Property<NodeList*, Wall, &Wall::rightNodeListBinding, &Wall::emptySlot> m_rightNodeList{this};
    utilities::Property<math::Polygon2f, Wall, &Wall::virtualGeometryBinding, &Wall::emptySlot> m_virtualGeometry{this};
    utilities::Property<PlanGeometry, Wall, &Wall::geometryBinding, &Wall::emptySlot> m_geometry{this};
    utilities::Property<std::vector<Room*>, Wall, &Wall::roomsBinding, &Wall::emptySlot> m_rooms{this};
    utilities::Property<bool, Wall, &Wall::visibleBinding, &Wall::emptySlot> m_visible{this};
};

} // namespace arch
