// Flags, fills and checks.
#include "gnrl1.h"

#include <cmath>
#include <string>

namespace
{
// Converts between truefalse, int and bool, combines flags, fills arrays and checks them. Flag
// results go through bool_to_tf, so they are exactly tf_true or tf_false. The array checks either
// report through reference arguments or halt with the caller's message, and the loops do nothing
// when n is 0 or less. The logic functions count only tf_true as true, while the array checks
// count any nonzero element as true.
bool is_true(truefalse a)
{
    return a == tf_true;
}

std::string from_caller(const char* heading, const char* message)
{
    return std::string(heading) + "\n   " + message + "\n   Halting...\n";
}

// T is deduced from both the array and the value, so their types must agree exactly.
template <class T> void fill(T* a, int n, T value)
{
    for (int i = 0; i < n; ++i)
        a[i] = value;
}

// Stops at the first zero. The index is also 0 when there is none, so all_true must be looked at
// first: {1, 0, 0} gives 1 and false, {0, 1} gives 0 and false, {1, 1} gives 0 and true. An empty
// array passes.
template <class T> void first_zero(const T* a, int n, int& index, truefalse& all_true)
{
    index = 0;
    all_true = tf_true;
    for (int i = 0; i < n; ++i) {
        if (a[i] == 0) {
            index = i;
            all_true = tf_false;
            return;
        }
    }
}
} // namespace

// An enum can hold a value outside its two names, for instance through a cast; such a value halts
// here instead of counting as false.
int tf_to_int(truefalse tf)
{
    if (tf != tf_true && tf != tf_false)
        halt("tf_to_int: wrong argument? Halting...\n   tf=" + std::to_string(static_cast<int>(tf)) + "\n");
    return tf == tf_true ? 1 : 0;
}

// Stricter than the usual int test: 2 halts and is not taken as true.
truefalse int_to_tf(int i)
{
    if (i != 0 && i != 1)
        halt("int_to_tf: wrong argument? Halting...\n");
    return i == 1 ? tf_true : tf_false;
}

truefalse bool_to_tf(bool b)
{
    return b ? tf_true : tf_false;
}

truefalse not_1(truefalse a)
{
    return bool_to_tf(!is_true(a));
}

// Both arguments are evaluated before the call, so there is no short circuit for the caller as
// with ||.
truefalse or_2(truefalse a, truefalse b)
{
    return bool_to_tf(is_true(a) || is_true(b));
}

truefalse or_3(truefalse a, truefalse b, truefalse c)
{
    return or_2(or_2(a, b), c);
}

truefalse or_4(truefalse a, truefalse b, truefalse c, truefalse d)
{
    return or_2(or_3(a, b, c), d);
}

truefalse and_2(truefalse a, truefalse b)
{
    return bool_to_tf(is_true(a) && is_true(b));
}

truefalse and_3(truefalse a, truefalse b, truefalse c)
{
    return and_2(and_2(a, b), c);
}

truefalse and_4(truefalse a, truefalse b, truefalse c, truefalse d)
{
    return and_2(and_3(a, b, c), d);
}

// Reports and leaves the reaction to the caller; check_all_true_a is the form that halts.
void check_all_true(const truefalse* a, int n, int& index, truefalse& all_true)
{
    first_zero(a, n, index, all_true);
}

void check_all_true_1(const int* a, int n, int& index, truefalse& all_true)
{
    first_zero(a, n, index, all_true);
}

void check_all_true_a(const truefalse* a, int n, const char* message)
{
    int index = 0;
    truefalse all_true = tf_true;
    first_zero(a, n, index, all_true);
    if (!all_true) {
        halt("check_all_true_a\n   i = " + std::to_string(index)
            + from_caller("\n   message from calling routine:", message));
    }
}

void check_all_true_1a(const int* a, int n, const char* message)
{
    int index = 0;
    truefalse all_true = tf_true;
    first_zero(a, n, index, all_true);
    if (!all_true)
        halt(std::string(message) + "\n   check_all_true_1a: Halting...\n");
}

// Passes only if no element equals value: {3, 5, 7} with value 5 halts and names element 1.
void check_all_int_1(const int* a, int n, int value, const char* message)
{
    for (int i = 0; i < n; ++i) {
        if (a[i] == value) {
            halt("check_all_int_1: element(" + std::to_string(i) + ") = " + std::to_string(value) + " ?"
                + from_caller("\n   Message from calling routie:", message));
        }
    }
}

// Equal values pass: n = 4 with m = 4 is accepted, n = 5 is not.
void compare_int_1(int m, int n, const char* message)
{
    if (n > m) {
        halt("compare_int_1: n > m. n = " + std::to_string(n) + " m = " + std::to_string(m)
            + from_caller("\n   message from the calling routine:", message));
    }
}

// Here equality halts too, and the arguments come in the opposite order to compare_int_1: n first,
// then m.
void check_m_gt_n(int n, int m, const char* message)
{
    if (!(m > n)) {
        halt("check_m_gt_n: m = " + std::to_string(m) + ", n = " + std::to_string(n) + "\n   " + message
            + "\n    Halting...\n");
    }
}

// Infinite values pass; only NaN halts.
void check_array_for_nan_1(int n, const double* a, const char* message)
{
    for (int i = 0; i < n; ++i) {
        if (std::isnan(a[i])) {
            halt("check_array_for_nan: NaN found. i = " + std::to_string(i)
                + from_caller("\n   message from calling routine:", message));
        }
    }
}

// The loop condition ends the search at the first NaN.
void check_array_for_nan_2(int n, const double* a, truefalse& found)
{
    found = tf_false;
    for (int i = 0; i < n && !found; ++i)
        found = bool_to_tf(std::isnan(a[i]));
}

void assign_all_false_1(int* a, int n)
{
    fill(a, n, 0);
}

void assign_all_zero_1(int* a, int n)
{
    fill(a, n, 0);
}

void assign_all_true_1(int* a, int n)
{
    fill(a, n, 1);
}

void assign_all_int_1(int* a, int n, int value)
{
    fill(a, n, value);
}

void assign_all_double_1(double* a, int n, double value)
{
    fill(a, n, value);
}

void assign_all_complex_1(complex_t* a, int n, complex_t value)
{
    fill(a, n, value);
}
