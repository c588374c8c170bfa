/*
 * Walks a serialized message tag by tag, without building it, and stops at the first limit passed
 * or the first unreadable byte run. The walk recurses into each nested record under a pushed
 * length limit, with a fresh set of list counts per record, while the totals of records and text
 * bytes run on across the whole input. Fields the schema does not know are skipped but still
 * charged to those totals. Any result other than Within is passed straight up through the
 * recursion and ends the walk.
 */
#include "Architecture/HouseLimits.h"

#include <cstdint>
#include <unordered_map>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace arch {

const std::vector<CountLimit>& houseCountLimits()
{
    // Keyed by full field name, as the descriptor pool looks them up; a repeated field not listed
    // here falls back to kEntriesPerList in count.
    static const std::vector<CountLimit> limits{
        {"proto.arch.Architecture.storeys", HouseLimits::kStoreys},
        {"proto.arch.Storey.walls", HouseLimits::kWalls},
        {"proto.arch.Storey.rooms", HouseLimits::kRooms},
        {"proto.arch.Storey.objects", HouseLimits::kObjects},
        {"proto.arch.Storey.nodes", HouseLimits::kNodes},
        {"proto.arch.Storey.node_lists", HouseLimits::kNodeLists},
        {"proto.arch.Storey.control_points", HouseLimits::kControlPoints},
        {"proto.arch.Storey.wires", HouseLimits::kWires},
        {"proto.arch.Storey.comments", HouseLimits::kComments},
        {"proto.arch.Storey.plans", HouseLimits::kPlans},
    };
    return limits;
}

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::io::CodedInputStream;
using WireFormat = google::protobuf::internal::WireFormatLite;

// Deeper nesting than the parser itself accepts is no saved house.
constexpr int kMaxDepth = 100;

class CountWalk {
public:
    CountWalk(google::protobuf::io::ZeroCopyInputStream& in, const Descriptor& type,
              const std::vector<CountLimit>& limits, std::string* why)
        : m_in(&in), m_why(why)
    {
        // Resolved in the pool the walked type came from, so the pointers equal those
        // FindFieldByNumber returns later. A name the pool does not hold is dropped.
        for (const CountLimit& limit : limits)
            if (const FieldDescriptor* field = type.file()->pool()->FindFieldByName(limit.field))
                m_limits[field] = limit.most;
    }

    ECountCheck walk(const Descriptor& type, int depth)
    {
        // One slot per field, local to this call: two storeys of 10 walls each count 10 and 10,
        // not 20.
        std::vector<std::int64_t> counts(static_cast<std::size_t>(type.field_count()), 0);
        for (;;) {
            const std::uint32_t tag = m_in.ReadTag();
            // ReadTag gives 0 both at a proper end and on damage; ConsumedEntireMessage tells the
            // two apart.
            if (tag == 0)
                return m_in.ConsumedEntireMessage() ? ECountCheck::Within : ECountCheck::Unreadable;
            const FieldDescriptor* field = type.FindFieldByNumber(WireFormat::GetTagFieldNumber(tag));
            const WireFormat::WireType wire = WireFormat::GetTagWireType(tag);
            // skipUnknown consumes a group together with its end tag, so an end tag met here
            // closes nothing.
            if (wire == WireFormat::WIRETYPE_END_GROUP)
                return ECountCheck::Unreadable;
            const bool delimited = wire == WireFormat::WIRETYPE_LENGTH_DELIMITED;
            // What the schema does not name, or names with another wire type, the parser keeps
            // as it came.
            if (!field || (wire != expectedWireType(field) && !(field->is_packable() && delimited))) {
                const ECountCheck counted = skipUnknown(tag, depth);
                if (counted != ECountCheck::Within)
                    return counted;
            } else if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
                ECountCheck counted = count(field, counts, 1);
                if (counted != ECountCheck::Within)
                    return counted;
                int length = 0;
                // The top message is at depth 0, so records may nest 100 levels below it; one more
                // is refused.
                if (depth >= kMaxDepth || !readLength(length))
                    return ECountCheck::Unreadable;
                // Makes ReadTag report an end at the record's last byte, so the inner walk cannot
                // run on into the fields that follow.
                const CodedInputStream::Limit outer = m_in.PushLimit(length);
                counted = walk(*field->message_type(), depth + 1);
                if (counted != ECountCheck::Within)
                    return counted;
                // A record whose bytes end before its length does.
                if (m_in.BytesUntilLimit() != 0)
                    return ECountCheck::Unreadable;
                // Reached only on success. The early returns leave the limit pushed, which does no
                // harm because they end the whole walk.
                m_in.PopLimit(outer);
            } else if (field->is_packable() && delimited) {
                // One packed field can hold many entries, so they are counted by reading them:
                // three varints add 3, not 1.
                std::int64_t entries = 0;
                if (!readPacked(field, entries))
                    return ECountCheck::Unreadable;
                const ECountCheck counted = count(field, counts, entries);
                if (counted != ECountCheck::Within)
                    return counted;
            } else {
                // A value a closed enumeration does not name is kept unknown, one by one.
                const bool kept = field->is_repeated() || field->type() == FieldDescriptor::TYPE_ENUM;
                ECountCheck counted = kept ? count(field, counts, 1) : ECountCheck::Within;
                // Strings and bytes go through skipText so that their length is charged to the
                // text total; numbers are merely skipped.
                if (counted == ECountCheck::Within)
                    counted = delimited ? skipText() : WireFormat::SkipField(&m_in, tag) ? ECountCheck::Within
                                                                                         : ECountCheck::Unreadable;
                if (counted != ECountCheck::Within)
                    return counted;
            }
        }
    }

private:
    static WireFormat::WireType expectedWireType(const FieldDescriptor* field)
    {
        return WireFormat::WireTypeForFieldType(static_cast<WireFormat::FieldType>(field->type()));
    }

    // One field the parser keeps unknown: a record, its bytes text, and a group's fields each.
    ECountCheck skipUnknown(std::uint32_t tag, int depth)
    {
        // Charged for every unknown field, nested ones too: a group holding two numbers costs 3
        // records, its end tag none.
        ECountCheck counted = countRecords(1);
        if (counted != ECountCheck::Within)
            return counted;
        switch (WireFormat::GetTagWireType(tag)) {
        case WireFormat::WIRETYPE_LENGTH_DELIMITED:
            return skipText();
        case WireFormat::WIRETYPE_START_GROUP:
            // Past the parser's own depth the file is damage, whatever else it holds.
            if (depth >= kMaxDepth)
                return beyond("groups nested deeper than " + std::to_string(kMaxDepth));
            for (;;) {
                const std::uint32_t inner = m_in.ReadTag();
                // The data, or the enclosing record, ended before the group was closed.
                if (inner == 0)
                    return ECountCheck::Unreadable;
                // A group must be closed by its own field number; an end tag with another number
                // is damage.
                if (WireFormat::GetTagWireType(inner) == WireFormat::WIRETYPE_END_GROUP)
                    return WireFormat::GetTagFieldNumber(inner) == WireFormat::GetTagFieldNumber(tag)
                        ? ECountCheck::Within
                        : ECountCheck::Unreadable;
                counted = skipUnknown(inner, depth + 1);
                if (counted != ECountCheck::Within)
                    return counted;
            }
        default:
            return WireFormat::SkipField(&m_in, tag) ? ECountCheck::Within : ECountCheck::Unreadable;
        }
    }

    // A length and the bytes after it, which the parser copies whole.
    ECountCheck skipText()
    {
        int length = 0;
        if (!readLength(length))
            return ECountCheck::Unreadable;
        // Charged before the bytes are skipped, so an excessive claimed length gives Beyond even
        // if the bytes are not there. The 64-bit sum has ample room for lengths of up to
        // INT32_MAX.
        m_textBytes += length;
        if (m_textBytes > HouseLimits::kTextBytes)
            return beyond("more than " + std::to_string(HouseLimits::kTextBytes) + " bytes of text");
        return m_in.Skip(length) ? ECountCheck::Within : ECountCheck::Unreadable;
    }

    ECountCheck beyond(const std::string& why)
    {
        // The only place that writes the reason: it stays untouched for Within and Unreadable, and
        // the caller may pass null.
        if (m_why)
            *m_why = why;
        return ECountCheck::Beyond;
    }

    ECountCheck countRecords(std::int64_t entries)
    {
        m_records += entries;
        return m_records > HouseLimits::kRecords
            ? beyond("more than " + std::to_string(HouseLimits::kRecords) + " records in all")
            : ECountCheck::Within;
    }

    // Charges the total first, then the field's own list. A singular field has no list limit and
    // stops after the total.
    ECountCheck count(const FieldDescriptor* field, std::vector<std::int64_t>& counts, std::int64_t entries)
    {
        if (countRecords(entries) != ECountCheck::Within)
            return ECountCheck::Beyond;
        if (!field->is_repeated())
            return ECountCheck::Within;
        std::int64_t& seen = counts[static_cast<std::size_t>(field->index())];
        seen += entries;
        const auto limit = m_limits.find(field);
        const int most = limit == m_limits.end() ? HouseLimits::kEntriesPerList : limit->second;
        // The limit itself is allowed: with a limit of 5, the fifth entry passes and the sixth
        // gives Beyond.
        if (seen <= most)
            return ECountCheck::Within;
        return beyond("more than " + std::to_string(most) + " entries in " + field->full_name());
    }

    bool readLength(int& length)
    {
        std::uint32_t value = 0;
        if (!m_in.ReadVarint32(&value) || value > static_cast<std::uint32_t>(INT32_MAX))
            return false;
        // Within the record that holds it (the file's end is not known ahead).
        const int room = m_in.BytesUntilLimit();
        // BytesUntilLimit is -1 when no limit is set, hence the sign test. With 10 bytes left, a
        // length of 12 fails here; PushLimit would instead quietly cut it to the outer limit.
        if (room >= 0 && value > static_cast<std::uint32_t>(room))
            return false;
        length = static_cast<int>(value);
        return true;
    }

    // The entries of a packed list of numbers, each read.
    bool readPacked(const FieldDescriptor* field, std::int64_t& entries)
    {
        int length = 0;
        if (!readLength(length))
            return false;
        const CodedInputStream::Limit outer = m_in.PushLimit(length);
        const auto wire = WireFormat::WireTypeForFieldType(static_cast<WireFormat::FieldType>(field->type()));
        // A value cut off by the limit fails the read: for 4-byte values a length of 8 gives 2
        // entries, while 6 gives one and then false. An empty list is valid and adds nothing.
        while (m_in.BytesUntilLimit() > 0) {
            std::uint64_t varint = 0;
            std::uint32_t fixed32 = 0;
            const bool read = wire == WireFormat::WIRETYPE_FIXED32   ? m_in.ReadLittleEndian32(&fixed32)
                              : wire == WireFormat::WIRETYPE_FIXED64 ? m_in.ReadLittleEndian64(&varint)
                                                                     : m_in.ReadVarint64(&varint);
            if (!read)
                return false;
            ++entries;
        }
        m_in.PopLimit(outer);
        return true;
    }

    CodedInputStream m_in;
    std::string* m_why;
    std::unordered_map<const FieldDescriptor*, int> m_limits;
    // Both totals belong to the whole walk and are never reset, so one CountWalk serves one input.
    std::int64_t m_records = 0;
    std::int64_t m_textBytes = 0;
};

} // namespace

// Consumes the stream from its present position, so parsing the same data afterwards needs it from
// the start again. The given type must describe the outermost message.
ECountCheck checkSavedCounts(google::protobuf::io::ZeroCopyInputStream& in, const Descriptor& type,
                             const std::vector<CountLimit>& limits, std::string* why)
{
    CountWalk walk(in, type, limits, why);
    return walk.walk(type, 0);
}

} // namespace arch
