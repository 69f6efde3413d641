// A netlist as ngspice takes it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace trv {

// Netlist lines in one buffer, each ended by a NUL: the form ngSpice_Circ takes.
class Netlist {
public:
    void reserve(size_t bytes, size_t lines);
    // The line being written is the text after the last end().
    std::string& text() { return m_text; }
    void end();
    void add(std::string_view line);
    size_t size() const { return m_starts.size(); }
    std::string_view operator[](size_t i) const;
    // Each line's start, then a null pointer.
    std::vector<char*> pointers();
    bool operator==(const Netlist& other) const { return m_text == other.m_text; }

private:
    std::string m_text;
    std::vector<size_t> m_starts;
    size_t m_open = 0;
};

} // namespace trv
