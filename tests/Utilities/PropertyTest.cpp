#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/Property.h"
#include "Utilities/PropertyGraphValidator.h"
#include "support/TestSupport.h"

using utilities::BasicMapProperty;
using utilities::BasicProperty;
using utilities::BasicVectorProperty;
using utilities::DirtySlotProperty;
using utilities::Property;
using utilities::PropertyDirty;
using utilities::PropertyGraphValidator;

namespace {

struct Counts {
    int midRuns = 0, midChanged = 0;
    int downRuns = 0, downChanged = 0;
    int probeRuns = 0, probeDirty = 0;
    int spareRuns = 0;
    bool operator==(const Counts& o) const
    {
        return midRuns == o.midRuns && midChanged == o.midChanged && downRuns == o.downRuns
            && downChanged == o.downChanged && probeRuns == o.probeRuns && probeDirty == o.probeDirty
            && spareRuns == o.spareRuns;
    }
};

std::ostream& operator<<(std::ostream& os, const Counts& c)
{
    return os << "{mid " << c.midRuns << "/" << c.midChanged << ", down " << c.downRuns << "/"
              << c.downChanged << ", probe " << c.probeRuns << " dirty " << c.probeDirty << ", spare "
              << c.spareRuns << "}";
}

// a, b, c stored; mid = a + b (its change slot reads c); down = 2 mid; probe = mid with a dirty
// slot; watcher reads spare's links only, so spare can have dependents while never evaluated.
struct Graph {
    Counts n;

    void emptySlot() {}
    void onMidChanged()
    {
        ++n.midChanged;
        (void)c.get();
    }
    void onDownChanged() { ++n.downChanged; }
    void onProbeDirtyChanged() { ++n.probeDirty; }
    double midBinding()
    {
        ++n.midRuns;
        return (a ? a->get() : 0.0) + b.get();
    }
    double downBinding()
    {
        ++n.downRuns;
        return mid ? mid->get() * 2 : -1.0;
    }
    double probeBinding()
    {
        ++n.probeRuns;
        return mid ? mid->get() : -1.0;
    }
    double spareBinding()
    {
        ++n.spareRuns;
        return 7.0;
    }
    bool watchSpare = false;
    double watcherBinding()
    {
        if (watchSpare)
            spare.trackRead();
        return b.get();
    }

    using Stored = BasicProperty<double, Graph, &Graph::emptySlot>;
    using Mid = Property<double, Graph, &Graph::midBinding, &Graph::onMidChanged>;

    std::unique_ptr<Stored> a = std::make_unique<Stored>(this, 1.0);
    Stored b { this, 0.0 };
    Stored c { this, 0.0 };
    std::unique_ptr<Mid> mid = std::make_unique<Mid>(this);
    Property<double, Graph, &Graph::downBinding, &Graph::onDownChanged> down { this };
    DirtySlotProperty<double, Graph, &Graph::probeBinding, &Graph::emptySlot, &Graph::onProbeDirtyChanged>
        probe { this };
    Property<double, Graph, &Graph::spareBinding, &Graph::emptySlot> spare { this };
    Property<double, Graph, &Graph::watcherBinding, &Graph::emptySlot> watcher { this };

    void readAll()
    {
        (void)down.get();
        (void)probe.get();
        (void)watcher.get();
    }
    std::vector<const utilities::IProperty*> all() const
    {
        std::vector<const utilities::IProperty*> v { &b, &c, &down, &probe, &spare, &watcher };
        if (a)
            v.push_back(a.get());
        if (mid)
            v.push_back(mid.get());
        return v;
    }
};

struct EngineCase {
    const char* name;
    bool warm; // every property read once, counters reset, before the action
    std::function<void(Graph&)> action;
    Counts expected;
    std::function<void(Graph&)> check;
};

} // namespace

TEST(PropertyEngine, TableOfBindingRuns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<EngineCase> cases = {
        { "clean read runs no binding", true, [](Graph& g) { g.readAll(), g.readAll(); }, {}, nullptr },
        { "first evaluation runs the change slot", false, [](Graph& g) { g.readAll(); },
          { 1, 1, 1, 1, 1, 0, 0 },
          [](Graph& g) {
              EXPECT_EQ(g.down.getStoredValue(), 2.0);
              // mid's change slot read c: not a source of mid.
              EXPECT_TRUE(g.c.getDependents().empty());
              EXPECT_EQ(g.mid->getSources().size(), 2u);
          } },
        { "set to B and back to A: one run, no slot, downstream clean without running", true,
          [](Graph& g) {
              g.a->set(5.0);
              g.a->set(1.0);
              EXPECT_EQ(g.mid->getState(), PropertyDirty::Dirty);
              EXPECT_EQ(g.down.getState(), PropertyDirty::Check);
              g.readAll();
          },
          { 1, 0, 0, 0, 0, 1, 0 },
          [](Graph& g) {
              EXPECT_EQ(g.down.getState(), PropertyDirty::Clean);
              EXPECT_EQ(g.probe.getState(), PropertyDirty::Clean);
          } },
        { "a real change re-runs each dependent once", true,
          [](Graph& g) {
              g.a->set(5.0);
              g.readAll();
              g.readAll();
          },
          // probe: marked Check by the set, then Dirty when mid changed.
          { 1, 1, 1, 1, 1, 2, 0 }, [](Graph& g) { EXPECT_EQ(g.down.get(), 10.0); } },
        { "an equal set marks nobody", true,
          [](Graph& g) {
              g.a->set(1.0);
              g.readAll();
          },
          {}, [](Graph& g) { EXPECT_EQ(g.mid->getState(), PropertyDirty::Clean); } },
        { "NaN notifies every time", true,
          [&](Graph& g) {
              g.a->set(nan);
              g.readAll();
              g.b.set(3.0);
              g.readAll();
              g.b.set(0.0);
              g.readAll();
          },
          { 3, 3, 3, 3, 3, 6, 0 }, [](Graph& g) { EXPECT_TRUE(std::isnan(g.down.get())); } },
        { "markDirty of a never-evaluated property keeps it but marks its dependents", false,
          [](Graph& g) {
              g.watchSpare = true;
              (void)g.watcher.get();
              g.spare.markDirty();
          },
          {}, [](Graph& g) {
              EXPECT_EQ(g.spare.getState(), PropertyDirty::NeverEvaluated);
              EXPECT_EQ(g.watcher.getState(), PropertyDirty::Check);
          } },
        { "markCheck of a Dirty, Check or never-evaluated property does nothing", true,
          [](Graph& g) {
              g.a->set(2.0); // mid Dirty, down and probe Check
              g.mid->markCheck();
              g.down.markCheck();
              g.spare.markCheck();
          },
          { 0, 0, 0, 0, 0, 1, 0 }, [](Graph& g) {
              EXPECT_EQ(g.mid->getState(), PropertyDirty::Dirty);
              EXPECT_EQ(g.down.getState(), PropertyDirty::Check);
              EXPECT_EQ(g.spare.getState(), PropertyDirty::NeverEvaluated);
          } },
        { "DirtySlotProperty calls its dirty slot on every mark", true,
          [](Graph& g) {
              g.probe.markDirty();
              g.probe.markDirty();
              g.probe.markCheck();
              g.a->set(4.0); // mid Dirty -> probe markCheck (already Dirty): slot again
              g.a->set(6.0); // mid already Dirty: nothing reaches probe
          },
          { 0, 0, 0, 0, 0, 4, 0 }, [](Graph& g) { EXPECT_EQ(g.probe.getState(), PropertyDirty::Dirty); } },
        { "destroying a stored source leaves its dependents dirty and unlinked", true,
          [](Graph& g) {
              const auto* gone = g.a.get();
              g.a.reset();
              EXPECT_EQ(g.mid->getState(), PropertyDirty::Dirty);
              for (const auto& link : g.mid->getSources())
                  EXPECT_NE(static_cast<const utilities::IProperty*>(link.peer), gone);
              g.readAll();
          },
          { 1, 1, 1, 1, 1, 2, 0 }, [](Graph& g) { EXPECT_EQ(g.down.get(), 0.0); } },
        { "destroying a computed source leaves its dependents dirty and unlinked", true,
          [](Graph& g) {
              const auto* gone = g.mid.get();
              g.mid.reset();
              EXPECT_EQ(g.down.getState(), PropertyDirty::Dirty);
              EXPECT_EQ(g.probe.getState(), PropertyDirty::Dirty);
              EXPECT_TRUE(g.a->getDependents().empty());
              for (const auto& link : g.down.getSources())
                  EXPECT_NE(static_cast<const utilities::IProperty*>(link.peer), gone);
              g.readAll();
          },
          { 0, 0, 1, 1, 1, 1, 0 }, [](Graph& g) { EXPECT_EQ(g.down.get(), -1.0); } },
    };

    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g;
        if (c.warm) {
            g.readAll();
            g.n = Counts {};
        }
        c.action(g);
        std::string why;
        EXPECT_TRUE(PropertyGraphValidator::check(g.all(), &why)) << why;
        if (c.check)
            c.check(g);
        EXPECT_EQ(g.n, c.expected);
        EXPECT_TRUE(PropertyGraphValidator::check(g.all(), &why)) << why;
    }
}

namespace {

// Bindings that read themselves, directly or through each other.
struct Cyclic {
    int selfRuns = 0;
    bool loop = false;
    void emptySlot() {}
    int selfBinding()
    {
        ++selfRuns;
        return self.get() + 1;
    }
    int firstBinding() { return loop ? second.get() + 1 : 1; }
    int secondBinding() { return first.get() + 1; }
    Property<int, Cyclic, &Cyclic::selfBinding, &Cyclic::emptySlot> self { this };
    Property<int, Cyclic, &Cyclic::firstBinding, &Cyclic::emptySlot> first { this };
    Property<int, Cyclic, &Cyclic::secondBinding, &Cyclic::emptySlot> second { this };
    BasicProperty<bool, Cyclic, &Cyclic::emptySlot> toggle { this, false };
};

} // namespace

TEST(PropertyEngine, BindingThatReadsItselfGetsItsStoredValueAndOneError)
{
    dmvtest::LogCapture log;
    Cyclic c;
    EXPECT_EQ(c.self.get(), 1); // the stored 0, plus one
    EXPECT_EQ(c.selfRuns, 1);
    EXPECT_EQ(log.count(Logger::ERROR), 1);
    EXPECT_TRUE(c.self.getSources().empty()); // the cyclic read made no self-link
    EXPECT_EQ(c.self.get(), 1);
    EXPECT_EQ(c.selfRuns, 1);

    // A cycle through two properties ends too, and the graph stays sound.
    log.clear();
    EXPECT_EQ(c.second.get(), 2);
    c.loop = true;
    c.first.markDirty();
    (void)c.second.get();
    (void)c.first.get();
    // One cyclic read: first, brought up to date for second, reads second mid-evaluation;
    // second's own re-run then finds first clean, and first's last read finds second clean.
    EXPECT_EQ(log.count(Logger::ERROR), 1);
    EXPECT_EQ(c.first.get(), 3);
    EXPECT_EQ(c.second.get(), 4);
    std::string why;
    EXPECT_TRUE(PropertyGraphValidator::checkLinks(c.first, &why)) << why;
    EXPECT_TRUE(PropertyGraphValidator::checkLinks(c.second, &why)) << why;
    EXPECT_TRUE(utilities::evaluationStack.empty());
}

namespace {

struct Reader {
    int changed = 0;
    std::vector<int> log;
    void emptySlot() {}
    void onValueChanged() { ++changed; }
    using Stored = BasicProperty<int, Reader, &Reader::onValueChanged>;
    Stored value { this, 1 };
    Stored other { this, 2 };
    BasicVectorProperty<std::vector<int>, Reader, &Reader::emptySlot> list { this };
    BasicMapProperty<std::map<int, int>, Reader, &Reader::emptySlot> map { this };
    bool suspend = false;
    int twiceBinding() { return value.get() + value.get(); }
    int interleavedBinding()
    {
        int r = value.get();
        r += twice.get();
        return r + value.get();
    }
    int sizesBinding() { return int(list.get().size() * 100 + map.get().size()); }
    int capturedBinding()
    {
        int r = value.get();
        if (suspend) {
            utilities::ScopedCaptureOff off;
            r += other.get();
        }
        return r;
    }
    Property<int, Reader, &Reader::twiceBinding, &Reader::emptySlot> twice { this };
    Property<int, Reader, &Reader::interleavedBinding, &Reader::emptySlot> interleaved { this };
    Property<int, Reader, &Reader::sizesBinding, &Reader::emptySlot> sizes { this };
    Property<int, Reader, &Reader::capturedBinding, &Reader::emptySlot> captured { this };
};

} // namespace

TEST(PropertyEngine, ReadTrackingLinksOncePerRunOfReads)
{
    Reader r;
    (void)r.value.get(); // outside any binding: no link
    EXPECT_TRUE(r.value.getDependents().empty());

    // value, twice (which reads value twice in a row: one link), value again: the last link
    // of value is then twice's, so interleaved links value twice.
    EXPECT_EQ(r.interleaved.get(), 4);
    EXPECT_EQ(r.twice.getSources().size(), 1u);
    EXPECT_EQ(r.interleaved.getSources().size(), 3u);
    EXPECT_EQ(r.value.getDependents().size(), 3u);
    std::string why;
    EXPECT_TRUE(PropertyGraphValidator::check({ &r.value, &r.twice, &r.interleaved }, &why)) << why;

    // Duplicate links unlink cleanly on re-evaluation.
    r.value.set(3);
    EXPECT_EQ(r.interleaved.get(), 12);
    EXPECT_TRUE(PropertyGraphValidator::check({ &r.value, &r.twice, &r.interleaved }, &why)) << why;

    r.suspend = true;
    r.value.set(4);
    EXPECT_EQ(r.captured.get(), 6);
    EXPECT_TRUE(r.other.getDependents().empty()); // read with capture off
    EXPECT_EQ(r.captured.getSources().size(), 1u);
}

TEST(PropertyTemplates, SetAndContainerEditsNotify)
{
    Reader r;
    EXPECT_EQ(r.sizes.get(), 0);
    (void)r.twice.get();

    r.value.set(1); // equal: no mark, no slot
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(r.twice.getState(), PropertyDirty::Clean);
    r.value.set(5);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.twice.getState(), PropertyDirty::Dirty);
    EXPECT_EQ(r.twice.get(), 10);

    // In place, then notify: marks and calls the slot.
    r.value.getMutable() += 1;
    EXPECT_EQ(r.twice.getState(), PropertyDirty::Clean);
    r.value.notify();
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(r.twice.get(), 12);

    r.list.append(7);
    r.list.append(8);
    EXPECT_EQ(r.sizes.get(), 200);
    auto next = r.list.erase(r.list.get().begin());
    EXPECT_EQ(*next, 8);
    EXPECT_EQ(r.sizes.get(), 100);

    auto inserted = r.map.insert(1, 10);
    EXPECT_TRUE(inserted.second);
    EXPECT_EQ(r.sizes.get(), 101);
    inserted = r.map.insert(1, 20); // present: not inserted, still marks
    EXPECT_FALSE(inserted.second);
    EXPECT_EQ(inserted.first->second, 10);
    EXPECT_EQ(r.sizes.getState(), PropertyDirty::Dirty);
    (void)r.sizes.get();
    EXPECT_EQ(r.map.erase(5), 0u); // nothing erased, still marks
    EXPECT_EQ(r.sizes.getState(), PropertyDirty::Dirty);
    EXPECT_EQ(r.map.erase(1), 1u);
    EXPECT_EQ(r.sizes.get(), 100);

    // Type names tell the instances apart.
    EXPECT_STRNE(r.twice.typeName(), r.interleaved.typeName());
    EXPECT_STRNE(r.list.typeName(), r.map.typeName());
}

namespace {

// Members the templates must accept: inherited slots, const bindings, virtual ones behind a
// non-virtual forwarder, container and pointer values.
struct BaseOwner {
    virtual ~BaseOwner() = default;
    void emptySlot() {}
    virtual int sizeBinding() const = 0;
    int sizeBindingNonVirtual() const { return sizeBinding(); }
    int dirtyMarks = 0;
    void onSizeDirtyChanged() { ++dirtyMarks; }
};

struct DerivedOwner : BaseOwner {
    BasicVectorProperty<std::vector<DerivedOwner*>, DerivedOwner, &BaseOwner::emptySlot> peers { this };
    BasicProperty<std::array<void*, 2>, DerivedOwner, &DerivedOwner::emptySlot> ends { this, { { nullptr, nullptr } } };
    int sizeBinding() const override { return int(peers.get().size()) + (ends.get()[0] ? 1 : 0); }
    DirtySlotProperty<int, DerivedOwner, &BaseOwner::sizeBindingNonVirtual, &BaseOwner::emptySlot,
                      &BaseOwner::onSizeDirtyChanged>
        size { this };
};

} // namespace

TEST(PropertyTemplates, OwnersMayUseInheritedConstAndVirtualMembers)
{
    DerivedOwner o;
    EXPECT_EQ(o.size.get(), 0);
    o.peers.append(&o);
    o.ends.set({ { &o, nullptr } });
    EXPECT_EQ(o.dirtyMarks, 2);
    EXPECT_EQ(o.size.get(), 2);
    EXPECT_EQ(o.size.getOwner(), &o);
}

namespace {

// A hub every reader reads, and leaves that reader i reads the first `width` of: lists of
// every length, grown on the heap and cut back to what their binding read.
struct Fan {
    void emptySlot() {}
    using Stored = BasicProperty<int, Fan, &Fan::emptySlot>;
    struct Reader {
        Fan* fan;
        int width;
        void emptySlot() {}
        int sumBinding()
        {
            int sum = fan->hub.get();
            for (int i = 0; i < width; ++i)
                sum += fan->leaves[static_cast<std::size_t>(i)]->get();
            return sum;
        }
        Property<int, Reader, &Reader::sumBinding, &Reader::emptySlot> sum { this };
        Reader(Fan* f, int w) : fan(f), width(w) {}
    };

    Stored hub { this, 1 };
    std::vector<std::unique_ptr<Stored>> leaves;
    std::vector<std::unique_ptr<Reader>> readers;

    explicit Fan(int leafCount)
    {
        for (int i = 0; i < leafCount; ++i)
            leaves.push_back(std::make_unique<Stored>(this, i));
    }
    void add(int width) { readers.push_back(std::make_unique<Reader>(this, width)); }
    int expected(int width) const
    {
        int sum = hub.getStoredValue();
        for (int i = 0; i < width; ++i)
            sum += leaves[static_cast<std::size_t>(i)]->getStoredValue();
        return sum;
    }
    // Every reader's sum right, and every link mirrored at its peer.
    bool sound(std::string* why)
    {
        std::vector<const utilities::IProperty*> all { &hub };
        for (const auto& leaf : leaves)
            all.push_back(leaf.get());
        for (const auto& reader : readers) {
            if (reader->sum.get() != expected(reader->width)) {
                *why = "reader of width " + std::to_string(reader->width) + " sums wrong";
                return false;
            }
            all.push_back(&reader->sum);
        }
        return PropertyGraphValidator::check(all, why);
    }
};

} // namespace

TEST(PropertyLinkLists, ListsOfEveryLengthKeepTheirLinksAsTheyGrowShrinkAndGo)
{
    Fan fan(500);
    for (int width = 0; width < 500; width += 3)
        fan.add(width);
    std::string why;
    ASSERT_TRUE(fan.sound(&why)) << why;
    EXPECT_EQ(fan.hub.getDependents().size(), fan.readers.size());

    // Changes reach every reader through lists of every length.
    fan.hub.set(5);
    fan.leaves[2]->set(-40);
    ASSERT_TRUE(fan.sound(&why)) << why;

    // Every other reader goes; the survivors read again through lists that lost links, and
    // readers that come next grow theirs beside them.
    for (std::size_t i = 0; i < fan.readers.size(); ++i)
        fan.readers.erase(fan.readers.begin() + static_cast<std::ptrdiff_t>(i));
    ASSERT_TRUE(fan.sound(&why)) << why;
    for (int width = 499; width > 0; width -= 7)
        fan.add(width);
    fan.leaves[0]->set(100);
    ASSERT_TRUE(fan.sound(&why)) << why;

    // Readers that read less, then more again than they ever did, keep reading right.
    for (const auto& reader : fan.readers)
        reader->width /= 2;
    fan.hub.set(6);
    ASSERT_TRUE(fan.sound(&why)) << why;
    for (const auto& reader : fan.readers)
        reader->width = std::min(499, reader->width * 3 + 1);
    fan.hub.set(7);
    ASSERT_TRUE(fan.sound(&why)) << why;
    for (const auto& reader : fan.readers)
        EXPECT_EQ(reader->sum.getSources().size(), static_cast<std::uint32_t>(reader->width + 1));
    fan.readers.clear();
    EXPECT_TRUE(fan.hub.getDependents().empty());
    EXPECT_TRUE(fan.leaves[0]->getDependents().empty());
}
