// The interface's gallery objects relay the one client's signals, once per connecting call,
// and only on the objects that connected.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

#include "GUI_QML/GalleryManagerWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Utilities/GalleryManager.h"
#include "support/FakeHttpServer.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::FakeHttpServer;
using qml::GalleryManagerWrapper;

// Sets up a gallery client that talks to a local fake server, with its folders in a scratch
// directory. The order matters: the platform object provides the storage path, the settings file
// is written there, and only then is the client made. The tests create their wrappers without
// handing them the client.
class GalleryWrapperTest : public ::testing::Test {
protected:
    GalleryWrapperTest()
    {
        platform::PlatformSpecificationsQtPlatforms::Locations l;
        l.tempRoot = scratch.file("tmp");
        l.dataFolder = scratch.file("data");
        l.homeFolder = scratch.file("home");
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        QSettings services(QString::fromStdString(platformObject->getInternalStoragePath()) + "/services.ini",
                           QSettings::IniFormat);
        services.setValue("gallery/baseAddress", server.url("sharephoto/"));
        services.setValue("gallery/salt", "01234567890123456789");
        // Writes the file now: QSettings may otherwise hold the values back, and this object is
        // still alive when the client is created.
        services.sync();
        // The handler reads the member at each request, so a test changes the answer just by
        // assigning response before it makes its call.
        server.handler = [this](const FakeHttpServer::Request&) { return response; };
        gallery = std::make_unique<utilities::GalleryManager>();
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    FakeHttpServer server;
    FakeHttpServer::Response response{200, R"({"connect":"OK"})"};
    // Declared last so that it is destroyed first, while the server, the platform object and the
    // scratch folder still exist.
    std::unique_ptr<utilities::GalleryManager> gallery;
};

TEST_F(GalleryWrapperTest, OnlyTheObjectThatLoggedInHearsTheAnswer)
{
    GalleryManagerWrapper asking;
    GalleryManagerWrapper other;
    QSignalSpy heard(&asking, &GalleryManagerWrapper::userRegistered);
    QSignalSpy notHeard(&other, &GalleryManagerWrapper::userRegistered);
    EXPECT_FALSE(other.isUserRegistered());
    asking.logUser("someone", "pw");
    ASSERT_TRUE(heard.wait(5000));
    ASSERT_EQ(heard.count(), 1);
    EXPECT_TRUE(heard.at(0).value(0).toBool());
    // Checked after the other spy has heard the answer; any earlier, a count of 0 would prove
    // nothing.
    EXPECT_EQ(notHeard.count(), 0);
    // The state is the one client's: every object sees it.
    EXPECT_TRUE(other.isUserRegistered());
    // Reset through the object that did not log in, to show that the state is shared in this
    // direction too.
    other.resetUser();
    EXPECT_FALSE(asking.isUserRegistered());
}

// Three calls lead to a single request, yet its one failure is reported twice, because the
// connections add up on the same wrapper. All the calls are made before the wait, so the
// connections are in place when the answer is relayed.
TEST_F(GalleryWrapperTest, EachConnectingCallRelaysAnErrorOnceMore)
{
    response = {500, "down"};
    GalleryManagerWrapper wrapper;
    QSignalSpy errors(&wrapper, &GalleryManagerWrapper::requestError);
    QSignalSpy steam(&wrapper, &GalleryManagerWrapper::steamImagesSent);
    wrapper.logUser("someone", "pw");
    wrapper.sendImages(); // nothing to publish: only the connections are made
    wrapper.steamSendImages();
    ASSERT_TRUE(dmvtest::waitFor([&] { return errors.count() >= 2; }));
    // Gives a surplus third report the chance to arrive before the exact count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.at(0).value(0).toInt(), errors.at(1).value(0).toInt());
    // The two reports carry the same code, and it must not be 0, which is also what a value that
    // is not a number would convert to.
    EXPECT_NE(errors.at(0).value(0).toInt(), 0);
    EXPECT_EQ(steam.count(), 0);
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(GalleryWrapperTest, TheInterfaceSeesTheRelayedSignals)
{
    // Has to come before the component is created, or its import of GalleryManager would not
    // resolve.
    qml::registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The handler uses the signal's argument by its name, result, so renaming that parameter
    // breaks QML code like this. The counter tells an answer of false from no answer yet.
    component.setData("import QtQuick 2.15\nimport GalleryManager 1.0\n"
                      "GalleryManager { property bool answer: false; property int answers: 0\n"
                      "  onUserRegistered: { answer = result; answers += 1 } }",
                      QUrl());
    // The caller owns what create() returns; declared after the engine and the component, the
    // object is destroyed before them.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    // Called by name through the meta-object, as the type is known here only as a QObject; the
    // method name and argument types must match the declared ones.
    QMetaObject::invokeMethod(object.get(), "logUser", Q_ARG(QString, "someone"), Q_ARG(QString, "pw"));
    ASSERT_TRUE(dmvtest::waitFor([&] { return object->property("answers").toInt() == 1; }));
    EXPECT_TRUE(object->property("answer").toBool());
}

} // namespace
