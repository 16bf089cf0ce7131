/*
 * Lists the voice rows, views and view logic in one compile-time table, which ItemsAudioClasses
 * returns.
 */
#include "items/audio/ItemsAudioClasses.h"

#include "items/audio/KWCollectionAudioItem.h"
#include "items/audio/KWCollectionAudioView.h"
#include "items/audio/KWCollectionHQAudioItem.h"
#include "items/audio/KWCollectionHQAudioLogic.h"
#include "items/audio/KWCollectionHQAudioView.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionAudioItem),
    KW_CLASS_ENTRY(CKWCollectionAudioView),
    KW_CLASS_ENTRY(CKWCollectionHQAudioItem),
    KW_CLASS_ENTRY(CKWCollectionHQAudioLogic),
    KW_CLASS_ENTRY(CKWCollectionHQAudioView),
};

}  // namespace

// kClasses has static storage, so a table that points into it stays valid after the call.
KWClassTable ItemsAudioClasses() { return KWMakeClassTable(kClasses); }
