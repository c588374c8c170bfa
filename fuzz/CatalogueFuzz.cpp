// Arbitrary bytes as the three catalogue tables (split at 0x1e: materials, objects,
// categories): whatever they hold must load, list, search and look up without crashing,
// hanging or leaking, cycles in the category tree included.
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Core/Catalogue/DatabaseManager.h"
#include "Platform/Logger.h"
#include "FuzzScratch.h"

namespace {
const std::string& folder() { return dmvfuzz::scratchFolder("catalogue"); }

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before load() reads it. Truncating keeps a longer earlier input from leaving its tail behind.
void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(folder() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built from pointer and length, so zero bytes in the input are kept.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? input.find('\x1e', start) : std::string::npos;
        // The third part takes everything left, later separators included. When no separator is
        // found, start becomes size + 1 and the remaining parts are empty; without the guard
        // substr would throw. For "a", 0x1e, "b" (size 3): part 0 is "a", start 2; part 1 is "b",
        // start 4; part 2 is empty.
        parts[i] = start <= input.size() ? input.substr(start, end == std::string::npos ? std::string::npos : end - start)
                                         : std::string();
        start = end == std::string::npos ? input.size() + 1 : end + 1;
    }
    writeFile("materials.csv", parts[0]);
    writeFile("objects.csv", parts[1]);
    writeFile("categories.csv", parts[2]);

    const std::vector<std::string>& codes = core::DatabaseManager::languageCodes();
    // The first byte picks the language and is still part of the materials table. Remainders 0 to
    // 15 index the codes, 16 gives the unlisted "xx" (byte 33, for example), and empty input gives
    // an empty language.
    const std::string language = size ? (data[0] % 17 < 16 ? codes[data[0] % 17] : "xx") : "";
    core::DatabaseManager catalogue;
    catalogue.load(folder(), language);

    std::size_t walked = 0;
    for (const auto& category : catalogue.getCategories()) {
        // Bounds the work per input. The counter carries on into the object loop: after stopping
        // here at 41 it leaves room for 40 objects, while with no categories 81 are looked up.
        if (++walked > 40)
            break;
        catalogue.getSubCategories(category.id);
        catalogue.getCategoryObjects(category.id);
        catalogue.getCategoryMaterials(category.id);
        catalogue.getObjectsBySearch("a", category.id);
        catalogue.getMaterialsBySearch("A", category.parentId);
    }
    catalogue.getSubCategories("");
    catalogue.getObjectsBySearch("", "");
    for (const auto* object : catalogue.getObjects()) {
        // Whatever is listed must be found by its own id; abort makes the fuzzer report a miss as
        // a crash.
        if (catalogue.findObject(object->id) == nullptr)
            std::abort();
        object->getTitle();
        object->getBrand();
        catalogue.getObjectsFromPack(object->pack);
        core::DatabaseManager::getObjectIconPath(*object);
        if (++walked > 80)
            break;
    }
    catalogue.getObjectsFromPack("Pack12345");
    for (const auto& material : catalogue.getMaterials())
        if (catalogue.findMaterial(material.id) == nullptr)
            std::abort();
    catalogue.getRandomObject();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dmvfuzz::silenceLog();
    return 0;
}
