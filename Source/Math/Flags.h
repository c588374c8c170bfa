/*
 * Packs on/off options into one word and tests, sets and combines them by mask. Setting by mask
 * leaves the other bits alone, while setValue replaces the whole word.
 */
#pragma once

#include <cstdint>

namespace util {

// A set of single-bit enumerators of E in one 32-bit word.
template <typename E>
class Flags {
public:
    constexpr Flags() = default;
    constexpr Flags(E flag) : m_word(static_cast<uint32_t>(flag)) {}
    constexpr explicit Flags(uint32_t word) : m_word(word) {}

    // True when at least one bit of the mask is set, not necessarily all: word 6 with mask 3
    // shares the bit of value 2 and passes. A zero mask never passes.
    constexpr bool test(E mask) const { return (m_word & static_cast<uint32_t>(mask)) != 0; }
    constexpr bool test(Flags mask) const { return (m_word & mask.m_word) != 0; }
    void set(E mask, bool on = true) { setWord(static_cast<uint32_t>(mask), on); }
    void set(Flags mask, bool on = true) { setWord(mask.m_word, on); }

    constexpr uint32_t value() const { return m_word; }
    void setValue(uint32_t word) { m_word = word; }

    constexpr Flags operator|(Flags o) const { return Flags(m_word | o.m_word); }
    constexpr Flags operator&(Flags o) const { return Flags(m_word & o.m_word); }
    Flags& operator|=(Flags o) { m_word |= o.m_word; return *this; }
    constexpr bool operator==(Flags o) const { return m_word == o.m_word; }
    constexpr bool operator!=(Flags o) const { return m_word != o.m_word; }

private:
    // Switching mask 3 off in word 6 leaves 4.
    void setWord(uint32_t mask, bool on) { m_word = on ? (m_word | mask) : (m_word & ~mask); }

    uint32_t m_word = 0;
};

} // namespace util
