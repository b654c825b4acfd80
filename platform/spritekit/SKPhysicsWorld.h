#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>
#include <vector>

class SKNode;
class SKPhysicsBody;
class b2Body;
class b2World;

// The two bodies of a contact that began during a step. bodyA and bodyB are
// in no particular order.
class SKPhysicsContact {
public:
    SKPhysicsContact(std::shared_ptr<SKPhysicsBody> bodyA, std::shared_ptr<SKPhysicsBody> bodyB);
    const std::shared_ptr<SKPhysicsBody>& bodyA() const { return m_bodyA; }
    const std::shared_ptr<SKPhysicsBody>& bodyB() const { return m_bodyB; }

private:
    std::shared_ptr<SKPhysicsBody> m_bodyA;
    std::shared_ptr<SKPhysicsBody> m_bodyB;
};

class SKPhysicsContactDelegate {
public:
    virtual ~SKPhysicsContactDelegate() = default;
    virtual void didBeginContact(SKPhysicsContact&) { }
};

// A scene's physics, on Box2D, at SpriteKit's scale of 150 points to the
// metre: positions, sizes and velocities are in points (per second), gravity
// in metres per second squared, masses in kilograms and impulses in newton
// seconds, as SpriteKit has them.
//
// Box2D reports contacts from inside its step, with the world locked. They
// are collected there and handed to the delegate after the step, in the order
// they began; a contact whose body has left the world by the time its turn
// comes (its node was removed by an earlier contact) is not delivered. Main
// thread only.
class SKPhysicsWorld {
public:
    static constexpr double kPointsPerMeter = 150;

    SKPhysicsWorld();
    ~SKPhysicsWorld();
    SKPhysicsWorld(const SKPhysicsWorld&) = delete;
    SKPhysicsWorld& operator=(const SKPhysicsWorld&) = delete;

    // (0, -9.8) at first. A vector with a non-finite part is ignored.
    CGVector gravity() const { return m_gravity; }
    void setGravity(CGVector gravity);
    // How fast simulated time runs against the frames: 1 at first. A
    // negative or non-finite value is ignored.
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    // Held weakly.
    std::shared_ptr<SKPhysicsContactDelegate> contactDelegate() const { return m_contactDelegate.lock(); }
    void setContactDelegate(std::weak_ptr<SKPhysicsContactDelegate> delegate) { m_contactDelegate = std::move(delegate); }

    // Advances the simulation by `seconds` (times the speed), moves the
    // nodes to their bodies and then delivers the contacts that began.
    void step(double seconds);

    // For tests: how many bodies Box2D holds.
    size_t box2DBodyCount() const;

private:
    friend class SKPhysicsBody;
    friend class SKNode;
    class Callbacks;
    struct PendingContact {
        std::shared_ptr<SKPhysicsBody> bodyA;
        std::shared_ptr<SKPhysicsBody> bodyB;
    };

    // The bodies of `node` and its descendants join or leave the world.
    void attachTree(SKNode& node);
    void detachTree(SKNode& node);
    // A body that joins gets its Box2D body at the start of the next step,
    // so that one that leaves before then costs Box2D nothing: Box2D buffers
    // the shape of each new body until it steps, and searches that buffer
    // for each body destroyed.
    void attach(SKPhysicsBody& body, SKNode& node);
    void detach(SKPhysicsBody& body);
    void removeAt(size_t index);
    void swapBodies(size_t a, size_t b);
    void createWaitingBodies();
    void deliverContacts();

    std::unique_ptr<b2World> m_world;
    std::unique_ptr<Callbacks> m_callbacks;
    CGVector m_gravity { 0, -9.8 };
    double m_speed = 1;
    std::weak_ptr<SKPhysicsContactDelegate> m_contactDelegate;
    // Side by side, for the walk after each step. Each body knows its index.
    // The first m_simulatedCount have their Box2D bodies; the others joined
    // since the last step and wait for theirs (simulated is null).
    struct Attached {
        b2Body* simulated;
        SKNode* node;
        SKPhysicsBody* body;
    };
    std::vector<Attached> m_bodies;
    size_t m_simulatedCount = 0;
    std::vector<PendingContact> m_contacts;
    // Box2D bodies whose nodes left while the world was locked.
    std::vector<b2Body*> m_doomed;
};
