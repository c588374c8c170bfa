/*
 * Covers how element identifiers are ordered, allocated, released, stored in messages and looked
 * up. The allocator is tested alone first and then through an architecture, where creating,
 * loading and destroying a comment must reserve and release its identifier. Released numbers are
 * reused before new ones are taken, and the invalid value stays out of circulation even when the
 * range runs out.
 */
#include <gtest/gtest.h>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/Id.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "support/TestSupport.h"

using arch::Id;
using arch::IdAllocator;

TEST(IdTest, DefaultIsInvalidAndSortsAfterEveryValidId)
{
    EXPECT_EQ(Id(), arch::InvalidId);
    // Invalid is the largest 32-bit value, which is why it sorts last without a special case in
    // the comparison.
    EXPECT_EQ(Id().value(), 0xFFFFFFFFu);
    EXPECT_FALSE(Id().isValid());
    EXPECT_LT(Id(0xFFFFFFFEu), Id());
    EXPECT_LT(Id(1), Id(2));
    EXPECT_GE(Id(2), Id(2));
}

TEST(IdTest, AllocationOrderReusesTheLastReleasedFirst)
{
    IdAllocator ids;
    EXPECT_EQ(ids.allocate().value(), 1u);
    EXPECT_EQ(ids.allocate().value(), 2u);
    EXPECT_EQ(ids.allocate().value(), 3u);
    ids.allocate();
    ids.allocate();
    // Released numbers come back last in, first out: 5 then 3 are released, so 3 and 5 return, and
    // then counting goes on at 6.
    ids.release(Id(5));
    ids.release(Id(3));
    EXPECT_EQ(ids.allocate().value(), 3u);
    EXPECT_EQ(ids.allocate().value(), 5u);
    EXPECT_EQ(ids.allocate().value(), 6u);

    // Reserving 1, 2 and 9 moves the next number to 10; the unused 3 to 8 are not filled in.
    IdAllocator gap;
    for (std::uint32_t v : {1u, 2u, 9u})
        gap.reserve(Id(v));
    EXPECT_EQ(gap.allocate().value(), 10u);
}

TEST(IdTest, ArchitectureHandsOutIdentifiersAndTakesThemBackOnDestruction)
{
    arch::Architecture architecture;
    EXPECT_EQ(architecture.allocateId().value(), 1u);
    EXPECT_EQ(architecture.allocateId().value(), 2u);
    EXPECT_EQ(architecture.allocateId().value(), 3u);
    arch::Storey* storey = architecture.createStorey(0.0f);
    arch::Comment* comment = new arch::Comment(storey, architecture.allocateId());
    const Id id = comment->getId();
    // Found without a separate call to add it: constructing the comment with a storey and an
    // identifier is enough.
    EXPECT_EQ(storey->getComment(id), comment);
    storey->destroyCommentWithoutCommand(comment);
    EXPECT_FALSE(architecture.isIdReserved(id));
    EXPECT_EQ(architecture.allocateId(), id);
}

TEST(IdTest, ReservingAReleasedIdTakesItOffTheReleasedList)
{
    IdAllocator ids;
    ids.allocate();
    ids.allocate();
    ids.release(Id(2));
    // If 2 stayed on the released list, the next allocation would give it to a second owner. It
    // gives 3.
    ids.reserve(Id(2));
    EXPECT_TRUE(ids.released().empty());
    EXPECT_EQ(ids.allocate().value(), 3u);

    ids.reserve(Id());
    EXPECT_FALSE(ids.isReserved(Id()));
    // Releasing what is not in use changes nothing, so nothing can be handed out twice.
    ids.release(Id(40));
    ids.release(Id());
    EXPECT_TRUE(ids.released().empty());
}

TEST(IdTest, TheInvalidValueIsNeverHandedOut)
{
    IdAllocator ids;
    // The number after 0xFFFFFFFE is the invalid value, so allocation starts over at 1 and carries
    // on from there.
    ids.reserve(Id(0xFFFFFFFEu));
    const Id next = ids.allocate();
    EXPECT_TRUE(next.isValid());
    EXPECT_EQ(next.value(), 1u);
    EXPECT_EQ(ids.allocate().value(), 2u);
}

TEST(IdTest, ExhaustionFailsLoudly)
{
    dmvtest::LogCapture log;
    // The argument is the highest number that may be handed out. Running out is not final:
    // releasing 2 makes it available again.
    IdAllocator ids(3);
    EXPECT_EQ(ids.allocate().value(), 1u);
    EXPECT_EQ(ids.allocate().value(), 2u);
    EXPECT_EQ(ids.allocate().value(), 3u);
    EXPECT_FALSE(ids.allocate().isValid());
    EXPECT_TRUE(log.contains(Logger::ERROR, "No free element identifier"));
    ids.release(Id(2));
    EXPECT_EQ(ids.allocate().value(), 2u);
}

TEST(IdTest, IdentifierMessageTakesTheOlderFieldFirst)
{
    proto::arch::Identifier both;
    // Different numbers in the two fields show which one is taken.
    both.set_deprecated_id(17);
    both.mutable_id()->set_value(42);
    EXPECT_EQ(arch::idFromProto(both).value(), 17u);

    proto::arch::Identifier current;
    current.mutable_id()->set_value(42);
    EXPECT_EQ(arch::idFromProto(current).value(), 42u);

    // Neither field: no identifier (the loader hands out a fresh one), never id 0.
    EXPECT_FALSE(arch::idFromProto(proto::arch::Identifier()).isValid());

    proto::arch::Identifier written;
    arch::idToProto(Id(8), &written);
    EXPECT_FALSE(written.has_deprecated_id());
    EXPECT_EQ(written.id().value(), 8u);
}

TEST(IdTest, LoadedElementReservesItsIdentifier)
{
    arch::Architecture architecture;
    arch::Storey* storey = architecture.createStorey(0.0f);
    proto::arch::Comment message;
    // The two super() steps lead from the comment through its element part to the identifier
    // message.
    message.mutable_super()->mutable_super()->set_deprecated_id(17);
    message.mutable_super()->mutable_super()->mutable_id()->set_value(42);
    arch::Comment comment(storey);
    comment.loadFromProto(message);
    EXPECT_EQ(comment.getId().value(), 17u);
    EXPECT_TRUE(architecture.isIdReserved(Id(17)));
    // The number that lost stays free for another element.
    EXPECT_FALSE(architecture.isIdReserved(Id(42)));
}

TEST(IdTest, RegistryKeepsTheFirstEntry)
{
    arch::Architecture architecture;
    arch::Identifier a(Id(4));
    arch::Identifier b(Id(4));
    EXPECT_TRUE(architecture.registerElement(&a));
    EXPECT_FALSE(architecture.registerElement(&b));
    EXPECT_EQ(architecture.findElement(Id(4)), &a);
    // Removal goes by the registered object and not by its number, so the rejected duplicate
    // cannot evict the first entry.
    architecture.unregisterElement(&b);
    EXPECT_EQ(architecture.findElement(Id(4)), &a);
    architecture.unregisterElement(&a);
    EXPECT_EQ(architecture.findElement(Id(4)), nullptr);
}
