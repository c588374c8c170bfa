#pragma once

// Debug check of the dependency graph, for tests: every link must be mirrored at its peer with
// the right back-index, and the states must be ones the engine can produce.

#include <string>
#include <vector>

#include "Utilities/Property.h"

namespace utilities {

class PropertyGraphValidator {
public:
    // The links of one property: each dependent's and each source's link points back here.
    static bool checkLinks(const IProperty& property, std::string* why = nullptr);

    // The whole graph made of `all`: checkLinks of each, no link to a property outside `all`,
    // only computed properties as dependents, and, when no binding runs, nothing evaluating
    // and no Clean property with a source that is not Clean.
    static bool check(const std::vector<const IProperty*>& all, std::string* why = nullptr);
};

} // namespace utilities
