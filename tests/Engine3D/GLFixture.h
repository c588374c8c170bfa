#pragma once

#include <GL/glew.h>

#include <gtest/gtest.h>

#include "Engine3D/RenderEngine.h"
#include "support/OffscreenGL.h"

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
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// Compiles and links a trivial program with raw GL (no engine classes).
inline GLuint rawProgram()
{
    const char* vs = "#version 120\nattribute vec3 in_position3D;void main(){gl_Position=vec4(in_position3D,1.0);}";
    const char* fs = "#version 120\nvoid main(){gl_FragColor=vec4(1.0);}";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

} // namespace dmvtest
