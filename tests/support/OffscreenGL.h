#pragma once

namespace dmvtest {

// A process-wide GL 2.1 (compatibility) context on an offscreen surface, made current on
// first use and kept to the end of the process, so that GL names cached by the engine's
// singletons stay valid across tests. Needs a QGuiApplication on a GL-capable platform
// (xcb under Xvfb). False when no context can be had.
bool makeOffscreenGLCurrent();

} // namespace dmvtest
