#pragma once

#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <memory>

enum NSLineBreakMode : int {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByClipping = 2,
};

// The region a layout manager lays text out in. Lines wrap at word
// boundaries, and inside a word too long for a line, in either line break
// mode; the mode decides only the last line when the container cannot hold
// all of the text (see NSLayoutManager). A width or height that is not finite
// does not limit the text; std::numeric_limits<double>::max(), the platform's
// "unbounded", limits nothing a text can reach.
class NSTextContainer {
public:
    static constexpr double kDefaultLineFragmentPadding = 5;

    static std::shared_ptr<NSTextContainer> create(CGSize size);

    CGSize size() const { return m_size; }
    void setSize(CGSize size) { m_size = size; }
    // Inset of the text at both ends of every line.
    double lineFragmentPadding() const { return m_lineFragmentPadding; }
    void setLineFragmentPadding(double padding) { m_lineFragmentPadding = padding; }
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode) { m_lineBreakMode = mode; }
    // 0: no limit.
    std::size_t maximumNumberOfLines() const { return m_maximumNumberOfLines; }
    void setMaximumNumberOfLines(std::size_t lines) { m_maximumNumberOfLines = lines; }

private:
    explicit NSTextContainer(CGSize size)
        : m_size(size)
    {
    }

    CGSize m_size;
    double m_lineFragmentPadding = kDefaultLineFragmentPadding;
    NSLineBreakMode m_lineBreakMode = NSLineBreakByWordWrapping;
    std::size_t m_maximumNumberOfLines = 0;
};
