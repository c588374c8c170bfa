#pragma once

#include <QString>

namespace core {

// What the print preview tells the order screen and asks of it. The print export session is
// handed the one screen (or none: then it tells nobody). Every operation's default does
// nothing. Main thread.
class PrintOrderScreen {
public:
    PrintOrderScreen() = default;
    PrintOrderScreen(const PrintOrderScreen&) = delete;
    PrintOrderScreen& operator=(const PrintOrderScreen&) = delete;
    virtual ~PrintOrderScreen() = default;

    // A visit of the preview starts: what the screen showed of the last one goes.
    virtual void onPrintVisitStarted() {}
    virtual void setWelcome(bool /*welcome*/) {}
    // The content server could not be reached: the editor went back to 2D.
    virtual void setNoInternetConnection(bool /*offline*/) {}
    // Nothing of the storey fits the printer: the editor went back to 2D.
    virtual void setUnprintableProject(bool /*unprintable*/) {}
    virtual void flagWallsTooThin() {}
    // The preview's model-was-cut flag of the current scale is to be read again.
    virtual void fetchModelWasCut() {}
    virtual void updateDimensionsString() {}
    // The preview is ready: the price of what it shows is wanted.
    virtual void askPrice(bool /*exportPrint*/, bool /*continueToRecap*/) {}
    // A progress text key.
    virtual void setProgressText(const QString& /*key*/) {}
    // The popup of a download that timed out, its texts translated.
    virtual void showPaymentPopup(const QString& /*title*/, const QString& /*description*/, const QString& /*okText*/) {}
};

} // namespace core
