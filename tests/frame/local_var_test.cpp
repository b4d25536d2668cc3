/*
 * Checks that MakeLocalVar gives out a raw pointer to an object whose life hangs on a
 * reference-counted guard.
 */
#include <gtest/gtest.h>

#include "frame/local_var.h"

namespace {

struct Tracked {
  explicit Tracked(bool& freed) : freed_(freed) {}
  // Reports through the caller's flag, so a test can see the end without touching the dead object.
  ~Tracked() { freed_ = true; }
  int value = 7;
  bool& freed_;
};

TEST(MakeLocalVar, ObjectLivesUntilTheLastGuardReferenceGoes) {
  bool freed = false;
  Tracked* variable = nullptr;
  vv::ComPtr<vv::IInterface> guard;
  vv::MakeLocalVar(std::make_unique<Tracked>(freed), variable, guard);
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->value, 7);

  vv::ComPtr<vv::IInterface> copy = guard;
  // The copy still holds a reference, so the object must survive this.
  guard = nullptr;
  EXPECT_FALSE(freed);
  copy = nullptr;
  EXPECT_TRUE(freed);
}

TEST(MakeLocalVar, GuardAnswersItsOwnInterface) {
  bool freed = false;
  Tracked* variable = nullptr;
  vv::ComPtr<vv::IInterface> guard;
  vv::MakeLocalVar(std::make_unique<Tracked>(freed), variable, guard);
  EXPECT_TRUE(guard.As<vv::ILocalVarObject>());
}

}  // namespace
