// Writes the presentation fuzz corpus: settings files as the program writes them, the
// shipped translation table, small tables in the table's own dialect and typed lengths.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>
#include <vector>

#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "support/TestSupport.h"

namespace {
bool writeSeed(const QString& folder, const std::string& name, const std::string& bytes)
{
    return platform::FileHelper::writeFile((folder + "/").toStdString() + name, bytes);
}

proto::core::Settings settingsMessage()
{
    proto::core::Settings m;
    m.set_camera_control("Arrow");
    m.set_skin("AllterranThemeMilli");
    m.set_room_name_displayed(false);
    m.set_wall_cotations_displayed(true);
    m.set_snap(true);
    m.set_window_x(0);
    m.set_window_y(0);
    m.set_window_width(1024);
    m.set_window_height(600);
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;
    proto::core::Settings minimal = settingsMessage();
    ok &= writeSeed(folder, "settings-required", minimal.SerializeAsString());
    proto::core::Settings full = settingsMessage();
    full.set_in_meters(false);
    full.set_window_maximized(true);
    full.set_graphical_quality(3);
    full.set_celshading(1);
    full.set_window_fullscreen(7);
    full.set_project_index_to_load_at_start(2);
    full.set_lens_flare(true);
    full.set_light_scattering(true);
    full.set_ssao(false);
    full.set_max_shadows(1000000);
    full.set_fov(-5);
    ok &= writeSeed(folder, "settings-full", full.SerializeAsString());
    std::string table;
    ok &= platform::FileHelper::readFile(
        dmvtest::sourcePath("Resources/Localization/localization.csv"), table);
    ok &= writeSeed(folder, "table-shipped", table);
    ok &= writeSeed(folder, "table-dialect",
        "key;fr;en;de\r\nhi;\"Bon\"\"jour\" !;Hello;Hallo\n\"multi\nline\";\"a;b\"x\nshort\n");
    const std::vector<std::string> lengths = { "2,50", " 3m ", "5' 6''", "3\"", "5 3", "1e3" };
    for (std::size_t i = 0; i < lengths.size(); ++i)
        ok &= writeSeed(folder, "length-" + std::to_string(i), lengths[i]);
    return ok ? 0 : 1;
}
