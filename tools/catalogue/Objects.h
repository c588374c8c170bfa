#pragma once

#include <QString>

#include <string>
#include <vector>

#include "Utilities/Csv.h"

namespace catalogue {

// Writes every catalogue object under the resources folder `out`: its model
// ("Database/Models/<id>.mod") with its materials library beside it, its icon
// ("Database/Icon@2x/<id>_preview@2x.webp"), its plan picture ("Database/Topview/<id>_top.webp")
// and, for an object set into a wall with leaves, the plan picture of their swing
// ("Database/Baystopview/<id>_bay.webp"),
// then the parts each material slot covers ("Database/joinedMaterials.csv").
// Appends one row per object to `table` (whose first row is the header). False when a file
// could not be written.
bool writeObjects(const QString& out, utilities::CsvTable& table);

// The box of the object's model (minimum and maximum x, y, z in metres); false for an id that
// is not one of the catalogue's.
bool objectBox(const std::string& id, double lo[3], double hi[3]);

// The header of "objects.csv": 22 columns, then the 16 name columns.
std::vector<std::string> objectHeader();

} // namespace catalogue
