#pragma once

#include "Engine3D/GUI/GUIGestureRecognizer.h"

// A clock the test moves by hand.
class FakeCameraClock : public engine3D::GUIClock {
public:
    double milliseconds() const override { return m_now; }
    void advance(int milliseconds) { m_now += milliseconds; }

private:
    double m_now = 1000000.0;
};
