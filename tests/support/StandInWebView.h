#pragma once

#include <string>

#include "Platform/MacOSSpecifications.h"
#include "Platform/WebViewHost.h"

namespace dmvtest {

// The window's web view as the code that asks for one sees it: there, showing nothing. It is
// the system bridge's host from construction to destruction (the bridge must exist first).
struct StandInWebView : platform::WebViewHost {
    StandInWebView()
    {
        if (platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance())
            bridge->setWebViewHost(this);
    }
    ~StandInWebView() override
    {
        platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance();
        if (bridge && bridge->webViewHost() == this)
            bridge->setWebViewHost(nullptr);
    }
    bool isAvailable() const override { return true; }
    void show(const std::string&, int, int, int, int) override {}
    void move(int, int, int, int) override {}
    void hide() override {}
};

} // namespace dmvtest
