// The operations of the per-type detail views and of their logic objects, as the view factories'
// recipes fill them. Each view class is made by its interface's id through the framework; each
// logic by its interface's id through the platform core. A view's logic is an
// IKWItemQueryUiLogic: its context is the view, its query the item's local id and uuid.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "public/IKWCollectionView.h"
#include "public/IKWUiLogic.h"

// The views built with their own issues: the voice, high-quality voice and file views, the link
// view, its logic and the web card, the location view and the rich-text view of chat messages.
#include "items/audio/IKWAudioViews.h"
#include "items/file/IKWFileView.h"
#include "items/link_view/IKWLinkViews.h"
#include "items/location_view/IKWLocationView.h"
#include "items/richtext_view/IKWRichTextView.h"

// The recipes name the rich-text view by the role it plays among the collection's views.
using IKWCollectionRichTextView = IKWRichTextView;

// The detail view that hosts a web window, made on the first navigation.
struct IKWCollectionWebView : IKWCollectionView {
  KW_DECLARE_IID("DB51C5EB-EB2E-4368-AF6D-8ADDBD20661F");
  virtual HRESULT Navigate(const char16_t* url) = 0;
  // Counted; null before the first navigation.
  virtual HRESULT GetWebWindow(IPWElement** web) = 0;

 protected:
  ~IKWCollectionWebView() = default;
};

// The rich editor as the views use it.
struct IBaseRichEditor : IUnknown {
  KW_DECLARE_IID("E87CAE68-DF93-4CCF-BAE4-6372A903EAC3");
  virtual HRESULT SetFrameOption(BOOL option) = 0;
  virtual HRESULT LoadPage(const char16_t* url) = 0;
  virtual HRESULT UpdateClientSize() = 0;
  virtual HRESULT ResetCommStatus() = 0;
  virtual HRESULT SetAutoScaleImage(BOOL scale) = 0;
  virtual HRESULT SetContentEditable(BOOL editable) = 0;
  virtual HRESULT LoadHTMLData(const char16_t* title, const char16_t* html, BOOL flag) = 0;
  virtual HRESULT LoadHTMLDataByURL(const char16_t* title, const char16_t* url, BOOL flag) = 0;

 protected:
  ~IBaseRichEditor() = default;
};

// The embedded editor: a detail view that also answers IBaseRichEditor.
struct IKWEmbedRichEditor : IKWCollectionView {
  KW_DECLARE_IID("38E1F58D-5DDB-4214-B99C-A9768681D493");

 protected:
  ~IKWEmbedRichEditor() = default;
};

struct IKWCollectionWebkitLogic : IKWItemQueryUiLogic {
  KW_DECLARE_IID("F0DE53AC-1F52-4C2D-B2DF-59888444EAC6");
  // The window and web window the page logic serves.
  virtual HRESULT AttachWindow(DWORD hwnd, IPWElement* web) = 0;

 protected:
  ~IKWCollectionWebkitLogic() = default;
};

// The editor logics of the personal and the group embedded editor.
struct IKWEmbedRichEditorLogic : IKWItemQueryUiLogic {
  KW_DECLARE_IID("E07403D0-3338-4123-A12B-0FDE34F1B837");

 protected:
  ~IKWEmbedRichEditorLogic() = default;
};

struct IKWGroupEmbedEditorLogic : IKWItemQueryUiLogic {
  KW_DECLARE_IID("B205CEE3-E32D-4285-BFB9-8BF730DE115E");

 protected:
  ~IKWGroupEmbedEditorLogic() = default;
};
