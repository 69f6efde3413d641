#include "Netlist.h"

namespace trv {

void Netlist::reserve(size_t bytes, size_t lines)
{
    m_text.reserve(bytes);
    m_starts.reserve(lines);
}

void Netlist::end()
{
    m_text.push_back('\0');
    m_starts.push_back(m_open);
    m_open = m_text.size();
}

void Netlist::add(std::string_view line)
{
    m_text.append(line);
    end();
}

std::string_view Netlist::operator[](size_t i) const
{
    const size_t stop = i + 1 < m_starts.size() ? m_starts[i + 1] : m_open;
    return std::string_view(m_text).substr(m_starts[i], stop - 1 - m_starts[i]);
}

std::vector<char*> Netlist::pointers()
{
    std::vector<char*> p;
    p.reserve(m_starts.size() + 1);
    for (size_t s : m_starts) p.push_back(&m_text[s]);
    p.push_back(nullptr);
    return p;
}

} // namespace trv
