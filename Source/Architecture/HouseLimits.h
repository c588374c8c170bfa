#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace google {
namespace protobuf {
class Descriptor;
namespace io {
class ZeroCopyInputStream;
} // namespace io
} // namespace protobuf
} // namespace google

namespace arch {

// What one house may hold, far above any real house. A saved file that claims more is damage
// or an attack: it is refused while it is read, before anything of it is built, so the memory
// and time a load takes stay bounded by these numbers whatever the file's size.
struct HouseLimits {
    static constexpr int kSites = 16;
    static constexpr int kStoreys = 100;
    // Per storey.
    static constexpr int kWalls = 10000;
    static constexpr int kRooms = 5000;
    static constexpr int kObjects = 20000;
    static constexpr int kNodes = 50000;
    static constexpr int kNodeLists = 20000;
    static constexpr int kControlPoints = 20000;
    static constexpr int kWires = 10000;
    static constexpr int kComments = 10000;
    static constexpr int kPlans = 8;
    // Entries of any other list of one record: the nodes of a node list, a record's meta data.
    static constexpr int kEntriesPerList = kNodes;
    // Records and list entries of a whole file, of every kind together; a field the schema does
    // not know, which the parser keeps as it stands, counts as one.
    static constexpr std::int64_t kRecords = 2000000;
    // Bytes of the names, texts and unknown fields of a whole file together.
    static constexpr std::int64_t kTextBytes = 64LL << 20;
};

// The most entries a repeated field (by its full name, "proto.arch.Storey.walls") may hold in
// one message.
struct CountLimit {
    const char* field;
    int most;
};

// The limits of the house's own records.
const std::vector<CountLimit>& houseCountLimits();

enum class ECountCheck { Within, Beyond, Unreadable };

// Reads the wire form of one message of `type` from `in` without building it, counting the
// entries of each repeated field of each message in it, every record of the whole file and the
// bytes of its texts: Beyond (`why` says which count) as soon as a count passes its limit
// (fields not named in `limits` have kEntriesPerList), the whole passes kRecords or its texts
// kTextBytes; Unreadable when the bytes are no such message. Memory stays that of the nesting,
// whatever the input.
ECountCheck checkSavedCounts(google::protobuf::io::ZeroCopyInputStream& in, const google::protobuf::Descriptor& type,
                             const std::vector<CountLimit>& limits, std::string* why);

} // namespace arch
