#pragma once

#include <memory>

namespace core {

class EditorContext;
class TranslateGrip;

// The move handle a selected room carries.
class RoomGrips {
public:
    static constexpr float kSize = 70.0f;

    explicit RoomGrips(EditorContext& context);
    ~RoomGrips();
    // The selected room entity hangs it on its handle node and takes it off again.
    TranslateGrip* get() const { return m_grip.get(); }
    void update();

private:
    std::unique_ptr<TranslateGrip> m_grip;
};

} // namespace core
