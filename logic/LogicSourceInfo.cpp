/*
 * Lets the inner logic build the item, then names it from the chat data's author, frame and type.
 */
#include "logic/LogicSourceInfo.h"

#include "core/records/ItemRecord.h"
#include "core/records/ShowNames.h"

HRESULT FillChatSourceInfo(IKWCollectionLogic* inner, DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  CKWComPtr<IKWData> item;
  // The result is not checked: whether an item came back decides.
  if (inner) inner->FillSourceInfo(dwItemType, pChatData, &item);
  if (item && pChatData) {
    const DWORD authorUin = pChatData->GetDWord(ItemKey::dwAuthorUin, 0);
    const DWORD chatFrameId = pChatData->GetDWord(ItemKey::dwChatFrameId, 0);
    const int chatType = pChatData->GetInt(ItemKey::nChatType, -1);
    CKWStringW title;
    GetAuthorShowName(title, chatType, chatFrameId, authorUin);
    CKWStringW source;
    // A missing chat type is -1 and arrives here as 0xFFFFFFFF; the title call gets it signed.
    GetSourceShowName(source, static_cast<DWORD>(chatType), chatFrameId, authorUin);
    item->SetString(ItemKey::strTitle, title);
    item->SetString(ItemKey::strSrc, source);
  }
  *ppItem = item.Detach();
  return S_OK;
}
