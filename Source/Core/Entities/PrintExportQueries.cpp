/*
 * Answers whether an element is printed or in a room set by asking the export in its editor
 * context, with fixed answers when there is none.
 */
#include "Core/Entities/PrintExportQueries.h"

#include "Core/Entities/ElementEntity.h"
#include "Core/Presentation/EditorContext.h"

namespace core {

namespace {

const PrintExportQueries* queriesOf(const ElementEntity* entity)
{
    // Tested in this order because a null entity or one without a storey node gets no export.
    return entity && entity->getStoreyNode() ? entity->getContext().getPrintExportQueries() : nullptr;
}

} // namespace

PrintExportQueries::~PrintExportQueries() = default;

bool PrintExportQueries::exported(const ElementEntity* entity)
{
    const PrintExportQueries* queries = queriesOf(entity);
    return queries ? queries->isObjectExported(entity) : true;
}

bool PrintExportQueries::inAnyRoom(const ElementEntity* entity)
{
    const PrintExportQueries* queries = queriesOf(entity);
    return queries ? queries->isObjectInAnyRoom(entity) : false;
}

} // namespace core
