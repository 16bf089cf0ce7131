/*
 * Helpers for list items that show their content in a panel made from a markup part: they build
 * and drop the panel, fill its pictures and text lines, and measure the result. Most work goes
 * through AsFrame, so a null element is simply passed over. ApplyPanelHeight reads the panel's
 * present size and so belongs after the fill.
 */
#include "items/rowkit/KWItemPanelKit.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWData.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "core/records/CoverPicture.h"
#include "items/base/KWControlHelpers.h"
#include "items/rows/KWRowMetrics.h"

HRESULT BuildItemPanel(IPWElement* item, const char16_t* part, PWRect margins, CKWComPtr<IPWPanel>& panel) {
  // The panel is emptied first and set only after a successful build, so a failure leaves null.
  // This lets go of an old panel's reference without destroying it; DropItemPanel does that.
  panel = nullptr;
  CKWStringW reference = GetXtmlPathPrefix() + u"Misc\\" + u"Trovary.xml|" + part;
  CKWComPtr<IPWPanel> built;
  if (FAILED(CreatePanelByXtml(reference.c_str(), &built, item, nullptr)) || !built) return E_FAIL;
  if (CKWComPtr<IPWFrame> frame = built.As<IPWFrame>()) frame->SetMargins(margins);
  panel = built;
  return S_OK;
}

PWRect ItemPanelMargins() { return PWRect{kRowPanelLeft, kRowPanelTop, kRowPanelRight, kRowPanelBottom}; }

void DropItemPanel(IPWFrame* item, CKWComPtr<IPWPanel>& panel) {
  if (!panel) return;
  if (CKWComPtr<IPWFrame> frame = panel.As<IPWFrame>()) {
    // The panel leaves its parent before it is destroyed, so the item does not keep a destroyed
    // child.
    if (item) item->RemoveChild(frame);
    frame->Destroy();
  }
  panel = nullptr;
}

bool LoadItemPicture(const CKWStringW& path, int32_t width, int32_t height) {
  if (path.IsEmpty()) return false;
  // Resource pictures come as alias paths; the decoder reads plain files.
  CKWStringW file = FS::ConvertToPureFile(path.c_str());
  if (file.IsEmpty()) return false;
  KWBitmap bitmap;
  // The decoded bitmap is thrown away; callers learn only whether the file can be loaded at this
  // size.
  return LoadImageTexture(file, width, height, &bitmap);
}

bool ShowItemPicture(IPWImage* image, const CKWStringW& path, int32_t width, int32_t height) {
  if (!image || !LoadItemPicture(path, width, height)) return false;
  // The image gets the path as given, not the converted file; a picture that fails to load leaves
  // the old one in place.
  image->SetImage(path.c_str());
  return true;
}

namespace {
void SetTextAttributes(IPWStatic* text, const char16_t* maxLines, bool single) {
  CKWComPtr<IPWFrame> frame;
  CKWComPtr<IKWData> attributes;
  if (!AsFrame(text, frame) || FAILED(Util::Data::CreateKWData(&attributes)) || !attributes) return;
  if (maxLines) attributes->SetString("maxlines", maxLines);
  attributes->SetString("singleline", single ? u"1" : u"0");
  frame->SetAttributes(attributes);
}
}  // namespace

void SetTextLines(IPWStatic* text, DWORD lines) {
  const bool single = lines <= 1;
  SetTextAttributes(text, CKWStringW::Formatted(u"%lu", single ? 1ul : static_cast<unsigned long>(lines)).c_str(),
                    single);
}

void SetTextSingleLine(IPWStatic* text, bool single) { SetTextAttributes(text, nullptr, single); }

void ShowTextLine(IPWStatic* line, const char16_t* text, CKWStringW* kept) {
  if (!line) return;
  const CKWStringW value(text ? text : u"");
  // The text is kept even when it is empty, but not when the line itself is missing, because of
  // the return above.
  if (kept) *kept = value;
  if (value.IsEmpty()) {
    ShowElement(line, false);
    return;
  }
  ShowElement(line, true);
  line->SetStaticText(value.c_str());
}

int32_t GetTextLineCount(IPWStatic* text) {
  CKWComPtr<IPWFrame> frame;
  PWSize size{};
  if (!AsFrame(text, frame) || FAILED(frame->GetSize(&size))) return 0;
  return size.cy / kPWLineHeight;
}

void ShowElement(IUnknown* element, bool show) {
  CKWComPtr<IPWFrame> frame;
  if (AsFrame(element, frame)) frame->SetHidden(show ? FALSE : TRUE);
}

// The returned pointer is borrowed: use it only as long as holder keeps its reference.
IPWFrame* AsFrame(IUnknown* element, CKWComPtr<IPWFrame>& holder) {
  holder = nullptr;
  if (element) element->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&holder));
  return holder.get();
}

void ApplyPanelHeight(IPWPanel* panel, int32_t extra, PWSize* size) {
  CKWComPtr<IPWFrame> frame;
  PWSize panelSize{};
  // Only the height is written, and only once the panel's size is known: 80 with an extra of 10
  // gives 90.
  if (size && AsFrame(panel, frame) && SUCCEEDED(frame->GetSize(&panelSize))) size->cy = panelSize.cy + extra;
}

CKWStringW PictureCountText(DWORD count) {
  CFmtString fmt;
  fmt.PropertyDWord(u"NUM", count);
  return fmt.DoFormat(KWLoadString(u"Trovary_UI_PictureItem", GetPlatformModuleName().c_str()).c_str());
}

CKWStringW ItemSelectionText(IKWCollectionItem* row, IPWStatic* tail) {
  CKWStringW name, time, text;
  if (row) {
    row->GetUserName(&name);
    row->GetTimeText(&time);
  }
  if (tail) tail->GetStaticText(&text);
  CFmtString fmt;
  // The tail follows the time with no gap: Ann, 10:30 and a tail of ! end in 10:30!. A missing row
  // leaves just the two spaces before the tail.
  fmt.PropertyString(u"CoolectinText", (name + u"  " + time + text).c_str());
  return fmt.DoFormat(KWLoadString(u"Trovary_ItemSel", GetPlatformModuleName().c_str()).c_str());
}
