#pragma once

#include "platform/graphics/Geometry.h"

// What a measurement follows: a scroll of an ancestor scroll view, with how
// far the view moved on screen, or anything else (idle).
class ScrollState {
public:
    static ScrollState idle() { return ScrollState(false, CGPointZero); }
    static ScrollState scrolling(CGPoint delta) { return ScrollState(true, delta); }

    bool isScrolling() const { return m_scrolling; }
    bool isIdle() const { return !m_scrolling; }
    // Zero for idle.
    CGPoint delta() const { return m_delta; }

    bool operator==(const ScrollState& other) const
    {
        return m_scrolling == other.m_scrolling && (!m_scrolling || (m_delta.x == other.m_delta.x && m_delta.y == other.m_delta.y));
    }

private:
    ScrollState(bool scrolling, CGPoint delta)
        : m_scrolling(scrolling)
        , m_delta(delta)
    {
    }

    bool m_scrolling;
    CGPoint m_delta;
};
