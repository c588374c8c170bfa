#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace proto {
namespace arch {
class Id;
class Identifier;
} // namespace arch
} // namespace proto

namespace arch {

// An element identifier, unique within one architecture; all bits set is the invalid one.
class Id {
public:
    static constexpr std::uint32_t InvalidValue = 0xFFFFFFFFu;

    constexpr Id() = default;
    constexpr explicit Id(std::uint32_t value) : m_value(value) {}

    constexpr std::uint32_t value() const { return m_value; }
    constexpr bool isValid() const { return m_value != InvalidValue; }

    constexpr bool operator==(Id o) const { return m_value == o.m_value; }
    constexpr bool operator!=(Id o) const { return m_value != o.m_value; }
    constexpr bool operator<(Id o) const { return m_value < o.m_value; }
    constexpr bool operator<=(Id o) const { return m_value <= o.m_value; }
    constexpr bool operator>(Id o) const { return m_value > o.m_value; }
    constexpr bool operator>=(Id o) const { return m_value >= o.m_value; }

    void load(const proto::arch::Id& message);
    void save(proto::arch::Id* message) const;

private:
    std::uint32_t m_value = InvalidValue;
};

inline constexpr Id InvalidId{};

// Reads an identifier message: the older field wins when present.
Id idFromProto(const proto::arch::Identifier& message);
// Writes the current field only.
void idToProto(Id id, proto::arch::Identifier* message);

// Base of everything the architecture registers under an identifier.
class Identifier {
public:
    explicit Identifier(Id id = Id()) : m_id(id) {}
    virtual ~Identifier() = default;
    Identifier(const Identifier&) = delete;
    Identifier& operator=(const Identifier&) = delete;

    Id getId() const { return m_id; }
    void setId(Id id) { m_id = id; }

protected:
    Id m_id;
};

// Hands out, reserves and takes back identifiers. The most recently released identifier is
// reused first; otherwise the largest used one plus one. The invalid value is never handed
// out: past the largest value the lowest free one is searched, and when none is left
// allocation fails with an ERROR and returns the invalid identifier.
class IdAllocator {
public:
    explicit IdAllocator(std::uint32_t largest = Id::InvalidValue - 1) : m_largest(largest) {}

    Id allocate();
    void reserve(Id id);
    void release(Id id);
    bool isReserved(Id id) const { return m_used.count(id.value()) != 0; }

    const std::set<std::uint32_t>& used() const { return m_used; }
    const std::vector<std::uint32_t>& released() const { return m_released; }

private:
    std::uint32_t m_largest;
    std::set<std::uint32_t> m_used;
    std::vector<std::uint32_t> m_released;
};

} // namespace arch
