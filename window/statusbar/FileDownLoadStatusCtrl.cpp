/*
 * Builds the download's notice through the shared CreateItemCtrl and composes its text from a
 * loaded string and the file's name. Create has to come first, since ShowText does nothing without
 * a text part.
 */
#include "window/statusbar/FileDownLoadStatusCtrl.h"

#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "core/text/TextUtils.h"
#include "window/statusbar/StatusCtrlKinds.h"

HRESULT CFileDownLoadStatusCtrl::Create(IPWFrame* parent, IKWData* params) {
  return CreateItemCtrl(parent, params, u"FileDownLoadStatus", u"FileDownLoadImage", u"FileDownLoadText");
}

HRESULT CFileDownLoadStatusCtrl::SetFileName(const char16_t* name) {
  fileName_ = name ? name : u"";
  CKWStringW shown = fileName_;
  // Only the shown copy is shortened; fileName_ keeps the full name.
  if (fileName_.GetLength() > kStatusFileNameMaxLength) ShortenFileName(shown, fileName_, kStatusFileNameMaxLength);
  CKWStringW text = KWLoadString(u"Trovary_Download_StatusTip", GetPlatformModuleName());
  text.str() += shown.str();
  ShowText(text);
  return S_OK;
}
