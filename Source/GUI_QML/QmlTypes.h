#pragma once

namespace qml {

// Every type the QML interface imports, each under its own URI at version 1.0. The one place
// where a subsystem's QML type is registered; the interface relies on the order only for
// the names, so a type is added at its row of the list.
void registerQmlTypes();

} // namespace qml
