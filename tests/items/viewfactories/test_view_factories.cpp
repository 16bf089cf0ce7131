// The view factories' decision tables: which view each factory gives an item, and which refill
// it runs on a view, by business id, type, link kind, category and content form.
#include <gtest/gtest.h>

#include "core/codes/ItemForms.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/viewfactories/KWViewHolders.h"
#include "public/IKWViewFactory.h"
#include "tests/items/viewfactories/view_test_support.h"

namespace viewtest {
namespace {

// Creates view factories by class id, hands them items with chosen fields and judges the views
// they return by the interfaces those views answer. A table row runs from CaseItem through Create
// and KindOf to Drop, and kAbsent in a column means the field is left unset, which is a different
// case from a stored 0. The other tests check refused arguments, the link card cache, a refill
// that must stay silent and the group id. Calls made on views and pages reach a common log, so it
// is cleared right before a step whose lines are compared exactly.
constexpr DWORD kAbsent = 0xABCDu;

// What a view is, by the interfaces it answers; "editor" carries the scaling the holder set.
std::string KindOf(IKWCollectionView* view) {
  // Null is a real outcome: the table expects "none" where a factory succeeds without giving a
  // view.
  if (!view) return "none";
  CKWComPtr<IKWCollectionView> v(view);
  // The first interface answered decides the name, so the order of these checks matters for a view
  // that answers more than one.
  if (v.As<IKWEmbedRichEditor>()) {
    // The newest scaling line counts, because the log may still hold lines from earlier rows. With
    // no such line the result is plain "editor".
    auto scaling = Lines("page:VSetAutoScaleImage");
    return "editor" + std::string(!scaling.empty() && scaling.back().find("FALSE") != std::string::npos ? "-noscale" : "");
  }
  if (v.As<IKWCollectionWebView>()) return "web";
  if (v.As<IKWCollectionRichTextView>()) return "richtext";
  if (v.As<IKWLinkView>()) return "link";
  if (v.As<IKWFileView>()) return "file";
  if (v.As<IKWAudioView>()) return "audio";
  if (v.As<IKWHQAudioView>()) return "hqaudio";
  if (v.As<IKWLocationView>()) return "location";
  if (v.As<IKWCollectionUnknownView>()) return "unknown";
  return "other";
}

// One row of the decision table. biz, category and form may be kAbsent; type is always stored in
// the item, even when it is 0.
struct CreateCase {
  const char* factory;  // "base", "collect", "group"
  DWORD biz, type, category, form;
  int32_t linkType;
  const char* view;
};

class ViewFactoryTest : public ViewFixture {
 protected:
  // Any name other than "base" and "collect" yields the group factory. A failed creation is
  // recorded without stopping the test, so callers assert the pointer before using it.
  CKWComPtr<IKWViewFactory> Factory(const std::string& which) {
    const CLSID id = which == "base"      ? KW_IID(IKWViewFactory)
                     : which == "collect" ? KW_IID(IKWCollectViewFactory)
                                          : KW_IID(IKWGroupViewFactory);
    CKWComPtr<IKWViewFactory> f;
    EXPECT_TRUE(CoreCreateObject(id, &f));
    return f;
  }
  // Builds an item holding just the fields its row names. A link kind of 0 is not written, so the
  // factory meets a missing nLinkType there.
  static CKWComPtr<IKWData> CaseItem(DWORD id, DWORD biz, DWORD type, DWORD category, DWORD form, int32_t link) {
    CKWComPtr<IKWData> d = Item(id, type);
    if (biz != kAbsent) d->SetDWord("dwBizId", biz);
    if (category != kAbsent) d->SetDWord("dwCategory", category);
    if (form != kAbsent) d->SetDWord("dwContentType", form);
    if (link) d->SetInt("nLinkType", link);
    return d;
  }
  // Passes the item's own dwItemType as the requested type, so the two cannot disagree. S_OK is
  // required even when the view comes back null.
  CKWComPtr<IKWCollectionView> Create(IKWViewFactory* f, IKWData* item) {
    const DWORD type = item->GetDWord("dwItemType");
    CKWComPtr<IKWCollectionView> view;
    EXPECT_EQ(f->CreateView(&type, item, pane_, &view), S_OK);
    return view;
  }
  // Destroys a view that reports itself as not kept alive. Kept views stay, since a holder hands
  // the same object out again; a failed query also leaves the view alone.
  void Drop(IKWCollectionView* view) {
    DWORD keep = 0;
    if (view && SUCCEEDED(view->IsKeepAlive(&keep)) && !keep) view->Destroy();
  }
};

TEST_F(ViewFactoryTest, EachFactoryPicksTheViewByBusinessTypeCategoryAndForm) {
  const DWORD X = kAbsent, U = ItemRecord::kCategoryUntitled;
  // With business id 1 in the personal window, categories 1, 2, 4 and absent depend on the form: 1
  // or 2 gives the editor, while 0, 3 or absent gives rich text. So category 4 with form 2 is
  // "editor" and with form 3 "richtext". Categories 5 and 77 give the editor whatever the form
  // column holds in their rows.
  const CreateCase cases[] = {
      // business ids: absent or 0 like 1; above 1 unknown in the base; 2 web or nothing
      {"base", X, ItemType_Text, X, X, 0, "richtext"},
      {"base", 0, ItemType_Pic, X, X, 0, "richtext"},
      {"base", 3, ItemType_Text, X, X, 0, "unknown"},
      {"base", 2, ItemType_File, X, X, 0, "unknown"},
      {"collect", 2, ItemType_Text, X, X, 0, "web"},
      {"collect", 3, ItemType_RichText, 1, 1, 0, "unknown"},
      {"group", 2, ItemType_RichText, 1, 1, 0, "none"},
      {"group", 3, ItemType_Link, X, X, 0, "unknown"},
      // the base factory's types
      {"base", 1, ItemType_RichText, 1, 2, 0, "richtext"},
      {"base", 1, ItemType_Link, X, X, 0, "link"},
      {"base", 1, ItemType_Link, X, X, 1, "link"},
      {"base", 1, ItemType_File, X, X, 0, "file"},
      {"base", 1, ItemType_Audio, X, X, 0, "audio"},
      {"base", 1, ItemType_Location, X, X, 0, "location"},
      {"base", 1, ItemType_HQAudio, X, X, 0, "unknown"},
      {"base", 1, 0, X, X, 0, "unknown"},
      {"base", 1, 9, X, X, 0, "unknown"},
      // rich text in the personal window
      {"collect", 1, ItemType_RichText, 1, 2, 0, "editor"},
      {"collect", 1, ItemType_RichText, 2, 1, 0, "editor"},
      {"collect", 1, ItemType_RichText, 4, 2, 0, "editor"},
      {"collect", 1, ItemType_RichText, X, 1, 0, "editor"},
      {"collect", 1, ItemType_RichText, 1, 0, 0, "richtext"},
      {"collect", 1, ItemType_RichText, 4, 3, 0, "richtext"},
      {"collect", 1, ItemType_RichText, X, X, 0, "richtext"},
      {"collect", 1, ItemType_RichText, 3, X, 0, "editor-noscale"},
      {"collect", 1, ItemType_RichText, U, X, 0, "web"},
      {"collect", 1, ItemType_RichText, 5, X, 0, "editor"},
      {"collect", 1, ItemType_RichText, 77, 0, 0, "editor"},
      {"collect", 1, ItemType_HQAudio, X, X, 0, "hqaudio"},
      {"collect", X, ItemType_Location, X, X, 0, "location"},
      // rich text in a group window
      {"group", 1, ItemType_RichText, 2, 2, 0, "editor"},
      {"group", 1, ItemType_RichText, 2, 0, 0, "richtext"},
      {"group", 1, ItemType_RichText, 3, X, 0, "none"},
      {"group", 1, ItemType_RichText, U, X, 0, "web"},
      {"group", 1, ItemType_RichText, 5, X, 0, "editor"},
      {"group", 1, ItemType_HQAudio, X, X, 0, "unknown"},
      {"group", 1, ItemType_File, X, X, 0, "file"},
  };
  // Ids run from 101 upwards, one per row, so a view cached for one link item cannot be returned
  // for another.
  DWORD id = 100;
  for (const CreateCase& c : cases) {
    // An absent field shows up as 43981, the decimal value of kAbsent, in a failure message.
    SCOPED_TRACE(std::string(c.factory) + " biz " + std::to_string(c.biz) + " type " + std::to_string(c.type) +
                 " category " + std::to_string(c.category) + " form " + std::to_string(c.form));
    CKWComPtr<IKWViewFactory> f = Factory(c.factory);
    ASSERT_TRUE(f);
    CKWComPtr<IKWData> item = CaseItem(++id, c.biz, c.type, c.category, c.form, c.linkType);
    CKWComPtr<IKWCollectionView> view = Create(f, item);
    EXPECT_EQ(KindOf(view), c.view);
    Drop(view);
  }
}

TEST_F(ViewFactoryTest, NullItemOutPointerOrViewIsRefusedAndNothingIsMade) {
  for (const char* which : {"base", "collect", "group"}) {
    SCOPED_TRACE(which);
    CKWComPtr<IKWViewFactory> f = Factory(which);
    const DWORD type = ItemType_Text;
    CKWComPtr<IKWCollectionView> view;
    EXPECT_EQ(f->CreateView(&type, nullptr, pane_, &view), E_FAIL);
    EXPECT_EQ(f->CreateView(&type, Item(1, 1), pane_, nullptr), E_FAIL);
    EXPECT_EQ(f->UpdateView(&type, nullptr, view), E_FAIL);
    EXPECT_EQ(f->UpdateView(&type, Item(1, 1), nullptr), E_FAIL);
    EXPECT_FALSE(view);
  }
  // Starts at 9 so that the zero below must have been written by GetChildCount.
  DWORD children = 9;
  pane_->GetChildCount(&children);
  EXPECT_EQ(children, 0u);
}

TEST_F(ViewFactoryTest, WebCardLinksGetTheirCachedViewAgainWhileItIsKeptAlive) {
  CKWComPtr<IKWViewFactory> f = Factory("base");
  CKWComPtr<IKWData> first = CaseItem(1, 1, ItemType_Link, kAbsent, kAbsent, kLinkTypeWebCard);
  CKWComPtr<IKWData> second = CaseItem(2, 1, ItemType_Link, kAbsent, kAbsent, kLinkTypeWebCard);
  CKWComPtr<IKWCollectionView> a = Create(f, first);
  ASSERT_TRUE(a);
  a->SetKeepAlive(TRUE);  // as the web card does when it reports its page kept
  CKWComPtr<IKWCollectionView> b = Create(f, second);
  ASSERT_TRUE(b);
  EXPECT_NE(a.get(), b.get()) << "one view per link item";
  EXPECT_EQ(CKWLinkCardViewCache::GetInstance()->Count(), 2u);

  // Asking again for the first item also sweeps the cache: a carries the keep-alive flag and is
  // returned, b does not and goes, so the count falls from 2 to 1.
  CKWComPtr<IKWCollectionView> again = Create(f, first);
  EXPECT_EQ(again.get(), a.get());
  EXPECT_EQ(CKWLinkCardViewCache::GetInstance()->Count(), 1u) << "the live view without the flag was purged";
  BOOL valid = TRUE;
  b->IsValid(&valid);
  EXPECT_FALSE(valid) << "and destroyed";

  // A view destroyed elsewhere is dropped without a second destroy.
  a->Destroy();
  Log().clear();
  // The dead view is replaced under the same item, so the count stays 1. The test still holds a,
  // which keeps its address from being reused and makes the pointer comparison meaningful.
  CKWComPtr<IKWCollectionView> fresh = Create(f, first);
  EXPECT_NE(fresh.get(), a.get());
  EXPECT_EQ(CKWLinkCardViewCache::GetInstance()->Count(), 1u);

  // The refill of a kept card only shows it; of any other link view it fills the card.
  Log().clear();
  const DWORD type = ItemType_Link;
  Content(first)->SetString("strUrl", u"https://a.example/");
  // The flag alone decides the two refills: item and view are the same in both, and the log is
  // cleared between them.
  fresh->SetKeepAlive(TRUE);
  f->UpdateView(&type, first, fresh);
  EXPECT_EQ(Lines("link:"), (std::vector<std::string>{"link:Hidden(0)"}));
  fresh->SetKeepAlive(FALSE);
  Log().clear();
  f->UpdateView(&type, first, fresh);
  EXPECT_EQ(Lines("link:"), (std::vector<std::string>{"link:Url(https://a.example/)", "link:Card(2,https://a.example/)"}));

  // Closing the personal window empties the cache and destroys the view it held; fresh is still
  // referenced here, so its validity can be queried.
  FireDestroyTrovaryWnd();
  EXPECT_EQ(CKWLinkCardViewCache::GetInstance()->Count(), 0u);
  fresh->IsValid(&valid);
  EXPECT_FALSE(valid);
}

TEST_F(ViewFactoryTest, TheBaseRefillOfAnHtmlNoteOnTheRichTextViewDoesNothing) {
  CKWComPtr<IKWViewFactory> base = Factory("base");
  // Both categories carry form 2, for which the base factory picks the rich text view. Its refill
  // must then report success without a single call to the view or the editor page.
  for (DWORD category : {1u, 3u}) {
    SCOPED_TRACE(category);
    CKWComPtr<IKWData> item = CaseItem(7, 1, ItemType_RichText, category, 2, 0);
    Content(item)->SetString("strHtml", u"<p>x</p>");
    CKWComPtr<IKWCollectionView> view = Create(base, item);
    ASSERT_EQ(KindOf(view), "richtext");
    // Creation may log lines of its own, so they are dropped before the refill.
    Log().clear();
    const DWORD type = ItemType_RichText;
    EXPECT_EQ(base->UpdateView(&type, item, view), S_OK);
    EXPECT_TRUE(Lines("richtext:").empty());
    EXPECT_TRUE(Lines("page:").empty());
    view->Destroy();
  }
}

TEST_F(ViewFactoryTest, TheGroupFactoryKeepsItsGroupId) {
  CKWComPtr<IKWViewFactory> f = Factory("group");
  CKWComPtr<IKWGroupViewFactory> g = f.As<IKWGroupViewFactory>();
  ASSERT_TRUE(g);
  // The 5 proves that GetGroupId writes 0 for a factory whose id was not set.
  DWORD id = 5;
  g->GetGroupId(&id);
  EXPECT_EQ(id, 0u);
  g->SetGroupId(4242);
  // A null out pointer is accepted with S_OK, and the stored id survives the call.
  EXPECT_EQ(g->GetGroupId(nullptr), S_OK);
  g->GetGroupId(&id);
  EXPECT_EQ(id, 4242u);
  EXPECT_TRUE(f.As<IKWLogic>());
  EXPECT_FALSE(f.As<IKWCollectViewFactory>());
}

}  // namespace
}  // namespace viewtest
