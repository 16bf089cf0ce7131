/*
 * Sets up and tears down what the asynchronous steps of the rich-text logic rely on, and supplies
 * tree, callback and picture-file helpers to the collecting and draft code. The transfer delegate
 * exists from construction to destruction, but reaches OnTransferStep only between
 * ConnectOwnHandlers and DisconnectOwnHandlers. Collected notes and new drafts both start in
 * FillSourceInfo, which layers the chat's fields over the base item. TakeHtmlContent gives callers
 * plain HTML while packing the source tree in place.
 */
#include "logic/Logic4RichText.h"

#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/records/RichMediaShared.h"
#include "core/records/ShowNames.h"
#include "public/ITrovaryMgr.h"

namespace logic4richtext {

void NotifyItemAdded(DWORD lid, IKWData* item) { LogicSteps::NotifyItemAdded(ItemType_RichText, lid, item); }

void Answer(IKWCallback* callback, int code, IKWData* data) {
  if (callback) callback->Invoke(code, data);
}

CKWComPtr<IKWData> IdTree(DWORD lid) {
  CKWComPtr<IKWData> tree = NewTree();
  if (tree) tree->SetDWord(ItemKey::dwId, lid);
  return tree;
}

CKWComPtr<IKWData> CopyOf(IKWData* tree) {
  CKWComPtr<IKWData> copy;
  // The reset covers a Clone that fails, so callers need to test only for null.
  if (!tree || FAILED(tree->Clone(&copy))) copy = nullptr;
  return copy;
}

void MergeKeys(IKWData* from, IKWData* into) {
  if (!from || !into) return;
  for (size_t i = 0, n = from->GetCount(); i < n; ++i) {
    const std::string key = from->GetKeyAt(i);
    KWValue value;
    // A key whose value cannot be read is skipped, leaving the old value in `into`.
    if (from->GetValue(key.c_str(), &value)) into->SetValue(key.c_str(), value);
  }
}

void DeletePicFiles(IKWArray* pics) {
  // A null array counts as zero entries, and entries without a path are passed over.
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> pic = EntryAt(pics, i);
    const CKWStringW path = pic ? pic->GetString(ItemKey::PicRealPath) : CKWStringW();
    if (!path.IsEmpty()) FS::DeleteFileW(path);
  }
}

}  // namespace logic4richtext

using namespace logic4richtext;

CLogic4RichText::CLogic4RichText() { CreateSafeDelegate1x3(transfer_, this); }

CLogic4RichText::~CLogic4RichText() {
  m_tasks.Invalidate();
  ReleaseSafeDelegate(transfer_);
}

void CLogic4RichText::ConnectOwnHandlers() {
  // Disconnecting invalidates the task owner, so it must be revived before tasks can run again
  // after a reconnect.
  m_tasks.Revive();
  ConnectSafeHandler(transfer_, &CLogic4RichText::OnTransferStep);
}

void CLogic4RichText::DisconnectOwnHandlers() {
  DisconnectSafeHandler(transfer_);
  // Tasks still queued find the object gone when they run, and give their reference back.
  m_tasks.Invalidate();
}

HRESULT CLogic4RichText::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  // Built in a local pointer, so every early return leaves *ppItem null.
  CKWComPtr<IKWData> item;
  const HRESULT hr = CKWCollectionLogicForwarding<IKWCollectionLogic>::FillSourceInfo(dwItemType, pChatData, &item);
  if (FAILED(hr)) return hr;
  if (!item) return E_FAIL;
  if (pChatData) {
    item->SetString(ItemKey::strTitle, pChatData->GetString(ItemKey::strTitle));
    const DWORD authorUin = pChatData->GetDWord(ItemKey::dwAuthorUin, 0);
    const DWORD chatFrameId = pChatData->GetDWord(ItemKey::dwChatFrameId, 0);
    // A missing chat type becomes -1, which the cast below turns into 0xFFFFFFFF, distinct from a
    // real type 0.
    const int chatType = pChatData->GetInt(ItemKey::nChatType, -1);
    CKWStringW source;
    GetSourceShowName(source, static_cast<DWORD>(chatType), chatFrameId, authorUin);
    item->SetString(ItemKey::strSrc, source);
    item->SetDWord(ItemKey::dwFolderId, pChatData->GetDWord(ItemKey::dwFolderId, 0));
  }
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4RichText::DownloadPreviewPictures(DWORD dwLocalId) {
  return static_cast<IKWCollectionLogic*>(this)->DownloadPictures(dwLocalId, kPreviewSize);
}

HRESULT CLogic4RichText::TakeHtmlContent(IKWData* pSource, IKWData** ppOut) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  if (!pSource) return E_FAIL;
  CKWComPtr<IKWData> out = NewTree();
  if (!out) return E_OUTOFMEMORY;
  const CKWStringW stored = pSource->GetString(ItemKey::strHtml);
  // A source without the flag is taken as plain.
  if (!pSource->GetBool(ItemKey::bIsZip, false)) {
    out->SetString(ItemKey::strHtml, stored);
    CKWStringW zipped;
    if (SUCCEEDED(ZipNoteHtml(stored, zipped))) {
      // Text and flag change together, since the flag alone decides how the next call reads the
      // text: a second call on this source takes the unzip branch and yields the same HTML.
      pSource->SetString(ItemKey::strHtml, zipped);
      pSource->SetBool(ItemKey::bIsZip, true);
    } else {
      // The source keeps its plain text, which reads as well as the zipped one.
      TROVARY_LOG(kLogDetail, u"CLogic4RichText::TakeHtmlContent!压缩HTML失败,保留原文");
    }
  } else {
    CKWStringW html;
    // A broken note is left as it is: handing out garbage would have it written back over it.
    if (FAILED(UnzipNoteHtml(stored, html))) {
      TROVARY_LOG(kLogDetail, u"CLogic4RichText::TakeHtmlContent!解压HTML失败,长度 = %d", stored.GetLength());
      return E_FAIL;
    }
    out->SetString(ItemKey::strHtml, html);
  }
  out->SetBool(ItemKey::bIsZip, false);
  out->SetBool(ItemKey::bIsHtml, true);
  *ppOut = out.Detach();
  return S_OK;
}

HRESULT CLogic4RichText::MakeUIMessagePack(IKWArray* pRichMedias, IKWArray* pPicInfos, IKWMsgPack** ppPack) {
  // The leading :: is essential: the member hides the free function of the same name, so an
  // unqualified call would recurse endlessly.
  return ::MakeUIMessagePack(pRichMedias, pPicInfos, ppPack);
}
