/*
 * Runs the object and material wrapper against small CSV tables and picture files that the fixture
 * writes before loading a catalogue from them. The wrapper is never handed that catalogue, so its
 * answers follow whichever one is alive at the time of the call. Each view it returns to C++
 * belongs to the caller, and the tests delete it themselves, while views in a list returned to a
 * script are freed by the engine's collector. The expected lists fix the sort order, the treatment
 * of unknown and repeated ids, and which of catalogue and pictures wins.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>

#include "Core/Catalogue/DatabaseManager.h"
#include "GUI_QML/ObjectsDBWrapper.h"
#include "GUI_QML/SmallTypes.h"
#include "support/CatalogueFixture.h"
#include "support/ProjectLibraryFixture.h"

using core::DatabaseManager;
using qml::MaterialProperties;
using qml::ObjectProperties;

namespace {

class ObjectsDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders must exist before the tables are written, and the tables before
        // loadCatalogue reads them.
        f.load(false);
        const std::string db = f.resources() + "/Database";
        QDir().mkpath(QString::fromStdString(db));
        // Object a is written first but has order 1, and b has order 0, so a list in file order
        // would differ from the sorted one. Columns 17 and 19 hold two brands for a, which the
        // language chosen at load picks between.
        dmvtest::writeTable(db + "/objects.csv", 38,
                            {dmvtest::objectRow("a", "C", 1, "Chaise", {{17, "Maker"}, {19, "Hant maker"}, {20, "https://x"}}),
                             dmvtest::objectRow("b", "C", 0, "Banc")});
        dmvtest::writeTable(db + "/categories.csv", 20, {dmvtest::categoryRow("C", "root", 0, "Chairs")});
        dmvtest::writeTable(db + "/materials.csv", 5, {dmvtest::materialRow("m", "C", 0), dmvtest::materialRow("A", "C", 1)});
        loadCatalogue("en");
        // mkpath makes e.png a folder, not a file. It gives the imported pictures a place to be
        // written and checks that a folder with a picture's suffix is not listed.
        QDir().mkpath(QString::fromStdString(f.library->getImportedTexturesPath() + "/e.png"));
    }
    void loadCatalogue(const std::string& language)
    {
        // The old catalogue is destroyed before the new one is constructed; assigning alone would
        // keep both alive for a moment.
        catalogue.reset();
        catalogue = std::make_unique<DatabaseManager>();
        catalogue->load(f.resources() + "/Database", language);
    }
    void picture(const std::string& name)
    {
        // The content is no real image, so listing has to work from the file's name alone.
        dmvtest::writeText(f.library->getImportedTexturesPath() + "/" + name, "pixels");
    }
    // Uses up the list: each view is deleted once its id is read, so the caller must not touch the
    // views afterwards. A list holding the same pointer twice would be deleted twice.
    static std::vector<std::string> idsOf(const QList<QObject*>& views)
    {
        std::vector<std::string> ids;
        for (QObject* view : views) {
            ids.push_back(view->property("id").toString().toStdString());
            delete view;
        }
        return ids;
    }

    // Members are destroyed in reverse order: the wrapper first, then the catalogue, and last the
    // library with the files both rely on.
    dmvtest::LibraryFixture f;
    std::unique_ptr<DatabaseManager> catalogue;
    qml::ObjectsDBWrapper wrapper;
};

} // namespace

TEST_F(ObjectsDBTest, ViewsCarryTheirRecordsValues)
{
    std::unique_ptr<QObject> view(wrapper.getObjectById("a"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("title").toString(), "Chaise");
    EXPECT_EQ(view->property("brand").toString(), "Maker");
    EXPECT_EQ(view->property("modelPath").toString(), "Database/Models/a.mod");
    // The double slash is part of the expected text, since paths are compared as strings and not
    // normalised.
    EXPECT_EQ(view->property("thumbnail").toString(),
              QString::fromStdString(f.resources() + "//Database/Icon@2x/a_preview@2x.webp"));
    EXPECT_EQ(view->property("constraintType").toInt(), 1);
    EXPECT_EQ(view->property("category").toString(), "C");
    EXPECT_EQ(view->property("weblink").toString(), "https://x");
    EXPECT_EQ(view->property("locatedDimensions").toString(), "") << "no model file";
    EXPECT_EQ(wrapper.getObjectById("zzz"), nullptr);

    const QList<QObject*> categories = wrapper.getSubCategories("root");
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0]->property("thumbnail").toString(), "browser_cButton.svg");
    EXPECT_EQ(categories[0]->property("title").toString(), "Chairs");
    qDeleteAll(categories);
    EXPECT_EQ(idsOf(wrapper.getObjects("C")), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(idsOf(wrapper.getObjectsBySearch("CHAISE", "C")), std::vector<std::string>{"a"});
    // An unknown id is skipped without leaving a null, and a repeated id gives a second, separate
    // view.
    EXPECT_EQ(idsOf(wrapper.getObjectsByIds({"a", "missing", "a"})), (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(wrapper.getObjectsByIds({}).isEmpty());
    loadCatalogue("zh-Hant");
    view.reset(wrapper.getObjectById("a"));
    EXPECT_EQ(view->property("brand").toString(), "Hant maker");
}

// Every list a script asks for is the script engine's to free once no script holds it; what a
// drag still carries then reads as nothing rather than a freed view.
TEST_F(ObjectsDBTest, ListsHandedToScriptsAreFreedWithTheirLastReference)
{
    // Without a picture the imported lists would be empty and fail the length check below.
    picture("p.png");
    QQmlEngine engine;
    // The wrapper is a fixture member and the drag a local, so the collector must not delete them;
    // newQObject would otherwise give them to the script engine.
    QQmlEngine::setObjectOwnership(&wrapper, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty("db", engine.newQObject(&wrapper));
    qml::DragData drag;
    QQmlEngine::setObjectOwnership(&drag, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty("drag", engine.newQObject(&drag));
    const char* const calls[] = {"db.getSubCategories('root')", "db.getObjects('C')", "db.getObjectsBySearch('a', 'C')",
                                 "db.getObjectsByIds(['a', 'b'])", "db.getMaterials('C')",
                                 "db.getMaterialsBySearch('a', 'C')", "db.getMaterialsByIds(['m', 'p.png'])",
                                 "db.getImportedMaterials()", "db.getImportedMaterialsByIds(['p.png'])"};
    for (const char* call : calls) {
        // A QPointer turns null when its object is deleted, so these can be checked after the
        // views are gone.
        std::vector<QPointer<QObject>> views;
        {
            // The function keeps the list in a local variable, so the returned QJSValue is its
            // only lasting holder, and it goes at the end of this block, before the collection.
            QJSValue list = engine.evaluate(QString("(function() { var l = %1; drag.data = l[0]; return l; })()").arg(call));
            ASSERT_TRUE(list.isArray()) << call << ": " << list.toString().toStdString();
            const int length = list.property("length").toInt();
            ASSERT_GT(length, 0) << call;
            for (int i = 0; i < length; ++i)
                views.emplace_back(list.property(static_cast<quint32>(i)).toQObject());
            EXPECT_EQ(drag.data(), views.front().data()) << call;
        }
        engine.collectGarbage();
        // No event loop runs here, so deletions the collector posted for later have to be
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QObject>& view : views)
            EXPECT_TRUE(view.isNull()) << call << " left a view alive";
        EXPECT_EQ(drag.data(), nullptr) << call;
    }
}

TEST_F(ObjectsDBTest, OverlayColoursAreTruncatedAndNoneIsWhite)
{
    DatabaseManager::MaterialInformation record;
    record.id = "paint";
    MaterialProperties plain(record);
    EXPECT_EQ(plain.overlayColor(), QColor(255, 255, 255, 255));
    EXPECT_EQ(plain.overlayColorIndexes(), QPoint(-1, -1));
    EXPECT_EQ(plain.fileName(), QString::fromStdString(f.resources() + "//Database/TexturesThumbnails/paint.webp"));
    // Fractions are cut off, not rounded: 12.7 gives 12 and 3.9 gives 3. The index -0.5 becomes 0,
    // where rounding down would give -1, the value that stands for no index.
    record.overlayColor[0] = 12.7f;
    record.overlayColor[1] = 200.2f;
    record.overlayColor[2] = 3.9f;
    record.overlayColorIndexes[0] = 2.9f;
    record.overlayColorIndexes[1] = -0.5f;
    // The imported flag switches fileName from the catalogue's thumbnail to the record's own path.
    record.imported = true;
    record.filePath = "/pictures/p.png";
    MaterialProperties coloured(record);
    EXPECT_EQ(coloured.overlayColor(), QColor(12, 200, 3, 255));
    EXPECT_EQ(coloured.overlayColorIndexes(), QPoint(2, 0));
    EXPECT_EQ(coloured.fileName(), "/pictures/p.png");
}

TEST_F(ObjectsDBTest, ImportedPicturesAreListedByNameWithTheirPositions)
{
    // Of these, d.txt and c.PNG are not listed, and x.y.png gets the id x, cut at its first dot.
    for (const char* name : {"b.png", "A.jpg", "c.PNG", "d.txt", "x.y.png", "m.webp"})
        picture(name);
    const QList<QObject*> all = wrapper.getImportedMaterials();
    std::vector<std::string> seen;
    for (QObject* view : all) {
        auto* material = static_cast<MaterialProperties*>(view);
        seen.push_back(material->id().toStdString() + "@" + std::to_string(material->order()));
        EXPECT_TRUE(material->isImported());
        EXPECT_EQ(material->category(), "ImportedMaterials");
        EXPECT_EQ(material->overlayColor(), QColor(255, 255, 255, 255));
        EXPECT_EQ(material->overlayColorIndexes(), QPoint(-1, -1));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A@0", "b@1", "m@2", "x@3"}));
    EXPECT_EQ(static_cast<MaterialProperties*>(all[1])->fileName(),
              QString::fromStdString(f.library->getImportedTexturesPath() + "/b.png"));
    qDeleteAll(all);

    std::unique_ptr<QObject> x(wrapper.getImportedMaterialById("x"));
    ASSERT_TRUE(x);
    // A single lookup does not carry the list position: x is 3 in the full list but 0 here.
    EXPECT_EQ(x->property("order").toInt(), 0);
    EXPECT_EQ(wrapper.getImportedMaterialById("x.y"), nullptr);
    // The result follows the order of the names, not of the request, and the bare x adds no second
    // entry.
    EXPECT_EQ(idsOf(wrapper.getImportedMaterialsByIds({"x.y.png", "x", "b.png"})), (std::vector<std::string>{"b", "x"}));

    // The catalogue comes first; pictures follow, matched by their whole file name.
    picture("m.jpg");
    std::unique_ptr<QObject> m(wrapper.getMaterialById("m"));
    EXPECT_FALSE(static_cast<MaterialProperties*>(m.get())->isImported());
    // A single lookup takes the id without suffix, while the list call below asks for the picture
    // as b.png.
    std::unique_ptr<QObject> onlyPicture(wrapper.getMaterialById("b"));
    ASSERT_TRUE(onlyPicture);
    EXPECT_TRUE(static_cast<MaterialProperties*>(onlyPicture.get())->isImported());
    EXPECT_EQ(wrapper.getMaterialById("none"), nullptr);
    // Catalogue entries precede pictures even though b.png was asked for first, and the repeated m
    // is kept twice.
    EXPECT_EQ(idsOf(wrapper.getMaterialsByIds({"b.png", "m", "m"})), (std::vector<std::string>{"m", "m", "b"}));
    EXPECT_EQ(idsOf(wrapper.getMaterials("C")), (std::vector<std::string>{"m", "A"}));
    // The search ignores case, and the picture A.jpg adds no second A.
    EXPECT_EQ(idsOf(wrapper.getMaterialsBySearch("a", "C")), std::vector<std::string>{"A"});
}

TEST_F(ObjectsDBTest, WithoutAFolderOrACatalogueNothingIsListed)
{
    f.library->removeProject(0);
    QDir(QString::fromStdString(f.library->getImportedTexturesPath())).removeRecursively();
    EXPECT_TRUE(wrapper.getImportedMaterials().isEmpty());
    EXPECT_EQ(wrapper.getImportedMaterialById("a"), nullptr);
    // The wrapper outlives the catalogue here, and must return empty results rather than reach for
    // the destroyed one.
    catalogue.reset();
    EXPECT_TRUE(wrapper.getObjects("C").isEmpty());
    EXPECT_EQ(wrapper.getObjectById("a"), nullptr);
    EXPECT_TRUE(wrapper.getMaterialsByIds({"m"}).isEmpty());
}

TEST_F(ObjectsDBTest, TheReservedEntryPointsOnlyReport)
{
    QSignalSpy materials(&wrapper, &qml::ObjectsDBWrapper::materialsChangedChanged);
    QSignalSpy objects(&wrapper, &qml::ObjectsDBWrapper::objectsChangedChanged);
    EXPECT_TRUE(wrapper.property("materialsChanged").toBool());
    // The property reads true before and after, so the signal is the only sign of a change.
    wrapper.updateImportedMaterialsList();
    EXPECT_EQ(materials.count(), 1);
    EXPECT_EQ(objects.count(), 0);
    EXPECT_TRUE(wrapper.property("materialsChanged").toBool());

    dmvtest::LogCapture capture;
    // Drops earlier platform calls, because the whole list is compared below, in order.
    f.platform->calls.clear();
    wrapper.setObjectOrder("a", 3);
    wrapper.setMaterialOrder("m", 3);
    wrapper.exportObjectsToXLSX(QUrl());
    wrapper.importMaterialsFromXLSX(QUrl());
    wrapper.exportObjectsToCSV();
    EXPECT_TRUE(capture.contains(Logger::WARNING, "You need a version in developer mode on Windows without obb packaging "
                                                  "to use the reorder in browsers"));
    // Five calls leave four messages: the two reorder calls account for only one between them,
    // whose text is also expected in the log as a warning.
    EXPECT_EQ(f.platform->calls,
              (std::vector<std::string>{
                  "message: Error, You need a version in developer mode on Windows without obb packaging to use the "
                  "reorder in browsers",
                  "message: Error, You need a developer version on Windows and not packaged in OBB to use this function",
                  "message: Error, You need a developer version on Windows and not packaged in OBB to use this function",
                  "message: Error, You need a developer version not packaged in OBB to use this function"}));
    EXPECT_EQ(wrapper.findChildren<QObject*>().size(), 0);
}
