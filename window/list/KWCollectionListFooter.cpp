/*
 * Shows the strip below the rows and switches its parts by state. Build makes the container and
 * its parts once and ends in the hidden state; from then on SetState decides what shows and which
 * of the two animations runs. A tick travels from the timer service through the callback object to
 * OnTimer, which moves that animation's frame number on and loads the picture for it. TakeDown
 * cuts this path and drops the parts, after which SetState fails until Build runs again.
 */
#include "window/list/KWCollectionListFooter.h"

#include <string>

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"
#include "window/list/ListCtrlEvents.h"

namespace {

constexpr DWORD kFrameInterval = 100;
constexpr DWORD kFrameCount = 8;

void Show(IPWFrame* f, bool shown) {
  if (f) f->SetHidden(shown ? FALSE : TRUE);
}

// A part of the footer, built from its skin part and named by it.
CKWComPtr<IPWFrame> FooterPart(const char16_t* part, IPWFrame* container) {
  // The skin reference is file and part joined by a bar, so "MoreCtrl" gives the path prefix
  // followed by Misc\Trovary.xml|MoreCtrl. The same part name becomes the frame's name below.
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|";
  reference.str() += part;
  CKWComPtr<IPWElement> made;
  if (FAILED(CreateElementByXtml(reference.c_str(), &made, CKWComPtr<IPWFrame>(container).As<IPWElement>(), nullptr, 0)) ||
      !made)
    return nullptr;
  CKWComPtr<IPWFrame> frame = made.As<IPWFrame>();
  if (frame) frame->SetName(part);
  return frame;
}

CKWComPtr<IPWFrame> PartChild(IPWFrame* part, const char16_t* name) {
  CKWComPtr<IPWFrame> child;
  if (part) FindChildFrame(CKWComPtr<IPWFrame>(part).As<IPWElement>(), name, &child);
  return child;
}

}  // namespace

CKWComPtr<IPWFrame> CreateListElement(REFIID kind, const char16_t* name, IPWFrame* parent) {
  CKWComPtr<IPWFrame> made;
  if (FAILED(Util::PW::CreateObject(kind, KW_IID(IPWFrame), reinterpret_cast<void**>(&made))) || !made) return nullptr;
  made->OnCreate(nullptr, nullptr);
  if (name) made->SetName(name);
  if (parent) parent->AddChild(made);
  return made;
}

HRESULT CKWFooterTimerCallback::OnTimer(DWORD timerId) {
  // After Detach the pointer is null, so a late tick is swallowed and still reported as handled.
  if (footer_) footer_->OnTimer(timerId);
  return S_OK;
}

bool CKWCollectionListFooter::Build(IPWFrame* scrollPanel) {
  // A second call builds nothing and reports true; a null panel reports false as long as nothing
  // is built.
  if (container_ || !scrollPanel) return container_ != nullptr;
  container_ = CreateListElement(KW_IID(IPWFrame), u"ListFooter", scrollPanel);
  if (!container_) return false;
  container_->SetAnchor(u"left|right");
  container_->SetSize(100, kHeight);
  more_ = FooterPart(u"MoreCtrl", container_);
  loading_ = CreateListElement(KW_IID(IPWImage), u"LoadCtrl", container_);
  if (loading_) {
    loading_->SetAnchor(u"hcenter");
    loading_->SetSize(16, 16);
    loading_->SetMargins({0, 5, 0, 5});
  }
  serverPanel_ = FooterPart(u"GoSvrPanel", container_);
  serverButton_ = PartChild(serverPanel_, u"GoSvrCtrl");
  searchStatus_ = FooterPart(u"SearchStatCtrl", container_);
  searchPicture_ = PartChild(searchStatus_, u"StatLoadCtrl");
  searchText_ = PartChild(searchStatus_, u"StatTextCtrl");
  statusText_ = FooterPart(u"JustStatCtrl", container_);
  CKWObject<CKWFooterTimerCallback>* raw = nullptr;
  if (SUCCEEDED(CKWObject<CKWFooterTimerCallback>::Create(&raw, this))) timer_.Attach(raw);
  state_ = kListFooterMore;  // so that the first switch to "nothing" hides everything
  SetState(kListFooterNone);
  return true;
}

void CKWCollectionListFooter::TakeDown() {
  if (timer_) {
    // Both timers are erased while timer_ still identifies the callback. Detach then clears its
    // back pointer before the reference goes. A second TakeDown, as from the destructor, finds
    // timer_ null and skips all this.
    KWTimer::EraseTimerCallback(timer_, kLoadingTimer);
    KWTimer::EraseTimerCallback(timer_, kSearchTimer);
    timer_->Detach();
    timer_ = nullptr;
  }
  container_ = more_ = loading_ = serverPanel_ = serverButton_ = searchStatus_ = searchPicture_ = searchText_ =
      statusText_ = nullptr;
}

bool CKWCollectionListFooter::IsFooterButton(IPWElement* element) const {
  if (!element) return false;
  // The parts are held as IPWFrame, so both sides are brought to IPWElement first; pointers to
  // different interfaces of one object need not be equal.
  CKWComPtr<IPWElement> me(element);
  return (more_ && me.get() == more_.As<IPWElement>().get()) ||
         (serverButton_ && me.get() == serverButton_.As<IPWElement>().get());
}

void CKWCollectionListFooter::ShowFrame(IPWFrame* picture, DWORD frame) {
  CKWComPtr<IPWImage> image = CKWComPtr<IPWFrame>(picture).As<IPWImage>();
  if (!image) return;
  std::u16string path = GetResPathPrefix().str();
  path += u"AppFramework\\Waiting\\";
  // Decimal digits are plain ASCII, so copying them char by char into the UTF-16 path is enough:
  // frame 3 ends in Waiting\3.png.
  const std::string number = std::to_string(frame);
  path.append(number.begin(), number.end());
  path += u".png";
  image->SetImage(path.c_str());
}

void CKWCollectionListFooter::StartAnimation(DWORD timerId, IPWFrame* picture, DWORD* frame) {
  *frame = 1;
  // The first picture is set before the timer starts, otherwise the last frame of an earlier run
  // would stand for one interval.
  ShowFrame(picture, *frame);
  Show(picture, true);
  if (timer_) KWTimer::SetInterval(kFrameInterval, timer_, timerId);
}

void CKWCollectionListFooter::StopAnimation(DWORD timerId, IPWFrame* picture) {
  Show(picture, false);
  if (timer_) KWTimer::EraseTimerCallback(timer_, timerId);
}

void CKWCollectionListFooter::OnTimer(DWORD timerId) {
  if (timerId == kLoadingTimer) {
    // Runs through 1 to 8 and round again: 7 % 8 + 1 is 8, and 8 % 8 + 1 is 1. Zero never comes
    // up.
    loadingFrame_ = loadingFrame_ % kFrameCount + 1;
    ShowFrame(loading_, loadingFrame_);
  } else if (timerId == kSearchTimer) {
    searchFrame_ = searchFrame_ % kFrameCount + 1;
    ShowFrame(searchPicture_, searchFrame_);
  }
}

void CKWCollectionListFooter::ShowStatusText(const char16_t* key) {
  CKWComPtr<IPWStatic> text = statusText_.As<IPWStatic>();
  if (text) text->SetStaticText(KWLoadString(key, GetPlatformModuleName().c_str()).c_str());
  Show(statusText_, true);
}

HRESULT CKWCollectionListFooter::SetState(DWORD state) {
  if (!container_) return E_FAIL;
  if (state == state_) return S_FALSE;
  state_ = state;
  if (state == kListFooterNone) {
    // The more button and the server panel are not hidden one by one here; they vanish with the
    // container, and the next visible state sets them anew before the update ends.
    StopAnimation(kLoadingTimer, loading_);
    StopAnimation(kSearchTimer, searchPicture_);
    Show(searchStatus_, false);
    Show(statusText_, false);
    Show(container_, false);
    return S_OK;
  }
  // A state beyond the last known one is remembered but leaves the parts as they are.
  if (state > kListFooterNoData) return S_OK;
  Show(container_, true);
  container_->BeginUpdate();
  const bool loading = state == kListFooterLoading;
  const bool searching = state == kListFooterSearching || state == kListFooterSearchingNet;
  Show(more_, state == kListFooterMore);
  Show(serverPanel_, state == kListFooterServerPanel);
  if (loading) StartAnimation(kLoadingTimer, loading_, &loadingFrame_);
  else StopAnimation(kLoadingTimer, loading_);
  // Both search states share one picture and one timer and differ in the text. Going from one to
  // the other starts the animation again at frame 1.
  if (searching) {
    CKWComPtr<IPWStatic> text = searchText_.As<IPWStatic>();
    const char16_t* key = state == kListFooterSearching ? u"Trovary_Searching" : u"Trovary_SearchingNet";
    if (text) text->SetStaticText(KWLoadString(key, GetPlatformModuleName().c_str()).c_str());
    Show(searchStatus_, true);
    StartAnimation(kSearchTimer, searchPicture_, &searchFrame_);
  } else {
    StopAnimation(kSearchTimer, searchPicture_);
    Show(searchStatus_, false);
  }
  if (state == kListFooterNoData) ShowStatusText(u"Trovary_Folder_NoData");
  else Show(statusText_, false);
  container_->EndUpdate();
  return S_OK;
}
