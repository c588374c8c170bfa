#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine3D/GL/GLHandle.h"
#include "Engine3D/Scene/Viewport.h"

namespace engine3D {

class ShaderProgram;

// A screen-space pass chain attached to a viewport; the frame runs it on ping-pong textures.
class PostEffect : public ViewportListener {
public:
    PostEffect() = default;
    ~PostEffect() override = default;

    void onViewportSizeChanged(int width, int height) override { updateResolution(width, height); }

    virtual void updateResolution(int width, int height)
    {
        (void)width;
        (void)height;
    }
    virtual void renderPrePass() {}
    virtual void renderAfterComposition() {}
    // Sets the program, textures and uniforms of one pass; the caller draws the quad.
    virtual void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                        TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) = 0;
    virtual bool isSupported() = 0;
    virtual bool isEnabled() { return isSupported(); }
    virtual int passCount() { return 1; }
    virtual bool needsNormalPrePass() { return false; }
    virtual bool needsObjectColorPrePass() { return false; }
    virtual bool writesAuxiliaryBuffer(int pass)
    {
        (void)pass;
        return false;
    }

    // Enabled, supported and switched on, asked in that order.
    bool isActive() { return isEnabled() && isSupported() && enabled; }

    Viewport* viewport = nullptr;
    bool enabled = true;

protected:
    // The viewport's size as the frame draws it (reduced on dense displays) into width and
    // height; left as they are without a sized viewport.
    void takeViewportSize(int& width, int& height) const
    {
        if (viewport && viewport->getWidth() > 0 && viewport->getHeight() > 0) {
            width = viewport->getWidth();
            height = viewport->getHeight();
        }
    }
    // Binds the input on unit 0 and points the program's "u_texture0" at it.
    static void bindInput(ShaderProgram* program, TextureHandle texture);
    static void setFloat(ShaderProgram* program, const char* name, float value);
    // Binds the texture on the unit and points the named sampler at it.
    static void bindSampler(ShaderProgram* program, int unit, TextureHandle texture, const char* name);
    // A program from two files under the resources; null, with an ERROR, when either is
    // missing, so the effect stays inactive instead of drawing with a broken program.
    static ShaderProgram* loadEffectProgram(const std::string& vertexFile, const std::string& fragmentFile);
    static void releaseEffectProgram(ShaderProgram*& program);
    // An RGBA image of the effect's own (made on first use, storage at every call).
    static void allocateImage(TextureHandle& texture, int width, int height);
    template <typename T>
    static void eraseFirst(std::vector<T*>& list, T* item)
    {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == item) {
                list.erase(it);
                return;
            }
    }
};

// A list of file programs, one per pass, with named float and vector uniforms per pass.
class SimplePostEffect : public PostEffect {
public:
    SimplePostEffect() = default;
    // Both names are under "Shader/".
    SimplePostEffect(const std::string& vertexFile, const std::string& fragmentFile);
    ~SimplePostEffect() override;

    void addProgram(ShaderProgram* program, bool owned);
    void setFloatUniform(int pass, const std::string& name, float value);
    void setVec4Uniform(int pass, const std::string& name, float x, float y, float z, float w);

    void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override { return true; }
    int passCount() override { return static_cast<int>(programs.size()); }

private:
    struct Vec4 {
        float v[4];
    };
    std::vector<bool> created;
    std::vector<ShaderProgram*> programs;
    std::vector<std::map<std::string, float>> floats;
    std::vector<std::map<std::string, Vec4>> vectors;
};

// Two-pass separable blur.
class BlurPostEffect : public PostEffect {
public:
    BlurPostEffect();
    ~BlurPostEffect() override;

    void setBlurScale(float scale) { blurScale = scale; }
    float getBlurScale() const { return blurScale; }

    void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override { return true; }
    int passCount() override { return 2; }

private:
    ShaderProgram* horizontal;
    ShaderProgram* vertical;
    float blurScale = 1.0f;
};

// One-pass bloom.
class BloomPostEffect : public PostEffect {
public:
    explicit BloomPostEffect(bool second);
    ~BloomPostEffect() override;

    void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override { return true; }

    float factor = 0.7f;

private:
    ShaderProgram* program;
};

} // namespace engine3D
