/*
 * Converts vectors and transforms to and from their protobuf messages and repairs values that come
 * from a file. The fromProto overloads copy without checking; a loader then passes the result
 * through finiteOr, loadedOr or loadedTransform, which log a warning and substitute a usable
 * value, so damaged data does not stop the load.
 */
#include "Architecture/ProtoMath.h"

#include <cmath>
#include <string>

#include "Math/MathConstants.h"
#include "Math/math.pb.h"
#include "Platform/Logger.h"

namespace arch {

math::Vector2f fromProto(const proto::math::Vector2f& m)
{
    return {m.x(), m.y()};
}

math::Vector3f fromProto(const proto::math::Vector3f& m)
{
    return {m.x(), m.y(), m.z()};
}

math::Vector4f fromProto(const proto::math::Vector4f& m)
{
    return {m.x(), m.y(), m.z(), m.w()};
}

void toProto(const math::Vector2f& v, proto::math::Vector2f* m)
{
    m->set_x(v.x);
    m->set_y(v.y);
}

void toProto(const math::Vector3f& v, proto::math::Vector3f* m)
{
    m->set_x(v.x);
    m->set_y(v.y);
    m->set_z(v.z);
}

void toProto(const math::Vector4f& v, proto::math::Vector4f* m)
{
    m->set_x(v.x);
    m->set_y(v.y);
    m->set_z(v.z);
    m->set_w(v.w);
}

namespace {

// Hands the test result back so callers can choose the value in one expression; the text promises
// zero, so they must return zeros on failure.
bool warnIfNotFinite(bool finite, const char* what, Id id)
{
    if (!finite)
        LOG_WARNING("Element %u: %s is not a finite value within range, set to zero", id.value(), what);
    return finite;
}

bool inRange(float value, LoadedRange range)
{
    // Both ends are included, and NaN fails either comparison, so it counts as out of range.
    return value >= range.low && value <= range.high;
}

bool inRange(float value)
{
    return inRange(value, kLoadedCoordinate);
}

} // namespace

// The fallback is returned unchecked. An invalid id only drops the element number from the
// warning.
float loadedOr(float value, LoadedRange range, float fallback, const char* what, Id id)
{
    if (inRange(value, range))
        return value;
    if (id.isValid())
        LOG_WARNING("Element %u: %s %g is not within [%g, %g]; %g is used", id.value(), what, value, range.low,
                    range.high, fallback);
    else
        LOG_WARNING("%s %g is not within [%g, %g]; %g is used", what, value, range.low, range.high, fallback);
    return fallback;
}

math::Vector2f finiteOr(const math::Vector2f& v, const char* what, Id id)
{
    // One bad component discards the whole vector: (3, NaN) becomes (0, 0), not (3, 0).
    return warnIfNotFinite(inRange(v.x) && inRange(v.y), what, id) ? v : math::Vector2f(0, 0);
}

math::Vector3f finiteOr(const math::Vector3f& v, const char* what, Id id)
{
    return warnIfNotFinite(inRange(v.x) && inRange(v.y) && inRange(v.z), what, id) ? v : math::Vector3f(0, 0, 0);
}

math::Vector4f finiteOr(const math::Vector4f& v, const char* what, Id id)
{
    // Unlike the shorter vectors, only finiteness is tested here; the coordinate range is not
    // applied.
    return warnIfNotFinite(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w),
                           what, id)
               ? v
               : math::Vector4f(0, 0, 0, 0);
}

} // namespace arch

namespace arch {

math::Transform3f unplacedTransform()
{
    math::Transform3f t;
    // The largest finite float still equals itself in comparisons, which NaN would not; the
    // all-zero quaternion below is no rotation either.
    t.position = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    t.orientation = math::Quaternion<float>(0.0f, 0.0f, 0.0f, 0.0f);
    return t;
}

math::Transform3f fromProto(const proto::math::Transform3f& message)
{
    math::Transform3f t;
    t.position = fromProto(message.position());
    const proto::math::Quaternionf& q = message.orientation();
    t.orientation = math::Quaternion<float>(q.w(), q.x(), q.y(), q.z());
    t.scale = fromProto(message.scale());
    return t;
}

math::Transform3f loadedTransform(const math::Transform3f& t, const char* what, Id id)
{
    math::Transform3f out = t;
    out.position = finiteOr(t.position, (std::string(what) + " position").c_str(), id);
    const math::Quaternion<float>& q = t.orientation;
    // Squares of components up to 2 cannot overflow; a larger one is damage anyway.
    const bool small = std::fabs(q.w) <= 2.0f && std::fabs(q.x) <= 2.0f && std::fabs(q.y) <= 2.0f
                       && std::fabs(q.z) <= 2.0f;
    // A component that is NaN or beyond 2 makes the norm 0, which sends it to the rejection below.
    const float norm = small ? std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z) : 0.0f;
    if (!(norm >= 0.5f && norm <= 2.0f)) {
        LOG_WARNING("Element %u: %s orientation (%g, %g, %g, %g) is no rotation; none is used", id.value(), what, q.w,
                    q.x, q.y, q.z);
        out.orientation = math::Quaternion<float>();
    } else if (std::fabs(norm - 1.0f) > 1.0e-3f) {
        // A moderate error is scaled away: (1, 1, 1, 1) has norm 2 and becomes 0.5 in each
        // component. Within 0.001 of unit length the values stay untouched, so loading does not
        // alter a good rotation.
        out.orientation = math::Quaternion<float>(q.w / norm, q.x / norm, q.y / norm, q.z / norm);
    }
    float* factors[3] = {&out.scale.x, &out.scale.y, &out.scale.z};
    for (float* factor : factors) {
        // Only the magnitude is checked and the sign is put back afterwards, so mirroring
        // survives; a negative factor out of range becomes -1, and NaN becomes 1.
        const float magnitude = loadedOr(std::fabs(*factor), kLoadedFactor, 1.0f, (std::string(what) + " scale").c_str(), id);
        *factor = *factor < 0.0f ? -magnitude : magnitude;
    }
    return out;
}

void toProto(const math::Transform3f& t, proto::math::Transform3f* message)
{
    toProto(t.position, message->mutable_position());
    proto::math::Quaternionf* q = message->mutable_orientation();
    q->set_x(t.orientation.x);
    q->set_y(t.orientation.y);
    q->set_z(t.orientation.z);
    q->set_w(t.orientation.w);
    toProto(t.scale, message->mutable_scale());
}

math::Quaternion<float> headingFrom2D(float s, float c, int axis)
{
    // The pair need not be normalised, and (0, 0) gives angle 0. With s = 1, c = 0 and axis 1 the
    // angle is 90 degrees and the result about (0.707, 0, 0.707, 0), w first. The axis must be 1
    // (y) or 2 (z); otherwise only w is filled.
    const float angle = std::atan2(s, c);
    const float half = std::sin(angle * 0.5f);
    return math::Quaternion<float>(std::cos(angle * 0.5f), 0.0f, axis == 1 ? half : 0.0f, axis == 2 ? half : 0.0f);
}

} // namespace arch
