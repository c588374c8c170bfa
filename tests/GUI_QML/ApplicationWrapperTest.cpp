// The application object's texts as QML reads them, without a window.
#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/QtText.h"
#include "support/EditorFixture.h"

namespace {

struct HistoryList {
    const char* property;
    void (core::SceneManager::*add)(const std::string&);
};

const HistoryList kHistories[] = {{"materialHistory", &core::SceneManager::addMaterialToHistory},
                                  {"objectHistory", &core::SceneManager::addObjectToHistory},
                                  {"joineryHistory", &core::SceneManager::addJoineryToHistory}};

// One stored name, the text QML shows for it and the bytes the core gets back from QML.
struct StoredName {
    std::string stored;
    QString shown;
    std::string back;
};

std::vector<StoredName> storedNames()
{
    return {
        {"Chair_01", QStringLiteral("Chair_01"), "Chair_01"},
        {"mat\xc3\xa9riau \xc3\xa9t\xc3\xa9", QString::fromUtf8("matériau été"), "mat\xc3\xa9riau \xc3\xa9t\xc3\xa9"},
        {"\xd0\x9a\xd1\x80\xd0\xb5\xd1\x81\xd0\xbb\xd0\xbe", QString::fromUtf8("Кресло"),
         "\xd0\x9a\xd1\x80\xd0\xb5\xd1\x81\xd0\xbb\xd0\xbe"},
        // A leading byte-order mark is part of the name, not a header to drop.
        {"\xef\xbb\xbftable", QChar(0xFEFF) + QStringLiteral("table"), "\xef\xbb\xbftable"},
        // Older files may hold Latin-1: read so, the name shows and comes back as UTF-8.
        {"caf\xe9 cr\xe8me", QString::fromUtf8("café crème"), "caf\xc3\xa9 cr\xc3\xa8me"},
        // A UTF-8 sequence cut at the end is not UTF-8 either.
        {"lampe \xc3", QString::fromUtf8("lampe Ã"), "lampe \xc3\x83"},
        {"", QString(), ""},
    };
}

TEST(ApplicationWrapperTexts, HistoryNamesReachQmlAndComeBackUnchanged)
{
    dmvtest::Editor editor;
    core::SceneManager scene(editor.context);
    int argc = 1;
    char name[] = "domovia";
    char* argv[] = {name, nullptr};
    qml::ApplicationWrapper wrapper(argc, argv);
    const std::vector<StoredName> names = storedNames();
    for (const HistoryList& history : kHistories) {
        SCOPED_TRACE(history.property);
        EXPECT_TRUE(wrapper.property(history.property).toStringList().isEmpty());
        // Newest first, as the core keeps them.
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            (scene.*history.add)(it->stored);
        const QStringList shown = wrapper.property(history.property).toStringList();
        ASSERT_EQ(shown.size(), static_cast<int>(names.size()));
        for (int i = 0; i < shown.size(); ++i) {
            const StoredName& expected = names[static_cast<std::size_t>(i)];
            EXPECT_EQ(shown[i], expected.shown) << i;
            EXPECT_EQ(qml::toUtf8(shown[i]), expected.back) << i;
        }
    }
}

// The gallery's account pages are opened in the browser: HTTPS, the service settings' own, and
// a plain-HTTP address given there is not used.
TEST(ApplicationWrapperTexts, TheGalleryLinksAreHttpsFromTheServiceSettings)
{
    dmvtest::ScratchDir scratch;
    platform::PlatformSpecificationsQtPlatforms platform(dmvtest::scratchLocations(scratch));
    platform.init();
    int argc = 1;
    char name[] = "domovia";
    char* argv[] = {name, nullptr};
    qml::ApplicationWrapper wrapper(argc, argv);
    EXPECT_TRUE(wrapper.getGalleryRegisterUrl().startsWith("https://")) << wrapper.getGalleryRegisterUrl().toStdString();
    EXPECT_TRUE(wrapper.getGalleryForgotPwdUrl().startsWith("https://")) << wrapper.getGalleryForgotPwdUrl().toStdString();

    const struct {
        const char* given;
        const char* used;
    } cases[] = {{"https://photos.example/join", "https://photos.example/join"},
                 {"http://photos.example/join", ""},
                 {"http://127.0.0.1:8080/join", "http://127.0.0.1:8080/join"}};
    for (const auto& c : cases) {
        QSettings services(QString::fromStdString(platform.getInternalStoragePath()) + "/services.ini",
                           QSettings::IniFormat);
        services.setValue("gallery/registerUrl", c.given);
        services.setValue("gallery/forgotPasswordUrl", c.given);
        services.sync();
        EXPECT_EQ(wrapper.getGalleryRegisterUrl(), c.used) << c.given;
        EXPECT_EQ(wrapper.getGalleryForgotPwdUrl(), c.used) << c.given;
    }
}

} // namespace
