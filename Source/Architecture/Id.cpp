#include "Architecture/Id.h"

#include <algorithm>

#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"

namespace arch {

void Id::load(const proto::arch::Id& message)
{
    m_value = message.value();
}

void Id::save(proto::arch::Id* message) const
{
    message->set_value(m_value);
}

Id idFromProto(const proto::arch::Identifier& message)
{
    if (message.has_deprecated_id())
        return Id(message.deprecated_id());
    // No id at all (converted older projects write none) is no identifier, not id 0.
    if (!message.has_id())
        return Id();
    Id id;
    id.load(message.id());
    return id;
}

void idToProto(Id id, proto::arch::Identifier* message)
{
    id.save(message->mutable_id());
}

Id IdAllocator::allocate()
{
    std::uint32_t value = 1;
    if (!m_released.empty()) {
        value = m_released.back();
        m_released.pop_back();
    } else if (!m_used.empty()) {
        const std::uint32_t top = *m_used.rbegin();
        if (top < m_largest) {
            value = top + 1;
        } else {
            // The top of the range is taken: the lowest gap from 1 up.
            value = 1;
            for (auto it = m_used.lower_bound(1); it != m_used.end() && *it == value; ++it)
                ++value;
            if (value > m_largest) {
                LOG_ERROR("No free element identifier left (%zu in use)", m_used.size());
                return Id();
            }
        }
    }
    reserve(Id(value));
    return Id(value);
}

void IdAllocator::reserve(Id id)
{
    if (!id.isValid())
        return;
    m_used.insert(id.value());
    auto it = std::find(m_released.begin(), m_released.end(), id.value());
    if (it != m_released.end())
        m_released.erase(it);
}

void IdAllocator::release(Id id)
{
    // Only what is in use can come back, so nothing is ever handed out twice.
    if (m_used.erase(id.value()) != 0)
        m_released.push_back(id.value());
}

} // namespace arch
