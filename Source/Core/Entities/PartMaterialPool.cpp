/*
 * Reference-counts one shared material per distinct appearance, found by content hash and tracked
 * by address. Parts queue in wait(), and settle() swaps their own material for a shared one, frees
 * the entries without users and then advances the round. release() only counts down, so a material
 * it leaves unused stays valid until that settle and can still be picked up again by acquire().
 */
#include "Core/Entities/PartMaterialPool.h"

#include "Core/Entities/SubEntity.h"
#include "Engine3D/Material.h"

namespace core {

PartMaterialPool& PartMaterialPool::instance()
{
    // Never destroyed: parts and their materials may outlive static destruction order.
    static PartMaterialPool* pool = new PartMaterialPool();
    return *pool;
}

PartMaterialPool::PartMaterialPool() = default;

PartMaterialPool::~PartMaterialPool() = default;

engine3D::Material* PartMaterialPool::acquire(const engine3D::Material& like)
{
    // The hash only narrows the search: different contents may share one, so sameAs() decides.
    const std::size_t hash = like.contentHash();
    auto range = m_byContent.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (!it->second->sameAs(like))
            continue;
        Entry& entry = m_shared.at(it->second);
        // Reviving an entry with no users must lower m_unused, which counts exactly those entries.
        if (entry.users++ == 0)
            --m_unused;
        return it->second;
    }
    Entry entry;
    entry.material = std::make_unique<engine3D::Material>();
    entry.material->copyAllFrom(like);
    entry.hash = hash;
    entry.users = 1;
    // Moving the entry into the map keeps the material's address, so this pointer stays usable as
    // key and result.
    engine3D::Material* shared = entry.material.get();
    m_shared.emplace(shared, std::move(entry));
    m_byContent.emplace(hash, shared);
    return shared;
}

void PartMaterialPool::release(const engine3D::Material* shared)
{
    auto it = m_shared.find(shared);
    if (it == m_shared.end())
        return;
    Entry& entry = it->second;
    if (entry.users > 0 && --entry.users == 0)
        ++m_unused;
}

void PartMaterialPool::wait(SubEntity* part)
{
    if (part->m_waitingIndex != SubEntity::kNotWaiting)
        return;
    part->m_waitingIndex = static_cast<std::uint32_t>(m_waiting.size());
    m_waiting.push_back(part);
}

void PartMaterialPool::stopWaiting(SubEntity* part)
{
    const std::uint32_t index = part->m_waitingIndex;
    if (index == SubEntity::kNotWaiting)
        return;
    // The last part fills the gap: removing A from [A, B, C] leaves [C, B], with C at index 0. The
    // removed part's index is reset last, which also covers removing the last part itself.
    SubEntity* last = m_waiting.back();
    m_waiting[index] = last;
    last->m_waitingIndex = index;
    m_waiting.pop_back();
    part->m_waitingIndex = SubEntity::kNotWaiting;
}

void PartMaterialPool::settle()
{
    std::size_t kept = 0;
    for (SubEntity* part : m_waiting) {
        // With m_writtenRound 10 and m_quietRounds 2, a part stays queued at rounds 10 and 11 and
        // shares at 12. Unsigned subtraction keeps this right when the counter wraps.
        if (m_round - part->m_writtenRound < part->m_quietRounds) {
            part->m_waitingIndex = static_cast<std::uint32_t>(kept);
            m_waiting[kept++] = part;
            continue;
        }
        part->m_waitingIndex = SubEntity::kNotWaiting;
        // A part with lights of its own writes them to its pass: it keeps its own material.
        if (!part->m_ownMaterial || !part->hasNoLights())
            continue;
        // The own material is the source of the copy and still drawn by the renderables, so it is
        // dropped only after both have moved on.
        engine3D::Material* shared = acquire(*part->m_ownMaterial);
        part->pointRenderablesAt(part->m_ownMaterial.get(), shared);
        part->m_material = shared;
        part->m_ownMaterial.reset();
        part->m_sharedRound = m_round;
    }
    m_waiting.resize(kept);
    freeUnused();
    ++m_round;
}

void PartMaterialPool::freeUnused()
{
    if (m_unused == 0)
        return;
    for (auto it = m_shared.begin(); it != m_shared.end();) {
        if (it->second.users != 0) {
            ++it;
            continue;
        }
        // Other materials may sit under the same hash, so only the pair with this address is
        // erased, before the entry holding the hash goes.
        auto range = m_byContent.equal_range(it->second.hash);
        for (auto named = range.first; named != range.second; ++named)
            if (named->second == it->first) {
                m_byContent.erase(named);
                break;
            }
        it = m_shared.erase(it);
    }
    m_unused = 0;
}

} // namespace core
