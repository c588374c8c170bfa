#pragma once

// Bound properties: stored values that mark their dependents when they change, and computed
// values that re-run their owner's binding lazily, on the first read after a source changed.
// Main thread only: the evaluation stack and the dependency links are unguarded.
//
//     class Wall {
//         void emptySlot() {}
//         float heightBinding();            // declared before the property that names it
//         void onHeightChanged();
//         utilities::BasicProperty<float, Wall, &Wall::emptySlot> baseHeight { this, 2.5f };
//         utilities::Property<float, Wall, &Wall::heightBinding, &Wall::onHeightChanged> height { this };
//     };
//
// Slots and bindings may be const or inherited members; a binding must not read, directly or
// through other bindings, the property it computes (such a read gets the stored value and an
// error in the log).

#include <cstdint>
#include <map>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace utilities {

class IProperty;
class PropertyDirty;
class PropertyGraphValidator;

// One edge of the dependency graph, kept at both ends: `index` is the position of the matching
// link in the peer's own list, so a link is dropped in constant time without any search.
// Packed to 12 bytes: a house holds millions of links, and list sizes are 32-bit anyway. The
// pointer may then stand off its alignment: read it by value, never bind a reference to it.
#pragma pack(push, 4)
struct PropertyLink {
    IProperty* peer;
    std::uint32_t index;
};
#pragma pack(pop)
static_assert(sizeof(PropertyLink) == 12, "a link is a pointer and a 32-bit index");

// A growable array of links whose first few live inside the property (no heap block, and on
// the property's own cache lines); more go to the heap. Links are plain data. The capacity is
// kept when the array is emptied, so a binding that re-runs with the same reads relinks without
// touching the heap. Properties never move, so the inline storage can be pointed at.
class PropertyLinkList {
public:
    PropertyLinkList(const PropertyLinkList&) = delete;
    PropertyLinkList& operator=(const PropertyLinkList&) = delete;

    std::uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    PropertyLink& operator[](std::uint32_t i) { return m_data[i]; }
    const PropertyLink& operator[](std::uint32_t i) const { return m_data[i]; }
    PropertyLink& back() { return m_data[m_size - 1]; }
    const PropertyLink* begin() const { return m_data; }
    const PropertyLink* end() const { return m_data + m_size; }

    void push_back(const PropertyLink& link)
    {
        if (m_size == m_capacity)
            grow();
        m_data[m_size++] = link;
    }
    void pop_back() { --m_size; }
    void clear() { m_size = 0; }
    std::uint32_t capacity() const { return m_capacity; }
    // A heap array down to its links (never below the heap's first capacity); kept as it is
    // when the allocator refuses.
    void shrinkToFit();

protected:
    // Inline capacities stay below this; heap capacities start at it.
    static constexpr std::uint32_t HeapCapacity = 4;

    PropertyLinkList(PropertyLink* inlineLinks, std::uint32_t inlineCapacity) noexcept
        : m_data(inlineLinks), m_capacity(inlineCapacity)
    {
    }
    ~PropertyLinkList();

private:
    void grow();

    PropertyLink* m_data;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity;
};

template <std::uint32_t N>
class InlinePropertyLinkList : public PropertyLinkList {
    static_assert(N >= 1 && N < HeapCapacity, "inline capacity must stay below the heap's");

public:
    InlinePropertyLinkList() noexcept : PropertyLinkList(m_inline, N) {}

private:
    PropertyLink m_inline[N];
};

namespace detail {

// Drops link `j` of `list` by moving the last link into its place; the moved link's peer keeps
// the back-index of it, which now has to say `j`. `peerList` gives that peer's opposite list.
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

} // namespace detail

// The binding that is running; while `capture` is true, reads are recorded as its sources.
struct EvaluationFrame {
    PropertyDirty* tracker;
    bool capture;
};

// The process-wide stack of running bindings, innermost on top. Constant-initialised, so it is
// usable from any static constructor.
class EvaluationStack {
public:
    constexpr EvaluationStack() noexcept = default;
    ~EvaluationStack();
    EvaluationStack(const EvaluationStack&) = delete;
    EvaluationStack& operator=(const EvaluationStack&) = delete;

    // Null when no binding runs.
    EvaluationFrame* top() const { return m_top; }
    bool empty() const { return m_top == nullptr; }
    std::uint32_t size() const { return m_size; }
    const EvaluationFrame& operator[](std::uint32_t i) const { return m_data[i]; }

    void push(PropertyDirty* tracker)
    {
        if (m_size == m_capacity)
            grow();
        m_top = m_data + m_size++;
        *m_top = EvaluationFrame { tracker, true };
    }
    void pop()
    {
        m_top = --m_size ? m_top - 1 : nullptr;
    }
    EvaluationFrame& frameAt(std::uint32_t i) { return m_data[i]; }

private:
    void grow();

    EvaluationFrame* m_data = nullptr;
    EvaluationFrame* m_top = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};

extern EvaluationStack evaluationStack;

// Stops recording reads into the running binding while it lives (work done inside a binding
// whose reads must not become dependencies of it, such as building an object).
class ScopedCaptureOff {
public:
    ScopedCaptureOff();
    ~ScopedCaptureOff();
    ScopedCaptureOff(const ScopedCaptureOff&) = delete;
    ScopedCaptureOff& operator=(const ScopedCaptureOff&) = delete;

private:
    // A position, not a pointer: bindings run inside the scope may grow the stack.
    std::uint32_t m_depth;
    bool m_saved = true;
};

// Anything that can be read, and therefore has dependents.
class IProperty {
public:
    IProperty() noexcept = default;
    IProperty(const IProperty&) = delete;
    IProperty& operator=(const IProperty&) = delete;
    virtual ~IProperty();

    virtual void update() = 0;
    virtual bool isEvaluating() const = 0;
    virtual const char* typeName() const = 0;

    // Records a read of this property as a source of the running binding, if any.
    void trackRead() const
    {
        EvaluationFrame* frame = evaluationStack.top();
        if (frame && frame->capture)
            linkTo(frame->tracker);
    }
    void registerDependency() const { trackRead(); }

    // markDirty of every dependent, in order. Nothing is compared and no slot runs.
    inline void markDependentsDirty() const;

    const PropertyLinkList& getDependents() const { return dependents; }

protected:
    // Bits 0-1: PropertyDirty::State; bit 2: evaluating. Lives here so that verification can
    // tell a current source without a virtual call: a stored value is always Clean.
    mutable std::uint8_t state = 3;
    mutable InlinePropertyLinkList<1> dependents;

private:
    friend class PropertyDirty;
    friend class PropertyGraphValidator;
    inline void linkTo(PropertyDirty* tracker) const;
};

// Base of every computed property: a state and the sources read by its last evaluation.
class PropertyDirty : public IProperty {
public:
    enum State : std::uint8_t { NeverEvaluated = 0, Dirty = 1, Check = 2, Clean = 3 };
    static constexpr std::uint8_t EvaluatingBit = 4;

    ~PropertyDirty() override;

    bool isEvaluating() const override { return (state & EvaluatingBit) != 0; }
    State getState() const { return static_cast<State>(state & 3); }
    bool isNeverEvaluated() const { return getState() == NeverEvaluated; }

    // A direct source changed.
    virtual void markDirty();
    // Some source further up may have changed.
    virtual void markCheck();

    const PropertyLinkList& getSources() const { return sources; }

protected:
    PropertyDirty() noexcept { state = NeverEvaluated; }

    // False when the property turned out current (a Check whose sources did not change);
    // otherwise the old sources are dropped and this property's frame is on top of the stack.
    bool prepareEvaluation() const
    {
        if ((state & 3) == Check) {
            if (verifySources())
                return false;
        } else {
            state |= EvaluatingBit;
        }
        dropSources();
        evaluationStack.push(const_cast<PropertyDirty*>(this));
        return true;
    }
    // The binding returned a value equal to the stored one.
    void endUnchanged() const
    {
        state = Clean;
        evaluationStack.pop();
    }
    // The binding returned a new value: stop capturing and become Clean before storing it.
    void beginChange() const
    {
        evaluationStack.top()->capture = false;
        state = Clean;
    }
    // After the value is stored, the dependents marked and the change slot run.
    void endChange() const
    {
        evaluationStack.top()->capture = true;
        evaluationStack.pop();
    }
    // A read of this property while its own evaluation runs (a cyclic binding).
    void reportCyclicRead() const;

    mutable InlinePropertyLinkList<2> sources;

private:
    friend class IProperty;
    friend class PropertyGraphValidator;
    // Walks the sources of a Check property; true when it became Clean.
    bool verifySources() const;
    // Unlinks every source.
    void dropSources() const
    {
        for (std::uint32_t i = 0; i < sources.size(); ++i) {
            const PropertyLink link = sources[i];
            detail::removeLinkAt(link.peer->dependents, static_cast<std::uint32_t>(link.index),
                                 [](IProperty* peer) -> PropertyLinkList& {
                                     return static_cast<PropertyDirty*>(peer)->sources;
                                 });
        }
        sources.clear();
    }
};

inline void IProperty::markDependentsDirty() const
{
    // Size and storage are read again each round: a dirty slot that misbehaves and reads may
    // relink this list under us, which must never step outside it.
    for (std::uint32_t k = 0; k < dependents.size(); ++k)
        static_cast<PropertyDirty*>(dependents[k].peer)->markDirty();
}

inline void IProperty::linkTo(PropertyDirty* tracker) const
{
    if (!dependents.empty() && dependents.back().peer == tracker)
        return;
    dependents.push_back(PropertyLink { tracker, tracker->sources.size() });
    tracker->sources.push_back(PropertyLink { const_cast<IProperty*>(this), dependents.size() - 1 });
}

namespace detail {

template <typename Self>
const char* propertyTypeName()
{
    return typeid(Self*).name();
}

// What Property and DirtySlotProperty share: the value and the update algorithm.
template <typename T, typename Owner, auto Binding, auto ChangeSlot>
class ComputedProperty : public PropertyDirty {
public:
    using ValueType = T;

    explicit ComputedProperty(Owner* owner) : owner(owner), value() {}

    // Brings the value up to date, records the read, and returns it.
    const T& get() const
    {
        if (state != Clean) {
            if (state & EvaluatingBit) {
                reportCyclicRead();
                return value;
            }
            evaluate();
        }
        trackRead();
        return value;
    }

    // The value of the last evaluation, without evaluating or recording a read.
    const T& getStoredValue() const { return value; }
    Owner* getOwner() const { return owner; }

    void update() override
    {
        if (state == Clean)
            return;
        if (state & EvaluatingBit) {
            reportCyclicRead();
            return;
        }
        evaluate();
    }

protected:
    Owner* owner;
    mutable T value;

private:
    void evaluate() const
    {
        if (!prepareEvaluation())
            return;
        const std::uint32_t capacity = sources.capacity();
        T newValue = (owner->*Binding)();
        // Grown by this run: most bindings read as much the next time, so what the growth
        // left unused would stay unused.
        if (sources.capacity() > capacity)
            sources.shrinkToFit();
        const bool first = (state & 3) == NeverEvaluated;
        state &= static_cast<std::uint8_t>(~EvaluatingBit);
        if (!first && newValue == value) {
            endUnchanged();
            return;
        }
        beginChange();
        value = std::move(newValue);
        markDependentsDirty();
        (owner->*ChangeSlot)();
        endChange();
    }
};

} // namespace detail

// A value that code sets. `ChangeSlot` is a member of Owner with no arguments (its `emptySlot`
// for none), called after a set that stored a different value.
template <typename T, typename Owner, auto ChangeSlot>
class BasicProperty : public IProperty {
public:
    using ValueType = T;

    explicit BasicProperty(Owner* owner, const T& initial = T()) : owner(owner), value(initial) {}
    BasicProperty(Owner* owner, T&& initial) : owner(owner), value(std::move(initial)) {}
    ~BasicProperty() override { markDependentsDirty(); }

    void update() override {}
    bool isEvaluating() const override { return false; }
    const char* typeName() const override { return detail::propertyTypeName<BasicProperty>(); }

    const T& get() const
    {
        trackRead();
        return value;
    }
    const T& getStoredValue() const { return value; }
    Owner* getOwner() const { return owner; }

    // Equal: nothing happens. Different: stored, dependents marked, change slot called.
    void set(const T& newValue)
    {
        if (newValue == value)
            return;
        value = newValue;
        notify();
    }
    void set(T&& newValue)
    {
        if (newValue == value)
            return;
        value = std::move(newValue);
        notify();
    }

    // For an owner that changes the value in place (a counter): nothing is recorded or marked
    // until it calls notify().
    T& getMutable() { return value; }

    // Dependents marked, then the change slot.
    void notify()
    {
        markDependentsDirty();
        (owner->*ChangeSlot)();
    }

protected:
    // Applies an edit to the value, then marks the dependents (no comparison, no slot).
    template <typename Edit>
    decltype(auto) edit(Edit&& change)
    {
        if constexpr (std::is_void_v<decltype(change(value))>) {
            change(value);
            markDependentsDirty();
        } else {
            decltype(auto) result = change(value);
            markDependentsDirty();
            return result;
        }
    }

    Owner* owner;
    T value;
};

// A stored std::vector whose element edits notify without comparing the whole vector.
template <typename T, typename Owner, auto ChangeSlot>
class BasicVectorProperty : public BasicProperty<T, Owner, ChangeSlot> {
    using Base = BasicProperty<T, Owner, ChangeSlot>;

public:
    using Base::Base;

    const char* typeName() const override { return detail::propertyTypeName<BasicVectorProperty>(); }

    void append(const typename T::value_type& element)
    {
        this->edit([&](T& v) { v.push_back(element); });
    }
    void append(typename T::value_type&& element)
    {
        this->edit([&](T& v) { v.push_back(std::move(element)); });
    }
    // Returns the position that now holds the next element.
    typename T::iterator erase(typename T::const_iterator position)
    {
        return this->edit([&](T& v) { return v.erase(position); });
    }
};

// A stored ordered map whose edits always notify, also when nothing was inserted or erased.
template <typename T, typename Owner, auto ChangeSlot>
class BasicMapProperty : public BasicProperty<T, Owner, ChangeSlot> {
    using Base = BasicProperty<T, Owner, ChangeSlot>;

public:
    using Base::Base;

    const char* typeName() const override { return detail::propertyTypeName<BasicMapProperty>(); }

    // Inserts when the key is absent; the element's position and whether it was inserted.
    std::pair<typename T::iterator, bool> insert(const typename T::key_type& key,
                                                 const typename T::mapped_type& mapped)
    {
        return this->edit([&](T& m) { return m.insert(typename T::value_type(key, mapped)); });
    }
    typename T::size_type erase(const typename T::key_type& key)
    {
        return this->edit([&](T& m) { return m.erase(key); });
    }
    typename T::iterator erase(typename T::const_iterator position)
    {
        return this->edit([&](T& m) { return m.erase(position); });
    }
};

// A value computed by `Binding` (a member of Owner with no arguments returning T), evaluated on
// the first read after a source changed; `ChangeSlot` runs after an evaluation that changed it.
template <typename T, typename Owner, auto Binding, auto ChangeSlot>
class Property : public detail::ComputedProperty<T, Owner, Binding, ChangeSlot> {
public:
    using detail::ComputedProperty<T, Owner, Binding, ChangeSlot>::ComputedProperty;
    const char* typeName() const override { return detail::propertyTypeName<Property>(); }
};

// A Property that also calls `DirtySlot` of its owner each time it is marked, whatever its
// state was. The dirty slot runs while marking, so it must not read bound properties.
template <typename T, typename Owner, auto Binding, auto ChangeSlot, auto DirtySlot>
class DirtySlotProperty : public detail::ComputedProperty<T, Owner, Binding, ChangeSlot> {
public:
    using detail::ComputedProperty<T, Owner, Binding, ChangeSlot>::ComputedProperty;
    const char* typeName() const override { return detail::propertyTypeName<DirtySlotProperty>(); }

    void markDirty() override
    {
        PropertyDirty::markDirty();
        (this->owner->*DirtySlot)();
    }
    void markCheck() override
    {
        PropertyDirty::markCheck();
        (this->owner->*DirtySlot)();
    }
};

} // namespace utilities
