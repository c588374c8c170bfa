#pragma once

#include <string>

namespace platform {

// Shows web pages inside the main window; the layer that owns the window registers one with
// the system bridge. Geometry is in window points from the top-left corner. Without a host
// the web view operations do nothing and no web view is available.
class WebViewHost {
public:
    virtual ~WebViewHost() = default;
    // A web engine is really there to show pages with.
    virtual bool isAvailable() const = 0;
    // Loads the page and places the view, made on first use, then shows it.
    virtual void show(const std::string& url, int x, int y, int width, int height) = 0;
    // Places the view; nothing before the first show.
    virtual void move(int x, int y, int width, int height) = 0;
    // Hides the view and leaves "about:blank" in it; nothing before the first show.
    virtual void hide() = 0;
};

} // namespace platform
