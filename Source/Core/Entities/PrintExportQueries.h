#pragma once

namespace core {

class ElementEntity;

// What the scene entities ask the 3D-print export in the print preview: whether their element
// is printed in the selection shown, and whether it belongs to any printable room set. The
// export, in a layer above, registers one; without one every element is printed and none
// stands in a room set. Each answer reads the export's selection revision as a dependency, so
// a binding that asked re-evaluates when the selection, the scale or an exclusion changes.
class PrintExportQueries {
public:
    virtual ~PrintExportQueries();

    static PrintExportQueries* instance();
    // Another (or null) replaces the registered one; one being destroyed unregisters itself.
    static void setInstance(PrintExportQueries* queries);

    virtual bool isObjectExported(const ElementEntity* entity) const = 0;
    virtual bool isObjectInAnyRoom(const ElementEntity* entity) const = 0;

    // The registered export's answers, or those without export.
    static bool exported(const ElementEntity* entity);
    static bool inAnyRoom(const ElementEntity* entity);
};

} // namespace core
