// The fills of the list rows: which keys of an item's translated tree each content type reads
// and which operations of its row it calls, in which order. Every fill sets the fields all rows
// share first. A fill answers E_FAIL without a row (or when the row lacks its interface).
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "items/rowkit/IKWTypedItems.h"
#include "public/IKWCollectionItem.h"

struct IKWCollectionTextItem;
struct IKWCollectionUnknownItem;

namespace KWItemFill {
HRESULT FillCommonFields(IKWCollectionItem* row, IKWData* data);
HRESULT FillTextItem(IKWCollectionTextItem* row, IKWData* data);
HRESULT FillPictureItem(IKWPictureItem* row, IKWData* data);
HRESULT FillFileItem(IKWFileItem* row, IKWData* data);
HRESULT FillAudioItem(IKWAudioItem* row, IKWData* data);
HRESULT FillHQAudioItem(IKWHQAudioItem* row, IKWData* data);
HRESULT FillLocationItem(IKWLocationItem* row, IKWData* data);
// Appends the link icon to the data's own arrPicInfos when it has no picture or `addIcon` is
// set: callers read the array back from the tree they passed in.
HRESULT FillLinkItem(IKWLinkItem* row, IKWData* data, BOOL addIcon);
// Categories 1 and 2. A new row (`creating`) shows the placeholder picture until it is refilled.
HRESULT FillRichTextItem(IKWCollectionItem* row, IKWData* data, BOOL creating);
// Every other category but the untitled one: with a publisher line.
HRESULT FillPublishedRichTextItem(IKWCollectionItem* row, IKWData* data, BOOL creating);
// The untitled category (0xFFFFFFFF), filled once on creation; S_OK also without the interface.
HRESULT FillUntitledRichTextItem(IKWCollectionItem* row, IKWData* data);
// A social-space note, on a rich-text row or on a picture row.
HRESULT FillPlazaRichTextItem(IKWCollectionItem* row, IKWData* data);
// The unknown row's fixed picture and summary; S_OK also without the interface.
HRESULT FillUnknownItem(IKWCollectionUnknownItem* row, IKWData* data);

// The texts and pictures the fills show.
CKWStringW PlazaLabel();
CKWStringW PictureCountText(DWORD count);
CKWStringW LinkIconPath();
CKWStringW PlazaIconPath();
CKWStringW LocationIconPath();
CKWStringW UnknownIconPath();
CKWStringW NewRichTextPlaceholderPath();
}  // namespace KWItemFill

// The framework's update bracket around a refill: begun and prepared on entry, ended on exit.
class KWUpdateBracket {
 public:
  explicit KWUpdateBracket(IPWFrame* frame);
  ~KWUpdateBracket();
  KWUpdateBracket(const KWUpdateBracket&) = delete;
  KWUpdateBracket& operator=(const KWUpdateBracket&) = delete;

 private:
  IPWFrame* frame_;
};
