/*
 * Drives a graph of lazily evaluated properties through seeded random writes, reads, creations and
 * removals, and compares lazy reads with a plain recompute. Model owns the slots and gives each
 * Node a pointer back to itself; a Node's binding reads lower slots through the model, so one read
 * can recurse down a chain of bindings. Binding and recompute share one formula, so a mismatch
 * points at caching or invalidation rather than arithmetic. After a step the evaluation stack must
 * be empty and the validator must accept the graph.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Utilities/Property.h"
#include "Utilities/PropertyGraphValidator.h"

using utilities::BasicProperty;
using utilities::DirtySlotProperty;
using utilities::IProperty;
using utilities::Property;
using utilities::PropertyDirty;
using utilities::PropertyGraphValidator;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Fewer steps under AddressSanitizer, which slows a loop that already hands up to 400 properties
// to the validator at each step.
constexpr int kSteps = 30000;
#else
constexpr int kSteps = 100000;
#endif
constexpr int kSlots = 200;

class Model;

// One slot's property: stored, computed, or computed with a dirty slot. A computed node reads
// a few lower slots, chosen at each run by the value of a selector slot, so the graph is acyclic
// and its edges change as values change.
struct Node {
    enum Kind { Stored, Computed, WithDirtySlot };

    Model* model;
    int slot;
    Kind kind;
    std::int64_t base;
    int selector = -1;
    std::vector<int> inputs;

    void emptySlot() {}
    void onDirty();
    std::int64_t binding();

    // create() fills exactly one of these three. get() and property() rely on that: they fall
    // through to dirty when the other two are empty.
    std::optional<BasicProperty<std::int64_t, Node, &Node::emptySlot>> stored;
    std::optional<Property<std::int64_t, Node, &Node::binding, &Node::emptySlot>> computed;
    std::optional<DirtySlotProperty<std::int64_t, Node, &Node::binding, &Node::emptySlot, &Node::onDirty>>
        dirty;

    std::int64_t get() const
    {
        if (stored)
            return stored->get();
        return computed ? computed->get() : dirty->get();
    }
    const IProperty* property() const
    {
        if (stored)
            return &*stored;
        return computed ? static_cast<const IProperty*>(&*computed) : &*dirty;
    }
    const PropertyDirty* computedProperty() const
    {
        return computed ? static_cast<const PropertyDirty*>(&*computed)
                        : dirty ? static_cast<const PropertyDirty*>(&*dirty) : nullptr;
    }
};

// Input 0 is read always, input k > 0 when bit k % 3 of the selector's value is set. With select =
// 5 (binary 101), inputs 0, 2 and 3 are read and 1 is skipped. A base of 2 and a first input of 4
// give (62 + 4 + 7) % 13 = 8.
template <typename ValueOf>
std::int64_t formula(const Node& n, ValueOf valueOf)
{
    const std::int64_t select = n.selector >= 0 ? valueOf(n.selector) : 0;
    std::int64_t v = n.base;
    for (std::size_t k = 0; k < n.inputs.size(); ++k) {
        if (k == 0 || ((select >> (k % 3)) & 1))
            v = (v * 31 + valueOf(n.inputs[k]) + 7) % 13;
    }
    return v;
}

class Model {
public:
    explicit Model(unsigned seed) : rng(seed)
    {
        // The counters must exist before the first create(), which bumps the one of its slot.
        for (int i = 0; i < kSlots; ++i)
            presence.push_back(std::make_unique<Presence>(this, 0));
        nodes.resize(kSlots);
        for (int i = 0; i < kSlots; ++i)
            create(i);
    }

    void emptySlot() {}

    // A tracked read of a slot; an empty slot is read as 0 through its presence counter, so that
    // a binding that found it empty hears when something is created there.
    std::int64_t tracked(int slot)
    {
        if (!nodes[slot]) {
            (void)presence[slot]->get();
            return 0;
        }
        return nodes[slot]->get();
    }

    // One ascending pass is enough: a node reads lower slots, whose values are already final.
    // Empty slots stay 0, as in tracked().
    std::vector<std::int64_t> eager() const
    {
        std::vector<std::int64_t> values(kSlots, 0);
        for (int i = 0; i < kSlots; ++i) {
            const Node* n = nodes[i].get();
            if (!n)
                continue;
            values[i] = n->stored ? n->stored->getStoredValue()
                                  : formula(*n, [&](int j) { return values[j]; });
        }
        return values;
    }

    void create(int slot)
    {
        auto n = std::make_unique<Node>();
        n->model = this;
        n->slot = slot;
        const int roll = int(rng() % 10);
        // Slots 0 to 9 are stored whatever the roll, so lower() never meets an empty range. Above
        // them, rolls 0-2 give stored, 3-7 computed, 8-9 a dirty slot.
        n->kind = slot < 10 || roll < 3 ? Node::Stored : roll < 8 ? Node::Computed : Node::WithDirtySlot;
        n->base = std::int64_t(rng() % 5);
        if (n->kind == Node::Stored) {
            n->stored.emplace(n.get(), n->base);
        } else {
            // Mostly near neighbours (chains), sometimes far ones (fans).
            auto lower = [&]() {
                // For slot 50 the near range is 42 to 49 and the far one 0 to 49. Draws may
                // repeat, so a binding can read the same slot twice.
                const int span = rng() % 4 == 0 ? slot : std::min(slot, 8);
                return slot - 1 - int(rng() % span);
            };
            n->selector = lower();
            const int count = 1 + int(rng() % 4);
            for (int k = 0; k < count; ++k)
                n->inputs.push_back(lower());
            if (n->kind == Node::Computed)
                n->computed.emplace(n.get());
            else
                n->dirty.emplace(n.get());
        }
        // The node is in place before the counter changes, so a binding run because of that change
        // finds it. Moving the pointer leaves the Node's address, held by its property, valid.
        nodes[slot] = std::move(n);
        presence[slot]->set(presence[slot]->getStoredValue() + 1);
    }

    std::vector<const IProperty*> all() const
    {
        std::vector<const IProperty*> v;
        for (const auto& p : presence)
            v.push_back(p.get());
        for (const auto& n : nodes)
            if (n)
                v.push_back(n->property());
        return v;
    }

    using Presence = BasicProperty<int, Model, &Model::emptySlot>;
    std::mt19937 rng;
    std::vector<std::unique_ptr<Presence>> presence;
    // Declared after presence, hence destroyed before the counters its bindings may have read.
    std::vector<std::unique_ptr<Node>> nodes;
    long bindingRuns = 0;
    long dirtyCalls = 0;
};

void Node::onDirty()
{
    ++model->dirtyCalls;
}

std::int64_t Node::binding()
{
    ++model->bindingRuns;
    return formula(*this, [this](int j) { return model->tracked(j); });
}

// One generator serves both the steps and create(), so a seed reproduces a whole run. A failed
// ASSERT leaves this function but not the calling test.
void runRandomSteps(unsigned seed, int steps)
{
    Model m(seed);
    std::string why;
    long reads = 0, cleanReads = 0;
    for (int step = 0; step < steps; ++step) {
        const int action = int(m.rng() % 100);
        const int slot = int(m.rng() % kSlots);
        Node* n = m.nodes[slot].get();
        if (action < 40) {
            if (n && n->stored)
                n->stored->set(std::int64_t(m.rng() % 5));
        } else if (action < 75) {
            if (n && !n->stored) {
                // Taken before get(), which may change both the state and the run count.
                const bool wasClean = n->computedProperty()->getState() == PropertyDirty::Clean;
                const long runsBefore = m.bindingRuns;
                const std::int64_t got = n->get();
                ++reads;
                // eager() calls formula() directly, not binding(), so it leaves bindingRuns
                // untouched for the check below.
                ASSERT_EQ(got, m.eager()[slot]) << "seed " << seed << " step " << step << " slot " << slot;
                if (wasClean) {
                    ++cleanReads;
                    ASSERT_EQ(m.bindingRuns, runsBefore) << "a clean read ran a binding, step " << step;
                }
            }
        } else if (action < 88) {
            if (!n && slot >= 10)
                m.create(slot);
        } else if (slot >= 10) {
            // Bindings that read this node outlive it, and their next read must count the slot as
            // 0 to match eager().
            m.nodes[slot].reset();
        }
        ASSERT_TRUE(utilities::evaluationStack.empty());
        ASSERT_TRUE(PropertyGraphValidator::check(m.all(), &why))
            << why << " (seed " << seed << " step " << step << ")";
    }
    // Finally every value, read in a random order.
    const std::vector<std::int64_t> expected = m.eager();
    for (int k = 0; k < kSlots; ++k) {
        const int slot = int(m.rng() % kSlots);
        if (m.nodes[slot]) {
            ASSERT_EQ(m.nodes[slot]->get(), expected[slot]);
        }
    }
    ASSERT_TRUE(PropertyGraphValidator::check(m.all(), &why)) << why;
    // The run must have exercised both lazy paths.
    EXPECT_GT(reads, steps / 10);
    // With 12000 reads, more than 600 must have found a clean property.
    EXPECT_GT(cleanReads, reads / 20);
    EXPECT_GT(m.dirtyCalls, 0);
}

} // namespace

TEST(PropertyRandom, StepsKeepTheGraphSoundAndValuesEqualToEagerRecompute)
{
    runRandomSteps(20261231u, kSteps);
}

TEST(PropertyRandom, OtherSeedsShorter)
{
    for (unsigned seed : { 1u, 2u, 3u })
        runRandomSteps(seed, kSteps / 10);
}
