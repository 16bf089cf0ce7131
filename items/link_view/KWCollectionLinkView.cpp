/*
 * Shows the details of a link in one of two layouts, which Build picks once from nLinkType. For
 * the two rich card types it makes cardHost_, which ShowWebCard empties before asking the frame
 * listeners to fill it. For other types it makes card_, which the setters feed, and the hidden
 * image measure_. Code that needs the piece of the other layout finds a null pointer and does
 * nothing. Card visibility is decided at the end of SetImagePath, so title and summary have to be
 * set before that call.
 */
#include "items/link_view/KWCollectionLinkView.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/pw/PWFrameCreate.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/records/CoverPicture.h"
#include "items/link_view/KWCardViewParts.h"
#include "items/link_view/KWLinkViewCodes.h"
#include "public/IKWUiLogic.h"

namespace {
void CopyText(IKWData* to, const char* key, IKWData* from, const char* fromKey) {
  to->SetString(key, from->GetString(fromKey).c_str());
}
// ShowWebCard takes a link type of its own, so a type other than the two rich ones can arrive here
// and gets kRichCardKindOther.
int RichCardKind(DWORD linkType) {
  if (linkType == kLinkTypeRichCard1) return kRichCardKind1;
  if (linkType == kLinkTypeRichCard2) return kRichCardKind2;
  return kRichCardKindOther;
}
}  // namespace

// If the delegate cannot be made, cardCallback_ is not connected, and BuildRichControlFrame leaves
// out iCallbackPtr when the pointer is null.
CKWCollectionLinkView::CKWCollectionLinkView() {
  if (SUCCEEDED(CreateSafeDelegate(cardCallback_, this)))
    ConnectSafeHandler(cardCallback_, &CKWCollectionLinkView::OnCardCallback);
}

CKWCollectionLinkView::~CKWCollectionLinkView() { ReleaseSafeDelegate(cardCallback_); }

HRESULT CKWCollectionLinkView::SetUrl(const char16_t* url) {
  if (urlLine_) {
    urlLine_->SetStaticText(url ? url : u"");
    urlLine_.As<IPWFrame>()->SetHidden(FALSE);
  }
  if (card_) card_->SetUrl(url);
  return S_OK;
}

HRESULT CKWCollectionLinkView::SetImagePath(const char16_t* path) {
  if (card_ && path && *path && FS::IsFileExist(path)) {
    KWPictureInfo info;
    KWBitmap bitmap;
    measure_->SetImage(path);
    // The card gets the picture only when its header can be read and it loads at the width and
    // height found there.
    if (SUCCEEDED(KWPicture::ReadInfo(std::u16string(path), &info)) &&
        LoadImageTexture(CKWStringW(path), info.width, info.height, &bitmap)) {
      hasImage_ = true;
      card_->SetImage(path, kWebCardImageModeFit, 0);
      ShowCard(true);
    } else {
      ShowCard(false);
    }
  }
  // Has the last word on visibility and overrides the ShowCard calls above: a picture that loaded
  // on a card without a title still ends up hidden.
  ApplyCardRule();
  return S_OK;
}

void CKWCollectionLinkView::ShowCard(bool show) {
  if (card_) card_->SetHidden(show ? FALSE : TRUE);
}

// A card needs a title plus either a summary or a picture. Title and summary show it, a title
// alone hides it, and a title with just a picture shows it with a loaded placeholder text as its
// summary.
void CKWCollectionLinkView::ApplyCardRule() {
  if (!card_) return;
  if (title_.IsEmpty()) return ShowCard(false);
  if (!summary_.IsEmpty()) return ShowCard(true);
  if (hasImage_) {
    SetSummary(KWLoadString(u"Trovary_LinkView_NoContent", GetPlatformModuleName().c_str()).c_str());
    return ShowCard(true);
  }
  ShowCard(false);
}

HRESULT CKWCollectionLinkView::SetTitle(const char16_t* text) {
  if (card_) {
    card_->SetTitle(text);
    // Kept beside the card's own copy because ApplyCardRule tests it.
    title_ = text ? text : u"";
  }
  return S_OK;
}

HRESULT CKWCollectionLinkView::SetSummary(const char16_t* text) {
  if (card_) {
    card_->SetSummary(text);
    summary_ = text ? text : u"";
  }
  return S_OK;
}

HRESULT CKWCollectionLinkView::SetSource(const char16_t* text) {
  // An empty source leaves the card's source and its PrefixTips child as they are, so the prefix
  // is not revealed without a text to follow it.
  if (!text || !*text || !card_) return S_OK;
  card_->SetSource(text);
  CKWComPtr<IPWElement> prefix;
  if (SUCCEEDED(card_->FindChild(u"PrefixTips", &prefix)) && prefix) prefix.As<IPWFrame>()->SetHidden(FALSE);
  return S_OK;
}

HRESULT CKWCollectionLinkView::ShowWebCard(DWORD linkType, IKWData* content) {
  if (!cardHost_) return S_OK;
  CKWComPtr<IPWFrame> host = cardHost_.As<IPWFrame>();
  // Takes child 0 each round, since removing it moves the next one to the front. The break on a
  // failed GetChild keeps the loop from running forever on a count that no longer falls.
  for (;;) {
    DWORD count = 0;
    host->GetChildCount(&count);
    if (!count) break;
    CKWComPtr<IPWFrame> child;
    if (FAILED(host->GetChild(0, &child)) || !child) break;
    host->RemoveChild(child);
    child->Destroy();
  }
  BuildRichControlFrame(linkType, content);
  return S_OK;
}

void CKWCollectionLinkView::BuildRichControlFrame(DWORD linkType, IKWData* content) {
  if (!content) return;
  CKWComPtr<IKWData> param;
  if (FAILED(Util::Data::CreateKWData(&param))) return;
  // Stays 0 when the view has no logic or the logic does not offer the query interface.
  DWORD itemId = 0;
  CKWComPtr<IUnknown> logic;
  if (SUCCEEDED(GetLogic(&logic)) && logic) {
    CKWComPtr<IKWItemQueryUiLogic> query = logic.As<IKWItemQueryUiLogic>();
    if (query) query->GetQueryValue(&itemId);
  }
  param->SetDWord("dwItemId", itemId);
  param->SetInt("link_type", RichCardKind(linkType));
  CopyText(param, "title", content, "strTitle");
  // The summary is passed twice, under "abstract" and again under "strAlbum".
  CopyText(param, "abstract", content, "strSummary");
  CopyText(param, "strAlbum", content, "strSummary");
  CopyText(param, "Site", content, "strSource");
  CopyText(param, "FlashUrl", content, "strFlashUrl");
  CFmtString imageKey;
  // Index 0 stands for the one picture that is sent, in line with the image_count of 1.
  imageKey.Property(u"INDEX", u"%d", 0);
  param->SetString(imageKey.DoFormat(u"image_url$INDEX$").ToUtf8().c_str(), content->GetString("strImagePath").c_str());
  param->SetInt("image_count", 1);
  CopyText(param, "primary_url", content, "strUrl");
  if (cardCallback_) param->SetInterface("iCallbackPtr", static_cast<IKWCallback*>(cardCallback_.get()));
  CKWComPtr<IPWElement> host = cardHost_;
  FireEvent<IKWFrameCreateListener>(u"OnFrameCreateUI(RichControl::g_richControl, m_pHostFrame, pParam)",
                                    [&](IKWFrameCreateListener* l) { l->OnFrameCreateUI(RichControl::g_richControl, host, param); });
}

// Each callback sets the keep-alive state anew: kRichCardKeepAlive turns it on, any other code
// turns it off.
HRESULT CKWCollectionLinkView::OnCardCallback(int code, IKWData*) {
  SetKeepAlive(static_cast<DWORD>(code) == kRichCardKeepAlive ? TRUE : FALSE);
  return S_OK;
}

HRESULT CKWCollectionLinkView::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  return Build(data);
}

// Null data counts as link type 0, which leads to the web card layout.
HRESULT CKWCollectionLinkView::Build(IKWData* data) {
  const DWORD linkType = data ? data->GetDWord("nLinkType", 0) : 0;
  CKWComPtr<IPWFrame> panelFrame;
  if (FAILED(BuildViewLinePanel(static_cast<IPWFrame*>(this), u"UrlStatic", panelFrame, urlLine_))) return E_FAIL;
  if (linkType == kLinkTypeRichCard1 || linkType == kLinkTypeRichCard2) {
    if (!CreateElementObject(&cardHost_) || !cardHost_) return E_FAIL;
    CKWComPtr<IPWFrame> host = cardHost_.As<IPWFrame>();
    host->OnCreate(nullptr, nullptr);
    panelFrame->AddChild(host);
    host->SetAnchor(u"TOPLEFT, BOTTOMRIGHT");
    host->SetMargins(PWRect{15, 4, 15, 1});
    // Leaving here keeps card_ and measure_ null, which is what makes the card setters do nothing
    // in this layout.
    return S_OK;
  }
  if (FAILED(CreateWebCardOn(panelFrame, card_))) return E_FAIL;
  // Hidden until ApplyCardRule finds enough content to show.
  card_->SetHidden(TRUE);
  if (!CreateImageElement(&measure_) || !measure_) return E_FAIL;
  CKWComPtr<IPWFrame> measure = measure_.As<IPWFrame>();
  measure->SetHidden(TRUE);
  measure->SetSize(1, 1);
  return S_OK;
}

HRESULT CKWCollectionLinkView::FinalDestroy() {
  card_.Release();
  urlLine_.Release();
  measure_.Release();
  cardHost_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}
