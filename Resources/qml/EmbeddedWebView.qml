import QtQuick 2.15
import QtWebEngine 1.10

// A web page laid over the window, placed by its four edge distances so that it keeps them when
// the window is resized. Its host (the program's web view host) decides every navigation and
// hears how each load ends.
WebEngineView {
    id: view
    objectName: "embeddedWebView"
    property QtObject host
    property real leftDistance: 0
    property real topDistance: 0
    property real rightDistance: 0
    property real bottomDistance: 0

    anchors {
        fill: parent
        leftMargin: leftDistance
        topMargin: topDistance
        rightMargin: rightDistance
        bottomMargin: bottomDistance
    }
    visible: false
    z: 1000
    // Unknown schemes reach the navigation decision instead of the desktop; the host refuses
    // every one it does not take itself.
    settings.unknownUrlSchemePolicy: WebEngineSettings.AllowAllUnknownUrlSchemes
    settings.javascriptCanOpenWindows: false
    settings.pluginsEnabled: false

    onNavigationRequested: {
        request.action = host && host.acceptNavigation(request.url, request.isMainFrame)
                         ? WebEngineNavigationRequest.AcceptRequest : WebEngineNavigationRequest.IgnoreRequest
    }
    onLoadProgressChanged: {
        if (host)
            host.loadProgressed(loadProgress)
    }
    onLoadingChanged: {
        if (host)
            host.loadChanged(loadRequest.url, loadRequest.status, loadRequest.errorCode, loadRequest.errorString)
    }
    onNewViewRequested: function(request) {
        // Pages open nothing of their own beside the view.
    }
}
