/*
 * Exercises reference counting, interface lookup and smart-pointer assignment through one class,
 * Dog, which implements two branches of interfaces: IDog, with IAnimal above it, and IPet. The Dog
 * destructor adds to g_destroyed, so a test that counts deaths sets it to zero first and then
 * compares. IUnrelated is implemented by nothing here and serves as the lookup that must fail.
 */
#include <gtest/gtest.h>

#include "frame/com.h"

namespace {

using vv::ComPtr;
using vv::Guid;

struct IAnimal : vv::IInterface {
  static constexpr Guid kIID = "{A0000000-0000-0000-0000-000000000001}"_guid;
  using Parent = vv::IInterface;
  virtual int Legs() = 0;
};

struct IDog : IAnimal {
  static constexpr Guid kIID = "{A0000000-0000-0000-0000-000000000002}"_guid;
  using Parent = IAnimal;
  virtual const char* Bark() = 0;
};

struct IPet : vv::IInterface {
  static constexpr Guid kIID = "{A0000000-0000-0000-0000-000000000003}"_guid;
  using Parent = vv::IInterface;
  virtual const char* Owner() = 0;
};

struct IUnrelated : vv::IInterface {
  static constexpr Guid kIID = "{A0000000-0000-0000-0000-000000000004}"_guid;
  using Parent = vv::IInterface;
};

int g_destroyed = 0;

class Dog : public vv::Implements<vv::RefCountedObject, IDog, IPet> {
 public:
  // The count rises to one and falls back to zero inside this constructor, and the object must
  // survive that.
  Dog() {
    // A reference handed out and dropped while constructing must not free the object.
    ComPtr<IPet> self(this);
  }
  ~Dog() override { ++g_destroyed; }
  int Legs() override { return 4; }
  const char* Bark() override { return "woof"; }
  const char* Owner() override { return "host"; }
};

TEST(Guid, TextFormIsUpperCaseWithBraces) {
  constexpr Guid g = "{0d711bc9-feb6-4550-bcf1-40ab1fdaafe9}"_guid;
  EXPECT_EQ(g.ToString(), "{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}");
  Guid parsed;
  ASSERT_TRUE(vv::TryParseGuid("{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}", parsed));
  EXPECT_EQ(parsed, g);
  EXPECT_FALSE(vv::TryParseGuid("0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9", parsed));
  EXPECT_FALSE(vv::TryParseGuid("{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFEZ}", parsed));
}

TEST(RefCount, NewObjectStandsAtZeroAndDiesWithItsLastReference) {
  g_destroyed = 0;
  // The new object belongs to nobody yet; the first ComPtr takes the count from 0 to 1.
  Dog* raw = vv::MakeRaw<Dog>();
  EXPECT_EQ(raw->RefCount(), 0);
  {
    ComPtr<IDog> dog(raw);
    EXPECT_EQ(raw->RefCount(), 1);
    ComPtr<IDog> copy = dog;
    EXPECT_EQ(raw->RefCount(), 2);
  }
  // Leaving the block drops both pointers, 2 to 1 to 0, and only the second drop destroys the
  // object.
  EXPECT_EQ(g_destroyed, 1);
}

TEST(RefCount, FreeOfReferencedObjectRaisesAndLeavesItAlive) {
  g_destroyed = 0;
  ComPtr<Dog> dog = vv::Make<Dog>();
  EXPECT_THROW(dog->Free(), vv::EInvalidPointer);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(dog->Legs(), 4);
  dog.Reset();
  EXPECT_EQ(g_destroyed, 1);

  Dog* unreferenced = vv::MakeRaw<Dog>();
  unreferenced->Free();
  EXPECT_EQ(g_destroyed, 2);
}

TEST(QueryInterface, WalksEachInterfacesParentChain) {
  ComPtr<IDog> dog = vv::Make<Dog>();
  struct Case {
    const char* what;
    Guid iid;
    bool found;
  };
  const Case cases[] = {
      {"the interface itself", IDog::kIID, true},
      {"its parent", IAnimal::kIID, true},
      {"the root", vv::IInterface::kIID, true},
      {"a second interface", IPet::kIID, true},
      {"an unrelated one", IUnrelated::kIID, false},
  };
  for (const Case& c : cases) {
    // Starts non-null, so a failed lookup passes only if QueryInterface itself writes null.
    void* obj = reinterpret_cast<void*>(1);
    vv::HResult hr = dog->QueryInterface(c.iid, &obj);
    EXPECT_EQ(hr == vv::kS_OK, c.found) << c.what;
    EXPECT_EQ(obj != nullptr, c.found) << c.what;
    // A successful lookup hands out a reference, which must be given back here or the Dog would
    // never die.
    if (obj) static_cast<vv::IInterface*>(obj)->Release();
  }
  EXPECT_EQ(dog.As<IAnimal>()->Legs(), 4);
  EXPECT_STREQ(dog.As<IPet>()->Owner(), "host");
  EXPECT_FALSE(dog.As<IUnrelated>());
}

TEST(ComPtr, SelfAssignmentKeepsTheObject) {
  g_destroyed = 0;
  ComPtr<IDog> dog = vv::Make<Dog>();
  ComPtr<IDog>& alias = dog;
  dog = alias;
  // Assigns the raw pointer already held. Releasing the old reference before taking the new one
  // would destroy the object.
  dog = dog.get();
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_STREQ(dog->Bark(), "woof");
}

}  // namespace
