#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Architecture/Structure.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Room;
} // namespace arch
} // namespace proto

namespace arch {

class ControlPoint;
class NodeList;
class Object;
class Room;
class Wall;

class RoomListener {
public:
    virtual ~RoomListener() = default;
    virtual void onHeightChanged(Room* /*room*/, float /*height*/) {}
};

// A room or a piece of terrain: the area of one closed node list less its holes. It owns none
// of its outline; every geometry, area, height and volume derives from the node lists.
class Room : public Structure {
public:
    static constexpr float NoHeight = 3.4028235e38f;
    static constexpr int FloorBoolean = 2;
    static constexpr int CeilingBoolean = 1;
    static constexpr const char* FloorMaterialKey = "floor.material";
    static constexpr const char* CeilingMaterialKey = "ceiling.material";
    static constexpr const char* SideMaterialKey = "side.material";
    static constexpr const char* CeilingVisibleKey = "ceiling.visible";
    static constexpr const char* TerrainKey = "isTerrain";
    static constexpr const char* NameKey = "name";

    // Empty, for loading.
    explicit Room(Storey* storey);
    Room(NodeList* contour, Storey* storey, Id id);
    ~Room() override;

    Room* asRoom() override { return this; }
    const Room* asRoom() const override { return this; }

    float getHeight() const override { return m_height.get(); }
    const PlanGeometry& getGeometry() const override { return m_geometry.get(); }
    void collectAnchorElements(std::vector<Element*>& out) const override;
    void collectNodeLists(std::vector<NodeList*>& out) const override;
    VolumeList volumesBinding() override;
    // Undoable: every face along the contour to `height`.
    void setHeight(float height) override;

    NodeList* contour() const { return m_contour; }
    const std::vector<NodeList*>& holes() const { return m_holes; }
    void addHole(NodeList* list);
    void removeHole(NodeList* list);
    void collectHoles(std::vector<NodeList*>& out) const;
    bool isHole(const NodeList* list) const;
    float floorThickness() const { return m_floorThickness; }
    void setFloorThicknessWithoutCommand(float thickness) { m_floorThickness = thickness; }

    const PlanGeometry& getIndoorGeometry() const { return m_indoorGeometry.get(); }
    const PlanGeometry& getOutdoorGeometry() const { return m_outdoorGeometry.get(); }
    float getIndoorAreaSize() const { return m_indoorAreaSize.get(); }
    float getOutdoorAreaSize() const { return m_outdoorAreaSize.get(); }
    float getIndoorAreaExcludingBooleans() const { return m_indoorAreaExcludingBooleansSize.get(); }
    float getIndoorCeilingAreaExcludingBooleans() const { return m_indoorCeilingAreaExcludingBooleansSize.get(); }
    bool containsPoint(const math::Vector2f& point) const;
    bool containsPointIndoor(const math::Vector2f& point) const;
    math::Vector2f getCentre() const;

    // Outline queries.
    std::size_t getContourNodeCount() const;
    void collectContourAnchorElements(std::vector<Element*>& out) const;
    void collectHoleAnchorElements(std::size_t hole, std::vector<Element*>& out) const;
    void collectSegmentElements(std::vector<Element*>& out) const override;
    void collectPlans(std::vector<Object*>& out) const override;
    void collectAttachedObjects(std::vector<Object*>& out) const;
    void collectRoomObjects(std::vector<Object*>& out) const;
    void collectObjectsInside(std::vector<Object*>& out) const;
    void collectWalls(std::vector<Wall*>& out, bool bySide) const;
    bool hasControlPoint(const ControlPoint* point) const;
    bool isBoundedByWall(const Wall* wall) const;
    Room* getOtherRoom(const Wall* wall) const;
    Wall* getPreviousWall(const Wall* wall) const;
    Wall* getNextWall(const Wall* wall) const;
    bool isConnectedTo(Wall* wall) const;

    // Named values; the undoable setters push a command even for the current value.
    const std::string& floorMaterial() const { return m_floorMaterial.get(); }
    const std::string& ceilingMaterial() const { return m_ceilingMaterial.get(); }
    const std::string& sideMaterial() const { return m_sideMaterial.get(); }
    const std::string& roomName() const { return m_name.get(); }
    // The room's own name (its saved "name" entry), not the element's plain name.
    const std::string& name() const { return roomName(); }
    bool isCeilingVisible() const { return m_ceilingVisible.get(); }
    bool isTerrain() const { return m_terrain.get(); }
    void setFloorMaterialWithoutCommand(const std::string& value) { m_floorMaterial.set(value); }
    void setCeilingMaterialWithoutCommand(const std::string& value) { m_ceilingMaterial.set(value); }
    void setSideMaterialWithoutCommand(const std::string& value) { m_sideMaterial.set(value); }
    void setNameWithoutCommand(const std::string& value) { m_name.set(value); }
    void setCeilingVisibleWithoutCommand(bool value) { m_ceilingVisible.set(value); }
    void setTerrainWithoutCommand(bool value) { m_terrain.set(value); }
    // Undoable; with the compare flag an equal value pushes nothing.
    void setFloorMaterial(const std::string& value, bool compare = false);
    void setCeilingMaterial(const std::string& value, bool compare = false);
    void setSideMaterial(const std::string& value, bool compare = false);
    void setRoomName(const std::string& value, bool compare = false);
    // Showing the ceiling clears the terrain flag; making terrain hides the ceiling.
    void setCeilingVisible(bool value, bool compare = false);
    void setTerrain(bool value, bool compare = false);
    // Twice the largest face thickness along the contour; the setter puts half of it on every
    // face of every contour node (undoable).
    float getWallThickness() const;
    void setWallThickness(float thickness);
    bool hasListener(const RoomListener* listener) const;

    void addListener(RoomListener* listener) { m_listeners.push_back(listener); }
    void removeListener(RoomListener* listener);

    void saveToProto(proto::arch::Room* message) const;
    // Reads the contour and holes by identifier from the storey; false when the contour names
    // no node list of it (the room must then be dropped).
    bool loadFromProto(const proto::arch::Room& message);

private:
    template <typename Visit>
    void walkContour(Visit visit) const;
    void setContourReference(NodeList* list, Room* room);
    // The wall leaving the neighbour (anchor 0 previous, 1 next) of the node where `wall` starts.
    Wall* wallBeside(const Wall* wall, int anchor) const;

    float heightBinding();
    void onHeightChanged();
    float indoorAreaSizeBinding() { return m_indoorGeometry.get().area(); }
    float outdoorAreaSizeBinding() { return m_outdoorGeometry.get().area(); }
    float areaExcludingBooleans(int kind);
    float indoorAreaExcludingBooleansSizeBinding() { return areaExcludingBooleans(FloorBoolean); }
    float indoorCeilingAreaExcludingBooleansSizeBinding() { return areaExcludingBooleans(CeilingBoolean); }
    PlanGeometry geometryBinding();
    PlanGeometry indoorGeometryBinding();
    PlanGeometry outdoorGeometryBinding();

    utilities::Property<float, Room, &Room::heightBinding, &Room::onHeightChanged> m_height{this};
    float m_floorThickness = 0.3f;
    NodeList* m_contour = nullptr;
    std::vector<NodeList*> m_holes;
    utilities::Property<float, Room, &Room::indoorAreaSizeBinding, &Room::emptySlot> m_indoorAreaSize{this};
    utilities::Property<float, Room, &Room::indoorAreaExcludingBooleansSizeBinding, &Room::emptySlot>
        m_indoorAreaExcludingBooleansSize{this};
    utilities::Property<float, Room, &Room::indoorCeilingAreaExcludingBooleansSizeBinding, &Room::emptySlot>
        m_indoorCeilingAreaExcludingBooleansSize{this};
    utilities::Property<float, Room, &Room::outdoorAreaSizeBinding, &Room::emptySlot> m_outdoorAreaSize{this};
    std::vector<RoomListener*> m_listeners;
    utilities::BasicProperty<std::string, Room, &Room::emptySlot> m_floorMaterial{this};
    utilities::BasicProperty<std::string, Room, &Room::emptySlot> m_ceilingMaterial{this};
    utilities::BasicProperty<std::string, Room, &Room::emptySlot> m_sideMaterial{this};
    utilities::BasicProperty<std::string, Room, &Room::emptySlot> m_name{this};
    utilities::BasicProperty<bool, Room, &Room::emptySlot> m_ceilingVisible{this, true};
    utilities::BasicProperty<bool, Room, &Room::emptySlot> m_terrain{this, false};
    utilities::Property<PlanGeometry, Room, &Room::geometryBinding, &Room::emptySlot> m_geometry{this};
    utilities::Property<PlanGeometry, Room, &Room::indoorGeometryBinding, &Room::emptySlot> m_indoorGeometry{this};
    utilities::Property<PlanGeometry, Room, &Room::outdoorGeometryBinding, &Room::emptySlot> m_outdoorGeometry{this};
};

} // namespace arch
