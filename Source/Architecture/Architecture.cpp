/*
 * Holds one house together: storeys sorted by altitude, a registry from identifier to element, the
 * wall defaults, the environment and the state of an open edit. Creating or destroying a storey
 * changes the map first, then tells a copy of the listener list, then raises a flag that update()
 * reads. Undoable changes go through pushCommand() into the current command group, while
 * noteStoredTransformChange() journals object transforms until the edit closes. Loading swaps out
 * the environment, storeys and defaults, and depends on old identifiers being given back before
 * saved ones are claimed.
 */
#include "Architecture/Architecture.h"

#include <algorithm>
#include <cmath>

#include "Architecture/ControlPoint.h"
#include "Architecture/Element.h"
#include "Architecture/Environment.h"
#include "Architecture/ModelCatalogue.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/HouseLimits.h"
#include "Architecture/ProtoMath.h"
#include "Architecture/Storey.h"
#include "Architecture/StoredTransformsCommand.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"
#include "Utilities/UndoCommand.h"

namespace arch {

Architecture::Architecture() : m_catalogue(&ModelCatalogue::none()) {}

Architecture::Architecture(const ModelCatalogue& catalogue) : m_catalogue(&catalogue) {}

Architecture::~Architecture()
{
    // Objects destroyed with their storeys are no edit's.
    m_transformJournal.reset();
    // With no group set, a command pushed during the teardown below is deleted by pushCommand()
    // instead of being run.
    m_editGroup = nullptr;
    m_currentCommandGroup = nullptr;
    // destroyStorey() erases the entry itself, so the loop takes begin() afresh each time; a kept
    // iterator would be invalid after the first pass. Listeners still registered are told of each
    // storey.
    while (!m_storeys.empty())
        destroyStorey(m_storeys.begin()->second);
    destroyEnvironment();
}

void Architecture::addListener(ArchitectureListener* listener)
{
    // Nothing checks for duplicates: a listener added twice is called twice per event, and
    // removeListener() takes out one entry at a time. The pointer is not owned.
    m_listeners.push_back(listener);
}

void Architecture::removeListener(ArchitectureListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

// --- storeys ------------------------------------------------------------------------------------

Storey* Architecture::createStorey(float altitude)
{
    // The limit is tested before anything is allocated or announced, so a refused storey leaves
    // the map, the listeners and the flags untouched.
    if (m_storeys.size() >= static_cast<std::size_t>(HouseLimits::kStoreys)) {
        LOG_WARNING("No storey added: a house holds at most %d", HouseLimits::kStoreys);
        return nullptr;
    }
    altitude = loadedOr(altitude, kLoadedCoordinate, 0.0f, "storey altitude", Id());
    if (m_storeys.count(altitude) != 0)
        LOG_WARNING("Two storeys at altitude %f: both are kept", altitude);
    Storey* storey = new Storey(this, altitude);
    m_storeys.emplace(altitude, storey);
    // The loop runs over a copy so that a listener may add or remove listeners from inside the
    // call. One removed during the round is still called from the copy, so it has to stay alive
    // until the loop ends.
    const std::vector<ArchitectureListener*> copy = m_listeners;
    for (ArchitectureListener* listener : copy)
        listener->onStoreyCreated(storey);
    raiseStoreysChanged();
    return storey;
}

void Architecture::destroyStorey(Storey* storey)
{
    if (!storey)
        return;
    // The search goes by pointer, not by altitude, because two storeys may share a key and a
    // lookup by key could find the wrong one.
    auto it = std::find_if(m_storeys.begin(), m_storeys.end(), [storey](const auto& e) { return e.second == storey; });
    if (it == m_storeys.end()) {
        LOG_ERROR("destroyStorey: the storey is not part of this architecture");
        return;
    }
    // The entry goes before the listeners hear of it: in onStoreyDestroying() the storey object is
    // still alive, but getStoreys() and storeyIndex() no longer know it.
    m_storeys.erase(it);
    const std::vector<ArchitectureListener*> copy = m_listeners;
    for (ArchitectureListener* listener : copy)
        listener->onStoreyDestroying(storey);
    raiseStoreysChanged();
    delete storey;
    // The storey is already deleted here. Listeners may use the pointer to tell which storey went,
    // but must not dereference it. The same copy serves both rounds, so whoever heard "destroying"
    // also hears "destroyed".
    for (ArchitectureListener* listener : copy)
        listener->onStoreyDestroyed(storey);
}

void Architecture::changeStoreyAltitude(Storey* storey, float altitude)
{
    if (!storey || altitude == storey->getAltitude())
        return;
    // A NaN key compares false with everything and would break the ordering the multimap relies
    // on.
    if (!std::isfinite(altitude)) {
        LOG_WARNING("Storey altitude %f is not finite; the storey stays where it is", altitude);
        return;
    }
    auto it = std::find_if(m_storeys.begin(), m_storeys.end(), [storey](const auto& e) { return e.second == storey; });
    if (it == m_storeys.end())
        return;
    storey->getArchitectureForChange();
    // The shift is measured before setAltitude() overwrites the old value. Moving a storey from
    // 3.0 to 3.5 gives 0.5, and its objects are then raised by that 0.5.
    const float shift = altitude - storey->getAltitude();
    // Map keys cannot be edited in place, so the storey is taken out and inserted again. Among
    // storeys at an equal altitude it lands last.
    m_storeys.erase(it);
    if (m_storeys.count(altitude) != 0)
        LOG_WARNING("Two storeys at altitude %f: both are kept", altitude);
    m_storeys.emplace(altitude, storey);
    storey->setAltitude(altitude);
    // Objects hold absolute heights: they keep theirs above the floor that moved.
    storey->raiseObjectsWithoutCommand(shift);
}

std::uint32_t Architecture::storeyIndex(const Storey* storey) const
{
    // Counts from the lowest storey, which has index 0. A storey not in the map, or null, gives
    // the largest 32-bit value, so callers must test for it before using the result as an index.
    std::uint32_t index = 0;
    for (const auto& entry : m_storeys) {
        if (entry.second == storey)
            return index;
        ++index;
    }
    return 0xFFFFFFFFu;
}

void Architecture::updateStoreyElements()
{
    for (const auto& entry : m_storeys)
        entry.second->updateDirtyElements();
}

float Architecture::getTopAltitude() const
{
    // The storey with the highest floor is the one asked, since the map ends with it; the others
    // are not compared. An empty house reports 0.
    if (m_storeys.empty())
        return 0.0f;
    // The storey's top already includes its own altitude.
    return m_storeys.rbegin()->second->computeTopAltitude();
}

// --- registry -----------------------------------------------------------------------------------

bool Architecture::registerElement(Identifier* element)
{
    if (!element)
        return false;
    return m_elements.emplace(element->getId(), element).second;
}

void Architecture::unregisterElement(Identifier* element)
{
    if (!element)
        return;
    auto it = m_elements.find(element->getId());
    // An element whose registration was refused because its identifier was taken can still come
    // here when it goes. Without the pointer test it would remove the entry of the element that
    // holds the identifier.
    if (it != m_elements.end() && it->second == element)
        m_elements.erase(it);
}

Identifier* Architecture::findElement(Id id) const
{
    auto it = m_elements.find(id);
    return it == m_elements.end() ? nullptr : it->second;
}

// Walks the registry in identifier order and appends to `out` without clearing it. Entries that
// are not an Element fail the dynamic_cast and are skipped; the cast passed in then picks the
// wanted kind by returning null for the others. What is not registered is not found, even if a
// storey holds it.
template <typename Kind, typename Cast>
void Architecture::collect(std::vector<Kind*>& out, Cast cast) const
{
    for (const auto& entry : m_elements)
        if (Element* element = dynamic_cast<Element*>(entry.second))
            if (Kind* kind = cast(element))
                out.push_back(kind);
}

void Architecture::collectControlPoints(std::vector<ControlPoint*>& out) const
{
    collect(out, [](Element* e) { return e->asControlPoint(); });
}

void Architecture::collectWalls(std::vector<Wall*>& out) const
{
    collect(out, [](Element* e) { return e->asWall(); });
}

void Architecture::collectRooms(std::vector<Room*>& out) const
{
    collect(out, [](Element* e) { return e->asRoom(); });
}

void Architecture::collectStructures(std::vector<Structure*>& out) const
{
    collect(out, [](Element* e) { return e->asStructure(); });
}

void Architecture::collectObjects(std::vector<Object*>& out) const
{
    collect(out, [](Element* e) { return e->asObject(); });
}

// --- defaults -----------------------------------------------------------------------------------

void Architecture::setDefaultWallHeight(float height)
{
    // The value is stored as given; the minimum and maximum are applied by loadedDefault() when a
    // project is loaded. It is stored before the listeners are called, so one that reads the
    // getter sees the new height.
    if (height == m_defaultWallHeight)
        return;
    m_defaultWallHeight = height;
    const std::vector<ArchitectureListener*> copy = m_listeners;
    for (ArchitectureListener* listener : copy)
        listener->onDefaultWallHeightChanged(height);
}

void Architecture::setDefaultWallThickness(float thickness)
{
    if (thickness == m_defaultWallThickness)
        return;
    m_defaultWallThickness = thickness;
    const std::vector<ArchitectureListener*> copy = m_listeners;
    for (ArchitectureListener* listener : copy)
        listener->onDefaultWallThicknessChanged(thickness);
}

// --- environment --------------------------------------------------------------------------------

Environment* Architecture::createEnvironment()
{
    const Id id = allocateId();
    // When no identifier can be had, the method returns before touching m_environment. An
    // environment already present is not deleted here, so destroyEnvironment() has to come first,
    // as in loadFromProto().
    if (!id.isValid())
        return nullptr;
    m_environment = new Environment(this, id);
    registerElement(m_environment);
    // Over the live vector, by index: listeners must not register from inside the call.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->onEnvironmentCreated(m_environment);
    return m_environment;
}

void Architecture::destroyEnvironment()
{
    if (!m_environment)
        return;
    // Unregistering reads the environment's identifier, so it must come before the delete.
    unregisterElement(m_environment);
    delete m_environment;
    m_environment = nullptr;
}

// The environment was registered under the identifier allocated during the load; its
// property commands look it up under the saved one, so it moves there.
void Architecture::adoptSavedEnvironmentId(Id temporary)
{
    if (!m_environment)
        return;
    const Id saved = m_environment->getId();
    if (saved == temporary)
        return;
    // The saved identifier is refused when it is invalid or when another element is registered
    // under it. The environment then goes back to the temporary one, which is still its key in the
    // registry.
    if (!saved.isValid() || (findElement(saved) && findElement(saved) != m_environment)) {
        LOG_WARNING("Saved environment id %u is unusable; it keeps %u", saved.value(), temporary.value());
        m_environment->setId(temporary);
        return;
    }
    // The registry entry is found through getId(), so the temporary identifier has to be put back
    // before unregistering. With temporary 7 and saved 42: the entry under 7 is erased, 7 is
    // released, then 42 is set, reserved and registered. Unregistering with 42 already set would
    // look under 42 and leave a stale entry under 7.
    m_environment->setId(temporary);
    unregisterElement(m_environment);
    releaseId(temporary);
    m_environment->setId(saved);
    reserveId(saved);
    registerElement(m_environment);
}

// --- aggregates -----------------------------------------------------------------------------------

float Architecture::areaSizeBinding()
{
    // Bound to m_areaSize in the class; callers read the sum through getAreaSize().
    float sum = 0.0f;
    for (const auto& entry : m_storeys)
        sum += entry.second->getAreaSize();
    return sum;
}

float Architecture::getRoomsFloorArea() const
{
    // Summed in double and narrowed once at the end, which keeps rounding from building up over
    // many rooms.
    double sum = 0.0;
    for (const auto& entry : m_storeys)
        for (const Room* room : entry.second->getRooms())
            if (room && !room->isTerrain())
                sum += room->getIndoorAreaExcludingBooleans();
    return static_cast<float>(sum);
}

float Architecture::wiresLengthBinding()
{
    float sum = 0.0f;
    for (const auto& entry : m_storeys)
        sum += entry.second->getWiresLength();
    return sum;
}

math::AABB3f Architecture::getBoundingBox() const
{
    math::AABB3f box;
    for (const auto& entry : m_storeys)
        box.include(entry.second->computeAABB());
    return box;
}

// --- undo ---------------------------------------------------------------------------------------

void Architecture::setCurrentCommandGroup(utilities::UndoCommandGroup* group)
{
    // Three changes matter. From none to a group opens an edit with an empty journal; from a group
    // to none closes it; from one group to another only swaps the current group, so the edit keeps
    // its first group and its journal. The journal is closed while m_currentCommandGroup still
    // holds the old group.
    utilities::UndoCommandGroup* previous = m_currentCommandGroup;
    if (!previous && group) {
        m_editGroup = group;
        m_transformJournal = std::make_unique<TransformJournal>();
    } else if (previous && !group) {
        closeTransformJournal();
    }
    m_currentCommandGroup = group;
}

void Architecture::closeTransformJournal()
{
    utilities::UndoCommandGroup* group = m_editGroup;
    m_editGroup = nullptr;
    if (!m_transformJournal || !group) {
        m_transformJournal.reset();
        return;
    }
    // Every effective transform is brought up to date inside the edit, so that between edits a
    // read finds nothing to follow and a state the history returns to reads back the same.
    std::vector<Object*> objects;
    // These reads may themselves call noteStoredTransformChange() and add to the journal, so it
    // must stay in place until the loop is done. It is moved out afterwards, and later changes,
    // including those made by the two commands pushed below, are no longer recorded.
    collectObjects(objects);
    for (Object* object : objects)
        (void)object->getTransform();
    const std::unique_ptr<TransformJournal> journal = std::move(m_transformJournal);
    // Nothing followed, or an edit that pushed nothing: the commands alone are the history.
    if (journal->followed.empty() || group->empty())
        return;
    // For an object set from A to B by a command and then moved to C by a read, `before` holds A
    // and `after` holds C. An object that no longer exists at the end of the edit appears in
    // `before` alone.
    std::map<Id, math::Transform3f> before, after;
    for (const Id& id : journal->followed) {
        before[id] = journal->before[id];
        Element* element = dynamic_cast<Element*>(findElement(id));
        if (const Object* object = element ? element->asObject() : nullptr)
            after[id] = object->getStoredTransform();
    }
    // The two commands enclose the edit's own: the opening one goes to the front, the closing one
    // to the end. Both go to the group that opened the edit, not to whichever was current last.
    group->pushFront(new StoredTransformsCommand(StoredTransformsCommand::ERole::Opening, this, std::move(before)));
    group->push(new StoredTransformsCommand(StoredTransformsCommand::ERole::Closing, this, std::move(after)));
}

void Architecture::noteStoredTransformChange(Id object, const math::Transform3f& before, bool followed)
{
    if (!m_transformJournal || !object.isValid())
        return;
    // emplace() leaves an existing entry alone, which is how the first value survives later
    // changes. Changes not caused by a read are recorded too, because a later read may follow the
    // same object and closing then needs the value from the start of the edit.
    m_transformJournal->before.emplace(object, before);
    if (followed)
        m_transformJournal->followed.insert(object);
}

bool Architecture::pushCommand(utilities::UndoCommand* command)
{
    // The command is handed over at the call: it is either deleted here or given to the group, so
    // the caller must not delete it, and after a false result must not touch it.
    if (!command)
        return false;
    if (!m_currentCommandGroup) {
        LOG_ERROR("Undoable change refused: no command group is open");
        delete command;
        return false;
    }
    m_currentCommandGroup->push(command);
    return true;
}

// --- per frame ----------------------------------------------------------------------------------

void Architecture::update()
{
    if (m_changeFlags & StoreysChanged)
        updateStoreys();
    if (m_changeFlags & CrossStorey)
        m_changeFlags &= ~CrossStorey;
}

void Architecture::updateStoreys()
{
    for (const auto& entry : m_storeys)
        entry.second->update();
    // Checked after the storeys have been updated, so the environment works from their refreshed
    // state.
    if (m_environment && m_environment->isDirty())
        m_environment->update();
}

// --- save and load --------------------------------------------------------------------------------

void Architecture::saveToProto(proto::arch::Architecture* message) const
{
    for (const auto& entry : m_storeys)
        entry.second->saveToProto(message->add_storeys());
    message->set_default_height(m_defaultWallHeight);
    message->set_default_wall_thickness(m_defaultWallThickness);
    if (m_environment)
        m_environment->saveToProto(message->mutable_environment());
    else
        idToProto(Id(), message->mutable_environment()->mutable_super());
    // Calling the mutable accessor is enough to make the field present in the message, even with
    // nothing set in it. The same holds for the environment above, which is written with an
    // invalid identifier when the house has none.
    message->mutable_environment()->mutable_meta_data();
}

namespace {

// A saved default within its limits; the current one when the saved one is absent or NaN.
float loadedDefault(bool present, float saved, float current, float low, float high, const char* what)
{
    if (!present)
        return current;
    // NaN needs its own test: it compares false with both limits, so std::max and std::min would
    // pass it through unchanged.
    if (std::isnan(saved)) {
        LOG_WARNING("Saved default wall %s is not a number; %f is kept", what, current);
        return current;
    }
    // A saved height of 12.0 becomes 5.0 and one of -1.0 becomes 0.3; infinities end at the nearer
    // limit in the same way.
    const float clamped = std::min(std::max(saved, low), high);
    if (clamped != saved)
        LOG_WARNING("Saved default wall %s %f clamped to %f", what, saved, clamped);
    return clamped;
}

} // namespace

void Architecture::loadFromProto(const proto::arch::Architecture& message)
{
    destroyEnvironment();
    if (message.has_v2project())
        m_isV2Project = message.v2project();
    // Created while the old storeys still hold their identifiers, so the environment starts with a
    // temporary one. Its own load may then replace that with the saved one, which
    // adoptSavedEnvironmentId() settles once the storeys are gone.
    Environment* environment = createEnvironment();
    const Id temporary = environment ? environment->getId() : Id();
    if (environment)
        environment->loadFromProto(message.environment());

    // Collected first because destroyStorey() erases from m_storeys, which would invalidate a loop
    // running over the map.
    std::vector<Storey*> old;
    for (const auto& entry : m_storeys)
        old.push_back(entry.second);
    for (Storey* storey : old)
        destroyStorey(storey);
    m_storeys.clear();
    // Only now: the old elements have given their identifiers back.
    adoptSavedEnvironmentId(temporary);

    setDefaultWallHeight(loadedDefault(message.has_default_height(), message.default_height(), m_defaultWallHeight,
                                       MinWallHeight, MaxWallHeight, "height"));
    setDefaultWallThickness(loadedDefault(message.has_default_wall_thickness(), message.default_wall_thickness(),
                                          m_defaultWallThickness, MinWallThickness, MaxWallThickness, "thickness"));

    // A full pass over all storeys before any is loaded: an identifier allocated while the first
    // storey loads must not be one that a later storey has saved.
    for (const proto::arch::Storey& entry : message.storeys())
        Storey::reserveSavedIds(entry, *this);
    for (const proto::arch::Storey& entry : message.storeys()) {
        Storey* storey = createStorey(entry.altitude());
        // At the storey limit the remaining saved storeys are left out, and those already loaded
        // stay.
        if (!storey)
            break;
        storey->loadFromProto(entry);
    }
}

void Architecture::dumpToLog() const
{
    LOG_INFO("ARCHITECTURE ===============================");
    LOG_INFO("Nb storeys : %d", static_cast<int>(m_storeys.size()));
    for (const auto& entry : m_storeys) {
        const Storey* storey = entry.second;
        LOG_INFO(" Storey altitude : %f", storey->getAltitude());
        LOG_INFO("  Nb walls : %d", static_cast<int>(storey->getWalls().size()));
        LOG_INFO("  Nb rooms : %d", static_cast<int>(storey->getRooms().size()));
        LOG_INFO("  Nb control points : %d", static_cast<int>(storey->getControlPoints().size()));
        LOG_INFO("  Nb objects : %d", static_cast<int>(storey->getObjects().size()));
        LOG_INFO("  Nb total nodes : %d", static_cast<int>(storey->getNodes().size()));
        LOG_INFO("  Nb nodes lists : %d", static_cast<int>(storey->getNodeLists().size()));
        for (const NodeList* list : storey->getNodeLists()) {
            LOG_INFO("   Node list id : %d", static_cast<int>(list->getId().value()));
            LOG_INFO("   Node list closed : %s", list->isClosed() ? "true" : "false");
            LOG_INFO("   Nb nodes : %d", static_cast<int>(list->nodeCount()));
            LOG_INFO("   --------------------------------------");
        }
    }
    LOG_INFO("============================================");
}

void Architecture::dumpToGeoGebra() const
{
    // LOG_DUMP texts carry their own line ends, unlike the LOG_INFO texts above.
    LOG_DUMP("ARCHITECTURE GEOGEBRA ===============================\n");
    LOG_DUMP("Nb storeys : %d\n", static_cast<int>(m_storeys.size()));
    for (const auto& entry : m_storeys) {
        const Storey* storey = entry.second;
        storey->dumpWalls();
        storey->dumpNodeLists();
        storey->dumpNodes();
        storey->dumpControlPoints();
    }
}

} // namespace arch
