#pragma once
#include <QTest>

#ifdef REFA_PRUEBA_REGLAS
#include <QGuiApplication>

// A test of rules libraries alone: QtGui's application object (page models, fonts, PDF),
// no widgets.
#define REFA_TEST_MAIN(TestObject) QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QGuiApplication))
#else
#include "common/Aplicacion.h"

// A test executable's main(): as QTEST_MAIN, with the program's own application object,
// so a failure no handler contained reaches the same last resort as in the program.
#define REFA_TEST_MAIN(TestObject) \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(ui::Aplicacion) QTEST_DISABLE_KEYPAD_NAVIGATION)
#endif
