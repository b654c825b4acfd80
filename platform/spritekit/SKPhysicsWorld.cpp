#include "platform/spritekit/SKPhysicsWorld.h"

#include "platform/foundation/Dispatch.h"
#include "platform/spritekit/SKNode.h"
#include "platform/spritekit/SKPhysicsBody.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

constexpr int32_t kVelocityIterations = 8;
constexpr int32_t kPositionIterations = 3;

SKPhysicsBody& bodyOf(b2Fixture* fixture)
{
    return *reinterpret_cast<SKPhysicsBody*>(fixture->GetBody()->GetUserData().pointer);
}

} // namespace

SKPhysicsContact::SKPhysicsContact(std::shared_ptr<SKPhysicsBody> bodyA, std::shared_ptr<SKPhysicsBody> bodyB)
    : m_bodyA(std::move(bodyA))
    , m_bodyB(std::move(bodyB))
{
}

// Box2D's filter and listener. They run inside the step: they only read the
// masks and note the contacts that begin.
class SKPhysicsWorld::Callbacks final : public b2ContactFilter, public b2ContactListener {
public:
    explicit Callbacks(SKPhysicsWorld& world)
        : m_world(world)
    {
    }

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override
    {
        const SKPhysicsBody& a = bodyOf(fixtureA);
        const SKPhysicsBody& b = bodyOf(fixtureB);
        return SKPhysicsBody::collide(a, b) || SKPhysicsBody::testContact(a, b);
    }

    void BeginContact(b2Contact* contact) override
    {
        SKPhysicsBody& a = bodyOf(contact->GetFixtureA());
        SKPhysicsBody& b = bodyOf(contact->GetFixtureB());
        if (SKPhysicsBody::testContact(a, b))
            m_world.m_contacts.push_back({ a.shared_from_this(), b.shared_from_this() });
    }

    // Pairs that only test for contact touch without pushing each other.
    void PreSolve(b2Contact* contact, const b2Manifold*) override
    {
        if (!SKPhysicsBody::collide(bodyOf(contact->GetFixtureA()), bodyOf(contact->GetFixtureB())))
            contact->SetEnabled(false);
    }

private:
    SKPhysicsWorld& m_world;
};

SKPhysicsWorld::SKPhysicsWorld()
    : m_world(std::make_unique<b2World>(b2Vec2(0, 0)))
    , m_callbacks(std::make_unique<Callbacks>(*this))
{
    setGravity(m_gravity);
    m_world->SetContactFilter(m_callbacks.get());
    m_world->SetContactListener(m_callbacks.get());
}

SKPhysicsWorld::~SKPhysicsWorld()
{
    // The bodies may outlive the world in nodes held elsewhere.
    for (const Attached& attached : m_bodies) {
        SKPhysicsBody& body = *attached.body;
        body.m_velocity = body.velocity();
        body.m_angularVelocity = body.angularVelocity();
        body.m_world = nullptr;
        body.m_body = nullptr;
    }
}

void SKPhysicsWorld::setGravity(CGVector gravity)
{
    if (!std::isfinite(gravity.dx) || !std::isfinite(gravity.dy))
        return;
    m_gravity = gravity;
    m_world->SetGravity(b2Vec2(static_cast<float>(gravity.dx), static_cast<float>(gravity.dy)));
}

void SKPhysicsWorld::setSpeed(double speed)
{
    if (std::isfinite(speed) && speed >= 0)
        m_speed = speed;
}

void SKPhysicsWorld::attachTree(SKNode& node)
{
    if (node.m_physicsBody && !node.m_physicsBody->m_world)
        attach(*node.m_physicsBody, node);
    for (const auto& child : node.m_children)
        attachTree(*child);
}

void SKPhysicsWorld::detachTree(SKNode& node)
{
    if (node.m_physicsBody && node.m_physicsBody->m_world == this)
        detach(*node.m_physicsBody);
    for (const auto& child : node.m_children)
        detachTree(*child);
}

void SKPhysicsWorld::attach(SKPhysicsBody& body, SKNode& node)
{
    b2BodyDef definition;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(&body);
    b2Body* created = m_world->CreateBody(&definition);
    body.m_world = this;
    body.m_body = created;
    body.m_index = m_bodies.size();
    // The scene's tree keeps the node alive while the body is attached.
    m_bodies.push_back({ created, &node, &body });
    body.updateFixture();
    body.followNode(node);
    // The stored values go to Box2D now that it has the body.
    body.setDynamic(body.m_dynamic);
    body.setLinearDamping(body.m_linearDamping);
    body.setAngularDamping(body.m_angularDamping);
    body.setAllowsRotation(body.m_allowsRotation);
    body.setVelocity(body.m_velocity);
    body.setAngularVelocity(body.m_angularVelocity);
}

void SKPhysicsWorld::detach(SKPhysicsBody& body)
{
    body.m_velocity = body.velocity();
    body.m_angularVelocity = body.angularVelocity();
    b2Body* leaving = body.m_body;
    body.m_body = nullptr;
    body.m_world = nullptr;
    const Attached last = m_bodies.back();
    m_bodies[body.m_index] = last;
    last.body->m_index = body.m_index;
    m_bodies.pop_back();
    if (m_world->IsLocked())
        m_doomed.push_back(leaving);
    else
        m_world->DestroyBody(leaving);
}

void SKPhysicsWorld::step(double seconds)
{
    assertMainThread("SKPhysicsWorld::step");
    const double simulated = seconds * m_speed;
    if (simulated > 0)
        m_world->Step(static_cast<float>(simulated), kVelocityIterations, kPositionIterations);
    for (b2Body* doomed : m_doomed)
        m_world->DestroyBody(doomed);
    m_doomed.clear();
    for (const Attached& attached : m_bodies) {
        const b2Body& simulated = *attached.simulated;
        if (simulated.GetType() != b2_dynamicBody || !simulated.IsAwake())
            continue;
        const b2Vec2& position = simulated.GetPosition();
        attached.node->m_position = { position.x * kPointsPerMeter, position.y * kPointsPerMeter };
        attached.node->m_zRotation = simulated.GetAngle();
    }
    deliverContacts();
}

void SKPhysicsWorld::deliverContacts()
{
    if (m_contacts.empty())
        return;
    auto contacts = std::move(m_contacts);
    m_contacts.clear();
    auto delegate = m_contactDelegate.lock();
    if (!delegate)
        return;
    for (auto& pending : contacts) {
        if (pending.bodyA->m_world != this || pending.bodyB->m_world != this)
            continue;
        SKPhysicsContact contact(std::move(pending.bodyA), std::move(pending.bodyB));
        delegate->didBeginContact(contact);
    }
}
