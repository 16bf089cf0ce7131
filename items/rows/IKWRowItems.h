// The own operations of the per-type list items made here, after the row interface; the item
// factories fill the items through them. Each class is made by its interface's id.
#pragma once

#include "client/basalt/KWData.h"
#include "public/IKWCollectionItem.h"

struct IKWCollectionTextItem : IKWCollectionItem {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809121");
  // E_FAIL when the summary cannot be made.
  virtual HRESULT SetSummaryText(const char16_t* text) = 0;
  virtual HRESULT GetSummaryText(CKWStringW* text) = 0;

 protected:
  ~IKWCollectionTextItem() = default;
};

struct IKWCollectionUnknownItem : IKWCollectionItem {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809122");
  // S_OK whether or not the panel has the child.
  virtual HRESULT SetImage(const char16_t* picture) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;

 protected:
  ~IKWCollectionUnknownItem() = default;
};

// A skin control: one to four small pictures in one square, each under the avatar cover.
struct IKWCollectionGridHead : IPWFrame {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809123");
  // Entries are trees with "strFile"; the first four are kept. E_FAIL without a list (the
  // pictures shown remain).
  virtual HRESULT SetHeadImages(IKWArray* list) = 0;

 protected:
  ~IKWCollectionGridHead() = default;
};
