/*
 * Stores protobuf messages in files and checks them on the way in and out. Writing goes from
 * completeness check to byte string to a replaced file; reading goes from file to byte string to
 * partial parse to the same completeness check. Both directions share one recursive walk over the
 * message tree, which caches what it learns about each message type for the length of one check.
 * The readers clear the message before they touch the file, so a failure at any step leaves it
 * empty. Two layouts are read, a bare message and one behind a 4-byte length, while writing
 * produces the bare one.
 */
#include "Utilities/ProtoFile.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <google/protobuf/message.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace utilities {

namespace {

QString qPath(const std::string& path) { return platform::FileHelper::toQtPath(path); }

// The returned pointer belongs to the type's descriptor, not to the message, so it stays usable
// after the message is cleared.
const char* typeName(const google::protobuf::Message& message)
{
    return message.GetDescriptor()->full_name().c_str();
}

// The runtime names every missing field; one fault repeated over a scene's thousands of
// elements would make a log line of megabytes.
std::string missingFields(const google::protobuf::Message& message)
{
    // A text of 5000 characters is cut to its first 1000, followed by "... (5000 characters in
    // all)". The total is taken before the cut, since size() would report 1000 afterwards.
    const std::size_t limit = 1000;
    std::string text = message.InitializationErrorString();
    if (text.size() > limit) {
        const std::size_t total = text.size();
        text.resize(limit);
        text += "... (" + std::to_string(total) + " characters in all)";
    }
    return text;
}

bool openForReading(QFile& file, const std::string& path)
{
    if (file.open(QIODevice::ReadOnly))
        return true;
    LOG_ERROR("Can't open \"%s\" for reading: %s", path.c_str(),
              file.errorString().toStdString().c_str());
    return false;
}

// Reads exactly size bytes, refusing sizes a message could never have.
bool readExactly(QFile& file, qint64 size, std::string* bytes, const std::string& path)
{
    // The upper bound is INT_MAX because the parser takes its size as an int. The test comes
    // before the resize, so a refused size allocates nothing.
    if (size < 0 || size > INT_MAX) {
        LOG_ERROR("Can't read \"%s\": %lld bytes is beyond any message", path.c_str(),
                  static_cast<long long>(size));
        return false;
    }
    bytes->resize(static_cast<std::size_t>(size));
    qint64 done = 0;
    // One read may return fewer bytes than asked for, so the loop goes on from where the last one
    // ended. Zero or a negative count ends it, and the comparison below turns that into a failure.
    // With size 0 the loop is not entered and the result is an empty string and true.
    while (done < size) {
        const qint64 n = file.read(&(*bytes)[static_cast<std::size_t>(done)], size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != size) {
        LOG_ERROR("Can't read \"%s\": got %lld of %lld bytes", path.c_str(),
                  static_cast<long long>(done), static_cast<long long>(size));
        return false;
    }
    return true;
}

// What the completeness walk needs of one message type. Resolving a type's reflection goes
// through the runtime's once-guard on every call, which dominates a walk over a scene's
// hundreds of thousands of small messages; here it happens once per type and walk.
struct TypeInfo {
    const google::protobuf::Reflection* reflection = nullptr;
    std::vector<const google::protobuf::FieldDescriptor*> required;
    std::vector<const google::protobuf::FieldDescriptor*> messages;
    // Not owned: the entries point into the walk's own type list, and a type that contains itself
    // simply points back to its own entry.
    std::vector<TypeInfo*> children; // parallel to messages, resolved on first use
    bool extensible = false;
};

// Lives for one top-level check. Each TypeInfo is built when its type is first met and reused for
// later messages of that type.
class CompletenessWalk {
public:
    bool complete(const google::protobuf::Message& message)
    {
        return complete(message, info(message));
    }

private:
    TypeInfo* info(const google::protobuf::Message& instance)
    {
        const google::protobuf::Descriptor* d = instance.GetDescriptor();
        // A linear search is enough: it runs for the root and for the first sub-message met in
        // each field of a type, after which the parent's children entry answers directly.
        for (auto& entry : m_types)
            if (entry.first == d)
                return entry.second.get();
        auto t = std::make_unique<TypeInfo>();
        t->reflection = instance.GetReflection();
        for (int i = 0; i < d->field_count(); ++i) {
            const google::protobuf::FieldDescriptor* f = d->field(i);
            if (f->is_required())
                t->required.push_back(f);
            if (f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
                t->messages.push_back(f);
        }
        // The children stay null here instead of being resolved at once; resolving them eagerly
        // would recurse without end on a type that contains itself.
        t->children.assign(t->messages.size(), nullptr);
        t->extensible = d->extension_range_count() > 0;
        // The TypeInfo sits behind a unique_ptr so that its address survives growth of the vector;
        // callers up the recursion and the children lists hold raw pointers to it.
        m_types.emplace_back(d, std::move(t));
        return m_types.back().second.get();
    }

    // Checks the message's own required fields first, then descends depth first, and stops at the
    // first gap. t must describe the type of m, because its field descriptors are used with m's
    // reflection.
    bool complete(const google::protobuf::Message& m, TypeInfo* t)
    {
        const google::protobuf::Reflection* r = t->reflection;
        // These schemas declare no extensions; should one ever, the runtime checks it whole.
        if (t->extensible)
            return m.IsInitialized();
        for (const google::protobuf::FieldDescriptor* f : t->required)
            if (!r->HasField(m, f))
                return false;
        for (std::size_t i = 0; i < t->messages.size(); ++i) {
            const google::protobuf::FieldDescriptor* f = t->messages[i];
            // Each element of a repeated field is visited, and an empty one passes. A singular
            // sub-message is visited only when set: reading an unset one yields the default
            // instance, whose own required fields would wrongly count as missing. If it is itself
            // required, the loop above has already caught its absence.
            if (f->is_repeated()) {
                const int n = r->FieldSize(m, f);
                for (int k = 0; k < n; ++k)
                    if (!child(t, i, r->GetRepeatedMessage(m, f, k)))
                        return false;
            } else if (r->HasField(m, f) && !child(t, i, r->GetMessage(m, f))) {
                return false;
            }
        }
        return true;
    }

    // i indexes both messages and children of the parent. The type is resolved from the first
    // sub-message met, so a field that is never filled costs no lookup.
    bool child(TypeInfo* parent, std::size_t i, const google::protobuf::Message& sub)
    {
        if (!parent->children[i])
            parent->children[i] = info(sub);
        return complete(sub, parent->children[i]);
    }

    std::vector<std::pair<const google::protobuf::Descriptor*, std::unique_ptr<TypeInfo>>> m_types;
};

} // namespace

bool isMessageComplete(const google::protobuf::Message& message)
{
    return CompletenessWalk().complete(message);
}

bool serializeMessage(const google::protobuf::Message& message, std::string* bytes)
{
    if (!isMessageComplete(message)) {
        LOG_ERROR("Can't serialise %s: missing required fields %s", typeName(message),
                  missingFields(message).c_str());
        return false;
    }
    // The partial variant skips the runtime's own required-field check, which has just been done
    // above.
    if (!message.SerializePartialToString(bytes)) {
        LOG_ERROR("Can't serialise %s (%zu bytes is beyond the format's limit)",
                  typeName(message), message.ByteSizeLong());
        return false;
    }
    return true;
}

bool parseMessage(const void* data, std::size_t size, google::protobuf::Message* message,
                  const std::string& source)
{
    // The cast to int below would turn a larger size into a wrong or negative one.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        message->Clear();
        LOG_ERROR("Can't parse %s from %s: %zu bytes is beyond the format's limit",
                  typeName(*message), source.c_str(), size);
        return false;
    }
    // The partial parse keeps the runtime from printing its own complaint; completeness
    // is checked next, with the missing fields named.
    if (!message->ParsePartialFromArray(data, static_cast<int>(size))) {
        // A parse that fails midway may leave the fields read so far, so they are dropped here.
        message->Clear();
        LOG_ERROR("Can't parse %s from %s: %s", typeName(*message), source.c_str(),
                  size == 0 ? "no data" : "the data is truncated or not a valid message");
        return false;
    }
    if (!isMessageComplete(*message)) {
        // Collected before the message is cleared; afterwards the text would name the required
        // fields that had been present as well.
        const std::string missing = missingFields(*message);
        message->Clear();
        LOG_ERROR("Can't parse %s from %s: %s%s", typeName(*message), source.c_str(),
                  size == 0 ? "no data, missing required fields " : "missing required fields ",
                  missing.c_str());
        return false;
    }
    return true;
}

bool parseMessage(const std::string& bytes, google::protobuf::Message* message,
                  const std::string& source)
{
    return parseMessage(bytes.data(), bytes.size(), message, source);
}

bool writeMessageFile(const google::protobuf::Message& message, const std::string& path)
{
    // Serialised before the file is opened, so a refused message creates no temporary file.
    std::string bytes;
    DMV_CHECK(serializeMessage(message, &bytes), false,
              "Not writing \"%s\": the %s is incomplete", path.c_str(), typeName(message));
    QSaveFile file(qPath(path));
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_ERROR("Can't open \"%s\" for writing: %s", path.c_str(),
                  file.errorString().toStdString().c_str());
        return false;
    }
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) {
        LOG_ERROR("Can't write \"%s\": %s", path.c_str(), file.errorString().toStdString().c_str());
        file.cancelWriting();
        return false;
    }
    // Until this call the bytes exist only in the temporary file. A QSaveFile destroyed without a
    // commit discards them, which the early return above relies on.
    DMV_CHECK(file.commit(), false,
              "Can't replace \"%s\": %s", path.c_str(), file.errorString().toStdString().c_str());
    return true;
}

bool readMessageFile(const std::string& path, google::protobuf::Message* message)
{
    message->Clear();
    QFile file(qPath(path));
    if (!openForReading(file, path))
        return false;
    std::string bytes;
    // An empty file passes this step with no bytes; whether it counts as a message is decided by
    // the parse, which accepts it only if the type has no required fields.
    if (!readExactly(file, file.size(), &bytes, path))
        return false;
    return parseMessage(bytes, message, "\"" + path + "\"");
}

bool readLengthPrefixedFile(const std::string& path, google::protobuf::Message* message,
                            bool* hasMessage)
{
    // Both outputs are reset before anything can fail, so a caller who reads them after a false
    // result finds no old data.
    if (hasMessage)
        *hasMessage = false;
    message->Clear();
    QFile file(qPath(path));
    if (!openForReading(file, path))
        return false;
    unsigned char head[4];
    if (file.read(reinterpret_cast<char*>(head), 4) != 4) {
        LOG_ERROR("Can't read \"%s\": shorter than its 4-byte length", path.c_str());
        return false;
    }
    // The lowest byte comes first: 2C 01 00 00 gives 44 + 1 * 256 = 300. Assembling it by shifts
    // makes the result independent of the machine's byte order, and FF FF FF FF becomes -1,
    // refused below.
    const std::int32_t length = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(head[0]) | (static_cast<std::uint32_t>(head[1]) << 8) |
        (static_cast<std::uint32_t>(head[2]) << 16) | (static_cast<std::uint32_t>(head[3]) << 24));
    if (length < 0) {
        LOG_ERROR("Can't read \"%s\": negative message length %d", path.c_str(), length);
        return false;
    }
    // Returns before the parse, so required fields are not checked here and the message stays
    // cleared.
    if (length == 0)
        return true;
    // Bounded by what the file holds, so a corrupt length never drives the allocation.
    const qint64 available = file.size() - 4;
    // A file of 10 bytes has 6 after its length field: a length of 6 is read, 7 is refused.
    if (length > available) {
        LOG_ERROR("Can't read \"%s\": message length %d exceeds the %lld bytes after it",
                  path.c_str(), length, static_cast<long long>(available));
        return false;
    }
    std::string bytes;
    if (!readExactly(file, length, &bytes, path))
        return false;
    if (!parseMessage(bytes, message, "\"" + path + "\""))
        return false;
    if (hasMessage)
        *hasMessage = true;
    return true;
}

} // namespace utilities
