/*
 * Collects a module's delegates in the constructor, one request per known extension point, and
 * later forwards calls to them. The three call methods work alike: they look up the delegate, ask
 * it for the callback interface and answer E_NOINTERFACE when either is absent.
 */
#include "client/services/KWExtensionHost.h"

#include <cstring>

namespace {
const GUID kPoints[] = {
    KWExtPoint::MsgSelectMenu, KWExtPoint::LinkRoute,          KWExtPoint::FaceEditTip,
    KWExtPoint::FaceEditButton, KWExtPoint::ChatLink,          KWExtPoint::FirstUseTips,
    KWExtPoint::ChatRightClickMenu, KWExtPoint::ChatRightClickMenu2, KWExtPoint::WebKitFormMenu,
    KWExtPoint::ChatFrameImage, KWExtPoint::VoiceMsgMenu,     KWExtPoint::FurtherMenuEntry,
    KWExtPoint::ImageViewerMenu, KWExtPoint::TrovaryEvents,   KWExtPoint::PanelCommand,
    KWExtPoint::MainMenuToolItem, KWExtPoint::WebClip,
};
}  // namespace

bool CKWExtensionHost::GuidLess::operator()(const GUID& a, const GUID& b) const {
  // Compares raw bytes: the order has no meaning, but it is consistent, which is all the map
  // needs.
  return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

CKWExtensionHost::CKWExtensionHost(IKWExtension* extension) {
  if (!extension) return;
  for (const GUID& point : kPoints) {
    IUnknown* delegate = nullptr;
    // Success with a null pointer also counts as no answer, so Has stays false for that point.
    if (SUCCEEDED(extension->GetExtension(point, 0, 0, reinterpret_cast<void**>(&delegate))) && delegate) {
      CKWComPtr<IUnknown> kept;
      // Attach takes over the reference that GetExtension returned, without adding another.
      kept.Attach(delegate);
      delegates_[point] = kept;
    }
  }
}

HRESULT CKWExtensionHost::QueryItem(REFGUID point, IKWData* context, CKWComPtr<IKWData>& entry) const {
  // Cleared first, so an early return cannot leave an older entry with the caller.
  entry.Release();
  CKWComPtr<IKWExtensionCallback> callback = Delegate<IKWExtensionCallback>(point);
  if (!callback) return E_NOINTERFACE;
  IKWData* out = nullptr;
  const HRESULT hr = callback->QueryItem(0, 0, context, &out);
  // Taken over even when hr is a failure, so the returned reference is not leaked.
  if (out) entry.Attach(out);
  return hr;
}

HRESULT CKWExtensionHost::Invoke(REFGUID point, IKWData* chosen, IKWData* context, DWORD phase) const {
  CKWComPtr<IKWExtensionCallback> callback = Delegate<IKWExtensionCallback>(point);
  if (!callback) return E_NOINTERFACE;
  return callback->Invoke(0, phase, chosen, context);
}

HRESULT CKWExtensionHost::QueryItemEx(REFGUID point, IKWData* context) const {
  CKWComPtr<IKWExtensionCallback> callback = Delegate<IKWExtensionCallback>(point);
  if (!callback) return E_NOINTERFACE;
  IKWData* out = nullptr;
  const HRESULT hr = callback->QueryItemEx(0, 0, 0, context, &out);
  // The caller gets the result code only, so the item is released here.
  if (out) out->Release();
  return hr;
}
