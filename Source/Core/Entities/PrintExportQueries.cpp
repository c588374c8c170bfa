#include "Core/Entities/PrintExportQueries.h"

namespace core {

namespace {
PrintExportQueries* g_queries = nullptr;
} // namespace

PrintExportQueries::~PrintExportQueries()
{
    if (g_queries == this)
        g_queries = nullptr;
}

PrintExportQueries* PrintExportQueries::instance() { return g_queries; }

void PrintExportQueries::setInstance(PrintExportQueries* queries) { g_queries = queries; }

bool PrintExportQueries::exported(const ElementEntity* entity)
{
    return g_queries ? g_queries->isObjectExported(entity) : true;
}

bool PrintExportQueries::inAnyRoom(const ElementEntity* entity)
{
    return g_queries ? g_queries->isObjectInAnyRoom(entity) : false;
}

} // namespace core
