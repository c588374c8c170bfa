#pragma once

#include <memory>

namespace core {

class EditorContext;
class TranslateGripWall;

// The two end handles a selected wall carries.
class WallGrips {
public:
    explicit WallGrips(EditorContext& context);
    ~WallGrips();
    TranslateGripWall* get(int side) const { return m_grips[side & 1].get(); }
    void update();

private:
    std::unique_ptr<TranslateGripWall> m_grips[2];
};

} // namespace core
