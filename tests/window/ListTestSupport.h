// What the list, drag and folder tests (and the list's benchmark) share: an item factory that
// makes the module's plain rows and records what it fills, a sink for the controls' own events,
// and a window holding the list at the left and the folder tree at the right.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWOle.h"
#include "public/IKWItemFactory.h"

// Rows are the module's own list rows, `kRowHeight` high; filling a row records its id.
class RecordingItemFactory : public IKWItemFactory, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWItemFactory)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()
  static constexpr int32_t kRowHeight = 60;

  HRESULT AttachOuter(IUnknown*) override { return S_OK; }
  HRESULT GetOuter(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = static_cast<IKWItemFactory*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT CreateItem(const DWORD* itemType, IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row) override {
    CKWComPtr<IKWCollectionItem> made;
    if (FAILED(Util::PW::CreateObject(KW_IID(IKWCollectionItem), &made)) || !made) return S_OK;
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwId", itemData ? itemData->GetDWord("dwId") : 0);
    data->SetDWord("dwItemType", itemType ? *itemType : 0);
    made->OnCreate(nullptr, data);
    const std::string name = "Row" + std::to_string(itemData ? itemData->GetDWord("dwId") : 0);
    made->SetName(std::u16string(name.begin(), name.end()).c_str());
    made->SetAnchor(u"left|right");
    made->SetSize(1, kRowHeight);
    parent->AddChild(made);
    ++created;
    *row = made.Detach();
    return S_OK;
  }
  HRESULT UpdateItem(const DWORD* /*itemType*/, IKWData* itemData, IKWCollectionItem* row) override {
    DWORD id = 0;
    row->GetItemId(&id);
    filled.push_back(id);
    lastData = itemData;
    if (filledHeight > 0) row->SetSize(1, filledHeight);
    return S_OK;
  }
  HRESULT RefreshItemStatus(const DWORD*, IKWData*, IKWCollectionItem*) override { return S_OK; }

  size_t created = 0;
  // The height a row takes once filled (its content's); 0 keeps it.
  int32_t filledHeight = 0;
  std::vector<DWORD> filled;
  CKWComPtr<IKWData> lastData;
};

// Records the control's own events it is advised for, with their trees; a drag-over query is
// allowed when `allowDrop` is set.
class ControlEventLog : public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs* args) override {
    CKWComPtr<IKWData> copy;
    if (args && args->data) args->data->Clone(&copy);
    events.emplace_back(id, copy);
    if (id == 0x10101 && allowDrop && args && args->data) args->data->SetBool("bAllow", true);
    return S_OK;
  }
  std::vector<DWORD> Ids() const {
    std::vector<DWORD> ids;
    for (const auto& e : events) ids.push_back(e.first);
    return ids;
  }
  size_t Count(DWORD id) const {
    size_t n = 0;
    for (const auto& e : events) n += e.first == id;
    return n;
  }
  CKWComPtr<IKWData> Last(DWORD id) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->first == id) return it->second;
    return nullptr;
  }
  std::vector<std::pair<DWORD, CKWComPtr<IKWData>>> events;
  bool allowDrop = true;
};

inline void AdviseEvents(IUnknown* control, IPWElementEventSink* sink, const std::vector<DWORD>& ids) {
  CKWComPtr<IPWElementEvents> events;
  control->QueryInterface(KW_IID(IPWElementEvents), reinterpret_cast<void**>(&events));
  for (DWORD id : ids) events->AdviseEvent(id, sink);
}

inline CKWComPtr<IKWData> ItemTree(DWORD id) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("dwId", id);
  return data;
}

inline std::vector<DWORD> DWords(IKWArray* array) {
  std::vector<DWORD> out;
  if (array)
    for (size_t i = 0; i < array->GetCount(); ++i) out.push_back(array->GetDWord(i));
  return out;
}

// A block of little-endian words cut (or padded with zeros) to `size` bytes.
inline std::vector<unsigned char> WordBytes(const std::vector<DWORD>& words, size_t size) {
  std::vector<unsigned char> out(words.size() * 4);
  if (!out.empty()) std::memcpy(out.data(), words.data(), out.size());
  out.resize(size);
  return out;
}

// A plain data object holding the block under the format.
// The formats a data object offers to readers, in its order.
inline std::vector<KWFormatEtc> FormatsOf(IKWDataObject* data) {
  std::vector<KWFormatEtc> formats;
  CKWComPtr<IKWEnumFormatEtc> e;
  KWFormatEtc one;
  if (data && SUCCEEDED(data->EnumFormatEtc(kDATADIR_GET, &e)) && e)
    while (e->Next(1, &one, nullptr) == S_OK) formats.push_back(one);
  return formats;
}
inline CKWComPtr<IKWDataObject> DataHolding(DWORD format, const std::vector<unsigned char>& block) {
  CKWComPtr<IKWDataObject> data;
  Shell::Ole::CreateDataObject(&data);
  Shell::Ole::SetBytes(data, format, block.data(), block.size());
  return data;
}
