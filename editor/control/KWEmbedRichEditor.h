// The embedded rich editor, a detail view whose web window shows the editor page. Headless, the
// page is the scriptable page object the framework makes under IPWWebPage's id (none registered:
// the script calls go nowhere); the editor calls its script functions by the names of its
// operations.
#pragma once

#include "public/IKWEditorViews.h"
#include "items/views/KWCollectionView.h"

class CKWEmbedRichEditor : public CKWCollectionViewWrapper<IKWEmbedRichEditor>,
                           public IBaseRichEditor,
                           public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWEmbedRichEditor);
  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWEmbedRichEditor)
    KW_INTERFACE_ENTRY(IBaseRichEditor)
  KW_END_INTERFACE_MAP()

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT SetFrameOption(BOOL option) override;
  HRESULT LoadPage(const char16_t* url) override;
  HRESULT UpdateClientSize() override;
  HRESULT ResetCommStatus() override;
  HRESULT SetAutoScaleImage(BOOL scale) override;
  HRESULT SetContentEditable(BOOL editable) override;
  HRESULT LoadHTMLData(const char16_t* title, const char16_t* html, BOOL flag) override;
  HRESULT LoadHTMLDataByURL(const char16_t* title, const char16_t* url, BOOL flag) override;

 private:
  HRESULT Script(const char16_t* function, IKWData* args);
  HRESULT ScriptFlag(const char16_t* function, BOOL value);
  // Loads a note's content now, or keeps it until the page is open.
  HRESULT LoadContent(const char16_t* function, const char16_t* title, const char* key, const char16_t* value,
                      BOOL flag);

  CKWComPtr<IPWFrame> web_;
  bool loaded_ = false;
  bool frameOption_ = false;
  bool needHandleHtml_ = false;
  BOOL autoScale_ = FALSE;
  BOOL editable_ = FALSE;
  // Content given before the page was opened, delivered when it is.
  CKWComPtr<IKWData> pending_;
};
