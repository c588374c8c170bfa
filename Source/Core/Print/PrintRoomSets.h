#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine3D/Print/PrintableObjExporter.h"
#include "Math/AABB2.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace arch {
class Architecture;
class Object;
class Room;
class Storey;
class Wall;
} // namespace arch

namespace core {

class CameraManager;
class ElementEntity;
class ObjectEntity;
class RoomEntity;
class StoreyNode;
class WallEntity;

// The rooms of the storey being printed, grouped into room sets (connected rooms printed as one
// piece), with what the print preview and the order screen do with them: the grouping, the
// measures and the fit to the printer at 1/100 and 1/50, the splitting and cutting of sets,
// the exclusion of rooms with the hand-over of shared walls and objects, the selection shown
// and the questions the scene entities ask. Records name elements by identifier; everything
// here reads the model and runs on the main thread.
class PrintRoomSets {
public:
    using Exporter = engine3D::PrintableObjExporter;
    using PrintRoomSet = Exporter::PrintRoomSet;
    using PrintRoom = Exporter::PrintRoom;
    using PrintWall = Exporter::PrintWall;
    using PrintObject = Exporter::PrintObject;
    using Progress = std::function<void(float)>;

    // The printer's build area (print units: one metre is 10 at 1/100 and 20 at 1/50).
    static constexpr float kBuildLength = 376.0f;
    static constexpr float kBuildWidth = 249.0f;
    static constexpr float kBuildHeight = 198.0f;
    static constexpr float kSlabThickness = 0.2f;
    // A thinner wall does not survive the print.
    static constexpr float kThinWall = 0.09f;

    struct Extents {
        float width = 0.0f;
        float depth = 0.0f;
        math::Vector2f centre{0.0f, 0.0f};
    };

    PrintRoomSets() = default;
    PrintRoomSets(const PrintRoomSets&) = delete;
    PrintRoomSets& operator=(const PrintRoomSets&) = delete;

    // Groups the rooms of the storey node's storey; `progress` hears `from` to `to`.
    void buildRoomSets(StoreyNode* node, float from, float to, const Progress& progress);
    // Measures every set and room for the scales and picks the first printable set.
    void measureAll();
    void clear();

    // ---- The print preview's preparation, in its order ----
    // Terrain and open rooms out, sets split where they fall apart, measured for both scales
    // and cut to the printer: the number of sets before the cuts.
    std::size_t cutToThePrinter();
    // Once something fits: the sets measured again, nested rooms tied, per-scale copies when
    // nothing was cut, the first printable set chosen and the extents taken.
    void arrangeForPreview(std::size_t countBeforeCuts);
    // Terrain and rooms open to the sky are left out and taken from their sets; sets left
    // empty go.
    void removeTerrainAndOpenRooms();
    // Every set measured for both scales; the rooms that print at a scale only with others
    // are named.
    void updatePrintabilityAndNames();
    // Sets too big for a scale are cut into pieces that fit it, placed first (the pieces for
    // 1/50, then those for 1/100); whether anything was cut is kept per scale.
    void cutForBothScales();
    // Whether some set fits the printer at either scale.
    bool anyFits() const;
    // Rooms inside another of their set cannot be left out alone; links across sets go.
    void linkNestedRooms();
    // When nothing was cut (`countAfterSplit` sets stand as they were) every set gets a
    // copy: the first prints only at 1/100, the copy only at 1/50.
    void addScaleCopies(std::size_t countAfterSplit);
    // The first set printable at the current scale (the number of sets when none is).
    void selectFirstPrintable();
    // A wall of the storey is too thin to print.
    bool hasThinWall() const;

    bool modelWasCut(int scaleIndex) const { return m_modelWasCut[scaleIndex == Exporter::Scale50 ? 1 : 0]; }
    // Names of the rooms that cannot be printed alone at the scale.
    const std::set<std::string>& unprintableRoomNames(int scaleIndex) const
    {
        return m_unprintableNames[scaleIndex == Exporter::Scale50 ? 1 : 0];
    }

    std::vector<PrintRoomSet>& roomSets() { return m_sets; }
    const std::vector<PrintRoomSet>& roomSets() const { return m_sets; }
    std::uint64_t totalRoomCount() const { return m_totalRoomCount; }
    arch::Storey* storey() const { return m_storey; }

    int scaleIndex() const { return m_scaleIndex; }
    void setScaleIndex(int scaleIndex);
    bool isWholeHouse() const { return m_wholeHouse; }
    std::uint64_t currentRoomSet() const { return m_currentRoomSet; }
    // The index alone: no camera, no check (the preview image's temporary set).
    void setCurrentRoomSetIndex(std::uint64_t index) { m_currentRoomSet = index; }
    // The total room count taken again from the sets.
    void recountRooms();
    const Extents& extents() const { return m_extents; }

    // What a model export prints as it stands: the scale and, for each set printed at it,
    // which of its rooms are in. Equal texts, equal models.
    std::string printedSelection() const;

    // The selection revision: every change of what is printed adds one. Tracked read.
    int revision() const { return m_revision.get(); }
    void touch();

    // Model lookups by identifier in the storey analysed (null when gone).
    arch::Room* room(std::uint32_t id) const;
    arch::Wall* wall(std::uint32_t id) const;
    arch::Object* object(std::uint32_t id) const;
    RoomEntity* roomEntity(std::uint32_t id) const;
    WallEntity* wallEntity(std::uint32_t id) const;
    ObjectEntity* objectEntity(std::uint32_t id) const;

    // ---- Measures ----
    void updateRoomCentroid(PrintRoom& room) const;
    void updateRoomSetCentre(PrintRoomSet& set) const;
    void roomBounds(PrintRoom& room, math::AABB2f& box, bool refreshFlags) const;
    void roomSetBounds(PrintRoomSet& set, math::AABB2f& box) const;
    void updateIncludedBounds(PrintRoomSet& set) const;
    // Whether a box fits the build area at 1/100 (turned or not), and at 1/50 in `at50`.
    static bool fitsBuildArea(const math::AABB2f& box, bool& at50);
    float roomHeight(const PrintRoom& room) const;
    // 0 unless the set is printable and fits at the current scale.
    float roomSetHeight(const PrintRoomSet& set) const;
    void updateRoomSetPrintability(PrintRoomSet& set) const;
    // The model's height at the current scale (the price request and the dimensions text).
    float modelHeight() const;

    // ---- Rebuilding ----
    void splitDisconnectedRoomSets() { splitDisconnectedRoomSets(m_sets); }
    void splitDisconnectedRoomSets(std::vector<PrintRoomSet>& sets) const;
    std::vector<PrintRoomSet> cutRoomSets(int scaleIndex) const;

    // ---- The user's choices ----
    // False (nothing changed) for an entity that is not a room of the set or is not togglable.
    bool excludeRoom(PrintRoomSet& set, std::uint32_t roomId) const;
    bool includeRoom(PrintRoomSet& set, std::uint32_t roomId) const;
    // A set index, or -1 for the whole house. False, keeping the selection, for an index
    // past the sets or of a set not printable at the scale, and for -1 with nothing printable.
    bool setRoomSelection(long index, CameraManager* camera, const arch::Architecture* architecture);
    void updateExtents();
    void framePreviewCamera(CameraManager* camera, const arch::Architecture* architecture) const;
    // The target and distances of the preview camera alone, for a camera still on its way there.
    void aimPreviewCamera(CameraManager* camera, const arch::Architecture* architecture) const;

    // ---- Flat room index over the sets printable at the current scale ----
    bool locateRoom(unsigned long flatIndex, std::size_t& set, std::size_t& room) const;
    bool excludeRoomAt(unsigned long flatIndex);
    bool excludeRoomSetAt(unsigned long flatIndex);
    void includeRoomAt(unsigned long flatIndex);
    void includeRoomSetAt(unsigned long flatIndex);
    int includedRoomCount() const;
    bool isRoomTogglable(unsigned long flatIndex) const;
    std::pair<float, float> selectionExtent() const;
    math::Vector2f selectionCentre() const;

    // ---- Questions (tracked reads of the revision) ----
    bool isWallExported(std::uint32_t wallId) const;
    bool isWallExportedInAnyRoomSet(std::uint32_t wallId) const;
    bool isFurnitureExported(std::uint32_t objectId) const;
    bool isFurnitureExportedInAnyRoomSet(std::uint32_t objectId) const;
    bool isRoomExported(std::uint32_t roomId) const;
    bool isRoomExportedInAnyRoomSet(std::uint32_t roomId) const;
    // The entity's question by its kind.
    bool isEntityExported(const ElementEntity* entity) const;
    bool isEntityInAnyRoomSet(const ElementEntity* entity) const;

    // ---- Counts and rows ----
    int countPrintableRoomSets() const;
    std::vector<std::size_t> collectIncludedRooms() const;
    int countPrintableRooms() const;

    void emptySlot() {}

private:
    bool printable(const PrintRoomSet& set) const { return set.isPrintableAt(m_scaleIndex); }
    template <typename Match>
    bool anyIncludedRoom(bool wholeHouse, Match match) const;
    float roomSetHeightOf(const PrintRoomSet& set) const;

    arch::Storey* m_storey = nullptr;
    std::vector<PrintRoomSet> m_sets;
    std::uint64_t m_totalRoomCount = 0;
    int m_scaleIndex = Exporter::Scale100;
    bool m_wholeHouse = true;
    std::uint64_t m_currentRoomSet = 0;
    Extents m_extents;
    std::set<std::string> m_unprintableNames[2];
    bool m_modelWasCut[2] = {false, false};
    utilities::BasicProperty<int, PrintRoomSets, &PrintRoomSets::emptySlot> m_revision{this, 0};
};

} // namespace core
