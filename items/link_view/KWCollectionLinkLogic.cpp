#include "items/link_view/KWCollectionLinkLogic.h"

#include "client/basalt/KWStringTable.h"
#include "client/shell/KWClipboard.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"
#include "items/link_view/KWLinkViewCodes.h"
#include "items/link_view/KWOpenCollectedUrl.h"

namespace {
constexpr char16_t kCopyItemName[] = u"B25E9D2C-F5BF-4168-B4F6-32B065F34E8E";
}

CKWCollectionLinkLogic::~CKWCollectionLinkLogic() { eventMap_.UnadviseAll(); }

HRESULT CKWCollectionLinkLogic::SetContext(IUnknown* view) {
  Forward(&IKWUiLogic::SetContext, view);
  CKWComPtr<IPWElement> element;
  if (view) view->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&element));
  CKWComPtr<IPWStatic> line;
  if (element && FindChildStatic(element, u"UrlStatic", &line) && line) {
    CKWComPtr<IPWElement> lineElement = line.As<IPWElement>();
    eventMap_.Advise(lineElement, kLinkEventClick, &CKWCollectionLinkLogic::OnUrlClick);
    eventMap_.Advise(lineElement, kLinkEventStaticContext, &CKWCollectionLinkLogic::OnUrlMenu);
  }
  if (view_.get() != element.get()) view_ = element;
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::SetUrl(const char16_t* url) {
  url_ = url ? url : u"";
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::SetLinkType(DWORD linkType) {
  linkType_ = linkType;
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::OnUrlClick(PWEventArgs*) {
  if (url_.IsEmpty()) return S_OK;
  // Only an address that was opened counts as an opened link.
  if (OpenCollectedUrl(url_) && linkType_ == kLinkTypeRichCard2) CKWDataReport::GetInstance()->ReportOpenLinkKind2();
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::OnUrlMenu(PWEventArgs*) {
  CKWComPtr<IPWPopupMenu> menu;
  if (!CreateMenuObject(&menu) || !menu) return S_OK;
  menu->CreateMenuWindow(view_, nullptr);
  CKWComPtr<IPWFrame> item;
  if (SUCCEEDED(menu->CreateMenuItem(&item)) && item) {
    item->SetText(KWLoadString(u"Trovary_Menu_Copy", GetPlatformModuleName().c_str()).c_str());
    item->SetName(kCopyItemName);
    item->SetEnabled(TRUE);
    eventMap_.Advise(item.As<IPWElement>(), kLinkEventMenuChoice, &CKWCollectionLinkLogic::CopyUrlToClipboard);
    menu->AppendItem(item);
  }
  PWPoint cursor = Util::PW::GetCursorPos();
  menu->ShowMenu(0, cursor.x, cursor.y);
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::CopyUrlToClipboard(PWEventArgs*) {
  if (!Shell::Clipboard::Open(0)) return S_OK;
  Shell::Clipboard::Empty();
  std::u16string block = url_.str();
  block.push_back(u'\0');
  Shell::Clipboard::SetData(kCF_UNICODETEXT, block.data(), block.size() * sizeof(char16_t));
  Shell::Clipboard::Close();
  return S_OK;
}
