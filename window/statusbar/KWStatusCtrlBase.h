// What the strip's three controls share: each is a control over an inner frame, placed under the
// strip, that builds one skin part as a panel inside itself and answers the panel's size when
// asked for its own. The voice item and the download add an icon, a text that reads as a link
// and calls the window back with the item's id on a click (CKWStatusItemCtrlBase).
#pragma once

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/services/IKWCallback.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWElementEventMap.h"

template <class I>
class CKWStatusCtrlBase : public CKWControlBase<I, IPWFrame> {
 public:
  HRESULT GetDesiredSize(PWSize* size) override {
    CKWComPtr<IPWFrame> panel = panel_.template As<IPWFrame>();
    if (!panel) return CKWControlBase<I, IPWFrame>::GetDesiredSize(size);
    return panel->GetSize(size);
  }
  HRESULT FinalDestroy() override {
    panel_ = nullptr;
    return CKWControlBase<I, IPWFrame>::FinalDestroy();
  }

 protected:
  // Puts the control under the parent and builds "Misc\Trovary.xml|<part>" inside it; E_FAIL
  // without the panel.
  HRESULT BuildPanel(IPWFrame* parent, const char16_t* part) {
    HRESULT hr = CKWControlBase<I, IPWFrame>::OnCreate(nullptr, nullptr);
    if (FAILED(hr)) return hr;
    CKWComPtr<IPWFrame> current;
    if (parent && FAILED(this->GetParent(&current))) parent->AddChild(this);
    CKWStringW reference = GetXtmlPathPrefix();
    reference.str() += u"Misc\\Trovary.xml|";
    reference.str() += part;
    panel_ = nullptr;
    CreatePanelByXtml(reference.c_str(), &panel_, static_cast<IPWElement*>(this), nullptr);
    return panel_ ? S_OK : E_FAIL;
  }
  IPWElement* PanelElement() const {
    return panel_ ? CKWComPtr<IPWPanel>(panel_).template As<IPWElement>().get() : nullptr;
  }

  CKWComPtr<IPWPanel> panel_;
};

template <class I>
class CKWStatusItemCtrlBase : public CKWStatusCtrlBase<I> {
 public:
  CKWStatusItemCtrlBase() : events_(this) {}

  HRESULT SetItemId(DWORD itemId) override {
    itemId_ = itemId;
    return S_OK;
  }
  HRESULT SetImage(const char16_t* image) override {
    if (image_) image_->SetImage(image ? image : u"");
    return S_OK;
  }
  DWORD ItemId() const { return itemId_; }

  // The text reads as a link while the mouse is over it; every event still goes on to the owner.
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override {
    if (args && args->id == kPWEventMouseMove) HoverText();
    return CKWStatusCtrlBase<I>::OnEvent(sender, args);
  }
  HRESULT FinalDestroy() override {
    events_.UnadviseAll();
    image_ = nullptr;
    text_ = nullptr;
    return CKWStatusCtrlBase<I>::FinalDestroy();
  }

  HRESULT OnTextClick(PWEventArgs*) {
    if (!callback_) return S_OK;
    CKWComPtr<IKWData> data;
    if (FAILED(Util::Data::CreateKWData(&data)) || !data) return S_OK;
    data->SetDWord("dwItemId", itemId_);
    CKWComPtr<IKWCallback> keep = callback_;
    keep->Invoke(0, data);
    return S_OK;
  }

 protected:
  HRESULT CreateItemCtrl(IPWFrame* parent, IKWData* params, const char16_t* part, const char16_t* imageName,
                         const char16_t* textName) {
    HRESULT hr = this->BuildPanel(parent, part);
    if (FAILED(hr)) return hr;
    FindChildImage(this->PanelElement(), imageName, &image_);
    FindChildStatic(this->PanelElement(), textName, &text_);
    CKWComPtr<IPWElement> text = text_.template As<IPWElement>();
    if (text) events_.Advise(text, kPWEventClick, &CKWStatusItemCtrlBase::OnTextClick);
    if (params) {
      callback_ = nullptr;
      params->GetInterface("iCallbackPtr", KW_IID(IKWCallback), reinterpret_cast<void**>(&callback_));
    }
    return S_OK;
  }
  void ShowText(const CKWStringW& text) {
    if (text_) text_->SetStaticText(text.c_str());
  }

 private:
  void HoverText() {
    CKWComPtr<IPWElement> text = text_.template As<IPWElement>();
    CKWComPtr<IPWFrame> frame = text_.template As<IPWFrame>();
    if (!text || !frame) return;
    PWPoint pt = Util::PW::GetCursorPos();
    PWSize size{};
    if (FAILED(Util::PW::ScreenPoint2ClientPoint(text, &pt)) || FAILED(frame->GetSize(&size))) return;
    if (pt.x < 0 || pt.y < 0 || pt.x >= size.cx || pt.y >= size.cy) return;
    CKWComPtr<IKWData> look;
    if (FAILED(Util::Data::CreateKWData(&look)) || !look) return;
    look->SetString("style", u"TextLinkStatic");
    look->SetString("cursor", u"hand");
    frame->SetAttributes(look);
    Util::PW::SetCursorByName(u"hand");
  }

  DWORD itemId_ = 0;
  CKWComPtr<IPWImage> image_;
  CKWComPtr<IPWStatic> text_;
  CKWComPtr<IKWCallback> callback_;
  CKWElementEventMap<CKWStatusItemCtrlBase> events_;
};
