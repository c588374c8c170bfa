#pragma once

#include <string>

#include "Engine3D/PassData.h"

namespace engine3D {

// A surface description: a name and one pass.
class Material {
public:
    explicit Material(const std::string& storedName = std::string()) : storedName(storedName) { pass.owner = this; }
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    const std::string& getName() const { return name; }
    void setName(const std::string& n) { name = n; }
    Pass* getPass() { return &pass; }
    const Pass* getPass() const { return &pass; }
    void setShadowMapCount(int n) { pass.setShadowMapCount(n); }
    void setPointLightCount(int n) { pass.setPointLightCount(n); }

private:
    std::string name;
    std::string storedName;
    Pass pass;
};

} // namespace engine3D
