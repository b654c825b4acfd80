#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/quartzcore/CAAnimation.h"

#include <memory>

// A path of straight and cubic segments, as far as the app builds one: to
// hand to a keyframe animation, and to read its points back. A segment added
// before any move has no start and is left out, as the platform does.
class UIBezierPath {
public:
    static std::shared_ptr<UIBezierPath> create();

    void moveToPoint(CGPoint point);
    void addLineToPoint(CGPoint point);
    void addCurveToPoint(CGPoint end, CGPoint controlPoint1, CGPoint controlPoint2);

    bool isEmpty() const { return m_path.elements.empty(); }
    // Where the last element ended; the zero point for an empty path.
    CGPoint currentPoint() const;
    // The elements in the order they were added, with their points.
    const AnimationPath& CGPath() const { return m_path; }

private:
    AnimationPath m_path;
};
