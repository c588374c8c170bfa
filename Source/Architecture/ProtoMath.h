#pragma once

#include "Architecture/Id.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"

namespace proto {
namespace math {
class Vector2f;
class Vector3f;
class Vector4f;
} // namespace math
} // namespace proto

namespace arch {

math::Vector2f fromProto(const proto::math::Vector2f& message);
math::Vector3f fromProto(const proto::math::Vector3f& message);
math::Vector4f fromProto(const proto::math::Vector4f& message);
void toProto(const math::Vector2f& v, proto::math::Vector2f* message);
void toProto(const math::Vector3f& v, proto::math::Vector3f* message);
void toProto(const math::Vector4f& v, proto::math::Vector4f* message);

// A loaded value with a NaN or infinite component becomes zero, with a WARNING naming it.
math::Vector2f finiteOr(const math::Vector2f& v, const char* what, Id id);
math::Vector3f finiteOr(const math::Vector3f& v, const char* what, Id id);
math::Vector4f finiteOr(const math::Vector4f& v, const char* what, Id id);

} // namespace arch
