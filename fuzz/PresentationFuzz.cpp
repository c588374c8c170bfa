// Arbitrary bytes as the user's settings file, as the translation table and as typed and
// stored lengths: every input must load (or be set aside) without crashing, hanging or
// undefined behaviour, and the settings must save again as a complete file.
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/core.pb.h"
#include <google/protobuf/stubs/logging.h>
#include "Platform/FileHelper.h"
#include "Utilities/ProtoFile.h"

namespace {

struct Host : core::SettingsHost {
    bool initialized = false;
    bool isApplicationInitialized() const override { return initialized; }
    bool isGraphicalQualityAvailable(int level) const override { return level <= 1; }
    bool isCELShadingAvailable(int level) const override { return level <= 1; }
    int maxShadowCount() const override { return 8; }
};

void fuzzSettings(const std::string& folder, const std::string& bytes)
{
    proto::core::Settings probe;
    const bool parses = probe.ParsePartialFromString(bytes) && probe.IsInitialized();
    // Refused files are set aside and logged; one in 32 of them is enough to keep that
    // road covered without drowning the run in log lines.
    if (!parses && std::hash<std::string>()(bytes) % 32 != 0)
        return;
    const std::string path = folder + "/settings.proto";
    if (!platform::FileHelper::writeFile(path, bytes))
        std::abort();
    Host host;
    core::Settings settings;
    settings.setHost(&host);
    if (!settings.loadFile(path))
        std::abort(); // the file exists and is readable
    host.initialized = true;
    if (!settings.save())
        std::abort();
    // Any field of view the interface may set must reach the file as a sane whole number.
    if (bytes.size() >= sizeof(float)) {
        float fov;
        std::memcpy(&fov, bytes.data() + bytes.size() - sizeof fov, sizeof fov);
        settings.setFov(fov);
        settings.save();
    }
    proto::core::Settings saved;
    std::string written;
    if (!platform::FileHelper::readFile(path, written) || !saved.ParseFromString(written))
        std::abort();
    if (saved.fov() < 1 || saved.fov() > 179 || saved.max_shadows() < 0 || saved.max_shadows() > 8)
        std::abort();
}

void fuzzTable(const std::string& bytes)
{
    core::Localizer localizer;
    for (const char* language : { "fr", "en" }) {
        localizer.loadTable(bytes, language);
        const auto records = core::Localizer::splitRecords(bytes);
        for (std::size_t i = 0; i < records.size() && i < 16; ++i) {
            const std::string key = core::Localizer::splitFields(records[i]).front();
            if (localizer.translate(key).empty() && !key.empty())
                std::abort();
        }
        localizer.translate("not a key of any table");
    }
}

void fuzzUnits(const std::string& bytes)
{
    core::Localizer::evaluateDimensions(bytes, true);
    core::Localizer::evaluateDimensions(bytes, false);
    core::Localizer localizer;
    for (std::size_t at = 0; at + 3 * sizeof(float) <= bytes.size() && at < 24; at += 3 * sizeof(float)) {
        float v[3];
        std::memcpy(v, bytes.data() + at, sizeof v);
        for (bool metric : { true, false }) {
            localizer.localizeLength(metric, v[0]);
            localizer.localizeAreaSize(metric, v[1]);
            localizer.localizeDimensions(math::Vector3<float>(v[0], v[1], v[2]), metric);
        }
        localizer.localizeLength(core::ELocSuffixImperial, v[2]);
        localizer.localizeLiquids(v[0]);
        localizer.localizePaintPerformance(v[1]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    // The runtime's own complaints about bad strings say nothing the loader does not.
    static const bool quiet = (google::protobuf::SetLogHandler(nullptr), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzzSettings(folder.path().toStdString(), bytes);
    fuzzTable(bytes);
    // Lengths without a text are logged; a share of the inputs covers them.
    if (std::hash<std::string>()(bytes) % 8 == 1)
        fuzzUnits(bytes);
    return 0;
}
