// The views kept between selections, one holder each in the module context: the web view, the personal
// and the group embedded editor, and the link views of web-card links. A holder builds its view
// on the first request, marks it keep-alive and hands the same view out for every item; it
// destroys its views when the collection window that showed them is destroyed, and lets them go
// at shutdown. UI thread only.
#pragma once

#include <vector>

#include "core/async/KWEventDelegates.h"
#include "items/viewfactories/IKWDetailViews.h"

class CKWViewHolder {
 public:
  using Recipe = void (*)(IPWFrame* parent, IKWData* item, IKWCollectionView** out);

  // Get-or-create; the parent is used only when the view is built. `autoScale` is the editor's
  // image scaling (the other holders ignore it). S_OK, `out` null when no view could be made.
  HRESULT Get(IPWFrame* parent, IKWData* item, IKWCollectionView** out, BOOL autoScale = TRUE);
  // The held view with a reference, or null; always S_OK.
  HRESULT GetView(IKWCollectionView** out);
  // The window-destroyed handler: destroys and forgets the held view.
  HRESULT ReleaseView();

 protected:
  CKWViewHolder(Recipe recipe, bool editor) : recipe_(recipe), editor_(editor) {}
  virtual ~CKWViewHolder() = default;
  CKWViewHolder(const CKWViewHolder&) = delete;
  CKWViewHolder& operator=(const CKWViewHolder&) = delete;

  CKWComPtr<IKWCollectionView> view_;

 private:
  Recipe recipe_;
  bool editor_;
};

// The web view of pages and social-space items.
class CKWWebViewHolder : public CKWViewHolder {
 public:
  static CKWWebViewHolder* GetInstance();
  static bool Exists();

 private:
  friend class CKWModuleContext;
  CKWWebViewHolder();
  ~CKWWebViewHolder() override;
  CKWComPtr<CKWDelegate27<CKWWebViewHolder>> delegate_;
};

// The personal window's editor; the drafts manager reads the note being edited from it.
class CKWEmbedViewHolder : public CKWViewHolder {
 public:
  static CKWEmbedViewHolder* GetInstance();
  static bool Exists();

 private:
  friend class CKWModuleContext;
  CKWEmbedViewHolder();
  ~CKWEmbedViewHolder() override;
  CKWComPtr<CKWDelegate27<CKWEmbedViewHolder>> delegate_;
};

class CKWGroupEmbedViewHolder : public CKWViewHolder {
 public:
  static CKWGroupEmbedViewHolder* GetInstance();
  static bool Exists();

 private:
  friend class CKWModuleContext;
  CKWGroupEmbedViewHolder();
  ~CKWGroupEmbedViewHolder() override;
  CKWComPtr<CKWDelegate7<CKWGroupEmbedViewHolder>> delegate_;
};

// One link view per web-card link item, found again by the item's local id.
class CKWLinkCardViewCache {
 public:
  static CKWLinkCardViewCache* GetInstance();
  static bool Exists();

  // Purges dead and let-go views first; no item: S_OK and no view.
  HRESULT GetOrCreate(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
  // The window-destroyed handler.
  HRESULT DestroyAll();
  size_t Count() const { return views_.size(); }

 private:
  friend class CKWModuleContext;
  CKWLinkCardViewCache();
  ~CKWLinkCardViewCache();
  CKWLinkCardViewCache(const CKWLinkCardViewCache&) = delete;
  CKWLinkCardViewCache& operator=(const CKWLinkCardViewCache&) = delete;
  void Purge();

  std::vector<CKWComPtr<IKWCollectionView>> views_;
  CKWComPtr<CKWDelegate27<CKWLinkCardViewCache>> delegate_;
};
