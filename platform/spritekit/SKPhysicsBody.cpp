/*
 * Turns SpriteKit-style body settings into Box2D ones: points become metres, shapes are clamped
 * and unusable inputs are dropped. Every setting is stored in members first. Once a world calls
 * createBody, those values are replayed onto the new Box2D body, and from then on setters write
 * both. The velocity getters read Box2D once it exists. pushes, collide and testContact decide
 * from the masks how two bodies meet, and refilter makes Box2D re-read its pairs after a mask
 * changes.
 */
#include "platform/spritekit/SKPhysicsBody.h"

#include "platform/spritekit/SKNode.h"
#include "platform/spritekit/SKPhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The same ratio as the world's, so both convert alike.
constexpr double kPointsPerMeter = SKPhysicsWorld::kPointsPerMeter;
constexpr double kMinimumSide = 1;
constexpr double kMaximumSide = 1e6;
constexpr double kMinimumRadius = 0.5;
constexpr double kMaximumRadius = 5e5;
// Beyond this many points a value would lose all precision in Box2D's floats.
constexpr double kLargest = 1e9;

double clampLength(double length, double minimum, double maximum)
{
    // std::clamp would pass NaN straight through, since every comparison with it is false, so NaN
    // is mapped to the minimum here. Infinity clamps to the maximum.
    return std::isnan(length) ? minimum : std::clamp(length, minimum, maximum);
}

bool usable(double value)
{
    // For example, 2e9 points or infinity is unusable, while -1e9 is still accepted.
    return std::isfinite(value) && std::abs(value) <= kLargest;
}

bool usable(CGVector vector)
{
    return usable(vector.dx) && usable(vector.dy);
}

bool usableCoefficient(double value)
{
    // Zero is allowed; only negative and non-finite values are refused.
    return std::isfinite(value) && value >= 0;
}

b2Vec2 toMeters(double x, double y)
{
    return b2Vec2(static_cast<float>(x / kPointsPerMeter), static_cast<float>(y / kPointsPerMeter));
}

} // namespace

std::shared_ptr<SKPhysicsBody> SKPhysicsBody::bodyWithRectangleOfSize(CGSize size)
{
    // Example: {0, NaN} becomes {1, 1}, and {2e6, 50} becomes {1e6, 50}.
    const CGSize clamped { clampLength(size.width, kMinimumSide, kMaximumSide), clampLength(size.height, kMinimumSide, kMaximumSide) };
    return std::shared_ptr<SKPhysicsBody>(new SKPhysicsBody(Shape::Rectangle, clamped));
}

std::shared_ptr<SKPhysicsBody> SKPhysicsBody::bodyWithCircleOfRadius(double radius)
{
    // The diameter is stored in both sides. A radius of 0.2 is raised to 0.5, giving a size of {1,
    // 1}.
    const double diameter = 2 * clampLength(radius, kMinimumRadius, kMaximumRadius);
    return std::shared_ptr<SKPhysicsBody>(new SKPhysicsBody(Shape::Circle, { diameter, diameter }));
}

SKPhysicsBody::SKPhysicsBody(Shape shape, CGSize size)
    : m_shape(shape)
    , m_size(size)
{
}

SKPhysicsBody::~SKPhysicsBody()
{
    // A body destroyed while in a world is removed from that world first.
    if (m_world)
        m_world->detach(*this);
}

bool SKPhysicsBody::pushes(const SKPhysicsBody& pushed, const SKPhysicsBody& other)
{
    // A non-dynamic body is never pushed. A dynamic body with collision mask 0x1 is pushed by any
    // body whose category has bit 0x1.
    return pushed.m_dynamic && (pushed.m_collisionBitMask & other.m_categoryBitMask) != 0;
}

bool SKPhysicsBody::collide(const SKPhysicsBody& a, const SKPhysicsBody& b)
{
    return pushes(a, b) || pushes(b, a);
}

bool SKPhysicsBody::testContact(const SKPhysicsBody& a, const SKPhysicsBody& b)
{
    // Either direction is enough. Category 0x2 meeting the other body's contact-test mask 0x2
    // reports a contact even when neither body pushes the other.
    return (a.m_categoryBitMask & b.m_contactTestBitMask) != 0 || (b.m_categoryBitMask & a.m_contactTestBitMask) != 0;
}

double SKPhysicsBody::area() const
{
    const double width = m_size.width / kPointsPerMeter;
    const double height = m_size.height / kPointsPerMeter;
    // For a circle, width is the diameter, so the area is πd²/4; a 2 m diameter gives π m². A 0.5
    // m × 2 m rectangle gives 1 m².
    return m_shape == Shape::Circle ? std::numbers::pi * width * width / 4 : width * height;
}

void SKPhysicsBody::updateFixture()
{
    // At most one fixture exists, so the setters' GetFixtureList() always means the current one.
    if (b2Fixture* old = m_body->GetFixtureList())
        m_body->DestroyFixture(old);
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef fixture;
    if (m_shape == Shape::Circle) {
        circle.m_radius = static_cast<float>(m_size.width / 2 / kPointsPerMeter);
        fixture.shape = &circle;
    } else {
        // SetAsBox takes half-extents, hence the halving.
        box.SetAsBox(static_cast<float>(m_size.width / 2 / kPointsPerMeter), static_cast<float>(m_size.height / 2 / kPointsPerMeter));
        fixture.shape = &box;
    }
    fixture.density = static_cast<float>(m_density);
    fixture.friction = static_cast<float>(m_friction);
    fixture.restitution = static_cast<float>(m_restitution);
    m_body->CreateFixture(&fixture);
}

void SKPhysicsBody::refilter()
{
    // Before the Box2D body exists there are no cached pairs to update.
    if (m_body)
        m_body->GetFixtureList()->Refilter();
}

void SKPhysicsBody::followNode(const SKNode& node)
{
    const CGPoint position = node.position();
    // An unusable place or angle is ignored; the body keeps its last usable place.
    if (!usable(position.x) || !usable(position.y) || !usable(node.zRotation()))
        return;
    if (!m_body) {
        // Recorded for createBody to use as the starting transform.
        m_startPosition = position;
        m_startAngle = node.zRotation();
        return;
    }
    m_body->SetTransform(toMeters(position.x, position.y), static_cast<float>(node.zRotation()));
}

b2Body* SKPhysicsBody::createBody(b2World& world)
{
    b2BodyDef definition;
    // Stores this body's address in the Box2D body's user data.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.position = toMeters(m_startPosition.x, m_startPosition.y);
    definition.angle = static_cast<float>(m_startAngle);
    m_body = world.CreateBody(&definition);
    updateFixture();
    // The stored values go to Box2D now that it has the body.
    setDynamic(m_dynamic);
    setLinearDamping(m_linearDamping);
    setAngularDamping(m_angularDamping);
    setAllowsRotation(m_allowsRotation);
    setVelocity(m_velocity);
    setAngularVelocity(m_angularVelocity);
    return m_body;
}

bool SKPhysicsBody::standsStill() const
{
    return m_world && !m_dynamic;
}

void SKPhysicsBody::stopIfStill()
{
    if (!standsStill())
        return;
    // Keeps the stored values in line with Box2D, where a static body has no velocity.
    m_velocity = {};
    m_angularVelocity = 0;
}

void SKPhysicsBody::setDynamic(bool dynamic)
{
    m_dynamic = dynamic;
    stopIfStill();
    if (m_body)
        m_body->SetType(dynamic ? b2_dynamicBody : b2_staticBody);
    // pushes() depends on m_dynamic, so the cached pairs are refiltered.
    refilter();
}

void SKPhysicsBody::setCategoryBitMask(uint32_t mask)
{
    m_categoryBitMask = mask;
    refilter();
}

void SKPhysicsBody::setCollisionBitMask(uint32_t mask)
{
    m_collisionBitMask = mask;
    refilter();
}

void SKPhysicsBody::setContactTestBitMask(uint32_t mask)
{
    m_contactTestBitMask = mask;
    refilter();
}

void SKPhysicsBody::setMass(double mass)
{
    if (!std::isfinite(mass) || mass <= 0)
        return;
    // Density is mass over area in 2D. A mass of 4 kg on 2 m² gives a density of 2.
    m_density = mass / area();
    if (!m_body)
        return;
    m_body->GetFixtureList()->SetDensity(static_cast<float>(m_density));
    // ResetMassData makes Box2D recompute the mass from the new density.
    m_body->ResetMassData();
}

void SKPhysicsBody::setLinearDamping(double damping)
{
    if (!usableCoefficient(damping))
        return;
    m_linearDamping = damping;
    if (m_body)
        m_body->SetLinearDamping(static_cast<float>(damping));
}

void SKPhysicsBody::setAngularDamping(double damping)
{
    if (!usableCoefficient(damping))
        return;
    m_angularDamping = damping;
    if (m_body)
        m_body->SetAngularDamping(static_cast<float>(damping));
}

void SKPhysicsBody::setRestitution(double restitution)
{
    if (!usableCoefficient(restitution))
        return;
    m_restitution = restitution;
    if (m_body)
        m_body->GetFixtureList()->SetRestitution(static_cast<float>(restitution));
}

void SKPhysicsBody::setFriction(double friction)
{
    if (!usableCoefficient(friction))
        return;
    m_friction = friction;
    if (m_body)
        m_body->GetFixtureList()->SetFriction(static_cast<float>(friction));
}

void SKPhysicsBody::setAllowsRotation(bool allows)
{
    // Box2D stops the spin of a body whose rotation is locked or freed.
    if (m_world && allows != m_allowsRotation)
        m_angularVelocity = 0;
    m_allowsRotation = allows;
    if (m_body)
        m_body->SetFixedRotation(!allows);
}

CGVector SKPhysicsBody::velocity() const
{
    if (!m_body)
        return m_velocity;
    const b2Vec2& velocity = m_body->GetLinearVelocity();
    // Box2D works in metres per second; this scales back to points per second.
    return { velocity.x * kPointsPerMeter, velocity.y * kPointsPerMeter };
}

void SKPhysicsBody::setVelocity(CGVector velocity)
{
    // A non-dynamic body in a world keeps zero velocity. Outside a world the value is stored
    // anyway.
    if (!usable(velocity) || standsStill())
        return;
    m_velocity = velocity;
    if (m_body)
        m_body->SetLinearVelocity(toMeters(velocity.dx, velocity.dy));
}

double SKPhysicsBody::angularVelocity() const
{
    // Radians per second are the same in both systems, so no conversion is needed.
    return m_body ? m_body->GetAngularVelocity() : m_angularVelocity;
}

void SKPhysicsBody::setAngularVelocity(double velocity)
{
    if (!usable(velocity) || standsStill())
        return;
    m_angularVelocity = velocity;
    if (m_body)
        m_body->SetAngularVelocity(static_cast<float>(velocity));
}

void SKPhysicsBody::applyImpulse(CGVector impulse)
{
    if (!usable(impulse) || !m_dynamic)
        return;
    if (m_body) {
        // Newton seconds are already Box2D's units, so the impulse is not scaled. The true
        // argument wakes the body.
        m_body->ApplyLinearImpulseToCenter(b2Vec2(static_cast<float>(impulse.dx), static_cast<float>(impulse.dy)), true);
        return;
    }
    // Without a Box2D body the impulse is applied by hand: Δv = J / m in m/s, then scaled to
    // points. For example, J = (2, 0) N·s on 4 kg adds 0.5 m/s along x.
    const double mass = this->mass();
    setVelocity({ m_velocity.dx + impulse.dx / mass * kPointsPerMeter, m_velocity.dy + impulse.dy / mass * kPointsPerMeter });
}
