#pragma once

#include <QString>

namespace catalogue {

// Writes the default project "Projects/Allterran/0" under the resources folder `out`: a small
// furnished two-room house of the catalogue's own objects ("project.proto"), its metadata
// ("project.meta") and its plan thumbnail ("project.proto.bmp"). Needs the objects' plan
// pictures and the materials' textures written first. False when a file could not be written.
bool writeDefaultProject(const QString& out);

} // namespace catalogue
