#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine3D {
class Material;
}

namespace core {

class SubEntity;

// The materials that parts which look alike share: the tens of thousands of parts of a house
// draw a few dozen distinct materials. A part that wrote to its material gives its own copy
// up for the shared one at the next settle; writing again gives it its own copy back
// (SubEntity::getMaterial). Own copies are dropped and shared ones freed only in settle(),
// which therefore runs where nothing holds a part's material: the end of the frame's update,
// outside every binding, tool and draw. Main thread only.
class PartMaterialPool {
public:
    static PartMaterialPool& instance();
    PartMaterialPool(const PartMaterialPool&) = delete;
    PartMaterialPool& operator=(const PartMaterialPool&) = delete;

    // Hands the waiting parts their shared material, then frees the shared ones no part uses.
    void settle();

    // Distinct shared materials, parts waiting for the next settle, and settles so far.
    std::size_t sharedCount() const { return m_shared.size(); }
    std::size_t waitingCount() const { return m_waiting.size(); }
    std::uint32_t round() const { return m_round; }

    // A part written this often (again within this many settles of sharing) waits longer
    // before it shares again, up to kMaxQuietRounds settles.
    static constexpr std::uint32_t kRewriteRounds = 2;
    static constexpr std::uint32_t kMaxQuietRounds = 64;

private:
    friend class SubEntity;
    struct Entry {
        std::unique_ptr<engine3D::Material> material;
        std::size_t hash = 0;
        std::uint32_t users = 0;
    };

    PartMaterialPool();
    ~PartMaterialPool();

    // The shared copy that draws as `like` does, with one more user; made when there is none.
    engine3D::Material* acquire(const engine3D::Material& like);
    // One user fewer; an entry left without users goes at the next settle.
    void release(const engine3D::Material* shared);
    void wait(SubEntity* part);
    void stopWaiting(SubEntity* part);
    void freeUnused();

    std::unordered_map<const engine3D::Material*, Entry> m_shared;
    std::unordered_multimap<std::size_t, engine3D::Material*> m_byContent;
    std::vector<SubEntity*> m_waiting;
    std::size_t m_unused = 0;
    std::uint32_t m_round = 1;
};

} // namespace core
