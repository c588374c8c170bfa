#pragma once

#include <string>
#include <vector>

#include "Architecture/Id.h"
#include "Math/Vector2.h"

namespace arch {
class ControlPoint;
class Node;
class NodeList;
class Room;
class Storey;
} // namespace arch

namespace core {

class Localizer;

// Turns the smallest closed ring of free walls through the touched control points into a
// room (or terrain), inside the caller's open command group so that it is undone with the
// action that closed the ring. At most one room per call.
class AutomaticRoomCreator {
public:
    // Works on the storey given (nothing without one). New rooms are named in the localiser's
    // language (not owned; without one, by their keys).
    explicit AutomaticRoomCreator(arch::Storey* storey = nullptr, const Localizer* localizer = nullptr);

    // `controlPointIds` is extended with the control points of the new room's contour.
    arch::Room* createRoomsFromWalls(std::vector<arch::Id>& controlPointIds, const std::string& floorMaterial,
                                     const std::string& ceilingMaterial, bool terrain, bool ceilingVisible);
    arch::Room* createRoomIfPossible(arch::Node* node, std::vector<arch::ControlPoint*>& outControlPoints,
                                     const std::string& floorMaterial, const std::string& ceilingMaterial,
                                     bool terrain, bool ceilingVisible);
    // The nodes of the smallest acceptable ring through the node, in contour order.
    bool generateNodeGraphAndFindBestPath(arch::Node* node, std::vector<arch::Node*>& outPath);

    // Rings examined per search; beyond it the search stops with the best ring so far.
    static constexpr std::size_t kRingSearchBound = 20000;
    // Path steps allowed per ring of the bound, so that junction-rich storeys stay responsive.
    static constexpr std::size_t kStepsPerRing = 10;
    void setRingSearchBound(std::size_t bound) { m_ringBound = bound; }
    std::size_t ringsExamined() const { return m_ringsExamined; }

private:
    // The first "<room key> n" no room (or terrain) of the architecture bears.
    std::string defaultRoomName(const arch::Storey& storey, bool terrain) const;
    struct Vertex {
        arch::ControlPoint* point = nullptr;
        std::vector<arch::Node*> nodes;
        std::vector<std::size_t> neighbours;
    };
    using Ring = std::vector<std::size_t>;

    arch::Storey* storey() const;
    void buildGraph();
    std::size_t vertexAt(const math::Vector2f& position) const;
    void findRings(std::size_t root, std::vector<Ring>& rings);
    bool buildNodePath(arch::Node* start, const Ring& ring, std::vector<arch::Node*>& out) const;
    bool overlapsExistingRoom(const std::vector<math::Vector2f>& polygon) const;
    void rehangObjects(arch::Node* freeNode, arch::NodeList* contour);

    arch::Storey* m_storey = nullptr;
    const Localizer* m_localizer = nullptr;
    std::vector<arch::Id> m_seedControlPoints;
    std::vector<arch::Id> m_nodesToCleanUp;
    std::vector<Vertex> m_vertices;
    std::size_t m_ringBound = kRingSearchBound;
    std::size_t m_ringsExamined = 0;
};

} // namespace core
