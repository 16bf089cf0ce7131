// The link detail view, its logic and the web card that the link and location views show.
#pragma once

#include "public/IKWCollectionView.h"
#include "public/IKWUiLogic.h"

// The view logic of a link or location view: the item and view of IKWItemQueryUiLogic, and
// the address its URL line opens.
struct IKWLinkLogic : IKWItemQueryUiLogic {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809140");
  virtual HRESULT SetUrl(const char16_t* url) = 0;
  virtual HRESULT SetLinkType(DWORD linkType) = 0;

 protected:
  ~IKWLinkLogic() = default;
};

struct IKWLinkView : IKWCollectionView {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809141");
  virtual HRESULT SetUrl(const char16_t* url) = 0;
  virtual HRESULT SetImagePath(const char16_t* path) = 0;
  virtual HRESULT SetTitle(const char16_t* text) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;
  virtual HRESULT SetSource(const char16_t* text) = 0;
  virtual HRESULT ShowWebCard(DWORD linkType, IKWData* content) = 0;

 protected:
  ~IKWLinkView() = default;
};

struct IKWWebCard : IPWFrame {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809142");
  virtual HRESULT SetUrl(const char16_t* url) = 0;
  virtual HRESULT SetImagePath(const char16_t* path, DWORD imageMode) = 0;
  virtual HRESULT SetImage(const char16_t* texture, DWORD imageMode, DWORD imageFlag) = 0;
  virtual HRESULT SetTitle(const char16_t* text) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;
  virtual HRESULT SetSource(const char16_t* text) = 0;

 protected:
  ~IKWWebCard() = default;
};
