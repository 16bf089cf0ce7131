/*
 * Shows rich text in a child rich edit and answers the user's actions on it. OnCreate builds the
 * edit, gives it its formats and zoom marks, and then connects the handlers; the content calls are
 * passed on to that edit and do nothing while it is missing. Link and notify events leave a flag
 * and a cookie that the context menu reads later, and the menu in turn stores a picture path for
 * its save command. The scroll bar event changes the paragraph indent to suit the bar.
 */
#include "items/richtext_view/KWCollectionRichTextView.h"

#include <algorithm>
#include <cstdlib>

#include "client/basalt/KWStringTable.h"
#include "client/basalt/KWSystemFonts.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWRichEditUtil.h"
#include "client/shell/KWSysDialog.h"
#include "items/link_view/KWOpenCollectedUrl.h"
#include "items/richtext_view/KWCollectionRichEdit.h"
#include "items/richtext_view/KWRichTextViewCodes.h"

namespace {
PWParaFormat2 ParagraphFormat(int32_t rightIndent) {
  PWParaFormat2 pf;
  // The mask limits the change to the right indent and the line spacing, so other paragraph
  // settings stay as they are.
  pf.dwMask = kRichParaMask;
  pf.dxRightIndent = rightIndent;
  pf.dyLineSpacing = kRichLineSpacing;
  pf.bLineSpacingRule = kRichLineSpacingRule;
  return pf;
}
}  // namespace

HRESULT CKWCollectionRichTextView::SetReadOnly(BOOL readOnly) {
  if (rich_) rich_->SetReadOnly(readOnly);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::ReadDefaultFormat(PWCharFormat* format) {
  if (!rich_ || !format) return E_FAIL;
  PWCharFormat answer;
  answer.dwMask = kRichReadFormatMask;
  answer.bCharSet = 1;
  int64_t result = 0;
  rich_->SendMessage(kPWMsgGetCharFormat, 0, reinterpret_cast<intptr_t>(&answer), &result);
  *format = answer;
  // Size and mask are set again after the copy, so the caller gets them complete whatever the
  // message wrote into the answer.
  format->cbSize = sizeof(PWCharFormat);
  format->dwMask = kRichReadFormatMask;
  // Only these three effects pass: an answer with bold and some other effect set comes back with
  // bold alone.
  format->dwEffects = answer.dwEffects & (kPWCfmBold | kPWCfmItalic | kPWCfmUnderline);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::AppendText(const char16_t* text) {
  if (!rich_) return S_OK;
  PWCharFormat format;
  ReadDefaultFormat(&format);
  rich_->AppendText(text, &format);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::InsertFace(DWORD faceIndex) {
  if (rich_) rich_->InsertFace(faceIndex);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::AppendLinkText(const char16_t* text, GUID linkId, IKWData* linkData, DWORD* cookie) {
  if (!rich_) return S_OK;
  PWCharFormat format;
  ReadDefaultFormat(&format);
  rich_->AppendLink(text, linkId, linkData, &format, cookie);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::InsertPicture(const CKWRichMsgElement* record, IUnknown** object) {
  if (!rich_) return S_OK;
  DWORD word = 0;
  rich_->InsertPicture(record, &word, object);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::ClearContent() {
  if (!rich_) return S_OK;
  rich_->SetSel(0, -1);
  rich_->Clear();
  return S_OK;
}

HRESULT CKWCollectionRichTextView::OnCreate(IKWData* attributes, IKWData* data) {
  if (FAILED(CKWCollectionViewWrapper::OnCreate(attributes, data))) return E_FAIL;
  return BuildRichEdit();
}

HRESULT CKWCollectionRichTextView::BuildRichEdit() {
  CKWComPtr<IKWCollectionRichEdit> edit;
  if (!CreateCollectionRichEdit(&edit) || !edit) return E_FAIL;
  rich_ = edit.As<IPWRichEdit>();
  if (!rich_) return E_FAIL;
  AddChild(edit);
  edit->OnCreate(nullptr, nullptr);
  edit->SetAnchor(u"fill");
  edit->SetMargins(PWRect{15, 12, 0, 1});
  rich_->SetReadOnly(TRUE);
  edit->SetName(kRichEditName);
  if (FindChildFrame(edit, kRichScrollBarName, &scrollBar_) && scrollBar_) {
    PWSize size{};
    // The current size is read first so that only the width changes and the height is kept.
    scrollBar_->GetSize(&size);
    scrollBar_->SetSize(kRichScrollBarWidth, size.cy);
  }
  // The text colour of the client's draw object for the rich edit.
  edit->SetTextColor(0xFF000000u);

  PWCharFormat format;
  // Starting from the current default keeps the fields this code does not set; the mask then
  // restricts the change to size and face.
  rich_->GetDefaultCharFormat(&format);
  format.dwMask = kRichDefaultFormatMask;
  format.yHeight = kRichDefaultFontTwips;
  const std::u16string face = Util::Misc::IsEnableYaHei() ? u"Microsoft YaHei" : u"Tahoma";
  // Filling with zeros clears the old name and leaves the new one terminated, since at most 31
  // characters are copied.
  std::fill(std::begin(format.szFaceName), std::end(format.szFaceName), u'\0');
  std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), format.szFaceName);
  rich_->SetDefaultCharFormat(&format);
  rich_->SetCharFormat(&format);

  DWORD hwnd = 0;
  // Creation fails here when the edit has no window, before the paragraph message is sent and any
  // handler is connected.
  if (FAILED(edit->GetHWND(&hwnd)) || !hwnd) return E_FAIL;
  // The view starts as if no scroll bar were shown; OnScrollBar switches the indent later. The
  // difference, 210 - 30 = 180 twips, is 12 pixels at 96 dpi.
  PWParaFormat2 pf = ParagraphFormat(kRichIndentNoScrollBar);
  int64_t result = 0;
  rich_->SendMessage(kPWMsgSetParaFormat, 0, reinterpret_cast<intptr_t>(&pf), &result);

  CKWComPtr<IKWData> zoom;
  Util::Data::CreateKWData(&zoom);
  zoom->SetString("strPicZoomMask", u"sysres:ChatFrame\\AIOZoomMask.png");
  zoom->SetString("strPicZoomMaskHover", u"sysres:ChatFrame\\AIOZoomMask_hover.png");
  zoom->SetDWord("strPicZoomMode", kRichZoomMode);
  rich_->SetPictureZoomOptions(zoom);

  CKWComPtr<IPWElement> element = edit.As<IPWElement>();
  DWORD id = 0;
  element->GetElementId(&id);
  messageMap_.Attach(element);
  messageMap_.AddHandler(id, kPWRichMsgClick, &CKWCollectionRichTextView::OnPictureClick);
  messageMap_.AddHandler(id, kPWRichMsgDoubleClick, &CKWCollectionRichTextView::OnPictureDoubleClick);
  messageMap_.AddHandler(id, kPWRichMsgContextMenu, &CKWCollectionRichTextView::OnContextMenu);
  eventMap_.Advise(element, kPWRichEventScrollBar, &CKWCollectionRichTextView::OnScrollBar);
  eventMap_.Advise(element, kPWRichEventLinkMsg, &CKWCollectionRichTextView::OnLinkMessage);
  eventMap_.Advise(element, kPWRichEventNotify, &CKWCollectionRichTextView::OnNotify);
  eventMap_.Advise(element, kPWRichEventLinkOpen, &CKWCollectionRichTextView::OnLinkOpen);
  return S_OK;
}

// Finds the rich-edit object under the point and opens it if it is a picture. With ownTest the
// picture must also confirm the hit itself; if it does not, nothing opens but the result is still
// S_OK. E_FAIL means no picture was found there.
HRESULT CKWCollectionRichTextView::OpenPictureAt(PWEventArgs* message, bool ownTest) {
  if (!rich_ || !message) return E_FAIL;
  CKWComPtr<IUnknown> object;
  int32_t index = 0;
  if (FAILED(rich_->HitTestObject(message->pt, &object, &index)) || !object) return E_FAIL;
  CKWComPtr<INBRichPicObj> picture = object.As<INBRichPicObj>();
  if (!picture) return E_FAIL;
  if (!ownTest || picture->HitTestPic(message->pt) == S_OK) Util::ChatRichEdit::ShowImageViewer(picture);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::OnPictureClick(PWEventArgs* message, DWORD, DWORD, DWORD) {
  return OpenPictureAt(message, true);
}
HRESULT CKWCollectionRichTextView::OnPictureDoubleClick(PWEventArgs* message, DWORD, DWORD, DWORD) {
  return OpenPictureAt(message, false);
}

HRESULT CKWCollectionRichTextView::OnNotify(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  // A notification that is not about a link ends a pending link right click, so a later menu is
  // not taken for a link menu.
  if (args->data->GetDWord("dwNotify", 0) != kPWNotifyLink) linkRightClicked_ = 0;
  return S_OK;
}

// Applies the indent to the whole text by selecting it, then puts the user's selection back. The
// caller must have checked rich_.
void CKWCollectionRichTextView::SetParagraphs(int32_t rightIndent) {
  int32_t start = 0, end = 0;
  rich_->GetSel(&start, &end);
  rich_->SetSel(0, -1);
  PWParaFormat2 pf = ParagraphFormat(rightIndent);
  rich_->SetParaFormat(&pf);
  rich_->SetSel(start, end);
}

HRESULT CKWCollectionRichTextView::OnScrollBar(PWEventArgs* args) {
  if (!args || !args->data || !rich_) return S_OK;
  // An event without a scroll type counts as vertical, and one without bShow counts as hidden.
  if (args->data->GetDWord("nScrollType", kRichScrollTypeVertical) != kRichScrollTypeVertical) return S_OK;
  SetParagraphs(args->data->GetBool("bShow", false) ? kRichIndentScrollBar : kRichIndentNoScrollBar);
  return S_OK;
}

HRESULT CKWCollectionRichTextView::OnLinkMessage(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  if (args->data->GetDWord("dwMsg", 0) == kPWMsgRButtonUp) {
    // The cookie identifies the clicked link; OnContextMenu turns it into a text range through
    // GetLinkRange.
    linkCookie_ = args->data->GetDWord("dwCookie", 0);
    linkRightClicked_ = 1;
  } else {
    linkRightClicked_ = 0;
  }
  return S_OK;
}

HRESULT CKWCollectionRichTextView::OnLinkOpen(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  CKWComPtr<IKWData> info;
  if (FAILED(args->data->GetData("pIDataInfo", &info)) || !info) return S_OK;
  OpenCollectedUrl(info->GetString("strUrl"));
  return S_OK;
}

void CKWCollectionRichTextView::AddMenuItem(IPWPopupMenu* menu, DWORD command, const char16_t* key, bool disabled) {
  CKWComPtr<IPWFrame> item;
  if (FAILED(menu->CreateMenuItem(&item)) || !item) return;
  // OnMenuCommand reads the command back from this name, so the two must agree: 57642 is written
  // as decimal text and parsed in base 10.
  item->SetName(CKWStringW::Formatted(u"%lu", static_cast<unsigned long>(command)).c_str());
  item->SetText(KWLoadString(key, u"platform").c_str());
  item->SetEnabled(disabled ? FALSE : TRUE);
  eventMap_.Advise(item.As<IPWElement>(), kPWEventMenuCommand, &CKWCollectionRichTextView::OnMenuCommand);
  menu->AppendItem(item);
}

// Reads the selected object, index -1, and keeps its path in picturePath_ when it is a picture.
// The path has to outlast this call, because OnMenuCommand uses it for the save. On failure the
// old path stays.
bool CKWCollectionRichTextView::PictureOfSelection() {
  CKWComPtr<IPWRichOleObjects> objects;
  if (FAILED(rich_->GetOleObjects(&objects)) || !objects) return false;
  PWRichObjectRecord record;
  if (FAILED(objects->GetObject(-1, &record, kPWRichGetObject)) || !record.object) return false;
  CKWComPtr<INBRichPicObj> picture = record.object.As<INBRichPicObj>();
  if (!picture) return false;
  CKWRichMsgElement info;
  info.mask = kPWRichMsgReadMask;
  if (FAILED(picture->GetPicInfo(&info))) return false;
  picturePath_ = info.path;
  return true;
}

HRESULT CKWCollectionRichTextView::OnContextMenu(PWEventArgs* message, DWORD, DWORD, DWORD) {
  if (!rich_ || !message) return S_OK;
  CKWComPtr<IPWPopupMenu> menu;
  if (!CreatePopupMenu(&menu) || !menu) return S_OK;
  menu->CreateMenuWindow(nullptr, nullptr);
  BOOL readOnly = FALSE;
  rich_->GetReadOnly(&readOnly);
  int32_t start = 0, end = 0;
  rich_->GetSel(&start, &end);
  if (!readOnly) AddMenuItem(menu, kRichMenuCut, u"Rich_Menu_Cut", start == end);
  if (linkRightClicked_ == 1) {
    AddMenuItem(menu, kRichMenuCopy, u"Rich_Menu_Copy", false);
    int32_t linkStart = 0, linkEnd = 0;
    // With nothing selected, the link's own range is selected so that Copy has text to take. The
    // locals keep the old range: a caret at 5 in a link from 3 to 9 selects 3 to 9, while end -
    // start below stays 0.
    if (SUCCEEDED(rich_->GetLinkRange(&linkStart, &linkEnd, linkCookie_)) && start == end)
      rich_->SetSel(linkStart, linkEnd);
  } else {
    AddMenuItem(menu, kRichMenuCopy, u"Rich_Menu_Copy", start == end);
  }
  if (!readOnly) {
    int64_t canPaste = 0;
    rich_->SendMessage(kPWMsgCanPaste, 0, 0, &canPaste);
    AddMenuItem(menu, kRichMenuPaste, u"Rich_Menu_Paste", canPaste == 0);
  }
  DWORD length = 0;
  rich_->GetTextLength(&length);
  AddMenuItem(menu, kRichMenuSelectAll, u"Rich_Menu_SelectAll", length == 0);
  // An embedded object takes one character position, so only a selection of length 1, such as 7 to
  // 8, can be a single picture.
  if (end - start == 1 && PictureOfSelection()) AddMenuItem(menu, kRichMenuSavePicture, u"Rich_Pic_Saveas", false);
  menu->ShowMenu(0, message->pt.x, message->pt.y);
  return S_FALSE;
}

HRESULT CKWCollectionRichTextView::OnMenuCommand(PWEventArgs* args) {
  if (!args || !args->data || !rich_) return S_OK;
  const CKWStringW name = args->data->GetString("name");
  if (name.IsEmpty()) return S_OK;
  const unsigned long command = std::strtoul(name.ToUtf8().c_str(), nullptr, 10);
  int64_t result = 0;
  switch (command) {
    case kRichMenuCut:
      rich_->SendMessage(kPWMsgCut, 0, 0, &result);
      break;
    case kRichMenuCopy:
      rich_->SendMessage(kPWMsgCopy, 0, 0, &result);
      break;
    case kRichMenuPaste:
      rich_->SendMessage(kPWMsgPaste, 0, 0, &result);
      break;
    case kRichMenuSelectAll:
      rich_->SetSel(0, -1);
      break;
    case kRichMenuSavePicture: {
      CKWComPtr<IPWFrame> root;
      DWORD hwnd = 0;
      CKWComPtr<IPWFrame> frame = rich_.As<IPWFrame>();
      if (frame && SUCCEEDED(frame->GetRootFrame(&root)) && root) root->GetHWND(&hwnd);
      Util::SysDialog::SaveImageFileEx(hwnd, picturePath_.c_str(), nullptr);
      break;
    }
    default:
      break;
  }
  return S_OK;
}

HRESULT CKWCollectionRichTextView::FinalDestroy() {
  // The pointers are released before the base class tears down; methods that check rich_ find it
  // null from here on and return early.
  scrollBar_.Release();
  rich_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}
