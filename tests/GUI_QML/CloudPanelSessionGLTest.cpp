// The cloud and gallery panel in the real program, driven with real clicks and keys: opened
// from the project library, a gallery login goes to the service set in the user's services
// file and is kept for the owner only, without the password.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QThread>

#include "GUI_QML/ProgramSession.h"
#include "support/FakeHttpServer.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::FakeHttpServer;
using dmvtest::ProgramSession;

const QPoint kProjectsButton(44, 24);
const QPoint kCloudButton(770, 28);
const QPoint kLoginField(322, 279);
const QPoint kPasswordField(509, 279);
const QPoint kLogInButton(636, 279);
const QColor kLibraryColour("#f2f4f7");

class CloudPanelSession : public ::testing::Test {
protected:
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
        QThread::msleep(500);
    }
    void type(const QString& text)
    {
        m_session.run("xdotool", {"type", "--window", QString::number(m_window), "--delay", "20", text});
        QThread::msleep(300);
    }
    QImage shot(const QString& name)
    {
        const QImage image = m_session.screenshot();
        image.save(QDir::tempPath() + "/domovia-cloud-" + name + ".png");
        return image;
    }

    FakeHttpServer m_server;
    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(CloudPanelSession, AGalleryLoginFromThePanelIsCheckedAndKeptWithoutThePassword)
{
    m_server.handler = [](const FakeHttpServer::Request& r) {
        if (r.query().contains("command=checkuser"))
            return FakeHttpServer::Response{200, R"({"connect":"OK"})"};
        return FakeHttpServer::Response{200, "[]"};
    };
    QDir().mkpath(m_session.dataFolder());
    {
        QSettings services(m_session.dataFolder() + "/services.ini", QSettings::IniFormat);
        services.setValue("gallery/baseAddress", m_server.url("sharephoto/"));
        services.setValue("gallery/salt", "01234567890123456789");
    }
    m_session.start();
    m_window = m_session.window();
    ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000));
    QThread::msleep(400);

    click(kProjectsButton);
    ASSERT_TRUE(dmvtest::waitFor([&] { return shot("library").pixelColor(500, 400) == kLibraryColour; }, 5000));
    click(kCloudButton);
    const QImage panel = shot("panel");
    // The white panel over the library's grey, below its head.
    EXPECT_EQ(panel.pixelColor(230, 90), QColor("#ffffff"));
    EXPECT_EQ(panel.pixelColor(205, 300), kLibraryColour);

    click(kLoginField);
    type("someone");
    click(kPasswordField);
    type("s3cret");
    click(kLogInButton);
    ASSERT_TRUE(dmvtest::waitFor([&] { return !m_server.to("api.php").empty(); }, 10000))
        << m_session.output().toStdString();
    const QString loginFile = m_session.dataFolder() + "/gallery.dat";
    ASSERT_TRUE(dmvtest::waitFor([&] { return QFile::exists(loginFile); }, 10000));
    EXPECT_TRUE(m_server.to("api.php").front().query().startsWith("login=someone&password="));
    QFile file(loginFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("someone"));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(m_session.output().contains("s3cret"));
    // Logged in: the panel offers to publish instead of the login fields.
    QThread::msleep(500);
    shot("logged-in");

    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
    EXPECT_FALSE(m_session.output().contains(".qml:")) << m_session.output().toStdString();
}

} // namespace
