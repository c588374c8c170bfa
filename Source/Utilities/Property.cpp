#include "Utilities/Property.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Platform/Logger.h"

namespace utilities {

EvaluationStack evaluationStack;

namespace {

template <typename E>
E* growArray(E* data, std::uint32_t& capacity)
{
    const std::uint32_t wanted = capacity ? capacity * 2 : 4;
    void* grown = std::realloc(data, sizeof(E) * wanted);
    if (!grown)
        throw std::bad_alloc();
    capacity = wanted;
    return static_cast<E*>(grown);
}

} // namespace

// ---------------------------------------------------------------------------------------------

PropertyLinkList::~PropertyLinkList()
{
    if (m_capacity >= HeapCapacity)
        std::free(m_data);
}

void PropertyLinkList::grow()
{
    if (m_capacity >= HeapCapacity) {
        // By half again rather than double: most lists stop growing soon, and what a doubled
        // block leaves unused adds up over a house's millions of links.
        const std::uint32_t wanted = m_capacity + m_capacity / 2;
        void* grown = std::realloc(m_data, sizeof(PropertyLink) * wanted);
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<PropertyLink*>(grown);
        m_capacity = wanted;
        return;
    }
    auto* heap = static_cast<PropertyLink*>(std::malloc(sizeof(PropertyLink) * HeapCapacity));
    if (!heap)
        throw std::bad_alloc();
    std::memcpy(heap, m_data, sizeof(PropertyLink) * m_size);
    m_data = heap;
    m_capacity = HeapCapacity;
}

void PropertyLinkList::shrinkToFit()
{
    const std::uint32_t wanted = m_size > HeapCapacity ? m_size : HeapCapacity;
    if (m_capacity < HeapCapacity || wanted >= m_capacity)
        return;
    void* shrunk = std::realloc(m_data, sizeof(PropertyLink) * wanted);
    if (!shrunk)
        return;
    m_data = static_cast<PropertyLink*>(shrunk);
    m_capacity = wanted;
}

// ---------------------------------------------------------------------------------------------

EvaluationStack::~EvaluationStack()
{
    std::free(m_data);
    m_data = m_top = nullptr;
    m_size = m_capacity = 0;
}

void EvaluationStack::grow()
{
    m_data = growArray(m_data, m_capacity);
}

ScopedCaptureOff::ScopedCaptureOff() : m_depth(evaluationStack.size())
{
    if (m_depth) {
        EvaluationFrame& frame = evaluationStack.frameAt(m_depth - 1);
        m_saved = frame.capture;
        frame.capture = false;
    }
}

ScopedCaptureOff::~ScopedCaptureOff()
{
    if (m_depth && m_depth <= evaluationStack.size())
        evaluationStack.frameAt(m_depth - 1).capture = m_saved;
}

// ---------------------------------------------------------------------------------------------

IProperty::~IProperty()
{
    // Every tracker that read this property forgets it.
    for (std::uint32_t k = 0; k < dependents.size(); ++k) {
        const PropertyLink link = dependents[k];
        auto* tracker = static_cast<PropertyDirty*>(link.peer);
        detail::removeLinkAt(tracker->sources, static_cast<std::uint32_t>(link.index),
                     [](IProperty* peer) -> PropertyLinkList& { return peer->dependents; });
    }
}


// ---------------------------------------------------------------------------------------------

PropertyDirty::~PropertyDirty()
{
    markDependentsDirty();
    dropSources();
    // IProperty's destructor unlinks the dependents.
}

void PropertyDirty::markDirty()
{
    const std::uint8_t s = state & 3;
    if (s == Dirty)
        return;
    if (s != NeverEvaluated)
        state = static_cast<std::uint8_t>((state & EvaluatingBit) | Dirty);
    for (std::uint32_t k = 0; k < dependents.size(); ++k)
        static_cast<PropertyDirty*>(dependents[k].peer)->markCheck();
}

void PropertyDirty::markCheck()
{
    if ((state & 3) != Clean)
        return;
    state = static_cast<std::uint8_t>((state & EvaluatingBit) | Check);
    for (std::uint32_t k = 0; k < dependents.size(); ++k)
        static_cast<PropertyDirty*>(dependents[k].peer)->markCheck();
}

bool PropertyDirty::verifySources() const
{
    state |= EvaluatingBit;
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        IProperty* source = sources[i].peer;
        if (source->state & EvaluatingBit) {
            // The source is evaluating further up the stack: we lie on a cycle through it.
            state = Dirty | EvaluatingBit;
            return false;
        }
        // Stored values and clean computed ones are current: no call needed.
        if (source->state != Clean)
            source->update();
        if ((state & 3) != Check)
            return false;
    }
    state = Clean;
    return true;
}

void PropertyDirty::reportCyclicRead() const
{
    LOG_ERROR("Bound property %s was read during its own evaluation (a cyclic binding); its last value is used", typeName());
}

} // namespace utilities
