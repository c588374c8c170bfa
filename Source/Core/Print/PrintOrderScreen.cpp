/*
 * Keeps the pointer to the one current order screen without owning it; a destroyed screen takes
 * itself out.
 */
#include "Core/Print/PrintOrderScreen.h"

namespace core {

namespace {
PrintOrderScreen* g_screen = nullptr;
} // namespace

PrintOrderScreen::~PrintOrderScreen()
{
    if (g_screen == this)
        g_screen = nullptr;
}

PrintOrderScreen* PrintOrderScreen::instance() { return g_screen; }

void PrintOrderScreen::setInstance(PrintOrderScreen* screen) { g_screen = screen; }

} // namespace core
