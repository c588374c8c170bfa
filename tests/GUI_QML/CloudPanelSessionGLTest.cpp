// The cloud and gallery panel in the real program, driven with real clicks and keys on its
// controls, found by name: opened from the project library, a gallery login goes to the service
// set in the user's services file and is kept for the owner only, without the password.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSettings>

#include "GUI_QML/ProgramSession.h"
#include "Platform/FileHelper.h"
#include "support/FakeHttpServer.h"
#include "support/FloodServer.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::FakeHttpServer;
using dmvtest::ProgramSession;

class CloudPanelSession : public ::testing::Test {
protected:
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    void type(const QString& field, const QString& text)
    {
        ASSERT_TRUE(m_session.typeInto(m_window, field, text)) << field.toStdString();
    }
    QImage shot(const QString& name)
    {
        const QImage image = m_session.screenshot();
        image.save(QDir::tempPath() + "/domovia-cloud-" + name + ".png");
        return image;
    }

    void startWith(const QMap<QString, QString>& settings)
    {
        QDir().mkpath(m_session.dataFolder());
        {
            QSettings services(m_session.dataFolder() + "/services.ini", QSettings::IniFormat);
            for (auto it = settings.begin(); it != settings.end(); ++it)
                services.setValue(it.key(), it.value());
        }
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000));
        // The start-up project opens under the busy cover, which takes the clicks until it goes.
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 20000));
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        click("projectsButton");
        click("cloudButton");
        ASSERT_TRUE(m_session.waitForControl("cloudPanel").shown());
    }
    void finish()
    {
        m_session.close(m_window);
        ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
        EXPECT_FALSE(m_session.output().contains(".qml:")) << m_session.output().toStdString();
    }
    int projectFolders() const
    {
        return QDir(m_session.dataFolder() + "/projects").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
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
    startWith({{"gallery/baseAddress", m_server.url("sharephoto/")}, {"gallery/salt", "01234567890123456789"}});
    // The panel over the library, below its head.
    const QRect panel = m_session.control("cloudPanel").rect;
    EXPECT_GT(panel.top(), m_session.control("projectsButton").rect.bottom());
    shot("panel");

    type("galleryLoginFieldInput", "someone");
    type("galleryPasswordFieldInput", "s3cret");
    click("galleryLogInButton");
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
    // Logged in: the panel offers to publish (there is no screenshot yet) instead of the login fields.
    EXPECT_TRUE(m_session.waitForControl("galleryPublishButton", 10000, 0, false).shown());
    EXPECT_FALSE(m_session.control("galleryLogInButton").shown());
    shot("logged-in");

    finish();
}

// A gallery whose answer to a login announces two gigabytes, then one whose answer never ends,
// each sent as fast as the connection takes it: the panel says the gallery could not be reached,
// the program holds no more than a few blocks of either, and no login is kept.
TEST_F(CloudPanelSession, AGalleryAnswerWithoutEndIsStoppedAndThePanelSaysSo)
{
    using Flood = dmvtest::FloodServer;
    Flood announced(Flood::EBody::Announced);
    Flood chunked(Flood::EBody::Chunked);
    ASSERT_TRUE(announced.listening() && chunked.listening());
    startWith({{"gallery/baseAddress", announced.url("sharephoto/")}, {"gallery/salt", "01234567890123456789"}});
    const QString failed = QStringLiteral("The gallery could not be reached.");
    const QString stopped = QStringLiteral("the answer is larger than 1048576 bytes");
    type("galleryLoginFieldInput", "someone");
    type("galleryPasswordFieldInput", "s3cret");
    int round = 0;
    for (Flood* flood : {&announced, &chunked}) {
        {
            // Read again for each request.
            QSettings services(m_session.dataFolder() + "/services.ini", QSettings::IniFormat);
            services.setValue("gallery/baseAddress", flood->url("sharephoto/"));
        }
        const dmvtest::PeakMemory memory(m_session.pid());
        click("galleryLogInButton");
        ++round;
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().count(stopped) == round; }, 20000))
            << m_session.output().toStdString();
        ASSERT_TRUE(m_session.waitForProperty("galleryStatusText", "text", failed))
            << m_session.property("galleryStatusText", "text").toStdString();
        EXPECT_EQ(flood->connections(), 1);
        EXPECT_LT(memory.growthBytes(), 64LL << 20);
        EXPECT_LT(flood->sentBytes(), 24LL << 20);
        EXPECT_TRUE(m_session.control("galleryLogInButton").shown());
    }
    EXPECT_FALSE(QFile::exists(m_session.dataFolder() + "/gallery.dat"));
    shot("gallery-flood");
    finish();
}

TEST_F(CloudPanelSession, AConnectedAccountListsItsArchiveAndImportsIt)
{
    const std::string folder = dmvtest::sourcePath("Resources/Projects/Allterran/0");
    const std::string archivePath = m_session.root().toStdString() + "/fixture.dmva";
    ASSERT_TRUE(platform::FileHelper::zipDirectory(archivePath, folder, ""));
    QFile archiveFile(QString::fromStdString(archivePath));
    ASSERT_TRUE(archiveFile.open(QIODevice::ReadOnly));
    const QByteArray archive = archiveFile.readAll();
    const QByteArray token = "tok-session-secret";
    m_server.handler = [&](const FakeHttpServer::Request& r) {
        if (r.path() == "/oauth2/token")
            return r.body.contains("code=good-code") ? FakeHttpServer::Response{200, "{\"access_token\":\"" + token + "\"}"}
                                                     : FakeHttpServer::Response{400, "{}"};
        if (r.headers.value("authorization") != "Bearer " + token)
            return FakeHttpServer::Response{401, ""};
        if (r.path() == "/2/files/list_folder")
            return FakeHttpServer::Response{200, R"({"entries":[{"name":"Maison_2017_05_05_12_59_07_042.dmva"}],"has_more":false})"};
        if (r.path() == "/2/files/download")
            return FakeHttpServer::Response{200, archive};
        return FakeHttpServer::Response{404, ""};
    };
    startWith({{"cloud/webHost", m_server.url()}, {"cloud/apiHost", m_server.url()},
               {"cloud/contentHost", m_server.url()}, {"cloud/appKey", "key123"}});
    shot("cloud-panel");
    type("cloudCodeFieldInput", "good-code");
    click("cloudConnectButton");
    // The program waits for the service: answer until the listing has fetched the archive.
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_server.to("files/download").size() == 1; }, 15000))
        << m_session.output().toStdString();
    // The archive's row takes its import once the archive is there.
    ASSERT_TRUE(m_session.waitForControl("cloudImportButton").shown());
    shot("cloud-listed");
    const int before = projectFolders();
    click("cloudImportButton");
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_server.to("files/download").size() == 2; }, 15000));
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project imported"); }, 15000))
        << m_session.output().toStdString();
    EXPECT_EQ(projectFolders(), before + 1);
    QFile tokens(m_session.dataFolder() + "/dropbox_tokens.dat");
    EXPECT_TRUE(tokens.exists());
    EXPECT_EQ(tokens.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(m_session.output().contains(token));
    EXPECT_FALSE(m_session.output().contains("good-code"));
    shot("cloud-imported");
    finish();
}

} // namespace
