/*
 * Turns the text of one library entry into a description object of the matching kind. Each parse()
 * hands its key table to parseEntry(), which joins the lines, takes the name from the header and
 * then treats the rest line by line. A table row ties a key to a member of the description and to
 * the way that member is filled; lines with unlisted keys stay available in m_dataStore. The
 * tables are built once and only read afterwards, and nothing of one entry is carried over to the
 * next.
 */
#include "CElementDescParser.h"

#include "CElementDesc.h"

#include <QRegularExpression>

namespace ElementDescText
{
// Blank lines are dropped before the join, so they do not break a continuation. The text behind
// "+" is joined as it stands: "mainnodes: a b" followed by "+ c" gives "mainnodes: a b c", where
// the blank after "+" keeps the words apart. A "+" line with nothing before it is kept as an
// ordinary line.
QStringList processLibFileLines(const QStringList& lines)
{
    QStringList result;
    for (const QString& raw : lines) {
        const QString line = raw.simplified();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('+')) && !result.isEmpty())
            result.last() += line.midRef(1);
        else
            result.append(line);
    }
    return result;
}

// The header "<type> name=<name> ..." gives the text after "<type> name" up to its
// next occurrence, as the library index reads it, so a name that itself holds "name"
// stays whole. Any other header gives the text after the first "name" up to the next.
static void pickName(const QString& header, const QString& type, QString& name)
{
    QString marker = QStringLiteral("name");
    const QString typed = type + QStringLiteral(" name");
    // This comparison ignores case but the searches below do not, so the marker is copied from the
    // header in the header's own spelling.
    if (!type.isEmpty() && header.startsWith(typed, Qt::CaseInsensitive))
        marker = header.left(typed.size());
    const int at = header.indexOf(marker);
    if (at < 0) {
        // A header without the marker gives an empty name instead of leaving the caller's old
        // value.
        name.clear();
        return;
    }
    const int from = at + marker.size();
    const int next = header.indexOf(marker, from);
    QString rest = header.mid(from, next < 0 ? -1 : next - from);
    // For "ece name = r1 x=2" the rest is " = r1 x=2"; once "=" is removed, its first word is r1.
    rest.remove(QLatin1Char('='));
    name = rest.simplified().section(QLatin1Char(' '), 0, 0).simplified();
}

// With no type given, the marker is plain "name".
void pickName(const QString& header, QString& name)
{
    pickName(header, QString(), name);
}

void populateDataStore(Zef::DataStore& store, const QString& value)
{
    static const QRegularExpression blanksAroundEquals(QStringLiteral(" *= *"));
    store.clear();
    QString text = value;
    // Blanks around "=" must go first because the split below is on blanks: "a = 1 b=2 c" becomes
    // a=1, b=2 and c, the last stored with an empty value. Values are stored as strings, so
    // readers convert them.
    text.replace(blanksAroundEquals, QStringLiteral("="));
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        const QString key = token.section(QLatin1Char('='), 0, 0).simplified();
        const QString val = token.section(QLatin1Char('='), 1, 1).simplified();
        store.setValue(key, QVariant(val));
    }
}

// The target is not cleared, so several sources can be gathered in it one after the other.
void copyDataStore(const Zef::DataStore& source, Zef::DataStore& target)
{
    const QStringList keys = source.keys();
    for (const QString& key : keys)
        target.setValue(key, source.value(key));
}
} // namespace ElementDescText

namespace
{
enum class Rule
{
    // The line replaces the list, so the last line with the key counts.
    List,
    // The words are added to the list, so several keys or lines can feed the same member.
    ListAppend,
    // The line is read as key=value pairs into a store, which is emptied first.
    Parameters
};

// One row of a key table. The rule decides which member pointer is used: list for both list rules,
// store for Parameters; the other one is null. Rows are best made with the three helpers below,
// which keep rule and pointer in step.
template <class D> struct KeyRule
{
    const char* key;
    Rule rule;
    QStringList D::*list;
    Zef::DataStore D::*store;
};

template <class D> KeyRule<D> listKey(const char* key, QStringList D::*m)
{
    return {key, Rule::List, m, nullptr};
}
template <class D> KeyRule<D> appendKey(const char* key, QStringList D::*m)
{
    return {key, Rule::ListAppend, m, nullptr};
}
template <class D> KeyRule<D> paramKey(const char* key, Zef::DataStore D::*m)
{
    return {key, Rule::Parameters, nullptr, m};
}

// The reading procedure shared by all kinds: header, then one rule per key line;
// keys outside the table (closing line included) go to the free store.
template <class D>
D* parseEntry(const QString& text, const QString& type, const QVector<KeyRule<D>>& kindKeys)
{
    // One table per description class D, since the member pointers are bound to that class.
    static const QVector<KeyRule<D>> commonKeys = {paramKey<D>("stparms", &D::m_stparams),
        paramKey<D>("iparms", &D::m_iparams), paramKey<D>("igparms", &D::m_igparams),
        paramKey<D>("rparms", &D::m_rparams), paramKey<D>("sparms", &D::m_sparams)};

    D* desc = new D;
    const QStringList lines = ElementDescText::processLibFileLines(text.split(QLatin1Char('\n')));
    // Empty text still gives an object, with its members as constructed, so a non-null result does
    // not prove that an entry was read. The caller receives the new object either way.
    if (lines.isEmpty())
        return desc;
    ElementDescText::pickName(lines.first(), type, desc->m_name);

    for (int i = 1; i < lines.size(); ++i) {
        // The key stands before the first colon. A line without a colon is both key and value: a
        // closing line "end" is stored under "end" with the value "end".
        const QStringList parts = lines.at(i).split(QLatin1Char(':'));
        const QString key = parts.first().simplified();
        const QString value = parts.last().simplified();

        const KeyRule<D>* rule = nullptr;
        // The common table is searched first, so a kind cannot give one of those five keys a
        // meaning of its own.
        for (const QVector<KeyRule<D>>* table : {&commonKeys, &kindKeys}) {
            for (const KeyRule<D>& r : *table) {
                // Keys must match exactly, case included.
                if (key == QLatin1String(r.key)) {
                    rule = &r;
                    break;
                }
            }
            if (rule)
                break;
        }
        if (!rule) {
            desc->m_dataStore.setValue(key, QVariant(value));
            continue;
        }
        switch (rule->rule) {
        case Rule::List:
            desc->*(rule->list) = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            break;
        case Rule::ListAppend:
            // After "ind_nodes: a b" and "ind_nodes_ac: c" the list holds a, b, c. Duplicates are
            // not removed.
            desc->*(rule->list) += value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            break;
        case Rule::Parameters:
            ElementDescText::populateDataStore(desc->*(rule->store), value);
            break;
        }
    }
    return desc;
}

// Answers a request for the class itself or for the parser interface. The caller gets an untyped
// pointer and must read it as exactly the type it named: the interface is a virtual base whose
// address can differ from that of the object, hence the static_cast before the conversion to
// void*.
template <class P> bool queryParser(P* self, const char* className, const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String(className))
        *out = self;
    else if (name == QLatin1String("IElementDescParser"))
        *out = static_cast<IElementDescParser*>(self);
    // An unknown name has left *out null, so the caller never sees a stale pointer together with
    // false.
    return *out != nullptr;
}
} // namespace

// Type serves twice: as the answer of parserType() and, through parse(), as the word expected
// before "name" in the header. destroySelf() deletes the object, so a parser must come from new
// and must not be touched afterwards.
#define ELEMDICT_PARSER_COMMON(Class, Type)                                                                  \
    bool Class::queryInterface(const QString& name, void** out)                                              \
    {                                                                                                        \
        return queryParser(this, #Class, name, out);                                                         \
    }                                                                                                        \
    bool Class::destroySelf()                                                                                \
    {                                                                                                        \
        delete this;                                                                                         \
        return true;                                                                                         \
    }                                                                                                        \
    QString Class::parserType()                                                                              \
    {                                                                                                        \
        return QStringLiteral(Type);                                                                         \
    }

ELEMDICT_PARSER_COMMON(CElementDescParser_ECE, "ece")
ELEMDICT_PARSER_COMMON(CElementDescParser_DCE, "dce")
ELEMDICT_PARSER_COMMON(CElementDescParser_TCE, "tce")
ELEMDICT_PARSER_COMMON(CElementDescParser_GCE, "gce")
ELEMDICT_PARSER_COMMON(CElementDescParser_GME, "gme")
ELEMDICT_PARSER_COMMON(CElementDescParser_XCE, "xce")

IElementDesc* CElementDescParser_ECE::parse(const QString& text)
{
    using D = CElectricalCompoundElementDesc;
    // The independent nodes and branches each have a plain and an "_ac" key that append to the
    // same member; the other lists of this table are replaced when their key is repeated.
    static const QVector<KeyRule<D>> keys = {listKey<D>("mainnodes", &D::m_mainNodes),
        listKey<D>("auxnodes", &D::m_auxNodes), listKey<D>("digital_nodes", &D::m_digitalNodes),
        appendKey<D>("ind_nodes", &D::m_independentNodes),
        appendKey<D>("ind_nodes_ac", &D::m_independentNodes),
        appendKey<D>("ind_branches", &D::m_independentBranches),
        appendKey<D>("ind_branches_ac", &D::m_independentBranches),
        listKey<D>("main_var", &D::m_mainVariables), listKey<D>("xvar", &D::m_xVariables),
        paramKey<D>("bias", &D::m_bias), paramKey<D>("outvar", &D::m_outputVariables),
        paramKey<D>("outvar_ac", &D::m_outputVariables_AC)};
    return parseEntry<D>(text, parserType(), keys);
}

IElementDesc* CElementDescParser_DCE::parse(const QString& text)
{
    using D = CDigitalCompoundElementDesc;
    static const QVector<KeyRule<D>> keys
        = {listKey<D>("mainnodes", &D::m_mainNodes), listKey<D>("auxnodes", &D::m_auxNodes),
            listKey<D>("analog_nodes", &D::m_analogNodes), paramKey<D>("outvar", &D::m_outputVariables)};
    return parseEntry<D>(text, parserType(), keys);
}

IElementDesc* CElementDescParser_TCE::parse(const QString& text)
{
    using D = CThermalCompoundElementDesc;
    static const QVector<KeyRule<D>> keys = {listKey<D>("main_tmpr", &D::m_mainTemperatureNodes),
        listKey<D>("aux_tmpr", &D::m_auxTemperatureNodes), listKey<D>("main_pwr", &D::m_mainPowerNodes),
        listKey<D>("aux_pwr", &D::m_auxPowerNodes), paramKey<D>("outvar", &D::m_outputVariables)};
    return parseEntry<D>(text, parserType(), keys);
}

IElementDesc* CElementDescParser_GCE::parse(const QString& text)
{
    using D = CGeneralCompoundElementDesc;
    // The kinds spell similar keys differently, "mainvars" here and "main_vars" in the explicit
    // kind. A key in another kind's spelling is not an error; its line goes to m_dataStore.
    static const QVector<KeyRule<D>> keys
        = {listKey<D>("mainvars", &D::m_mainVariables), listKey<D>("auxvars", &D::m_auxVariables),
            listKey<D>("xvars", &D::m_xVariables), paramKey<D>("bias", &D::m_bias),
            paramKey<D>("outvar", &D::m_outputVariables), paramKey<D>("outvar_ac", &D::m_outputVariables_AC)};
    return parseEntry<D>(text, parserType(), keys);
}

IElementDesc* CElementDescParser_GME::parse(const QString& text)
{
    using D = CGeneralMixedElementDesc;
    static const QVector<KeyRule<D>> keys = {listKey<D>("mainnodes_anlg", &D::m_mainNodesAnalog),
        listKey<D>("auxnodes_anlg", &D::m_auxNodesAnalog),
        listKey<D>("mainnodes_dgtl", &D::m_mainNodesDigital),
        listKey<D>("auxnodes_dgtl", &D::m_auxNodesDigital), listKey<D>("main_var", &D::m_mainVariables),
        listKey<D>("aux_var", &D::m_auxVariables), paramKey<D>("stparms_anlg", &D::m_stparamsAnalog),
        paramKey<D>("igparms_anlg", &D::m_igparamsAnalog),
        paramKey<D>("outvar_anlg", &D::m_outputVariablesAnalog),
        paramKey<D>("stparms_dgtl", &D::m_stparamsDigital),
        paramKey<D>("igparms_dgtl", &D::m_igparamsDigital),
        paramKey<D>("outvar_dgtl", &D::m_outputVariablesDigital),
        paramKey<D>("outvar ac", &D::m_outputVariablesAC)};
    D* desc = parseEntry<D>(text, parserType(), keys);
    // The combined store is filled only after the whole entry is read, since the analog and
    // digital lines may come in either order. Both parts also stay available on their own; the
    // digital values are written last.
    ElementDescText::copyDataStore(desc->m_outputVariablesAnalog, desc->m_outputVariables);
    ElementDescText::copyDataStore(desc->m_outputVariablesDigital, desc->m_outputVariables);
    return desc;
}

IElementDesc* CElementDescParser_XCE::parse(const QString& text)
{
    using D = CExplicitElementDesc;
    static const QVector<KeyRule<D>> keys = {listKey<D>("main_vars", &D::m_mainVariables),
        listKey<D>("aux_vars", &D::m_auxVariables), listKey<D>("gvars", &D::m_generalVariables),
        paramKey<D>("outvar", &D::m_outputVariables), paramKey<D>("outvar_ac", &D::m_outputVariables_AC)};
    return parseEntry<D>(text, parserType(), keys);
}
