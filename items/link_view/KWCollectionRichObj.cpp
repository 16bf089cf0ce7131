/*
 * Runs the web card that shows a page's picture and texts and opens its address. OnCreate loads
 * the skin part, looks up the children and wires their clicks, so the setters for texts and
 * pictures have an effect only after it. SetUrl just keeps the address, which the three click
 * handlers read when they run. Each handler tries to open it and then raises an event of the
 * card's own for listeners outside. A timer started in OnCreate later resets the card's size and
 * turns on automatic layout.
 */
#include "items/link_view/KWCollectionRichObj.h"

#include "client/basalt/KWStringTable.h"
#include "client/granite/KWOpenUrl.h"
#include "core/base/KWResources.h"
#include "items/link_view/KWLinkViewCodes.h"
#include "items/link_view/KWOpenCollectedUrl.h"

namespace {
CKWStringW LoadText(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }
}  // namespace

// Without a delegate timer_ is not connected, and the other methods test it for null before use.
CKWCollectionRichObj::CKWCollectionRichObj() {
  if (SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWCollectionRichObj::OnTimer);
}

CKWCollectionRichObj::~CKWCollectionRichObj() {
  // FinalDestroy erases the timeout too. This covers a card that is destroyed without that call,
  // so no timeout is left for a delegate about to be released.
  if (timer_) KWTimer::EraseTimerCallback(timer_, kWebCardResizeTimerId);
  ReleaseDelegate(timer_);
}

HRESULT CKWCollectionRichObj::SetUrl(const char16_t* url) {
  url_ = url ? url : u"";
  return S_OK;
}

HRESULT CKWCollectionRichObj::SetImagePath(const char16_t* path, DWORD imageMode) {
  if (!picture_) return S_OK;
  picture_->SetImage(path ? path : u"");
  // A mode of 0 means the picture keeps its present style.
  if (imageMode) picture_.As<IPWFrame>()->SetStyle(imageMode);
  AdjustInfoLayout();
  picture_.As<IPWFrame>()->SetHidden(FALSE);
  return S_OK;
}

HRESULT CKWCollectionRichObj::SetImage(const char16_t* texture, DWORD imageMode, DWORD imageFlag) {
  if (!picture_) return S_OK;
  CKWComPtr<IPWFrame> frame = picture_.As<IPWFrame>();
  // The image flag is the framework's; the headless picture keeps it among its attributes.
  (void)imageFlag;
  picture_->SetImage(texture ? texture : u"");
  if (imageMode) frame->SetStyle(imageMode);
  AdjustInfoLayout();
  frame->SetHidden(FALSE);
  return S_OK;
}

// Null empties both the line and its tip. If the data object cannot be made, the line still
// changes but the tip stays as it was.
void CKWCollectionRichObj::SetStaticAndTip(IPWStatic* line, const char16_t* text) {
  if (!line) return;
  line->SetStaticText(text ? text : u"");
  CKWComPtr<IKWData> tip;
  if (SUCCEEDED(Util::Data::CreateKWData(&tip))) {
    tip->SetString("tip", text ? text : u"");
    CKWComPtr<IPWStatic>(line).As<IPWFrame>()->SetAttributes(tip);
  }
}

HRESULT CKWCollectionRichObj::SetTitle(const char16_t* text) {
  SetStaticAndTip(title_, text);
  return S_OK;
}
HRESULT CKWCollectionRichObj::SetSummary(const char16_t* text) {
  SetStaticAndTip(summary_, text);
  return S_OK;
}
HRESULT CKWCollectionRichObj::SetSource(const char16_t* text) {
  SetStaticAndTip(source_, text);
  return S_OK;
}

HRESULT CKWCollectionRichObj::OnCreate(IKWData* attributes, IKWData* data) {
  if (FAILED(CKWControlBase::OnCreate(attributes, data))) return E_FAIL;
  // Started before the skin part is loaded, so when OnCreate fails below, the timeout is still
  // pending until FinalDestroy or the destructor erases it.
  if (timer_) KWTimer::SetTimeout(kWebCardResizeDelayMs, timer_, kWebCardResizeTimerId);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|RichObj";
  CreateFrameByXtml(reference.c_str(), &card_, static_cast<IPWElement*>(this), nullptr);
  if (!card_) return E_FAIL;
  // Has to follow the creation of card_, because it searches for a child of that skin part.
  SetUpBrowserLine();
  IPWFrame* holder = static_cast<IPWFrame*>(this);
  FindChildStatic(holder, u"Title", &title_);
  FindChildStatic(holder, u"Summary", &summary_);
  FindChildImage(holder, u"ImageCtrl", &picture_);
  FindChildStatic(holder, u"SourceTips", &source_);
  FindChildStatic(holder, u"StaticOpen", &open_);
  childMap_.Attach(static_cast<IPWElement*>(this));
  CKWComPtr<IPWElement> exhibit;
  if (SUCCEEDED(FindChild(u"ExhibitPanel", &exhibit)) && exhibit) {
    // childMap_ tells its children apart by element id, so the id is read from the panel before
    // the handler is added.
    DWORD exhibitId = 0;
    exhibit->GetElementId(&exhibitId);
    childMap_.AddHandler(exhibitId, kLinkEventExhibitClick, &CKWCollectionRichObj::OnExhibitClick);
  }
  if (open_) eventMap_.Advise(open_.As<IPWElement>(), kLinkEventClick, &CKWCollectionRichObj::OnOpenClick);
  return S_OK;
}

// The first matching check wins when both browsers are on. The text set here also serves as a
// marker: OnBrowserOpenClick compares it with the same loaded strings to learn which browser to
// use, so both places must change together.
void CKWCollectionRichObj::SetUpBrowserLine() {
  CKWComPtr<IPWStatic> line;
  FindChildStatic(static_cast<IPWFrame*>(this), u"BrowserOpen", &line);
  CKWStringW text;
  if (Util::Misc::AIO::IsRichInfoShowVelaBrowser())
    text = LoadText(u"Trovary_VelaBrowserOpenTips");
  else if (Util::Misc::AIO::IsRichInfoShowSogouBrowser())
    text = LoadText(u"Trovary_SougouBrowserOpenTips");
  else
    return;
  if (text.IsEmpty() || !line) return;
  line->SetStaticText(text.c_str());
  line.As<IPWFrame>()->SetHidden(FALSE);
  eventMap_.Advise(line.As<IPWElement>(), kLinkEventClick, &CKWCollectionRichObj::OnBrowserOpenClick);
}

void CKWCollectionRichObj::AdjustInfoLayout() {
  CKWComPtr<IPWElement> info;
  if (!FindChildElement(static_cast<IPWFrame*>(this), u"InfoLayout", &info) || !info) return;
  CKWComPtr<IPWFrame> frame = info.As<IPWFrame>();
  frame->SetMargins(PWRect{6, 5, 0, 2});
  frame->Layout();
}

// Works on a copy, so the caller's arguments stay unchanged. The copy carries over the fields of
// the click but gets the new id, and handled is cleared so that the new event does not start out
// as already handled.
void CKWCollectionRichObj::RaiseOwn(DWORD id, PWEventArgs* from) {
  PWEventArgs args;
  if (from) args = *from;
  args.id = id;
  args.handled = FALSE;
  RaiseEvent(&args);
}

HRESULT CKWCollectionRichObj::OnExhibitClick(PWEventArgs*, DWORD, DWORD, DWORD) {
  if (!url_.IsEmpty()) OpenCollectedUrl(url_);
  // This handler gets a message of another kind that is not passed on, so the event is raised from
  // fresh arguments with a param of 0.
  PWEventArgs args;
  args.param = 0;
  RaiseOwn(kLinkEventCardExhibit, &args);
  return S_OK;
}

// The event is raised even when the address is empty or could not be opened.
HRESULT CKWCollectionRichObj::OnOpenClick(PWEventArgs* args) {
  if (!url_.IsEmpty()) OpenCollectedUrl(url_);
  RaiseOwn(kLinkEventCardOpen, args);
  return S_OK;
}

HRESULT CKWCollectionRichObj::OnBrowserOpenClick(PWEventArgs* args) {
  if (!url_.IsEmpty()) {
    CKWComPtr<IPWStatic> line;
    if (FindChildStatic(static_cast<IPWFrame*>(this), u"BrowserOpen", &line) && line) {
      CKWStringW text;
      line->GetStaticText(&text);
      // Stays the default when the line's text matches neither loaded string.
      DWORD kind = kKWBrowserDefault;
      if (text.CompareNoCase(LoadText(u"Trovary_VelaBrowserOpenTips")) == 0)
        kind = kKWBrowserVela;
      else if (text.CompareNoCase(LoadText(u"Trovary_SougouBrowserOpenTips")) == 0)
        kind = kKWBrowserSogou;
      OpenCollectedUrlWithBrowser(url_, kind);
    }
  }
  RaiseOwn(kLinkEventCardBrowser, args);
  return S_OK;
}

HRESULT CKWCollectionRichObj::OnTimer(DWORD timerId) {
  if (timerId != kWebCardResizeTimerId) return S_OK;
  PrepareUpdate();
  BeginUpdate();
  // A starting size for the automatic layout that follows. Both steps belong to one update.
  SetSize(1, 1);
  // The framework's two sizing switches: the card takes its size from its content.
  SetAutoLayout(TRUE);
  EndUpdate();
  return S_OK;
}

// Before the card frame exists this returns S_OK without writing to size, so a caller should fill
// in a value first.
HRESULT CKWCollectionRichObj::GetDesiredSize(PWSize* size) {
  if (!card_) return S_OK;
  return card_->GetSize(size);
}

HRESULT CKWCollectionRichObj::FinalDestroy() {
  title_.Release();
  summary_.Release();
  source_.Release();
  picture_.Release();
  open_.Release();
  card_.Release();
  // Stops the timeout and cuts the handler so that no tick reaches the destroyed card. The
  // delegate itself is released in the destructor.
  if (timer_) {
    KWTimer::EraseTimerCallback(timer_, kWebCardResizeTimerId);
    DisconnectHandlers(timer_);
  }
  return CKWControlBase::FinalDestroy();
}
