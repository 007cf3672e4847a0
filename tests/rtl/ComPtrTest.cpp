// The COM smart pointer: every reference it takes is given back exactly once.

#include <gtest/gtest.h>
#include <objidl.h>

#include <utility>

#include "rtl/ComPtr.h"

namespace {

// Counts its references; answers IUnknown and IPersist only.
class Counted final : public IPersist {
 public:
  // refs starts at 1 for the test's own stack object, and Release never deletes, so each test can
  // end by checking that the count is back at 1.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist)) {
      *ppv = static_cast<IPersist*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
};

// What a COM call does with an out-parameter: hands over a new reference.
HRESULT Hand(Counted& object, IPersist** out) {
  object.AddRef();
  *out = &object;
  return S_OK;
}

TEST(ComPtr, CopyAddsAReferenceMoveTransfersIt) {
  Counted object;
  {
    // Taking a raw pointer adds a reference, so the count goes from 1 to 2.
    ComPtr<IPersist> a(&object);
    EXPECT_EQ(object.refs, 2u);
    ComPtr<IPersist> b(a);
    EXPECT_EQ(object.refs, 3u);
    // The move takes over b's reference without counting, so the count stays at 3 and b is left
    // empty.
    ComPtr<IPersist> c(std::move(b));
    EXPECT_EQ(object.refs, 3u);
    EXPECT_FALSE(b);
    c = c;  // self-assignment keeps the reference
    EXPECT_EQ(object.refs, 3u);
    c = std::move(c);
    EXPECT_EQ(object.refs, 3u);
    EXPECT_TRUE(c);
    // b was emptied by the move, so copying a into it adds exactly one reference: 3 becomes 4.
    b = a;
    EXPECT_EQ(object.refs, 4u);
    a = nullptr;
    EXPECT_EQ(object.refs, 3u);
  }
  // Leaving the scope releases b and c, the two still holding after a was cleared, so 3 minus 2
  // gives 1.
  EXPECT_EQ(object.refs, 1u);
}

TEST(ComPtr, AssignmentReleasesWhatItHeld) {
  Counted first, second;
  {
    ComPtr<IPersist> p(&first);
    ComPtr<IPersist> q(&second);
    // p lets go of first (2 becomes 1) and shares second (2 becomes 3).
    p = q;
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 3u);
    // Moving into p releases p's own reference to second and takes q's without adding one, so 3
    // becomes 2.
    p = std::move(q);
    EXPECT_EQ(second.refs, 2u);
  }
  EXPECT_EQ(second.refs, 1u);
}

TEST(ComPtr, AddressOfReleasesBeforeACallFillsIt) {
  Counted first, second;
  ComPtr<IPersist> p;
  ASSERT_EQ(Hand(first, &p), S_OK);
  EXPECT_EQ(first.refs, 2u);
  ASSERT_EQ(Hand(second, &p), S_OK);  // reused in a loop: no leak
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(second.refs, 2u);
  p.Reset();
  EXPECT_EQ(second.refs, 1u);
}

TEST(ComPtr, AttachAndDetachMoveOwnershipWithoutCounting) {
  Counted object;
  object.AddRef();  // a reference the caller owns
  ComPtr<IPersist> p;
  // Attach takes over the caller's reference without AddRef, so the count stays at 2.
  p.Attach(&object);
  EXPECT_EQ(object.refs, 2u);
  IPersist* raw = p.Detach();
  EXPECT_FALSE(p);
  EXPECT_EQ(object.refs, 2u);
  raw->Release();
  EXPECT_EQ(object.refs, 1u);
}

TEST(ComPtr, AsQueriesAndEmptiesTheTargetOnFailure) {
  Counted object;
  ComPtr<IPersist> p(&object);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(p.As(unknown), S_OK);
  EXPECT_EQ(object.refs, 3u);
  ComPtr<IStream> stream(nullptr);
  EXPECT_EQ(p.As(stream), E_NOINTERFACE);
  EXPECT_FALSE(stream);
  ComPtr<IPersist> empty;
  // Even when it fails, As empties its target, so the reference unknown got from the first As is
  // released: 3 becomes 2.
  EXPECT_EQ(empty.As(unknown), E_POINTER);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(object.refs, 2u);
}

}  // namespace
