#pragma once

#include <memory>
#include <string>

namespace engine3D {

// A diagnostic name that costs one pointer when absent; an empty name is stored as none.
class OptionalName {
public:
    void set(const std::string& name)
    {
        if (name.empty())
            value.reset();
        else
            value = std::make_unique<std::string>(name);
    }
    const std::string& get() const
    {
        static const std::string none;
        return value ? *value : none;
    }
    void reset() { value.reset(); }

private:
    std::unique_ptr<std::string> value;
};

} // namespace engine3D
