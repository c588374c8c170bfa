// The surface reports as QML lists them: plain rows and values, nothing for QML to free.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QVariantList>
#include <QVariantMap>

#include "GUI_QML/ProjectManagerWrapper.h"
#include "GUI_QML/SurfaceReportModels.h"

namespace {

// The joined rolls are set one above the plain ones, so a model that mixes up the two roles is
// caught. Category and picture keep their defaults.
core::SurfaceMaterial material(const char* name, core::SurfaceMaterial::Colour colour, float surface, float rolls)
{
    core::SurfaceMaterial m;
    m.name = name;
    m.colour = colour;
    m.surface = surface;
    m.rolls = rolls;
    m.rollsJoined = rolls + 1.0f;
    return m;
}

TEST(SurfaceReportModels, RoomsListTheirMaterialsAsPlainValuesUnderTheMaterialRoleNames)
{
    qml::SurfaceRoomsModel rooms;
    // Attached while the model is still empty, so it also watches the change signals sent by
    // setRooms(). In this mode a broken model rule is logged as a warning instead of ending the
    // program.
    QAbstractItemModelTester tester(&rooms, QAbstractItemModelTester::FailureReportingMode::Warning);
    core::SurfaceRoom kitchen;
    kitchen.name = "Cuisine \u00e9t\u00e9";
    kitchen.surface = 10.5f;
    kitchen.wallSurface = 33.0f;
    kitchen.ceilingSurface = 10.5f;
    kitchen.materials = {material("floor_oak", {{255, 255, 255}}, 10.5f, 0.0f),
                         material("paint", {{255, 127, 5}}, 33.0f, 4.0f)};
    core::SurfaceRoom outside;
    outside.name = "Outside";
    outside.wallSurface = 40.0f;
    rooms.setRooms({kitchen, outside});

    ASSERT_EQ(rooms.count(), 2);
    const QHash<int, QByteArray> roles = rooms.roleNames();
    // Roles are looked up by name, as QML does, so the names themselves are under test. QHash::key
    // gives 0 for an unknown name, which is the display role and not an error.
    const auto value = [&](int row, const char* role) { return rooms.data(rooms.index(row), roles.key(role)); };
    // The accents come through only if the model decodes the name as UTF-8.
    EXPECT_EQ(value(0, "name").toString(), QString::fromUtf8("Cuisine \u00e9t\u00e9"));
    EXPECT_EQ(value(0, "surface").toFloat(), 10.5f);
    EXPECT_EQ(value(0, "wallSurface").toFloat(), 33.0f);
    EXPECT_EQ(value(0, "ceilingSurface").toFloat(), 10.5f);
    EXPECT_EQ(value(1, "materials").toList().size(), 0);
    const QVariantList materials = value(0, "materials").toList();
    ASSERT_EQ(materials.size(), 2);
    const QVariantMap paint = materials[1].toMap();
    EXPECT_EQ(paint.value("name").toString(), QString("paint"));
    EXPECT_EQ(paint.value("overlayColor").value<QColor>(), QColor(255, 127, 5));
    EXPECT_EQ(paint.value("rolls").toFloat(), 4.0f);
    EXPECT_EQ(paint.value("rollsJoined").toFloat(), 5.0f);
    // No category was set, and the value is then the word "null", not an empty or invalid one.
    EXPECT_EQ(paint.value("category").toString(), QString("null"));

    // A material row answers the same names the room's list uses.
    qml::SurfaceMaterialsModel list;
    QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    list.setMaterials(kitchen.materials);
    // Walks every role the material model declares, so a role added there but not to the room's
    // map fails here.
    for (const QByteArray& name : list.roleNames())
        EXPECT_EQ(list.data(list.index(1), list.roleNames().key(name)), paint.value(QString::fromLatin1(name)))
            << name.toStdString();
    // Two materials were set, so row 2 is one past the end and must give an invalid value.
    EXPECT_FALSE(list.data(list.index(2), list.roleNames().key("name")).isValid());
}

TEST(SurfaceReportModels, WithoutACurrentSiteBothReportsAreEmpty)
{
    // Built without an application: the getters still return a model to bind to, only with no
    // rows.
    qml::ProjectManagerWrapper wrapper;
    EXPECT_EQ(wrapper.getCurrentProjectRoomsSurfaces()->count(), 0);
    EXPECT_EQ(wrapper.getCurrentProjectMaterialsSurfaces()->count(), 0);
    // The same models every time: QML never owns one.
    EXPECT_EQ(wrapper.getCurrentProjectRoomsSurfaces(), wrapper.getCurrentProjectRoomsSurfaces());
}

} // namespace
