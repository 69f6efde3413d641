// Vectors, grids and waveform measures.
#include "gnrl1.h"
#include "gnrl1_util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using gnrl1_util::num;

namespace
{
const double pi = 3.141592653589793;

// The span of a waveform, halting where no measure is defined.
double span_of(const char* name, int n, const double* t)
{
    // A measure divides by the time between the first and last samples, so a single sample cannot
    // give one.
    if (n < 2)
        halt(std::string(name) + ": fewer than two samples. n = " + std::to_string(n) + ". Halting...\n");
    const double span = t[n - 1] - t[0];
    // Written as a negated comparison so that a NaN span halts too. Just the two end times are
    // compared; the order of the samples between them is left to the caller.
    if (!(span > 0)) {
        halt(std::string(name) + ": last time not above the first. t[0] = " + num(t[0]) + ", t[n-1] = "
            + num(t[n - 1]) + ". Halting...\n");
    }
    return span;
}

// Trapezoidal integral of f(i) over the samples.
template <class F> double trapezoid(int n, const double* t, F f)
{
    // Each interval is weighted by its own width, so the samples need not be evenly spaced. With t
    // = 0, 1, 3 and f = 0, 2, 4 the sum is 1 + 6 = 7.
    double sum = 0;
    for (int i = 1; i < n; ++i)
        sum += (t[i] - t[i - 1]) * (f(i - 1) + f(i)) / 2;
    return sum;
}

// Element i depends on source element i alone, so source and destination may be the same array, as
// the in-place versions below pass them.
template <class T> void negate(const T* source, T* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = -source[i];
}

template <class T> void add(const T* a, const T* b, T* c, int n)
{
    for (int i = 0; i < n; ++i)
        c[i] = b[i] + a[i];
}

// Both ends must be above zero because the callers take their logarithms. The negated tests also
// halt on NaN.
void check_log_ends(const char* name, double x_start, double x_end)
{
    if (!(x_start > 0) || !(x_end > 0)) {
        const std::string who(name);
        halt(who + ": check x_start and x_end\n" + who + ": x_start=" + num(x_start) + "\n" + who
            + ": x_end=" + num(x_end) + "\n   Halting...\n");
    }
}
} // namespace

void vector_neg_double_1(double* a, int n)
{
    negate(a, a, n);
}

void vector_neg_complex_1(complex_t* a, int n)
{
    negate(a, a, n);
}

void vector_neg_double_2(const double* source, double* destination, int n)
{
    negate(source, destination, n);
}

void vector_neg_complex_2(const complex_t* source, complex_t* destination, int n)
{
    negate(source, destination, n);
}

// The sign matters: c is b minus a, so a = 1 and b = 5 give 4.
void diff_double_1(int n, const double* a, const double* b, double* c)
{
    for (int i = 0; i < n; ++i)
        c[i] = b[i] - a[i];
}

void add_double_vec_1(const double* a, double* b, int n)
{
    add(a, b, b, n);
}

// Accumulates: b keeps its old content and gains factor times a.
void add_double_vec_2(const double* a, double* b, double factor, int n)
{
    for (int i = 0; i < n; ++i)
        b[i] = a[i] * factor + b[i];
}

void add_double_vec_3(const double* a, const double* b, double* c, int n)
{
    add(a, b, c, n);
}

void add_complex_vec_1(const complex_t* a, complex_t* b, int n)
{
    add(a, b, b, n);
}

void mult_vec_1(const double* source, double* destination, double factor, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] * factor;
}

void mult_vec_2(double* a, double factor, int n)
{
    mult_vec_1(a, a, factor, n);
}

// Gathers through the map: destination i comes from source map[i]. The map's entries are used as
// indices without a check, and source and destination have to be separate arrays unless the map
// never reads an element already overwritten.
void map_a_b_c(int n, const int* map, const int* source, int* destination)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[map[i]];
}

void set_vector_1(double* a, int n, int k)
{
    // For n = 0 no k is valid, so an empty vector halts here.
    if (k < 0 || k >= n) {
        halt("set_vector_1: k not in 0 to n - 1. k = " + std::to_string(k) + ", n = " + std::to_string(n)
            + ". Halting...\n");
    }
    assign_all_double_1(a, n, 0.0);
    a[k] = 1.0;
}

void norm_abs_diff_int(int n, const int* a, const int* b, int& result)
{
    result = 0;
    for (int i = 0; i < n; ++i)
        result = std::max(result, std::abs(a[i] - b[i]));
}

// The largest absolute difference between elements at the same index; 0 when n is 0.
void norm_abs_diff_double(int n, const double* a, const double* b, double& result)
{
    result = 0;
    for (int i = 0; i < n; ++i)
        result = std::max(result, std::fabs(a[i] - b[i]));
}

void norm_inf(int n, const double* a, double& result)
{
    result = 0;
    for (int i = 0; i < n; ++i)
        result = std::max(result, std::fabs(a[i]));
}

void norm_2_avg(int n, const double* a, double& result)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += a[i] * a[i];
    // The sum is divided by n before the root, so this is a root mean square and not the Euclidean
    // norm: 3 and 4 give sqrt(25 / 2), about 3.54, not 5. The test on n avoids dividing by zero.
    result = n > 0 ? std::sqrt(sum / n) : 0.0;
}

double rand_DoubleRange(double low, double high)
{
    return static_cast<double>(std::rand()) / 2147483647.0 * (high - low) + low;
}

// Here n counts intervals, so x must hold n + 1 values: 0 to 1 with n = 4 gives 0, 0.25, 0.5,
// 0.75, 1.
void divide_linear(double x_start, double x_end, int n, double* x)
{
    if (n <= 0)
        halt("divide_linear: n_div=" + std::to_string(n) + " is not allowed.\n  Halting...\n");
    const double step = (x_end - x_start) / n;
    x[0] = x_start;
    for (int i = 1; i <= n; ++i)
        x[i] = x[i - 1] + step;
}

// The points are evenly spaced in the logarithm, so neighbours share one ratio. From 1 to 1000
// with n = 3 they are 1, 10, 100, 1000 up to rounding, and x holds n + 1 values.
void divide_log(double x_start, double x_end, int n, double* x)
{
    check_log_ends("divide_log", x_start, x_end);
    const double step = (std::log(x_end) - std::log(x_start)) / n;
    double e = std::log(x_start);
    x[0] = x_start;
    for (int i = 1; i <= n; ++i) {
        e += step;
        x[i] = std::exp(e);
    }
}

// Here n counts points, unlike in divide_linear where it counts intervals. From 0 to 10 with n =
// 5, i = 1 gives 1 * 10 / 4 = 2.5.
void interp_linear(double x_start, double x_end, int i, int n, double& x)
{
    // The two ends are copied, not computed, so they come out exact; testing i = 0 first also
    // keeps n = 1 away from the division by n - 1.
    if (i == 0)
        x = x_start;
    else if (n == i + 1)
        x = x_end;
    else
        x = x_start + i * (x_end - x_start) / (n - 1);
}

void interp_log(double x_start, double x_end, int i, int n, double& x)
{
    check_log_ends("interp_log", x_start, x_end);
    if (i == 0)
        x = x_start;
    else if (n == i + 1)
        x = x_end;
    else
        x = std::exp(std::log(x_start) + i * (std::log(x_end) - std::log(x_start)) / (n - 1));
}

void interp_linear_1(double x1, double y1, double x2, double y2, double x, double& y)
{
    // The tolerance is absolute, and the negated test makes a NaN abscissa halt as well.
    if (!(std::fabs(x1 - x2) > 1e-15)) {
        halt("interp_linear_1: x1 = " + num(x1) + ", x2 = " + num(x2) + " are too close. Halting...\n");
    }
    // The line through both points is used for every x, so an x outside x1 to x2 is extrapolated.
    y = (x - x1) * ((y2 - y1) / (x2 - x1)) + y1;
}

// The two unnamed arguments are ignored: the averaging interval comes from the first and last
// samples in t. The same holds for the other measures below.
void postproc_avg(double, double, int n, const double* t, const double* y, double& result)
{
    const double span = span_of("postproc_avg", n, t);
    result = trapezoid(n, t, [y](int i) { return y[i]; }) / span;
}

void postproc_rms(double, double, int n, const double* t, const double* y, double& result)
{
    const double span = span_of("postproc_rms", n, t);
    result = std::sqrt(trapezoid(n, t, [y](int i) { return y[i] * y[i]; }) / span);
}

void postproc_pavg(double, double, int n, const double* t, const double* v, const double* i, double& result)
{
    const double span = span_of("postproc_pavg", n, t);
    result = trapezoid(n, t, [v, i](int k) { return v[k] * i[k]; }) / span;
}

// Takes the whole span as one period of the fundamental, so harmonic k has k cycles in it. A
// waveform holding two periods would put its fundamental at k = 2, where it counts as distortion.
void postproc_thd(double, double, int n, const double* t, const double* y, double& result)
{
    const int harmonics = 40;
    const double span = span_of("postproc_thd", n, t);
    std::vector<double> amplitude(harmonics);
    for (int k = 0; k < harmonics; ++k) {
        const double w = 2 * pi * k / span;
        const double a = trapezoid(n, t, [&](int i) { return y[i] * std::cos(w * t[i]); });
        const double b = trapezoid(n, t, [&](int i) { return y[i] * std::sin(w * t[i]); });
        // Dividing by half the span turns the two integrals into a peak amplitude: 3 * sin(w * t)
        // integrates against the sine to 3 * span / 2, which gives 3.
        amplitude[static_cast<size_t>(k)] = std::sqrt(a * a + b * b) / (span / 2);
    }
    double largest = 0;
    double sum = 0;
    for (int k = 1; k < harmonics; ++k) {
        const double a = amplitude[static_cast<size_t>(k)];
        // std::max would drop a NaN silently, so it is caught here and passed on as the result.
        if (std::isnan(a)) {
            result = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        largest = std::max(largest, a);
        if (k >= 2)
            sum += a * a;
    }
    const double fundamental = amplitude[1];
    // The limit is relative to the largest harmonic, so it does not depend on the waveform's
    // scale. A constant zero waveform halts too, since 0 > 0 is false.
    if (!(fundamental > 1e-12 * largest)) {
        halt("postproc_thd: no fundamental. harmonic 1 = " + num(fundamental) + ", largest of 1 to 39 = "
            + num(largest) + ". Halting...\n");
    }
    // Harmonics 2 to 39 over harmonic 1, as a ratio and not in percent: amplitudes 1, 0.3 and 0.4
    // give 0.5.
    result = std::sqrt(sum) / fundamental;
}
