/*
 * Checks the compiled protobuf schemas through descriptors and reflection, so that changes which
 * would make stored files unreadable fail here. One hand-written list of files and messages drives
 * the registration checks and supplies the types for the general ones. These fill a message
 * completely, then remove required fields one at a time or add undeclared ones, and look at what a
 * fresh parse makes of the bytes. Further tests use the generated accessors to check particular
 * records, defaults and wire bytes.
 */
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>

#include <memory>
#include <string>
#include <vector>

#include "Architecture/architecture.pb.h"
#include "Core/core.pb.h"
#include "Core/projectV2.pb.h"
#include "Engine3D/engine3D.pb.h"
#include "Math/math.pb.h"
#include "Utilities/ProtoFile.h"

namespace gp = google::protobuf;

namespace {

// Expected shape of one schema file; imports and messages are compared by index, so their order
// counts.
struct SchemaFile {
    const char* name;
    const char* package;
    std::vector<std::string> imports;
    std::vector<std::string> messages; // declaration order
};

const std::vector<SchemaFile>& schemaFiles()
{
    // Built once, on first use, and then shared by reference. A new message has to be entered at
    // its place in the declaration order, and the total in the round-trip test has to grow with
    // it. The order of files and messages also decides the order of the defaulted fields gathered
    // further down.
    static const std::vector<SchemaFile> files = {
        {"Math/math.proto", "proto.math", {},
         {"Vector2f", "Vector2d", "Vector2i", "Vector2ui", "Vector2b", "Vector3f", "Vector3d",
          "Vector3i", "Vector3ui", "Vector3b", "Vector4f", "Vector4d", "Vector4i", "Vector4ui",
          "Vector4b", "Quaternionf", "Quaterniond", "Transform3f", "Transform3d", "Rotation2Df",
          "Rotation2Dd", "Transform2f", "Transform2d", "AABB3f", "AABB3d", "AABB2f", "AABB2d"}},
        {"Engine3D/engine3D.proto", "proto.engine3D", {"Math/math.proto"},
         {"TextureSlot", "Texture", "TextureManager", "Pass", "ShaderProgram", "Material",
          "MaterialsLibrary", "VertexData", "SubMesh", "Property", "Model", "Mesh"}},
        {"Architecture/architecture.proto", "proto.arch", {"Math/math.proto"},
         {"Architecture", "Storey", "Id", "Identifier", "Element", "MetaDataKeyValue", "MetaData",
          "NodeAnchorSide", "NodeAnchor", "Node", "NodeList", "ControlPoint", "ObjectConstraint",
          "Object", "Plan", "Structure", "Wall", "Room", "Wire", "Comment", "Environment"}},
        {"Core/core.proto", "proto.core", {"Math/math.proto", "Architecture/architecture.proto"},
         {"Settings", "ProjectMetaData", "SkinManager", "CameraManager", "DayTimeManager",
          "SceneManager", "ArchitectureSiteManager", "ArchitectureSite", "StoreyNode",
          "GroundEntity", "FabZatLogin", "Print3DSettings", "ApplicationData", "FavoriteMaterial",
          "WhatsNewPopup", "GalleryLogin"}},
        {"Core/projectV2.proto", "archi_pb", {},
         {"Vector3", "Quaternion", "Vector2", "RgbColor", "Texture", "Material", "CtrlPoint",
          "Wall", "Room", "MergedRoom", "Furniture", "JoineryWork", "Camera3D", "Camera2d",
          "Fence", "Plan", "LineTest", "Project", "HsvColor", "ColorPicker", "DomoviaBackup"}},
        {"Platform/platform.proto", "proto.platform", {}, {}},
    };
    return files;
}

// Lists top-level messages only; nested types are reached just as far as fields lead to them.
std::vector<const gp::Descriptor*> allMessages()
{
    std::vector<const gp::Descriptor*> out;
    for (const SchemaFile& f : schemaFiles()) {
        const gp::FileDescriptor* file = gp::DescriptorPool::generated_pool()->FindFileByName(f.name);
        // Skipped quietly here, because the registration test reports an unregistered file and the
        // round-trip test checks the total.
        if (!file)
            continue;
        for (int i = 0; i < file->message_type_count(); ++i)
            out.push_back(file->message_type(i));
    }
    return out;
}

// New() hands over ownership, which the unique_ptr takes at once. The result is null when the
// factory has no prototype.
std::unique_ptr<gp::Message> newMessage(const gp::Descriptor* d)
{
    const gp::Message* prototype = gp::MessageFactory::generated_factory()->GetPrototype(d);
    return std::unique_ptr<gp::Message>(prototype ? prototype->New() : nullptr);
}

// Sets every field at every depth (one element per repeated field), so a missing required
// field anywhere in the tree can be provoked.
void fillAll(gp::Message* m, int depth = 0)
{
    const gp::Reflection* r = m->GetReflection();
    const gp::Descriptor* d = m->GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor* f = d->field(i);
        const bool rep = f->is_repeated();
        switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_INT32:
            // A negative number is the harder case for int32, since it is sign-extended and takes
            // ten bytes as a varint.
            rep ? r->AddInt32(m, f, -7) : r->SetInt32(m, f, -7);
            break;
        case gp::FieldDescriptor::CPPTYPE_UINT32:
            rep ? r->AddUInt32(m, f, 7) : r->SetUInt32(m, f, 7);
            break;
        case gp::FieldDescriptor::CPPTYPE_FLOAT:
            rep ? r->AddFloat(m, f, 1.5f) : r->SetFloat(m, f, 1.5f);
            break;
        case gp::FieldDescriptor::CPPTYPE_DOUBLE:
            rep ? r->AddDouble(m, f, 2.5) : r->SetDouble(m, f, 2.5);
            break;
        case gp::FieldDescriptor::CPPTYPE_BOOL:
            rep ? r->AddBool(m, f, true) : r->SetBool(m, f, true);
            break;
        case gp::FieldDescriptor::CPPTYPE_STRING:
            rep ? r->AddString(m, f, "text") : r->SetString(m, f, "text");
            break;
        case gp::FieldDescriptor::CPPTYPE_ENUM: {
            // Takes the last declared value; in an enum with several values this differs from the
            // first, which is what an unset field without an explicit default reads as.
            const gp::EnumValueDescriptor* v =
                f->enum_type()->value(f->enum_type()->value_count() - 1);
            rep ? r->AddEnum(m, f, v) : r->SetEnum(m, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_MESSAGE:
            // Ends the recursion for message types that contain themselves. The test comes before
            // AddMessage and MutableMessage, so at depth 12 a message field stays absent instead
            // of being added empty. A required message field at that depth would leave the tree
            // incomplete, and the IsInitialized check in the round-trip test would catch it.
            if (depth < 12)
                fillAll(rep ? r->AddMessage(m, f) : r->MutableMessage(m, f), depth + 1);
            break;
        // Also takes in the 64-bit integer types, which have no case above; a schema that starts
        // using them needs one here.
        default:
            ADD_FAILURE() << "unexpected field type " << f->full_name();
        }
    }
}

// A required field at some depth: the steps down to its message (index 0 of repeated ones).
struct RequiredPath {
    // Descriptors belong to the generated pool, which keeps them for the whole run, so plain
    // pointers are enough.
    std::vector<const gp::FieldDescriptor*> steps;
    const gp::FieldDescriptor* field;
    // Joins the names with dots for failure messages: steps camera_2d and position with field x
    // give "camera_2d.position.x". Repeated steps show no index.
    std::string text() const
    {
        std::string s;
        for (const gp::FieldDescriptor* f : steps)
            s += f->name() + ".";
        return s + field->name();
    }
};

// Walks a filled message depth first and adds one entry per required field. The message has to be
// filled beforehand, because branches that are absent are not entered. The steps are passed by
// value, so sibling branches don't see each other's additions.
void collectRequired(const gp::Message& m, std::vector<const gp::FieldDescriptor*> steps,
                     std::vector<RequiredPath>* out)
{
    const gp::Reflection* r = m.GetReflection();
    const gp::Descriptor* d = m.GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor* f = d->field(i);
        // Recorded before going deeper, so a required message field yields an entry for itself and
        // further ones for the required fields inside it.
        if (f->is_required())
            out->push_back({steps, f});
        if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        // Follows the data and not the schema, so the walk ends where the filling stopped, even
        // for types that contain themselves.
        const bool present = f->is_repeated() ? r->FieldSize(m, f) > 0 : r->HasField(m, f);
        if (!present)
            continue;
        std::vector<const gp::FieldDescriptor*> next = steps;
        next.push_back(f);
        collectRequired(f->is_repeated() ? r->GetRepeatedMessage(m, f, 0) : r->GetMessage(m, f),
                        next, out);
    }
}

// Expects a message of the same shape as the one the path was collected from. On a different one,
// MutableMessage would create absent parents and the repeated lookup would have no element 0 to
// return.
void clearAt(gp::Message* m, const RequiredPath& path)
{
    // The pointer moves one level down per step, so after the loop it stands on the message that
    // holds the field.
    for (const gp::FieldDescriptor* f : path.steps)
        m = f->is_repeated() ? m->GetReflection()->MutableRepeatedMessage(m, f, 0)
                             : m->GetReflection()->MutableMessage(m, f);
    // Clearing a message field takes its whole subtree with it, not just its contents.
    m->GetReflection()->ClearField(m, path.field);
}

// Appends fields no schema declares to the message and to every message below it.
void addUnknownFields(gp::Message* m, int depth = 0)
{
    gp::UnknownFieldSet* unknown = m->GetReflection()->MutableUnknownFields(m);
    // Gives 900 at the top, 901 one level down and so on, so levels can be told apart in the
    // bytes. Deeper down the number meets those used below with another wire type, which an
    // unknown field set can hold. All numbers must stay clear of the declared ones, or the parser
    // would try to read them as known fields.
    unknown->AddVarint(900 + depth, 123456789);
    unknown->AddLengthDelimited(901, "newer field " + std::to_string(depth));
    unknown->AddFixed32(902, 0xCAFEF00Du);
    // AddGroup returns the set inside the group, so the fixed64 field sits one level deeper and
    // does not count as a field of the message itself.
    unknown->AddGroup(903)->AddFixed64(1, 42);
    const gp::Reflection* r = m->GetReflection();
    const gp::Descriptor* d = m->GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor* f = d->field(i);
        if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        if (f->is_repeated()) {
            // Visits all elements, unlike the helpers above, which follow index 0 only.
            for (int k = 0; k < r->FieldSize(*m, f); ++k)
                addUnknownFields(r->MutableRepeatedMessage(m, f, k), depth + 1);
        } else if (r->HasField(*m, f)) {
            addUnknownFields(r->MutableMessage(m, f), depth + 1);
        }
    }
}

} // namespace

TEST(SchemaRegistration, EveryFileUnderItsNameWithItsOptionsAndMessages)
{
    const gp::DescriptorPool* pool = gp::DescriptorPool::generated_pool();
    for (const SchemaFile& f : schemaFiles()) {
        SCOPED_TRACE(f.name);
        const gp::FileDescriptor* file = pool->FindFileByName(f.name);
        // Fatal, since all later checks use the pointer; a failure ends the whole test and not
        // just this round of the loop.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO2);
        EXPECT_EQ(file->package(), f.package);
        EXPECT_EQ(file->options().optimize_for(), gp::FileOptions::CODE_SIZE);
        // Together with the next check this demands that the option is written out as false;
        // leaving it to its default would fail here.
        EXPECT_TRUE(file->options().has_cc_generic_services());
        EXPECT_FALSE(file->options().cc_generic_services());
        // The equal count, asserted first, keeps the index in the loop below within the file's
        // dependencies. The message count further down does the same for its loop.
        ASSERT_EQ(file->dependency_count(), static_cast<int>(f.imports.size()));
        for (size_t i = 0; i < f.imports.size(); ++i)
            EXPECT_EQ(file->dependency(static_cast<int>(i))->name(), f.imports[i]);
        EXPECT_EQ(file->service_count(), 0);
        EXPECT_EQ(file->extension_count(), 0);
        ASSERT_EQ(file->message_type_count(), static_cast<int>(f.messages.size()));
        for (size_t i = 0; i < f.messages.size(); ++i) {
            const std::string full = std::string(f.package) + "." + f.messages[i];
            EXPECT_EQ(file->message_type(static_cast<int>(i))->full_name(), full);
            // The lookup by full name has to lead back to this file. Short names such as Wall,
            // Room and Material occur in more than one package, so only the full name tells them
            // apart.
            const gp::Descriptor* d = pool->FindMessageTypeByName(full);
            ASSERT_NE(d, nullptr) << full;
            EXPECT_EQ(d->file(), file);
            EXPECT_NE(gp::MessageFactory::generated_factory()->GetPrototype(d), nullptr) << full;
        }
    }
}

TEST(SchemaRegistration, GeneratedClassesReportTheirRegisteredFile)
{
    EXPECT_EQ(proto::math::Transform3f::descriptor()->file()->name(), "Math/math.proto");
    EXPECT_EQ(proto::engine3D::Material::descriptor()->file()->name(), "Engine3D/engine3D.proto");
    EXPECT_EQ(proto::arch::Wall::descriptor()->file()->name(), "Architecture/architecture.proto");
    EXPECT_EQ(proto::core::SceneManager::descriptor()->file()->name(), "Core/core.proto");
    EXPECT_EQ(archi_pb::Project::descriptor()->file()->name(), "Core/projectV2.proto");
    // The core file's imports resolve to the very files the other classes live in.
    const gp::FileDescriptor* core = proto::core::Settings::descriptor()->file();
    // Compares pointers, not names: a second copy of the same schema under the same name would not
    // be equal.
    EXPECT_EQ(core->dependency(0), proto::math::Vector2f::descriptor()->file());
    EXPECT_EQ(core->dependency(1), proto::arch::Id::descriptor()->file());
}

TEST(SchemaFormat, NoPackedFieldsAndExplicitDefaultsOnlyInTheOlderFormat)
{
    // Filled in the order of files, messages and fields, which the expected list has to follow.
    std::vector<std::string> defaulted;
    for (const gp::Descriptor* d : allMessages()) {
        for (int i = 0; i < d->field_count(); ++i) {
            const gp::FieldDescriptor* f = d->field(i);
            EXPECT_FALSE(f->is_packed()) << f->full_name();
            // Stricter than the check before it: even an option written out as packed=false is
            // refused.
            EXPECT_FALSE(f->options().has_packed()) << f->full_name();
            EXPECT_FALSE(f->containing_oneof()) << f->full_name();
            if (f->has_default_value())
                defaulted.push_back(f->full_name());
        }
    }
    const std::vector<std::string> expected = {
        "archi_pb.Wall.visibility", "archi_pb.Furniture.is_mirrored",
        "archi_pb.JoineryWork.is_mirrored", "archi_pb.JoineryWork.is_orientation_changed",
        "archi_pb.Project.version", "archi_pb.Project.icloud_sync"};
    // An exact match works both ways: a default added anywhere fails it, and so does one that was
    // dropped.
    EXPECT_EQ(defaulted, expected);

    // Temporary empty messages show what a reader gets for a field that an old file never stored.
    EXPECT_TRUE(archi_pb::Wall().visibility());
    EXPECT_FALSE(archi_pb::Furniture().is_mirrored());
    EXPECT_FALSE(archi_pb::JoineryWork().is_orientation_changed());
    EXPECT_EQ(archi_pb::Project().version(), archi_pb::Project::VERSION_1_3);
    EXPECT_EQ(archi_pb::Project::VERSION_1_4, 1);
    EXPECT_FALSE(archi_pb::Project().icloud_sync());
    // Everywhere else the type's own default; an absent part reads as its default instance.
    proto::math::Transform3f t;
    EXPECT_FALSE(t.has_orientation());
    // An absent orientation reads as w = 0, not as the identity rotation with w = 1, so a reader
    // has to ask has_orientation before using it.
    EXPECT_EQ(t.orientation().w(), 0.f);
    EXPECT_EQ(proto::core::DayTimeManager().time_simulation_speed(), 0);
}

// Old files carry the uint32 identifiers; the Id twins replaced them. Both must sit at
// their stored numbers and survive a parse side by side so readers can prefer the old one.
TEST(SchemaFormat, DeprecatedIdentifierTwinsSitBesideTheirSuccessors)
{
    // One pair of fields that hold the same reference, the first as a plain number and the second
    // as an Id message.
    struct Twin {
        const char* message;
        const char* oldName;
        int oldNumber;
        const char* newName;
        int newNumber;
    };
    const Twin twins[] = {
        {"proto.arch.Identifier", "deprecated_id", 1, "id", 2},
        {"proto.arch.Wall", "deprecated_start_control_point_id", 2, "start_control_point_id", 4},
        {"proto.arch.Wall", "deprecated_end_control_point_id", 3, "end_control_point_id", 5},
        {"proto.arch.Room", "deprecated_contour_id", 2, "contour_id", 6},
        {"proto.arch.Room", "deprecated_hole_ids", 3, "hole_ids", 7},
        {"proto.arch.NodeList", "deprecated_node_ids", 3, "node_ids", 4},
        {"proto.arch.ControlPoint", "deprecated_node_ids", 3, "node_ids", 4},
        {"proto.arch.ObjectConstraint", "deprecated_nodelist_id", 1, "nodelist_id", 5},
        {"proto.arch.ObjectConstraint", "deprecated_prev_node_id", 2, "prev_node_id", 6},
    };
    for (const Twin& t : twins) {
        SCOPED_TRACE(std::string(t.message) + "." + t.oldName);
        const gp::Descriptor* d = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(t.message);
        ASSERT_NE(d, nullptr);
        const gp::FieldDescriptor* oldField = d->FindFieldByName(t.oldName);
        const gp::FieldDescriptor* newField = d->FindFieldByName(t.newName);
        // Both are needed below; if either name is unknown, the lookup gives null and the test
        // ends here.
        ASSERT_TRUE(oldField && newField);
        EXPECT_EQ(oldField->number(), t.oldNumber);
        EXPECT_EQ(newField->number(), t.newNumber);
        EXPECT_EQ(oldField->type(), gp::FieldDescriptor::TYPE_UINT32);
        EXPECT_EQ(newField->message_type(), proto::arch::Id::descriptor());
        // A list of old identifiers has to be succeeded by a list and a single one by a single
        // one. Since the labels are equal, the next check rules out "required" for both fields.
        EXPECT_EQ(oldField->label(), newField->label());
        EXPECT_NE(oldField->label(), gp::FieldDescriptor::LABEL_REQUIRED);
    }

    proto::arch::Wall wall;
    // Three super steps lead from a wall to the Identifier that holds both numbers. The twins get
    // different values, 17 and 42 here and 5 and 9 for the start point, so a mix-up between old
    // and new would show.
    wall.mutable_super()->mutable_super()->mutable_super()->set_deprecated_id(17);
    wall.mutable_super()->mutable_super()->mutable_super()->mutable_id()->set_value(42);
    wall.set_deprecated_start_control_point_id(5);
    wall.mutable_start_control_point_id()->set_value(9);
    proto::arch::Wall back;
    ASSERT_TRUE(back.ParseFromString(wall.SerializeAsString()));
    const proto::arch::Identifier& ident = back.super().super().super();
    EXPECT_TRUE(ident.has_deprecated_id());
    EXPECT_EQ(ident.deprecated_id(), 17u);
    EXPECT_EQ(ident.id().value(), 42u);
    EXPECT_TRUE(back.has_deprecated_start_control_point_id());
    EXPECT_EQ(back.deprecated_start_control_point_id(), 5u);
    EXPECT_EQ(back.start_control_point_id().value(), 9u);
    // The end point was never set, so presence must still tell an absent old identifier from one
    // that was stored as 0.
    EXPECT_FALSE(back.has_deprecated_end_control_point_id());
}

// Over every message of every schema file: a record with every field set round-trips
// exactly; dropping any one required field at any depth makes the whole record unreadable;
// fields of a newer schema survive a parse and a write unchanged.
TEST(SchemaFormat, EveryMessageRoundTripsRejectsMissingRequiredAndKeepsUnknownFields)
{
    // The many failed parses below are expected, and protobuf would log an error for each of them.
    gp::LogSilencer quiet;
    const std::vector<const gp::Descriptor*> messages = allMessages();
    // One term for each schema file that has messages, 97 in all. It guards against a file that
    // was skipped as unregistered, which would otherwise just mean fewer rounds.
    ASSERT_EQ(messages.size(), 27u + 12u + 21u + 16u + 21u);
    int requiredChecked = 0;
    for (const gp::Descriptor* d : messages) {
        SCOPED_TRACE(d->full_name());
        std::unique_ptr<gp::Message> full = newMessage(d);
        ASSERT_TRUE(full);
        fillAll(full.get());
        // Everything below starts from a complete message; an incomplete one would make the
        // failures further down meaningless.
        ASSERT_TRUE(full->IsInitialized());
        EXPECT_TRUE(utilities::isMessageComplete(*full));
        const std::string bytes = full->SerializeAsString();
        std::unique_ptr<gp::Message> back = newMessage(d);
        ASSERT_TRUE(back->ParseFromString(bytes));
        EXPECT_EQ(back->SerializeAsString(), bytes);

        std::vector<RequiredPath> required;
        collectRequired(*full, {}, &required);
        for (const RequiredPath& path : required) {
            // Every path gets its own copy, so exactly one required field is absent at a time.
            std::unique_ptr<gp::Message> holed = newMessage(d);
            holed->CopyFrom(*full);
            clearAt(holed.get(), path);
            EXPECT_FALSE(utilities::isMessageComplete(*holed)) << path.text();
            std::string partial;
            // The partial form writes the incomplete record all the same, which is how such bytes
            // can reach a reader at all.
            ASSERT_TRUE(holed->SerializePartialToString(&partial));
            std::unique_ptr<gp::Message> reader = newMessage(d);
            EXPECT_FALSE(reader->ParseFromString(partial)) << "missing " << path.text();
            // The failed parse leaves what it has read in the message, so its error string can
            // still name the field. Only the last name is searched for, not the whole path.
            EXPECT_NE(reader->InitializationErrorString().find(path.field->name()),
                      std::string::npos)
                << path.text();
            ++requiredChecked;
        }

        std::unique_ptr<gp::Message> newer = newMessage(d);
        newer->CopyFrom(*full);
        addUnknownFields(newer.get());
        const std::string newerBytes = newer->SerializeAsString();
        std::unique_ptr<gp::Message> kept = newMessage(d);
        ASSERT_TRUE(kept->ParseFromString(newerBytes));
        // Counts the top level only: one field of each kind added there, with the group as one.
        EXPECT_EQ(kept->GetReflection()->GetUnknownFields(*kept).field_count(), 4);
        // Equal bytes cover the deeper levels too, where the count above does not look.
        EXPECT_EQ(kept->SerializeAsString(), newerBytes);
    }
    // Shows that the inner loop really ran; if the collector found nothing, all the checks in it
    // would pass by never being made.
    EXPECT_GT(requiredChecked, 500);
}

// The records later readers rely on, spot-checked by their own accessors.
TEST(SchemaFormat, StoredRecordsRequireWhatTheirReadersNeed)
{
    gp::LogSilencer quiet;
    struct Case {
        const char* what;
        std::string bytes;
        // Points to a local declared below, and separate objects are used because the checks after
        // the loop read some of them again.
        gp::Message* reader;
        bool parses;
    };
    proto::core::Settings settings;
    settings.set_camera_control("orbit");
    settings.set_skin("light");
    settings.set_room_name_displayed(true);
    settings.set_wall_cotations_displayed(true);
    settings.set_snap(false);
    settings.set_window_x(10);
    settings.set_window_y(20);
    settings.set_window_width(1024);
    // The copy is taken just before the last required field is set, so it lacks that field and
    // nothing else. The other broken records in this test are made the same way, which makes the
    // order of the setters and copies matter.
    proto::core::Settings settingsNoHeight = settings;
    settings.set_window_height(768);

    proto::core::ProjectMetaData meta;
    meta.set_name("House");
    meta.set_area_size(92.5f);
    // An empty string that was set counts as present, so it meets a required field; leaving the
    // line out would not be the same.
    meta.set_description("");
    proto::core::ProjectMetaData metaNoPublic = meta;
    meta.set_is_public(false);

    proto::engine3D::Material material;
    material.set_name("brick");
    proto::engine3D::Pass* pass = material.add_passes();
    pass->add_texture_slots()->set_texture_name("");
    pass->mutable_shader_program()->set_vertex_shader_path("v.glsl");
    proto::engine3D::Material materialNoFragment = material;
    pass->mutable_shader_program()->set_fragment_shader_path("f.glsl");

    proto::arch::Object object;
    object.mutable_super()->mutable_super()->mutable_id()->set_value(3);
    // Calling the mutable accessor is enough to mark the part as present, even with nothing set in
    // it.
    object.mutable_meta_data();
    object.mutable_constraint()->set_node_anchor_side(0);
    object.mutable_constraint()->mutable_position_from_center()->set_x(1.f);
    proto::arch::Object objectHalfVector = object;
    object.mutable_constraint()->mutable_position_from_center()->set_y(2.f);

    archi_pb::Project project;
    project.mutable_camera_2d()->set_zoom(1.f);
    project.mutable_camera_2d()->mutable_position()->set_x(0.f);
    project.mutable_camera_2d()->mutable_position()->set_y(0.f);
    archi_pb::Project projectNoCamera3D = project;
    project.mutable_camera_3d();
    // Copied after camera_3d was added, unlike the copy before it, so the wall without its start
    // point is the only fault.
    archi_pb::Project projectWallNoStart = project;
    archi_pb::Wall* wall = projectWallNoStart.add_walls();
    wall->set_id(1);
    wall->set_end_point(2);

    proto::core::Settings s1, s2;
    proto::core::ProjectMetaData m1, m2;
    proto::engine3D::Material e1, e2;
    proto::arch::Object o1, o2;
    archi_pb::Project p1, p2, p3;
    proto::core::ApplicationData appData;
    proto::core::WhatsNewPopup whatsNew;
    proto::core::Settings emptySettings;
    proto::core::SceneManager emptyScene;
    // The names without a number take empty input: parsing it succeeds exactly when the root has
    // no required fields, which separates application data and the news list from settings and
    // scenes.
    Case cases[] = {
        {"complete settings", settings.SerializeAsString(), &s1, true},
        {"settings without window_height", settingsNoHeight.SerializePartialAsString(), &s2, false},
        {"complete metadata", meta.SerializeAsString(), &m1, true},
        {"metadata without is_public", metaNoPublic.SerializePartialAsString(), &m2, false},
        {"material", material.SerializeAsString(), &e1, true},
        {"material, program without fragment", materialNoFragment.SerializePartialAsString(), &e2, false},
        {"object", object.SerializeAsString(), &o1, true},
        {"object, offset without y", objectHalfVector.SerializePartialAsString(), &o2, false},
        {"older project", project.SerializeAsString(), &p1, true},
        {"older project without camera_3d", projectNoCamera3D.SerializePartialAsString(), &p2, false},
        {"older wall without start_point", projectWallNoStart.SerializePartialAsString(), &p3, false},
        {"empty application data", "", &appData, true},
        {"empty news list", "", &whatsNew, true},
        {"empty settings", "", &emptySettings, false},
        {"empty scene", "", &emptyScene, false},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.reader->ParseFromString(c.bytes), c.parses) << c.what;

    // Reader defaults of the optional fields: the type's own value unless the older format says.
    EXPECT_FALSE(s1.has_in_meters());
    EXPECT_FALSE(s1.window_maximized());
    EXPECT_EQ(s1.fov(), 0);
    EXPECT_EQ(m1.uuid(), "");
    EXPECT_FALSE(m1.is_on_cloud());
    EXPECT_FALSE(m1.has_protoversion());
    EXPECT_FALSE(e1.passes(0).has_overlay_color());
    // Never stored, so the vector and its w are read from default instances.
    EXPECT_EQ(e1.passes(0).diffuse_color().w(), 0.f);
    EXPECT_FALSE(o1.has_transform());
    EXPECT_FALSE(o1.constraint().has_altitude());
    EXPECT_TRUE(p1.has_camera_3d());
    archi_pb::Wall oldWall;
    // The one value here that is not the type's own default: a wall reads as visible although
    // nothing was stored, so only has_visibility can tell the two cases apart.
    EXPECT_TRUE(oldWall.visibility());
    EXPECT_FALSE(oldWall.has_visibility());
}

TEST(SchemaFormat, RepeatedScalarsReadPackedOrNot)
{
    proto::arch::NodeList list;
    // Set along with the closed flag so that the list can be written in full; only the node
    // identifiers matter for the checks.
    list.mutable_super()->mutable_super()->mutable_id()->set_value(1);
    list.set_closed(false);
    list.add_deprecated_node_ids(3);
    // 300 needs two varint bytes: the low seven bits, 2C, get the continuation bit and become AC,
    // and the remaining 2 follows.
    list.add_deprecated_node_ids(300);
    const std::string unpacked = list.SerializeAsString();
    // Unpacked as written: one tag (field 3, varint) per element.
    EXPECT_NE(unpacked.find(std::string("\x18\x03\x18\xAC\x02", 5)), std::string::npos);

    proto::arch::NodeList head = list;
    // Leaves the message without its identifiers, so those read back below can only come from the
    // packed bytes.
    head.clear_deprecated_node_ids();
    // Fields may follow in any order, so a field can be added by appending its bytes. 1A is field
    // 3 with wire type 2 (3 * 8 + 2), then comes the length 3, then 03 for the first element and
    // AC 02 for the second.
    const std::string packed = head.SerializeAsString() + std::string("\x1A\x03\x03\xAC\x02", 5);
    proto::arch::NodeList back;
    ASSERT_TRUE(back.ParseFromString(packed));
    // Fatal, because the two reads below index into the list.
    ASSERT_EQ(back.deprecated_node_ids_size(), 2);
    EXPECT_EQ(back.deprecated_node_ids(0), 3u);
    EXPECT_EQ(back.deprecated_node_ids(1), 300u);
}
