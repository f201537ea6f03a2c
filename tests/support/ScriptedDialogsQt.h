#pragma once
// Included by the Qt Test programs that use the scripted dialogs: they fail the running test
// function. Qt Test takes a failure only on the thread that runs the test functions, and only
// while one runs; anywhere else the fault is printed and the program aborts, so that it still
// cannot pass.

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScriptedDialogs.h"

namespace veldo::test {

inline void FailQtTest(const std::string& what) {
    const bool testThread = QCoreApplication::instance() &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
    if (testThread && QTest::currentTestFunction()) {
        QTest::qFail(what.c_str(), __FILE__, __LINE__);
        return;
    }
    std::fprintf(stderr, "test failed outside a test function or off its thread: %s\n",
                 what.c_str());
    std::abort();
}

[[maybe_unused]] inline const bool kQtFailureHookInstalled =
    (SetTestFailureHook(&FailQtTest), true);

}  // namespace veldo::test
