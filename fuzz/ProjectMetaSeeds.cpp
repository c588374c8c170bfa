// Writes the "project.meta" fuzz corpus: records as the library saves them.
#include <QCoreApplication>

#include <string>

#include "Core/core.pb.h"
#include "support/ProjectLibraryFixture.h"

namespace {
bool write(const QString& path, const proto::core::ProjectMetaData& meta)
{
    std::string bytes;
    return meta.SerializePartialToString(&bytes) && dmvtest::writeText(path.toStdString(), bytes);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    proto::core::ProjectMetaData meta;
    meta.set_name("Maison");
    meta.set_area_size(87.5f);
    meta.set_description("deux pièces");
    meta.add_snapshots("a.png");
    meta.add_tags("x");
    meta.add_tags("y");
    meta.set_is_public(false);
    meta.set_protoversion(3);
    meta.set_uuid("{0d2c9b60-3c58-4f47-9a53-7d1b7a0e8a11}");
    meta.set_is_on_cloud(true);
    meta.set_gallery_id("g-7");
    bool ok = write(folder + "/full", meta);
    proto::core::ProjectMetaData bare;
    bare.set_name("");
    bare.set_area_size(0);
    bare.set_description("");
    bare.set_is_public(true);
    ok = write(folder + "/bare", bare) && ok;
    proto::core::ProjectMetaData partial;
    partial.set_name("no area");
    ok = write(folder + "/missing-required", partial) && ok;
    return ok ? 0 : 1;
}
