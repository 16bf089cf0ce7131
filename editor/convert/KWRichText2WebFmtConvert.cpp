/*
 * Turns a message pack into one HTML string. Convert takes the pack from the input data, walks its
 * elements in order and appends a fragment for each text, face, picture or emoji element, skipping
 * other kinds. Helpers build the fragments by filling fixed templates. Input without a pack leaves
 * the output untouched yet returns S_OK, so callers must test the output pointer, not the result.
 */
#include "editor/convert/KWRichText2WebFmtConvert.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/IKWMsgPack.h"
#include "client/granite/KWFaceService.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "core/text/EmojiTables.h"
#include "core/text/FollowableUrl.h"
#include "core/text/TextUtils.h"
#include "core/text/UrlUtils.h"

namespace {

// The $...$ marks must match the field names set in Filled. Attributes are in single quotes, so a
// raw single quote in a value would end the attribute early.
constexpr char16_t kTextTemplate[] = u"<span><font face='$FONT$' size='2'>$TEXT$</font></span>";
constexpr char16_t kLinkTemplate[] = u"<a href='$LINK$'><font face='$FONT$' size='2'>$TEXT$</font></a>";
constexpr char16_t kPictureTemplate[] = u"<img src='$PATH$'></img>";

CKWStringW LoadText(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// Texts that land inside an attribute or an element of the note, which the editor page shows
// and which can call into the module: never markup of their own.
CKWStringW Escaped(const CKWStringW& text) {
  CKWStringW out;
  EscapeXml(text, out);
  return out;
}

// Sets all four fields whichever template is used; the defaults leave the ones it doesn't name
// empty. Values go in as given, so escaping is up to the caller.
CKWStringW Filled(const char16_t* format, const CKWStringW& font, const CKWStringW& text,
                  const CKWStringW& link = CKWStringW(), const CKWStringW& path = CKWStringW()) {
  CFmtString fields;
  fields.PropertyString(u"FONT", font.c_str());
  fields.PropertyString(u"TEXT", text.c_str());
  fields.PropertyString(u"LINK", link.c_str());
  fields.PropertyString(u"PATH", path.c_str());
  return fields.DoFormat(format);
}

template <class Element>
CKWComPtr<Element> ElementAt(IKWMsgPack* pack, DWORD index) {
  CKWComPtr<Element> element;
  // Nulled on failure, so the callers in Convert need to test only the pointer.
  if (FAILED(pack->GetElement(index, KW_IID(Element), reinterpret_cast<void**>(&element)))) element = nullptr;
  return element;
}

CKWStringW TextRun(IKWMsgTextElement* run, const CKWStringW& font) {
  CKWStringW text;
  run->GetText(&text);
  // Done once for all the returns below. Passing the result through Escaped as well would escape
  // its markup a second time.
  TextToHtml(text);
  GUID linkKind = GUID_NULL;
  CKWStringW linkText;
  run->GetLinkInfo(&linkKind, &linkText, nullptr);
  // linkKind starts as GUID_NULL, so a run whose link info leaves it unset becomes plain text.
  if (linkKind == GUID_NULL) return Filled(kTextTemplate, font, text);
  CKWStringW link;
  // The scheme is completed before the check, so the address that is judged is the same one that
  // goes into the link.
  CompleteUrlScheme(link, linkText);
  // Only web and ftp addresses become links: a "javascript:" text stays text.
  if (link.IsEmpty() || !IsFollowableUrl(link)) return Filled(kTextTemplate, font, text);
  return Filled(kLinkTemplate, font, text, Escaped(link));
}

CKWStringW SystemFace(IKWMsgFaceElement* face, const CKWStringW& font) {
  BYTE index = 0;
  face->GetFaceIndex(&index);
  CKWStringW shortcut;
  GetFaceShortcutText(index, shortcut);
  CKWStringW text;
  text += kSystemFaceMark;
  text += Escaped(shortcut);
  return Filled(kTextTemplate, font, text);
}

CKWStringW Picture(IKWMsgPicElement* picture) {
  CKWStringW path;
  picture->GetFilePath(&path);
  // Conversion comes before escaping, because escaping first could alter characters of the path
  // that is to be converted.
  const CKWStringW file = FS::ConvertToPureFile(path.c_str());
  return Filled(kPictureTemplate, CKWStringW(), CKWStringW(), CKWStringW(), Escaped(file));
}

CKWStringW CustomFace(IKWMsgEmojiElement* emoji, const CKWStringW& font) {
  CKWStringW code;
  emoji->GetFaceId(&code);
  // Must precede the lookup, which searches the loaded faces.
  EnsureFacesLoaded();
  CKWComPtr<IKWFaceShortcutService> faces;
  CKWComPtr<IKWData> info;
  CKWStringW text;
  // A missing service, a failed lookup or null info all lead to the default text, so GetString is
  // never called on a null pointer.
  if (CoreGetService(SID_KWFaceShortcutService, &faces) && faces && SUCCEEDED(faces->GetFaceInfo(code.c_str(), -1, &info)) &&
      info)
    text = code + info->GetString("strShortcut");
  else
    text = LoadText(u"VelaEmojiFace_DefaultText");
  return Filled(kTextTemplate, font, Escaped(text));
}

}  // namespace

HRESULT CKWRichText2WebFmtConvert::Convert(IKWData* in, IKWData** out) {
  CKWComPtr<IKWMsgPack> pack;
  if (!in || !out || FAILED(in->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))) || !pack)
    return S_OK;
  // Loaded and escaped once, as the same value serves each text and face fragment.
  const CKWStringW font = Escaped(LoadText(u"Trovary_HTMLFont_Style"));
  CKWStringW html;
  DWORD count = 0;
  pack->GetElementCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    BYTE type = 0;
    // An element whose type can't be read is skipped, and the rest are still converted.
    if (FAILED(pack->GetElementType(i, &type))) continue;
    switch (type) {
      case KWMsgElement_Text:
        if (auto run = ElementAt<IKWMsgTextElement>(pack, i)) html += TextRun(run, font);
        break;
      case KWMsgElement_Face:
        if (auto face = ElementAt<IKWMsgFaceElement>(pack, i)) html += SystemFace(face, font);
        break;
      case KWMsgElement_Pic:
        if (auto picture = ElementAt<IKWMsgPicElement>(pack, i)) html += Picture(picture);
        break;
      case KWMsgElement_Emoji:
        if (auto emoji = ElementAt<IKWMsgEmojiElement>(pack, i)) html += CustomFace(emoji, font);
        break;
      default:
        break;
    }
  }
  // Made even when no element gave any HTML: a pack with 0 elements yields data holding an empty
  // string, unlike input without a pack, which yields no data.
  CKWComPtr<IKWData> result;
  if (FAILED(Util::Data::CreateKWData(&result)) || !result) return S_OK;
  // Filled before Detach hands the reference over to the caller, who then has to release it.
  result->SetString(ItemKey::strHtml, html.c_str());
  *out = result.Detach();
  return S_OK;
}
