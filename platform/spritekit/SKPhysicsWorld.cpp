#include "platform/spritekit/SKPhysicsWorld.h"

#include "platform/foundation/Dispatch.h"
#include "platform/spritekit/SKNode.h"
#include "platform/spritekit/SKPhysicsBody.h"

#include <box2d/box2d.h>

#include <cmath>
#include <unordered_map>
#include <utility>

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

    // Pairs that only test for contact touch without pushing each other. Of
    // a pair where only one is pushed, the other's place before the step is
    // noted: the solver moves it too (see PostSolve).
    void PreSolve(b2Contact* contact, const b2Manifold*) override
    {
        if (!SKPhysicsBody::collide(bodyOf(contact->GetFixtureA()), bodyOf(contact->GetFixtureB()))) {
            contact->SetEnabled(false);
            return;
        }
        if (b2Body* kept = keptBody(contact))
            m_kept.try_emplace(kept, Kept { kept->GetPosition(), kept->GetAngle(), false });
    }

    // Box2D pushes both bodies of a pair; a body whose collision mask leaves
    // out the other's category takes back the impulse the solver gave it.
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        b2Body* kept = keptBody(contact);
        if (!kept)
            return;
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        const b2Vec2 tangent = b2Cross(manifold.normal, 1.0f);
        b2Vec2 linear(0, 0);
        float angular = 0;
        for (int32 i = 0; i < impulse->count && i < contact->GetManifold()->pointCount; ++i) {
            const b2Vec2 pushed = impulse->normalImpulses[i] * manifold.normal + impulse->tangentImpulses[i] * tangent;
            linear += pushed;
            angular += b2Cross(manifold.points[i] - kept->GetWorldCenter(), pushed);
        }
        // The solver adds the impulse to body B and takes it from body A.
        const float sign = kept == contact->GetFixtureA()->GetBody() ? 1.0f : -1.0f;
        kept->SetLinearVelocity(kept->GetLinearVelocity() + sign * inverseMass(*kept) * linear);
        kept->SetAngularVelocity(kept->GetAngularVelocity() + sign * inverseInertia(*kept) * angular);
        if (auto found = m_kept.find(kept); found != m_kept.end())
            found->second.undone = true;
    }

    // After the step, once the world is unlocked: a body that gave an impulse
    // back moves this step by its own velocity from where it was, not by
    // what the solver made of the contact. (Corrections from its other
    // contacts wait for the next step.)
    void settle(float seconds)
    {
        for (const auto& [body, kept] : m_kept) {
            if (kept.undone)
                body->SetTransform(kept.position + seconds * body->GetLinearVelocity(), kept.angle + seconds * body->GetAngularVelocity());
        }
        m_kept.clear();
    }

private:
    struct Kept {
        b2Vec2 position;
        float angle;
        bool undone;
    };

    // The dynamic body of a pair that the other pushes without being pushed
    // back; null when both or neither are pushed.
    static b2Body* keptBody(b2Contact* contact)
    {
        const SKPhysicsBody& a = bodyOf(contact->GetFixtureA());
        const SKPhysicsBody& b = bodyOf(contact->GetFixtureB());
        const bool pushesA = SKPhysicsBody::pushes(a, b);
        if (pushesA == SKPhysicsBody::pushes(b, a))
            return nullptr;
        b2Body* kept = (pushesA ? contact->GetFixtureB() : contact->GetFixtureA())->GetBody();
        return kept->GetType() == b2_dynamicBody ? kept : nullptr;
    }

    static float inverseMass(const b2Body& body)
    {
        return body.GetMass() > 0 ? 1 / body.GetMass() : 0;
    }

    // Box2D's inertia is about the body's origin; the solver's is about the
    // centre of mass.
    static float inverseInertia(const b2Body& body)
    {
        if (body.IsFixedRotation())
            return 0;
        const float central = body.GetInertia() - body.GetMass() * b2Dot(body.GetLocalCenter(), body.GetLocalCenter());
        return central > 0 ? 1 / central : 0;
    }

    SKPhysicsWorld& m_world;
    std::unordered_map<b2Body*, Kept> m_kept;
};

SKPhysicsWorld::SKPhysicsWorld()
    : m_world(std::make_unique<b2World>(b2Vec2(0, 0)))
    , m_callbacks(std::make_unique<Callbacks>(*this))
{
    setGravity(m_gravity);
    m_world->SetContactFilter(m_callbacks.get());
    m_world->SetContactListener(m_callbacks.get());
    // Collisions are found at the end of each step, as SpriteKit finds them
    // for bodies without precise collision detection; the time-of-impact
    // pass would walk every contact several times a step.
    m_world->SetContinuousPhysics(false);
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
    body.m_world = this;
    body.m_index = m_bodies.size();
    // The scene's tree keeps the node alive while the body is attached.
    m_bodies.push_back({ nullptr, &node, &body });
    body.stopIfStill();
    body.m_startPosition = CGPointZero;
    body.m_startAngle = 0;
    body.followNode(node);
}

void SKPhysicsWorld::detach(SKPhysicsBody& body)
{
    body.m_velocity = body.velocity();
    body.m_angularVelocity = body.angularVelocity();
    b2Body* leaving = body.m_body;
    body.m_body = nullptr;
    body.m_world = nullptr;
    removeAt(body.m_index);
    if (!leaving)
        return;
    if (m_world->IsLocked())
        m_doomed.push_back(leaving);
    else
        m_world->DestroyBody(leaving);
}

// The leaving body trades places with the last simulated body if it is
// simulated, then with the last of all, so that the simulated bodies stay
// ahead of the waiting ones.
void SKPhysicsWorld::removeAt(size_t index)
{
    if (index < m_simulatedCount) {
        --m_simulatedCount;
        swapBodies(index, m_simulatedCount);
        index = m_simulatedCount;
    }
    swapBodies(index, m_bodies.size() - 1);
    m_bodies.pop_back();
}

void SKPhysicsWorld::swapBodies(size_t a, size_t b)
{
    std::swap(m_bodies[a], m_bodies[b]);
    m_bodies[a].body->m_index = a;
    m_bodies[b].body->m_index = b;
}

void SKPhysicsWorld::createWaitingBodies()
{
    for (; m_simulatedCount < m_bodies.size(); ++m_simulatedCount) {
        Attached& waiting = m_bodies[m_simulatedCount];
        waiting.simulated = waiting.body->createBody(*m_world);
    }
}

void SKPhysicsWorld::step(double seconds)
{
    assertMainThread("SKPhysicsWorld::step");
    createWaitingBodies();
    const double simulated = seconds * m_speed;
    if (simulated > 0) {
        m_world->Step(static_cast<float>(simulated), kVelocityIterations, kPositionIterations);
        m_callbacks->settle(static_cast<float>(simulated));
    }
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

size_t SKPhysicsWorld::box2DBodyCount() const
{
    return static_cast<size_t>(m_world->GetBodyCount());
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
