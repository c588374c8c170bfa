#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Architecture/Id.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Architecture;
} // namespace arch
} // namespace proto

namespace utilities {
class UndoCommand;
class UndoCommandGroup;
} // namespace utilities

namespace arch {

class Storey;
class Environment;
class ModelCatalogue;
class Element;
class ControlPoint;
class Wall;
class Room;
class Structure;
class Object;

class ArchitectureListener {
public:
    virtual void onStoreyCreated(Storey* /*storey*/) {}
    virtual void onStoreyDestroyed(Storey* /*storey*/) {}
    virtual void onStoreyDestroying(Storey* /*storey*/) {}
    virtual void onDefaultWallThicknessChanged(float /*thickness*/) {}
    virtual void onDefaultWallHeightChanged(float /*height*/) {}
    virtual void onEnvironmentCreated(Environment* /*environment*/) {}

protected:
    ~ArchitectureListener() = default;
};

// The root of one building model: storeys by altitude, the identifier registry, the wall
// defaults, the environment and the command group that undoable changes go into.
class Architecture {
public:
    static constexpr float DefaultWallThickness = 0.2f;
    static constexpr float MinWallThickness = 0.05f;
    static constexpr float MaxWallThickness = 1.0f;
    static constexpr float DefaultWallHeight = 2.7f;
    static constexpr float MinWallHeight = 0.3f;
    static constexpr float MaxWallHeight = 5.0f;

    // Ascending altitude; two storeys may share one (both are kept, in creation order).
    using StoreyMap = std::multimap<float, Storey*>;

    // Without a catalogue, ModelCatalogue::none() answers.
    Architecture();
    explicit Architecture(const ModelCatalogue& catalogue);
    ~Architecture();
    Architecture(const Architecture&) = delete;
    Architecture& operator=(const Architecture&) = delete;

    // What the house asks about its objects' models.
    const ModelCatalogue& getModelCatalogue() const { return *m_catalogue; }

    void addListener(ArchitectureListener* listener);
    void removeListener(ArchitectureListener* listener);

    // Null, with a warning, once the house holds as many storeys as it may.
    Storey* createStorey(float altitude);
    void destroyStorey(Storey* storey);
    void changeStoreyAltitude(Storey* storey, float altitude);
    const StoreyMap& getStoreys() const { return m_storeys; }
    std::uint32_t storeyIndex(const Storey* storey) const;
    void updateStoreyElements();
    float getTopAltitude() const;

    // Identifiers and the registry.
    Id allocateId() { return m_ids.allocate(); }
    void reserveId(Id id) { m_ids.reserve(id); }
    void releaseId(Id id) { m_ids.release(id); }
    bool isIdReserved(Id id) const { return m_ids.isReserved(id); }
    const IdAllocator& ids() const { return m_ids; }
    // Keeps an existing entry under the same identifier; false when one was there.
    bool registerElement(Identifier* element);
    // Erases the entry only when it is this object's.
    void unregisterElement(Identifier* element);
    Identifier* findElement(Id id) const;
    Identifier* findElementById(Id id) const { return findElement(id); }
    void collectControlPoints(std::vector<ControlPoint*>& out) const;
    void collectWalls(std::vector<Wall*>& out) const;
    void collectRooms(std::vector<Room*>& out) const;
    void collectStructures(std::vector<Structure*>& out) const;
    void collectObjects(std::vector<Object*>& out) const;

    float getDefaultWallHeight() const { return m_defaultWallHeight; }
    float getDefaultWallThickness() const { return m_defaultWallThickness; }
    void setDefaultWallHeight(float height);
    void setDefaultWallThickness(float thickness);

    Environment* createEnvironment();
    void destroyEnvironment();
    Environment* getEnvironment() const { return m_environment; }

    float getAreaSize() const { return m_areaSize.get(); }
    // The rooms' floors over every storey, terrain left out, each measured as the surfaces
    // report measures it: the project's area as the library shows it. Reads are tracked.
    float getRoomsFloorArea() const;
    float getWiresLength() const { return m_wiresLength.get(); }
    math::AABB3f getBoundingBox() const;

    bool isV2Project() const { return m_isV2Project; }
    void setV2Project(bool v2) { m_isV2Project = v2; }

    // The editor's merge of one structure with what it touches, as after a drag of its control
    // points, run inside an open command group. Converted projects pass their walls and rooms
    // through it on load so that they join like drawn ones; without it they load unmerged.
    using StructureMerge = std::function<void(Storey& storey, const std::vector<Id>& controlPoints, Id structure)>;
    void setStructureMerge(StructureMerge merge) { m_structureMerge = std::move(merge); }
    const StructureMerge& getStructureMerge() const { return m_structureMerge; }

    utilities::UndoCommandGroup* getCurrentCommandGroup() const { return m_currentCommandGroup; }
    // The first group set after none opens an edit, and null ends it. An edit whose reads moved
    // stored transforms ends with them held around its commands (StoredTransformsCommand).
    void setCurrentCommandGroup(utilities::UndoCommandGroup* group);
    // An object's stored transform is about to change, by a read following the effective one
    // (`followed`) or otherwise; an open edit keeps the first value each object had in it.
    void noteStoredTransformChange(Id object, const math::Transform3f& before, bool followed);
    // Pushes on the open group, which runs the command. Without an open group the command is
    // deleted unrun and an ERROR is logged.
    bool pushCommand(utilities::UndoCommand* command);

    void update();
    void updateStoreys();
    void raiseStoreysChanged() { m_changeFlags |= StoreysChanged; }
    void raiseCrossStorey() { m_changeFlags |= CrossStorey; }
    std::uint32_t getChangeFlags() const { return m_changeFlags; }

    void saveToProto(proto::arch::Architecture* message) const;
    void loadFromProto(const proto::arch::Architecture& message);

    void dumpToLog() const;
    void dumpToGeoGebra() const;
    void debugLog(const char* /*format*/, ...) const {}
    void debugCheck() const {}

    void emptySlot() {}

private:
    enum : std::uint32_t { StoreysChanged = 1u, CrossStorey = 2u };

    float areaSizeBinding();
    float wiresLengthBinding();
    template <typename Kind, typename Cast>
    void collect(std::vector<Kind*>& out, Cast cast) const;
    void adoptSavedEnvironmentId(Id temporary);
    void closeTransformJournal();

    const ModelCatalogue* m_catalogue;
    StoreyMap m_storeys;
    std::map<Id, Identifier*> m_elements;
    std::vector<ArchitectureListener*> m_listeners;
    float m_defaultWallHeight = DefaultWallHeight;
    float m_defaultWallThickness = DefaultWallThickness;
    std::uint32_t m_changeFlags = 0;
    Environment* m_environment = nullptr;
    utilities::Property<float, Architecture, &Architecture::areaSizeBinding, &Architecture::emptySlot> m_areaSize{
        this};
    utilities::Property<float, Architecture, &Architecture::wiresLengthBinding, &Architecture::emptySlot>
        m_wiresLength{this};
    bool m_isV2Project = false;
    StructureMerge m_structureMerge;
    utilities::UndoCommandGroup* m_currentCommandGroup = nullptr;
    // While an edit is open: its outermost group, and each object's stored transform before
    // its first change in the edit, with those a read changed.
    struct TransformJournal {
        std::map<Id, math::Transform3f> before;
        std::set<Id> followed;
    };
    utilities::UndoCommandGroup* m_editGroup = nullptr;
    std::unique_ptr<TransformJournal> m_transformJournal;
    IdAllocator m_ids;
};

} // namespace arch
