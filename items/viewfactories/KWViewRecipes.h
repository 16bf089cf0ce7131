// How each detail view is made and wired to its logic, and how it is refilled from an item's
// tree. The factories pick the recipe; the refills are the only place item fields reach a view.
// A creator leaves `out` untouched when the view or its logic cannot be made; a refill given a
// view of another kind does nothing.
#pragma once

#include "client/basalt/KWData.h"
#include "items/viewfactories/IKWDetailViews.h"

namespace KWViewRecipe {

// The embedded editor element, made by the framework under IKWEmbedRichEditor's id.
BOOL CreateEmbedView(IKWEmbedRichEditor** out);

void CreateRichTextView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateLinkView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateFileView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateAudioView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateHQAudioView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateLocationView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateUnknownView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
// The views the holders keep.
void CreateWebView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreatePersonalEmbedView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateGroupEmbedView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);
void CreateLinkCardView(IPWFrame* parent, IKWData* item, IKWCollectionView** out);

// Tells the view's logic the item now shown.
void RebindViewLogic(IKWData* item, IKWCollectionView* view);

void UpdateRichTextView(IKWData* item, IKWCollectionView* view);
void UpdateLinkView(IKWData* item, IKWCollectionView* view);
void UpdateAudioView(IKWData* item, IKWCollectionView* view);
void UpdateHQAudioView(IKWData* item, IKWCollectionView* view);
void UpdateFileView(IKWData* item, IKWCollectionView* view);
void UpdateLocationView(IKWData* item, IKWCollectionView* view);
void UpdateUnknownView(IKWData* item, IKWCollectionView* view);
// A zipped note is unpacked into the item's Content once; one that does not unpack is left as
// it is and shown as an empty page.
void UpdateHtmlView(IKWData* item, IKWCollectionView* view);
void UpdateUrlView(IKWData* item, IKWCollectionView* view);
// Only files inside the store's folders are opened.
void UpdateLocalHtmlFileView(IKWData* item, IKWCollectionView* view);
void UpdatePlazaView(IKWData* item, IKWCollectionView* view);

}  // namespace KWViewRecipe
