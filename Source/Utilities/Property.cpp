#include "Utilities/Property.h"

#include <cstdlib>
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

// Drops link `j` of `list` by moving the last link into its place; the moved link's peer keeps
// the back-index of it, which now has to say `j`. `peerList` picks that peer's opposite list.
template <typename PeerListOf>
inline void removeLinkAt(PropertyLinkList& list, std::uint32_t j, PeerListOf peerList)
{
    const std::uint32_t last = list.size() - 1;
    if (j != last) {
        const PropertyLink moved = list[last];
        list[j] = moved;
        peerList(moved.peer)[static_cast<std::uint32_t>(moved.index)].index = j;
    }
    list.pop_back();
}

} // namespace

// ---------------------------------------------------------------------------------------------

PropertyLinkList::~PropertyLinkList()
{
    std::free(m_data);
}

void PropertyLinkList::release()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

void PropertyLinkList::grow()
{
    m_data = growArray(m_data, m_capacity);
}

// ---------------------------------------------------------------------------------------------

EvaluationStack::~EvaluationStack()
{
    std::free(m_data);
    m_data = m_top = nullptr;
    m_size = m_capacity = 0;
}

void EvaluationStack::push(PropertyDirty* tracker)
{
    if (m_size == m_capacity)
        m_data = growArray(m_data, m_capacity);
    m_data[m_size] = EvaluationFrame { tracker, true };
    m_top = m_data + m_size;
    ++m_size;
}

void EvaluationStack::pop()
{
    --m_size;
    m_top = m_size ? m_data + (m_size - 1) : nullptr;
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
        removeLinkAt(tracker->sources, static_cast<std::uint32_t>(link.index),
                     [](IProperty* peer) -> PropertyLinkList& { return peer->dependents; });
    }
    dependents.release();
}

void IProperty::linkTo(PropertyDirty* tracker) const
{
    if (!dependents.empty() && dependents.back().peer == tracker)
        return;
    dependents.push_back(PropertyLink { tracker, tracker->sources.size() });
    tracker->sources.push_back(PropertyLink { const_cast<IProperty*>(this), dependents.size() - 1 });
}

void IProperty::markDependentsDirty() const
{
    // Size and storage are read again each round: a dirty slot that misbehaves and reads may
    // relink this list under us, which must never step outside it.
    for (std::uint32_t k = 0; k < dependents.size(); ++k)
        static_cast<PropertyDirty*>(dependents[k].peer)->markDirty();
}

// ---------------------------------------------------------------------------------------------

PropertyDirty::~PropertyDirty()
{
    markDependentsDirty();
    dropSources();
    sources.release();
    // IProperty's destructor unlinks the dependents.
}

void PropertyDirty::dropSources() const
{
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        const PropertyLink link = sources[i];
        removeLinkAt(link.peer->dependents, static_cast<std::uint32_t>(link.index),
                     [](IProperty* peer) -> PropertyLinkList& {
                         return static_cast<PropertyDirty*>(peer)->sources;
                     });
    }
    sources.clear();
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

bool PropertyDirty::prepareEvaluation() const
{
    const std::uint8_t before = state & 3;
    state |= EvaluatingBit;
    if (before == Check) {
        for (std::uint32_t i = 0; i < sources.size(); ++i) {
            IProperty* source = sources[i].peer;
            if (source->state & EvaluatingBit) {
                // The source is evaluating further up the stack: we lie on a cycle through it.
                state = Dirty | EvaluatingBit;
                break;
            }
            // Stored values and clean computed ones are current: no call needed.
            if (source->state != Clean)
                source->update();
            if ((state & 3) != Check)
                break;
        }
        if ((state & 3) == Check) {
            state = Clean;
            return false;
        }
    }
    dropSources();
    evaluationStack.push(const_cast<PropertyDirty*>(this));
    return true;
}

void PropertyDirty::endUnchanged() const
{
    state = Clean;
    evaluationStack.pop();
}

void PropertyDirty::beginChange() const
{
    evaluationStack.top()->capture = false;
    state = Clean;
}

void PropertyDirty::endChange() const
{
    evaluationStack.top()->capture = true;
    evaluationStack.pop();
}

void PropertyDirty::reportCyclicRead() const
{
    LOG_ERROR("Bound property %s was read during its own evaluation (a cyclic binding); its last value is used", typeName());
}

} // namespace utilities
