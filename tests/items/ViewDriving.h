// What the detail-view tests do as a user and read back: chat messages to show, mouse events on
// a character of a rich edit, the entries of the open context menu, the addresses the client
// opened and the data reports sent.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "client/granite/IKWMsgPack.h"
#include "client/granite/KWOpenUrl.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "testing/module/RecordingListeners.h"

namespace viewdriving {

inline CKWComPtr<IKWMsgPack> NewMessage() {
  CKWComPtr<IKWMsgPack> pack;
  Util::Msg::CreateMsgPack(&pack);
  return pack;
}

// Plain text, or linked text when a link id or data is given.
inline void AddText(IKWMsgPack* pack, const char16_t* text, GUID link = GUID_NULL, IKWData* data = nullptr) {
  CKWComPtr<IKWMsgTextElement> e;
  pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&e));
  e->SetText(text);
  if (data || link != GUID_NULL) e->SetLinkInfo(link, u"", data);
}

// A link to the address, with the address as its text.
inline void AddLink(IKWMsgPack* pack, const char16_t* url) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetString("strUrl", url);
  AddText(pack, url, KW_GUID_MsgLinkExtension, data);
}

// A picture of image type 2 from the file.
inline void AddPicture(IKWMsgPack* pack, const std::u16string& path) {
  CKWComPtr<IKWMsgPicElement> e;
  pack->AddElement(KWMsgElement_Pic, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&e));
  e->SetFilePath(path.c_str());
  CKWComPtr<IKWData> props;
  Util::Data::CreateKWData(&props);
  props->SetDWord("NBRichEdit_ImageType", 2);
  e->SetProperties(props);
}

// A small picture file in the folder.
inline std::u16string WritePictureFile(const std::string& folder) {
  const std::string path = folder + "/pic.png";
  FILE* f = fopen(path.c_str(), "wb");
  fputs("png", f);
  fclose(f);
  return CKWStringW::FromUtf8(path).str();
}

// A mouse event on the character at `pos` of the rich edit (its right half when asked), as the
// framework hands the rich edit the user's click there.
inline void RaiseOnRich(IPWRichEdit* rich, DWORD id, int32_t pos, bool rightHalf = false) {
  PWPoint pt{};
  rich->PointFromPos(pos, &pt);
  PWEventArgs args;
  args.id = id;
  args.pt = PWPoint{pt.x + (rightHalf ? 5 : 1), pt.y + 1};
  CKWComPtr<IPWRichEdit>(rich).As<IPWFrame>()->RaiseEvent(&args);
}

struct MenuEntry {
  std::u16string name;
  BOOL enabled;
};

inline std::vector<MenuEntry> OpenMenuEntries() {
  std::vector<MenuEntry> out;
  CKWComPtr<IUnknown> open;
  if (FAILED(Util::PW::GetOpenMenu(&open))) return out;
  CKWComPtr<IPWPopupMenu> menu = open.As<IPWPopupMenu>();
  DWORD count = 0;
  menu->GetItemElementCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> item;
    menu->GetItemElement(i, &item);
    CKWStringW name;
    BOOL enabled = FALSE;
    item->GetName(&name);
    item->IsEnabled(&enabled);
    out.push_back({name.str(), enabled});
  }
  return out;
}

// The addresses opened since the last call.
inline std::vector<std::u16string> TakeOpened() {
  std::vector<std::u16string> out;
  for (const auto& o : Util::URL::TakeOpenedUrls()) out.push_back(o.url.str());
  return out;
}

inline std::vector<std::u16string> Reports(KWRecordingListeners& listeners) {
  std::vector<std::u16string> ids;
  for (const KWRecordedEvent& e : listeners.Named("OnReport")) ids.push_back(e.Text(0));
  return ids;
}

}  // namespace viewdriving
