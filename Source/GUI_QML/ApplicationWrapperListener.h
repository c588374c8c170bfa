#pragma once

namespace qml {

// The core's update and redraw requests, relayed by the application object to the items
// that serve them.
class ApplicationWrapperListener {
public:
    virtual ~ApplicationWrapperListener() = default;
    virtual void onUpdateRequested() {}
    virtual void onRedrawRequested() {}
};

} // namespace qml
