// The print order model before any print preview: its defaults, the dimensions text, and the
// web view host's navigation decisions, which need no web engine to be taken.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

#include "Core/Presentation/ScratchPlatform.h"
#include "GUI_QML/PrintableObjExporterWrapper.h"
#include "GUI_QML/WebViewHost.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using qml::PrintableObjExporterWrapper;

class PrintOrderDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
};

TEST_F(PrintOrderDefaults, WithoutAPrintPreviewEveryGetterAnswersItsDefaultAndRequestsDoNothing)
{
    PrintableObjExporterWrapper order(nullptr);
    EXPECT_EQ(PrintableObjExporterWrapper::getInstance(), &order);
    for (const char* text : {"price", "vat", "unitPrice", "totalPromoCode", "deliveryPrice", "deliveryPriceStandard",
                             "deliveryPriceExpress"})
        EXPECT_EQ(order.property(text).toString(), "0") << text;
    EXPECT_EQ(order.previewStep(), 0);
    EXPECT_TRUE(order.isScaleSmall());
    EXPECT_TRUE(order.wasModifiedRecently());
    EXPECT_FALSE(order.expressDelivery());
    // Without "print/startPage" in the settings.
    EXPECT_EQ(order.webViewUrl(), "about:blank");
    EXPECT_EQ(order.country(), "");
    EXPECT_TRUE(order.isEmailValid());
    EXPECT_TRUE(order.videoSeen());
    EXPECT_TRUE(order.scaleVisible());
    EXPECT_TRUE(order.scaleVisibleProperty().get());
    EXPECT_EQ(order.progressText(), "PRINT3D_PROGRESSBAR_PRINTABLE_OBJECTS");

    QSignalSpy steps(&order, &PrintableObjExporterWrapper::previewStepChanged);
    order.setPreviewStep(1);
    order.setSelectedCountryIndex(1);
    order.setAddressMain("1 rue du Lac");
    order.setPromoCode("ETE");
    order.toggleScale();
    order.askPrice(true, false);
    order.stopRunningTasks();
    EXPECT_EQ(steps.count(), 0);
    EXPECT_EQ(order.addressMain(), "");
    EXPECT_EQ(order.promoCode(), "");
    // Nothing was sent, so nothing shows as running.
    EXPECT_FALSE(order.priceRequestRunning());
}

TEST_F(PrintOrderDefaults, TheStartPageIsASettingOfHttpsAddressesOnly)
{
    const auto startPage = [&](const char* value) {
        QDir().mkpath(QString::fromStdString(platformObject->getInternalStoragePath()));
        QFile file(QString::fromStdString(platformObject->getInternalStoragePath()) + "/services.ini");
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("not written");
        file.write(QByteArray("[print]\nstartPage=") + value + "\n");
        file.close();
        return PrintableObjExporterWrapper(nullptr).webViewUrl();
    };
    EXPECT_EQ(startPage("https://print.example/start"), "https://print.example/start");
    EXPECT_EQ(startPage("http://print.example/start"), "about:blank");
    EXPECT_EQ(startPage("file:///etc/passwd"), "about:blank");
}

TEST_F(PrintOrderDefaults, WritingAValueEmitsItsSignalEvenWhenItIsTheSame)
{
    PrintableObjExporterWrapper order(nullptr);
    QSignalSpy popups(&order, &PrintableObjExporterWrapper::genericPopupVisibleChanged);
    QSignalSpy scale(&order, &PrintableObjExporterWrapper::scaleVisibleChanged);
    order.setGenericPopupVisible(false);
    order.setGenericPopupVisible(false);
    order.setScaleVisible(false);
    EXPECT_EQ(popups.count(), 2);
    ASSERT_EQ(scale.count(), 1);
    EXPECT_FALSE(order.scaleVisibleProperty().get());
}

// The Y extent first, then X, then the height; centimetres or inches; the locale's numbers.
TEST(PrintDimensionsText, NamesTheExtentsAtTheScaleInTheUnitAndLocale)
{
    struct Case {
        float x, y, height;
        int scale;
        bool metric;
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {4.5f, 3.0f, 1.8f, 1, true, "en_GB", "6.00cm x 9.00cm x 1.80cm"},
        {4.5f, 3.0f, 1.0f, 0, true, "en_GB", "3.00cm x 4.50cm x 1.00cm"},
        {4.5f, 3.0f, 1.0f, 0, true, "fr_FR", "3,00cm x 4,50cm x 1,00cm"},
        {2.54f, 5.08f, 2.54f, 0, false, "en_US", "2.00\" x 1.00\" x 1.00\""},
        {0.0f, 0.0f, -0.2f, 1, true, "en_GB", "0.00cm x 0.00cm x -0.20cm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintableObjExporterWrapper::dimensionsText(c.x, c.y, c.height, c.scale, c.metric, QLocale(c.locale)),
                  QString::fromUtf8(c.text))
            << c.text;
}

// The host's decisions are taken without an engine: a return address is handed to the order
// screen and never loaded, other schemes than the web's are refused, a blank page does not
// make the screen busy.
TEST_F(PrintOrderDefaults, TheWebViewHandsReturnAddressesToTheOrderAndLoadsOnlyWebPages)
{
    PrintableObjExporterWrapper order(nullptr);
    qml::WebViewHost host(nullptr, nullptr, QString(), nullptr);
    EXPECT_FALSE(host.isAvailable());
    // Nothing to place before a first show.
    host.move(10, 20, 300, 200);
    host.hide();
    EXPECT_EQ(host.item(), nullptr);

    QSignalSpy busy(&order, &PrintableObjExporterWrapper::busyIndicatorVisibleChanged);
    EXPECT_FALSE(host.acceptNavigation(QUrl("fabzat://paymentdone?authResult=AUTHORISED"), true));
    ASSERT_EQ(busy.count(), 1);
    EXPECT_FALSE(busy.last().at(0).toBool());
    // No order awaits a payment: the address changes nothing.
    EXPECT_EQ(order.previewStep(), 0);

    busy.clear();
    EXPECT_TRUE(host.acceptNavigation(QUrl("about:blank"), true));
    EXPECT_EQ(busy.count(), 0);
    EXPECT_TRUE(host.acceptNavigation(QUrl("https://pay.example/checkout"), true));
    ASSERT_EQ(busy.count(), 1);
    EXPECT_TRUE(busy.last().at(0).toBool());
    for (const char* refused : {"file:///etc/passwd", "mailto:someone@example.org", "javascript:alert(1)",
                                "ftp://files.example/x"})
        EXPECT_FALSE(host.acceptNavigation(QUrl(refused), true)) << refused;
    // A failed load switches the indicator off and is reported; a superseded one is not.
    host.loadChanged(QUrl("https://pay.example/checkout"), 3, -3, "aborted");
    EXPECT_FALSE(order.busyIndicatorVisible());
    EXPECT_FALSE(order.genericPopupVisible());
    order.setBusyIndicatorVisible(true);
    host.loadChanged(QUrl("https://pay.example/checkout"), 3, -105, "net::ERR_NAME_NOT_RESOLVED");
    EXPECT_FALSE(order.busyIndicatorVisible());
    EXPECT_TRUE(order.genericPopupVisible());
}

} // namespace

namespace {

// A page that never answers is given up: the busy indicator goes off and the failure shows.
TEST_F(PrintOrderDefaults, APageThatNeverLoadsIsGivenUpAndReported)
{
    PrintableObjExporterWrapper order(nullptr);
    qml::WebViewHost host(nullptr, nullptr, QString(), nullptr);
    host.setLoadTimeout(50);
    ASSERT_TRUE(host.acceptNavigation(QUrl("https://pay.example/checkout"), true));
    EXPECT_TRUE(order.busyIndicatorVisible());
    ASSERT_TRUE(dmvtest::waitFor([&] { return order.genericPopupVisible(); }, 5000));
    EXPECT_FALSE(order.busyIndicatorVisible());
    // A page that answered in time is not reported afterwards.
    order.setGenericPopupVisible(false);
    ASSERT_TRUE(host.acceptNavigation(QUrl("https://pay.example/checkout"), true));
    host.loadChanged(QUrl("https://pay.example/checkout"), 2, 0, QString());
    EXPECT_FALSE(order.busyIndicatorVisible());
    QSignalSpy popups(&order, &PrintableObjExporterWrapper::genericPopupVisibleChanged);
    EXPECT_FALSE(dmvtest::waitFor([&] { return popups.count() > 0; }, 200));
}

// A page of which something came is loading, however long it then takes to end, and does not
// hold the order screen busy; what it goes on to itself (the payment's own steps) is not timed
// either.
TEST_F(PrintOrderDefaults, APageThatAnsweredIsNotGivenUpWhileItLoadsOn)
{
    PrintableObjExporterWrapper order(nullptr);
    qml::WebViewHost host(nullptr, nullptr, QString(), nullptr);
    host.setLoadTimeout(50);
    QSignalSpy popups(&order, &PrintableObjExporterWrapper::genericPopupVisibleChanged);
    ASSERT_TRUE(host.acceptNavigation(QUrl("https://pay.example/checkout"), true));
    // Started, nothing of the page yet.
    host.loadProgressed(10);
    EXPECT_TRUE(order.busyIndicatorVisible());
    host.loadProgressed(30);
    EXPECT_FALSE(order.busyIndicatorVisible());
    EXPECT_FALSE(dmvtest::waitFor([&] { return popups.count() > 0; }, 300));
    ASSERT_TRUE(host.acceptNavigation(QUrl("https://pay.example/checkout/submit"), true));
    EXPECT_FALSE(dmvtest::waitFor([&] { return popups.count() > 0; }, 300));
    EXPECT_TRUE(order.busyIndicatorVisible());
}

} // namespace
