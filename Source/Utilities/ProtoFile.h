#pragma once

#include <cstddef>
#include <string>

namespace google {
namespace protobuf {
class Message;
}
} // namespace google

// Checked storage of saved-data messages. Every failure returns false and logs an ERROR
// naming the file (or source) and the reason; nothing here throws or aborts.
namespace utilities {

// True when every required field at every depth is set: the runtime's initialisation
// check, walked with one reflection lookup per message type instead of one per instance.
bool isMessageComplete(const google::protobuf::Message& message);

// Serialises a complete message into bytes. An incomplete message (a required field
// missing at any depth) is refused with the missing fields logged: this runtime aborts
// when asked to serialise one, and its bytes could never be read back anyway.
bool serializeMessage(const google::protobuf::Message& message, std::string* bytes);

// Parses bytes into the message (cleared first). Fails on bytes that are not a valid
// encoding and on any missing required field; on failure the message is left cleared.
// source names the bytes in the log (a path, or what they are).
bool parseMessage(const void* data, std::size_t size, google::protobuf::Message* message,
                  const std::string& source);
bool parseMessage(const std::string& bytes, google::protobuf::Message* message,
                  const std::string& source);

// Writes the message as the whole file, through a temporary file renamed over the target,
// so the previous file stays as it was when anything fails.
[[nodiscard]] bool writeMessageFile(const google::protobuf::Message& message, const std::string& path);

// Reads a whole file holding one serialised message. A missing or unreadable file,
// unparsable or truncated bytes, and an empty file whose message has required fields
// are failures.
bool readMessageFile(const std::string& path, google::protobuf::Message* message);

// The older framing: a signed 32-bit little-endian length L, then L bytes of one message.
// L = 0 is a valid file that holds nothing: true with *hasMessage false. A file that
// cannot be opened or is shorter than its length field, L < 0, L beyond the bytes the
// file holds, and bytes that do not parse are failures. Bytes after the message are
// ignored.
bool readLengthPrefixedFile(const std::string& path, google::protobuf::Message* message,
                            bool* hasMessage = nullptr);

} // namespace utilities
