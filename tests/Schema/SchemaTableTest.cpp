/*
 * Turns the registered protobuf schemas into lines of text and compares them, in order, with a
 * table kept in the source tree. Descriptors are walked file by file, then message by message,
 * down through nested types, and each field or enum value yields one line. With an environment
 * variable set, the same lines first overwrite the table, so the comparison then runs against
 * fresh content. Order matters throughout, since lines are matched by position.
 */
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Architecture/architecture.pb.h"
#include "Core/core.pb.h"
#include "Core/projectV2.pb.h"
#include "Engine3D/engine3D.pb.h"
#include "Math/math.pb.h"

namespace gp = google::protobuf;

namespace {

// DMV_SOURCE_DIR has to be a string literal for this joining to work. The path leads into the
// source tree, so a rewrite changes the table there and not a copy.
const char* const kTablePath = DMV_SOURCE_DIR "/tests/Schema/data/schema-fields.txt";

const char* labelName(const gp::FieldDescriptor* f)
{
    switch (f->label()) {
    case gp::FieldDescriptor::LABEL_REQUIRED:
        return "required";
    case gp::FieldDescriptor::LABEL_REPEATED:
        return "repeated";
    default:
        return "optional";
    }
}

// Messages and enums are written with their full names, so pointing a field at another type shows
// up as a change even when its kind stays the same.
std::string typeName(const gp::FieldDescriptor* f)
{
    if (f->type() == gp::FieldDescriptor::TYPE_MESSAGE || f->type() == gp::FieldDescriptor::TYPE_GROUP)
        return f->message_type()->full_name();
    if (f->type() == gp::FieldDescriptor::TYPE_ENUM)
        return f->enum_type()->full_name();
    return f->type_name();
}

// Brackets keep an explicit default apart from none: an empty string given as default prints as
// [""], while a field without one prints as a bare dash.
std::string defaultText(const gp::FieldDescriptor* f)
{
    if (!f->has_default_value())
        return "-";
    std::ostringstream text;
    // Nine significant digits tell any two floats apart: 0.1f prints as 0.100000001. With the
    // stream's usual six, a small change of a default could go unseen.
    text.precision(9);
    switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32:
        text << f->default_value_int32();
        break;
    case gp::FieldDescriptor::CPPTYPE_INT64:
        text << f->default_value_int64();
        break;
    case gp::FieldDescriptor::CPPTYPE_UINT32:
        text << f->default_value_uint32();
        break;
    case gp::FieldDescriptor::CPPTYPE_UINT64:
        text << f->default_value_uint64();
        break;
    case gp::FieldDescriptor::CPPTYPE_FLOAT:
        text << f->default_value_float();
        break;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE:
        text << f->default_value_double();
        break;
    case gp::FieldDescriptor::CPPTYPE_BOOL:
        text << (f->default_value_bool() ? "true" : "false");
        break;
    case gp::FieldDescriptor::CPPTYPE_ENUM:
        text << f->default_value_enum()->name();
        break;
    case gp::FieldDescriptor::CPPTYPE_STRING:
        text << '"' << f->default_value_string() << '"';
        break;
    default:
        text << "?";
    }
    return "[" + text.str() + "]";
}

void writeEnum(const gp::EnumDescriptor* e, std::vector<std::string>& out)
{
    for (int i = 0; i < e->value_count(); ++i)
        out.push_back("enum " + e->full_name() + " " + e->value(i)->name() + " " + std::to_string(e->value(i)->number()));
}

// One line per field in declaration order: message, number, name, label, type, default ("-"
// for none); nested messages and enums follow their parent.
void writeMessage(const gp::Descriptor* d, std::vector<std::string>& out)
{
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor* f = d->field(i);
        std::ostringstream line;
        line << d->full_name() << " " << f->number() << " " << f->name() << " " << labelName(f) << " "
             << typeName(f) << " " << defaultText(f);
        // Packing changes the bytes on disk but not the label or type, so it needs its own mark.
        if (f->is_packed())
            line << " packed";
        out.push_back(line.str());
    }
    for (int i = 0; i < d->enum_type_count(); ++i)
        writeEnum(d->enum_type(i), out);
    for (int i = 0; i < d->nested_type_count(); ++i)
        writeMessage(d->nested_type(i), out);
}

std::vector<std::string> currentTable()
{
    // The order of this list is the order of the table; moving an entry shifts lines and fails the
    // comparison.
    const char* files[] = {"Math/math.proto", "Engine3D/engine3D.proto", "Architecture/architecture.proto",
                           "Core/core.proto", "Core/projectV2.proto", "Platform/platform.proto"};
    std::vector<std::string> out;
    for (const char* name : files) {
        const gp::FileDescriptor* file = gp::DescriptorPool::generated_pool()->FindFileByName(name);
        if (!file) {
            // Not fatal, so the other files are still listed and the test goes on to compare them.
            ADD_FAILURE() << "schema file " << name << " is not registered";
            continue;
        }
        // Gives a line even to a file that declares no messages or enums, so its registration is
        // covered too.
        out.push_back(std::string("file ") + name);
        for (int i = 0; i < file->enum_type_count(); ++i)
            writeEnum(file->enum_type(i), out);
        for (int i = 0; i < file->message_type_count(); ++i)
            writeMessage(file->message_type(i), out);
    }
    return out;
}

} // namespace

// Saved files outlive the code: a field renumbered, renamed, retyped or given another
// default must be a decision, made by changing the table beside this test
// (DMV_WRITE_SCHEMA_TABLE=1 rewrites it from the build).
TEST(SchemaTable, EveryFieldMatchesTheCheckedInTable)
{
    // Linked so every file is registered.
    (void)proto::math::Vector2f::descriptor();
    (void)proto::engine3D::Material::descriptor();
    (void)proto::arch::Wall::descriptor();
    (void)proto::core::Settings::descriptor();
    (void)archi_pb::Project::descriptor();

    const std::vector<std::string> current = currentTable();
    // Only the presence of the variable counts: a value of 0 rewrites the table as well.
    if (std::getenv("DMV_WRITE_SCHEMA_TABLE")) {
        // The stream lives in this block alone, so it is closed and flushed before the table is
        // opened for reading below.
        std::ofstream file(kTablePath, std::ios::trunc);
        for (const std::string& line : current)
            file << line << "\n";
        ASSERT_TRUE(file.good()) << kTablePath;
    }
    std::ifstream file(kTablePath);
    ASSERT_TRUE(file.is_open()) << kTablePath;
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);)
        expected.push_back(line);
    // A table that is empty or badly cut would otherwise leave little to compare.
    ASSERT_GT(expected.size(), 300u);
    const std::size_t common = std::min(expected.size(), current.size());
    // Stops at the first difference, because one inserted field shifts all later lines and would
    // report each of them.
    for (std::size_t i = 0; i < common; ++i)
        ASSERT_EQ(current[i], expected[i]) << "line " << i + 1 << " of the table";
    // Reached only when the shared part matches, so a difference in size means extra lines at the
    // end of one side.
    EXPECT_EQ(current.size(), expected.size()) << "fields added or removed at the end";
}
