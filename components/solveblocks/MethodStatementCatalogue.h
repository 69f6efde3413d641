/*
 * Lists the solver method keywords once as an X-macro, so that code needing something per keyword
 * can generate it from one table. A user passes the name of a three-parameter macro to
 * TARVEL_METHOD_STATEMENTS, which expands it once per entry; the definition alone produces no
 * code. The third argument selects an entry in the two arrays below. Each line of the list but the
 * last must end in a backslash, and a // comment inside would swallow the rest, since lines are
 * joined before comments are removed.
 */
#pragma once
// The solver method keywords in registration order: X(keyword, kind, group), kind
// Y (yes/no), I (integer global variable) or R (real global variable); group indexes
// methodGroupPath/methodGroupHelpFile.
#define TARVEL_METHOD_STATEMENTS(X)                                                                \
    X(itmax_newton, I, 0) X(dmp, Y, 0) X(dmp_k, R, 0) X(dmp_newt_max, I, 0)                        \
    X(itmax_newton_first, I, 1) X(dmp_first, Y, 1) X(dmp_k_first, R, 1) X(dmp_newt_max_first, I, 1) \
    X(chk_rhs2, Y, 2) X(chk_delx_volt, Y, 2) X(chk_delx_kcl, Y, 2) X(chk_spice, Y, 2)               \
    X(write_rhs2, Y, 2) X(write_delx_volt, Y, 2) X(write_delx_kcl, Y, 2) X(write_spice, Y, 2)       \
    X(norm_2, R, 2) X(delxmax_volt, R, 2) X(delxmax_kcl, R, 2) X(norm_spice_nodev, R, 2)            \
    X(norm_spice_eaux, R, 2) X(norm_spice_cur, R, 2) X(norm_spice_locvar, R, 2)                     \
    X(norm_spice_gvar, R, 2) X(norm_spice_gaux, R, 2) X(norm_spice_rel, R, 2)                       \
    X(back_euler, Y, 3) X(back_euler_auto, Y, 3) X(trapezoidal, Y, 3) X(trapezoidal_auto, Y, 3)     \
    X(gear2, Y, 3) X(trbdf2, Y, 3) X(constant_step, Y, 3)                                           \
    X(t_start, R, 4) X(t_end, R, 4) X(delt_const, R, 4) X(delt_min, R, 4) X(delt_max, R, 4)         \
    X(t_dc, R, 4) X(t_startup, R, 4)                                                                \
    X(itmax_trns, I, 5) X(time_epsilon, R, 5) X(fctr_stepred, R, 5) X(fctr_stepinc, R, 5)           \
    X(itmax_stepred, I, 5) X(itmax_trbdf2, I, 5) X(trbdf2_tolr, R, 5)                               \
    X(ssw_period, R, 6) X(ssw_frequency, R, 6) X(ssw_ndiv, I, 6) X(ssw_period_mult, I, 6)           \
    X(ssw_norm, R, 6) X(ssw_itmax_newton, I, 6) X(ssw_dmp, Y, 6) X(ssw_chk_spice, Y, 6)             \
    X(ssw_chk_rhs2, Y, 6) X(ssw_dmp_k, R, 6) X(ssw_dmp_newt_max, I, 6)                              \
    X(offset_dgtl, R, 7)                                                                            \
    X(gmin_step, Y, 8) X(gmin_init, Y, 8) X(gmin_start, R, 8) X(gmin_end, R, 8)                     \
    X(gmin_npoints, I, 8) X(gmin_dmp, Y, 8) X(gmin_dmp_k, R, 8) X(gmin_dmp_newt_max, I, 8)          \
    X(gmin_itmax_newton, I, 8)                                                                      \
    X(forward_euler, Y, 9) X(RK4, Y, 9) X(RKF45, Y, 9) X(BS23, Y, 9) X(modified_euler, Y, 9)        \
    X(Heun, Y, 9) X(x_eval_serial, Y, 9)                                                            \
    X(delt_const_x, R, 10) X(delt_min_x, R, 10) X(delt_max_x, R, 10) X(time_epsilon_x, R, 10)       \
    X(rkf45_tolr, R, 11) X(bs23_tolr, R, 11) X(rkf45_fctr_min, R, 11) X(rkf45_fctr_max, R, 11)      \
    X(bs23_fctr_min, R, 11) X(bs23_fctr_max, R, 11)                                                 \
    X(x_chk_rhs2, Y, 12) X(x_chk_spice, Y, 12) X(x_write_rhs2, Y, 12) X(x_write_spice, Y, 12)       \
    X(x_write_time, Y, 12) X(x_norm_2, R, 12) X(x_norm_spice_nodev, R, 12)                          \
    X(x_norm_spice_xaux, R, 12) X(x_norm_spice_cur, R, 12) X(x_norm_spice_rel, R, 12)               \
    X(x_dmp, Y, 12) X(x_dmp_k, R, 12) X(x_itmax_newton, I, 12) X(x_dmp_newt_max, I, 12)             \
    X(x_dmp_first, Y, 12) X(x_dmp_k_first, R, 12) X(x_itmax_newton_first, I, 12)                    \
    X(x_dmp_newt_max_first, I, 12)

// Indexed by an entry's group number, so the order here is part of the table: X(t_start, R, 4)
// picks element 4, "method/transient/time". There are 13 paths, for groups 0 to 12. Inserting a
// path in the middle shifts the groups after it, so their numbers in the list would have to change
// too; appending at the end leaves them alone. The language does not check the index, and a group
// of 13 would read past the end.
static const char* const methodGroupPath[] = {
    "method/nr", "method/nr/nr_first", "method/nr/convergence", "method/transient/method",
    "method/transient/time", "method/transient/algorithm", "method/ssw", "method/digital",
    "method/gmin", "method/XCE/method", "method/XCE/time", "method/XCE/algorithm", "method/XCE/DAE"};
// Parallel to methodGroupPath, with the same 13 positions, so a file name is repeated where groups
// share a document: groups 3, 4 and 5 each give "doc_trns.pdf".
static const char* const methodGroupHelpFile[] = {
    "doc_nr.pdf", "doc_nr.pdf", "doc_nr.pdf", "doc_trns.pdf", "doc_trns.pdf", "doc_trns.pdf",
    "doc_ssw.pdf", "doc_output_dgtl.pdf", "doc_gmin.pdf", "doc_x.pdf", "doc_x.pdf", "doc_x.pdf", "doc_x.pdf"};
