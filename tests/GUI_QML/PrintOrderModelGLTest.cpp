// The order model over a real print preview of the default two-room house and the stand-in
// print service: the steps with their guards, the prices and their failures, and what the
// payment page's return address may and may not do. The service's request log says what was
// asked.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "Architecture/Wall.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Print/PrintOrder.h"
#include "Core/Print/PrintPreviewFixture.h"
#include "Core/Session/EditSession.h"
#include "GUI_QML/PlatformWrapper.h"
#include "GUI_QML/PrintPreviewWrapper.h"
#include "GUI_QML/PrintableObjExporterWrapper.h"
#include "support/FakePrintService.h"
#include "support/StandInWebView.h"

namespace {

using qml::PrintableObjExporterWrapper;
namespace print = dmvtest::print;

// The window's web view, keeping what it was asked.
struct RecordingWebView : dmvtest::StandInWebView {
    void show(const std::string& url, int x, int y, int width, int height) override
    {
        calls.push_back("show " + url.substr(0, url.find('?')) + " " + place(x, y, width, height));
    }
    void move(int x, int y, int width, int height) override { calls.push_back("move " + place(x, y, width, height)); }
    void hide() override { calls.push_back("hide"); }
    static std::string place(int x, int y, int width, int height)
    {
        return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height);
    }
    std::vector<std::string> calls;
};

class PrintOrderModel : public dmvtest::PrintPreviewFixture {
protected:
    void SetUp() override
    {
        PrintPreviewFixture::SetUp();
        webView = std::make_unique<dmvtest::StandInWebView>();
        ASSERT_TRUE(application->isWebViewAvailable());
        ASSERT_TRUE(certificates.isValid());
        ASSERT_TRUE(service.start(certificates.path()));
        service.writeSettings(QString::fromStdString(platformObject->getInternalStoragePath()));
        order = std::make_unique<PrintableObjExporterWrapper>(application.get());
    }
    void TearDown() override
    {
        order.reset();
        webView.reset();
        PrintPreviewFixture::TearDown();
    }

    std::vector<arch::Wall*> walls() const
    {
        std::vector<arch::Wall*> out;
        for (core::ElementEntity* entity : node->getWallEntities())
            if (core::WallEntity* wall = entity ? entity->asWallEntity() : nullptr)
                out.push_back(wall->getWall());
        return out;
    }
    int thinWalls() const
    {
        int n = 0;
        for (const arch::Wall* wall : walls())
            n += wall->thickness() < core::PrintOrder::kMinWallThickness - 1e-4f ? 1 : 0;
        return n;
    }
    bool waitIdle(int timeoutMs = 30000)
    {
        return dmvtest::waitFor([&] { return !order->priceRequestRunning(); }, timeoutMs);
    }
    // Into the preview, its first price answered.
    void enterAndPrice()
    {
        ASSERT_TRUE(enterPreview());
        ASSERT_EQ(state(), core::PrintExportSession::EPreview::Ready);
        ASSERT_TRUE(waitIdle()) << "no price answer";
    }
    // The e-mail and address of a new customer, the account step opened first.
    void fillAddress()
    {
        order->setPreviewStep(1);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(order->previewStep(), 1);
        order->setEmail(print::kCustomerEmail);
        order->setName("Quenneville");
        order->setFirstName("Odile");
        order->setAddressMain("14 rue des Tanneurs");
        order->setPostCode("49260");
        order->setCity("Montreuil-Bellay");
        order->setPhone("+33 6 71 28 94 05");
    }
    // From the priced preview to the summary.
    void toSummary()
    {
        ASSERT_NO_FATAL_FAILURE(fillAddress());
        order->setPreviewStep(2);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(order->previewStep(), 2);
    }
    // From the priced preview to the payment page of an uploaded order.
    void orderUntilPayment()
    {
        ASSERT_NO_FATAL_FAILURE(enterAndPrice());
        ASSERT_NO_FATAL_FAILURE(toSummary());
        QSignalSpy page(order.get(), &PrintableObjExporterWrapper::webViewUrlChanged);
        order->setPreviewStep(3);
        ASSERT_TRUE(dmvtest::waitFor([&] { return page.count() > 0 || order->orderUploadFail(); }, 60000));
        ASSERT_FALSE(order->orderUploadFail());
        ASSERT_TRUE(order->isAwaitingPayment());
        EXPECT_TRUE(page.last().at(0).toString().startsWith(service.apiHost() + "/pay"));
    }
    int count(const QString& call) const { return service.calls().count(call); }

    std::unique_ptr<dmvtest::StandInWebView> webView;
    QTemporaryDir certificates;
    dmvtest::FakePrintService service;
    std::unique_ptr<PrintableObjExporterWrapper> order;
};

} // namespace

TEST_F(PrintOrderModel, ThinWallsHoldTheFirstStepUntilTheyAreThickenedOneUndoStepEach)
{
    core::Transaction group = application->getSession().begin("Edit");
    for (arch::Wall* wall : walls())
        wall->setThickness(0.05f);
    group.end(true);
    application->update(0.0f);
    ASSERT_GE(thinWalls(), 2);
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());

    QSignalSpy tooThin(order.get(), &PrintableObjExporterWrapper::wallsTooThinChanged);
    QSignalSpy steps(order.get(), &PrintableObjExporterWrapper::previewStepChanged);
    order->setPreviewStep(1);
    EXPECT_EQ(order->previewStep(), 0);
    ASSERT_EQ(tooThin.count(), 1);
    EXPECT_TRUE(tooThin.last().at(0).toBool());
    EXPECT_FALSE(order->priceRequestRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(steps.count(), 0);

    application->clearUndoStack();
    order->thickenWalls();
    EXPECT_EQ(thinWalls(), 0);
    EXPECT_FALSE(order->wallsTooThin());
    application->undo();
    EXPECT_EQ(thinWalls(), 1) << "one undo step per wall";
    application->redo();
    EXPECT_EQ(thinWalls(), 0);

    order->setPreviewStep(1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 1);
    ASSERT_GE(steps.count(), 1);
    EXPECT_EQ(steps.last().at(0).toInt(), 1);
}

// Both panels show the one order screen's notice; walls made thick enough by hand between two
// visits hold the next one back no more.
TEST_F(PrintOrderModel, TheWallNoticeOfOneVisitDoesNotOutliveIt)
{
    auto preview = std::make_unique<qml::PrintPreviewWrapper>(application.get(), order.get());
    order->setPreviewScreen(preview.get());
    const auto thicknessOfAll = [&](float thickness) {
        core::Transaction group = application->getSession().begin("Edit");
        for (arch::Wall* wall : walls())
            wall->setThickness(thickness);
        group.end(true);
        application->update(0.0f);
    };
    thicknessOfAll(0.05f);
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    EXPECT_TRUE(order->wallsTooThin());
    EXPECT_TRUE(preview->wallsTooThin());
    order->setPreviewStep(1);
    EXPECT_EQ(order->previewStep(), 0);

    thicknessOfAll(0.2f);
    QSignalSpy notices(preview.get(), &qml::PrintPreviewWrapper::noticesChanged);
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    EXPECT_GE(notices.count(), 1);
    EXPECT_FALSE(preview->wallsTooThin());
    EXPECT_FALSE(order->wallsTooThin());
    order->setPreviewStep(1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 1);
}

TEST_F(PrintOrderModel, PricesOfTheScaleAndDeliveryAndTheFailuresTheyShow)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    EXPECT_EQ(count("POST /v1/price"), 1);
    EXPECT_EQ(order->price(), QString::fromUtf8("42.50 \u20ac"));
    const QString standard = order->price();
    order->setExpressDelivery(true);
    EXPECT_NE(order->price(), standard);
    EXPECT_EQ(count("POST /v1/price"), 1) << "a delivery change asks nothing";
    order->setExpressDelivery(false);
    // The dimensions of the rooms printed, in the locale's numbers.
    EXPECT_FALSE(order->dimensionsString().isEmpty());

    // A country outside the address step changes nothing.
    const int country = order->selectedCountryIndex();
    order->setSelectedCountryIndex(country + 1);
    EXPECT_EQ(order->selectedCountryIndex(), country);

    struct Case {
        const char* name;
        dmvtest::FakePrintService::Route answer;
        const char* promoCode;
        const char* text;
    };
    using Response = dmvtest::FakePrintService::Response;
    const Case cases[] = {
        {"no prices in the answer", [](const auto&) { return Response{200, "{\"currencyCode\":\"EUR\"}"}; }, "",
         "PRINT3D_PRICE_ERROR"},
        {"refused without a code", [](const auto&) { return Response{400, "{\"message\":\"erreur\"}"}; }, "",
         "PRINT3D_PRICE_ERROR"},
        {"code refused", [](const auto&) { return Response{400, "{\"message\":\"Code invalide\"}"}; }, "ETE",
         "PRINT3D_PROMOCODE_INVALID"},
        {"code used already", [](const auto&) { return Response{400, "{\"message\":\"Code d\\u00e9j\\u00e0 utilis\\u00e9\"}"}; },
         "ETE", "PRINT3D_PROMOCODE_ALREADY_USED"},
        {"service down", [](const auto&) { return Response{200, "", true}; }, "", "PRINT3D_SERVICE_UNREACHABLE"},
    };
    for (const Case& c : cases) {
        service.route("POST /v1/price", c.answer);
        order->setPromoCode(c.promoCode);
        order->setGenericPopupVisible(false);
        order->askPrice(false, false);
        EXPECT_TRUE(order->priceRequestRunning()) << c.name;
        ASSERT_TRUE(waitIdle()) << c.name;
        EXPECT_TRUE(order->genericPopupVisible()) << c.name;
        EXPECT_EQ(order->genericPopupText(), QString::fromStdString(localizer->translate(c.text))) << c.name;
        EXPECT_EQ(order->price(), "") << c.name;
        EXPECT_TRUE(order->wasModifiedRecently()) << c.name;
    }
}

TEST_F(PrintOrderModel, APaymentCountsOnlyFromTheEmbeddedViewsExactResultAndOnceTheServiceConfirmsIt)
{
    ASSERT_NO_FATAL_FAILURE(orderUntilPayment());
    const QString ref = "&merchantReference=" + QString::number(print::kOrderId);
    // Neither of these is a payment result.
    for (const QString& address : {"fabzat://paymentdone?authresult=AUTHORISED" + ref,
                                   "fabzat://paymentdone?authResult=authorised" + ref,
                                   "fabzat://paymentdone?note=authResult=AUTHORISED" + ref,
                                   "fabzat://paymentdone?authResult=PENDING" + ref,
                                   "fabzat://elsewhere?authResult=AUTHORISED" + ref}) {
        order->onEmbeddedNavigation(QUrl(address));
        EXPECT_EQ(order->previewStep(), 3) << address.toStdString();
        EXPECT_FALSE(order->priceRequestRunning()) << address.toStdString();
    }
    EXPECT_EQ(count("GET /v1/order/555"), 0);

    // A forged result from outside the view, or one the service does not back, completes nothing.
    order->onFabzatEvent(QUrl("fabzat://paymentdone?authResult=AUTHORISED" + ref));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("GET /v1/order/555"), 1);
    EXPECT_EQ(order->previewStep(), 3);
    order->onEmbeddedNavigation(QUrl("fabzat://paymentdone?authResult=AUTHORISED" + ref));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("GET /v1/order/555"), 2);
    EXPECT_EQ(order->previewStep(), 3);
    EXPECT_TRUE(order->paymentPopupVisible());

    // The service down when asked: the order is not complete and the screen says why.
    service.orderStateCode = 2;
    service.route("GET /v1/order/555", [](const auto&) { return dmvtest::FakePrintService::Response{200, "", true}; });
    order->setGenericPopupVisible(false);
    order->onEmbeddedNavigation(QUrl("fabzat://paymentdone?authResult=AUTHORISED" + ref));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 3);
    EXPECT_TRUE(order->genericPopupVisible());
    EXPECT_EQ(order->genericPopupText(), QString::fromStdString(localizer->translate("PRINT3D_SERVICE_UNREACHABLE")));
    service.route("GET /v1/order/555", nullptr);

    // The page's authorised result, once the service holds the order as paid.
    QSignalSpy steps(order.get(), &PrintableObjExporterWrapper::previewStepChanged);
    order->onEmbeddedNavigation(QUrl("fabzat://paymentdone?authResult=AUTHORISED" + ref));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 4);
    ASSERT_GE(steps.count(), 1);
    EXPECT_EQ(steps.last().at(0).toInt(), 4);
    EXPECT_FALSE(order->isAwaitingPayment());
    // Once complete, another result changes nothing.
    order->onEmbeddedNavigation(QUrl("fabzat://paymentdone?authResult=CANCELLED" + ref));
    EXPECT_EQ(order->previewStep(), 4);
}

TEST_F(PrintOrderModel, CancelledGoesBackToTheSummaryAndRefusedSendsTheOrderAgain)
{
    ASSERT_NO_FATAL_FAILURE(orderUntilPayment());
    const QString ref = "&merchantReference=" + QString::number(print::kOrderId);
    EXPECT_EQ(count("PATCH /v1/order/555/upload"), 1);

    order->onEmbeddedNavigation(QUrl("fabzat://paymentdone?authResult=REFUSED" + ref));
    EXPECT_TRUE(order->paymentPopupVisible());
    EXPECT_EQ(order->paymentPopupTitle(), QString::fromStdString(localizer->translate("PRINT3D_PAYMENT_REFUSED_TITLE")));
    // A second order while this one is on its way is refused.
    order->setPreviewStep(3);
    QSignalSpy page(order.get(), &PrintableObjExporterWrapper::webViewUrlChanged);
    ASSERT_TRUE(dmvtest::waitFor([&] { return page.count() > 0 || order->orderUploadFail(); }, 60000));
    EXPECT_EQ(count("POST /v1/order"), 2);
    EXPECT_EQ(count("PATCH /v1/order/555/upload"), 2);
    ASSERT_TRUE(order->isAwaitingPayment());

    order->onEmbeddedNavigation(QUrl("fabzat://paymentdone?authResult=CANCELLED" + ref));
    EXPECT_EQ(order->previewStep(), 2);
    EXPECT_FALSE(order->isAwaitingPayment());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 2);
}

// A code is confirmed before the order goes; with the service gone every step says so and
// the screen is never left busy.
TEST_F(PrintOrderModel, APromotionCodeTakesTwoCallsAndAServiceDownAtUploadIsReported)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    ASSERT_NO_FATAL_FAILURE(toSummary());

    order->setPromoCode("ETE");
    QSignalSpy consume(order.get(), &PrintableObjExporterWrapper::consumePromoCodeChanged);
    order->setPreviewStep(3);
    EXPECT_EQ(order->previewStep(), 2);
    ASSERT_EQ(consume.count(), 1);
    EXPECT_TRUE(consume.last().at(0).toBool());
    EXPECT_EQ(count("POST /v1/order"), 0);

    service.route("POST /v1/order", [](const auto&) { return dmvtest::FakePrintService::Response{200, "", true}; });
    order->setPreviewStep(3);
    EXPECT_FALSE(order->consumePromoCode());
    EXPECT_EQ(order->previewStep(), 3);
    ASSERT_TRUE(dmvtest::waitFor([&] { return order->orderUploadFail(); }, 60000));
    EXPECT_FALSE(order->priceRequestRunning());
    EXPECT_FALSE(order->isAwaitingPayment());
    EXPECT_EQ(order->previewStep(), 3);
}

TEST_F(PrintOrderModel, WithoutTheServiceSettingsNothingIsSentAndEachStepSaysTheServiceIsNotSetUp)
{
    writeServices(server.baseAddress());
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    const QString notSetUp = QString::fromStdString(localizer->translate("PRINT3D_SERVICE_NOT_CONFIGURED"));
    EXPECT_TRUE(order->genericPopupVisible());
    EXPECT_EQ(order->genericPopupText(), notSetUp);
    order->setGenericPopupVisible(false);
    order->setPreviewStep(1);
    EXPECT_EQ(order->previewStep(), 0);
    EXPECT_TRUE(order->genericPopupVisible());
    EXPECT_EQ(order->genericPopupText(), notSetUp);
    EXPECT_FALSE(order->priceRequestRunning());
    EXPECT_TRUE(service.calls().isEmpty());
}

TEST_F(PrintOrderModel, TheServiceDownAtTheAddressStepIsReportedAndTheStepStays)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    ASSERT_NO_FATAL_FAILURE(fillAddress());
    service.route("POST /v1/user", [](const auto&) { return dmvtest::FakePrintService::Response{200, "", true}; });
    order->setPreviewStep(2);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 1);
    EXPECT_FALSE(order->passwordFail()) << "a service down is no wrong password";
    EXPECT_TRUE(order->genericPopupVisible());
    EXPECT_EQ(order->genericPopupText(),
              QString::fromStdString(localizer->translate("PRINT3D_SERVICE_UNREACHABLE")));

    // With the service back the same step goes on.
    service.route("POST /v1/user", nullptr);
    order->setPreviewStep(2);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 2);
}

TEST_F(PrintOrderModel, StoppingTheRunningTasksLeavesNothingToReport)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    const int asked = count("POST /v1/price");
    QSignalSpy prices(order.get(), &PrintableObjExporterWrapper::priceChanged);
    QSignalSpy popups(order.get(), &PrintableObjExporterWrapper::genericPopupVisibleChanged);
    QSignalSpy running(order.get(), &PrintableObjExporterWrapper::priceRequestRunningChanged);
    order->askPrice(true, false);
    order->stopRunningTasks();
    running.clear();
    ASSERT_TRUE(dmvtest::waitFor([&] { return !session()->isExporting(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(prices.count(), 0);
    EXPECT_EQ(popups.count(), 0);
    EXPECT_EQ(running.count(), 0);
    EXPECT_EQ(count("POST /v1/price"), asked);
}

TEST_F(PrintOrderModel, TheOtherScaleIsPricedOnceAndItsDimensionsShow)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    const QString small = order->dimensionsString();
    ASSERT_TRUE(order->isScaleSmall());
    order->toggleScale();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(order->isScaleSmall());
    EXPECT_FALSE(order->unprintableProjectAtScale());
    EXPECT_NE(order->dimensionsString(), small);
    EXPECT_EQ(count("POST /v1/price"), 2) << "no price was known at 1/50";
    EXPECT_FALSE(order->price().isEmpty());
    // Both scales known: toggling back and forth asks nothing more.
    order->toggleScale();
    order->toggleScale();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("POST /v1/price"), 2);
}

// An order the service holds as paid at upload is complete at once, and nothing shows as busy.
TEST_F(PrintOrderModel, AnOrderPaidAtUploadEndsWithNothingRunning)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    ASSERT_NO_FATAL_FAILURE(toSummary());
    service.orderStateCode = 2;
    QSignalSpy steps(order.get(), &PrintableObjExporterWrapper::previewStepChanged);
    order->setPreviewStep(3);
    ASSERT_TRUE(dmvtest::waitFor([&] { return steps.count() > 0 || order->orderUploadFail(); }, 60000));
    EXPECT_EQ(steps.last().at(0).toInt(), 0);
    EXPECT_TRUE(order->paymentPopupVisible());
    EXPECT_FALSE(order->priceRequestRunning());
    EXPECT_FALSE(order->isAwaitingPayment());
}

// A room left out after the price makes that price out of date at once; the summary asks the
// price of what is printed before it shows, a price that comes for a selection changed
// meanwhile is not taken, and no order goes out at a price of something else.
TEST_F(PrintOrderModel, OnlyThePriceOfWhatIsPrintedNowCanBeOrdered)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    ASSERT_FALSE(order->wasModifiedRecently());
    QSignalSpy outdated(order.get(), &PrintableObjExporterWrapper::wasModifiedRecentlyChanged);
    ASSERT_TRUE(session()->excludeRoomAt(0));
    ASSERT_GE(outdated.count(), 1);
    EXPECT_TRUE(outdated.last().at(0).toBool());
    EXPECT_TRUE(order->wasModifiedRecently());
    ASSERT_TRUE(session()->includeRoomAt(0));
    EXPECT_FALSE(outdated.last().at(0).toBool()) << "the priced rooms again";

    // The living room goes while the service prices the two rooms: that price is not this one's.
    using Response = dmvtest::FakePrintService::Response;
    QJsonObject answer = service.priceAnswer;
    answer["totalAllWithStandardShipping"] = 99.0;
    bool excluded = false;
    service.route("POST /v1/price", [&](const auto&) {
        // The model was written: the user may change the rooms again.
        dmvtest::waitFor([&] { return !session()->isExporting(); }, 10000);
        excluded = session()->excludeRoomAt(0);
        return Response{200, QJsonDocument(answer).toJson()};
    });
    order->askPrice(true, false);
    ASSERT_TRUE(waitIdle());
    service.route("POST /v1/price", nullptr);
    ASSERT_TRUE(excluded);
    EXPECT_EQ(count("POST /v1/price"), 2);
    EXPECT_EQ(order->price(), QString::fromUtf8("42.50 \u20ac"));
    EXPECT_TRUE(order->wasModifiedRecently());

    // The summary prices the one room first.
    ASSERT_NO_FATAL_FAILURE(fillAddress());
    order->setPreviewStep(2);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("POST /v1/price"), 3);
    ASSERT_EQ(order->previewStep(), 2);
    EXPECT_FALSE(order->wasModifiedRecently());

    // Taken in again at the summary: the order is refused until it is priced.
    ASSERT_TRUE(session()->includeRoomAt(0));
    order->setGenericPopupVisible(false);
    order->setPreviewStep(3);
    EXPECT_EQ(order->previewStep(), 2);
    EXPECT_FALSE(order->priceRequestRunning());
    EXPECT_TRUE(order->genericPopupVisible());
    EXPECT_EQ(order->genericPopupText(), QString::fromStdString(localizer->translate("PRINT3D_PRICE_OUTDATED")));
    QCoreApplication::processEvents();
    EXPECT_EQ(count("POST /v1/order"), 0);
    EXPECT_FALSE(session()->order().prepareOrderFiles()) << "the core refuses it too";
}

// The preview panel's scale is the order's: its signals, its size, its price.
TEST_F(PrintOrderModel, TheScaleChosenInThePreviewIsTheOrders)
{
    // As the program makes them: the order screen, then the preview's panel that shows it.
    auto preview = std::make_unique<qml::PrintPreviewWrapper>(application.get(), order.get());
    order->setPreviewScreen(preview.get());
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    const QString small = order->dimensionsString();
    QSignalSpy scale(order.get(), &PrintableObjExporterWrapper::isScaleSmallChanged);
    QSignalSpy sizes(order.get(), &PrintableObjExporterWrapper::dimensionsStringChanged);
    preview->setScaleIndex(1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(preview->scaleIndex(), 1);
    EXPECT_FALSE(order->isScaleSmall());
    ASSERT_GE(scale.count(), 1);
    EXPECT_FALSE(scale.last().at(0).toBool());
    ASSERT_GE(sizes.count(), 1);
    EXPECT_NE(order->dimensionsString(), small);
    EXPECT_EQ(count("POST /v1/price"), 2) << "no price was known at 1/50";
    EXPECT_FALSE(order->price().isEmpty());
    preview->setScaleIndex(0);
    EXPECT_TRUE(order->isScaleSmall());
    EXPECT_EQ(order->dimensionsString(), small);
    order.reset();
}

// An order left unpaid in one visit of the preview is confirmed paid in the next.
TEST_F(PrintOrderModel, AnOrderLeftUnpaidCanBeConfirmedPaidInTheNextVisit)
{
    ASSERT_NO_FATAL_FAILURE(orderUntilPayment());
    EXPECT_TRUE(order->orderAwaitingPayment());
    ASSERT_TRUE(enterPreview());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order->previewStep(), 0);
    EXPECT_TRUE(order->orderAwaitingPayment());
    service.orderStateCode = 2;
    order->checkPayment();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("GET /v1/order/555"), 1);
    EXPECT_EQ(order->previewStep(), 4);
    EXPECT_FALSE(order->orderAwaitingPayment());
}

// Express chosen where the service gives no express price: the summary asks once and says so.
TEST_F(PrintOrderModel, ASummaryWithoutAPriceOfItsDeliveryAsksOnceAndSaysSo)
{
    service.priceAnswer["totalAllWithExpressShipping"] = 0;
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    ASSERT_NO_FATAL_FAILURE(fillAddress());
    order->setExpressDelivery(true);
    order->setGenericPopupVisible(false);
    const int asked = count("POST /v1/price");
    order->setPreviewStep(2);
    ASSERT_TRUE(waitIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(count("POST /v1/price"), asked + 1);
    EXPECT_EQ(order->previewStep(), 1);
    EXPECT_TRUE(order->genericPopupVisible());
    EXPECT_EQ(order->genericPopupText(), QString::fromStdString(localizer->translate("PRINT3D_PRICE_ERROR")));
}

// A picked card fills the address in one call: its e-mail address only when it has one, its
// country only at the address step and where the service delivers.
TEST_F(PrintOrderModel, AContactCardFillsTheAddressAndTheCountryItNames)
{
    ASSERT_NO_FATAL_FAILURE(enterAndPrice());
    qml::ContactProperties card;
    card.fill({{"Lastname", "Quenneville"}, {"Firstname", "Odile"}, {"Street", "12 rue Haute"}, {"City", "Bruxelles"},
               {"PostalCode", "1000"}, {"ISOCountry", "BE"}, {"Phone", "+32 2 511 27 40"}});
    const int country = order->selectedCountryIndex();
    order->takeContact(&card);
    EXPECT_EQ(order->city(), "Bruxelles");
    EXPECT_EQ(order->selectedCountryIndex(), country) << "no country outside the address step";

    order->setPreviewStep(1);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(order->previewStep(), 1);
    order->setEmail(print::kCustomerEmail);
    order->takeContact(&card);
    EXPECT_EQ(order->email(), print::kCustomerEmail) << "a card without an address keeps the one typed";
    EXPECT_EQ(order->name(), "Quenneville");
    EXPECT_EQ(order->firstName(), "Odile");
    EXPECT_EQ(order->addressMain(), "12 rue Haute");
    EXPECT_EQ(order->postCode(), "1000");
    EXPECT_EQ(order->city(), "Bruxelles");
    EXPECT_EQ(order->phone(), "+32 2 511 27 40");
    EXPECT_EQ(order->country(), "Belgique");

    card.fill({{"Email", "autre@fixture-mail.example"}, {"ISOCountry", "ZZ"}});
    order->takeContact(&card);
    EXPECT_EQ(order->email(), "autre@fixture-mail.example");
    EXPECT_EQ(order->city(), "");
    EXPECT_EQ(order->country(), "Belgique") << "a country the service does not deliver to is not taken";
    order->takeContact(nullptr);
    EXPECT_EQ(order->email(), "autre@fixture-mail.example");
}

// The payment page goes over the screen's area as the service hands it out, follows the area,
// and goes when the area is withdrawn.
TEST_F(PrintOrderModel, ThePaymentPageIsPlacedOverTheAreaTheScreenGivesIt)
{
    webView.reset();
    RecordingWebView recorder;
    QQuickItem area;
    area.setPosition({40.0, 60.5});
    area.setSize({500.0, 300.0});
    order->setPaymentArea(&area);
    EXPECT_FALSE(order->paymentPageShown());
    ASSERT_NO_FATAL_FAILURE(orderUntilPayment());
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), "show " + service.apiHost().toStdString() + "/pay 40,61 500x300");
    EXPECT_TRUE(order->paymentPageShown());
    EXPECT_EQ(order->paymentPagePlacement(), QRect(40, 61, 500, 300));

    QSignalSpy placed(order.get(), &PrintableObjExporterWrapper::paymentPageChanged);
    area.setSize({620.0, 360.0});
    EXPECT_EQ(recorder.calls.back(), "move 40,61 620x360");
    EXPECT_GE(placed.count(), 1);

    order->setPaymentArea(nullptr);
    EXPECT_EQ(recorder.calls.back(), "hide");
    EXPECT_FALSE(order->paymentPageShown());
    const std::size_t calls = recorder.calls.size();
    order->setPaymentArea(&area);
    area.setSize({100.0, 100.0});
    EXPECT_EQ(recorder.calls.size(), calls) << "nothing shows again without a page";
}
