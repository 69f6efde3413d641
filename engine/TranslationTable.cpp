/*
 * Parses the text of the translation table into entries held by key, and finds an entry again by
 * that key. Blank lines and lines starting with "#" are skipped; the next line is a key, the lines
 * after it fill the entry, and "end" stores it. A malformed table throws with the line number.
 */
#include "TranslationTable.h"
#include "EngineText.h"

#include <algorithm>
#include <cctype>

namespace trv {

void TranslationTable::parse(const std::string& text)
{
    TableEntry* cur = nullptr;
    TableEntry entry;
    size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        const std::string t = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++number;
        if (t.empty() || t[0] == '#') continue;
        if (!cur) {
            entry = TableEntry();
            entry.key = t;
            entry.line = number;
            cur = &entry;
            continue;
        }
        if (t == "end") {
            // The entry is copied into the map at its "end"; emplace keeps the first of two
            // entries with one key and reports the second here.
            if (!m_entries.emplace(cur->key, *cur).second)
                throw InputError(number, "translation table: " + cur->key + " is listed twice");
            cur = nullptr;
            continue;
        }
        const size_t sp = t.find(' ');
        const std::string word = t.substr(0, sp);
        // A word with no blank after it has an empty rest, so "net" alone still adds an empty net
        // line.
        const std::string rest = sp == std::string::npos ? std::string() : trim(t.substr(sp + 1));
        if (word == "net") cur->net.push_back(rest);
        else if (word == "startup") cur->startup.push_back(rest);
        else if (word == "sense") cur->sense = splitBlanks(rest);
        else if (word == "out" || word == "only") {
            for (const auto& tok : splitBlanks(rest)) {
                std::string k, v;
                if (!splitKeyValue(tok, k, v)) throw InputError(number, "translation table: bad \"" + tok + "\"");
                (word == "out" ? cur->out : cur->only)[k] = v;
            }
        } else if (word != "probe") {
            throw InputError(number, "translation table: unknown line \"" + t + "\"");
        }
    }
    if (cur) throw InputError(number, "translation table: " + cur->key + " has no \"end\"");
}

const TableEntry* TranslationTable::find(const std::string& key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

} // namespace trv
