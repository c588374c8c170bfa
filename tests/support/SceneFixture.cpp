/*
 * Builds scene records of a chosen size, swaps the house inside a saved scene file, and wraps raw
 * architecture bytes in an otherwise ordinary scene. fillScene() lays out walls, rooms and objects
 * in one storey, and its elements refer to each other by ids from a single counter. sceneAround()
 * starts from such a scene with no elements and rebuilds its outer records by hand.
 * replaceArchitecture() works on a file and keeps everything in it but the first site's house and
 * the camera position.
 */
#include "support/SceneFixture.h"

#include <fstream>
#include <sstream>
#include <string>

#include "Architecture/Architecture.h"
#include "Core/Session/SceneSaver.h"
#include "support/TestSupport.h"

namespace dmvtest {

namespace {

// The id sits one level down, in the element's own base record.
void setId(proto::arch::Element* element, unsigned id)
{
    element->mutable_super()->mutable_id()->set_value(id);
    element->set_isgenerated(false);
}

// Appends without looking for the key, so adding the same key twice leaves two entries.
void addSetting(proto::arch::MetaData* meta, const char* key, const std::string& text)
{
    proto::arch::MetaDataKeyValue* entry = meta->add_custom_data();
    entry->set_key(key);
    entry->set_value_string(text);
}

void addFlag(proto::arch::MetaData* meta, const char* key, int value)
{
    proto::arch::MetaDataKeyValue* entry = meta->add_custom_data();
    entry->set_key(key);
    entry->set_value_int(value);
}

void fillSide(proto::arch::NodeAnchorSide* side)
{
    side->set_height(2.7f);
    // Half of the 0.2 that fillScene() sets as default wall thickness, so a left and a right side
    // together make up one wall.
    side->set_thickness(0.1f);
    addFlag(side->mutable_meta_data(), "forTerrain", 0);
    addSetting(side->mutable_meta_data(), "material", "plaster_white");
    side->set_visible(true);
}

void addNode(proto::arch::Storey* storey, unsigned id, float x, float y)
{
    proto::arch::Node* node = storey->add_nodes();
    setId(node->mutable_super(), id);
    node->mutable_position()->set_x(x);
    node->mutable_position()->set_y(y);
    // Two anchors with two sides each: every node carries four filled sides.
    for (proto::arch::NodeAnchor* anchor : {node->mutable_next_anchor(), node->mutable_prev_anchor()}) {
        fillSide(anchor->mutable_left_side());
        fillSide(anchor->mutable_right_side());
    }
    node->set_flags(0);
}

void fillTransform(proto::math::Transform3f* t, float x, float y)
{
    t->mutable_position()->set_x(x);
    t->mutable_position()->set_y(y);
    t->mutable_position()->set_z(0.f);
    t->mutable_orientation()->set_x(0.f);
    t->mutable_orientation()->set_y(0.f);
    t->mutable_orientation()->set_z(0.f);
    // With x, y and z at zero, w = 1 is the quaternion of no rotation; all zeros would be no
    // rotation quaternion at all.
    t->mutable_orientation()->set_w(1.f);
    t->mutable_scale()->set_x(1.f);
    t->mutable_scale()->set_y(1.f);
    t->mutable_scale()->set_z(1.f);
}

} // namespace

// The same counts give the same scene. The environment takes id 1, then each wall takes six ids,
// each room six and each object one: 2 walls, 1 room and 3 objects use ids 1 to 22.
void fillScene(proto::core::SceneManager* scene, int walls, int rooms, int objects)
{
    // The calls below append, so a reused record would otherwise keep its old sites.
    scene->Clear();
    unsigned next = 1;
    proto::core::ArchitectureSiteManager* sites = scene->mutable_architecture_site_manager();
    sites->set_active_architecture_site_index(0);
    proto::core::ArchitectureSite* site = sites->add_architecture_sites();
    site->set_active_storey_node_altitude(0.f);
    site->add_materialhistory("plaster_white");
    site->add_objecthistory("chair_01");

    proto::arch::Architecture* arch = site->mutable_architecture();
    arch->set_default_height(2.7f);
    arch->set_default_wall_thickness(0.2f);
    proto::arch::Environment* env = arch->mutable_environment();
    env->mutable_super()->mutable_id()->set_value(next++);
    addSetting(env->mutable_meta_data(), "material", "grass");

    proto::arch::Storey* storey = arch->add_storeys();
    storey->set_altitude(0.f);

    for (int w = 0; w < walls; ++w) {
        // Fifty walls to a row, each one unit long: wall 120 starts at (20, 2). Wall 0 ends where
        // wall 1 starts, yet each has its own node there.
        const float x = static_cast<float>(w % 50), y = static_cast<float>(w / 50);
        const unsigned a = next++, b = next++;
        addNode(storey, a, x, y);
        addNode(storey, b, x + 1.f, y);
        proto::arch::NodeList* outline = storey->add_node_lists();
        setId(outline->mutable_super(), next++);
        // An open list of two nodes is the wall's line; the wall itself refers to the control
        // points instead.
        outline->set_closed(false);
        outline->add_node_ids()->set_value(a);
        outline->add_node_ids()->set_value(b);
        unsigned cps[2];
        for (unsigned i = 0; i < 2; ++i) {
            proto::arch::ControlPoint* cp = storey->add_control_points();
            cps[i] = next++;
            setId(cp->mutable_super(), cps[i]);
            // The first control point holds the start node, the second the end node.
            cp->add_node_ids()->set_value(i == 0 ? a : b);
        }
        proto::arch::Wall* wall = storey->add_walls();
        // A wall has its element record one level deeper than a node or a node list, hence the
        // second mutable_super().
        setId(wall->mutable_super()->mutable_super(), next++);
        wall->mutable_start_control_point_id()->set_value(cps[0]);
        wall->mutable_end_control_point_id()->set_value(cps[1]);
    }

    for (int r = 0; r < rooms; ++r) {
        // Twenty rooms to a row, three units apart: room index 21 lies at (3, 3). Neighbours touch
        // but share no nodes.
        const float x = static_cast<float>(r % 20) * 3.f, y = static_cast<float>(r / 20) * 3.f;
        proto::arch::NodeList* contour = storey->add_node_lists();
        // Kept in a variable, since the corners draw further ids before the room names its
        // contour.
        const unsigned contourId = next++;
        setId(contour->mutable_super(), contourId);
        contour->set_closed(true);
        // The corners go round in order, and the closed flag joins the last to the first, so the
        // first is not repeated.
        const float corners[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
        for (const auto& c : corners) {
            const unsigned id = next++;
            addNode(storey, id, x + c[0], y + c[1]);
            contour->add_node_ids()->set_value(id);
        }
        proto::arch::Room* room = storey->add_rooms();
        setId(room->mutable_super()->mutable_super(), next++);
        room->set_floor_thickness(0.3f);
        proto::arch::MetaData* meta = room->mutable_meta_data();
        addSetting(meta, "floor.material", "parquet_oak");
        addSetting(meta, "ceiling.material", "plaster_white");
        addSetting(meta, "side.material", "plaster_white");
        addFlag(meta, "ceiling.visible", 1);
        addFlag(meta, "isTerrain", 0);
        addSetting(meta, "name", "Room " + std::to_string(r + 1));
        room->mutable_contour_id()->set_value(contourId);
    }

    for (int o = 0; o < objects; ++o) {
        proto::arch::Object* object = storey->add_objects();
        setId(object->mutable_super(), next++);
        object->set_constraint_type_deprecated(0);
        // Type names repeat after 120 objects: objects 0 and 120 are both "catalogue_object_0".
        object->set_type_name("catalogue_object_" + std::to_string(o % 120));
        addSetting(object->mutable_meta_data(), "seat.material", "fabric_blue");
        proto::arch::ObjectConstraint* constraint = object->mutable_constraint();
        constraint->mutable_position_from_center()->set_x(0.f);
        constraint->mutable_position_from_center()->set_y(0.f);
        constraint->set_node_anchor_side(0);
        // Far above the ids handed out here, so the constraint names no node list or node of this
        // scene.
        constraint->mutable_nodelist_id()->set_value(0xFFFFFFFFu);
        constraint->mutable_prev_node_id()->set_value(0xFFFFFFFFu);
        constraint->set_altitude(0.f);
        constraint->set_side(0);
        // Sixty objects to a row, half a unit apart: object 130 lies at (5, 1).
        fillTransform(object->mutable_transform(), static_cast<float>(o % 60) * 0.5f,
                      static_cast<float>(o / 60) * 0.5f);
    }

    proto::core::CameraManager* camera = scene->mutable_camera_manager();
    camera->set_perspective_camera_state(1);
    camera->set_ortho_zoom(20.f);
    camera->set_perspective_yaw(0.5f);
    camera->set_orbit_pitch(0.6f);
    camera->set_orbit_distance(10.f);
    camera->set_fps_pitch(0.f);
    camera->mutable_position()->set_x(1.f);
    camera->mutable_position()->set_y(0.f);
    camera->mutable_position()->set_z(2.f);

    proto::core::DayTimeManager* day = scene->mutable_day_time_manager();
    day->set_plan_orientation(0.f);
    day->set_is_time_simulation_running(false);
    day->set_time_simulation_speed(1);
    day->set_day_time_factor(0.5f);
    day->set_year_time_factor(0.5f);
    scene->set_protoversion(3);
}

// Returns false and leaves the file as it was when it cannot be read or parsed or holds no site.
bool replaceArchitecture(const std::string& scenePath, const arch::Architecture& architecture)
{
    std::ifstream in(scenePath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    proto::core::SceneManager record;
    // The site count is checked before mutable_architecture_sites(0) below, which needs an
    // existing entry.
    if (!in || !record.ParseFromString(bytes.str()) || record.architecture_site_manager().architecture_sites_size() == 0)
        return false;
    // Cleared first: saved over the old one, the two houses' ids would clash and the program
    // would drop half of each on load.
    proto::arch::Architecture* saved =
        record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture();
    saved->Clear();
    architecture.saveToProto(saved);
    // The camera has never looked at this house.
    record.mutable_camera_manager()->clear_position();
    return core::SceneSaver::write(scenePath, record) == core::SceneSaver::EResult::Saved;
}

// In protobuf's wire format a nested message is preceded by its byte length, so a longer
// architecture means that each record around it has to be wrapped again, from the inside out.
std::string sceneAround(const std::string& architectureFields)
{
    proto::core::SceneManager scene;
    fillScene(&scene, 0, 0, 0);
    // Copies, because the originals are cleared from the scene below.
    proto::core::ArchitectureSite site = scene.architecture_site_manager().architecture_sites(0);
    proto::core::ArchitectureSiteManager sites = scene.architecture_site_manager();
    sites.clear_architecture_sites();
    // A parser merges repeated occurrences of one message field, so a site manager left in place
    // would add its old site to the rebuilt one.
    scene.clear_architecture_site_manager();
    // Fields may come in any order: each record's own, then the one that holds the extra ones.
    const std::string architecture = site.architecture().SerializeAsString() + architectureFields;
    site.clear_architecture();
    // Partial, as the site has just lost its architecture and gets it back only as appended bytes.
    const std::string siteBytes = site.SerializePartialAsString() + wireField(1, architecture);
    const std::string sitesBytes = sites.SerializePartialAsString() + wireField(1, siteBytes);
    return scene.SerializePartialAsString() + wireField(1, sitesBytes);
}

} // namespace dmvtest
