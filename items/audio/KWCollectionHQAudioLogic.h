// The logic behind a high-quality voice view: it knows the item and its local audio file, tells
// whether the user saved a copy, saves one where the user chooses and shows it in its folder.
// The item ids and the bound view live in the host's logic-base object inside.
#pragma once

#include "items/audio/IKWAudioViews.h"
#include "items/base/KWEntityLogicOverQuery.h"
#include "public/IKWUiLogic.h"

class CKWCollectionHQAudioLogic : public CKWEntityLogicOverQuery<IKWHQAudioLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWHQAudioLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWHQAudioLogic)
    KW_INTERFACE_ENTRY(IKWEntityLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  // ---- IKWHQAudioLogic ----
  HRESULT SetFilePath(const char16_t* path) override;
  HRESULT ValidateFile(BOOL* saved) override;
  HRESULT SaveAs(IKWCallback* callback) override;
  HRESULT OpenFolder(IKWCallback* callback) override;

 private:
  BOOL SelectSavePath(CKWStringW& path);
  HRESULT CopySavedFile(const CKWStringW& destination);
  void RememberSavedPath(const CKWStringW& path);
  // The item as the manager holds it, and its Content; false when either is missing.
  bool GetItemContent(CKWComPtr<IKWData>& item, CKWComPtr<IKWData>& content);
  DWORD OwnerWindow();

  CKWStringW filePath_;
};
