#pragma once

#include "Architecture/Id.h"
#include "Math/Transform3.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Math/MathConstants.h"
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

// Every number read from a file that reaches geometry is checked here. A value outside its
// range (NaN, infinite, or absurd as a flipped exponent bit leaves it) is damage: it is
// replaced, with a WARNING naming the element and the value.
struct LoadedRange {
    float low;
    float high;
};
// Positions, altitudes and offsets along walls (metres).
constexpr LoadedRange kLoadedCoordinate{-math::kMaxCoordinate, math::kMaxCoordinate};
// Thicknesses and heights (metres), far above any building's.
constexpr LoadedRange kLoadedSize{0.0f, 1000.0f};
// The magnitude of a scale factor or of a picture's side ratio.
constexpr LoadedRange kLoadedFactor{1.0e-3f, 1.0e3f};
// Opacities.
constexpr LoadedRange kLoadedFraction{0.0f, 1.0f};

// The value when within the range, else the fallback.
float loadedOr(float value, LoadedRange range, float fallback, const char* what, Id id);
// A position with a component out of the coordinate range becomes zero; a colour with one
// that is not finite becomes zero.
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
// A loaded transform: its position as finiteOr gives it; a rotation that is not one (not
// finite, or far from unit length) becomes none, one a little off unit length is normalised;
// each scale factor's magnitude within kLoadedFactor, else 1 (its sign kept).
math::Transform3f loadedTransform(const math::Transform3f& t, const char* what, Id id);
void toProto(const math::Transform3f& t, proto::math::Transform3f* message);
// The rotation of an older 2D transform's (s, c) about the vertical axis `axis` (1 y, 2 z).
math::Quaternion<float> headingFrom2D(float s, float c, int axis);

} // namespace arch
