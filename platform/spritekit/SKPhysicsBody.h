#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>

class SKNode;
class SKPhysicsWorld;
class b2Body;
class b2World;

// A rigid body for a node, simulated while the node is in a scene: it joins
// the scene's world when the node enters the scene (or gets the body there)
// and leaves it, keeping its velocity, when the node leaves. Units are
// SpriteKit's (see SKPhysicsWorld). The body's position is the node's
// position in its parent, so bodies belong on children of the scene; the
// node's scale does not change the body's shape.
//
// Masks have SpriteKit's meaning: a body is pushed by another when its
// collision mask meets the other's category (a non-dynamic body is never
// pushed); two bodies touch when either is pushed, or when either's category
// meets the other's contact-test mask, and a contact is reported in the
// latter case. When only one of two dynamic bodies is pushed, the other
// keeps its velocity through the contact: Box2D solves the pair as usual,
// and the body that is not pushed gives back the impulse it got (the pushed
// one is answered as against the other's mass).
//
// Shapes are clamped before they reach Box2D, which cannot take empty or
// non-finite ones: a rectangle's sides to [1, 1e6] points, a circle's radius
// to [0.5, 5e5] points, NaN to the minimum. Values that are not finite (or
// beyond 1e9 points) for positions, velocities and impulses are ignored, and
// so are masses that are not positive and finite, and damping, friction or
// restitution that are negative or not finite.
class SKPhysicsBody : public std::enable_shared_from_this<SKPhysicsBody> {
public:
    static std::shared_ptr<SKPhysicsBody> bodyWithRectangleOfSize(CGSize size);
    static std::shared_ptr<SKPhysicsBody> bodyWithCircleOfRadius(double radius);
    ~SKPhysicsBody();

    std::shared_ptr<SKNode> node() const { return m_node.lock(); }

    bool isDynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic);
    uint32_t categoryBitMask() const { return m_categoryBitMask; }
    void setCategoryBitMask(uint32_t mask);
    uint32_t collisionBitMask() const { return m_collisionBitMask; }
    void setCollisionBitMask(uint32_t mask);
    uint32_t contactTestBitMask() const { return m_contactTestBitMask; }
    void setContactTestBitMask(uint32_t mask);

    // Kilograms; a density of 1 kg/m² at first. Setting it changes the density.
    double mass() const { return m_density * area(); }
    void setMass(double mass);
    // Square metres.
    double area() const;
    double linearDamping() const { return m_linearDamping; }
    void setLinearDamping(double damping);
    double angularDamping() const { return m_angularDamping; }
    void setAngularDamping(double damping);
    double restitution() const { return m_restitution; }
    void setRestitution(double restitution);
    double friction() const { return m_friction; }
    void setFriction(double friction);
    bool allowsRotation() const { return m_allowsRotation; }
    void setAllowsRotation(bool allows);

    // Points per second.
    CGVector velocity() const;
    void setVelocity(CGVector velocity);
    // Radians per second, anticlockwise.
    double angularVelocity() const;
    void setAngularVelocity(double velocity);
    // Newton seconds, at the centre of mass.
    void applyImpulse(CGVector impulse);

private:
    friend class SKPhysicsWorld;
    friend class SKNode;
    enum class Shape { Rectangle, Circle };
    SKPhysicsBody(Shape shape, CGSize size);
    static bool pushes(const SKPhysicsBody& pushed, const SKPhysicsBody& other);
    static bool collide(const SKPhysicsBody& a, const SKPhysicsBody& b);
    static bool testContact(const SKPhysicsBody& a, const SKPhysicsBody& b);
    // Box2D caches which pairs touch; a mask change must reach them.
    void refilter();
    void updateFixture();
    // Moves the Box2D body to the node, or notes where a body still waiting
    // for one is to start.
    void followNode(const SKNode& node);
    // The Box2D body of a body waiting in a world, with the values set so far.
    b2Body* createBody(b2World& world);
    // In a world a body that is not dynamic has no velocity, as in Box2D; a
    // body waiting for its Box2D body keeps to that on its own.
    bool standsStill() const;
    void stopIfStill();

    Shape m_shape;
    // In points; the circle's diameter in both.
    CGSize m_size;
    bool m_dynamic = true;
    uint32_t m_categoryBitMask = 0xFFFFFFFF;
    uint32_t m_collisionBitMask = 0xFFFFFFFF;
    uint32_t m_contactTestBitMask = 0;
    double m_density = 1;
    double m_linearDamping = 0.1;
    double m_angularDamping = 0.1;
    double m_restitution = 0.2;
    double m_friction = 0.2;
    bool m_allowsRotation = true;
    // While out of a world, or waiting in one for the Box2D body.
    CGVector m_velocity;
    double m_angularVelocity = 0;

    std::weak_ptr<SKNode> m_node;
    // While in a world: the world, its Box2D body (null until the world's
    // next step) and the index in the world's list.
    SKPhysicsWorld* m_world = nullptr;
    b2Body* m_body = nullptr;
    size_t m_index = 0;
    // While waiting for the Box2D body: the node's last usable place, in
    // points and radians.
    CGPoint m_startPosition;
    double m_startAngle = 0;
};
