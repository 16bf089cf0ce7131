/*
 * Gives UI classes typed entry points for making framework objects, building skin parts from a
 * reference string and looking up named children. The object creators go through
 * CreateInnerObject, which takes the interface id from the type of the out pointer. Building first
 * resolves a skin root from the core argument and then hands the reference to the framework; the
 * typed variants build a plain element and query it for the wanted interface. The child lookups
 * share one template that replaces the caller's pointer only on success.
 */
#include "items/base/KWControlHelpers.h"

#include "core/base/KWResources.h"

BOOL CreateInnerFrame(IPWFrame** out) { return CreateInnerObject(out); }
BOOL CreateInnerWindow(IPWWindow** out) { return CreateInnerObject(out); }
BOOL CreateImageElement(IPWImage** out) { return CreateInnerObject(out); }
BOOL CreateStaticElement(IPWStatic** out) { return CreateInnerObject(out); }
BOOL CreateFrameworkObject69AD(IPWTextObject** out) { return CreateInnerObject(out); }
BOOL CreateFrameworkObject46FF(IPWStateObject** out) { return CreateInnerObject(out); }
BOOL CreatePanelObject(IPWPanel** out) { return CreateInnerObject(out); }
BOOL CreateElementObject(IPWElement** out) { return CreateInnerObject(out); }
BOOL CreateTextureObject(IPWTexture** out) { return CreateInnerObject(out); }
BOOL CreateMenuObject(IPWPopupMenu** out) { return CreateInnerObject(out); }
BOOL CreatePopupMenu(IPWPopupMenu** out) { return CreateInnerObject(out); }
BOOL CreateRichEditObject(IPWRichEdit** out) { return CreateInnerObject(out); }
BOOL CreateMsgBoxEx(IPWMsgBox** out) { return CreateInnerObject(out); }

CKWStringW GetXtmlPathPrefix() {
  CKWStringW prefix = GetPlatformModuleName();
  prefix.str() += u"xtml:";
  return prefix;
}

namespace {

// The skin root of the core given, or of the process's core (released again afterwards).
HRESULT SkinRootOf(IKWCore* core, IPWSkinRoot** out) { return Util::PW::GetSkinRoot(core, out); }

// Builds the part as a plain element, then asks it for I, which is deduced from out. The caller
// ends up with the reference added by QueryInterface, while the one from building goes with the
// local pointer.
template <class I>
HRESULT CreateAs(const char16_t* reference, I** out, IPWElement* parent, IKWCore* core) {
  if (!out) return E_POINTER;
  CKWComPtr<IPWElement> element;
  HRESULT hr = CreateElementByXtmlRoot2(reference, &element, parent, core);
  if (FAILED(hr)) return hr;
  hr = element->QueryInterface(KW_IID(I), reinterpret_cast<void**>(out));
  if (FAILED(hr)) {
    // A part of the wrong kind is not left behind under the parent.
    CKWComPtr<IPWFrame> frame = CKWComPtr<IPWElement>(element).As<IPWFrame>();
    if (frame) frame->Destroy();
  }
  return hr;
}

// On entry *out must be null or hold a counted reference, because success releases it; an
// uninitialised pointer would be released as if it were an object.
template <class I>
BOOL FindChildAs(IPWElement* parent, const char16_t* name, I** out) {
  if (!parent || !name || !out) return FALSE;
  CKWComPtr<IPWFrame> frame;
  if (FAILED(parent->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) || !frame)
    return FALSE;
  CKWComPtr<IPWElement> child;
  if (FAILED(frame->FindChild(name, &child)) || !child) return FALSE;
  I* found = nullptr;
  if (FAILED(child->QueryInterface(KW_IID(I), reinterpret_cast<void**>(&found))) || !found) return FALSE;
  // The new reference is already held at this point, so a repeated lookup that finds the same
  // child does not drop it to zero: a count of 1 goes to 2, then back to 1.
  if (*out) (*out)->Release();
  *out = found;
  return TRUE;
}

}  // namespace

// flags is not read, so its value makes no difference to the element built.
HRESULT CreateElementByXtml(const char16_t* reference, IPWElement** out, IPWElement* parent,
                            IKWCore* core, DWORD /*flags*/) {
  return CreateElementByXtmlRoot2(reference, out, parent, core);
}

// The element belongs to the caller and is filled in place, after being linked to the parent where
// that is needed.
HRESULT CreateElementByXtmlRoot(const char16_t* reference, IPWElement* element, IPWElement* parent,
                                IKWCore* core, DWORD /*flags*/) {
  if (!reference || !element) return E_INVALIDARG;
  CKWComPtr<IPWSkinRoot> root;
  HRESULT hr = SkinRootOf(core, &root);
  if (FAILED(hr)) return hr;
  if (parent) {
    CKWComPtr<IPWFrame> parentFrame = CKWComPtr<IPWElement>(parent).As<IPWFrame>();
    CKWComPtr<IPWFrame> frame = CKWComPtr<IPWElement>(element).As<IPWFrame>();
    CKWComPtr<IPWFrame> current;
    // A failing GetParent is read as "no parent yet". Only then is the element added, so one that
    // already sits in a frame keeps its place. If either side is not a frame the link is skipped
    // and building still goes ahead.
    if (parentFrame && frame && FAILED(frame->GetParent(&current))) parentFrame->AddChild(frame);
  }
  return Util::PW::BuildPWElementByXtml(reference, element, root);
}

// CreateElementByXtml and the typed builders all end here. Only out is checked; reference and
// parent go to the framework as given.
HRESULT CreateElementByXtmlRoot2(const char16_t* reference, IPWElement** out, IPWElement* parent,
                                 IKWCore* core) {
  if (!out) return E_POINTER;
  CKWComPtr<IPWSkinRoot> root;
  HRESULT hr = SkinRootOf(core, &root);
  if (FAILED(hr)) return hr;
  return Util::PW::RawCreatePWElementByXtml(reference, out, parent, root);
}

HRESULT CreatePanelByXtml(const char16_t* reference, IPWPanel** out, IPWElement* parent, IKWCore* core) {
  return CreateAs(reference, out, parent, core);
}
HRESULT CreateFrameByXtml(const char16_t* reference, IPWFrame** out, IPWElement* parent, IKWCore* core) {
  return CreateAs(reference, out, parent, core);
}
HRESULT CreateStaticByXtml(const char16_t* reference, IPWStatic** out, IPWElement* parent, IKWCore* core) {
  return CreateAs(reference, out, parent, core);
}

BOOL FindChildImage(IPWElement* parent, const char16_t* name, IPWImage** out) { return FindChildAs(parent, name, out); }
BOOL FindChildStatic(IPWElement* parent, const char16_t* name, IPWStatic** out) { return FindChildAs(parent, name, out); }
BOOL FindChildButton(IPWElement* parent, const char16_t* name, IPWButton** out) { return FindChildAs(parent, name, out); }
BOOL FindChildProgress(IPWElement* parent, const char16_t* name, IPWProgress** out) {
  return FindChildAs(parent, name, out);
}
BOOL FindChildFrame(IPWElement* parent, const char16_t* name, IPWFrame** out) { return FindChildAs(parent, name, out); }
BOOL FindChildElement(IPWElement* parent, const char16_t* name, IPWElement** out) {
  return FindChildAs(parent, name, out);
}
BOOL FindChildPanel(IPWElement* parent, const char16_t* name, IPWPanel** out) { return FindChildAs(parent, name, out); }

// Null stands for three cases alike: no element, an element that is not a frame, and a frame whose
// GetParent fails.
IPWFrame* GetOwnerFrame(IPWElement* element) {
  if (!element) return nullptr;
  CKWComPtr<IPWFrame> frame = CKWComPtr<IPWElement>(element).As<IPWFrame>();
  CKWComPtr<IPWFrame> parent;
  if (!frame || FAILED(frame->GetParent(&parent))) return nullptr;
  // The tree holds the parent, so the pointer stays good while the element is in it.
  return parent.get();
}
IPWElement* GetOwnerFrameElement(IPWElement* element) {
  IPWFrame* frame = GetOwnerFrame(element);
  return frame ? static_cast<IPWElement*>(frame) : nullptr;
}
