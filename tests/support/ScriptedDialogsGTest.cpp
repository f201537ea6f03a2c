// Linked into every GoogleTest program: the scripted dialogs fail the running test as any
// other check does (GoogleTest takes failures from every thread).
#include <gtest/gtest.h>

#include <string>

#include "ScriptedDialogs.h"

namespace {

void FailGoogleTest(const std::string& what) { ADD_FAILURE() << what; }

[[maybe_unused]] const bool kInstalled = (veldo::test::SetTestFailureHook(&FailGoogleTest), true);

}  // namespace
