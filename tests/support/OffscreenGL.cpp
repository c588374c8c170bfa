// Qt's GL classes stay in this file: engine code includes GLEW, which they do not mix with.
#include "support/OffscreenGL.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace dmvtest {

bool makeOffscreenGLCurrent()
{
    // Plain pointers that are not deleted, so no static destructor tears the context down at exit.
    static QOffscreenSurface* surface = nullptr;
    static QOpenGLContext* context = nullptr;
    static bool failed = false;
    // A failure is remembered and not retried. A missing application is not recorded, so a later
    // call can still succeed.
    if (failed || !QGuiApplication::instance())
        return false;
    if (!context) {
        QSurfaceFormat format;
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::NoProfile);
        format.setDepthBufferSize(24);
        format.setStencilBufferSize(8);
        context = new QOpenGLContext();
        context->setFormat(format);
        surface = new QOffscreenSurface();
        surface->setFormat(format);
        surface->create();
        if (!context->create() || !surface->isValid()) {
            failed = true;
            return false;
        }
    }
    // Done on each call, as another context may have become current since the last one.
    if (!context->makeCurrent(surface)) {
        failed = true;
        return false;
    }
    return true;
}

} // namespace dmvtest
