// The whole 3D-print order in the real program, driven by real X input: from the tool bar's
// print button over the default two-room house to the price, the e-mail and address, the
// summary, the upload and the payment page, shown by the embedded web view over loopback
// HTTPS, whose button ends the order. The stand-in print service's request log tells what the
// program asked; the screenshots are kept for a look.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

#include "GUI_QML/ProgramSession.h"
#include "GUI_QML/WebViewHost.h"
#include "Utilities/FabZatWrapper.h"
#include "support/FakeContentServer.h"
#include "support/FakePrintService.h"
#include "support/FloodServer.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;
namespace print = dmvtest::print;

// Whether the picture holds a block of the payment page's button colour.
bool showsPaymentButton(const QImage& image)
{
    int hits = 0;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - 0x2f) < 12 && std::abs(c.green() - 0x7d) < 12 && std::abs(c.blue() - 0x4f) < 12)
                ++hits;
        }
    return hits > 200;
}

// A point inside the fill of a wall in the plan, right of where the panels stand.
QPoint wallFillPoint(const QImage& plan)
{
    const QColor fill("#4a5568");
    const auto filled = [&](int x, int y) { return plan.pixelColor(x, y) == fill; };
    for (int y = 60; y + 3 < plan.height(); ++y)
        for (int x = 300; x + 3 < plan.width(); ++x)
            if (filled(x, y) && filled(x + 2, y) && filled(x, y + 2))
                return QPoint(x + 1, y + 1);
    return QPoint();
}

class PrintOrderSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_certificates.isValid());
        ASSERT_TRUE(m_service.start(m_certificates.path()));
        QDir().mkpath(m_session.dataFolder());
        m_service.writeSettings(m_session.dataFolder());
        {
            QSettings services(m_session.dataFolder() + "/services.ini", QSettings::IniFormat);
            services.setValue("content/baseAddress", m_content.baseAddress());
        }
        // The web view trusts the stand-in's authority as a user would: in the home's own
        // certificate database.
        const QString nss = "sql:" + m_session.home() + "/.pki/nssdb";
        QDir().mkpath(m_session.home() + "/.pki/nssdb");
        ASSERT_EQ(QProcess::execute("certutil", {"-d", nss, "-N", "--empty-password"}), 0);
        ASSERT_EQ(QProcess::execute("certutil", {"-d", nss, "-A", "-t", "C,,", "-n", "print-stand-in",
                                                 "-i", m_service.certificates().caFile}),
                  0);

        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return log().contains("Project loaded"); }, 30000));
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        // The printable data of the program's version: no replacement models, so the
        // furniture is left out and the walls and floors print.
        const QRegularExpressionMatch version = QRegularExpression("INFO - Version ([^-\\s]+)").match(log());
        ASSERT_TRUE(version.hasMatch()) << log().toStdString();
        m_content.publish(version.captured(1));
    }

    QString log() { return m_session.output(); }
    // The stand-in answers the route with this page.
    void servePage(const QByteArray& route, const QByteArray& html)
    {
        m_service.route(route, [html](const auto&) {
            dmvtest::FakePrintService::Response page;
            page.body = html;
            page.headers = {"Content-Type: text/html; charset=utf-8"};
            return page;
        });
    }
    // The stand-in takes the route's requests and never answers them.
    void neverAnswer(const QByteArray& route)
    {
        m_service.route(route, [](const auto&) {
            dmvtest::FakePrintService::Response never;
            never.never = true;
            return never;
        });
    }
    bool waitForCall(const QString& call, int timeoutMs = 30000)
    {
        return dmvtest::waitFor([&] { return m_service.calls().contains(call); }, timeoutMs);
    }
    // From the tool bar's print button to the order's summary, as a new customer.
    void toSummary()
    {
        ASSERT_TRUE(m_session.click(m_window, "printButton"));
        ASSERT_TRUE(m_session.waitForControl("printOrderPanel").shown()) << log().toStdString();
        // The preview asks the price of what it shows at once.
        ASSERT_TRUE(m_session.waitForProperty("orderPrice", "text", QString::fromUtf8("Price: 42.50 \u20ac"), 60000))
            << m_session.property("orderPrice", "text").toStdString() << log().toStdString();
        EXPECT_TRUE(m_service.calls().contains("POST /v1/price"));
        m_session.screenshotWhen(screenshot("price"), [](const QImage& image) { return !image.isNull(); }, 2);

        ASSERT_TRUE(m_session.click(m_window, "orderStart"));
        ASSERT_TRUE(m_session.waitForControl("orderEmail").shown()) << log().toStdString();
        ASSERT_TRUE(m_session.typeInto(m_window, "orderEmail", print::kCustomerEmail));
        ASSERT_TRUE(m_session.typeInto(m_window, "orderFirstName", "Odile"));
        ASSERT_TRUE(m_session.typeInto(m_window, "orderName", "Quenneville"));
        ASSERT_TRUE(m_session.typeInto(m_window, "orderAddressMain", "14 rue des Tanneurs"));
        ASSERT_TRUE(m_session.typeInto(m_window, "orderPostCode", "49260"));
        ASSERT_TRUE(m_session.typeInto(m_window, "orderCity", "Montreuil-Bellay"));
        ASSERT_TRUE(m_session.typeInto(m_window, "orderPhone", "+33 6 71 28 94 05"));
        m_session.screenshotWhen(screenshot("address"), [](const QImage& image) { return !image.isNull(); }, 2);
        ASSERT_TRUE(m_session.click(m_window, "orderToSummary"));
        // A new customer: the account is made, then the address stored.
        ASSERT_TRUE(m_session.waitForControl("orderSummaryPrice", 30000).shown()) << log().toStdString();
        EXPECT_TRUE(m_service.calls().contains("POST /v1/user"));
        EXPECT_TRUE(m_service.calls().contains("POST /v1/address"));
        EXPECT_EQ(m_service.accounts.count(print::kCustomerEmail), 1u);
    }
    // The window's size in pixels.
    QSize windowSize()
    {
        const QRegularExpressionMatch m = QRegularExpression("Geometry: (\\d+)x(\\d+)")
                                              .match(m_session.run("xdotool", {"getwindowgeometry", QString::number(m_window)}));
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }

    QString screenshot(const char* name) const { return QDir::tempPath() + "/domovia-print-order-" + name + ".png"; }

    // A wall of the plan made as thick as typed (in metres), through its context panel.
    void thicknessOfAWall(const QString& metres)
    {
        const QImage plan = m_session.screenshotWhen(screenshot("wall-plan"),
                                                     [](const QImage& image) { return !wallFillPoint(image).isNull(); }, 20);
        const QPoint wall = wallFillPoint(plan);
        ASSERT_FALSE(wall.isNull()) << "no wall in the plan";
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(wall.x()),
                                  QString::number(wall.y()), "click", "1"});
        ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Wall"));
        ASSERT_TRUE(m_session.typeInto(m_window, "wallThicknessInput", metres));
        ASSERT_TRUE(m_session.keysTo(m_window, "wallThicknessInput", {"Return"}));
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.property("wallThicknessInput", "text") != metres; }, 10000))
            << "the thickness was not taken";
    }

    // The shown row of the preview's room list whose text names the room; -1 when none.
    int roomRow(const QString& room)
    {
        for (int row = 0; m_session.control("printRoomName" + QString::number(row)).shown(); ++row)
            if (m_session.property("printRoomName" + QString::number(row), "text").startsWith(room + " ("))
                return row;
        return -1;
    }
    // A window of the program's, other than the main one, by its title; 0 when none came.
    unsigned long windowTitled(const QString& title)
    {
        unsigned long found = 0;
        dmvtest::waitFor([&] {
            const QString out = m_session.run("timeout", {"5", "xdotool", "search", "--sync", "--name", title});
            for (const QString& id : out.split('\n', Qt::SkipEmptyParts))
                if (id.toULong() != m_window)
                    found = id.toULong();
            return found != 0;
        }, 30000);
        return found;
    }
    // One entry of a zip archive, "" when it has none.
    static QByteArray unzipped(const QByteArray& archive, const QString& entry)
    {
        QTemporaryDir folder;
        QFile file(folder.path() + "/archive.zip");
        if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
            return QByteArray();
        file.close();
        QProcess unzip;
        unzip.start("unzip", {"-p", file.fileName(), entry});
        unzip.waitForFinished(30000);
        return unzip.readAllStandardOutput();
    }
    QString dataFile(const char* name) const { return m_session.dataFolder() + "/" + name; }

    QTemporaryDir m_certificates;
    dmvtest::FakePrintService m_service;
    dmvtest::FakeContentServer m_content;
    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

} // namespace

TEST_F(PrintOrderSession, FromThePreviewToAPaidOrderThroughTheEmbeddedPaymentPage)
{
    ASSERT_NO_FATAL_FAILURE(toSummary());

    ASSERT_TRUE(m_session.click(m_window, "orderPay"));
    ASSERT_TRUE(waitForCall("PATCH /v1/order/555/upload", 120000)) << log().toStdString();
    ASSERT_TRUE(m_session.waitForControl("embeddedWebView", 30000).shown()) << log().toStdString();
    // The page loaded over HTTPS from the stand-in, its busy indicator off again.
    ASSERT_TRUE(waitForCall("GET /pay", 30000)) << log().toStdString();
    const QImage page = m_session.screenshotWhen(screenshot("payment"), showsPaymentButton, 30);
    ASSERT_TRUE(showsPaymentButton(page)) << log().toStdString();
    EXPECT_TRUE(m_session.waitForControlGone("orderBusy"));
    EXPECT_EQ(m_service.paymentPresses, 0);
    EXPECT_FALSE(m_session.control("orderCompleted").shown());

    // The view keeps its distances to the window's edges as the window grows.
    const QSize before = windowSize();
    ASSERT_TRUE(before.isValid());
    const QRect shown = m_session.control("embeddedWebView").rect;
    m_session.run("xdotool", {"windowsize", QString::number(m_window), QString::number(before.width() + 120),
                              QString::number(before.height() + 60)});
    ASSERT_TRUE(dmvtest::waitFor(
        [&] {
            const QRect now = m_session.control("embeddedWebView").rect;
            return now.topLeft() == shown.topLeft() && now.width() == shown.width() + 120
                   && now.height() == shown.height() + 60;
        },
        20000))
        << "before " << shown.width() << "x" << shown.height() << ", now "
        << m_session.control("embeddedWebView").rect.width() << "x" << m_session.control("embeddedWebView").rect.height();

    ASSERT_TRUE(m_session.click(m_window, "embeddedWebView"));
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_service.paymentPresses == 1; }, 30000)) << log().toStdString();
    // The page's word is checked with the service before the order shows as complete; the
    // page's own redirect runs in a software-drawn renderer, slow on a loaded machine.
    ASSERT_TRUE(m_session.waitForControl("orderCompleted", 90000).shown())
        << m_service.calls().join(", ").toStdString() << log().toStdString();
    const QStringList calls = m_service.calls();
    EXPECT_GT(calls.lastIndexOf("GET /v1/order/555"), calls.lastIndexOf("GET /pay/submit")) << calls.join(", ").toStdString();
    EXPECT_TRUE(m_session.waitForControlGone("embeddedWebView"));
    m_session.screenshotWhen(screenshot("completed"), [](const QImage& image) { return !image.isNull(); }, 2);

    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << log().toStdString();
    EXPECT_FALSE(log().contains(".qml:")) << log().toStdString();
}

// A print service whose answers never end, sent as fast as the connection takes them: the price
// the preview asks for at once ends in the notice that the service cannot be reached, and the
// program holds no more than a few blocks of what came.
TEST_F(PrintOrderSession, AServiceAnswerWithoutEndIsStoppedAndTheOrderScreenSaysSo)
{
    dmvtest::FloodServer flood(dmvtest::FloodServer::EBody::Chunked, m_service.certificates().serverCert,
                               m_service.certificates().serverKey);
    ASSERT_TRUE(flood.listening());
    {
        // Read again as the print preview opens.
        QSettings services(m_session.dataFolder() + "/services.ini", QSettings::IniFormat);
        services.setValue("print/apiHost", flood.url(QString()));
    }
    const dmvtest::PeakMemory memory(m_session.pid());
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printOrderPanel").shown()) << log().toStdString();
    ASSERT_TRUE(m_session.waitForProperty("orderGenericPopupText", "text",
                                          "The print service cannot be reached. Check the connection and try again.",
                                          60000))
        << m_session.property("orderGenericPopupText", "text").toStdString() << log().toStdString();
    EXPECT_LT(memory.growthBytes(), 64LL << 20);
    EXPECT_EQ(flood.connections(), utilities::FabZatWrapper::kMaxSessionAttempts);
    EXPECT_LT(flood.sentBytes(), flood.connections() * (24LL << 20));
    EXPECT_TRUE(log().contains("the answer is larger than 1048576 bytes"));
    EXPECT_TRUE(m_service.log().empty());
    m_session.screenshotWhen(screenshot("flood"), [](const QImage& image) { return !image.isNull(); }, 2);
    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << log().toStdString();
}

// Closing the window while the order goes up ends the program cleanly, the upload dropped.
TEST_F(PrintOrderSession, TheWindowClosedDuringTheUploadEndsTheProgramCleanly)
{
    ASSERT_NO_FATAL_FAILURE(toSummary());
    neverAnswer("PATCH /v1/order/555/upload");
    ASSERT_TRUE(m_session.click(m_window, "orderPay"));
    ASSERT_TRUE(waitForCall("PATCH /v1/order/555/upload", 120000)) << log().toStdString();
    EXPECT_TRUE(m_session.control("orderBusy").shown());
    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << log().toStdString();
    EXPECT_FALSE(log().contains(".qml:")) << log().toStdString();
}

// Closing the window while the payment page shows, and draws all the time, ends the program
// cleanly, every time: the web engine's threads are gone before the program's libraries are.
TEST_F(PrintOrderSession, TheWindowClosedOverAMovingPaymentPageEndsTheProgramCleanly)
{
    servePage("GET /pay", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                          "@keyframes turn { from { transform: rotate(0deg); } to { transform: rotate(360deg); } }"
                          "div { position:fixed; left:40%; top:40%; width:20vw; height:20vh; background:#f0f0f0;"
                          "animation: turn 0.5s linear infinite; }</style></head>"
                          "<body style=\"margin:0;background:#2f7d4f\"><div></div></body></html>");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // The program started again in the same home.
            m_window = m_session.startWithProject();
            ASSERT_NE(m_window, 0u) << log().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(toSummary());
        ASSERT_TRUE(m_session.click(m_window, "orderPay"));
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_service.calls().count("GET /pay") > round; }, 120000))
            << log().toStdString();
        const QImage page = m_session.screenshotWhen(screenshot("moving-payment"), showsPaymentButton, 30);
        ASSERT_TRUE(showsPaymentButton(page)) << log().toStdString();
        m_session.close(m_window);
        ASSERT_EQ(m_session.finish(), 0) << log().toStdString();
    }
    EXPECT_FALSE(log().contains(".qml:")) << log().toStdString();
}

// A payment page that is drawn but never ends loading (a picture of it never comes) is not
// taken for a page that never came: it stays, without a failure notice and without holding the
// order screen busy, past the time a silent page is given, and its button still ends the order.
TEST_F(PrintOrderSession, APaymentPageStillLoadingPastTheLoadTimeIsNotTakenForAFailure)
{
    const QByteArray stillThere = "GET /pay/still-there";
    servePage("GET /pay", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">"
                          "<img src=\"/pay/picture\" style=\"position:fixed;left:0;top:0;width:1px;height:1px\">"
                          "<form action=\"/pay/submit\" method=\"get\" style=\"margin:0\">"
                          "<button id=\"pay\" type=\"submit\" style=\"position:fixed;left:0;top:0;width:100vw;"
                          "height:100vh;background:#2f7d4f;color:white;border:0\">Pay</button></form><script>"
                          "setTimeout(function() { new Image().src = '/pay/still-there'; }, "
                          + QByteArray::number(qml::WebViewHost::kLoadTimeoutMs + 5000) + ");</script></body></html>");
    neverAnswer("GET /pay/picture");
    ASSERT_NO_FATAL_FAILURE(toSummary());
    ASSERT_TRUE(m_session.click(m_window, "orderPay"));
    ASSERT_TRUE(waitForCall("GET /pay", 120000)) << log().toStdString();
    // The page's own clock says when the time given to a silent page has passed.
    ASSERT_TRUE(waitForCall(stillThere, qml::WebViewHost::kLoadTimeoutMs + 120000)) << log().toStdString();
    EXPECT_FALSE(m_session.control("orderGenericPopupText").shown())
        << m_session.property("orderGenericPopupText", "text").toStdString();
    EXPECT_FALSE(log().contains("gave up waiting")) << log().toStdString();
    // The picture that never comes does not hold the order screen busy.
    EXPECT_TRUE(m_session.waitForControlGone("orderBusy"));
    EXPECT_TRUE(m_session.control("orderCheckPayment").enabled);
    const QImage page = m_session.screenshotWhen(screenshot("payment-still-loading"), showsPaymentButton, 30);
    ASSERT_TRUE(showsPaymentButton(page)) << log().toStdString();
    ASSERT_TRUE(m_session.click(m_window, "embeddedWebView"));
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_service.paymentPresses == 1; }, 30000)) << log().toStdString();
    ASSERT_TRUE(m_session.waitForControl("orderCompleted", 90000).shown())
        << m_service.calls().join(", ").toStdString() << log().toStdString();
    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << log().toStdString();
}

// The selection changed after its price is priced again before it can be ordered, the scale
// chosen in the preview is the order's, the address comes from a contact card picked in the
// file dialog, and the order goes out at the price of what it prints: one room, at the price of
// one room. The upload leaves no token behind; an order left unpaid can still be confirmed
// paid on the next visit of the preview.
TEST_F(PrintOrderSession, ARoomLeftOutIsPricedAgainBeforeTheOrderWhoseAddressComesFromAContactCard)
{
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printOrderPanel").shown()) << log().toStdString();
    ASSERT_TRUE(m_session.waitForProperty("orderPrice", "text", QString::fromUtf8("Price: 42.50 \u20ac"), 60000))
        << m_session.property("orderPrice", "text").toStdString() << log().toStdString();
    EXPECT_FALSE(m_session.control("orderRefreshPrice").shown());
    const QString sizeAt100 = m_session.property("orderDimensions", "text");

    // The living room left out: the price shown is no longer the price of the print.
    int livingRoom = -1;
    ASSERT_TRUE(dmvtest::waitFor([&] { return (livingRoom = roomRow("Living room")) >= 0; }, 20000));
    m_service.priceAnswer["totalAllWithStandardShipping"] = 31.25;
    ASSERT_TRUE(m_session.click(m_window, "printRoomCheck" + QString::number(livingRoom)));
    ASSERT_TRUE(m_session.waitForProperty("printRoomCheck" + QString::number(livingRoom), "checked", "false"));
    EXPECT_TRUE(m_session.waitForControl("orderRefreshPrice", 10000).shown()) << "the price is out of date";
    EXPECT_TRUE(dmvtest::waitFor([&] { return !m_session.control("orderStart").enabled; }, 10000))
        << "an out-of-date price cannot be ordered";
    m_session.screenshotWhen(screenshot("room-left-out"), [](const QImage& image) { return !image.isNull(); }, 2);
    ASSERT_TRUE(m_session.click(m_window, "orderRefreshPrice"));
    ASSERT_TRUE(m_session.waitForProperty("orderPrice", "text", QString::fromUtf8("Price: 31.25 \u20ac"), 60000))
        << m_session.property("orderPrice", "text").toStdString();
    EXPECT_TRUE(m_session.waitForControlGone("orderRefreshPrice"));
    EXPECT_TRUE(m_session.waitForControl("orderStart").shown());

    // The preview's scale is the order's: its size, its price, its button.
    const int pricesAt100 = m_service.calls().count("POST /v1/price");
    ASSERT_TRUE(m_session.click(m_window, "printScale50"));
    EXPECT_TRUE(m_session.waitForProperty("orderToggleScale", "text", "Print at 1/100"));
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_service.calls().count("POST /v1/price") == pricesAt100 + 1; }, 60000))
        << "no price was known at 1/50";
    EXPECT_TRUE(m_session.waitForProperty("orderPrice", "text", QString::fromUtf8("Price: 31.25 \u20ac"), 60000));
    EXPECT_TRUE(dmvtest::waitFor([&] {
        const QString size = m_session.property("orderDimensions", "text");
        return !size.isEmpty() && size != sizeAt100;
    }, 10000)) << m_session.property("orderDimensions", "text").toStdString();
    m_session.screenshotWhen(screenshot("scale-50"), [](const QImage& image) { return !image.isNull(); }, 2);
    ASSERT_TRUE(m_session.click(m_window, "printScale100"));
    EXPECT_TRUE(m_session.waitForProperty("orderToggleScale", "text", "Print at 1/50"));
    EXPECT_TRUE(m_session.waitForProperty("orderDimensions", "text", sizeAt100));
    ASSERT_TRUE(m_session.waitForControl("orderStart").shown());
    EXPECT_FALSE(m_session.control("orderRefreshPrice").shown());

    // The address from a contact card, picked in the file dialog by typing its path.
    const QString card = m_session.home() + "/odile.vcf";
    ProgramSession::write(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Quenneville;Odile;;;\r\nFN:Odile Quenneville\r\n"
                                "EMAIL:" + print::kCustomerEmail.toUtf8() + "\r\nTEL:+32 2 511 27 40\r\n"
                                "ADR:;;12 rue Haute;Bruxelles;;1000;Belgium\r\nEND:VCARD\r\n");
    ASSERT_TRUE(m_session.click(m_window, "orderStart"));
    ASSERT_TRUE(m_session.waitForControl("orderEmail").shown()) << log().toStdString();
    ASSERT_TRUE(m_session.click(m_window, "orderPickContact"));
    const unsigned long dialog = windowTitled("Take the address from a contact card");
    ASSERT_NE(dialog, 0u) << "no file dialog opened";
    m_session.screenshotWhen(screenshot("contact-dialog"), [](const QImage& image) { return !image.isNull(); }, 2);
    const QString id = QString::number(dialog);
    m_session.run("xdotool", {"type", "--window", id, "--delay", "20", card});
    m_session.run("xdotool", {"key", "--window", id, "Return"});
    EXPECT_TRUE(m_session.waitForProperty("orderCity", "text", "Bruxelles")) << log().toStdString();
    EXPECT_TRUE(m_session.waitForProperty("orderAddressMain", "text", "12 rue Haute"));
    EXPECT_TRUE(m_session.waitForProperty("orderPostCode", "text", "1000"));
    EXPECT_TRUE(m_session.waitForProperty("orderName", "text", "Quenneville"));
    EXPECT_TRUE(m_session.waitForProperty("orderFirstName", "text", "Odile"));
    EXPECT_TRUE(m_session.waitForProperty("orderPhone", "text", "+32 2 511 27 40"));
    EXPECT_TRUE(m_session.waitForProperty("orderEmail", "text", print::kCustomerEmail));
    EXPECT_TRUE(m_session.waitForProperty("orderCountryChoice", "displayText", "Country: Belgique"));
    m_session.screenshotWhen(screenshot("contact-address"), [](const QImage& image) { return !image.isNull(); }, 2);

    // Another country is priced for before the summary shows.
    ASSERT_TRUE(m_session.click(m_window, "orderToSummary"));
    ASSERT_TRUE(m_session.waitForControl("orderSummaryPrice", 60000).shown()) << log().toStdString();
    const std::vector<dmvtest::FakePrintService::Request> prices = m_service.requests("POST /v1/price");
    ASSERT_FALSE(prices.empty());
    EXPECT_EQ(dmvtest::multipartValue(prices.back().body, "countryCode"), "BE");
    ASSERT_TRUE(m_session.click(m_window, "orderPay"));
    ASSERT_TRUE(waitForCall("PATCH /v1/order/555/upload", 120000)) << log().toStdString();
    const std::vector<dmvtest::FakePrintService::Request> orders = m_service.requests("POST /v1/order");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(dmvtest::formValue(orders[0].body, "order[totalAll]"), "31.25");
    // What goes up prints the one room priced.
    const std::vector<dmvtest::FakePrintService::Request> uploads = m_service.requests("PATCH /v1/order/555/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const QByteArray archive = QByteArray::fromBase64(dmvtest::formValue(uploads[0].body, "order[file]").toLatin1());
    const QByteArray model = unzipped(unzipped(archive, "export_line.zip"), "export.obj");
    ASSERT_FALSE(model.isEmpty());
    EXPECT_FALSE(model.contains("\no Living_room\n"));
    EXPECT_TRUE(model.contains("\no Bedroom\n")) << model.left(400).toStdString();
    // The upload token does not stay on disk.
    EXPECT_TRUE(dmvtest::waitFor([&] { return !QFile::exists(dataFile("export_request")); }, 20000));

    // Away from the preview and back before paying: the order can still be confirmed paid.
    ASSERT_TRUE(m_session.waitForControl("orderCheckPayment", 30000).shown());
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControlGone("printOrderPanel"));
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printOrderPanel").shown());
    // The new visit shows nothing of the last one's export.
    EXPECT_FALSE(m_session.property("printStatus", "text").startsWith("Written"))
        << m_session.property("printStatus", "text").toStdString();
    m_service.orderStateCode = 2;
    ASSERT_TRUE(m_session.click(m_window, "orderCheckPendingPayment")) << log().toStdString();
    EXPECT_TRUE(m_session.waitForControl("orderCompleted", 30000).shown())
        << m_service.calls().join(", ").toStdString();
    m_session.screenshotWhen(screenshot("paid-later"), [](const QImage& image) { return !image.isNull(); }, 2);

    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << log().toStdString();
    EXPECT_FALSE(log().contains(".qml:")) << log().toStdString();
}

// A wall too thin to print holds the order back, said on both panels; made thick enough in the
// plan before the next visit, it holds that visit back no more.
TEST_F(PrintOrderSession, AWallThickenedInThePlanNoLongerHoldsTheNextVisitBack)
{
    ASSERT_NO_FATAL_FAILURE(thicknessOfAWall("0.05"));
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForProperty("orderPrice", "text", QString::fromUtf8("Price: 42.50 \u20ac"), 60000))
        << log().toStdString();
    EXPECT_TRUE(dmvtest::waitFor(
        [&] { return m_session.property("printNotices", "text").contains("thinner than 9 cm"); }, 20000))
        << m_session.property("printNotices", "text").toStdString();
    ASSERT_TRUE(m_session.click(m_window, "orderStart"));
    EXPECT_TRUE(m_session.waitForControl("orderWallsTooThin").shown());
    EXPECT_FALSE(m_session.control("orderEmail").shown());
    m_session.screenshotWhen(screenshot("thin-wall"), [](const QImage& image) { return !image.isNull(); }, 2);

    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControlGone("printOrderPanel"));
    ASSERT_NO_FATAL_FAILURE(thicknessOfAWall("0.2"));
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printExportButton", 60000).shown()) << log().toStdString();
    ASSERT_TRUE(m_session.waitForProperty("orderPrice", "text", QString::fromUtf8("Price: 42.50 \u20ac"), 60000));
    EXPECT_FALSE(m_session.control("printNotices").shown()) << m_session.property("printNotices", "text").toStdString();
    ASSERT_TRUE(m_session.click(m_window, "orderStart"));
    EXPECT_TRUE(m_session.waitForControl("orderEmail", 30000).shown()) << log().toStdString();
    EXPECT_FALSE(m_session.control("orderWallsTooThin").shown());
    m_session.screenshotWhen(screenshot("thick-again"), [](const QImage& image) { return !image.isNull(); }, 2);

    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << log().toStdString();
    EXPECT_FALSE(log().contains(".qml:")) << log().toStdString();
}
