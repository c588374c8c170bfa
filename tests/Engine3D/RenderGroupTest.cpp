/*
 * Checks, without drawing, how a render queue owns its groups by id and how groups track the
 * renderables queued in them. Building a group on a queue registers it there, so the tests look
 * groups up through the queue and read destruction counts, copied state and queued flags from
 * outside. Clearing a queue empties its groups but keeps them, and a renderable can sit in several
 * groups at once.
 */
#include <gtest/gtest.h>

#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"

using namespace engine3D;

namespace {

// Counts destructions so that replacement can be seen.
class CountedGroup : public RenderableGroup {
public:
    // The base constructor files the group in the queue under its id, and the queue deletes it
    // later: callers use plain new and never delete.
    CountedGroup(RenderQueue* q, int id, const std::string& name, int* deaths)
        : RenderableGroup(q, id, name), deaths(deaths)
    {
    }
    ~CountedGroup() override { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(RenderGroupTest, RegisteringAnExistingIdDestroysTheOldGroup)
{
    // Declared before the queue, so it outlives it: a group that dies with the queue still counts
    // through this address.
    int deaths = 0;
    RenderableQueue queue(nullptr);
    auto* first = new CountedGroup(&queue, 3, "first", &deaths);
    EXPECT_EQ(queue.getGroup(3), first);
    auto* second = new CountedGroup(&queue, 3, "second", &deaths);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(queue.getGroup(3), second);
    EXPECT_EQ(queue.getGroup(3)->getName(), "second");
    // Setting null deletes the group held and drops the id too, so the map ends empty instead of
    // keeping a null entry.
    queue.setGroup(3, nullptr);
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(queue.getGroups().empty());
}

TEST(RenderGroupTest, LookupsNeverInsertExceptOnRequest)
{
    RenderableQueue queue(nullptr);
    queue.createGroup(1, "one");
    EXPECT_EQ(queue.getGroup(7), nullptr);
    EXPECT_EQ(queue.getGroups().size(), 1u);
    // The return is null as for a plain lookup, but id 7 now stands in the map with a null group,
    // taking the size from 1 to 2.
    EXPECT_EQ(queue.getGroupOrInsert(7), nullptr);
    EXPECT_EQ(queue.getGroups().size(), 2u);
    EXPECT_EQ(queue.getGroups().count(7), 1u);
    // Null entries are skipped wherever groups are walked.
    queue.clearGroups();
    RenderableQueue copy(nullptr);
    copy.copyGroupsFrom(queue);
    EXPECT_EQ(copy.getGroups().size(), 1u);
}

TEST(RenderGroupTest, TheQueueMakesTheTransparentClassForIdTwo)
{
    RenderableQueue queue(nullptr);
    EXPECT_NE(dynamic_cast<TransparentRenderableGroup*>(queue.createGroup(2, "t")), nullptr);
    EXPECT_EQ(dynamic_cast<TransparentRenderableGroup*>(queue.createGroup(1, "o")), nullptr);
}

TEST(RenderGroupTest, CopyGroupsKeepsStateButNotWhatIsLocal)
{
    RenderableQueue source(nullptr);
    auto* g = static_cast<RenderableGroup*>(source.createGroup(5, "Overlay3D"));
    g->setClearMask(0x100);
    g->setCameraFlags(RenderGroup::CAMERA_KEEP_PROJECTION);
    g->setClearWhenEmpty(true);
    g->setSortMode(RenderableGroup::SORT_NEAREST_FIRST);
    g->getFrustum().setFieldOfView(0.5f);
    g->renderStateRef().depthWriteMask = false;

    RenderableQueue target(nullptr);
    target.copyGroupsFrom(source);
    auto* copy = static_cast<RenderableGroup*>(target.getGroup(5));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "Overlay3D");
    EXPECT_EQ(copy->getQueue(), &target);
    EXPECT_EQ(copy->getClearMask(), 0x100u);
    EXPECT_EQ(copy->getCameraFlags(), uint32_t(RenderGroup::CAMERA_KEEP_PROJECTION));
    EXPECT_FALSE(copy->getRenderState().depthWriteMask);
    EXPECT_EQ(copy->getFrustum().getFieldOfView(), 0.5f);
    // Both were changed on the source, yet the copy shows false and no sorting.
    EXPECT_FALSE(copy->getClearWhenEmpty());
    EXPECT_EQ(copy->getSortMode(), RenderableGroup::SORT_NONE);
}

TEST(RenderGroupTest, EntriesSetAndClearTheQueuedFlag)
{
    RenderableQueue queue(nullptr);
    auto* g = static_cast<RenderableGroup*>(queue.createGroup(1, "o"));
    Renderable a("a"), b("b");
    g->addRenderable(&a);
    g->add({&b, nullptr, 1.0f});
    EXPECT_EQ(g->size(), 2u);
    EXPECT_TRUE(a.isQueued());
    // Without a distance the entry gets the largest float; a was added first, so it is entry 0.
    EXPECT_EQ(g->getEntries()[0].squaredDistance, 3.4028235e38f);
    queue.clearGroups();
    EXPECT_EQ(g->size(), 0u);
    EXPECT_FALSE(a.isQueued());
    EXPECT_FALSE(b.isQueued());
}

TEST(RenderGroupTest, ADeletedRenderableLeavesEveryGroup)
{
    RenderableQueue queue(nullptr);
    auto* opaque = static_cast<RenderableGroup*>(queue.createGroup(1, "o"));
    auto* overlay = static_cast<RenderableGroup*>(queue.createGroup(5, "Overlay3D"));
    Renderable keep("keep");
    auto* doomed = new Renderable("doomed");
    opaque->addRenderable(doomed);
    opaque->addRenderable(&keep);
    overlay->addRenderable(doomed);
    // The renderable is in two groups here, and its destructor must take it out of both.
    delete doomed;
    ASSERT_EQ(opaque->size(), 1u);
    EXPECT_EQ(opaque->getEntries()[0].renderable, &keep);
    EXPECT_EQ(overlay->size(), 0u);
    queue.clearGroups(); // would touch the deleted renderable otherwise
}
