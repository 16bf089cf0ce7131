/*
 * Turns a parameter tree into a strip control, choosing the kind by "eCtrlType", and later writes
 * new trees into the same control. CreateCtrl builds the control and fills its fields; UpdateCtrl
 * gets the typed interface back from the plain frame and fills them again. Both paths share the
 * field setters, so a key read there is expected in the trees of additions and updates alike.
 */
#include "window/statusbar/StatusBarCtrlFactory.h"

#include "core/base/KWClassEntries.h"
#include "items/base/KWControlHelpers.h"
#include "window/statusbar/StatusCtrlKinds.h"

namespace {

// Runs the setters inside the control's update bracket.
template <class F>
void InUpdate(IPWFrame* control, F&& set) {
  control->BeginUpdate();
  set();
  control->EndUpdate();
}

void SetDownloadFields(IKWFileDownLoadStatusCtrl* c, IKWData* p) {
  c->SetItemId(p->GetDWord("dwItemId"));
  c->SetImage(p->GetString("strImage").c_str());
  c->SetFileName(p->GetString("strFileName").c_str());
}

void SetPushTipFields(IKWServerPushTipStatusCtrl* c, IKWData* p) {
  c->SetImage(p->GetString("strImage").c_str());
  c->SetText(p->GetString("strText").c_str());
  c->SetJumpText(p->GetString("strJumpText").c_str());
  c->SetUrl(p->GetString("strUrl").c_str());
}

// An update leaves the voice item's icon as it was made.
void SetMusicFields(IKWMusicPlayStatusCtrl* c, IKWData* p, bool withImage) {
  c->SetItemId(p->GetDWord("dwItemId"));
  // An update's tree may carry "strImage" too, since the window sets it in every state; it is not
  // read then.
  if (withImage) c->SetImage(p->GetString("strImage").c_str());
  c->SetPlayState(p->GetString("strPlayState").c_str());
  c->SetSongName(p->GetString("strSongName").c_str());
}

HRESULT CreateUpdateNotice(IPWFrame* parent, IKWData* params, CKWComPtr<IPWFrame>& out) {
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|richstatic_UpdateVison";
  CKWComPtr<IPWElement> element;
  CreateElementByXtml(reference.c_str(), &element, parent, nullptr, 0);
  if (!element) return E_FAIL;
  const CKWStringW text = params->GetString("str");
  // Only a non-empty "str" replaces the text the skin element comes with.
  if (!text.IsEmpty()) {
    CKWComPtr<IPWStatic> rich = element.As<IPWStatic>();
    if (rich) rich->SetStaticText(text.c_str());
  }
  // The queue works with frames alone, so an element that is not a frame counts as a failure.
  out = element.As<IPWFrame>();
  return out ? S_OK : E_FAIL;
}

// Makes the control of interface I, builds it under the parent and sizes it.
template <class I>
HRESULT CreateStatusCtrl(IPWFrame* parent, IKWData* params, int32_t width, CKWComPtr<I>& out) {
  CKWComPtr<I> made;
  if (!CreateInnerObject(&made) || !made) return E_FAIL;
  if (FAILED(made->Create(parent, params))) {
    // Create may have got part of the way, so the control is destroyed and not left half built
    // under the parent.
    made->Destroy();
    return E_FAIL;
  }
  made->SetAnchor(u"left|top");
  // The height is the same for all three kinds, 20; the width is 300 for a download and 100 for a
  // pushed tip or a voice item.
  made->SetSize(width, kStatusCtrlHeight);
  // Set only on success, so after a failure the caller's pointer is as it was.
  out = made;
  return S_OK;
}

}  // namespace

HRESULT CStatusBarCtrlFactory::Make(IKWStatusCtrlFactory** factory) {
  if (!factory) return E_POINTER;
  return KWCreateModuleObject<CStatusBarCtrlFactory>(KW_IID(IKWStatusCtrlFactory), reinterpret_cast<void**>(factory));
}

HRESULT CStatusBarCtrlFactory::CreateCtrl(IPWFrame* parent, IKWData* params, IPWFrame** control) {
  // A tree without a kind is an error, unlike one whose kind is unknown.
  if (!params || !control || !params->HasField("eCtrlType")) return E_FAIL;
  CKWComPtr<IPWFrame> made;
  switch (params->GetDWord("eCtrlType")) {
    case kStatusCtrlUpdateNotice:
      if (FAILED(CreateUpdateNotice(parent, params, made))) return E_FAIL;
      break;
    case kStatusCtrlFileDownload: {
      CKWComPtr<IKWFileDownLoadStatusCtrl> c;
      if (FAILED(CreateStatusCtrl(parent, params, kStatusFileDownloadWidth, c))) return E_FAIL;
      InUpdate(c, [&] { SetDownloadFields(c, params); });
      made = c.As<IPWFrame>();
      break;
    }
    case kStatusCtrlServerPushTip: {
      CKWComPtr<IKWServerPushTipStatusCtrl> c;
      if (FAILED(CreateStatusCtrl(parent, params, kStatusNarrowCtrlWidth, c))) return E_FAIL;
      InUpdate(c, [&] { SetPushTipFields(c, params); });
      made = c.As<IPWFrame>();
      break;
    }
    case kStatusCtrlMusicPlay: {
      CKWComPtr<IKWMusicPlayStatusCtrl> c;
      if (FAILED(CreateStatusCtrl(parent, params, kStatusNarrowCtrlWidth, c))) return E_FAIL;
      InUpdate(c, [&] { SetMusicFields(c, params, true); });
      made = c.As<IPWFrame>();
      break;
    }
    default:
      // An unknown kind returns S_OK but leaves *control untouched. The queue's Add starts from a
      // null pointer and turns that into E_FAIL.
      return S_OK;
  }
  // Catches a control that does not answer for IPWFrame.
  if (!made) return E_FAIL;
  // Whether the control is seen is left to the queue. Detach then passes the reference held here
  // to the caller.
  made->SetHidden(TRUE);
  *control = made.Detach();
  return S_OK;
}

HRESULT CStatusBarCtrlFactory::UpdateCtrl(IPWFrame* control, IKWData* params) {
  if (!control || !params) return E_FAIL;
  switch (params->GetDWord("eCtrlType")) {
    case kStatusCtrlFileDownload: {
      CKWComPtr<IKWFileDownLoadStatusCtrl> c = CKWComPtr<IPWFrame>(control).As<IKWFileDownLoadStatusCtrl>();
      // The tree's kind must fit the control it is applied to: a kind whose interface the control
      // lacks ends here with nothing changed.
      if (!c) return E_FAIL;
      // The layout and the new fields share one update bracket.
      InUpdate(c, [&] { c->Layout(); SetDownloadFields(c, params); });
      return S_OK;
    }
    case kStatusCtrlServerPushTip: {
      CKWComPtr<IKWServerPushTipStatusCtrl> c = CKWComPtr<IPWFrame>(control).As<IKWServerPushTipStatusCtrl>();
      if (!c) return E_FAIL;
      InUpdate(c, [&] { c->Layout(); SetPushTipFields(c, params); });
      return S_OK;
    }
    case kStatusCtrlMusicPlay: {
      CKWComPtr<IKWMusicPlayStatusCtrl> c = CKWComPtr<IPWFrame>(control).As<IKWMusicPlayStatusCtrl>();
      if (!c) return E_FAIL;
      InUpdate(c, [&] { c->Layout(); SetMusicFields(c, params, false); });
      return S_OK;
    }
    default:
      // The newer-version notice ends here as well: its text is set when it is made and an update
      // does not change it.
      return S_OK;
  }
}
