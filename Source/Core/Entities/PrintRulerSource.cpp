/*
 * Holds the process-wide pointer to the current ruler source, cleared when that source is
 * destroyed.
 */
#include "Core/Entities/PrintRulerSource.h"

namespace core {

namespace {
PrintRulerSource* g_source = nullptr;
} // namespace

PrintRulerSource::~PrintRulerSource()
{
    // A source already replaced leaves its successor registered.
    if (g_source == this)
        g_source = nullptr;
}

PrintRulerSource* PrintRulerSource::instance() { return g_source; }

void PrintRulerSource::setInstance(PrintRulerSource* source) { g_source = source; }

} // namespace core
