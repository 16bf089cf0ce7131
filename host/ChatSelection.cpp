/*
 * Builds a two-message chat history in a rich edit, selects it and drives the chat's right-click
 * menu extension over that selection. The selection travels as the edit itself, stored under
 * ItemData in a context tree. The same tree goes first to QueryItem, which answers whether an
 * entry is offered, and then to Invoke, which collects. The result is true only when an entry came
 * back and CollectAndWait succeeded.
 */
#include "host/ChatSelection.h"

#include <cstdio>

#include "client/basalt/KWModuleObject.h"
#include "client/pw/IPWChatRichEdit.h"
#include "client/pw/PWFramework.h"
#include "client/services/KWExtensionHost.h"
#include "host/ListPull.h"

namespace {

// The extension manager's class id, as the client's registry names it.
constexpr CLSID kExtMgrClsid = KWGuidLiteral("F89EF927-CFDF-45F8-A85A-3D38E5EC2C78");

// A message's header in the history: the sender's nick and the time of the bubble.
void AppendMessage(IPWRichEdit* edit, const char16_t* nick, const char16_t* time, const char16_t* text) {
  // The chat interface is used without a null check because the caller has already got it from the
  // same edit. The header goes in before SetBubbleInfo refers to it and before the text is
  // appended, so it stands ahead of its message.
  CKWComPtr<IPWChatRichEdit> chat = CKWComPtr<IPWRichEdit>(edit).As<IPWChatRichEdit>();
  CKWComPtr<IUnknown> header;
  PWCreateRichTextObject(u"", &header);
  CKWComPtr<IKWData> info;
  Util::Data::CreateKWData(&info);
  info->SetBool("bBubbleShow", true);
  info->SetBool("bShowNick", false);
  info->SetString("bstrNick", nick);
  info->SetString("bstrTime", time);
  chat->InsertObject(header);
  chat->SetBubbleInfo(header, info);
  edit->AppendText(text);
}

}  // namespace

bool CollectChatSelection(IKWCore* core, ITrovaryMgr* manager) {
  CKWComPtr<IKWExtension> extension;
  if (FAILED(core->CreateObject(kExtMgrClsid, KW_IID(IKWExtension), reinterpret_cast<void**>(&extension))) ||
      !extension) {
    printf("collect chat selection: no extension manager\n");
    return false;
  }
  // Init is paired with the Uninit at the end; an object without IKWModuleObject is used without
  // either.
  CKWComPtr<IKWModuleObject> object = extension.As<IKWModuleObject>();
  if (object) object->Init();
  bool ok = false;
  {
    // The block ends the life of the extension host, the history and the context before Uninit is
    // called on the extension.
    CKWExtensionHost client(extension);
    CKWComPtr<IPWRichEdit> history;
    Util::PW::CreateObject(KW_IID(IPWRichEdit), KW_IID(IPWRichEdit), reinterpret_cast<void**>(&history));
    CKWComPtr<IPWChatRichEdit> chat = history.As<IPWChatRichEdit>();
    if (history && chat) {
      chat->SetDisplayControl(TRUE);
      AppendMessage(history, u"Ann", u"10:01", u"shall we meet at noon?\n");
      AppendMessage(history, u"me", u"10:02", u"yes, at the usual place");
      // 0 to -1 selects the whole text of a rich edit, so this has to follow both messages.
      history->SetSel(0, -1);
      CKWComPtr<IKWData> context, itemData;
      Util::Data::CreateKWData(&context);
      context->GetOrCreateData("ItemData", &itemData);
      itemData->SetInterface("RichEditFrom", history);
      context->SetDWord("dwChatFrameID", 20002);
      context->SetInt("nChatFrameType", 0);
      CKWComPtr<IKWData> entry;
      client.QueryItem(KWExtPoint::ChatRightClickMenu, context, entry);
      printf("chat right-click menu: %s\n", entry ? "the collect entry is offered" : "no collect entry");
      // The text logic keeps a chat text as a note.
      DWORD lid = 0;
      // Without an entry the && stops here: nothing is invoked or waited for, and the result stays
      // false.
      ok = entry && CollectAndWait(
                        manager, 5,
                        [&] { return SUCCEEDED(client.Invoke(KWExtPoint::ChatRightClickMenu, nullptr, context)); },
                        "chat selection of two messages", &lid);

    }
  }
  if (object) object->Uninit();
  return ok;
}
