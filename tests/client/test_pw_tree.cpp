// The framework's element tree: order, moves, removal, destruction, lookup and the outer chain.
#include <gtest/gtest.h>

#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"

namespace {

// Exercises the element tree through its interfaces: children are inserted, moved, removed and
// destroyed, and the order is read back from the parent. NewFrame makes a named element of a
// chosen kind, and ChildNames turns a parent's children into one string to compare. A listener
// records destructions in the order they are told. A wrapper object stands around a framework
// frame and passes its calls on, to check that a lookup answers with the outer object.
CKWComPtr<IPWFrame> NewFrame(const char16_t* name, REFIID kind = KW_IID(IPWFrame)) {
  CKWComPtr<IPWFrame> f;
  EXPECT_EQ(Util::PW::CreateObject(kind, KW_IID(IPWFrame), reinterpret_cast<void**>(&f)), S_OK);
  f->SetName(name);
  return f;
}

// Puts a blank after each name, the last one too, so the expected strings end in a blank. A parent
// without children gives an empty string.
std::u16string ChildNames(IPWFrame* parent) {
  std::u16string names;
  DWORD n = 0;
  parent->GetChildCount(&n);
  for (DWORD i = 0; i < n; ++i) {
    CKWComPtr<IPWFrame> c;
    parent->GetChild(i, &c);
    CKWStringW name;
    c->GetName(&name);
    names += name.str() + u" ";
  }
  return names;
}

// Counts destroy notifications and remembers the element named.
class GoneListener : public IPWDestroyListener, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWDestroyListener)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementGone(IPWElement* element) override {
    CKWStringW name;
    // The element must still answer its name while it tells of its end.
    element->GetName(&name);
    // Appended, so the string shows the order of the notices and would also show one given twice.
    gone += name.str() + u" ";
    return S_OK;
  }
  std::u16string gone;
};

// A module-style wrapper: the inner framework frame is told this object is its outer one.
class Wrapper : public IPWElement, public CKWObjectRoot {
 public:
  // The wrapper answers for IPWElement itself, but a query for IPWFrame goes to inner, so the two
  // pointers belong to different objects.
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElement)
    KW_INTERFACE_ENTRY_FUNC(IPWFrame, inner->QueryInterface(riid_, ppv_))
  KW_END_INTERFACE_MAP()
  Wrapper() {
    inner = NewFrame(u"wrapped");
    // inner has to exist before this line; from here on the tree can get from it to the wrapper.
    inner->SetOuter(static_cast<IPWElement*>(this));
  }
  // inner is reference counted and may outlive the wrapper, so its pointer back is cleared before
  // the wrapper is gone.
  ~Wrapper() override { inner->SetOuter(nullptr); }
  // Id, kind, name and listeners are inner's own, so the wrapper is found under the name inner was
  // given.
  HRESULT GetElementId(DWORD* id) override { return inner->GetElementId(id); }
  HRESULT GetKind(DWORD* kind) override { return inner->GetKind(kind); }
  HRESULT SetName(const char16_t* name) override { return inner->SetName(name); }
  HRESULT GetName(CKWStringW* name) override { return inner->GetName(name); }
  HRESULT AddDestroyListener(IPWDestroyListener* l) override { return inner->AddDestroyListener(l); }
  HRESULT RemoveDestroyListener(IPWDestroyListener* l) override { return inner->RemoveDestroyListener(l); }
  HRESULT GetFrameworkCore(void** core) override { return inner->GetFrameworkCore(core); }
  CKWComPtr<IPWFrame> inner;
};

using PWTreeTest = KWUiFixture;

TEST_F(PWTreeTest, ChildrenKeepOrderThroughInsertMoveAndRemove) {
  CKWComPtr<IPWFrame> root = NewFrame(u"root");
  CKWComPtr<IPWFrame> a = NewFrame(u"a"), b = NewFrame(u"b"), c = NewFrame(u"c");
  ASSERT_EQ(root->AddChild(a), S_OK);
  ASSERT_EQ(root->AddChild(c), S_OK);
  ASSERT_EQ(root->InsertChild(b, 1), S_OK);
  EXPECT_EQ(ChildNames(root), u"a b c ");
  // The index counts after a is taken out: b c, then a at 2. Counted before that, a would land in
  // front of c.
  ASSERT_EQ(root->MoveChild(a, 2), S_OK);
  EXPECT_EQ(ChildNames(root), u"b c a ");
  // An index past the end is taken as the end, not refused.
  ASSERT_EQ(root->InsertChild(c, 99), S_OK);  // re-inserting moves it to the end
  EXPECT_EQ(ChildNames(root), u"b a c ");
  ASSERT_EQ(root->RemoveChild(a), S_OK);
  EXPECT_EQ(ChildNames(root), u"b c ");
  CKWComPtr<IPWFrame> parent;
  EXPECT_EQ(a->GetParent(&parent), E_FAIL);
  EXPECT_EQ(b->GetParent(&parent), S_OK);
  EXPECT_EQ(parent.get(), root.get());
  // a is no longer a child, so a second removal is refused.
  EXPECT_EQ(root->RemoveChild(a), E_INVALIDARG);
}

// Children looked up long after others moved before them (many inserts at the front, moves in
// both directions, removals) are still found where they stand: the order matches a plain model
// after every step.
TEST_F(PWTreeTest, ChildrenAreFoundWhereverEarlierMovesLeftThem) {
  CKWComPtr<IPWFrame> root = NewFrame(u"root");
  std::vector<CKWComPtr<IPWFrame>> model;
  // Compares pointers, since the frames share the name f. The count is checked first, which keeps
  // model[i] in range.
  auto matches = [&] {
    DWORD n = 0;
    root->GetChildCount(&n);
    if (n != model.size()) return false;
    for (DWORD i = 0; i < n; ++i) {
      CKWComPtr<IPWFrame> c;
      root->GetChild(i, &c);
      if (c.get() != model[i].get()) return false;
    }
    return true;
  };
  for (int i = 0; i < 30; ++i) {  // each at the front: every earlier one moves down by one
    CKWComPtr<IPWFrame> f = NewFrame(u"f");
    ASSERT_EQ(root->InsertChild(f, 0), S_OK);
    model.insert(model.begin(), f);
  }
  ASSERT_TRUE(matches());
  // A fixed start makes the sequence the same in each run, so a failing step can be repeated.
  uint32_t seed = 7;
  // Gives a number from 0 to bound - 1; bound must not be 0. The product wraps at 32 bits, and the
  // low 8 bits are dropped because they repeat quickly in such a sequence. From 7 the seed becomes
  // 3429651764, shifted 13397077, and with bound 4 that gives 1: the first step is a removal.
  auto next = [&](size_t bound) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<size_t>((seed >> 8) % bound);
  };
  for (int step = 0; step < 300; ++step) {
    const size_t kind = next(4);
    // 0 inserts, 1 removes, 2 and 3 move. Below four children it inserts whatever was drawn, so
    // the list stays at three or more and the bounds taken from its size are not 0.
    if (kind == 0 || model.size() < 4) {
      CKWComPtr<IPWFrame> f = NewFrame(u"f");
      // One more than the size, as the place behind the last child is allowed too.
      const size_t at = next(model.size() + 1);
      ASSERT_EQ(root->InsertChild(f, static_cast<DWORD>(at)), S_OK);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), f);
    } else if (kind == 1) {
      const size_t from = next(model.size());
      CKWComPtr<IPWFrame> f = model[from];
      ASSERT_EQ(root->RemoveChild(f), S_OK);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
    } else {
      const size_t from = next(model.size()), to = next(model.size());
      // Holds the frame while the model lets go of it between erase and insert.
      CKWComPtr<IPWFrame> f = model[from];
      ASSERT_EQ(root->MoveChild(f, static_cast<DWORD>(to)), S_OK);
      // Erasing before inserting gives the index the meaning it has in MoveChild: the place in the
      // list once the child is out.
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), f);
    }
    ASSERT_TRUE(matches()) << "after step " << step;
  }
  // Destroyed children leave from wherever they stand.
  while (!model.empty()) {
    const size_t at = next(model.size());
    // No RemoveChild here: Destroy itself has to take the child out of root.
    model[at]->Destroy();
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    ASSERT_TRUE(matches());
  }
  root->Destroy();
}

TEST_F(PWTreeTest, AnElementCannotBecomeItsOwnAncestor) {
  CKWComPtr<IPWFrame> root = NewFrame(u"root"), child = NewFrame(u"child");
  ASSERT_EQ(root->AddChild(child), S_OK);
  // child already stands under root, so this would close a ring; the next line tries the shortest
  // one.
  EXPECT_EQ(child->AddChild(root), E_INVALIDARG);
  EXPECT_EQ(root->AddChild(root), E_INVALIDARG);
}

TEST_F(PWTreeTest, FindChildSearchesDepthFirstInChildOrder) {
  CKWComPtr<IPWFrame> root = NewFrame(u"root"), a = NewFrame(u"a"), deep = NewFrame(u"x"), b = NewFrame(u"x");
  root->AddChild(a);
  a->AddChild(deep);
  root->AddChild(b);
  CKWComPtr<IPWElement> found;
  ASSERT_EQ(root->FindChild(u"x", &found), S_OK);
  // Both deep and b are named x. deep lies a level lower, but under the first child, so it comes
  // before b.
  EXPECT_EQ(found.get(), static_cast<IPWElement*>(deep.get()));
  EXPECT_EQ(root->FindChild(u"none", &found), E_FAIL);
  EXPECT_EQ(root->FindChild(u"root", &found), E_FAIL);  // the element itself is not its child
}

TEST_F(PWTreeTest, DestroyTellsListenersChildrenFirstAndDetaches) {
  CKWComPtr<IPWFrame> root = NewFrame(u"root"), a = NewFrame(u"a"), aa = NewFrame(u"aa");
  root->AddChild(a);
  a->AddChild(aa);
  CKWComPtr<CKWObject<GoneListener>> listener;
  CKWObject<GoneListener>* raw = nullptr;
  ASSERT_EQ(CKWObject<GoneListener>::Create(&raw), S_OK);
  listener.Attach(raw);
  // One listener on both elements, so their notices land in one string.
  a->AddDestroyListener(listener.get());
  aa->AddDestroyListener(listener.get());
  ASSERT_EQ(a->Destroy(), S_OK);
  EXPECT_EQ(listener->gone, u"aa a ");
  // Starts at 9, so the 0 has to come from the call.
  DWORD n = 9;
  root->GetChildCount(&n);
  EXPECT_EQ(n, 0u);
  BOOL valid = TRUE;
  a->IsValid(&valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(a->Destroy(), S_FALSE);
  EXPECT_EQ(listener->gone, u"aa a ");  // told once
  EXPECT_EQ(a->AddDestroyListener(listener.get()), E_FAIL);
}

TEST_F(PWTreeTest, TheTreeHandsOutTheOutermostWrapperAndKeepsItAlive) {
  CKWComPtr<IPWFrame> root = NewFrame(u"root");
  CKWObject<Wrapper>* raw = nullptr;
  ASSERT_EQ(CKWObject<Wrapper>::Create(&raw), S_OK);
  // The inner frame is added, not the wrapper; the tree has to follow SetOuter to reach it.
  ASSERT_EQ(root->AddChild(raw->inner), S_OK);
  // Kept for comparing after the test gives up its own reference.
  IPWElement* wrapper = static_cast<IPWElement*>(raw);
  raw->Release();  // the tree holds the wrapper now
  CKWComPtr<IPWElement> found;
  ASSERT_EQ(root->FindChild(u"wrapped", &found), S_OK);
  EXPECT_EQ(found.get(), wrapper);
  CKWComPtr<IPWFrame> child;
  ASSERT_EQ(root->GetChild(0, &child), S_OK);
  CKWComPtr<IUnknown> outer;
  // child is a frame, which the wrapper is not, so GetOuter is the way back to it.
  ASSERT_EQ(child->GetOuter(&outer), S_OK);
  EXPECT_EQ(outer.get(), static_cast<IUnknown*>(wrapper));
}

TEST_F(PWTreeTest, AWidgetAnswersOnlyTheInterfaceOfItsKind) {
  CKWComPtr<IPWFrame> button = NewFrame(u"b", KW_IID(IPWButton));
  CKWComPtr<IPWFrame> text = NewFrame(u"s", KW_IID(IPWStatic));
  EXPECT_TRUE(button.As<IPWButton>());
  // As gives an empty pointer when the interface is refused.
  EXPECT_FALSE(button.As<IPWStatic>());
  EXPECT_TRUE(text.As<IPWStatic>());
  EXPECT_FALSE(text.As<IPWButton>());
  EXPECT_FALSE(text.As<IPWWindow>());
  DWORD kind = 0;
  button->GetKind(&kind);
  EXPECT_EQ(kind, kPWKindButton);
}

}  // namespace
