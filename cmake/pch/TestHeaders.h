// The headers most test programs include, precompiled for them. <QtTest/qtest.h>
// (and the headers that include it) stays out: it tests QT_NETWORK_LIB, which only
// some tests define.
#include "FrameworkHeaders.h"

#include <QtTest/qbenchmark.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtestassert.h>
#include <QtTest/qtestcase.h>
#include <QtTest/qtestdata.h>
#include <QtTest/qtestevent.h>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QtTest/qtestsystem.h>
#include <QtTest/qtesttouch.h>
