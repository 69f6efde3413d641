// Ragged arrays and index maps.
#include "gnrl1.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Elements are assigned one at a time in ascending order, so std::string contents are duplicated
// as well as plain numbers. A zero or negative n copies nothing, and the caller must supply n
// elements on both sides.
template <class T> void copy_n(int n, const T* source, T* destination)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i];
}

// Scatters rather than gathers: map gives the destination position of each source element. With
// source {7, 8} and map {2, 0}, destination[2] becomes 7 and destination[0] becomes 8.
// Destinations absent from map keep their old value, and when map repeats a position the later
// element wins.
template <class T> void copy_mapped(int n, const T* source, T* destination, const int* map)
{
    for (int i = 0; i < n; ++i)
        destination[map[i]] = source[i];
}

// Works through row pointers, so the rows need not be adjacent in memory, but each must hold at
// least columns elements.
template <class T> void copy_rows(int rows, int columns, const T* const* source, T* const* destination)
{
    for (int i = 0; i < rows; ++i)
        copy_n(columns, source[i], destination[i]);
}

// Packs rows end to end, with total serving as both the write cursor and the final element count.
// When off is given it needs row_count + 1 entries: lengths {2, 0, 3} yield off {0, 2, 2, 5} and
// total 5, so row i occupies off[i] up to but excluding off[i + 1]. An empty row simply repeats an
// offset.
template <class T> void flatten(const T* const* rows, const int* lengths, int row_count, T* flat, int* off, int& total)
{
    total = 0;
    if (off)
        off[0] = 0;
    for (int i = 0; i < row_count; ++i) {
        copy_n(lengths[i], rows[i], flat + total);
        total += lengths[i];
        if (off)
            off[i + 1] = total;
    }
}

// Halts for a dimension count or a size below 1.
void check_sizes(const char* name, int n, const int* m)
{
    // Tested before the loop because a count below 1 would skip the loop and let the bad input
    // pass unnoticed.
    if (n < 1)
        halt(std::string(name) + ": n = " + std::to_string(n) + " is below 1. Halting...\n");
    for (int q = 0; q < n; ++q) {
        if (m[q] < 1) {
            halt(std::string(name) + ": size below 1. m[" + std::to_string(q) + "] = " + std::to_string(m[q])
                + ". Halting...\n");
        }
    }
}
} // namespace

// Row i of the packed array starts at off[i], so with off {0, 2, 5} the element i = 1, j = 2 is
// a[4]. Nothing compares j with the row length; a j past the end of the row lands in the following
// row.
void get_int_2d_1(int i, int j, const int* off, const int* a, int& value)
{
    value = a[off[i] + j];
}

void get_double_2d_1(int i, int j, const int* off, const double* a, double& value)
{
    value = a[off[i] + j];
}

// Reduces the two-index lookup to a one-row lookup by advancing the pointer to the row start. Code
// that stays on one row can call int_2d_1a directly with that pointer.
int int_2d_1(const int* a, const int* off, int i, int j)
{
    return int_2d_1a(a + off[i], j);
}

double double_2d_1(const double* a, const int* off, int i, int j)
{
    return double_2d_1a(a + off[i], j);
}

int int_2d_1a(const int* row, int j)
{
    return row[j];
}

double double_2d_1a(const double* row, int j)
{
    return row[j];
}

void assign_int_2d_1(int i, int j, const int* off, int* a, int value)
{
    a[off[i] + j] = value;
}

void assign_double_2d_1(int i, int j, const int* off, double* a, double value)
{
    a[off[i] + j] = value;
}

void set_int_2d_1(int* a, const int* off, int i, int j, int value)
{
    set_int_2d_1a(a + off[i], j, value);
}

void set_double_2d_1(double* a, const int* off, int i, int j, double value)
{
    set_double_2d_1a(a + off[i], j, value);
}

void set_int_2d_1a(int* row, int j, int value)
{
    row[j] = value;
}

void set_double_2d_1a(double* row, int j, double value)
{
    row[j] = value;
}

void char_2d_1a(const std::string* a, int k, std::string& text)
{
    text = a[k];
}

// Passes the combined position as a single index into the whole array, so char_2d_1a here receives
// a itself and not a row pointer.
void char_2d_1(const std::string* a, const int* off, int i, int j, std::string& text)
{
    char_2d_1a(a, off[i] + j, text);
}

// Resolves one index per step: off1[i] finds block i, off2[i][j] finds row j inside it, and k
// picks the element. The off2 entries count from the start of the block, not of the array. With
// off1[1] = 6, off2[1][2] = 3 and k = 1 the result is a[10].
void extract_3D_int(const int* a, const int* off1, const int* const* off2, int i, int j, int k, int& value)
{
    extract_3D_int_a(a + off1[i], off2[i], j, k, value);
}

// Expects a to point at the start of block i already, together with that block's own row offsets.
// Passing the whole array would read from block 0 unless off1[i] is 0.
void extract_3D_int_a(const int* a, const int* off2_i, int j, int k, int& value)
{
    extract_3D_int_b(a + off2_i[j], k, value);
}

void extract_3D_int_b(const int* row, int k, int& value)
{
    value = row[k];
}

void extract_3D_double(const double* a, const int* off1, const int* const* off2, int i, int j, int k, double& value)
{
    extract_3D_double_a(a + off1[i], off2[i], j, k, value);
}

void extract_3D_double_a(const double* a, const int* off2_i, int j, int k, double& value)
{
    extract_3D_double_b(a + off2_i[j], k, value);
}

void extract_3D_double_b(const double* row, int k, double& value)
{
    value = row[k];
}

void extract_3D_char(const std::string* a, const int* off1, const int* const* off2, int i, int j, int k,
    std::string& value)
{
    extract_3D_char_a(a + off1[i], off2[i], j, k, value);
}

void extract_3D_char_a(const std::string* a, const int* off2_i, int j, int k, std::string& value)
{
    extract_3D_char_b(a + off2_i[j], k, value);
}

void extract_3D_char_b(const std::string* row, int k, std::string& value)
{
    value = row[k];
}

// Uses the same block, row and element steps as extract_3D_int, so a value stored here is read
// back there with the same offsets and indices.
void set_3D_int(int* a, const int* off1, const int* const* off2, int i, int j, int k, int value)
{
    set_3D_int_a(a + off1[i], off2[i], j, k, value);
}

void set_3D_int_a(int* a, const int* off2_i, int j, int k, int value)
{
    set_3D_int_b(a + off2_i[j], k, value);
}

void set_3D_int_b(int* row, int k, int value)
{
    row[k] = value;
}

void set_3D_double(double* a, const int* off1, const int* const* off2, int i, int j, int k, double value)
{
    set_3D_double_a(a + off1[i], off2[i], j, k, value);
}

void set_3D_double_a(double* a, const int* off2_i, int j, int k, double value)
{
    set_3D_double_b(a + off2_i[j], k, value);
}

void set_3D_double_b(double* row, int k, double value)
{
    row[k] = value;
}

void set_3D_char(std::string* a, const int* off1, const int* const* off2, int i, int j, int k, const char* value)
{
    set_3D_char_a(a + off1[i], off2[i], j, k, value);
}

void set_3D_char_a(std::string* a, const int* off2_i, int j, int k, const char* value)
{
    set_3D_char_b(a + off2_i[j], k, value);
}

// The assignment copies the characters into the stored string, so value need not outlive the call,
// but it must be a non-null, zero-terminated string.
void set_3D_char_b(std::string* row, int k, const char* value)
{
    row[k] = value;
}

void copy_int_arr_1(int n, const int* source, int* destination)
{
    copy_n(n, source, destination);
}

void copy_double_arr_1(int n, const double* source, double* destination)
{
    copy_n(n, source, destination);
}

void copy_complex_arr_1(int n, const complex_t* source, complex_t* destination)
{
    copy_n(n, source, destination);
}

void copy_char_arr_1(int n, const std::string* source, std::string* destination)
{
    copy_n(n, source, destination);
}

// The map applies to the destination side only; source is read straight through from 0 to n - 1.
void copy_double_a_to_b_1(int n, const double* source, double* destination, const int* map)
{
    copy_mapped(n, source, destination, map);
}

void copy_complex_a_to_b_1(int n, const complex_t* source, complex_t* destination, const int* map)
{
    copy_mapped(n, source, destination, map);
}

// Extracts the first n elements of row i into out. The row length is not consulted, so n must not
// exceed it if only that row is wanted.
void copy_int_2d_2(int n, const int* a, const int* off, int i, int* out)
{
    copy_n(n, a + off[i], out);
}

void copy_double_2d_2(int n, const double* a, const int* off, int i, double* out)
{
    copy_n(n, a + off[i], out);
}

void copy_char_2d_2(int n, const std::string* a, const int* off, int i, std::string* out)
{
    copy_n(n, a + off[i], out);
}

void copy_int_2d_3(int rows, int columns, const int* const* source, int* const* destination)
{
    copy_rows(rows, columns, source, destination);
}

void copy_double_2d_3(int rows, int columns, const double* const* source, double* const* destination)
{
    copy_rows(rows, columns, source, destination);
}

// Source and destination have different shapes: row i_a of a two-level array a is written to row j
// of block i in a three-level array b. The destination address is fully resolved here, which
// leaves the 1a step only the source row to find.
void copy_3D_int_1(int n, const int* a, const int* off_a, int i_a, int* b, const int* off1_b,
    const int* const* off2_b, int i, int j)
{
    copy_3D_int_1a(n, a, off_a, i_a, b + off1_b[i] + off2_b[i][j]);
}

void copy_3D_int_1a(int n, const int* a, const int* off_a, int i_a, int* b_row)
{
    copy_3D_int_1b(n, a + off_a[i_a], b_row);
}

void copy_3D_int_1b(int n, const int* a_row, int* b_row)
{
    copy_n(n, a_row, b_row);
}

void copy_3D_double_1(int n, const double* a, const int* off_a, int i_a, double* b, const int* off1_b,
    const int* const* off2_b, int i, int j)
{
    copy_3D_double_1a(n, a, off_a, i_a, b + off1_b[i] + off2_b[i][j]);
}

void copy_3D_double_1a(int n, const double* a, const int* off_a, int i_a, double* b_row)
{
    copy_3D_double_1b(n, a + off_a[i_a], b_row);
}

void copy_3D_double_1b(int n, const double* a_row, double* b_row)
{
    copy_n(n, a_row, b_row);
}

void copy_3D_char_1(int n, const std::string* a, const int* off_a, int i_a, std::string* b, const int* off1_b,
    const int* const* off2_b, int i, int j)
{
    copy_3D_char_1a(n, a, off_a, i_a, b + off1_b[i] + off2_b[i][j]);
}

void copy_3D_char_1a(int n, const std::string* a, const int* off_a, int i_a, std::string* b_row)
{
    copy_3D_char_1b(n, a + off_a[i_a], b_row);
}

void copy_3D_char_1b(int n, const std::string* a_row, std::string* b_row)
{
    copy_n(n, a_row, b_row);
}

// Both sides are two-level arrays addressed through a single offset table each, and j_a and j_b
// let the copy begin partway along a row. With off_a[1] = 4 and j_a = 2, reading starts at a[6].
void copy_3D_int_2(int n, const int* a, const int* off_a, int i_a, int j_a, int* b, const int* off_b, int i_b,
    int j_b)
{
    copy_n(n, a + off_a[i_a] + j_a, b + off_b[i_b] + j_b);
}

// Reads row j of block i from a three-level array into the plain array out, narrowing the pointer
// by block and then by row as extract_3D_int does.
void copy_3D_int_3(int n, const int* a, const int* off1, const int* const* off2, int i, int j, int* out)
{
    copy_3D_int_3a(n, a + off1[i], off2[i], j, out);
}

void copy_3D_int_3a(int n, const int* a, const int* off2_i, int j, int* out)
{
    copy_3D_int_3b(n, a + off2_i[j], out);
}

void copy_3D_int_3b(int n, const int* row, int* out)
{
    copy_n(n, row, out);
}

void copy_3D_double_3(int n, const double* a, const int* off1, const int* const* off2, int i, int j, double* out)
{
    copy_3D_double_3a(n, a + off1[i], off2[i], j, out);
}

void copy_3D_double_3a(int n, const double* a, const int* off2_i, int j, double* out)
{
    copy_3D_double_3b(n, a + off2_i[j], out);
}

void copy_3D_double_3b(int n, const double* row, double* out)
{
    copy_n(n, row, out);
}

// The null off makes flatten skip the offset table, so the caller gets only the packed values and
// their count. Use int_2d_to_1d_1 when rows must be found again later.
void int_2d_to_1d(const int* const* rows, const int* lengths, int row_count, int* flat, int& total)
{
    flatten(rows, lengths, row_count, flat, static_cast<int*>(nullptr), total);
}

void int_2d_to_1d_1(const int* const* rows, const int* lengths, int row_count, int* flat, int* off, int& total)
{
    flatten(rows, lengths, row_count, flat, off, total);
}

void double_2d_to_1d(const double* const* rows, const int* lengths, int row_count, double* flat, int& total)
{
    flatten(rows, lengths, row_count, flat, static_cast<int*>(nullptr), total);
}

void double_2d_to_1d_1(const double* const* rows, const int* lengths, int row_count, double* flat, int* off,
    int& total)
{
    flatten(rows, lengths, row_count, flat, off, total);
}

// Multiplies the sizes to give the number of grid points, 6 for m {2, 3}. An n of 0 leaves the
// empty product 1, and the product has to fit in an int.
void indx_to_ijk_nttl(int n, const int* m, int& total)
{
    total = 1;
    for (int q = 0; q < n; ++q)
        total *= m[q];
}

// Inverse of ijk_to_indx, with the last index varying fastest. The caller must keep indx from 0 to
// one less than the product of the sizes, since it is not checked here.
void indx_to_ijk(int n, const int* m, int indx, int* ijk)
{
    if (n == 0)
        halt("indx_to_ijk: n = 0 ? Halting...\n");
    check_sizes("indx_to_ijk", n, m);
    if (n == 1) {
        ijk[0] = indx;
        return;
    }
    // Counting from 1 makes the last point of a block divide exactly. For m {2, 3}, indx 4 gives a
    // = 5 and b = 3, so ijk[0] = 1, the remainder is 2 and ijk[1] = 1.
    int a = indx + 1;
    int b = 0;
    indx_to_ijk_nttl(n, m, b);
    for (int q = 0; q < n - 1; ++q) {
        // After this division b is the number of points spanned by one step of index q.
        b /= m[q];
        // A zero remainder marks the last point of a block, so every later index is at its
        // maximum. For m {2, 3}, indx 2 gives a = 3 and b = 3, hence {0, 2}. Going on with a
        // remainder of 0 would produce wrong indices.
        if (a % b == 0) {
            ijk[q] = a / b - 1;
            for (int r = q + 1; r < n; ++r)
                ijk[r] = m[r] - 1;
            return;
        }
        ijk[q] = a / b;
        a %= b;
    }
    ijk[n - 1] = a - 1;
}

void ijk_to_indx(int n, const int* m, const int* ijk, int& indx)
{
    indx = 0;
    for (int q = 0; q < n; ++q) {
        // The range test also catches sizes below 1, because no index can satisfy both bounds
        // then.
        if (ijk[q] < 0 || ijk[q] >= m[q]) {
            halt("ijk_to_indx: i=" + std::to_string(q) + "\n  i_in[i]=" + std::to_string(ijk[q]) + "\n  m[i]="
                + std::to_string(m[q]) + "\n  Halting...\n");
        }
        // Each step scales the result so far by the current size before adding the index: m {2, 3}
        // with ijk {1, 1} gives 1, then 1 * 3 + 1 = 4.
        indx = indx * m[q] + ijk[q];
    }
}

// Links grid points into parent-child chains and gives each point that has children a reusable
// slot, held until its last child is reached. parent, slot and n_child need one entry per grid
// point. Points without a parent or a slot hold -1. For m {2, 2, 2}, points 2 and 4 descend from 0
// and point 6 from 4, and one slot suffices. With n = 1 there are no links and n_slots is 0.
void ijk_init_vec(int n, const int* m, int* parent, int* slot, int& n_slots, int* n_child)
{
    check_sizes("ijk_init_vec", n, m);
    int total = 0;
    indx_to_ijk_nttl(n, m, total);
    std::vector<int> point(static_cast<size_t>(n));
    std::vector<int> neighbour(static_cast<size_t>(n));
    // A point gains at most one child for each index except the last, which bounds its row in
    // children; the minimum of 1 covers n = 1.
    const size_t per_point = static_cast<size_t>(n > 1 ? n - 1 : 1);
    std::vector<int> children(static_cast<size_t>(total) * per_point);
    assign_all_int_1(parent, total, -1);
    assign_all_zero_1(n_child, total);

    for (int i = 0; i < total; ++i) {
        // Only points whose last index is 0 take part in the links; the rest keep parent -1 and no
        // children.
        indx_to_ijk(n, m, i, point.data());
        if (point[static_cast<size_t>(n - 1)] != 0)
            continue;
        for (int q = n - 2; q >= 0; --q) {
            neighbour = point;
            // Reaching the upper bound ends the scan for this point, so the lower values of q are
            // not tried either.
            if (++neighbour[static_cast<size_t>(q)] >= m[q])
                break;
            int j = 0;
            ijk_to_indx(n, m, neighbour.data(), j);
            // Several points can reach the same j. Because i ascends, the last write stands and
            // the largest such i becomes the parent.
            parent[j] = i;
        }
    }
    // Children are collected only after all parents are final, since earlier entries may have been
    // overwritten. Ascending j keeps each child list sorted, which the release test below relies
    // on, and n_child doubles as the fill position.
    for (int j = 0; j < total; ++j) {
        const int i = parent[j];
        if (i >= 0 && i < j)
            children[static_cast<size_t>(i) * per_point + static_cast<size_t>(n_child[i]++)] = j;
    }

    std::vector<bool> in_use; // the pool: one mark per slot made so far
    n_slots = 0;
    for (int l = 0; l < total; ++l) {
        slot[l] = -1;
        const int p = parent[l];
        // At the parent's last child its slot is released before l looks for one, so l can take
        // over that same slot. The parent has a lower index than l, so its slot is already
        // assigned.
        if (p >= 0 && l >= children[static_cast<size_t>(p) * per_point + static_cast<size_t>(n_child[p] - 1)])
            in_use[static_cast<size_t>(slot[p])] = false;
        if (n_child[l] > 0) {
            size_t s = 0;
            // Picks the lowest free slot and grows the pool only when all are taken. Marks are
            // cleared but not removed, so the pool size is the peak number of slots held at once.
            while (s < in_use.size() && in_use[s])
                ++s;
            if (s == in_use.size())
                in_use.push_back(true);
            in_use[s] = true;
            slot[l] = static_cast<int>(s);
            n_slots = std::max(n_slots, static_cast<int>(in_use.size()));
        }
    }
}
