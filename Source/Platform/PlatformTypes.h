#pragma once

#include <functional>

namespace platform {

// Values shared with the QML front end, which registers them under these names.
enum DeviceType : unsigned {
    DeviceTypeUndefined = 0,
    DeviceTypePhone = 1,
    DeviceTypeTablet = 2,
    DeviceTypeDesktop = 3
};

enum InputType : unsigned {
    InputTypeUndefined = 0,
    InputTypeTouch = 1,
    InputTypeDesktop = 2
};

enum Permissions : unsigned {
    ExternalStorageReadWrite = 0,
    Camera = 1,
    Microphone = 2
};

using PermissionCallback = std::function<void(Permissions kind, bool granted)>;

} // namespace platform
