// Arbitrary bytes as a vCard file and as a sync record file: the reader must refuse or answer
// with the ten keys, and a record read back must name the file it came from.
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "Platform/SyncFolderStore.h"
#include "Platform/VCardReader.h"
#include "FuzzScratch.h"

namespace {
const std::string& base() { return dmvfuzz::scratchFolder("contact"); }
const char* const kUuid = "{0f7a6c1e-1d2b-4c3a-9e8f-123456789abc}";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> contact;
    std::string error;
    if (platform::VCardReader::parse(text, contact, error)) {
        if (contact.size() != 10 || !error.empty())
            std::abort();
        const std::string& code = contact["ISOCountry"];
        if (!code.empty() && (code.size() != 2 || !std::isupper(static_cast<unsigned char>(code[0]))
                              || !std::isupper(static_cast<unsigned char>(code[1]))))
            std::abort();
    } else if (error.empty() || !contact.empty()) {
        std::abort();
    }

    std::ofstream(base() + "/" + kUuid + ".record", std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(size));
    platform::SyncFolderStore store(base());
    platform::SyncFolderStore::Record record;
    if (store.read(kUuid, record) && (record.uuid != kUuid || record.md5.size() != 32 || record.size < 0))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dmvfuzz::silenceLog();
    return 0;
}
