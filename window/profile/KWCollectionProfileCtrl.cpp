#include "window/profile/KWCollectionProfileCtrl.h"

#include <algorithm>

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/text/TimeTexts.h"
#include "items/base/KWControlHelpers.h"
#include "items/link_view/KWCopyMenu.h"
#include "items/link_view/KWLinkViewCodes.h"
#include "items/link_view/KWOpenCollectedUrl.h"

namespace {

// The source is cut to the room the line leaves: its tooltip shows it whole.
void ShowStatic(IPWStatic* shown, IPWStatic* hidden, const char16_t* text) {
  if (shown) {
    shown->SetStaticText(text);
    if (CKWComPtr<IPWFrame> frame = CKWComPtr<IPWStatic>(shown).As<IPWFrame>()) {
      CKWComPtr<IKWData> tip;
      if (SUCCEEDED(Util::Data::CreateKWData(&tip)) && tip) {
        tip->SetString("toolTip", text);
        frame->SetAttributes(tip);
      }
      frame->SetHidden(FALSE);
    }
  }
  if (hidden)
    if (CKWComPtr<IPWFrame> frame = CKWComPtr<IPWStatic>(hidden).As<IPWFrame>()) frame->SetHidden(TRUE);
}

}  // namespace

HRESULT CKWCollectionProfileCtrl::Create(IPWFrame* pParent) {
  HRESULT hr = CKWControlBase::OnCreate(nullptr, nullptr);
  if (FAILED(hr)) return hr;
  CKWComPtr<IPWFrame> current;
  if (pParent && FAILED(GetParent(&current))) pParent->AddChild(this);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|CollectionProfile";
  panel_ = nullptr;
  CreatePanelByXtml(reference.c_str(), &panel_, static_cast<IPWElement*>(this), nullptr);
  if (!panel_) return E_FAIL;
  IPWElement* panel = panel_.As<IPWElement>().get();
  FindChildStatic(panel, u"collectionPrefix", &prefix_);
  FindChildStatic(panel, u"collectionTime", &time_);
  FindChildStatic(panel, u"collectionSourceLink", &link_);
  FindChildStatic(panel, u"collectionSourceNormal", &normal_);
  FindChildFrame(panel, u"ProfileExtArea", &extArea_);
  if (CKWComPtr<IPWElement> link = link_ ? link_.As<IPWElement>() : nullptr) {
    events_.Advise(link, kPWEventClick, &CKWCollectionProfileCtrl::OnLinkClick);
    events_.Advise(link, kLinkEventStaticContext, &CKWCollectionProfileCtrl::OnLinkMenu);
  }
  return S_OK;
}

HRESULT CKWCollectionProfileCtrl::SetSource(const char16_t* pszSource, BOOL bIsUrl) {
  if (!normal_) return E_FAIL;
  const char16_t* text = pszSource ? pszSource : u"";
  if (bIsUrl)
    ShowStatic(link_, normal_, text);
  else
    ShowStatic(normal_, link_, text);
  layoutPending_ = TRUE;
  return S_OK;
}

HRESULT CKWCollectionProfileCtrl::SetTime(DWORD dwTime) {
  if (!time_) return E_FAIL;
  CKWStringW text;
  if (dwTime != 0xFFFFFFFFu) {
    text = KWLoadString(u"Trovary_CollectionTime", GetPlatformModuleName().c_str());
    CKWStringW when;
    FormatItemTime(when, dwTime);
    text.str() += when.str();
  }
  return time_->SetStaticText(text.c_str());
}

// The source was written by whoever collected the item: only a whole web address is opened.
HRESULT CKWCollectionProfileCtrl::OnLinkClick(PWEventArgs*) {
  CKWStringW text;
  if (link_) link_->GetStaticText(&text);
  if (!text.IsEmpty()) OpenCollectedUrl(text);
  return S_OK;
}

HRESULT CKWCollectionProfileCtrl::OnLinkMenu(PWEventArgs*) {
  KWCopyMenu copy = MakeCopyMenu(link_ ? link_.As<IPWElement>() : nullptr);
  if (!copy.menu) return S_OK;
  if (copy.item) events_.Advise(copy.item, kPWEventMenuCommand, &CKWCollectionProfileCtrl::OnCopySource);
  ShowMenuAtCursor(copy.menu);
  return S_OK;
}

HRESULT CKWCollectionProfileCtrl::OnCopySource(PWEventArgs*) {
  CKWStringW text;
  if (link_) link_->GetStaticText(&text);
  CopyTextToClipboard(text);
  return S_OK;
}

// A size change leaves the line to be laid out again; the next paint does it, once. The parent's
// layout gives the control its size before the control lays itself out, so the size is also
// compared with the one the line was last laid out for.
HRESULT CKWCollectionProfileCtrl::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (args && sender == static_cast<IPWElement*>(this)) {
    if (args->id == kPWEventSizeChanged) {
      layoutPending_ = TRUE;
    } else if (args->id == kPWEventPaint) {
      PWSize size{};
      GetSize(&size);
      if (size.cx != laidOutFor_.cx || size.cy != laidOutFor_.cy) layoutPending_ = TRUE;
      if (layoutPending_) {
        layoutPending_ = FALSE;
        laidOutFor_ = size;
        LayoutHeader();
      }
    }
  }
  return CKWControlBase::OnEvent(sender, args);
}

namespace {

struct Measure {
  int32_t need = 0;    // margins, paddings and the natural width
  int32_t extra = 0;   // margins and paddings alone
  PWSize natural{};
};

Measure MeasureOf(IPWFrame* frame) {
  Measure m;
  PWRect margins{}, paddings{};
  frame->GetMargins(&margins);
  frame->GetPaddings(&paddings);
  frame->GetDesiredSize(&m.natural);
  m.extra = margins.left + margins.right + paddings.left + paddings.right;
  m.need = m.extra + m.natural.cx;
  return m;
}

// The bar's children sit side by side: what they need is their sizes and margins, not where the
// bar's present width put them.
Measure MeasureBar(IPWFrame* bar) {
  Measure m = MeasureOf(bar);
  m.natural = {};
  DWORD count = 0;
  bar->GetChildCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> child;
    BOOL hidden = FALSE;
    if (FAILED(bar->GetChild(i, &child)) || !child || FAILED(child->IsHidden(&hidden)) || hidden) continue;
    PWRect margins{};
    PWSize size{};
    child->GetMargins(&margins);
    child->GetSize(&size);
    m.natural.cx += margins.left + size.cx + margins.right;
    m.natural.cy = std::max(m.natural.cy, margins.top + size.cy + margins.bottom);
  }
  m.need = m.extra + m.natural.cx;
  return m;
}

CKWComPtr<IPWFrame> FrameOf(IPWStatic* text) {
  return text ? CKWComPtr<IPWStatic>(text).As<IPWFrame>() : nullptr;
}

bool Shown(IPWFrame* frame) {
  BOOL hidden = TRUE;
  return frame && SUCCEEDED(frame->IsHidden(&hidden)) && !hidden;
}

}  // namespace

// The button bar always keeps its room, then the time, then the prefix with the source; the
// source is cut to what is left. The texts run left to right in that order of reading.
void CKWCollectionProfileCtrl::LayoutHeader() {
  PWRect rc{};
  GetRect(&rc);
  int32_t room = rc.Width();
  BeginUpdate();
  if (extArea_) {
    const Measure m = MeasureBar(extArea_);
    extArea_->SetSize(m.natural.cx, m.natural.cy);
    room -= m.need;
  }
  CKWComPtr<IPWFrame> time = FrameOf(time_);
  Measure timeSize;
  bool timeFits = false;
  if (time) {
    timeSize = MeasureOf(time);
    timeFits = room >= timeSize.need;
    if (timeFits) {
      time->SetSize(timeSize.need, timeSize.natural.cy);
      room -= timeSize.need;
    } else {
      time->SetSize(0, 0);
    }
  }
  CKWComPtr<IPWFrame> prefix = FrameOf(prefix_);
  CKWComPtr<IPWFrame> source = Shown(FrameOf(link_)) ? FrameOf(link_) : Shown(FrameOf(normal_)) ? FrameOf(normal_) : nullptr;
  int32_t x = 0;
  if (!prefix && source) {
    PWRect at{};
    source->GetRect(&at);
    x = at.right;
  }
  if (prefix) {
    const Measure p = MeasureOf(prefix);
    if (room < p.need) {
      prefix->SetSize(0, 0);
      if (source) source->SetSize(0, 0);
    } else {
      prefix->SetSize(p.need, p.natural.cy);
      PWRect at{};
      prefix->GetRect(&at);
      x = at.left + p.need;
      if (source) {
        const Measure s = MeasureOf(source);
        const int32_t width = std::max(0, std::min(s.natural.cx, room - p.need - s.extra));
        source->SetSize(width, s.natural.cy);
        PWRect sourceAt{};
        source->GetRect(&sourceAt);
        source->SetPos(x, sourceAt.top);
        x += s.extra + width;
      }
    }
  }
  if (time && timeFits) {
    PWRect at{};
    time->GetRect(&at);
    time->SetPos(x, at.top);
  }
  EndUpdate();
}

HRESULT CKWCollectionProfileCtrl::FinalDestroy() {
  events_.UnadviseAll();
  prefix_ = nullptr;
  time_ = nullptr;
  link_ = nullptr;
  normal_ = nullptr;
  extArea_ = nullptr;
  panel_ = nullptr;
  TROVARY_LOG(kLogDetail, u"CKWCollectionProfileCtrl::FinalDestroy()");
  return CKWControlBase::FinalDestroy();
}
