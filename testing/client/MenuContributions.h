#pragma once
// Menus built from an extension point's contributions: another module's contribution that
// records what the menu builder asked and what the user chose, and a reader of the open menu.

#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/pw/IPWMenuBuilder.h"
#include "client/pw/PWFramework.h"
#include "client/services/IKWChatExtensions.h"

// A contribution of one entry with a fixed text (nothing when `text` is empty), with a sub-menu
// of the `children` texts (named by their index) when there are any.
class CRecordingMenuContribution : public IKWExtensionCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtensionCallback)
  KW_END_INTERFACE_MAP()

  struct Call {
    DWORD id = 0;
    DWORD code = 0;
    std::u16string name;  // the chosen child
    DWORD itemId = 0;     // the context's dwId
    DWORD folderId = 0;   // the context's dwFolderId
  };

  HRESULT QueryItem(DWORD id, DWORD, IKWData* context, IKWData** entry) override {
    asked.push_back(Read(id, 0, nullptr, context));
    if (text.empty() || !entry) return S_OK;
    CKWComPtr<IKWData> made;
    Util::Data::CreateKWData(&made);
    made->SetString("text", text.c_str());
    if (!enabled) made->SetBool("enable", false);
    if (!children.empty()) {
      CKWComPtr<IKWData> subMenu, list;
      made->GetOrCreateData("subMenu", &subMenu);
      subMenu->GetOrCreateData("children", &list);
      for (size_t i = 0; i < children.size(); ++i) {
        CKWComPtr<IKWData> child, properties;
        list->GetOrCreateData(std::to_string(i).c_str(), &child);
        child->GetOrCreateData("properties", &properties);
        properties->SetString("text", children[i].c_str());
      }
    }
    *entry = made.Detach();
    return S_OK;
  }
  HRESULT QueryItemEx(DWORD, DWORD, DWORD, IKWData*, IKWData**) override { return E_NOTIMPL; }
  HRESULT Invoke(DWORD id, DWORD code, IKWData* chosen, IKWData* context) override {
    invoked.push_back(Read(id, code, chosen, context));
    return S_OK;
  }

  std::u16string text;
  bool enabled = true;
  std::vector<std::u16string> children;
  std::vector<Call> asked;
  std::vector<Call> invoked;

 private:
  static Call Read(DWORD id, DWORD code, IKWData* chosen, IKWData* context) {
    Call c;
    c.id = id;
    c.code = code;
    if (chosen) c.name = chosen->GetString("name").str();
    if (context) {
      c.itemId = context->GetDWord("dwId");
      c.folderId = context->GetDWord("dwFolderId");
    }
    return c;
  }
};

// A new contribution of the text, registered at the point under the id.
inline CKWComPtr<CKWObject<CRecordingMenuContribution>> RegisterMenuContribution(REFGUID point, DWORD id,
                                                                                const std::u16string& text) {
  CKWObject<CRecordingMenuContribution>* raw = nullptr;
  CKWComPtr<CKWObject<CRecordingMenuContribution>> made;
  if (FAILED(CKWObject<CRecordingMenuContribution>::Create(&raw))) return made;
  made.Attach(raw);
  made->text = text;
  CKWComPtr<IKWCore> core;
  if (SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->RegisterExtension(point, GUID_NULL, id, static_cast<IKWExtensionCallback*>(raw));
  return made;
}
inline void UnregisterMenuContribution(REFGUID point, IKWExtensionCallback* contribution) {
  CKWComPtr<IKWCore> core;
  if (SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core) core->UnregisterExtension(point, contribution);
}

// The entries of a menu: its text, " +" for an entry with a texture (a check mark), " -" for a
// disabled one, " >" for one that opens a sub-menu, whose entries follow indented by two spaces.
inline void ReadMenuEntries(IPWPopupMenu* menu, const std::u16string& indent, std::vector<std::u16string>* out) {
  DWORD count = 0;
  menu->GetItemElementCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> item;
    if (FAILED(menu->GetItemElement(i, &item)) || !item) continue;
    CKWStringW text, background;
    item->GetText(&text);
    item->GetBackground(&background);
    BOOL enabled = TRUE;
    item->IsEnabled(&enabled);
    CKWComPtr<IPWPopupMenu> sub;
    menu->GetItemSubMenu(i, &sub);
    std::u16string entry = indent + text.str();
    if (!background.IsEmpty()) entry += u" +";
    if (!enabled) entry += u" -";
    if (sub) entry += u" >";
    out->push_back(entry);
    if (sub) ReadMenuEntries(sub, indent + u"  ", out);
  }
}

// The open menu's entries (none when no menu is open).
inline std::vector<std::u16string> OpenMenuEntries() {
  std::vector<std::u16string> entries;
  CKWComPtr<IUnknown> open;
  if (FAILED(Util::PW::GetOpenMenu(&open)) || !open) return entries;
  if (CKWComPtr<IPWPopupMenu> menu = open.As<IPWPopupMenu>()) ReadMenuEntries(menu, u"", &entries);
  return entries;
}

// How many registrations an extension point holds (0 when it never had one).
inline size_t ExtensionCount(REFGUID point) {
  CKWComPtr<IKWCore> core;
  CKWComPtr<IKWExtensionPoint> at;
  if (FAILED(Util::Core::GetPlatformCore(&core)) || !core || FAILED(core->GetExtensionPoint(point, &at)) || !at)
    return 0;
  return at->GetExtensionCount();
}
