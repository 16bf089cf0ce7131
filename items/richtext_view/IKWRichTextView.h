// The read-only rich-text view of chat messages: the view factory clears it and appends a
// message's text, links, faces and pictures through these operations.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "public/IKWCollectionView.h"

struct IKWRichTextView : IKWCollectionView {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809160");
  // Each does nothing and answers S_OK while the view has no rich edit.
  virtual HRESULT SetReadOnly(BOOL readOnly) = 0;
  virtual HRESULT AppendText(const char16_t* text) = 0;
  virtual HRESULT InsertFace(DWORD faceIndex) = 0;
  virtual HRESULT AppendLinkText(const char16_t* text, GUID linkId, IKWData* linkData, DWORD* cookie) = 0;
  virtual HRESULT InsertPicture(const CKWRichMsgElement* record, IUnknown** object) = 0;
  virtual HRESULT ClearContent() = 0;

 protected:
  ~IKWRichTextView() = default;
};

// The read-only rich edit the view places inside itself: a frame that forwards the rich-edit
// operations to the framework's rich edit.
struct IKWCollectionRichEdit : IPWFrame {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809161");

 protected:
  ~IKWCollectionRichEdit() = default;
};
