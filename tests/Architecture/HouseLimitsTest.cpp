/*
 * Tests the size limits of a house in two places: a count over the serialised bytes, made before
 * any message is built, and the model's own refusal of a storey too many. The byte strings are put
 * together by hand from protobuf keys, lengths and values, which allows input that no saved house
 * would contain. Each case names the expected verdict and a piece of the reason reported with it.
 * The second test fills a real architecture to its limit and then tries to go past it, by a direct
 * call and by loading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "Architecture/Architecture.h"
#include "Architecture/HouseLimits.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

using dmvtest::wireField;
using dmvtest::wireRepeat;
using dmvtest::wireVarint;

// Runs the count over bytes in memory. The stream reads the string in place, so it must outlive
// the call, and its size has to fit an int. The descriptor tells the check which field numbers are
// known at each level.
ECountCheck check(const std::string& bytes, std::string* why)
{
    google::protobuf::io::ArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    return checkSavedCounts(in, *proto::arch::Architecture::descriptor(), houseCountLimits(), why);
}

// Architecture field 1 holds storeys; a storey's field 4 its nodes, 5 its node lists, 7 its walls;
// a node list's field 3 its older node numbers.
std::string storeys(const std::string& each, int count) { return wireRepeat(wireField(1, each), count); }

} // namespace

TEST(HouseLimitsTest, SavedCountsAreCheckedOnTheWireBeforeAnythingIsBuilt)
{
    dmvtest::HouseFixture built;
    dmvtest::buildTwoStoreyHouse(built);
    const std::string house = built.serialise();
    // One entry too many, all in a single length-delimited field. Numbers from 1000000 up take
    // several bytes each as varints, so the byte length of the field is not its entry count.
    const std::string packedIds = [] {
        std::string numbers;
        for (int i = 0; i < HouseLimits::kEntriesPerList + 1; ++i)
            numbers += wireVarint(1000000 + static_cast<std::uint64_t>(i));
        return wireField(3, numbers);
    }();
    // The same repeated field unpacked: key 3 << 3 = 24 (field 3, varint) before each value.
    // Protobuf parsers accept both forms, so the limit has to hold for both.
    const std::string looseIds = wireRepeat(wireVarint(3 << 3) + wireVarint(7), HouseLimits::kEntriesPerList + 1);
    // Numbers under field 1000, which no record has: the parser keeps each one.
    const std::string unknownNumbers = wireRepeat(wireVarint(1000 << 3) + wireVarint(1), HouseLimits::kRecords + 1);
    // The low three bits of a key are the wire type: 1000 << 3 | 3 = 8003 opens a group and 1000
    // << 3 | 4 = 8004 closes it.
    const std::string group = wireVarint(1000 << 3 | 3) + unknownNumbers + wireVarint(1000 << 3 | 4);
    // Sixty-five comments of a mebibyte each on one storey: a comment's field 3 is its text.
    const std::string longTexts = storeys(std::string("\x0d\0\0\0\0", 5)
                                              + wireRepeat(wireField(13, wireField(3, std::string(1 << 20, 'a'))), 65),
                                          1);
    // The why member is a fragment to be found in the reported reason, not the full text.
    struct Case {
        const char* name;
        std::string bytes;
        ECountCheck expected;
        const char* why;
    };
    // Some cases keep each single list within its limit so that the total alone can fail: 41
    // storeys each hold one node fewer than allowed, and 65 texts of 1048576 bytes make 68157440,
    // above 67108864.
    const Case cases[] = {
        {"a house", house, ECountCheck::Within, ""},
        {"as many storeys as a house holds", storeys("", HouseLimits::kStoreys), ECountCheck::Within, ""},
        {"one storey more", storeys("", HouseLimits::kStoreys + 1), ECountCheck::Beyond,
         "more than 100 entries in proto.arch.Architecture.storeys"},
        {"five million empty storeys", storeys("", 5000000), ECountCheck::Beyond, "proto.arch.Architecture.storeys"},
        {"a storey of more walls than it holds", storeys(wireRepeat(wireField(7, ""), HouseLimits::kWalls + 1), 1),
         ECountCheck::Beyond, "entries in proto.arch.Storey.walls"},
        {"walls up to the limit on each of two storeys", storeys(wireRepeat(wireField(7, ""), HouseLimits::kWalls), 2),
         ECountCheck::Within, ""},
        {"a node list naming more nodes than a storey holds, packed", storeys(wireField(5, packedIds), 1),
         ECountCheck::Beyond, "entries in proto.arch.NodeList.deprecated_node_ids"},
        {"the same one by one", storeys(wireField(5, looseIds), 1), ECountCheck::Beyond,
         "entries in proto.arch.NodeList.deprecated_node_ids"},
        {"records past the whole file's", storeys(wireRepeat(wireField(4, ""), HouseLimits::kNodes - 1), 41),
         ECountCheck::Beyond, "more than 2000000 records in all"},
        {"numbers of a field no record has, past the whole file's records", unknownNumbers, ECountCheck::Beyond,
         "more than 2000000 records in all"},
        {"the same inside a group of no known field", group, ECountCheck::Beyond, "more than 2000000 records in all"},
        // A storey's field 1, its altitude, is a float: as a whole number it is kept unknown.
        {"a storey's altitude sent as whole numbers",
         storeys(wireRepeat(wireVarint(1 << 3) + wireVarint(1), HouseLimits::kRecords + 1), 1), ECountCheck::Beyond,
         "more than 2000000 records in all"},
        {"texts past the whole file's", longTexts, ECountCheck::Beyond, "more than 67108864 bytes of text"},
        {"a few fields no record has", house + wireRepeat(wireVarint(1000 << 3) + wireVarint(1), 10)
                                           + wireField(1001, "newer"),
         ECountCheck::Within, ""},
        {"cut short", house.substr(0, house.size() / 2), ECountCheck::Unreadable, ""},
        {"a list cut short", storeys(wireField(5, packedIds).substr(0, 1000), 1), ECountCheck::Unreadable, ""},
        {"noise", std::string("\x9f\x13\xff\x00\x42 random bytes \x07\x8e", 22), ECountCheck::Unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a reason left by the previous one cannot satisfy the search.
        std::string why;
        EXPECT_EQ(check(c.bytes, &why), c.expected);
        // Searching for an empty string succeeds at position 0, so cases with no expected reason
        // test the verdict alone.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// A file is not the only way to a house: the model itself takes no storey past its limit, so a
// house made by hand always opens again.
TEST(HouseLimitsTest, AHouseTakesNoStoreyPastItsLimit)
{
    dmvtest::HouseFixture house;
    Architecture& architecture = house.architecture();
    // The assertion also ends the loop: a refused storey would leave the size unchanged and the
    // condition true for ever. Altitudes go 0, 3, 6 and so on up to 297.
    while (architecture.getStoreys().size() < static_cast<std::size_t>(HouseLimits::kStoreys))
        ASSERT_NE(architecture.createStorey(static_cast<float>(architecture.getStoreys().size()) * 3.0f), nullptr);
    // Capturing starts just before the refused call, so the warning found below belongs to it.
    dmvtest::LogCapture log;
    EXPECT_EQ(architecture.createStorey(1000.0f), nullptr);
    EXPECT_TRUE(log.contains(Logger::WARNING, "at most 100"));

    proto::arch::Architecture message;
    architecture.saveToProto(&message);
    // Adds storey 101 straight to the message, since the model would not create it. Loading keeps
    // the first limit's worth and does not fail as a whole.
    message.add_storeys()->set_altitude(2000.0f);
    dmvtest::HouseFixture other;
    other.architecture().loadFromProto(message);
    EXPECT_EQ(other.architecture().getStoreys().size(), static_cast<std::size_t>(HouseLimits::kStoreys));
}
