#include "Architecture/ProtoMath.h"

#include <cmath>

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

bool warnIfNotFinite(bool finite, const char* what, Id id)
{
    if (!finite)
        LOG_WARNING("Element %u: %s is not a finite value within range, set to zero", id.value(), what);
    return finite;
}

// A coordinate past the sane range is damage (a flipped exponent bit), refused like NaN.
bool inRange(float value)
{
    return std::fabs(value) <= math::kMaxCoordinate;
}

} // namespace

math::Vector2f finiteOr(const math::Vector2f& v, const char* what, Id id)
{
    return warnIfNotFinite(inRange(v.x) && inRange(v.y), what, id) ? v : math::Vector2f(0, 0);
}

math::Vector3f finiteOr(const math::Vector3f& v, const char* what, Id id)
{
    return warnIfNotFinite(inRange(v.x) && inRange(v.y) && inRange(v.z), what, id) ? v : math::Vector3f(0, 0, 0);
}

math::Vector4f finiteOr(const math::Vector4f& v, const char* what, Id id)
{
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
    const float angle = std::atan2(s, c);
    const float half = std::sin(angle * 0.5f);
    return math::Quaternion<float>(std::cos(angle * 0.5f), 0.0f, axis == 1 ? half : 0.0f, axis == 2 ? half : 0.0f);
}

} // namespace arch
