// Solver-input vocabulary: element lines of name-value pairs.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using gnrl1_util::word_at;

namespace
{
// Converts a value word as the value type needs it.
void convert(const std::string& word, int& value)
{
    // These overloads let the templates below convert by the type of the target, so a further
    // value type needs an overload of its own.
    value = chr_to_int(word.c_str());
}

void convert(const std::string& word, double& value)
{
    value = chr_to_double(word.c_str());
}

void convert(const std::string& word, std::string& value)
{
    value = word;
}

// Model m's defaults, overridden by the element line's pairs; with global names,
// a value word naming a global stands for its value.
template <class T>
void element_to_model(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const T* defaults, const int* def_off, T* values,
    const T* g_values, const char* g_chr, const int* g_offs, int n_g)
{
    // The defaults of the models lie one after another in a single array, and def_off[m] is where
    // model m's begin. They are written first so that a parameter the line does not name keeps its
    // default.
    for (int j = 0; j < n_parms; ++j)
        values[j] = defaults[def_off[m] + j];
    // The loop runs over the model's parameters and not over the line's words, so a name on the
    // line that the model does not have is passed over here without a message.
    for (int j = 0; j < n_parms; ++j) {
        std::string name;
        extract_2D_chr_1(p_chars, p_off1, p_off2, m, j, name);
        truefalse found = tf_false;
        int index = 0;
        find_word_1(chr, offs, n_words, name.c_str(), found, index);
        if (!found)
            continue;
        // The value is the word right after the name. A name that ends the line makes word_at
        // halt, because index + 1 is then outside the list.
        const std::string word = word_at(chr, offs, n_words, index + 1);
        int g = 0;
        truefalse global = tf_false;
        // The versions without globals pass null for g_values, and this test keeps their null name
        // list from being searched.
        if (g_values)
            find_word_1(g_chr, g_offs, n_g, word.c_str(), global, g);
        // A global name wins over conversion, so the word is converted just when no global
        // matches. The order matters for numeric types, since a global's name is usually no number
        // and would fail to convert.
        if (global)
            values[j] = g_values[g];
        else
            convert(word, values[j]);
    }
}

template <class T>
void extract_gparm(const char* g_chr, const int* g_offs, int n_g, const char* word, truefalse& found, int& index,
    const T* g_values, T& value)
{
    // The word is looked up as a global's name first and otherwise read as a literal. After the
    // call, found tells which of the two happened, and index refers to a global just when found is
    // true.
    find_word_1(g_chr, g_offs, n_g, word, found, index);
    if (found)
        value = g_values[index];
    else
        convert(word, value);
}

bool is_yes(const char* word)
{
    // The comparison is exact and case-sensitive: "Yes" or "y" counts as no.
    return std::string(word) == "yes";
}

// Shared body of assign_elu_nodes and assign_elu_nodes_1. For each node keyword of the element
// type it finds the keyword on the line, takes the next word as a node name, looks that up in
// node_names and stores the matching number in the element's row of node_table. The routine
// argument is just the name shown in messages.
void assign_nodes(const char* routine, const char* chr, const int* offs, int n_words, const char* nk_chars,
    const int* nk_off1, const int* const* nk_off2, int type, int n_nodes, const std::string* node_names,
    int n_names, int* used, const char* file_name, int line_number, const int* node_numbers,
    int* const* node_table, int element, const std::string* aliases, int n_aliases, const char* standing)
{
    // Builds the message for a keyword or a node name that cannot be found and halts, quoting the
    // whole logical line. The code after each call relies on this not returning.
    auto missing = [&](const std::string& what) {
        const std::string lead = std::string(routine) + ": string <" + what + "> not found.\n   Check this line:\n";
        std::string line;
        {
            // A circuit file that cannot be read halts after these lines.
            const gnrl1_util::halt_lead first_lines(lead);
            line = gnrl1_util::logical_line_text(file_name, line_number);
        }
        halt(lead + line + "   Halting...\n");
    };
    for (int j = 0; j < n_nodes; ++j) {
        std::string keyword;
        extract_2D_chr_1(nk_chars, nk_off1, nk_off2, type, j, keyword);
        truefalse found = tf_false;
        int p = 0;
        // Keywords are searched at positions 1, 3, 5 and so on, which leaves word 0 out and pairs
        // each keyword with the word after it. A node that happens to bear a keyword's name
        // therefore does not match in its value position.
        find_word_EO_1(chr, offs, n_words, keyword.c_str(), eo_odd, p, found);
        if (!found)
            missing(keyword);
        // Fetched before the marks are set: word_at halts when the keyword is the last word, so
        // used[p + 1] is not written past the list.
        std::string node = word_at(chr, offs, n_words, p + 1);
        used[p] = 1;
        used[p + 1] = 1;
        // A node name found among the aliases is replaced by the standing name, so several names
        // can lead to one node. This has to come before the lookup in node_names, which is where
        // the standing name must be present.
        if (aliases) {
            int a = 0;
            find_word_6(aliases, n_aliases, node.c_str(), found, a);
            if (found)
                node = standing;
        }
        int q = 0;
        find_word_6(node_names, n_names, node.c_str(), found, q);
        if (!found)
            missing(node);
        // q is a position in node_names; the number stored is the entry of node_numbers at that
        // position, so the two arrays have to run in parallel.
        node_table[element][j] = node_numbers[q];
    }
}

// Writes one parameter if word is its name in the input, compared without regard to case. A caller
// can try one name after another on the same word k and stop when found is true; without a match
// neither used nor the output changes.
void spice_mdl(std::ostream& out, const char* word, int* used, int k, const char* chr, const int* offs, int n_words,
    truefalse& found, const char* spice_name, const char* own_name, const char* lead, const char* end)
{
    found = compare_word_5a(word, spice_name);
    if (!found)
        return;
    std::string value;
    // The value is taken from the word after k, and word_at halts if there is none, before
    // anything is marked or written.
    real_spice_to_tarvel(word_at(chr, offs, n_words, k + 1).c_str(), value);
    used[k] = 1;
    used[k + 1] = 1;
    out << lead << own_name << '=' << value << end;
}
} // namespace

void element_to_model_int_1(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const int* defaults, const int* def_off, int* values)
{
    element_to_model<int>(chr, offs, n_words, p_chars, p_off1, p_off2, m, n_parms, defaults, def_off, values,
        nullptr, nullptr, nullptr, 0);
}

void element_to_model_double_1(const char* chr, const int* offs, int n_words, const char* p_chars,
    const int* p_off1, const int* const* p_off2, int m, int n_parms, const double* defaults, const int* def_off,
    double* values)
{
    element_to_model<double>(chr, offs, n_words, p_chars, p_off1, p_off2, m, n_parms, defaults, def_off, values,
        nullptr, nullptr, nullptr, 0);
}

void element_to_model_char_1(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const std::string* defaults, const int* def_off,
    std::string* values)
{
    element_to_model<std::string>(chr, offs, n_words, p_chars, p_off1, p_off2, m, n_parms, defaults, def_off,
        values, nullptr, nullptr, nullptr, 0);
}

void element_to_model_int_2(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const int* defaults, const int* def_off, int* values,
    const int* g_values, const char* g_chr, const int* g_offs, int n_g)
{
    element_to_model<int>(chr, offs, n_words, p_chars, p_off1, p_off2, m, n_parms, defaults, def_off, values,
        g_values, g_chr, g_offs, n_g);
}

void element_to_model_double_2(const char* chr, const int* offs, int n_words, const char* p_chars,
    const int* p_off1, const int* const* p_off2, int m, int n_parms, const double* defaults, const int* def_off,
    double* values, const double* g_values, const char* g_chr, const int* g_offs, int n_g)
{
    element_to_model<double>(chr, offs, n_words, p_chars, p_off1, p_off2, m, n_parms, defaults, def_off, values,
        g_values, g_chr, g_offs, n_g);
}

void element_to_model_char_2(const char* chr, const int* offs, int n_words, const char* p_chars, const int* p_off1,
    const int* const* p_off2, int m, int n_parms, const std::string* defaults, const int* def_off,
    std::string* values, const std::string* g_values, const char* g_chr, const int* g_offs, int n_g)
{
    element_to_model<std::string>(chr, offs, n_words, p_chars, p_off1, p_off2, m, n_parms, defaults, def_off,
        values, g_values, g_chr, g_offs, n_g);
}

void extract_int_gparm_1(const char* g_chr, const int* g_offs, int n_g, const char* word, truefalse& found,
    int& index, const int* g_values, int& value)
{
    extract_gparm(g_chr, g_offs, n_g, word, found, index, g_values, value);
}

void extract_double_gparm_1(const char* g_chr, const int* g_offs, int n_g, const char* word, truefalse& found,
    int& index, const double* g_values, double& value)
{
    extract_gparm(g_chr, g_offs, n_g, word, found, index, g_values, value);
}

void extract_char_gparm_1(const char* g_chr, const int* g_offs, int n_g, const char* word, truefalse& found,
    int& index, const std::string* g_values, std::string& value)
{
    extract_gparm(g_chr, g_offs, n_g, word, found, index, g_values, value);
}

// When the keyword is absent, flags[k] and used keep what they held, so the caller sets the
// default beforehand.
void assign_yes_no_1(const char* chr, const int* offs, int n_words, const char* keyword, int* used, int* flags,
    int k)
{
    truefalse found = tf_false;
    int index = 0;
    find_word_1(chr, offs, n_words, keyword, found, index);
    if (!found)
        return;
    truefalse yes = tf_false;
    // Besides comparing, find_word_2 halts when the keyword is the last word. That makes the write
    // to used[index + 1] below stay inside the list.
    find_word_2(chr, offs, n_words, "yes", index + 1, yes);
    used[index] = 1;
    used[index + 1] = 1;
    flags[k] = yes == tf_true ? 1 : 0;
}

// The return value tells whether word_1 is the wanted name, not what the flag became. Without a
// match the flag is left as it was.
truefalse word_pair_flag_1(const char* word_1, const char* word_2, const char* name, truefalse& flag)
{
    if (std::string(word_1) != name)
        return tf_false;
    assign_flag_1(word_2, flag);
    return tf_true;
}

void assign_flag_1(const char* word, truefalse& flag)
{
    flag = bool_to_tf(is_yes(word));
}

void assign_flag_1a(const char* word, int& flag)
{
    flag = is_yes(word) ? 1 : 0;
}

void assign_elu_nodes(const char* chr, const int* offs, int n_words, const char* nk_chars, const int* nk_off1,
    const int* const* nk_off2, int type, int n_nodes, const std::string* node_names, int n_names, int* used,
    const char* file_name, int line_number, const int* node_numbers, int* const* node_table, int element)
{
    assign_nodes("assign_elu_nodes", chr, offs, n_words, nk_chars, nk_off1, nk_off2, type, n_nodes, node_names,
        n_names, used, file_name, line_number, node_numbers, node_table, element, nullptr, 0, nullptr);
}

void assign_elu_nodes_1(const char* chr, const int* offs, int n_words, const char* nk_chars, const int* nk_off1,
    const int* const* nk_off2, int type, int n_nodes, const std::string* node_names, int n_names, int* used,
    const char* file_name, int line_number, const int* node_numbers, int* const* node_table, int element,
    const std::string* aliases, int n_aliases, const char* standing)
{
    assign_nodes("assign_elu_nodes_1", chr, offs, n_words, nk_chars, nk_off1, nk_off2, type, n_nodes, node_names,
        n_names, used, file_name, line_number, node_numbers, node_table, element, aliases, n_aliases, standing);
}

// Gathers source through the map, with -1 meaning that an entry has no counterpart. Here such an
// entry is an error and halts; ebeu_to_ect_nd passes it on instead.
void ect_to_ebeu_nd(const int* map, const int* source, int* destination, int n, const char* message)
{
    for (int i = 0; i < n; ++i) {
        if (map[i] == -1) {
            halt("ect_to_ebeu_nd: i_eelu_nd = -1\n   for i_ect_nd = " + std::to_string(i)
                + "\n   message from calling routine:\n   " + message + "\n");
        }
        destination[i] = source[map[i]];
    }
}

// An unmapped entry becomes -1 in the destination, and the test comes before the lookup because -1
// is no valid index. With map 2, -1 and source 7, 8, 9 the result is 9, -1.
void ebeu_to_ect_nd(const int* map, const int* source, int* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = map[i] == -1 ? -1 : source[map[i]];
}

// Checks that the n entries cover each node number from 0 to n_nodes - 1. Repeated numbers are
// accepted; a number outside the range or one that never appears halts.
void check_nodes_1(int n_nodes, int n, const int* nodes, const char* message)
{
    const std::string caller = "\n   message from calling routine:\n   " + std::string(message) + "\n";
    // A negative count becomes 0 here, since converting it to size_t would ask for an enormous
    // vector.
    std::vector<bool> mark(static_cast<size_t>(n_nodes > 0 ? n_nodes : 0), false);
    for (int i = 0; i < n; ++i) {
        // The range test must precede the mark, which is indexed by the node number.
        if (nodes[i] < 0 || nodes[i] >= n_nodes) {
            halt("check_nodes_1: node number " + std::to_string(nodes[i]) + " is outside 0 to "
                + std::to_string(n_nodes - 1) + caller);
        }
        mark[static_cast<size_t>(nodes[i])] = true;
    }
    for (int i = 0; i < n_nodes; ++i) {
        if (!mark[static_cast<size_t>(i)])
            halt("check_nodes_1: mark_1 is F for i = " + std::to_string(i) + caller);
    }
}

// Writes the pair on a line of its own, led by a plus sign, while spice_mdl_2 writes it on the
// current line after a space.
void spice_mdl_1(std::ostream& out, const char* word, int* used, int k, const char* chr, const int* offs,
    int n_words, truefalse& found, const char* spice_name, const char* own_name)
{
    spice_mdl(out, word, used, k, chr, offs, n_words, found, spice_name, own_name, "+ ", "\n");
}

void spice_mdl_2(std::ostream& out, const char* word, int* used, int k, const char* chr, const int* offs,
    int n_words, truefalse& found, const char* spice_name, const char* own_name)
{
    spice_mdl(out, word, used, k, chr, offs, n_words, found, spice_name, own_name, " ", "");
}

// Runs a list of count operations for set s in order and stores the result of step i in
// values[r][first + i]. An operand can be an entry of the same row, so a step can use the result
// of an earlier one; reordering the steps would change the outcome.
void eval_rprm_1(int r, int s, int first, int count, double* const* values, const int* const* op,
    const int* const* kind_1, const int* const* kind_2, const int* const* index_1, const int* const* index_2,
    const int* const* n_operands, const double* const* constant_1, const double* const* constant_2)
{
    // These three live across the steps: an operand kind or an operation code not handled below
    // leaves the value from the step before in place.
    double a = 0;
    double b = 0;
    double result = 0;
    // Kind 2 reads the entry at index in row r, and kind 1 takes the constant.
    auto operand = [&](int kind, int index, double constant, double& x) {
        if (kind == 2)
            x = values[r][index];
        else if (kind == 1)
            x = constant;
    };
    for (int i = 0; i < count; ++i) {
        operand(kind_1[s][i], index_1[s][i], constant_1[s][i], a);
        // The operation codes are split by operand count: 6 to 8 take one operand and 1 to 5 take
        // two. With first = 4, step 0 as code 3 on constants 2 and 5 stores 10 in entry 4; step 1
        // as code 1 on entry 4 and constant 1 then stores 11 in entry 5.
        if (n_operands[s][i] == 1) {
            switch (op[s][i]) {
            case 6: result = std::exp(a); break;
            case 7: result = std::sin(a); break;
            case 8: result = std::cos(a); break;
            default: break;
            }
        } else if (n_operands[s][i] == 2) {
            operand(kind_2[s][i], index_2[s][i], constant_2[s][i], b);
            switch (op[s][i]) {
            case 1: result = a + b; break;
            case 2: result = a - b; break;
            case 3: result = a * b; break;
            case 4: result = a / b; break;
            case 5: result = std::pow(a, b); break;
            default: break;
            }
        }
        values[r][first + i] = result;
    }
}
