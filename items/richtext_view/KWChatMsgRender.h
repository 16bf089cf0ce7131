// Replaying a chat message (the message pack of an item's Content) into the rich-text view:
// plain and linked text, system faces, pictures whose file exists and emoji faces.
#pragma once

#include "client/basalt/KWData.h"
#include "items/richtext_view/IKWRichTextView.h"

// E_FAIL without item or without a message pack (the view's update bracket is closed again);
// S_OK and nothing changed when the item has no Content.
HRESULT RenderChatMessage(IKWData* item, IKWRichTextView* view);
// The refill of a rich-text view from a message, after the caller rebound the view's logic:
// clears the view, renders, and puts the rich edit back at its start. Nothing when the view is
// no rich-text view.
HRESULT UpdateCollectionRichEditView(IKWData* item, IUnknown* view);
// The named child of an element as a rich edit; the out pointer stays untouched otherwise.
void FindChildAs(IPWElement* element, const char16_t* name, IPWRichEdit** out);
