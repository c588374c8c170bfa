#pragma once

#include <QString>

namespace core {

// What the print preview tells the order screen and asks of it. The order screen registers
// one (the latest registered serves; one being destroyed unregisters itself); without one the
// preview tells nobody. Every operation's default does nothing. Main thread.
class PrintOrderScreen {
public:
    PrintOrderScreen() = default;
    PrintOrderScreen(const PrintOrderScreen&) = delete;
    PrintOrderScreen& operator=(const PrintOrderScreen&) = delete;
    virtual ~PrintOrderScreen();

    static PrintOrderScreen* instance();
    static void setInstance(PrintOrderScreen* screen);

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
