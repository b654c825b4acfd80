#pragma once

#include <string_view>

// The process's standard output and standard error, one line at a time. Any
// thread: each line goes out whole with its newline in one write and is
// flushed at once, under one lock shared by both streams, so lines from
// different threads never interleave and a terminal shows them in the order
// they were written.
class Console {
public:
    static void writeLine(std::string_view line);
    static void writeErrorLine(std::string_view line);
};
