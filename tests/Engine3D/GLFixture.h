#pragma once

#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Platform/ResourcesManager.h"
#include "support/OffscreenGL.h"
#include "support/TestSupport.h"

#include <memory>

namespace dmvtest {

// Every GL test runs with the shared offscreen context current and the engine initialised
// once per process (GLEW entry points, driver capabilities).
class GLFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeOffscreenGLCurrent()) << "no GL context";
        static engine3D::RenderEngine* engine = nullptr;
        if (!engine) {
            engine = new engine3D::RenderEngine();
            engine->initialize();
        }
        // The program's own shaders, unless the test set up resources of its own; a test's
        // manager leaves none behind when it goes.
        static std::unique_ptr<platform::ResourcesManager> resources;
        if (!platform::ResourcesManager::instance())
            resources = std::make_unique<platform::ResourcesManager>(sourcePath("Resources"), std::string());
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// Compiles and links a program with raw GL (no engine classes), positions bound to 0 and
// texture coordinates to 4 as the engine's vertex formats place them; 0 when it fails.
inline GLuint linkProgram(const char* vs, const char* fs)
{
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glBindAttribLocation(p, 0, "in_position3D");
    glBindAttribLocation(p, 4, "in_texCoord0");
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A trivial program drawing white.
inline GLuint rawProgram()
{
    return linkProgram("#version 120\nattribute vec3 in_position3D;void main(){gl_Position=vec4(in_position3D,1.0);}",
                       "#version 120\nvoid main(){gl_FragColor=vec4(1.0);}");
}

// An 8 x 8 colour target bound for the life of the object, inside one state push.
class SmallTarget {
public:
    SmallTarget()
    {
        glGenTextures(1, &color);
        engine3D::RenderDriver::pushState();
        engine3D::RenderDriver::bindTexture(0, engine3D::TextureHandle(color));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        engine3D::RenderDriver::bindFramebuffer(engine3D::FramebufferHandle(fbo));
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glViewport(0, 0, 8, 8);
    }
    ~SmallTarget()
    {
        engine3D::RenderDriver::popState();
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
    }
    void fill(float r, float g, float b)
    {
        engine3D::RenderDriver::setClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    int green()
    {
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[1];
    }

private:
    GLuint color = 0, fbo = 0;
};

} // namespace dmvtest
