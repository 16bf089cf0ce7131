// The operations of the per-type detail views and of their logic objects, as the view factories'
// recipes fill them. Each view class is made by its interface's id through the framework; each
// logic by its interface's id through the platform core. A view's logic is an
// IKWItemQueryUiLogic: its context is the view, its query the item's local id and uuid.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "public/IKWCollectionView.h"
#include "public/IKWEditorViews.h"
#include "public/IKWUiLogic.h"

// The per-type views, each declared by its own folder: the voice, high-quality voice and file
// views, the link view, its logic and the web card, the location view and the rich-text view.
#include "items/audio/IKWAudioViews.h"
#include "items/file/IKWFileView.h"
#include "items/link_view/IKWLinkViews.h"
#include "items/location_view/IKWLocationView.h"
#include "items/richtext_view/IKWRichTextView.h"

// The recipes name the rich-text view by the role it plays among the collection's views.
using IKWCollectionRichTextView = IKWRichTextView;
