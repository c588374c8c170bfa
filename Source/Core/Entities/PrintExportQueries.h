#pragma once

namespace core {

class ElementEntity;

// What the scene entities ask the 3D-print export in the print preview: whether their element
// is printed in the selection shown, and whether it belongs to any printable room set. The
// export, in a layer above, is one and puts itself in the editor context the entities hold;
// without one every element is printed and none stands in a room set. Each answer reads the
// export's selection revision as a dependency, so a binding that asked re-evaluates when the
// selection, the scale or an exclusion changes.
class PrintExportQueries {
public:
    virtual ~PrintExportQueries();

    virtual bool isObjectExported(const ElementEntity* entity) const = 0;
    virtual bool isObjectInAnyRoom(const ElementEntity* entity) const = 0;

    // The answers of the export in the entity's editor context, or those without export.
    static bool exported(const ElementEntity* entity);
    static bool inAnyRoom(const ElementEntity* entity);
};

} // namespace core
