/*
 * Turns a stored chat message into calls on a rich-text view. RenderChatMessage walks the message
 * pack in order and sends each element, by its type, to one of four helpers, which fetch the
 * element's typed interface and append to the view; an element that can't be fetched is skipped
 * and the rest go on. UpdateCollectionRichEditView is the refill around it: it clears the view
 * first, because rendering only appends, then renders and resets the rich edit's position. The
 * helpers report no errors, so a partly shown message still counts as success.
 */
#include "items/richtext_view/KWChatMsgRender.h"

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/IKWMsgPack.h"
#include "client/granite/KWFaceService.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "items/richtext_view/KWRichTextViewCodes.h"

namespace {

CKWRichMsgElement NewPictureRecord() {
  CKWRichMsgElement record;
  record.mask = kPWRichMsgInsertMask;
  record.number = 1;
  record.count1 = 1;
  return record;
}

void RenderText(IKWMsgPack* pack, DWORD index, IKWRichTextView* view) {
  CKWComPtr<IKWMsgTextElement> text;
  if (FAILED(pack->GetElement(index, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text))) || !text) return;
  CKWStringW value;
  text->GetText(&value);
  GUID linkId = GUID_NULL;
  CKWComPtr<IKWData> linkData;
  text->GetLinkInfo(&linkId, nullptr, &linkData);
  // The id starts as GUID_NULL, so an element whose link lookup yields nothing falls through to
  // plain text.
  if (linkId == GUID_NULL)
    view->AppendText(value.c_str());
  else
    view->AppendLinkText(value.c_str(), linkId, linkData, nullptr);
}

void RenderFace(IKWMsgPack* pack, DWORD index, IKWRichTextView* view) {
  CKWComPtr<IKWMsgFaceElement> face;
  if (FAILED(pack->GetElement(index, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face))) || !face) return;
  BYTE faceIndex = 0;
  face->GetFaceIndex(&faceIndex);
  view->InsertFace(faceIndex);
}

void RenderPicture(IKWMsgPack* pack, DWORD index, IKWRichTextView* view) {
  CKWComPtr<IKWMsgPicElement> pic;
  if (FAILED(pack->GetElement(index, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic))) || !pic) return;
  CKWComPtr<IKWData> properties;
  DWORD imageType = 0;
  if (SUCCEEDED(pic->GetProperties(&properties)) && properties) {
    imageType = properties->GetDWord(ItemKey::NBRichEdit_ImageType, 0);
    // The flag travels with this object, which becomes the record's properties, so it has to be
    // set before the insert.
    properties->SetBool(kRichPropShowCollectionBtn, false);
  }
  CKWRichMsgElement record = NewPictureRecord();
  pic->GetPicGuid(&record.picId);
  pic->GetFilePath(&record.path);
  CKWComPtr<IKWData> linkInfo;
  pic->GetLink(&record.secondId, &record.secondString, &linkInfo);
  record.object1 = linkInfo.get();
  pic->GetTip(&record.thirdString);
  // A picture whose file is gone is left out; the rest of the message still shows.
  if (!FS::IsFileExist(record.path.c_str())) return;
  record.imageType = imageType;
  record.properties = properties;
  view->InsertPicture(&record, nullptr);
}

void RenderEmoji(IKWMsgPack* pack, DWORD index, IKWRichTextView* view) {
  CKWComPtr<IKWMsgEmojiElement> emoji;
  if (FAILED(pack->GetElement(index, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&emoji))) || !emoji) return;
  CKWComPtr<IKWFaceManagerService> manager;
  // The face list is loaded on demand, before the lookup below; a missing manager only skips this
  // step.
  if (CoreGetService(SID_KWFaceManagerService, &manager) && manager && FAILED(manager->GetLoadState()))
    manager->LoadFaces();
  CKWStringW faceId;
  emoji->GetFaceId(&faceId);
  CKWComPtr<IKWFaceShortcutService> shortcuts;
  CKWComPtr<IKWData> info;
  // Without the service or the face's entry, a default text stands in for the emoji, so the
  // message keeps a mark at that place.
  if (!CoreGetService(SID_KWFaceShortcutService, &shortcuts) || !shortcuts ||
      FAILED(shortcuts->GetFaceInfo(faceId.c_str(), -1, &info)) || !info) {
    view->AppendText(KWLoadString(u"VelaEmojiFace_DefaultText", GetPlatformModuleName().c_str()).c_str());
    return;
  }
  const CKWStringW file = info->GetString("strFileorg");
  WriteLogStrArg(u"file", __LINE__, u"func", kLogDetail, kTrovaryLogTag, u"emoji face id=[%s], path=[%s]", faceId,
                 file.c_str());
  CKWComPtr<IKWData> properties;
  Util::Data::CreateKWData(&properties);
  properties->SetString(kRichPropEmojiFaceId, faceId.c_str());
  properties->SetBool(kRichPropShowCollectionBtn, false);
  CKWRichMsgElement record = NewPictureRecord();
  record.path = file;
  record.imageType = kPWRichImageTypeEmoji;
  // No picture id is read from an emoji element, so each insert gets a new one; the same emoji
  // twice gives two ids.
  record.picId = KWNewGuid();
  record.properties = properties;
  view->InsertPicture(&record, nullptr);
}

}  // namespace

HRESULT RenderChatMessage(IKWData* item, IKWRichTextView* view) {
  if (!item || !view) return E_FAIL;
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetData(ItemKey::Content, &content)) || !content) return S_OK;
  view->BeginUpdate();
  view->PrepareUpdate();
  CKWComPtr<IKWMsgPack> pack;
  if (FAILED(content->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))) || !pack) {
    // The update bracket is already open, so this early exit has to close it as well.
    view->EndUpdate();
    return E_FAIL;
  }
  DWORD count = 0;
  pack->GetElementCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    BYTE kind = 0;
    // An element of unreadable type is skipped: with three elements and a failure at index 1,
    // elements 0 and 2 are still rendered.
    if (FAILED(pack->GetElementType(i, &kind))) continue;
    switch (kind) {
      case KWMsgElement_Text:
        RenderText(pack, i, view);
        break;
      case KWMsgElement_Face:
        RenderFace(pack, i, view);
        break;
      case KWMsgElement_Pic:
        RenderPicture(pack, i, view);
        break;
      case KWMsgElement_Emoji:
        RenderEmoji(pack, i, view);
        break;
      default:
        break;
    }
  }
  view->EndUpdate();
  return S_OK;
}

// On success the caller owns the reference handed out by Detach and must release it. The child is
// looked up through the element's frame interface.
void FindChildAs(IPWElement* element, const char16_t* name, IPWRichEdit** out) {
  if (!element || !name || !out) return;
  CKWComPtr<IPWFrame> frame = CKWComPtr<IPWElement>(element).As<IPWFrame>();
  CKWComPtr<IPWElement> child;
  if (!frame || FAILED(frame->FindChild(name, &child)) || !child) return;
  CKWComPtr<IPWRichEdit> rich = child.As<IPWRichEdit>();
  if (rich) *out = rich.Detach();
}

HRESULT UpdateCollectionRichEditView(IKWData* item, IUnknown* view) {
  CKWComPtr<IKWRichTextView> rich;
  if (!view || FAILED(view->QueryInterface(KW_IID(IKWRichTextView), reinterpret_cast<void**>(&rich))) || !rich)
    return S_OK;
  rich->ClearContent();
  // The result is dropped: with no item or no pack the view has already been cleared and gets no
  // new content, and the caller still receives S_OK.
  RenderChatMessage(item, rich);
  IPWRichEdit* edit = nullptr;
  FindChildAs(rich.As<IPWElement>(), kRichEditName, &edit);
  if (edit) {
    edit->ResetPosition(0, 0);
    edit->Release();
  }
  TROVARY_LOG(kLogDetail, u"%s", u"CKWBaseViewFactory::UpdateCollectionRichEditView");
  return S_OK;
}
