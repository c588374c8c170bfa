#pragma once

#include "Architecture/Id.h"
#include "Math/Transform3.h"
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

namespace proto {
namespace math {
class Transform3f;
class Transform2f;
} // namespace math
} // namespace proto


namespace arch {

// The transform of an element not placed yet: every position component the largest float,
// a zero quaternion, unit scale.
math::Transform3f unplacedTransform();
math::Transform3f fromProto(const proto::math::Transform3f& message);
void toProto(const math::Transform3f& t, proto::math::Transform3f* message);
// The rotation of an older 2D transform's (s, c) about the vertical axis `axis` (1 y, 2 z).
math::Quaternion<float> headingFrom2D(float s, float c, int axis);

} // namespace arch
